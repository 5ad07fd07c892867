/*
 * Checks the BMFont export three ways. A separate reader must parse the written .fnt into the
 * expected char, kerning and page values. The page PNG must hold each glyph's pixels where its
 * char line says. Names with quotes or control characters must stay inside their own quoted value
 * and line.
 */
#include "export/UBmFontExport.h"

#include "algorithms/UPngReader.h"
#include "export/FontTestSupport.h"

namespace qm {
namespace {

using namespace qm::test;

TEST(BmFontExport, AnIndependentReaderAgreesOnEveryCharKerningAndPage)
{
    auto document = MakeFontDocument();
    TTempDir folder;
    const std::string path = (folder / "font.fnt").string();
    // The last argument scales the output: this font reports size 12 here at 2, and size 6 when
    // exported at 1.
    ExportBmFont(*document, path, 2);
    const TCommandResult r = ReadBmFontIndependently(path);
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output,
              "face font size 12 spacing 1,1\n"
              "common 14 10 13 12 1\n"
              "page 0 font.png\n"
              "char 65 9 0 4 8 2 2 8 0 15\n"
              "char 32 0 0 0 0 0 0 6 0 15\n"
              "char 66 0 0 8 12 0 0 10 0 15\n"
              "kerning 65 66 -2\n");
    const TRgbaImage page = LoadPngFile((folder / "font.png").string());
    // Char 65 sits at x 9, y 0 with width 4 and height 8, so (9, 0) and (12, 7) are the opposite
    // corners of its rectangle.
    EXPECT_EQ(page.GetPixel(9, 0), kRed);
    EXPECT_EQ(page.GetPixel(12, 7), kRed);
    EXPECT_EQ(page.GetPixel(1, 1), kGreen);
    EXPECT_EQ(page.GetPixel(7, 11), kBlue);
    EXPECT_EQ(AlphaOf(page.GetPixel(2, 2)), 0);
    EXPECT_TRUE(PngcheckAccepts(folder / "font.png"));
}

TEST(BmFontExport, AllEmptyGlyphsGiveAOnePixelPageAndNoKerningLines)
{
    auto document = MakeFontDocument();
    document->Cel(0, 0).Clear(0);
    TBitmapFont font = *document->Font();
    font.ClearKernings();
    // The only pair left names 'Z', which has no char line, and the check below finds no kerning
    // text at all.
    font.SetKerning('A', 'Z', 3);
    document->SetFont(&font);
    TRgbaImage page;
    const std::string text = BmFontText(*document, "font.png", 1, page);
    // With every glyph empty the page still gets a 1 by 1 size, not zero, and each char line
    // reports zero width and height at x 0, y 0.
    EXPECT_EQ(page.Width, 1);
    EXPECT_EQ(page.Height, 1);
    EXPECT_NE(text.find("char id=65 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=3 page=0 chnl=15\n"),
              std::string::npos);
    EXPECT_EQ(text.find("kerning"), std::string::npos);
    EXPECT_NE(text.find("common lineHeight=7 base=5 scaleW=1 scaleH=1 pages=1 packed=0\n"), std::string::npos);
}

TEST(BmFontExport, QuotedValuesCannotBreakTheirLine)
{
    EXPECT_EQ(BmFontQuote("a\"b"), "\"a'b\"");
    EXPECT_EQ(BmFontQuote("x\r\ninfo face=\"y\"\t\x7F"), "\"x__info face='y'__\"");
    auto document = MakeDocument(TDocumentKind::Static, 2, 2);
    TRgbaImage page;
    EXPECT_THROW(BmFontText(*document, "a.png", 1, page), ESpriteError);
    // A page file named with a line break and a quote still gives one line per tag.
    auto font = MakeFontDocument();
    TTempDir folder;
    const std::string path = (folder / "evil\n\"name.fnt").string();
    ExportBmFont(*font, path, 1);
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("page id=0 file=\"evil_'name.png\"\n"), std::string::npos);
    EXPECT_NE(text.find("info face=\"evil_'name\" size=6 "), std::string::npos);
    // The count stays at nine, so the line break in the file name added no line.
    EXPECT_EQ(Lines(text).size(), 4u + 3u + 2u);
    // The page image is the file the description names.
    EXPECT_TRUE(PngcheckAccepts(folder / "evil_'name.png"));
    EXPECT_FALSE(fs::exists(folder / "evil\n\"name.png"));
    EXPECT_EQ(BmFontFiles("/a/font.fnt").Png, "/a/font.png");
    // Only the file name is cleaned: the tab becomes an underscore and the quote an apostrophe,
    // while the quote in the folder part stays as written.
    EXPECT_EQ(BmFontFiles("/a\"b/x\ty\".fnt").Png, "/a\"b/x_y'.png");
}

} // namespace
} // namespace qm
