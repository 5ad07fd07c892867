/*
 * Edits the terrain layer of a tile map and keeps its tiles in step through the autotiler.
 * TSetView reads the map's stored values as terrains of one set and builds each cell's
 * requirement. PaintMapTerrain and FillMapWithTerrains first write terrain values, then call
 * RetileCells once over the affected cells, so every choice sees the finished terrains.
 * UpdateMissingTileCells compares each cell's tile with what its terrains require, and
 * MapFillRegion lists the cells for a bucket fill.
 */
#include "tilegen/UMapTerrain.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/ULocalization.h"
#include "tilegen/UAutotiler.h"
#include "tools/UTilesetOps.h"

namespace qm {

namespace {

int32_t SetCount(const TTileset& ATileset) { return static_cast<int32_t>(ATileset.TerrainSets().size()); }

// The set a stored value names, -1 for no terrain.
int32_t SetOfValue(int32_t AValue) { return AValue < 0 ? -1 : AValue / kMaxTerrainsPerSet; }

void CheckTerrainIndex(int32_t ATerrain)
{
    // Only the upper bound is checked; callers turn negative terrains into -1 before reaching
    // this.
    if (ATerrain >= kMaxTerrainsPerSet)
        throw ESpriteError(TranslateFmt("Un set di terreni può avere al massimo %d terreni", kMaxTerrainsPerSet));
}

// Chooses the tiles of the marked cells again, all of them inside AArea. A cell whose choice is
// empty is emptied only when it was painted: tiles laid by hand next to a painted area, or of
// another set, survive.
void RetileCells(TTileMap& AMap, const TSetView& AView, TAutotiler& AAutotiler, const std::vector<bool>& ACells,
                 const std::vector<bool>& APainted, const TRect& AArea)
{
    // ACells and APainted hold one flag per map cell, and AArea must lie inside the map; an
    // inverted area, with Top above Bottom, runs no iterations.
    for (int32_t y = AArea.Top; y < AArea.Bottom; ++y)
        for (int32_t x = AArea.Left; x < AArea.Right; ++x) {
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(AMap.Width()) + static_cast<size_t>(x);
            if (!ACells[index]) continue;
            int32_t center = -1;
            TPeeringBits bits;
            AView.Required(x, y, center, bits);
            const TAutotileChoice choice = AAutotiler.Choose(center, bits, x, y, AMap.Seed());
            // An empty choice only clears painted cells, so a neighbour whose requirement has no
            // fitting tile keeps what it had.
            if (choice.IsEmpty()) {
                if (APainted[index]) AMap.SetCell(x, y, TMapCell::Empty());
            } else {
                AMap.SetCell(x, y, TMapCell::Create(static_cast<int16_t>(choice.Tile.X),
                                                    static_cast<int16_t>(choice.Tile.Y), 0));
            }
        }
}

} // namespace

int32_t MapTerrainValue(int32_t ASet, int32_t ATerrain)
{
    // Any negative terrain, not just -1, means erase and is stored as -1.
    if (ATerrain < 0) return -1;
    CheckTerrainIndex(ATerrain);
    return ASet * kMaxTerrainsPerSet + ATerrain;
}

int32_t TSetView::CellTerrain(int32_t X, int32_t Y) const
{
    const int32_t value = Map->GetCellTerrain(X, Y);
    // With 256 terrains per set, value 513 belongs to set 2 and gives terrain 1 here; in any other
    // view it reads as -1.
    return SetOfValue(value) == SetIndex ? value % kMaxTerrainsPerSet : -1;
}

int32_t TSetView::VertexTerrain(int32_t X, int32_t Y) const
{
    const int32_t value = Map->GetVertexTerrain(X, Y);
    return SetOfValue(value) == SetIndex ? value % kMaxTerrainsPerSet : -1;
}

void TSetView::Required(int32_t X, int32_t Y, int32_t& ACenter, TPeeringBits& ABits) const
{
    TPeeringBits neighbours = EmptyPeeringBits();
    // In corner mode a cell's requirement is its four corner vertices, and the centre is never
    // used.
    if (Mode == TTerrainMode::Corners) {
        ACenter = -1;
        neighbours[static_cast<size_t>(TPeeringBit::TopLeft)] = VertexTerrain(X, Y);
        neighbours[static_cast<size_t>(TPeeringBit::TopRight)] = VertexTerrain(X + 1, Y);
        neighbours[static_cast<size_t>(TPeeringBit::BottomRight)] = VertexTerrain(X + 1, Y + 1);
        neighbours[static_cast<size_t>(TPeeringBit::BottomLeft)] = VertexTerrain(X, Y + 1);
    } else {
        ACenter = CellTerrain(X, Y);
        // Called only after both positions are checked to be inside the map, so the index stays
        // inside Groups.
        const auto group = [&](int32_t AX, int32_t AY) {
            return Groups[static_cast<size_t>(AY) * static_cast<size_t>(Map->Width()) + static_cast<size_t>(AX)];
        };
        for (size_t i = 0; i < 8; ++i) {
            const TPoint offset = PeeringOffset(static_cast<TPeeringBit>(i));
            const int32_t nx = X + offset.X;
            const int32_t ny = Y + offset.Y;
            neighbours[i] = CellTerrain(nx, ny);
            // With isolated painting, painted cells are group 1 and all others group 0, so a
            // painted cell treats unpainted neighbours as empty.
            if (!Groups.empty() && Map->InBounds(nx, ny) && Map->InBounds(X, Y) && group(nx, ny) != group(X, Y))
                neighbours[i] = -1;
        }
    }
    // Corner bits are dropped here when their flanking sides do not continue the centre terrain.
    ABits = RequiredPeeringBits(Mode, ACenter, neighbours);
}

TSetView MakeSetView(const TTileMap& AMap, const TTileset& ATileset, int32_t ASet)
{
    TSetView view;
    view.Map = &AMap;
    view.SetIndex = ASet;
    // Groups stays empty, so every neighbour counts unless the caller fills Groups.
    view.Mode = ATileset.TerrainSets().at(static_cast<size_t>(ASet))->Mode();
    return view;
}

void PaintMapTerrain(TTileMap& AMap, const TTileset* ATileset, int32_t ASet, int32_t ATerrain,
                     const std::vector<TPoint>& ACells, bool AIsolated)
{
    if (!ATileset || ASet < 0 || ASet >= SetCount(*ATileset) || ACells.empty()) return;
    // A fresh autotiler is built for each call; strokes that repeat paints should pass one in
    // through the other overload.
    TAutotiler autotiler(ATileset, ASet);
    PaintMapTerrain(AMap, ATileset, ASet, ATerrain, ACells, AIsolated, autotiler);
}

void PaintMapTerrain(TTileMap& AMap, const TTileset* ATileset, int32_t ASet, int32_t ATerrain,
                     const std::vector<TPoint>& ACells, bool AIsolated, TAutotiler& AAutotiler)
{
    if (!ATileset || ASet < 0 || ASet >= SetCount(*ATileset) || ACells.empty()) return;
    // May throw ESpriteError before anything on the map changes.
    const int32_t value = MapTerrainValue(ASet, ATerrain);
    TSetView view = MakeSetView(AMap, *ATileset, ASet);
    const int32_t w = AMap.Width();
    const size_t cellCount = static_cast<size_t>(w) * static_cast<size_t>(AMap.Height());
    std::vector<bool> retile(cellCount, false);
    std::vector<bool> painted(cellCount, false);
    // The cells marked to retile lie in this rectangle, so the retiling reads no others.
    TRect area{AMap.Width(), AMap.Height(), 0, 0};
    const auto mark = [&](std::vector<bool>& ATarget, int32_t X, int32_t Y) {
        if (!AMap.InBounds(X, Y)) return;
        ATarget[static_cast<size_t>(Y) * static_cast<size_t>(w) + static_cast<size_t>(X)] = true;
        // Grows to include cell (X, Y), with the right and bottom edges exclusive.
        area = {std::min(area.Left, X), std::min(area.Top, Y), std::max(area.Right, X + 1), std::max(area.Bottom, Y + 1)};
    };

    if (view.Mode == TTerrainMode::Corners) {
        for (const TPoint& p : ACells) {
            AMap.SetVertexTerrain(p.X, p.Y, value);
            // A vertex touches the four cells around it; for vertex (0, 0), only cell (0, 0) is
            // inside the map and gets marked.
            for (const TPoint& cell : {TPoint{p.X - 1, p.Y - 1}, TPoint{p.X, p.Y - 1}, TPoint{p.X - 1, p.Y}, p}) {
                mark(retile, cell.X, cell.Y);
                mark(painted, cell.X, cell.Y);
            }
        }
    } else {
        // Starts every cell in group 0; painted cells are moved to group 1 below.
        if (AIsolated) view.Groups.assign(cellCount, 0);
        for (const TPoint& p : ACells) {
            if (!AMap.InBounds(p.X, p.Y)) continue;
            AMap.SetCellTerrain(p.X, p.Y, value);
            mark(painted, p.X, p.Y);
            mark(retile, p.X, p.Y);
            if (AIsolated) {
                view.Groups[static_cast<size_t>(p.Y) * static_cast<size_t>(w) + static_cast<size_t>(p.X)] = 1;
            } else {
                // Without isolation, all eight neighbours are retiled because their requirements
                // read this cell, but they are not marked painted.
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) mark(retile, p.X + dx, p.Y + dy);
            }
        }
    }
    // Runs after every terrain is written, so cells near several painted positions are chosen
    // once, with the final terrains.
    RetileCells(AMap, view, AAutotiler, retile, painted, area);
}

