/*
 * Turns pixel membership into the boundary runs the canvas strokes. CollectRuns scans one line and
 * merges consecutive boundary positions into rectangles. A generic membership test, a mask, an
 * isometric grid or a single iso cell each supply their own boundary test to it. Each run starts
 * where a boundary begins and ends where it stops, so an outline is a few long segments rather
 * than one per pixel.
 */
#include "views/core/UEdgeTracer.h"

#include <algorithm>
#include <cmath>

#include "model/UIsoGrid.h"
#include "model/UPixelBuffer.h"

namespace qm {

namespace {

// Merges consecutive boundary positions along one line into runs; AMake turns (from, to) into
// the run's rectangle.
template <typename TIsBoundary, typename TMake>
void CollectRuns(int32_t AFrom, int32_t ATo, TIsBoundary AIsBoundary, TMake AMake, std::vector<TRect>& ARuns)
{
    // start holds the first position of the run being built; open tells whether one is in
    // progress.
    int32_t start = -1;
    bool open = false;
    // Runs end at the first non-boundary position: boundaries at 2, 3, 4 but not 5 give (2, 5).
    for (int32_t i = AFrom; i < ATo; ++i) {
        const bool boundary = AIsBoundary(i);
        if (boundary && !open) {
            start = i;
            open = true;
        } else if (!boundary && open) {
            ARuns.push_back(AMake(start, i));
            open = false;
        }
    }
    // A run still open at the end of the line is closed at ATo.
    if (open) ARuns.push_back(AMake(start, ATo));
}

} // namespace

TEdgeRuns TraceRegionEdges(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                           const std::function<bool(int32_t X, int32_t Y)>& AMember)
{
    TEdgeRuns runs;
    // A row boundary y lies between pixel rows y - 1 and y, so y runs to Y2 inclusive to reach the
    // bottom edge of the last row.
    for (int32_t y = Y1; y <= Y2; ++y)
        CollectRuns(
            X1, X2, [&](int32_t x) { return AMember(x, y - 1) != AMember(x, y); },
            [y](int32_t a, int32_t b) { return TRect{a, y, b, y}; }, runs.Horizontal);
    // Same for columns: boundary x lies between pixel columns x - 1 and x.
    for (int32_t x = X1; x <= X2; ++x)
        CollectRuns(
            Y1, Y2, [&](int32_t y) { return AMember(x - 1, y) != AMember(x, y); },
            [x](int32_t a, int32_t b) { return TRect{x, a, x, b}; }, runs.Vertical);
    return runs;
}

TEdgeRuns TraceMaskEdges(const TPixelBuffer& AMask)
{
    TEdgeRuns runs;
    const int32_t w = AMask.Width(), h = AMask.Height();
    if (w <= 0 || h <= 0) return runs;
    // A zero row stands for the rows above and below the mask, so its top and bottom edges become
    // boundaries.
    const std::vector<uint8_t> outside(static_cast<size_t>(w), 0);
    auto row = [&](int32_t y) { return y < 0 || y >= h ? outside.data() : AMask.RowData(y); };
    // h + 1 row boundaries, from the mask's top edge (0) to its bottom edge (h).
    for (int32_t y = 0; y <= h; ++y) {
        const uint8_t* above = row(y - 1);
        const uint8_t* below = row(y);
        CollectRuns(
            0, w, [&](int32_t x) { return (above[x] != 0) != (below[x] != 0); },
            [y](int32_t a, int32_t b) { return TRect{a, y, b, y}; }, runs.Horizontal);
    }
    // Columns: one pass per row, continuing the open run of every column boundary.
    std::vector<int32_t> start(static_cast<size_t>(w) + 1, -1);
    auto inside = [&](const uint8_t* ARow, int32_t x) { return x >= 0 && x < w && ARow[x] != 0; };
    // y reaches h, where the boundary is forced false, so every still-open column run is closed at
    // the bottom edge.
    for (int32_t y = 0; y <= h; ++y) {
        const uint8_t* r = row(y);
        // x runs to w so the right edge is included; inside treats columns outside the mask as
        // unset.
        for (int32_t x = 0; x <= w; ++x) {
            const bool boundary = y < h && inside(r, x - 1) != inside(r, x);
            // Each column boundary keeps its own open run across rows; -1 means none is open.
            int32_t& open = start[static_cast<size_t>(x)];
            if (boundary && open < 0) {
                open = y;
            } else if (!boundary && open >= 0) {
                runs.Vertical.push_back({x, open, x, y});
                open = -1;
            }
        }
    }
    // TraceRegionEdges lists vertical runs column by column.
    std::stable_sort(runs.Vertical.begin(), runs.Vertical.end(),
                     [](const TRect& A, const TRect& B) { return A.Left < B.Left; });
    // Horizontal runs already come out row by row, so only the vertical ones needed sorting.
    return runs;
}

TEdgeRuns BuildIsoEdges(const TIsoGrid& AGrid, double ALevel, int32_t AWidth, int32_t AHeight)
{
    TEdgeRuns runs;
    if (AWidth <= 0 || AHeight <= 0) return runs;
    // Cells of every pixel from -1 to the size, row by row.
    const int32_t w = AWidth + 2, h = AHeight + 2;
    std::vector<TPoint> cells(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Each pixel's cell is computed once here, because up to four boundary comparisons read it.
    for (int32_t y = -1; y <= AHeight; ++y)
        for (int32_t x = -1; x <= AWidth; ++x)
            cells[static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1)] = AGrid.PixelToCell(x, y, ALevel);
    auto cell = [&](int32_t x, int32_t y) { return cells[static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1)]; };
    // A boundary is any place where the two neighbouring pixels fall in different cells.
    for (int32_t y = 0; y <= AHeight; ++y)
        CollectRuns(
            0, AWidth, [&](int32_t x) { return !(cell(x, y - 1) == cell(x, y)); },
            [y](int32_t a, int32_t b) { return TRect{a, y, b, y}; }, runs.Horizontal);
    for (int32_t x = 0; x <= AWidth; ++x)
        CollectRuns(
            0, AHeight, [&](int32_t y) { return !(cell(x - 1, y) == cell(x, y)); },
            [x](int32_t a, int32_t b) { return TRect{x, a, x, b}; }, runs.Vertical);
    return runs;
}

TEdgeRuns CellEdges(const TIsoGrid& AGrid, double ALevel, TPoint ACell)
{
    // The cell's top corner is at (X, Y) and its bottom corner at (X + 1, Y + 1) in grid
    // coordinates.
    const TPointF top = AGrid.CellToScreen(ACell.X, ACell.Y, ALevel);
    const TPointF bottom = AGrid.CellToScreen(ACell.X + 1, ACell.Y + 1, ALevel);
    const double half = AGrid.EffectiveTileWidth() / 2.0;
    // Half a tile on each side of the top corner, plus one pixel of margin so that membership
    // changes at the cell's outer edge still fall inside the traced box.
    const int32_t x1 = FloorInt(top.X - half) - 1, x2 = CeilInt(top.X + half) + 1;
    const int32_t y1 = FloorInt(top.Y) - 1, y2 = CeilInt(bottom.Y) + 1;
    // A pixel is a member when it maps to exactly this cell at this level.
    return TraceRegionEdges(x1, y1, x2, y2,
                            [&](int32_t x, int32_t y) { return AGrid.PixelToCell(x, y, ALevel) == ACell; });
}

} // namespace qm
