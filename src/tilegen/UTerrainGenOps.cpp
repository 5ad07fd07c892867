/*
 * Rebuilds a tileset document as one generated terrain. WriteGeneratedTerrain checks the target
 * and builds a plan of tile jobs from a generation tileset. It then chooses the test-map tiles,
 * spreads tiles over animation frames, applies the new sheet and resolves colour ramps against the
 * palette. Finally it renders every tile in parallel and copies them into frame 0 of the layer,
 * while GenerateTerrain wraps this in RunWithSnapshot. The order is needed: tiles are chosen
 * before AnimateTerrainTiles moves columns, and the palette is emptied after the sheet is applied
 * but before the ramps are resolved. The remaining helpers lay and read the fixed test pattern and
 * copy pixels between buffers.
 */
#include "tilegen/UTerrainGenOps.h"

#include <algorithm>

#include <tbb/parallel_for.h>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "model/USpriteLayer.h"
#include "tilegen/UMapTerrain.h"

namespace qm {

namespace {

// Each check throws before the document is touched. The layer index is range-checked before
// GetLayer is called, and only the three complete templates pass.
void CheckGenerationTarget(const TSpriteDocument& ADocument, int32_t ALayerIndex, TTileTemplate ATemplate)
{
    if (!ADocument.IsTileset()) throw ESpriteError(Translate("Il documento non è un tileset"));
    if (ATemplate != TTileTemplate::Corners16 && ATemplate != TTileTemplate::Sides16 &&
        ATemplate != TTileTemplate::Blob47)
        throw ESpriteError(Translate("Scegli un terreno"));
    if (ALayerIndex < 0 || ALayerIndex >= ADocument.LayerCount() || !ADocument.GetLayer(ALayerIndex).IsColor())
        throw ESpriteError(Translate("Scegli un livello di colore"));
    if (ADocument.GetLayer(ALayerIndex).Locked()) throw ESpriteError(Translate("Il livello è bloccato"));
}

// One tile to paint: a job of the plan in one animation frame, and where it goes.
struct TTileTask {
    // Points into plan.Jobs, which is not changed after the tasks are built, so it stays valid
    // through the render and the copy.
    const TTerrainJob* Job = nullptr;
    int32_t Frame = 0;
    TRect Cell;
    // Filled by the parallel render and released right after its pixels are copied.
    std::unique_ptr<TPixelBuffer> Tile;
};

} // namespace

void GenerateTerrain(TSpriteDocument& ADocument, THistory& AHistory, int32_t ALayerIndex, TTileTemplate ATemplate,
                     const std::string& ATerrainName, TTerrainGenParams AParams, const std::string& ADescription)
{
    RunWithSnapshot(ADocument, AHistory, ADescription, [&] {
        WriteGeneratedTerrain(ADocument, ALayerIndex, ATemplate, ATerrainName, AParams);
        return true;
    });
}

void WriteGeneratedTerrain(TSpriteDocument& ADocument, int32_t ALayerIndex, TTileTemplate ATemplate,
                           const std::string& ATerrainName, const TTerrainGenParams& AParams)
{
    CheckGenerationTarget(ADocument, ALayerIndex, ATemplate);
    // Copied before ApplyGeneratedSheet replaces the sheet, because the new layout keeps the old
    // cell size, spacing and margin.
    const TSheetLayout kept = ADocument.Sheet();
    int32_t columns = 0;
    int32_t rows = 0;
    TemplateAtlasSize(ATemplate, columns, rows);

    TTerrainPlan plan;
    {
        // Scoped so the generation tileset is released once the plan is built; everything after
        // works on plan.Tileset.
        const auto generation = GenerationTileset(ATemplate, ATerrainName, ADocument.Tileset());
        plan = BuildTerrainPlan(*generation, columns, rows, 0, 0, AParams);
    }
    // The map shows the test map the preview shows: the tiles are chosen before animation
    // frames spread the columns, as the preview chooses them.
    const TTileMap& map = plan.Tileset->Map();
    const std::vector<TAutotileChoice> choices = ChooseTestMapTiles(*plan.Tileset, map.Width(), map.Height(), AParams.Seed);
    const int32_t frames = AParams.FrameCount();
    // The frame duration is clamped to 50..2000 ms, so 10 becomes 50. With one frame
    // AnimateTerrainTiles changes nothing.
    AnimateTerrainTiles(*plan.Tileset, frames, std::clamp(AParams.FrameDuration, 50, 2000));
    // The outer tile moves with its column like the others. A negative X means there is no outer
    // tile, and it stays negative so LayTestMap leaves those cells empty.
    if (plan.OuterTile.X >= 0) plan.OuterTile.X *= frames;
    // The choices still hold unspread columns; LayTestMap multiplies them by frames itself.
    LayTestMap(*plan.Tileset, choices, plan.OuterTile, frames);
    // Unchecked: a sheet beyond the largest canvas is refused by ApplyGeneratedSheet with the
    // message that says why.
    const TSheetLayout layout = TSheetLayout::Unchecked(kept.CellWidth, kept.CellHeight, columns * frames, plan.Rows,
                                                        kept.Spacing, kept.Margin);
    // Throws for a too-large sheet before any pixel or palette change.
    ApplyGeneratedSheet(ADocument, layout, *plan.Tileset);

    TPalette& palette = ADocument.Palette();
    // The palette is emptied only when new colours may be added and it is neither locked nor
    // linked. The clearing is done on a clone, which then replaces the document's palette state.
    if (CanReplacePalette(palette, AParams)) {
        auto empty = palette.Clone();
        empty->Clear();
        ADocument.RestorePaletteState(*empty, nullptr);
    }
    // Adds the ramp colours to the palette unless UseExistingColors is set; otherwise each colour
    // maps to an existing entry.
    const TRampTable ramps = ResolveRamps(palette, AParams, !AParams.UseExistingColors);

    // Reads the first terrain set of the plan's tileset; its mode is passed to every tile render.
    const TTerrainMode mode = plan.Tileset->TerrainSets().front()->Mode();
    std::vector<TTileTask> tasks;
    for (const TTerrainJob& job : plan.Jobs) {
        // Outer jobs get a single cell. Every other job gets one task per frame at column Column *
        // frames + f, so column 2 with 3 frames fills cells 6, 7 and 8.
        const int32_t jobFrames = job.Outer ? 1 : frames;
        for (int32_t f = 0; f < jobFrames; ++f)
            tasks.push_back({&job, f, layout.CellRect(job.Column * frames + f, job.Row), nullptr});
    }
    // Every tile depends only on its inputs, so painting them in parallel gives the same pixels
    // as painting them one by one.
    tbb::parallel_for(size_t{0}, tasks.size(), [&](size_t i) {
        TTileTask& task = tasks[i];
        // The tile number is the job's place in the unspread atlas, Column + Row * columns, the
        // same for all frames of a job.
        task.Tile = RenderTerrainTile(AParams, ramps, mode, 0, task.Job->Bits, task.Cell.Width(), task.Cell.Height(),
                                      task.Job->Column + task.Job->Row * columns, task.Job->Outer, task.Job->Variant,
                                      task.Frame);
    });
    // ApplyGeneratedSheet replaced this cel, so it starts transparent at the new sheet size.
    TPixelBuffer& target = ADocument.Cel(ALayerIndex, 0);
    // Copying runs one task at a time into the shared target buffer.
    for (TTileTask& task : tasks) {
        CopyTilePixels(*task.Tile, task.Tile->Bounds(), target, task.Cell);
        task.Tile.reset();
    }

    // Added after the ramps so the variants also cover the colours just added to the palette.
    AddAtmosphereVariants(palette, AParams.Atmospheres);
    ADocument.NotifyPixelsChanged(ALayerIndex, 0, ADocument.Bounds());
}

void ApplyGeneratedSheet(TSpriteDocument& ADocument, const TSheetLayout& ALayout, const TTileset& ATileset)
{
    const int32_t width = ALayout.SheetWidth();
    const int32_t height = ALayout.SheetHeight();
    // Checked before anything changes, so a refused layout leaves the document as it was.
    if (width > TPixelBuffer::kMaxSide || height > TPixelBuffer::kMaxSide)
        throw ESpriteError(Translate("Non c'è posto nel foglio per le tile in più"));
    // The tileset and sheet are detached before the resize and the cel replacement and attached
    // again afterwards, so the new layout is set only on a canvas of its size.
    ADocument.SetTileset(nullptr);
    ADocument.SetSheet(TSheetLayout::None());
    if (ADocument.Width() != width || ADocument.Height() != height)
        ADocument.Resize(width, height, TCanvasAnchor::TopLeft);
    TSpriteFrame& first = ADocument.GetFrame(0);
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l)
        first.ReplaceCel(l, std::make_shared<TPixelBuffer>(width, height));
    ADocument.SetSheet(ALayout);
    ADocument.SetTileset(&ATileset);
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l) ADocument.NotifyPixelsChanged(l, 0, ADocument.Bounds());
}