double FillNoise(int32_t X, int32_t Y, uint32_t ASeed)
{
    // floor rather than truncation keeps negative coordinates in the right lattice square: X = -1
    // gives gx = -1 and fx = 0.75.
    const int32_t gx = static_cast<int32_t>(std::floor(X / 4.0));
    const int32_t gy = static_cast<int32_t>(std::floor(Y / 4.0));
    const double a = AutotileRandom(gx, gy, ASeed);
    const double b = AutotileRandom(gx + 1, gy, ASeed);
    const double c = AutotileRandom(gx, gy + 1, ASeed);
    const double d = AutotileRandom(gx + 1, gy + 1, ASeed);
    const double fx = (X - 4.0 * gx) / 4.0;
    const double fy = (Y - 4.0 * gy) / 4.0;
    // Smoothstep easing: for fx = 0.5 (X = 6), sx = 0.25 * 2 = 0.5.
    const double sx = fx * fx * (3.0 - 2.0 * fx);
    const double sy = fy * fy * (3.0 - 2.0 * fy);
    // Bilinear blend of the four lattice values; the weights sum to 1 and each value is below 1,
    // so the result is in [0, 1).
    return (a * (1.0 - sx) + b * sx) * (1.0 - sy) + (c * (1.0 - sx) + d * sx) * sy;
}

