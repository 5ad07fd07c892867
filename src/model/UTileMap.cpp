/*
 * Keeps a tile map in three row-major arrays: cells, cell terrains, and corner terrains that are
 * one entry wider and one taller. FWritten records the bounding box of the cells touched since the
 * last reset. Assign, Resize and Clear mark the entire map, while the single setters and CopyArea
 * grow the box. TMapCellChanges compares two maps of equal size and seed and lists each changed
 * cell and corner with both of its values. ApplyTo replays that list forward or backward through
 * the bounds-checked setters, so the replayed cells count as written too.
 */
#include "model/UTileMap.h"

#include <algorithm>

namespace qm {

TTileMap::TTileMap(int32_t AWidth, int32_t AHeight) { Resize(AWidth, AHeight); }

std::unique_ptr<TTileMap> TTileMap::Create(int32_t AWidth, int32_t AHeight)
{
    return std::make_unique<TTileMap>(AWidth, AHeight);
}

void TTileMap::Assign(const TTileMap& ASource)
{
    // Returning early on self-assignment avoids marking the whole map as written for no change.
    if (&ASource == this) return;
    FWidth = ASource.FWidth;
    FHeight = ASource.FHeight;
    FSeed = ASource.FSeed;
    FCells = ASource.FCells;
    FCellTerrains = ASource.FCellTerrains;
    FVertexTerrains = ASource.FVertexTerrains;
    MarkWhole();
}

std::unique_ptr<TTileMap> TTileMap::Clone() const
{
    // A 1x1 map is the cheapest valid start, and Assign replaces all of it.
    auto copy = std::make_unique<TTileMap>(1, 1);
    copy->Assign(*this);
    return copy;
}

bool TTileMap::SameAs(const TTileMap* AOther) const
{
    if (!AOther) return false;
    return FWidth == AOther->FWidth && FHeight == AOther->FHeight && FSeed == AOther->FSeed &&
           FCells == AOther->FCells && FCellTerrains == AOther->FCellTerrains &&
           FVertexTerrains == AOther->FVertexTerrains;
}

void TTileMap::Resize(int32_t AWidth, int32_t AHeight)
{
    // Each side is clamped on its own, so Resize(0, 300) gives a 1x256 map.
    const int32_t width = std::clamp(AWidth, 1, kMaxSide);
    const int32_t height = std::clamp(AHeight, 1, kMaxSide);
    const size_t cellCount = static_cast<size_t>(width) * height;
    std::vector<TMapCell> cells(cellCount, TMapCell::Empty());
    std::vector<int32_t> cellTerrains(cellCount, -1);
    std::vector<int32_t> vertexTerrains(static_cast<size_t>(width + 1) * (height + 1), -1);

    // Only the overlap of the old and new sizes is copied. A 4x3 map resized to 2x5 keeps the left
    // 2 columns of its 3 rows, and the rest starts empty or -1. From the constructor FWidth is 0,
    // so nothing is copied.
    const int32_t keptWidth = std::min(width, FWidth);
    const int32_t keptHeight = std::min(height, FHeight);
    for (int32_t y = 0; y < keptHeight; ++y) {
        const size_t from = CellIndex(0, y);
        // Destination rows use the new width as stride, while CellIndex gives the source offset
        // with the old width.
        const size_t to = static_cast<size_t>(y) * width;
        std::copy_n(FCells.begin() + from, keptWidth, cells.begin() + to);
        std::copy_n(FCellTerrains.begin() + from, keptWidth, cellTerrains.begin() + to);
    }
    // A map that never had a size has no corners to keep.
    if (FWidth >= 1) {
        // Corner rows run up to keptHeight inclusive, and each copies keptWidth + 1 corners,
        // because w cells have w + 1 corners per row.
        for (int32_t y = 0; y <= keptHeight; ++y)
            std::copy_n(FVertexTerrains.begin() + VertexIndex(0, y), keptWidth + 1,
                        vertexTerrains.begin() + static_cast<size_t>(y) * (width + 1));
    }

    // The fields change only after every new array is built, because CellIndex and VertexIndex
    // above must still read the old width.
    FWidth = width;
    FHeight = height;
    FCells = std::move(cells);
    FCellTerrains = std::move(cellTerrains);
    FVertexTerrains = std::move(vertexTerrains);
    MarkWhole();
}

void TTileMap::Clear()
{
    std::fill(FCells.begin(), FCells.end(), TMapCell::Empty());
    std::fill(FCellTerrains.begin(), FCellTerrains.end(), -1);
    std::fill(FVertexTerrains.begin(), FVertexTerrains.end(), -1);
    MarkWhole();
}

int64_t TTileMap::MemorySize() const
{
    // For example, a 32x24 map gives 10*768 + 4*33*25 = 7680 + 3300 = 10980.
    return 10 * static_cast<int64_t>(FWidth) * FHeight + 4 * static_cast<int64_t>(FWidth + 1) * (FHeight + 1);
}

TMapCell TTileMap::GetCell(int32_t X, int32_t Y) const
{
    return InBounds(X, Y) ? FCells[CellIndex(X, Y)] : TMapCell::Empty();
}

void TTileMap::SetCell(int32_t X, int32_t Y, const TMapCell& AValue)
{
    if (!InBounds(X, Y)) return;
    FCells[CellIndex(X, Y)] = AValue;
    MarkWritten(X, Y, X + 1, Y + 1);
}

int32_t TTileMap::GetCellTerrain(int32_t X, int32_t Y) const
{
    return InBounds(X, Y) ? FCellTerrains[CellIndex(X, Y)] : -1;
}

void TTileMap::SetCellTerrain(int32_t X, int32_t Y, int32_t AValue)
{
    if (!InBounds(X, Y)) return;
    FCellTerrains[CellIndex(X, Y)] = AValue;
    MarkWritten(X, Y, X + 1, Y + 1);
}

int32_t TTileMap::GetVertexTerrain(int32_t X, int32_t Y) const
{
    return VertexInBounds(X, Y) ? FVertexTerrains[VertexIndex(X, Y)] : -1;
}

void TTileMap::SetVertexTerrain(int32_t X, int32_t Y, int32_t AValue)
{
    if (!VertexInBounds(X, Y)) return;
    FVertexTerrains[VertexIndex(X, Y)] = AValue;
    // A corner touches up to four cells, clamped to the map: corner (0,0) marks only cell (0,0),
    // and corner (W,H) marks only cell (W-1,H-1).
    MarkWritten(std::max(0, X - 1), std::max(0, Y - 1), std::min(FWidth, X + 1), std::min(FHeight, Y + 1));
}

void TTileMap::CopyArea(const TTileMap& ASource, const TRect& ACells)
{
    // Both maps' arrays are indexed with this map's strides, so a map of another size is left
    // untouched.
    if (ASource.FWidth != FWidth || ASource.FHeight != FHeight) return;
    const TRect area = ACells.Intersect({0, 0, FWidth, FHeight});
    if (area.IsEmpty()) return;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const size_t from = CellIndex(area.Left, y);
        std::copy_n(ASource.FCells.begin() + from, area.Width(), FCells.begin() + from);
        std::copy_n(ASource.FCellTerrains.begin() + from, area.Width(), FCellTerrains.begin() + from);
    }
    // Corners run from Left to Right and Top to Bottom inclusive, so those shared with cells just
    // outside the area are copied too.
    for (int32_t y = area.Top; y <= area.Bottom; ++y) {
        const size_t from = VertexIndex(area.Left, y);
        std::copy_n(ASource.FVertexTerrains.begin() + from, area.Width() + 1, FVertexTerrains.begin() + from);
    }
    MarkWritten(area.Left, area.Top, area.Right, area.Bottom);
}

