/*
 * Tests for the bitmap font model and the UTF-8 helpers beside it. The font tests build a
 * TBitmapFont from a cell size, then add glyphs and kerning pairs. They check the derived metrics,
 * glyph indexing, the removal of kerning pairs when glyphs go, truncation and whole-font
 * comparison. The text tests convert between UTF-8 and code points, label code points and build
 * character sets by number. Each test makes its own font, so no state is shared.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/UBitmapFont.h"

using namespace qm;

TEST(BitmapFont, MetricsOfANewFont)
{
    // Each row pairs a cell width and height with the baseline, line height and space width that a
    // new font of that size is expected to report. For example, an 8 by 8 cell gives baseline 6,
    // line height 9 and space width 4.
    const struct { int32_t w, h, baseline, lineHeight, spaceWidth; } cases[] = {
        {8, 8, 6, 9, 4}, {5, 3, 2, 4, 2}, {1, 1, 1, 2, 1}, {16, 20, 15, 21, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const TBitmapFont font(c.w, c.h);
        EXPECT_EQ(font.Baseline(), c.baseline);
        EXPECT_EQ(font.LineHeight(), c.lineHeight);
        EXPECT_EQ(font.Spacing(), 1);
        EXPECT_EQ(font.SpaceWidth(), c.spaceWidth);
        EXPECT_FALSE(font.Monospace());
        EXPECT_EQ(font.Count(), 0);
        EXPECT_TRUE(font.Kernings().empty());
    }
}

TEST(BitmapFont, GlyphsAndTheirKerning)
{
    TBitmapFont font(8, 8);
    // "AVTA" holds 'A' twice, so deleting one copy must leave every pair that names 'A' in place.
    for (char c : std::string("AVTA")) font.AddGlyph(TFontGlyph::Create(c, 6));
    font.SetKerning('A', 'V', -1);
    font.SetKerning('T', 'A', -2);
    font.SetKerning('V', 'T', 1);
    EXPECT_EQ(font.IndexOf('A'), 0);
    EXPECT_EQ(font.IndexOf('B'), -1);
    EXPECT_EQ(font.Kerning('A', 'V'), -1);
    EXPECT_EQ(font.Kerning('V', 'A'), 0);  // ordered pairs

    font.DeleteGlyph(0);  // another "A" remains
    EXPECT_EQ(font.Kernings().size(), 3u);
    EXPECT_EQ(font.IndexOf('A'), 2);
    font.DeleteGlyph(2);  // the last "A"
    // Once no glyph with 'A' is left, both pairs naming it (A-V and T-A) are dropped, and only V-T
    // remains.
    ASSERT_EQ(font.Kernings().size(), 1u);
    EXPECT_EQ(font.Kernings()[0], (TKerningPair{'V', 'T', 1}));

    font.SetGlyph(0, TFontGlyph::Create('W', 9));
    EXPECT_EQ(font.GetGlyph(0), TFontGlyph::Create('W', 9));
    EXPECT_THROW(font.GetGlyph(2), std::out_of_range);
    EXPECT_THROW(font.SetGlyph(-1, {}), std::out_of_range);
    EXPECT_THROW(font.DeleteGlyph(5), std::out_of_range);
    // A negative count truncates to no glyphs at all, and the kerning list ends up empty with
    // them.
    font.Truncate(-5);
    EXPECT_EQ(font.Count(), 0);
    EXPECT_TRUE(font.Kernings().empty());
}

TEST(BitmapFont, SetKerning)
{
    TBitmapFont font(8, 8);
    font.SetKerning('A', 'V', 0);
    EXPECT_TRUE(font.Kernings().empty());
    font.SetKerning('A', 'V', -1);
    font.SetKerning('B', 'V', 2);
    // Setting a pair that already exists replaces its amount where it stands, so A-V stays first
    // ahead of B-V.
    font.SetKerning('A', 'V', 3);
    EXPECT_EQ(font.Kerning('A', 'V'), 3);
    EXPECT_EQ(font.Kernings()[0].First, 'A');  // replaced in place
    font.SetKerning('A', 'V', 0);
    ASSERT_EQ(font.Kernings().size(), 1u);
    EXPECT_EQ(font.Kernings()[0].First, 'B');
    font.ClearKernings();
    EXPECT_TRUE(font.Kernings().empty());
}

TEST(BitmapFont, TruncateKeepsTheFirstGlyphs)
{
    TBitmapFont font(4, 4);
    for (int32_t code : {65, 66, 67}) font.AddGlyph(TFontGlyph::Create(code, 4));
    font.Truncate(5);
    EXPECT_EQ(font.Count(), 3);
    font.Truncate(1);
    EXPECT_EQ(font.Count(), 1);
    EXPECT_EQ(font.GetGlyph(0).CodePoint, 65);
}

TEST(BitmapFont, CloneAssignAndSameAs)
{
    TBitmapFont font(8, 8);
    font.AddGlyph(TFontGlyph::Create('a', 5));
    font.SetKerning('a', 'a', 1);
    font.SetMonospace(true);
    const auto copy = font.Clone();
    EXPECT_TRUE(copy->SameAs(&font));
    EXPECT_FALSE(copy->SameAs(nullptr));
    const std::function<void(TBitmapFont&)> edits[] = {
        [](TBitmapFont& f) { f.SetBaseline(2); },
        [](TBitmapFont& f) { f.SetLineHeight(2); },
        [](TBitmapFont& f) { f.SetSpacing(2); },
        [](TBitmapFont& f) { f.SetSpaceWidth(2); },
        [](TBitmapFont& f) { f.SetMonospace(false); },
        [](TBitmapFont& f) { f.SetGlyph(0, TFontGlyph::Create('a', 6)); },
        [](TBitmapFont& f) { f.AddGlyph({}); },
        [](TBitmapFont& f) { f.SetKerning('a', 'a', 2); },
        [](TBitmapFont& f) { f.SetKerning('a', 'b', 2); },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(i);
        // The 1x1 font differs from the 8x8 one in its derived metrics, so SameAs holds only if
        // Assign overwrites every setting, glyphs and kernings included.
        TBitmapFont changed(1, 1);
        changed.Assign(font);
        EXPECT_TRUE(changed.SameAs(&font));
        edits[i](changed);
        EXPECT_FALSE(changed.SameAs(&font));
    }
}

TEST(FontText, CodePoints)
{
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600
    EXPECT_EQ(StringToCodePoints("a\r\nb" + emoji + "\xC3\xA9"),
              (std::vector<int32_t>{'a', 'b', 0x1F600, 0xE9}));
    EXPECT_EQ(CodePointToString(0x1F600), emoji);
    EXPECT_EQ(CodePointToString(0xE9), "\xC3\xA9");
    EXPECT_EQ(CodePointToString(0x20AC), "\xE2\x82\xAC");
    // Surrogates kept apart in the text: a pair joins, a lone one stays.
    const std::string high = "\xED\xA0\xBD";  // U+D83D
    const std::string low = "\xED\xB8\x80";   // U+DE00
    // A surrogate pair encoded as two separate three-byte sequences joins into one code point. A
    // lone surrogate decodes to its own value, and encoding it returns the same three bytes.
    EXPECT_EQ(StringToCodePoints(high + low), (std::vector<int32_t>{0x1F600}));
    EXPECT_EQ(StringToCodePoints(high + "x"), (std::vector<int32_t>{0xD83D, 'x'}));
    EXPECT_EQ(StringToCodePoints(low), (std::vector<int32_t>{0xDE00}));
    EXPECT_EQ(CodePointToString(0xD83D), high);
    // Bytes that start no valid sequence.
    EXPECT_EQ(StringToCodePoints("\xC0\xAF" "a\xE2\x82"), (std::vector<int32_t>{0xFFFD, 0xFFFD, 'a', 0xFFFD, 0xFFFD}));
    EXPECT_EQ(CodePointToString(0x110000), "\xEF\xBF\xBD");
    EXPECT_EQ(CodePointToString(-1), "\xEF\xBF\xBD");

    EXPECT_EQ(CodePointLabel(65), "U+0041");
    EXPECT_EQ(CodePointLabel(0x1F600), "U+1F600");
    EXPECT_EQ(CodePointLabel(0xABC), "U+0ABC");
}

TEST(FontText, CharacterSets)
{
    const auto ascii = FontCharacterSet(0, "ignored");
    ASSERT_EQ(ascii.size(), 95u);
    EXPECT_EQ(ascii.front(), 32);
    EXPECT_EQ(ascii.back(), 126);
    const auto latin = FontCharacterSet(1, "");
    ASSERT_EQ(latin.size(), 95u + 56u);
    EXPECT_EQ(latin[95], 0xE0);  // à
    EXPECT_EQ(latin.back(), 0x20AC);
    // Set 2 takes its code points from the text in first-seen order. It drops repeats, tab, CR and
    // LF but keeps the space. Set 3 gives nothing.
    EXPECT_EQ(FontCharacterSet(2, "abca\tb\r\nc d" "\xC3\xA9\xC3\xA9"),
              (std::vector<int32_t>{'a', 'b', 'c', ' ', 'd', 0xE9}));
    EXPECT_TRUE(FontCharacterSet(3, "abc").empty());
}
