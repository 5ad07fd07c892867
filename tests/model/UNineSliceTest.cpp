/*
 * Tests nine-slice records, which split a cell into borders and a middle, and the free helpers
 * that edit copies of a slice list keyed by cell. Create takes the cell, then the Left, Top, Right
 * and Bottom borders; each axis also has a Stretch, Tile or TileFit mode. Clamped fits the borders
 * to a size so a middle pixel survives. The mode names parse exactly and round-trip.
 */
#include <gtest/gtest.h>

#include "model/UNineSlice.h"

using namespace qm;

TEST(NineSlice, ThirdsOfACell)
{
    // Each border is a third of the rectangle's side, rounded down: 16/3 = 5. Both modes default
    // to Stretch.
    const auto slice = TNineSlice::Thirds(4, TRect::FromSize(32, 16, 16, 16));
    EXPECT_EQ(slice, TNineSlice::Create(4, 5, 5, 5, 5));
    EXPECT_EQ(slice.Horizontal, TNineSliceMode::Stretch);
    EXPECT_EQ(slice.Vertical, TNineSliceMode::Stretch);
    // A 2×2 rectangle gives thirds of 0. The cell number is copied as given, even 0 or −1.
    EXPECT_EQ(TNineSlice::Thirds(0, TRect::FromSize(0, 0, 2, 2)), TNineSlice::Create(0, 0, 0, 0, 0));
    // A 10×7 rectangle gives horizontal borders of 3 and vertical borders of 2.
    EXPECT_EQ(TNineSlice::Thirds(-1, TRect::FromSize(0, 0, 10, 7)), TNineSlice::Create(-1, 3, 2, 3, 2));
}

TEST(NineSlice, ClampedKeepsAMiddlePixel)
{
    auto slice = TNineSlice::Create(3, 20, 3, 20, 3);
    slice.Horizontal = TNineSliceMode::TileFit;
    slice.Vertical = TNineSliceMode::Tile;
    // Width 16 leaves room for 15 border pixels: Left takes 20 clipped to 15, and Right gets what
    // is left, 0. Height 8 fits 3+3 with a middle row, so Top and Bottom stay.
    const auto clamped = slice.Clamped(16, 8);
    EXPECT_EQ(clamped.Left, 15);
    EXPECT_EQ(clamped.Right, 0);
    EXPECT_EQ(clamped.Top, 3);
    EXPECT_EQ(clamped.Bottom, 3);
    EXPECT_EQ(clamped.Cell, 3);
    EXPECT_EQ(clamped.Horizontal, TNineSliceMode::TileFit);
    EXPECT_EQ(clamped.Vertical, TNineSliceMode::Tile);

    // A 1×1 size leaves no room for any border, but the cell and both modes are kept.
    const auto tiny = slice.Clamped(1, 1);
    EXPECT_EQ(tiny, (TNineSlice{3, 0, 0, 0, 0, TNineSliceMode::TileFit, TNineSliceMode::Tile}));
    // Negative borders become 0, and Bottom 9 is cut to 7 so one middle row remains in height 8.
    EXPECT_EQ(TNineSlice::Create(0, -3, -1, 2, 9).Clamped(8, 8), TNineSlice::Create(0, 0, 0, 2, 7));
    // A zero size clears every border without failing.
    EXPECT_EQ(TNineSlice::Create(0, 5, 5, 5, 5).Clamped(0, 0), TNineSlice::Create(0, 0, 0, 0, 0));
}

// SameAs compares every field: changing the mode or the cell alone breaks equality.
TEST(NineSlice, SameAsComparesEveryField)
{
    const auto base = TNineSlice::Create(1, 2, 3, 4, 5);
    EXPECT_TRUE(base.SameAs(TNineSlice::Create(1, 2, 3, 4, 5)));
    auto other = base;
    other.Vertical = TNineSliceMode::Tile;
    EXPECT_FALSE(base.SameAs(other));
    other = base;
    other.Cell = 0;
    EXPECT_FALSE(base.SameAs(other));
}

TEST(NineSlice, ArrayHelpersReturnChangedCopies)
{
    const TNineSlices none;
    // WithNineSlice appends when the cell has no entry and leaves its input untouched.
    const auto one = WithNineSlice(none, TNineSlice::Create(2, 1, 1, 1, 1));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(none.empty());

    const auto two = WithNineSlice(one, TNineSlice::Create(5, 0, 0, 0, 0));
    // An entry for a cell already present is replaced in place, keeping its position and the
    // list's size.
    const auto replaced = WithNineSlice(two, TNineSlice::Create(2, 4, 4, 4, 4));
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0], TNineSlice::Create(2, 4, 4, 4, 4));
    EXPECT_EQ(replaced[1].Cell, 5);
    // IndexOfNineSlice returns the position of the cell's entry, or −1 when there is none.
    EXPECT_EQ(IndexOfNineSlice(replaced, 5), 1);
    EXPECT_EQ(IndexOfNineSlice(replaced, 3), -1);

    // Removing a cell that has no entry returns an equal list.
    EXPECT_TRUE(SameNineSlices(WithoutNineSlice(replaced, 9), replaced));
    const auto without = WithoutNineSlice(replaced, 2);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without[0].Cell, 5);
    // Entries of a cell that crept in twice all go.
    EXPECT_TRUE(WithoutNineSlice({TNineSlice::Create(1, 0, 0, 0, 0), TNineSlice::Create(1, 2, 2, 2, 2)}, 1).empty());

    EXPECT_TRUE(SameNineSlices(none, TNineSlices{}));
    // SameNineSlices is order-sensitive and length-sensitive.
    EXPECT_FALSE(SameNineSlices(two, {two[1], two[0]}));
    EXPECT_FALSE(SameNineSlices(two, one));
}

TEST(NineSlice, ModeTextsAreExactLowerCase)
{
    const struct { const char* text; bool ok; TNineSliceMode mode; } cases[] = {
        {"stretch", true, TNineSliceMode::Stretch}, {"tile", true, TNineSliceMode::Tile},
        {"fit", true, TNineSliceMode::TileFit},     {"Tile", false, TNineSliceMode::Stretch},
        {"tilefit", false, TNineSliceMode::Stretch}, {"", false, TNineSliceMode::Stretch},
        {"fit ", false, TNineSliceMode::Stretch}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The mode starts as TileFit so the test can see that a failed parse resets it to Stretch.
        TNineSliceMode mode = TNineSliceMode::TileFit;
        EXPECT_EQ(TryParseNineSliceMode(c.text, mode), c.ok);
        // Accepted texts match case, spelling and whitespace exactly: "fit" is TileFit, while
        // "tilefit", "Tile" and "fit " are refused.
        EXPECT_EQ(mode, c.mode);
        if (c.ok) {
            // NineSliceModeName inverts the parser for every accepted text.
            EXPECT_EQ(NineSliceModeName(c.mode), c.text);
        }
    }
}
