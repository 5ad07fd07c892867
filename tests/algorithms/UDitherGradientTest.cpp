/*
 * Checks GradientPosition, which places a pixel between 0 and 1 along a drag and clamps the
 * result. Linear shapes project onto the drag, and radial shapes divide the distance from the
 * start by the drag length. DitherGradientRow fills one row with one of two indices per pixel.
 */
#include "algorithms/UDitherGradient.h"

#include <gtest/gtest.h>

#include "algorithms/UPaletteMapping.h"

namespace qm {
namespace {

TEST(DitherGradientTest, PositionRunsAlongTheDragAndIsClamped)
{
    const struct {
        TGradientShape shape;
        TPoint start, end;
        int32_t x, y;
        double expected;
    } cases[] = {
        {TGradientShape::Linear, {0, 0}, {10, 0}, 0, 5, 0},
        {TGradientShape::Linear, {0, 0}, {10, 0}, 4, 9, 0.4},
        {TGradientShape::Linear, {0, 0}, {10, 0}, -3, 0, 0},
        {TGradientShape::Linear, {0, 0}, {10, 0}, 12, 0, 1},
        {TGradientShape::Linear, {2, 2}, {4, 4}, 3, 3, 0.5},
        {TGradientShape::Radial, {5, 5}, {5, 9}, 5, 5, 0},
        {TGradientShape::Radial, {5, 5}, {5, 9}, 8, 5, 0.75},
        {TGradientShape::Radial, {5, 5}, {5, 9}, 5, 0, 1},
        {TGradientShape::Radial, {5, 5}, {5, 5}, 9, 9, 0},
    };
    // Radial from (5, 5) to (5, 9) has radius 4, so (8, 5) at distance 3 gives 0.75 and (5, 0) at
    // distance 5 clamps to 1. A zero-length drag gives 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GradientPosition(c.shape, c.start, c.end, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(DitherGradientTest, RowsTakeTheDitherDecisionAtCanvasCoordinates)
{
    uint8_t row[16];
    // This fills row y = 3 with off index 7 and on index 9. Each pixel must match DitherPixelOn at
    // position x / 15 and at its own canvas coordinates.
    DitherGradientRow(TGradientShape::Linear, {0, 0}, {15, 0}, kDitherBayer4, 3, 7, 9, row, 16);
    for (int32_t x = 0; x < 16; ++x)
        EXPECT_EQ(row[x], DitherPixelOn(kDitherBayer4, x / 15.0, x, 3) ? 9 : 7) << x;
    EXPECT_EQ(row[0], 7);
    EXPECT_EQ(row[15], 9);
}

} // namespace
} // namespace qm