void FillMapWithTerrains(TTileMap& AMap, const TTileset* ATileset, int32_t ASet, uint32_t ASeed)
{
    if (!ATileset || ASet < 0 || ASet >= SetCount(*ATileset)) return;
    const int32_t n = static_cast<int32_t>(ATileset->TerrainSets()[static_cast<size_t>(ASet)]->Terrains().size());
    // A set without terrains returns before the map is cleared.
    if (n == 0) return;
    // A set read from elsewhere may hold more terrains than a map can store.
    CheckTerrainIndex(n - 1);
    // The index check above runs before Clear, so a refused set leaves the map unchanged.
    AMap.Clear();
    // RetileCells reads the map's seed, so the seed must be set before retiling for choices to
    // follow ASeed.
    AMap.SetSeed(ASeed);
    const TSetView view = MakeSetView(AMap, *ATileset, ASet);
    const bool corners = view.Mode == TTerrainMode::Corners;
    const int32_t columns = corners ? AMap.Width() + 1 : AMap.Width();
    const int32_t rows = corners ? AMap.Height() + 1 : AMap.Height();
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x) {
            // Splits [0, 1) into n + 1 bands: with n = 3, noise 0.6 gives v = 2.4, which is band 2
            // and terrain 1.
            const double v = FillNoise(x, y, ASeed) * (n + 1);
            const int32_t band = std::min(static_cast<int32_t>(v), n);
            // Band 0 leaves the spot without terrain, so every arrangement has bare patches.
            const int32_t value = band == 0 ? -1 : ASet * kMaxTerrainsPerSet + (band - 1);
            if (corners)
                AMap.SetVertexTerrain(x, y, value);
            else
                AMap.SetCellTerrain(x, y, value);
        }
    TAutotiler autotiler(ATileset, ASet);
    const size_t cellCount = static_cast<size_t>(AMap.Width()) * static_cast<size_t>(AMap.Height());
    // Every cell is retiled, and none counts as painted, so a cell whose choice is empty is left
    // untouched.
    RetileCells(AMap, view, autotiler, std::vector<bool>(cellCount, true), std::vector<bool>(cellCount, false),
                {0, 0, AMap.Width(), AMap.Height()});
}

std::vector<bool> MissingTileCells(const TTileMap& AMap, const TTileset* ATileset)
{
    std::vector<bool> result;
    UpdateMissingTileCells(AMap, ATileset, {0, 0, AMap.Width(), AMap.Height()}, result);
    return result;
}

