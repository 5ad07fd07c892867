#include "export/UBmFontExport.h"

#include "algorithms/UPngReader.h"
#include "export/FontTestSupport.h"

namespace qm {
namespace {

using namespace qm::test;

// An independent reader of the AngelCode text format: every line is a tag followed by
// key=value pairs whose values may be quoted. It checks the counts, the page file and that
// every glyph lies on the page, then prints one canonical line per char, kerning and page.
const char* kFntReader = R"(
import os, struct, sys
def pairs(rest):
    out, i = {}, 0
    while i < len(rest):
        while i < len(rest) and rest[i] == ' ': i += 1
        if i >= len(rest): break
        eq = rest.index('=', i)
        key = rest[i:eq]; i = eq + 1
        if rest[i] == '"':
            end = rest.index('"', i + 1); value = rest[i + 1:end]; i = end + 1
        else:
            end = rest.find(' ', i); end = len(rest) if end < 0 else end
            value = rest[i:end]; i = end
        out[key] = value
    return out
path = sys.argv[1]
data = open(path, 'rb').read()
assert b'\r' not in data and data.endswith(b'\n')
lines = data.decode('utf-8').split('\n')[:-1]
tags = [(l.split(' ', 1)[0], pairs(l.split(' ', 1)[1] if ' ' in l else '')) for l in lines]
kinds = [t for t, _ in tags]
assert kinds[:4] == ['info', 'common', 'page', 'chars'], kinds
common = tags[1][1]; page = tags[2][1]
chars = [p for t, p in tags if t == 'char']
assert int(tags[3][1]['count']) == len(chars)
kernings = [p for t, p in tags if t == 'kerning']
counts = [p for t, p in tags if t == 'kernings']
assert (len(counts) == 1 and int(counts[0]['count']) == len(kernings)) or (not counts and not kernings)
png = open(os.path.join(os.path.dirname(path), page['file']), 'rb').read()
w, h = struct.unpack('>II', png[16:24])
assert (w, h) == (int(common['scaleW']), int(common['scaleH'])), (w, h)
print('face', tags[0][1]['face'], 'size', tags[0][1]['size'], 'spacing', tags[0][1]['spacing'])
print('common', common['lineHeight'], common['base'], w, h, common['pages'])
print('page', page['id'], page['file'])
for c in chars:
    x, y, cw, ch = (int(c[k]) for k in ('x', 'y', 'width', 'height'))
    assert 0 <= x and 0 <= y and x + cw <= w and y + ch <= h
    print('char', c['id'], x, y, cw, ch, c['xoffset'], c['yoffset'], c['xadvance'], c['page'], c['chnl'])
for k in kernings:
    print('kerning', k['first'], k['second'], k['amount'])
)";

TEST(BmFontExport, AnIndependentReaderAgreesOnEveryCharKerningAndPage)
{
    auto document = MakeFontDocument();
    TTempDir folder;
    const std::string path = (folder / "font.fnt").string();
    ExportBmFont(*document, path, 2);
    const TCommandResult r = RunPython(kFntReader, {path});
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
    font.SetKerning('A', 'Z', 3);
    document->SetFont(&font);
    TRgbaImage page;
    const std::string text = BmFontText(*document, "font.png", 1, page);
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
    EXPECT_EQ(Lines(text).size(), 4u + 3u + 2u);
    // The page image is the file the description names.
    EXPECT_TRUE(PngcheckAccepts(folder / "evil_'name.png"));
    EXPECT_FALSE(fs::exists(folder / "evil\n\"name.png"));
    EXPECT_EQ(BmFontFiles("/a/font.fnt").Png, "/a/font.png");
    EXPECT_EQ(BmFontFiles("/a\"b/x\ty\".fnt").Png, "/a\"b/x_y'.png");
}

} // namespace
} // namespace qm
