#include "export/USheetPacker.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct TPackCase {
    const char* Name;
    std::vector<TPoint> Sizes;
    TPackSettings Settings;
    std::vector<TPoint> Positions;
    TPoint Sheet;
};

TEST(PackRects, PlacesItemsAsEachLayoutSays)
{
    using enum TExportSheetLayout;
    const std::vector<TPoint> five(5, TPoint{3, 2});
    const std::vector<TPoint> four(4, TPoint{10, 10});
    const TPackCase cases[] = {
        {"row", {{4, 4}, {2, 6}}, {Horizontal, 0, 1, 2}, {{2, 2}, {7, 2}}, {11, 10}},
        {"column", {{4, 4}, {2, 6}}, {Vertical, 0, 1, 2}, {{2, 2}, {2, 7}}, {8, 15}},
        {"grid", five, {Grid, 2, 0, 0}, {{0, 0}, {3, 0}, {0, 2}, {3, 2}, {0, 4}}, {6, 6}},
        {"grid, no columns", {{3, 2}, {3, 2}}, {Grid, 0, 0, 0}, {{0, 0}, {0, 2}}, {3, 4}},
        {"grid, too many columns", {{3, 2}, {3, 2}}, {Grid, 9, 0, 0}, {{0, 0}, {3, 0}}, {6, 2}},
        {"shelves of equal items", four, {AutoPack, 0, 0, 0}, {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, {20, 20}},
        {"tall item first", {{2, 2}, {2, 5}}, {AutoPack, 0, 0, 0}, {{2, 0}, {0, 0}}, {4, 5}},
        {"negative spacing and border", {{4, 4}, {2, 6}}, {Horizontal, 0, -3, -1}, {{0, 0}, {4, 0}}, {6, 6}},
        {"no items", {}, {AutoPack, 0, 1, 3}, {}, {6, 6}},
        {"no items, no border", {}, {Grid, 0, 1, 0}, {}, {0, 0}},
    };
    for (const TPackCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPoint sheet;
        EXPECT_EQ(PackRects(c.Sizes, c.Settings, sheet), c.Positions);
        EXPECT_EQ(sheet, c.Sheet);
    }
}

TEST(PackRects, AutoPackNeverBreaksBeforeTheFirstItemOfARow)
{
    // Area limit 11, but the 12-wide item must still sit alone in its row.
    TPoint sheet;
    const auto positions = PackRects({{12, 3}, {3, 3}, {3, 3}}, {TExportSheetLayout::AutoPack, 0, 0, 0}, sheet);
    EXPECT_EQ(positions[0], (TPoint{0, 0}));
    EXPECT_EQ(positions[1], (TPoint{0, 3}));
    EXPECT_EQ(positions[2], (TPoint{3, 3}));
    EXPECT_EQ(sheet, (TPoint{12, 6}));
}

TEST(PackRects, LargeInputsAreSummedIn64BitsAndRefusedBeyondTheLimit)
{
    // 200 items of 60000 x 60000: the area sum overflows 32 bits; the sheet is far too large.
    const std::vector<TPoint> huge(200, TPoint{60000, 60000});
    TPoint sheet;
    EXPECT_THROW(PackRects(huge, {TExportSheetLayout::AutoPack, 0, 0, 0}, sheet), ESpriteError);
    EXPECT_THROW(PackRects(huge, {TExportSheetLayout::Horizontal, 0, 0, 0}, sheet), ESpriteError);
    // Items whose area sum passes 2^31 but still fit: 3000 items of 900 x 900 would; keep it
    // small: a 50000-wide row of narrow items sums widths correctly.
    const std::vector<TPoint> narrow(25000, TPoint{2, 1});
    const auto positions = PackRects(narrow, {TExportSheetLayout::Horizontal, 0, 0, 0}, sheet);
    EXPECT_EQ(positions.back(), (TPoint{49998, 0}));
    EXPECT_EQ(sheet, (TPoint{50000, 1}));
}

} // namespace
} // namespace qm
