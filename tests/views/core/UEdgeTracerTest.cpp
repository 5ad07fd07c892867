/*
 * Checks the edge tracer, which turns a pixel predicate over a scan rectangle into horizontal and
 * vertical boundary runs, and the isometric helpers built on it. A horizontal run {L, y, R, y}
 * lies on the line between pixel rows y - 1 and y, over columns L to R - 1. A vertical run lies
 * between columns x - 1 and x in the same way. Horizontal runs come ordered by row and then by
 * column, and vertical runs by column.
 */
#include <gtest/gtest.h>

#include "model/UIsoGrid.h"
#include "views/core/UEdgeTracer.h"

using namespace qm;

TEST(EdgeTracerTest, ARectangleGivesItsFourSidesAsSingleRuns)
{
    // The region is half-open, [2, 5) x [1, 3). Its top boundary is at y = 1 and its bottom at y =
    // 3, one past the last row inside.
    const TRect region{2, 1, 5, 3};
    const TEdgeRuns runs = TraceRegionEdges(0, 0, 8, 6, [&](int32_t X, int32_t Y) { return region.Contains(X, Y); });
    EXPECT_EQ(runs.Horizontal, (std::vector<TRect>{{2, 1, 5, 1}, {2, 3, 5, 3}}));
    EXPECT_EQ(runs.Vertical, (std::vector<TRect>{{2, 1, 2, 3}, {5, 1, 5, 3}}));
}

TEST(EdgeTracerTest, RunsSplitWhereTheBoundaryBreaksAndCloseAtTheRectangleEnd)
{
    // Two pixels in one row with a gap, the second touching the right end of the scan.
    const TEdgeRuns runs = TraceRegionEdges(0, 0, 4, 1, [](int32_t X, int32_t Y) { return Y == 0 && (X == 0 || X == 3); });
    // Runs on y = 0 come before those on y = 1. The run after x = 3 ends at 4, the scan's right
    // limit.
    EXPECT_EQ(runs.Horizontal, (std::vector<TRect>{{0, 0, 1, 0}, {3, 0, 4, 0}, {0, 1, 1, 1}, {3, 1, 4, 1}}));
    EXPECT_EQ(runs.Vertical, (std::vector<TRect>{{0, 0, 0, 1}, {1, 0, 1, 1}, {3, 0, 3, 1}, {4, 0, 4, 1}}))
        << "x = 4 is the scan's last column: its left neighbour differs, so it too has a boundary";
}

TEST(EdgeTracerTest, IsoCellEdgesMatchThePixelsOfThatCell)
{
    TIsoGrid grid;
    grid.TileWidth = 8;
    // The 0 here is the same value that is passed below as PixelToCell's third argument.
    const TEdgeRuns cell = CellEdges(grid, 0, {0, 0});
    ASSERT_FALSE(cell.Horizontal.empty());
    ASSERT_FALSE(cell.Vertical.empty());
    // Every run separates a pixel of the cell from one outside it.
    for (const TRect& r : cell.Horizontal)
        for (int32_t x = r.Left; x < r.Right; ++x)
            EXPECT_NE((grid.PixelToCell(x, r.Top - 1, 0) == TPoint{0, 0}), (grid.PixelToCell(x, r.Top, 0) == TPoint{0, 0}));
    for (const TRect& r : cell.Vertical)
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            EXPECT_NE((grid.PixelToCell(r.Left - 1, y, 0) == TPoint{0, 0}), (grid.PixelToCell(r.Left, y, 0) == TPoint{0, 0}));
}

TEST(EdgeTracerTest, IsoGridEdgesStayInsideTheCanvas)
{
    TIsoGrid grid;
    grid.TileWidth = 8;
    const TEdgeRuns runs = BuildIsoEdges(grid, 0, 16, 8);
    ASSERT_FALSE(runs.Horizontal.empty());
    for (const TRect& r : runs.Horizontal) {
        EXPECT_GE(r.Left, 0);
        EXPECT_LE(r.Right, 16);
        EXPECT_LE(r.Top, 8);
    }
    for (const TRect& r : runs.Vertical) EXPECT_LE(r.Bottom, 8);
    // A zero-sized canvas gives no runs at all.
    EXPECT_TRUE(BuildIsoEdges(grid, 0, 0, 0).Horizontal.empty());
}
