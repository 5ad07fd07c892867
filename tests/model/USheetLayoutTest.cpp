/*
 * Checks TSheetLayout, the grid of equal cells, with spacing between them and a margin around
 * them, that a sprite sheet is cut into. Create and FitImage must clamp bad sizes, and None must
 * mean no sheet. CellRect and CellAt must map between cell indices and pixels, including the gaps
 * and margins. The final case feeds sizes that overflow 32-bit arithmetic: the derived width,
 * height and count must saturate at the int32 maximum, and Create or FitImage must throw
 * ESpriteError for sheets that are too large.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/UCoreTypes.h"
#include "model/USheetLayout.h"

using namespace qm;

TEST(SheetLayout, CreateClampsAndNoneIsNoSheet)
{
    // Cell sizes and counts are raised to at least 1, and spacing and margin to at least 0.
    EXPECT_EQ(TSheetLayout::Create(0, -3, 0, 0, -1, -1), (TSheetLayout{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(TSheetLayout::Create(8, 9, 3, 2, 1, 4), (TSheetLayout{8, 9, 3, 2, 1, 4}));

    const TSheetLayout none = TSheetLayout::None();
    EXPECT_FALSE(none.IsSheet());
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.CellRect(3), TRect{});
    int32_t column = 5;
    int32_t row = 5;
    // CellAt writes -1 to both outputs on a miss, overwriting the caller's 5.
    EXPECT_FALSE(none.CellAt(0, 0, column, row));
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);
    EXPECT_TRUE(none.SameAs(TSheetLayout{}));
}

TEST(SheetLayout, FitImage)
{
    // Arguments are image size, cell size, spacing and margin. Five columns measure 1 + 5 * 16 + 4
    // * 2 + 1 = 90, which fits in 100, while six would need 108. Two rows measure 36, while three
    // would need 54 and exceed 50.
    const TSheetLayout layout = TSheetLayout::FitImage(100, 50, 16, 16, 2, 1);
    EXPECT_EQ(layout.Columns, 5);
    EXPECT_EQ(layout.Rows, 2);
    EXPECT_EQ(layout.SheetWidth(), 90);
    EXPECT_EQ(layout.SheetHeight(), 2 + 32 + 2);
    EXPECT_EQ(layout.Count(), 10);

    // A cell larger than the image still gives one column and one row.
    const TSheetLayout large = TSheetLayout::FitImage(10, 10, 32, 32, 0, 0);
    EXPECT_EQ(large.Columns, 1);
    EXPECT_EQ(large.Rows, 1);
    // Clamped like Create before fitting.
    const TSheetLayout clamped = TSheetLayout::FitImage(10, 4, 0, -2, -5, -5);
    // Cell size 0 x -2 becomes 1 x 1 and spacing and margin become 0, so a 10 x 4 image holds 10
    // columns and 4 rows.
    EXPECT_EQ(clamped, (TSheetLayout{1, 1, 10, 4, 0, 0}));
}

TEST(SheetLayout, CellGeometry)
{
    // The step between cells is 16 + 2 = 18 and the margin is 1. Cell 5 of a 4-column grid is
    // column 1, row 1, so its left edge is 1 + 18 = 19.
    const TSheetLayout layout = TSheetLayout::Create(16, 16, 4, 3, 2, 1);
    EXPECT_EQ(layout.CellRect(5), (TRect{19, 19, 35, 35}));
    EXPECT_EQ(layout.CellRect(1, 1), layout.CellRect(5));
    // Column 4 starts at 1 + 4 * 18 = 73.
    EXPECT_EQ(layout.CellRect(4, 0), (TRect{73, 1, 89, 17}));  // beyond the layout, no check
    // Two margins of 1, four cells of 16 and three gaps of 2.
    EXPECT_EQ(layout.SheetWidth(), 2 + 64 + 6);

    // Hits are half-open cell rectangles: column 3 spans x 55..71 and row 2 spans y 37..53, so
    // (70, 52) hits and (71, 52) lands in the gap.
    const struct { int32_t x, y; bool found; int32_t column, row; } cases[] = {
        {17, 5, false, -1, -1},  // spacing gap between columns 0 and 1
        {0, 0, false, -1, -1},   // margin
        {19, 1, true, 1, 0},
        {1, 1, true, 0, 0},
        {16, 16, true, 0, 0},
        {17, 17, false, -1, -1},
        {70, 52, true, 3, 2},
        {71, 52, false, -1, -1},  // the gap after the last column
        {73, 52, false, -1, -1},  // beyond the last column
        {1, 55, false, -1, -1},   // beyond the last row
        {-5, 3, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        int32_t column = 7;
        int32_t row = 7;
        EXPECT_EQ(layout.CellAt(c.x, c.y, column, row), c.found);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
    TSheetLayout other = layout;
    other.Margin = 0;
    // SameAs compares the margin as well as the cell grid.
    EXPECT_FALSE(other.SameAs(layout));
}

TEST(SheetLayout, LargeLayoutsNeverWrapAround)
{
    // 65537 columns of 65536 pixels would wrap a 32-bit width around to 65600: the layout must
    // read as too large, never as a small size.
    TSheetLayout layout{65536, 65536, 65537, 65537, 0, 32};
    EXPECT_EQ(layout.SheetWidth(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(layout.SheetHeight(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(layout.Count(), std::numeric_limits<int32_t>::max());
    // The 2^31 - 1 columns plus 2^31 - 2 gaps of 1 exceed int32, and so does the count of 2 rows
    // times that many columns.
    layout = {1, 1, 2147483647, 2, 1, 0};
    EXPECT_EQ(layout.SheetWidth(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(layout.Count(), std::numeric_limits<int32_t>::max());
    int32_t column = 0;
    int32_t row = 0;
    layout = {2147483647, 1, 1, 1, 1, 0};  // a step of 2^31 pixels
    // The last pixel of a cell 2^31 - 1 wide is still found without overflow.
    EXPECT_TRUE(layout.CellAt(2147483646, 0, column, row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(layout.CellRect(1, 0).Left, std::numeric_limits<int32_t>::max());

    // Each refused layout either exceeds 4096 pixels on some side (4097 wide, 4096 + 2 margins,
    // 600 rows of 8 = 4800) or overflows through a huge margin or spacing.
    const struct { int32_t cw, ch, columns, rows, spacing, margin; } refused[] = {
        {4097, 1, 1, 1, 0, 0},          {1, 1, 4096, 1, 0, 1},         {65536, 16, 65537, 1, 0, 0},
        {16, 16, 1, 1, 0, 2147483647},  {1, 1, 2, 2, 2147483647, 0},   {8, 8, 1, 600, 0, 0}};
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.cw << " " << c.columns << " " << c.spacing << " " << c.margin);
        EXPECT_THROW(TSheetLayout::Create(c.cw, c.ch, c.columns, c.rows, c.spacing, c.margin), ESpriteError);
    }
    // A sheet of exactly 4096 x 4096 one-pixel cells is accepted.
    EXPECT_EQ(TSheetLayout::Create(1, 1, 4096, 4096, 0, 0).Count(), 4096 * 4096);
    EXPECT_THROW(TSheetLayout::FitImage(10, 10, 5000, 8, 0, 0), ESpriteError);
    // A 2^31 - 1 pixel wide image would need that many one-pixel columns, which is too large.
    EXPECT_THROW(TSheetLayout::FitImage(2147483647, 10, 1, 1, 0, 0), ESpriteError);
}