bool TMapCellChanges::Between(const TTileMap& ABefore, const TTileMap& AAfter, TMapCellChanges& AChanges)
{
    return BetweenWithin(ABefore, AAfter, {0, 0, ABefore.Width(), ABefore.Height()}, AChanges);
}

bool TMapCellChanges::BetweenWithin(const TTileMap& ABefore, const TTileMap& AAfter, const TRect& ACells,
                                    TMapCellChanges& AChanges)
{
    // AChanges is cleared first, so a false result leaves it empty.
    AChanges = {};
    if (ABefore.Width() != AAfter.Width() || ABefore.Height() != AAfter.Height() || ABefore.Seed() != AAfter.Seed())
        return false;
    const int32_t width = ABefore.Width();
    const TRect area = ACells.Intersect({0, 0, width, ABefore.Height()});
    if (area.IsEmpty()) return true;
    const auto touch = [&AChanges](const TRect& ACells) { AChanges.FArea = AChanges.FArea.Union(ACells); };
    const std::vector<TMapCell>& cellsBefore = ABefore.CellData();
    const std::vector<TMapCell>& cellsAfter = AAfter.CellData();
    const std::vector<int32_t>& terrainsBefore = ABefore.CellTerrainData();
    const std::vector<int32_t>& terrainsAfter = AAfter.CellTerrainData();
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x) {
            // The index is row-major: on a 32-wide map, cell (3,2) is 2*32+3 = 67.
            const size_t i = static_cast<size_t>(y) * width + x;
            if (cellsBefore[i] == cellsAfter[i] && terrainsBefore[i] == terrainsAfter[i]) continue;
            AChanges.FCells.push_back(
                {static_cast<uint32_t>(i), cellsBefore[i], cellsAfter[i], terrainsBefore[i], terrainsAfter[i]});
            touch({x, y, x + 1, y + 1});
        }
    const std::vector<int32_t>& cornersBefore = ABefore.VertexTerrainData();
    const std::vector<int32_t>& cornersAfter = AAfter.VertexTerrainData();
    for (int32_t y = area.Top; y <= area.Bottom; ++y)
        for (int32_t x = area.Left; x <= area.Right; ++x) {
            // The corner stride is width + 1: on a 32-wide map, corner (3,2) is 2*33+3 = 69.
            const size_t i = static_cast<size_t>(y) * (width + 1) + x;
            if (cornersBefore[i] == cornersAfter[i]) continue;
            AChanges.FCorners.push_back({static_cast<uint32_t>(i), cornersBefore[i], cornersAfter[i]});
            // A changed corner touches the up to four cells around it, clipped to the map so that
            // Area stays inside it.
            touch(TRect{x - 1, y - 1, x + 1, y + 1}.Intersect({0, 0, width, ABefore.Height()}));
        }
    // MemorySize reports capacity, so surplus capacity would count against the undo memory.
    AChanges.FCells.shrink_to_fit();
    AChanges.FCorners.shrink_to_fit();
    return true;
}