void UpdateMissingTileCells(const TTileMap& AMap, const TTileset* ATileset, const TRect& ACells,
                            std::vector<bool>& AMissing)
{
    const int32_t w = AMap.Width();
    // Resizing keeps existing flags and adds false ones, so flags outside ACells survive between
    // calls.
    AMissing.resize(static_cast<size_t>(w) * static_cast<size_t>(AMap.Height()), false);
    const TRect cells = ACells.Intersect({0, 0, w, AMap.Height()});
    if (!ATileset || cells.IsEmpty()) return;
    const int32_t sets = SetCount(*ATileset);
    // An autotiler and a view are built for every set on each call, even for a one-cell rectangle.
    std::vector<std::unique_ptr<TAutotiler>> autotilers;
    std::vector<TSetView> views;
    for (int32_t s = 0; s < sets; ++s) {
        autotilers.push_back(std::make_unique<TAutotiler>(ATileset, s));
        views.push_back(MakeSetView(AMap, *ATileset, s));
    }
    const auto isCorners = [&](int32_t ASet) {
        return ATileset->TerrainSets()[static_cast<size_t>(ASet)]->Mode() == TTerrainMode::Corners;
    };
    for (int32_t y = cells.Top; y < cells.Bottom; ++y)
        for (int32_t x = cells.Left; x < cells.Right; ++x) {
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            AMissing[index] = false;
            int32_t set = SetOfValue(AMap.GetCellTerrain(x, y));
            if (set >= sets || (set >= 0 && isCorners(set))) set = -1;
            // A cell with no usable cell terrain takes the first corner-mode set found among its
            // vertices, in the order top-left, top-right, bottom-left, bottom-right.
            if (set < 0)
                for (const TPoint& vertex : {TPoint{x, y}, TPoint{x + 1, y}, TPoint{x, y + 1}, TPoint{x + 1, y + 1}}) {
                    const int32_t candidate = SetOfValue(AMap.GetVertexTerrain(vertex.X, vertex.Y));
                    if (candidate >= 0 && candidate < sets && isCorners(candidate)) {
                        set = candidate;
                        break;
                    }
                }
            if (set < 0) continue;
            int32_t center = -1;
            TPeeringBits bits;
            views[static_cast<size_t>(set)].Required(x, y, center, bits);
            const TMapCell cell = AMap.GetCell(x, y);
            const TTileInfo* info = cell.IsEmpty() ? nullptr : ATileset->Tile(cell.X, cell.Y);
            // A cell with terrain but an empty tile, an unknown tile or a tile of another set is
            // missing.
            bool missing = !info || info->TerrainSet != set;
            if (!missing) {
                const TAutotileCandidate tile{cell.Tile(), info->Terrain, info->Bits, info->Probability};
                // Any mismatch at all counts, including a single differing bit, even when no
                // better tile exists.
                missing = autotilers[static_cast<size_t>(set)]->Mismatch(tile, center, bits) > 0;
            }
            AMissing[index] = missing;
        }
}

std::vector<TPoint> MapFillRegion(const TTileMap& AMap, int32_t X, int32_t Y, bool AContiguous)
{
    std::vector<TPoint> result;
    if (!AMap.InBounds(X, Y)) return result;
    const TMapCell start = AMap.GetCell(X, Y);
    const auto same = [&](int32_t AX, int32_t AY) {
        const TMapCell cell = AMap.GetCell(AX, AY);
        // Flags must match too, so the same tile with different flags is a different region.
        return cell.X == start.X && cell.Y == start.Y && cell.Flags == start.Flags;
    };
    if (!AContiguous) {
        // Non-contiguous mode scans rows top to bottom, which gives the row-by-row order.
        for (int32_t y = 0; y < AMap.Height(); ++y)
            for (int32_t x = 0; x < AMap.Width(); ++x)
                if (same(x, y)) result.push_back({x, y});
        return result;
    }
    const int32_t w = AMap.Width();
    std::vector<bool> visited(static_cast<size_t>(w) * static_cast<size_t>(AMap.Height()), false);
    const auto index = [w](int32_t AX, int32_t AY) { return static_cast<size_t>(AY) * static_cast<size_t>(w) + static_cast<size_t>(AX); };
    std::vector<TPoint> stack{{X, Y}};
    // Cells are marked visited when pushed, so each one enters the stack and the result at most
    // once.
    visited[index(X, Y)] = true;
    while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        result.push_back(p);
        for (const TPoint& d : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}}) {
            const int32_t nx = p.X + d.X;
            const int32_t ny = p.Y + d.Y;
            if (!AMap.InBounds(nx, ny) || visited[index(nx, ny)] || !same(nx, ny)) continue;
            visited[index(nx, ny)] = true;
            stack.push_back({nx, ny});
        }
    }
    return result;
}

} // namespace qm
