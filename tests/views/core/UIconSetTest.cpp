/*
 * Checks the built-in 16 x 16 icon glyphs. IconPixel gives each cell's ink: 0 for none, 1 for
 * half, 2 for full, and 0 outside the glyph. TryIconIdFromName maps hyphenated lowercase names to
 * ids, and RenderIconBitmap paints a glyph in one colour at an integer scale. The tests read the
 * same glyph data through IconPixel and RenderIconBitmap, so a change in a cell shows up both in
 * the pencil picture and in the rendered bitmap.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "views/core/UIconSet.h"

using namespace qm;

TEST(IconSetTest, PencilGlyphCells)
{
    // This is the expected pencil: '#' marks a full-ink cell and '.' an empty one. The pencil has
    // no half-ink cells.
    const char* rows[] = {"................", "...........#....", "..........#.#...", ".........#.#.#..",
                          "........#...#...", ".......#...#....", "......#...#.....", ".....#...#......",
                          "....#...#.......", "...#...#........", "..#...#.........", ".#...#..........",
                          ".##.#...........", ".###............", "................", "................"};
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(IconPixel(TIconId::Pencil, x, y), rows[y][x] == '#' ? 2 : 0) << x << "," << y;
    // Coordinates outside 0..15 read as empty instead of failing.
    EXPECT_EQ(IconPixel(TIconId::Pencil, 16, 0), 0);
    EXPECT_EQ(IconPixel(TIconId::Pencil, -1, 0), 0);
}

TEST(IconSetTest, EveryGlyphHasInkAndNoTwoAreAlike)
{
    std::set<std::string> seen;
    int32_t withHalfInk = 0;
    for (int32_t i = 0; i < kIconCount; ++i) {
        // Each glyph is flattened into a 256-character string of ink digits, so std::set can catch
        // duplicates.
        std::string cells;
        bool half = false;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const int32_t ink = IconPixel(static_cast<TIconId>(i), x, y);
                half = half || ink == 1;
                cells += static_cast<char>('0' + ink);
            }
        EXPECT_NE(cells.find('2'), std::string::npos) << IconName(static_cast<TIconId>(i));
        EXPECT_TRUE(seen.insert(cells).second) << IconName(static_cast<TIconId>(i)) << " repeats another glyph";
        withHalfInk += half ? 1 : 0;
    }
    // At least one glyph must use half ink, so the half-alpha rendering checked below has a cell
    // to work on.
    EXPECT_GT(withHalfInk, 0);
}

TEST(IconSetTest, NamesFollowTheHyphenRuleWithThreeExceptions)
{
    struct Case { const char* Name; bool Found; TIconId Id; };
    for (const Case c : {Case{"pencil", true, TIconId::Pencil}, Case{"select-rect", true, TIconId::SelectRect},
                         Case{"iso-l-block", true, TIconId::IsoLBlock}, Case{"skew-h", true, TIconId::SkewH},
                         Case{"dither-brush", true, TIconId::Dither}, Case{"record", true, TIconId::RecordFrame},
                         Case{"replace", true, TIconId::ReplaceColor}, Case{"iso-prism", true, TIconId::IsoPrism},
                         Case{"Pencil", false, {}}, Case{"dither", false, {}}, Case{"replace-color", false, {}},
                         Case{"", false, {}}}) {
        // The id is pre-set to another value. On a miss only the return value is checked.
        TIconId id = TIconId::Close;
        EXPECT_EQ(TryIconIdFromName(c.Name, id), c.Found) << c.Name;
        if (c.Found) {
            EXPECT_EQ(id, c.Id) << c.Name;
        }
    }
}

TEST(IconSetTest, BitmapScalesCellsAndHalvesAlphaOfHalfInkPremultiplied)
{
    // Scale 0 still gives the unscaled width of 16.
    EXPECT_EQ(RenderIconBitmap(TIconId::Pencil, 0xFFFFFFFF, 0).Width, 16);
    const TRgbaImage big = RenderIconBitmap(TIconId::Pencil, 0xFFFF8000, 3);
    ASSERT_EQ(big.Width, 48);
    ASSERT_EQ(big.Height, 48);
    // Pencil cell (11, 1) is full ink, so at scale 3 it covers device pixels 33 to 35 by 3 to 5.
    // The empty cell (10, 1) leaves pixel (32, 3) transparent.
    for (int32_t y = 3; y < 6; ++y)
        for (int32_t x = 33; x < 36; ++x) EXPECT_EQ(big.GetPixel(x, y), 0xFFFF8000u);
    EXPECT_EQ(big.GetPixel(32, 3), 0u);

    // Find a half-ink cell anywhere in the set and check its colour.
    for (int32_t i = 0; i < kIconCount; ++i)
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                if (IconPixel(static_cast<TIconId>(i), x, y) == 1) {
                    const TRgbaImage b = RenderIconBitmap(static_cast<TIconId>(i), 0xFFFFFFFF, 1);
                    // Half ink halves white's alpha to 0x7F and premultiplies the channels by it,
                    // which gives 0x7F in every byte.
                    EXPECT_EQ(b.GetPixel(x, y), 0x7F7F7F7Fu);
                    return;
                }
    FAIL() << "no half-ink cell";
}