void AnimateTerrainTiles(TTileset& ATileset, int32_t AFrames, int32_t ADuration)
{
    // One frame or fewer leaves every tile where it is.
    if (AFrames <= 1) return;
    const std::vector<TPoint> positions = ATileset.TilePositions();
    // Right to left: a tile's new cell lies further right, where every tile has already moved on.
    for (auto at = positions.rbegin(); at != positions.rend(); ++at) {
        TPoint cell = *at;
        // Column 0 stays put, since 0 times AFrames is 0. The info is cloned before RemoveTile
        // drops it, and column 3 with 4 frames moves to 12, leaving 13..15 for its other frames.
        if (cell.X > 0) {
            const auto info = ATileset.Tile(cell.X, cell.Y)->Clone();
            ATileset.RemoveTile(cell.X, cell.Y);
            cell.X *= AFrames;
            ATileset.EnsureTile(cell.X, cell.Y).Assign(*info);
        }
        TTileInfo& info = *ATileset.Tile(cell.X, cell.Y);
        info.SetFrames(AFrames, ADuration);
        // Sets every entry of Durations to ADuration explicitly.
        std::fill(info.Durations.begin(), info.Durations.end(), ADuration);
    }
}

void FillMapWithTile(TTileset& ATileset, TPoint ACell)
{
    TTileMap& map = ATileset.Map();
    // The cell coordinates are narrowed to int16_t for the map cell.
    const TMapCell cell = TMapCell::Create(static_cast<int16_t>(ACell.X), static_cast<int16_t>(ACell.Y), 0);
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) map.SetCell(x, y, cell);
}

