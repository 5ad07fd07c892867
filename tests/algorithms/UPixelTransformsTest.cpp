/*
 * Checks the geometric transforms of pixel buffers: flips, quarter and half turns, offsets that
 * wrap around, shears driven by lists of offsets per row or per column, and nearest-neighbour
 * rotation by any angle. The expected results are written as rows of index characters, and the
 * exact turns serve as references for RotateBufferNearest at right angles. Each transform returns
 * a new buffer, and the source must stay as it was.
 */
#include "algorithms/UPixelTransforms.h"

#include <gtest/gtest.h>

#include <random>

#include "algorithms/TestBuffers.h"

using namespace qm;
using qm::test::BufferFromRows;
using qm::test::RowsOf;
using TRows = std::vector<std::string>;

TEST(PixelTransforms, FlipsAndQuarterTurns)
{
    const auto source = BufferFromRows({"123", "456"});
    // Clockwise, the first column read from the bottom up becomes the first row.
    EXPECT_EQ(RowsOf(*FlipBufferHorizontal(*source)), (TRows{"321", "654"}));
    EXPECT_EQ(RowsOf(*FlipBufferVertical(*source)), (TRows{"456", "123"}));
    EXPECT_EQ(RowsOf(*RotateBuffer90(*source, true)), (TRows{"41", "52", "63"}));
    EXPECT_EQ(RowsOf(*RotateBuffer90(*source, false)), (TRows{"36", "25", "14"}));
    EXPECT_EQ(RowsOf(*RotateBuffer180(*source)), (TRows{"654", "321"}));
    // None of the calls above may change the source.
    EXPECT_EQ(RowsOf(*source), (TRows{"123", "456"}));
}

TEST(PixelTransforms, WrapOffsetWrapsEitherWay)
{
    const auto source = BufferFromRows({"1234", "5678", "9abc"});
    // A negative x moves pixels left, and the column pushed out comes back at the right. (1, 1)
    // moves everything right and down in the same way.
    EXPECT_EQ(RowsOf(*WrapOffsetBuffer(*source, -1, 0)), (TRows{"2341", "6785", "abc9"}));
    EXPECT_EQ(RowsOf(*WrapOffsetBuffer(*source, 1, 1)), (TRows{"c9ab", "4123", "8567"}));
    // Offsets reduce modulo the size: 4 and 3 come back to the start, -9 ≡ 3 (mod 4) and -7 ≡ 2
    // (mod 3).
    EXPECT_EQ(RowsOf(*WrapOffsetBuffer(*source, 4, 3)), RowsOf(*source));
    EXPECT_EQ(RowsOf(*WrapOffsetBuffer(*source, -9, -7)), RowsOf(*WrapOffsetBuffer(*source, 3, 2)));
}

