/*
 * Builds the settings of a generated terrain from per-style defaults and plans which atlas cells a
 * generation paints. Default copies material, coverage and shape values from the style's info, and
 * the small queries (Info, InsideMaterial, FrameCount, HasCurb) look that info up again from Style
 * on each call instead of storing it. TerrainJobs collects the tiles of one terrain set and
 * terrain in row order, skipping later animation frames. BuildTerrainPlan clones the tileset,
 * clears peering bits that do not name the terrain, then places an outer tile and variant copies
 * of the first full tile in free cells or in new rows below the atlas.
 */
#include "tilegen/UTerrainGen.h"

#include <algorithm>

#include "model/ULocalization.h"

namespace qm {

TTerrainGenParams TTerrainGenParams::Default(TTerrainStyle AStyle)
{
    TStyleInfo si;
    si.ForStyle(AStyle);
    TTerrainGenParams p;
    p.Style = AStyle;
    p.BaseColor = MaterialColor(si.Material);
    p.Contrast = 50;
    p.Density = 50;
    p.Decorations = si.Decorations;
    p.Roughness = si.Roughness;
    p.Roundness = si.Roundness;
    p.Extent = si.Extent;
    // Only Simple starts with a one-pixel curb, which it uses as its border width; every other
    // style starts at 0, meaning automatic.
    p.CurbWidth = AStyle == TTerrainStyle::Simple ? 1 : 0;
    p.PavingCurb = false;
    p.Light = TLightDirection::NorthWest;
    p.Seed = 1;
    p.Variants = 0;
    // Paved and wall styles start worn at 25; every other style starts with no wear.
    p.Wear = si.Paving || si.Wall ? 25 : 0;
    p.Frames = si.Frames;
    p.FrameDuration = 250;
    p.Atmospheres = {};
    p.Outside = si.Fill ? TTerrainOutside::Fill : TTerrainOutside::Transparent;
    p.OutsideMaterial = si.Outside;
    p.OutsideColor = MaterialColor(si.Outside);
    p.UseExistingColors = false;
    p.BorderColor = 0xFF3B5E2B;
    p.InsideNoise = {true, 0xFF528F33, 4, 30};
    p.OutsideNoise = {true, 0xFF8C663F, 4, 30};
    return p;
}

TStyleInfo TTerrainGenParams::Info() const
{
    TStyleInfo si;
    si.ForStyle(Style);
    return si;
}

TTerrainMaterial TTerrainGenParams::InsideMaterial() const { return Info().Material; }

int32_t TTerrainGenParams::FrameCount() const
{
    // A non-animated material gives one frame whatever Frames holds; on an animated one Frames 12
    // gives 8 and Frames 0 gives 1.
    return MaterialInfo(InsideMaterial()).Animated ? std::clamp(Frames, 1, 8) : 1;
}

bool TTerrainGenParams::HasCurb() const
{
    // An optional curb follows PavingCurb; None falls through to false.
    switch (Info().Curb) {
    case TCurbUse::Always: return true;
    case TCurbUse::Optional: return PavingCurb;
    case TCurbUse::None: break;
    }
    return false;
}

std::string TerrainStyleName(TTerrainStyle AStyle)
{
    TStyleInfo si;
    si.ForStyle(AStyle);
    return si.Name;
}

std::string MaterialName(TTerrainMaterial AMaterial) { return MaterialInfo(AMaterial).Name; }

TAlphaColor MaterialColor(TTerrainMaterial AMaterial) { return MaterialInfo(AMaterial).Color; }

TTileTemplate TemplateForMode(TTerrainMode AMode)
{
    switch (AMode) {
    case TTerrainMode::Corners: return TTileTemplate::Corners16;
    case TTerrainMode::Sides: return TTileTemplate::Sides16;
    case TTerrainMode::CornersAndSides: break;
    }
    return TTileTemplate::Blob47;
}

std::unique_ptr<TTileset> GenerationTileset(TTileTemplate ATemplate, const std::string& ATerrainName,
                                            const TTileset* ACurrent)
{
    auto tileset = BuildTemplateTileset(ATemplate, ATerrainName);
    // Without a current tileset the template's own export settings and map size are kept.
    if (ACurrent) {
        tileset->GodotExport = ACurrent->GodotExport;
        tileset->Map().Resize(ACurrent->Map().Width(), ACurrent->Map().Height());
        tileset->Map().SetSeed(ACurrent->Map().Seed());
    }
    return tileset;
}

namespace {

bool IsLaterFrame(const TTileset& ATileset, int32_t AColumn, int32_t ARow)
{
    // A cell whose frame owner has a column of 0 or more is a later frame of another tile.
    return ATileset.FrameOwner(AColumn, ARow).X >= 0;
}

} // namespace

std::vector<TTerrainJob> TerrainJobs(const TTileset& ATileset, int32_t ASet, int32_t ATerrain)
{
    std::vector<TTerrainJob> jobs;
    for (const TPoint& at : ATileset.TilePositions()) {
        const TTileInfo* info = ATileset.Tile(at.X, at.Y);
        if (info->TerrainSet != ASet || info->Terrain != ATerrain || IsLaterFrame(ATileset, at.X, at.Y)) continue;
        // Each job keeps the tile's own bits and is neither outer nor a variant.
        jobs.push_back({at.X, at.Y, info->Bits, false, 0});
    }
    return jobs;
}

TTerrainPlan BuildTerrainPlan(const TTileset& ATileset, int32_t AColumns, int32_t ARows, int32_t ASet,
                              int32_t ATerrain, const TTerrainGenParams& AParams)
{
    const auto& sets = ATileset.TerrainSets();
    // Both indices are checked before cloning, so a bad index throws before anything is allocated.
    if (ASet < 0 || ASet >= static_cast<int32_t>(sets.size()) || ATerrain < 0 ||
        ATerrain >= static_cast<int32_t>(sets[static_cast<size_t>(ASet)]->Terrains().size()))
        throw ESpriteError(Translate("Il terreno scelto non esiste nel tileset"));

    // The plan owns the clone from here on, so an exception below frees it with the plan.
    TTerrainPlan plan;
    plan.Tileset = ATileset.Clone();
    plan.Rows = ARows;
    plan.OuterTile = {-1, -1};
    TTileset& tileset = *plan.Tileset;
    const TTerrainMode mode = tileset.TerrainSets()[static_cast<size_t>(ASet)]->Mode();

    plan.Jobs = TerrainJobs(tileset, ASet, ATerrain);
    const TTerrainJob* full = nullptr;
    for (const TTerrainJob& job : plan.Jobs) {
        TTileInfo& info = *tileset.Tile(job.Column, job.Row);
        bool allTerrain = true;
        // Only the bits the mode uses are looked at; a bit naming another terrain becomes -1 in
        // the clone, and a tile whose used bits all name ATerrain is full.
        for (int32_t b = 0; b < 8; ++b) {
            if (!TerrainModeUsesBit(mode, static_cast<TPeeringBit>(b))) continue;
            if (info.Bits[static_cast<size_t>(b)] != ATerrain) {
                info.Bits[static_cast<size_t>(b)] = -1;
                allTerrain = false;
            }
        }
        // The first full tile in row order is the source of the variants; the pointer into
        // plan.Jobs is read at the variant loop, before any push_back below could move the jobs.
        if (allTerrain && !full) full = &job;
    }

    std::vector<TTerrainJob> extra;
    // The outer tile is queued first, so it takes the first free cell.
    if (AParams.Outside == TTerrainOutside::Fill) extra.push_back({0, 0, EmptyPeeringBits(), true, 0});
    // Simple style gets no variants; the rest get Variant numbers 1 up to the clamped count, each
    // a copy of the full tile's bits.
    if (full && !AParams.IsSimple()) {
        const int32_t variants = std::clamp(AParams.Variants, 0, 8);
        for (int32_t j = 1; j <= variants; ++j) extra.push_back({0, 0, full->Bits, false, j});
    }
    if (extra.empty()) return plan;

    std::vector<TPoint> cells;
    // Free cells are taken top row first, left to right, skipping occupied cells and later frames,
    // until there is one per extra job.
    for (int32_t r = 0; r < ARows && cells.size() < extra.size(); ++r)
        for (int32_t c = 0; c < AColumns && cells.size() < extra.size(); ++c)
            if (!tileset.Tile(c, r) && !IsLaterFrame(tileset, c, r)) cells.push_back({c, r});
    const int32_t columns = std::max(1, AColumns);
    // Jobs left over go into new rows below the atlas, wrapping at the column count; with AColumns
    // 4, ARows 3 and three jobs left they land at (0,3), (1,3) and (2,3), and Rows becomes 4.
    for (int32_t k = 0; cells.size() < extra.size(); ++k) cells.push_back({k % columns, ARows + k / columns});
    plan.Rows = std::max(ARows, cells.back().Y + 1);

    for (size_t i = 0; i < extra.size(); ++i) {
        TTerrainJob job = extra[i];
        job.Column = cells[i].X;
        job.Row = cells[i].Y;
        // The outer tile gets no tileset entry, only its position; variants become real tiles of
        // the terrain with probability 0.25.
        if (job.Outer) {
            plan.OuterTile = cells[i];
        } else {
            TTileInfo& info = tileset.EnsureTile(job.Column, job.Row);
            info.TerrainSet = ASet;
            info.Terrain = ATerrain;
            info.Bits = job.Bits;
            info.Probability = 0.25;
        }
        plan.Jobs.push_back(job);
    }
    return plan;
}

} // namespace qm