const std::vector<std::string>& TerrainTestMapPattern()
{
    static const std::vector<std::string> pattern = {
        "...............", "..####....###..", ".#######..####.", ".###..#######..", ".##....######..",
        ".###..####.##..", "..#########.##.", "...######..###.", "....##.........", "...............",
    };
    return pattern;
}

namespace {

// The test map's terrain at cell (or corner) X, Y: 0 on the pattern's '#', -1 elsewhere.
int32_t TestMapTerrainAt(int32_t X, int32_t Y)
{
    const std::vector<std::string>& pattern = TerrainTestMapPattern();
    // Coordinates outside the pattern, including the extra corner row and column, count as empty.
    if (X < 0 || Y < 0 || Y >= static_cast<int32_t>(pattern.size())) return -1;
    const std::string& row = pattern[static_cast<size_t>(Y)];
    // Positions past the end of a row count as empty.
    return X < static_cast<int32_t>(row.size()) && row[static_cast<size_t>(X)] == '#' ? 0 : -1;
}

bool CornerMode(const TTileset& ATileset)
{
    // A tileset without terrain sets counts as not in corner mode.
    return !ATileset.TerrainSets().empty() && ATileset.TerrainSets().front()->Mode() == TTerrainMode::Corners;
}

} // namespace

std::vector<TAutotileChoice> ChooseTestMapTiles(const TTileset& ATileset, int32_t AWidth, int32_t AHeight,
                                                uint32_t ASeed)
{
    if (AWidth <= 0 || AHeight <= 0 || ATileset.TerrainSets().empty()) return {};
    // Worked out on at least the pattern's size: a smaller map shows a part of the same tiles.
    const std::vector<std::string>& pattern = TerrainTestMapPattern();
    // A 10 x 6 request is worked out on 15 x 10 and cropped, so its cells match the top left of
    // the full map.
    const int32_t width = std::max(AWidth, static_cast<int32_t>(pattern.front().size()));
    const int32_t height = std::max(AHeight, static_cast<int32_t>(pattern.size()));
    // Corner mode reads terrains per vertex, so the grid has one more row and column: 16 x 11
    // values for 15 x 10 cells.
    const int32_t extra = CornerMode(ATileset) ? 1 : 0;
    std::vector<int32_t> terrains;
    terrains.reserve(static_cast<size_t>(width + extra) * static_cast<size_t>(height + extra));
    for (int32_t y = 0; y < height + extra; ++y)
        for (int32_t x = 0; x < width + extra; ++x) terrains.push_back(TestMapTerrainAt(x, y));
    TAutotiler autotiler(&ATileset, 0);
    const std::vector<TAutotileChoice> all = ChooseTileGrid(autotiler, width, height, terrains, ASeed);
    std::vector<TAutotileChoice> result;
    result.reserve(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight));
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x) result.push_back(all[static_cast<size_t>(y) * width + x]);
    return result;
}