void TMapCellChanges::ApplyTo(TTileMap& AMap, bool AForward) const
{
    const int32_t width = AMap.Width();
    for (const TCellChange& change : FCells) {
        // The index is decoded with AMap's current width, so AMap must have the width the changes
        // were taken at.
        const int32_t x = static_cast<int32_t>(change.Index % static_cast<uint32_t>(width));
        const int32_t y = static_cast<int32_t>(change.Index / static_cast<uint32_t>(width));
        // Going through the setters marks the replayed cells as written and skips any position
        // outside the map.
        AMap.SetCell(x, y, AForward ? change.After : change.Before);
        AMap.SetCellTerrain(x, y, AForward ? change.TerrainAfter : change.TerrainBefore);
    }
    for (const TCornerChange& change : FCorners) {
        const int32_t x = static_cast<int32_t>(change.Index % static_cast<uint32_t>(width + 1));
        const int32_t y = static_cast<int32_t>(change.Index / static_cast<uint32_t>(width + 1));
        AMap.SetVertexTerrain(x, y, AForward ? change.After : change.Before);
    }
}

int64_t TMapCellChanges::MemorySize() const
{
    return static_cast<int64_t>(FCells.capacity() * sizeof(TCellChange) + FCorners.capacity() * sizeof(TCornerChange));
}

} // namespace qm
