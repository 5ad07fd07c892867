#include <gtest/gtest.h>

#include "model/USheetLayout.h"

using namespace qm;

TEST(SheetLayout, CreateClampsAndNoneIsNoSheet)
{
    EXPECT_EQ(TSheetLayout::Create(0, -3, 0, 0, -1, -1), (TSheetLayout{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(TSheetLayout::Create(8, 9, 3, 2, 1, 4), (TSheetLayout{8, 9, 3, 2, 1, 4}));

    const TSheetLayout none = TSheetLayout::None();
    EXPECT_FALSE(none.IsSheet());
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.CellRect(3), TRect{});
    int32_t column = 5;
    int32_t row = 5;
    EXPECT_FALSE(none.CellAt(0, 0, column, row));
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);
    EXPECT_TRUE(none.SameAs(TSheetLayout{}));
}

TEST(SheetLayout, FitImage)
{
    const TSheetLayout layout = TSheetLayout::FitImage(100, 50, 16, 16, 2, 1);
    EXPECT_EQ(layout.Columns, 5);
    EXPECT_EQ(layout.Rows, 2);
    EXPECT_EQ(layout.SheetWidth(), 90);
    EXPECT_EQ(layout.SheetHeight(), 2 + 32 + 2);
    EXPECT_EQ(layout.Count(), 10);

    const TSheetLayout large = TSheetLayout::FitImage(10, 10, 32, 32, 0, 0);
    EXPECT_EQ(large.Columns, 1);
    EXPECT_EQ(large.Rows, 1);
    // Clamped like Create before fitting.
    const TSheetLayout clamped = TSheetLayout::FitImage(10, 4, 0, -2, -5, -5);
    EXPECT_EQ(clamped, (TSheetLayout{1, 1, 10, 4, 0, 0}));
}

TEST(SheetLayout, CellGeometry)
{
    const TSheetLayout layout = TSheetLayout::Create(16, 16, 4, 3, 2, 1);
    EXPECT_EQ(layout.CellRect(5), (TRect{19, 19, 35, 35}));
    EXPECT_EQ(layout.CellRect(1, 1), layout.CellRect(5));
    EXPECT_EQ(layout.CellRect(4, 0), (TRect{73, 1, 89, 17}));  // beyond the layout, no check
    EXPECT_EQ(layout.SheetWidth(), 2 + 64 + 6);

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
    EXPECT_FALSE(other.SameAs(layout));
}