void LayTestMap(TTileset& ATileset, const std::vector<TAutotileChoice>& AChoices, TPoint AOuterTile,
                int32_t AFrames)
{
    TTileMap& map = ATileset.Map();
    const int32_t frames = std::max(1, AFrames);
    const bool corners = CornerMode(ATileset);
    // The stored value for terrain 0 of set 0 goes wherever the pattern has '#', and -1 goes
    // elsewhere.
    const int32_t terrain = MapTerrainValue(0, 0);
    const auto stored = [terrain](int32_t AValue) { return AValue < 0 ? -1 : terrain; };
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) {
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(map.Width()) + static_cast<size_t>(x);
            // When AChoices is shorter than the map, the remaining cells get an empty choice and
            // so take the outer tile.
            const TAutotileChoice choice = index < AChoices.size() ? AChoices[index] : TAutotileChoice{};
            const TPoint tile = choice.IsEmpty() ? AOuterTile : TPoint{choice.Tile.X * frames, choice.Tile.Y};
            map.SetCell(x, y, TMapCell::Create(static_cast<int16_t>(tile.X), static_cast<int16_t>(tile.Y), 0));
            // Edge mode stores terrains per cell; corner mode stores them below, per vertex, over
            // (width + 1) x (height + 1) points.
            if (!corners) map.SetCellTerrain(x, y, stored(TestMapTerrainAt(x, y)));
        }
    if (corners)
        for (int32_t y = 0; y <= map.Height(); ++y)
            for (int32_t x = 0; x <= map.Width(); ++x) map.SetVertexTerrain(x, y, stored(TestMapTerrainAt(x, y)));
}

void CopyTilePixels(const TPixelBuffer& ASource, const TRect& ASourceRect, TPixelBuffer& ADest, const TRect& ADestRect)
{
    // The copied area is the smaller of the two sizes, anchored at each rectangle's top left.
    const int32_t width = std::min(ASourceRect.Width(), ADestRect.Width());
    const int32_t height = std::min(ASourceRect.Height(), ADestRect.Height());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = ASourceRect.Left + x;
            const int32_t sy = ASourceRect.Top + y;
            // Source pixels outside the source buffer are skipped.
            if (!ASource.InBounds(sx, sy)) continue;
            ADest.SetPixel(ADestRect.Left + x, ADestRect.Top + y, ASource.GetPixel(sx, sy));
        }
}

} // namespace qm
