/*
 * Checks the isometric grid's mapping between cell coordinates and screen pixels, both ways. The
 * default grid is a 2:1 diamond 32 pixels wide and 16 high, with each level lifting a cell 16
 * pixels. The tests also cover the pixel-centre rule of PixelToCell and the plane coordinates that
 * PlaneToScreen inverts. Tile and level sizes below their least are read as if clamped, so every
 * result stays finite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/UIsoGrid.h"

using namespace qm;

// A cell step of +1 in x moves half a tile right and half a tile height down, and +1 in y moves
// half a tile left. A level moves LevelHeight up, and the origin offsets everything.
TEST(IsoGrid, DefaultProjection)
{
    const TIsoGrid grid = TIsoGrid::Default();
    EXPECT_EQ(grid.TileHeight(), 16);
    EXPECT_EQ(grid.CellToScreen(1, 0, 0), (TPointF{16, 8}));
    EXPECT_EQ(grid.CellToScreen(0, 1, 0), (TPointF{-16, 8}));
    EXPECT_EQ(grid.CellToScreen(0, 0, 1), (TPointF{0, -16}));
    EXPECT_EQ(grid.ScreenToCellF(16, 8, 0), (TPointF{1, 0}));
    EXPECT_EQ(grid.ScreenToCellF(0, -16, 1), (TPointF{0, 0}));

    TIsoGrid square = grid;
    // Switching to OneToOne makes the tile as tall as it is wide, so (1,1) lands a full 32 pixels
    // down. SameAs notices the projection change.
    square.Projection = TIsoProjection::OneToOne;
    EXPECT_EQ(square.TileHeight(), 32);
    EXPECT_EQ(square.CellToScreen(1, 1, 0), (TPointF{0, 32}));
    EXPECT_FALSE(square.SameAs(grid));

    TIsoGrid moved = grid;
    moved.OriginX = 5;
    moved.OriginY = -3;
    EXPECT_EQ(moved.CellToScreen(0, 0, 0), (TPointF{5, -3}));
}

TEST(IsoGrid, PixelToCellUsesThePixelCentre)
{
    const TIsoGrid grid = TIsoGrid::Default();
    // A pixel counts by its centre (x+0.5, y+0.5), inverted as gx = (x/16 + y/8)/2 and gy = (y/8 -
    // x/16)/2 before flooring. For (15,7) the centre (15.5,7.5) gives gx = 0.95 and gy = -0.016,
    // so the cell is (0,-1).
    const struct { int32_t x, y; TPoint cell; } cases[] = {
        {0, 0, {0, 0}}, {0, 15, {0, 0}}, {0, 16, {1, 1}}, {0, -1, {-1, -1}}, {15, 7, {0, -1}}, {16, 8, {1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(grid.PixelToCell(c.x, c.y, 0), c.cell);
    }
    // One level up lifts the cells by LevelHeight pixels.
    EXPECT_EQ(grid.PixelToCell(0, -16, 1), (TPoint{0, 0}));
}

TEST(IsoGrid, PlaneCoordsInvertPlaneToScreen)
{
    TIsoGrid grid = TIsoGrid::Default();
    grid.OriginX = 40;
    grid.OriginY = 12;
    grid.LevelHeight = 10;
    // Each plane, fixed value and point must round-trip through PlaneCoords and back to screen
    // space within 1e-4. A non-zero origin and a LevelHeight of 10 keep the offsets from hiding
    // errors.
    for (TIsoPlane plane : {TIsoPlane::Top, TIsoPlane::Left, TIsoPlane::Right})
        for (double fixed : {-2.0, 0.0, 1.5})
            for (const TPointF p : {TPointF{0, 0}, TPointF{13.5, -7.25}, TPointF{-30, 44}}) {
                SCOPED_TRACE(testing::Message() << static_cast<int>(plane) << " " << fixed << " " << p.X << "," << p.Y);
                const TPointF onPlane = grid.PlaneCoords(plane, fixed, p.X, p.Y);
                const TPointF back = grid.PlaneToScreen(plane, fixed, onPlane.X, onPlane.Y);
                EXPECT_NEAR(back.X, p.X, 1e-4);
                EXPECT_NEAR(back.Y, p.Y, 1e-4);
            }
    // Coordinates mean what the plane says: Left holds gy, Right holds gx.
    const TPointF left = grid.PlaneCoords(TIsoPlane::Left, 2, grid.CellToScreen(3, 2, 1).X, grid.CellToScreen(3, 2, 1).Y);
    // Cell (3,2) at level 1 on the Left plane, whose fixed value 2 is gy, reads as (gx, level) =
    // (3,1).
    EXPECT_NEAR(left.X, 3, 1e-5);
    EXPECT_NEAR(left.Y, 1, 1e-5);
    const TPointF right = grid.PlaneCoords(TIsoPlane::Right, 3, grid.CellToScreen(3, 2, 1).X, grid.CellToScreen(3, 2, 1).Y);
    // On the Right plane with fixed gx 3, the same point reads as (gy, level) = (2,1).
    EXPECT_NEAR(right.X, 2, 1e-5);
    EXPECT_NEAR(right.Y, 1, 1e-5);
    // PixelPlaneCoords takes a pixel by its centre, adding 0.5 to each coordinate, just as
    // PixelToCell does.
    EXPECT_EQ(grid.PixelPlaneCoords(TIsoPlane::Top, 0, 4, 6), grid.PlaneCoords(TIsoPlane::Top, 0, 4.5, 6.5));
}

TEST(IsoGrid, SizesBelowTheirLeastNeverReachADivision)
{
    // Widths under 2 and level heights under 1, including zero and negatives, would divide by zero
    // or flip the mapping, so each case must clamp.
    const struct { int32_t width, level; } cases[] = {{0, 16}, {1, 16}, {-8, 16}, {32, 0}, {32, -3}, {0, 0}};
    for (const TIsoProjection projection : {TIsoProjection::TwoToOne, TIsoProjection::OneToOne})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.level << " " << static_cast<int>(projection));
            TIsoGrid grid;
            grid.Projection = projection;
            grid.TileWidth = c.width;
            grid.LevelHeight = c.level;
            const TIsoGrid clamped = grid.Clamped();
            // Clamped raises TileWidth to at least 2 and LevelHeight to at least 1, and leaves
            // larger values alone.
            EXPECT_EQ(clamped.TileWidth, std::max(2, c.width));
            EXPECT_EQ(clamped.LevelHeight, std::max(1, c.level));
            // TileHeight of the unclamped grid is already at least 1, even for a width of 0 or 1.
            EXPECT_GE(grid.TileHeight(), 1);
            // The grid reads as its clamped form and every result stays finite.
            EXPECT_EQ(grid.ScreenToCellF(7, 3, 1), clamped.ScreenToCellF(7, 3, 1));
            // Unclamped and clamped grids must agree exactly, so each mapping reads the sizes
            // through the same clamping.
            EXPECT_EQ(grid.PixelToCell(7, 3, 1), clamped.PixelToCell(7, 3, 1));
            EXPECT_EQ(grid.CellToScreen(1, 2, 3), clamped.CellToScreen(1, 2, 3));
            for (TIsoPlane plane : {TIsoPlane::Top, TIsoPlane::Left, TIsoPlane::Right}) {
                // PlaneCoords divides by tile and level sizes, so a zero that slipped through
                // would show up here as a non-finite value.
                const TPointF p = grid.PlaneCoords(plane, 1, 5, 9);
                EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
                EXPECT_EQ(p, clamped.PlaneCoords(plane, 1, 5, 9));
            }
        }
}
