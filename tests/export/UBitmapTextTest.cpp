#include "export/UBitmapText.h"

#include "algorithms/UCompositor.h"
#include "export/FontTestSupport.h"

namespace qm {
namespace {

using namespace qm::test;

class BitmapText : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDocument = MakeFontDocument();
        FSheet = RenderFrame(*FDocument, 0);
        FFont = FDocument->Font()->Clone();
    }
    TRgbaImage Compose(const std::string& AText, int32_t AScale = 1) const
    {
        return ComposeBitmapText(FSheet, FDocument->Sheet(), *FFont, AText, AScale);
    }

    std::unique_ptr<TSpriteDocument> FDocument;
    TRgbaImage FSheet;
    std::unique_ptr<TBitmapFont> FFont;
};

TEST_F(BitmapText, MeasuresBoxesAndAdvancesByTheirRules)
{
    const auto metrics = MeasureGlyphs(FSheet, FDocument->Sheet(), *FFont);
    ASSERT_EQ(metrics.size(), 3u);
    EXPECT_EQ(metrics[0].Box, (TRect{1, 1, 3, 5}));
    EXPECT_EQ(metrics[0].Advance, 4);  // box right 3 + spacing 1
    EXPECT_TRUE(metrics[1].Empty);
    EXPECT_EQ(metrics[1].Box, TRect{});
    EXPECT_EQ(metrics[1].Advance, 3);  // the space width
    EXPECT_EQ(metrics[2].Box, (TRect{0, 0, 4, 6}));
    EXPECT_EQ(metrics[2].Advance, 5);
    FFont->SetMonospace(true);
    EXPECT_EQ(MeasureGlyph(FSheet, FDocument->Sheet(), *FFont, 2).Advance, 4);
    // A cell partly outside the picture is measured over its part inside.
    TRgbaImage cut(10, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) cut.Row(y)[x] = FSheet.GetPixel(x, y);
    EXPECT_EQ(MeasureGlyph(cut, FDocument->Sheet(), *FFont, 2).Box, (TRect{0, 0, 1, 1}));
}

TEST_F(BitmapText, EmptyGlyphsLeaveTheSpaceOut)
{
    EXPECT_TRUE(EmptyGlyphs(FSheet, FDocument->Sheet(), *FFont).empty());
    FFont->SetGlyph(1, TFontGlyph::Create('x', -1));
    EXPECT_EQ(EmptyGlyphs(FSheet, FDocument->Sheet(), *FFont), std::vector<int32_t>{1});
}

TEST_F(BitmapText, SetsLinesWithKerningAndSkipsMissingCharacters)
{
    const TRgbaImage empty = Compose("");
    EXPECT_EQ(empty.Width, 1);
    EXPECT_EQ(empty.Height, 7);
    EXPECT_EQ(AlphaOf(empty.Pixels[0]), 0);
    EXPECT_EQ(Compose("A\n").Height, 14);
    EXPECT_EQ(Compose("A\r\nA\rA").Height, 21);
    // A at 0 (advance 4), kerning -1 puts B at 3; the 'z' between them is ignored entirely.
    for (const char* text : {"AB", "AzB"}) {
        SCOPED_TRACE(text);
        const TRgbaImage image = Compose(text);
        EXPECT_EQ(image.Width, 8);
        EXPECT_EQ(image.GetPixel(1, 1), kRed);
        EXPECT_EQ(image.GetPixel(3, 0), kGreen);
        EXPECT_EQ(image.GetPixel(6, 5), kBlue);
    }
    EXPECT_EQ(Compose("A B").Width, 4 + 3 + 5);
    // A set advance of 0 does not move the pen.
    FFont->SetGlyph(0, TFontGlyph::Create('A', 0));
    EXPECT_EQ(Compose("AA").Width, 3);
    // Negative kerning past the left edge is clipped and the picture does not grow.
    FFont->SetKerning('A', 'B', -9);
    const TRgbaImage clipped = Compose("AB");
    EXPECT_EQ(clipped.Width, 3);
    EXPECT_EQ(clipped.GetPixel(1, 1), kRed);
}

TEST_F(BitmapText, ScaleRepeatsEveryPixel)
{
    const TRgbaImage small = Compose("AB");
    const TRgbaImage big = Compose("AB", 3);
    ASSERT_EQ(big.Width, small.Width * 3);
    ASSERT_EQ(big.Height, small.Height * 3);
    for (int32_t y = 0; y < big.Height; ++y)
        for (int32_t x = 0; x < big.Width; ++x) ASSERT_EQ(big.GetPixel(x, y), small.GetPixel(x / 3, y / 3));
}

// The preview draws a text of any length: its picture stops at the size it asks for, the glyphs
// inside it unchanged, and a picture too large for an export is refused before it is made.
TEST_F(BitmapText, DrawingStopsAtTheGivenSize)
{
    const TBitmapTextLayout text = LayOutBitmapText(FSheet, FDocument->Sheet(), *FFont, "AB\nAB");
    EXPECT_EQ(text.Width, 8);
    EXPECT_EQ(text.Height, 14);
    const TRgbaImage cut = DrawBitmapText(FSheet, FDocument->Sheet(), text, 4, 3);
    ASSERT_EQ(cut.Width, 4);
    ASSERT_EQ(cut.Height, 3);
    EXPECT_EQ(cut.GetPixel(1, 1), kRed);
    EXPECT_EQ(cut.GetPixel(3, 0), kGreen);
    const std::string wide(300000, 'B');
    EXPECT_EQ(LayOutBitmapText(FSheet, FDocument->Sheet(), *FFont, wide).Width, 300000 * 5);
    EXPECT_THROW(Compose(wide), ESpriteError);
}

} // namespace
} // namespace qm