TEST(PixelTransforms, ShearOffsetsAndRange)
{
    // One offset is made per line, and a count of zero or less gives none.
    EXPECT_EQ(ShearOffsets(4, 1.0, 2.0), (std::vector<int32_t>{-1, 0, 1, 2}));
    EXPECT_TRUE(ShearOffsets(-3, 1.0, 0).empty());
    // The smallest and largest offsets in the list; an empty list gives 0 and 0.
    const auto range = OffsetRange(std::vector<int32_t>{3, -2, 5});
    EXPECT_EQ(range.Smallest, -2);
    EXPECT_EQ(range.Largest, 5);
    EXPECT_EQ(OffsetRange({}).Smallest, 0);
    EXPECT_EQ(OffsetRange({}).Largest, 0);
    // A near-vertical skew of a tall buffer must not overflow the conversion.
    const auto steep = ShearOffsets(4096, 1e12, 2048);
    // A factor of 1e12 drives the ends past the int32 range, and the values must clamp to its
    // limits.
    EXPECT_EQ(steep.front(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(steep.back(), std::numeric_limits<int32_t>::max());
}

TEST(PixelTransforms, ShearRowsAndColumns)
{
    const auto source = BufferFromRows({"12", "34", "56"});
    int32_t smallest = 99;
    const std::vector<int32_t> rowOffsets{-1, 0, 1};
    // Rows shifted by -1, 0 and 1 widen the buffer by the spread, 2, to 4 columns. The left edge
    // stands for the smallest offset, which comes back as -1.
    EXPECT_EQ(RowsOf(*ShearRows(*source, rowOffsets, smallest)), (TRows{"12..", ".34.", "..56"}));
    EXPECT_EQ(smallest, -1);
    const std::vector<int32_t> columnOffsets{2, 0};
    // Column 0 moves down 2 and column 1 stays, so the height grows by 2 to 5. The smallest offset
    // is now 0.
    EXPECT_EQ(RowsOf(*ShearColumns(*source, columnOffsets, smallest)), (TRows{".2", ".4", "16", "3.", "5."}));
    EXPECT_EQ(smallest, 0);

    // The list must hold one offset per row (3) for ShearRows, or one per column (2) for
    // ShearColumns.
    EXPECT_THROW(ShearRows(*source, columnOffsets, smallest), std::invalid_argument);
    EXPECT_THROW(ShearColumns(*source, rowOffsets, smallest), std::invalid_argument);
    const auto wide = TPixelBuffer::Create(4000, 2);
    const std::vector<int32_t> apart{0, 200};
    // 4000 columns plus a spread of 200 is too wide to accept. Offsets at the int32 limits are
    // refused in the same way.
    EXPECT_THROW(ShearRows(*wide, apart, smallest), ESpriteError);
    const std::vector<int32_t> extreme{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    EXPECT_THROW(ShearRows(*wide, extreme, smallest), ESpriteError);
}

TEST(PixelTransforms, NearestRotationSizesAndRightAngles)
{
    const struct {
        int32_t w, h;
        double angle;
        int32_t newW, newH;
    } cases[] = {{4, 4, 45, 6, 6}, {5, 3, 30, 7, 7}, {5, 3, 90, 3, 5}, {5, 3, -180, 5, 3}, {5, 3, 360.0000000005, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const auto rotated = RotateBufferNearest(*TPixelBuffer::Create(c.w, c.h), c.angle);
        EXPECT_EQ(rotated->Width(), c.newW);
        EXPECT_EQ(rotated->Height(), c.newH);
    }
    const auto source = BufferFromRows({"123", "456"});
    // At right angles, nearest rotation must equal the exact turns: -90 is counter-clockwise, 540
    // is a half turn, and 720 plus a hair is no turn.
    EXPECT_EQ(RowsOf(*RotateBufferNearest(*source, 90)), RowsOf(*RotateBuffer90(*source, true)));
    EXPECT_EQ(RowsOf(*RotateBufferNearest(*source, -90)), RowsOf(*RotateBuffer90(*source, false)));
    EXPECT_EQ(RowsOf(*RotateBufferNearest(*source, 540)), RowsOf(*RotateBuffer180(*source)));
    EXPECT_EQ(RowsOf(*RotateBufferNearest(*source, 720.0000000001)), RowsOf(*source));
}

// A turn calls the check given between its rows, so that a long one can be ended part-way (a
// script's stop): a check that throws ends it, and one that does not leaves the result as it is.
TEST(PixelTransforms, TurnsCallTheirCheckBetweenRows)
{
    struct TEnd {};
    const auto source = BufferFromRows({"123", "456"});
    for (const double angle : {90.0, 180.0, 270.0, 45.0}) {
        SCOPED_TRACE(angle);
        int32_t calls = 0;
        // The check counts its calls and changes nothing, so the result must match a turn made
        // without a check.
        const auto rotated = RotateBufferNearest(*source, angle, [&] { ++calls; });
        EXPECT_GE(calls, 2);
        EXPECT_EQ(RowsOf(*rotated), RowsOf(*RotateBufferNearest(*source, angle)));
        EXPECT_THROW(RotateBufferNearest(*source, angle, [] { throw TEnd(); }), TEnd);
    }
}

TEST(PixelTransforms, NearestRotationKeepsTheCentre)
{
    // A 45-degree turn of a 3 x 3 plus keeps its middle pixel in the middle and moves the arms
    // onto the diagonals.
    const auto plus = BufferFromRows({".1.", "121", ".1."});
    const auto rotated = RotateBufferNearest(*plus, 45);
    ASSERT_EQ(rotated->Width(), 5);
    ASSERT_EQ(rotated->Height(), 5);
    EXPECT_EQ(RowsOf(*rotated), (TRows{".....", ".1.1.", "..2..", ".1.1.", "....."}));
    // Turned by 45 degrees, 3000 × 3000 needs more than 4242 pixels a side, and it is refused.
    EXPECT_THROW(RotateBufferNearest(*TPixelBuffer::Create(3000, 3000), 45), ESpriteError);
}
