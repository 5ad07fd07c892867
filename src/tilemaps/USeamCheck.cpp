/*
 * Checks that tiles sharing an edge signature also share the pixels along that edge. CheckSeams
 * renders frame 0 once and walks the tileset's tile positions. It skips any tile without a terrain
 * set and any cell that is entirely transparent. Each of the four sides of every remaining tile is
 * filed into a group keyed by SignatureKey, with groups kept in first-use order. Within each group
 * the most frequent strip becomes the reference, and every differing strip is reported. SeamStrip
 * cuts the compared rectangles.
 */
#include "tilemaps/USeamCheck.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "algorithms/UCompositor.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilemaps/UTileChecks.h"

namespace qm {

namespace {

using B = TPeeringBit;

// The bits along each side, in key order.
constexpr std::array<std::array<TPeeringBit, 3>, 4> kSideBits = {{
    {B::Right, B::TopRight, B::BottomRight},
    {B::Bottom, B::BottomRight, B::BottomLeft},
    {B::Left, B::BottomLeft, B::TopLeft},
    {B::Top, B::TopLeft, B::TopRight},
}};

struct TSeamEntry {
    TPoint Tile;
    std::string Strip;
};

struct TSeamGroup {
    TSeamSide Side;
    std::vector<TSeamEntry> Entries;
};

// Builds "set/side/bit/bit/bit" over the three bits of kSideBits for that side, writing "*" for a
// bit the set's mode does not use so its stored value cannot split a group. For example, set 0,
// side 1 with Bottom, BottomRight and BottomLeft all used and holding 2, 2, -1 gives "0/1/2/2/-1".
std::string SignatureKey(int32_t ASet, const TTerrainSet& ATerrainSet, const TTileInfo& AInfo, int32_t ASide)
{
    std::string key = std::to_string(ASet) + "/" + std::to_string(ASide);
    for (TPeeringBit bit : kSideBits[static_cast<size_t>(ASide)]) {
        key += '/';
        key += TerrainModeUsesBit(ATerrainSet.Mode(), bit) ? std::to_string(AInfo.Bits[static_cast<size_t>(bit)]) : "*";
    }
    return key;
}

} // namespace

TRect SeamStrip(const TRect& ARect, TSeamSide ASide, int32_t ADepth)
{
    const bool across = ASide == TSeamSide::Right || ASide == TSeamSide::Left;
    // Depth is limited to the width for left and right strips and to the height for top and bottom
    // strips. The inner max keeps clamp's upper bound from falling below 0. For example, depth 20
    // on a 16-pixel-wide cell makes a Right strip span the whole cell.
    const int32_t d = std::clamp(ADepth, 0, std::max(0, across ? ARect.Width() : ARect.Height()));
    TRect strip = ARect;
    switch (ASide) {
    case TSeamSide::Right: strip.Left = ARect.Right - d; break;
    case TSeamSide::Bottom: strip.Top = ARect.Bottom - d; break;
    case TSeamSide::Left: strip.Right = ARect.Left + d; break;
    case TSeamSide::Top: strip.Bottom = ARect.Top + d; break;
    }
    return strip;
}

std::vector<TSeamIssue> CheckSeams(const TSpriteDocument& ADocument, int32_t ADepth)
{
    std::vector<TSeamIssue> issues;
    const TTileset* tileset = ADocument.Tileset();
    const TSheetLayout& sheet = ADocument.Sheet();
    if (!tileset || !sheet.IsSheet()) return issues;
    const int32_t depth = std::max(1, ADepth);
    const TRgbaImage image = RenderFrame(ADocument, 0);

    // Groups in order of first use, so the result never depends on hashing.
    std::vector<TSeamGroup> groups;
    std::unordered_map<std::string, size_t> groupOf;
    for (const TPoint& position : tileset->TilePositions()) {
        const TTileInfo* info = tileset->Tile(position.X, position.Y);
        const TTerrainSet* set = tileset->TerrainSetOf(info);
        if (!set) continue;
        const TRect cell = sheet.CellRect(position.X, position.Y);
        bool drawn = false;
        // The key is discarded; the call only tells whether the cell has any visible pixel.
        CellPixelKey(image, cell, drawn);
        if (!drawn) continue;
        for (int32_t side = 0; side < 4; ++side) {
            const std::string signature = SignatureKey(info->TerrainSet, *set, *info, side);
            // Emplace returns the existing group's index, or records groups.size() so the group
            // pushed next gets that index.
            auto [found, added] = groupOf.emplace(signature, groups.size());
            if (added) groups.push_back({static_cast<TSeamSide>(side), {}});
            // The flag is ignored, so every fully transparent strip has the same empty key and
            // they count as equal.
            bool stripDrawn = false;
            groups[found->second].Entries.push_back(
                {position, CellPixelKey(image, SeamStrip(cell, static_cast<TSeamSide>(side), depth), stripDrawn)});
        }
    }

    for (const TSeamGroup& group : groups) {
        // A group with a single tile has nothing to compare against.
        if (group.Entries.size() < 2) continue;
        std::unordered_map<std::string, int32_t> counts;
        for (const TSeamEntry& entry : group.Entries) ++counts[entry.Strip];
        const TSeamEntry* majority = nullptr;
        int32_t best = 0;
        // The strict comparison keeps the earliest entry among tied counts. For strips A, B, B, A
        // both count 2, so the first A is the reference and both B tiles are reported.
        for (const TSeamEntry& entry : group.Entries)
            if (counts[entry.Strip] > best) {
                best = counts[entry.Strip];
                majority = &entry;
            }
        // majority cannot be null here: the group has at least two entries and each strip counts
        // at least 1.
        for (const TSeamEntry& entry : group.Entries)
            if (entry.Strip != majority->Strip) issues.push_back({entry.Tile, group.Side, majority->Tile});
    }
    // Ties on the tile are broken by side in enum order: Right, Bottom, Left, Top.
    std::sort(issues.begin(), issues.end(), [](const TSeamIssue& A, const TSeamIssue& B_) {
        if (A.Tile.Y != B_.Tile.Y) return A.Tile.Y < B_.Tile.Y;
        if (A.Tile.X != B_.Tile.X) return A.Tile.X < B_.Tile.X;
        return A.Side < B_.Side;
    });
    return issues;
}

std::string SeamSideName(TSeamSide ASide)
{
    // The words are marked for extraction only and translated on each call, so the current
    // language applies.
    static constexpr std::array<const char*, 4> kNames = {TrNoop("destro"), TrNoop("inferiore"), TrNoop("sinistro"),
                                                          TrNoop("superiore")};
    return Translate(kNames[static_cast<size_t>(ASide)]);
}

} // namespace qm
