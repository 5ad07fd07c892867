#include <gtest/gtest.h>

#include <QTest>

#include "export/FontTestSupport.h"
#include "model/UHistory.h"
#include "tools/UToolContext.h"
#include "views/UFontPreview.h"

using namespace qm;

namespace {

// The font document of the export tests bound with its history and tool context: 'A' (red,
// automatic advance 4), the space (advance 3) and 'B' (green top-left, blue bottom-right pixel,
// advance 5), kerning A->B -1. Every ink shows in the theme's text colour.
struct TPreviewFixture {
    TPreviewFixture() : Document(test::MakeFontDocument()), History(1 << 24), Context(&History)
    {
        Context.SetDocument(Document.get());
        Preview.SetDocument(Document.get());
        Preview.SetContext(&Context);
        Preview.SetTheme(Theme);
        Preview.show();
    }
    ~TPreviewFixture()
    {
        Preview.SetDocument(nullptr);
        Preview.SetContext(nullptr);
    }
    // The colour of text pixel (X, Y) on the control: 200 x 72, the picture 6 pixels from the
    // left and centred, each text pixel a Zoom x Zoom square (its centre is read).
    QRgb TextPixel(int X, int Y, int Zoom, int PictureHeight)
    {
        const QImage shot = Preview.grab().toImage();
        const int top = (72 - PictureHeight * Zoom) / 2;
        return shot.pixel(6 + X * Zoom + Zoom / 2, top + Y * Zoom + Zoom / 2);
    }
    std::unique_ptr<TSpriteDocument> Document;
    THistory History;
    TToolContext Context;
    std::shared_ptr<TTheme> Theme = std::make_shared<TTheme>(DefaultThemeTokens());
    TFontPreview Preview;
};

QRgb Surround(const std::shared_ptr<TTheme>& ATheme) { return ATheme->GetTokens().Colors.CanvasSurround; }
// The text is drawn in the theme's text colour, whatever the glyphs' ink.
QRgb Ink(const std::shared_ptr<TTheme>& ATheme) { return ATheme->GetTokens().Colors.Text; }

} // namespace

TEST(FontPreviewTest, SetsTheSampleWithAdvancesAndKerning)
{
    TPreviewFixture f;
    EXPECT_EQ(f.Preview.size(), QSize(200, 72));
    // "AzB": 'z' has no glyph and does not break the pair; A's advance 4 minus 1 puts B at 3.
    f.Preview.SetText("AzB");
    ASSERT_EQ(f.Preview.Bitmap().size(), QSize(8, 7));
    const int zoom = 6;  // (72 - 12) / 7 = 8, at most 6 on a scale-1 screen
    EXPECT_EQ(f.TextPixel(1, 1, zoom, 7), Ink(f.Theme));
    EXPECT_EQ(f.TextPixel(2, 4, zoom, 7), Ink(f.Theme));
    EXPECT_EQ(f.TextPixel(3, 0, zoom, 7), Ink(f.Theme));
    EXPECT_EQ(f.TextPixel(6, 5, zoom, 7), Ink(f.Theme));
    EXPECT_EQ(f.TextPixel(4, 0, zoom, 7), Surround(f.Theme)) << "without kerning B would start here";
    EXPECT_EQ(f.TextPixel(0, 0, zoom, 7), Surround(f.Theme));

    // Two lines LineHeight (7) apart; the space moves the pen by its width.
    f.Preview.SetText("A B\r\nB");
    ASSERT_EQ(f.Preview.Bitmap().size(), QSize(12, 14));
    const int zoom2 = 4;  // (72 - 12) / 14
    EXPECT_EQ(f.TextPixel(1, 1, zoom2, 14), Ink(f.Theme));
    EXPECT_EQ(f.TextPixel(7, 0, zoom2, 14), Ink(f.Theme));   // 4 + 3
    EXPECT_EQ(f.TextPixel(0, 7, zoom2, 14), Ink(f.Theme));   // second line
    EXPECT_EQ(f.TextPixel(3, 12, zoom2, 14), Ink(f.Theme));

    // An empty text is one empty line, one pixel wide: nothing but the background shows.
    f.Preview.SetText("");
    EXPECT_EQ(f.Preview.Bitmap().size(), QSize(1, 7));
    const QImage shot = f.Preview.grab().toImage();
    EXPECT_EQ(shot.pixel(100, 36), Surround(f.Theme));
}

TEST(FontPreviewTest, FollowsTheDocumentAStrokeAndUndoButNotPlainRepaints)
{
    TPreviewFixture f;
    f.Preview.SetText("A");
    EXPECT_EQ(f.TextPixel(1, 1, 6, 7), Ink(f.Theme));
    const int32_t built = f.Preview.RebuildCount();
    f.Preview.repaint();
    f.Preview.repaint();
    EXPECT_EQ(f.Preview.RebuildCount(), built);

    // A stroke in progress on frame 0 shows at each flushed preview.
    EXPECT_EQ(f.TextPixel(0, 0, 6, 7), Surround(f.Theme));
    ASSERT_TRUE(f.Context.BeginEdit());
    f.Context.Plot(0, 0, 2);
    f.Context.FlushPreview();
    EXPECT_EQ(f.TextPixel(0, 0, 6, 7), Ink(f.Theme));
    f.Context.CommitEdit("stroke");
    EXPECT_EQ(f.TextPixel(0, 0, 6, 7), Ink(f.Theme));
    f.History.Undo();
    EXPECT_EQ(f.TextPixel(0, 0, 6, 7), Surround(f.Theme));

    // A theme change repaints the background and the text in its colours without composing
    // the text again.
    const int32_t before = f.Preview.RebuildCount();
    TThemeTokens dark = DefaultThemeTokens();
    dark.Colors.CanvasSurround = 0xFF101820u;
    dark.Colors.Text = 0xFFE8ECF0u;
    f.Theme->SetTokens(dark);
    EXPECT_EQ(f.Preview.grab().toImage().pixel(100, 3), 0xFF101820u);
    EXPECT_EQ(f.TextPixel(1, 1, 6, 7), 0xFFE8ECF0u);
    EXPECT_EQ(f.Preview.RebuildCount(), before);
}

TEST(FontPreviewTest, ADocumentThatIsNoFontShowsOnlyTheBackground)
{
    TPreviewFixture f;
    auto plain = test::MakeDocument(TDocumentKind::Static, 8, 8);
    plain->Cel(0, 0).FillRect({0, 0, 8, 8}, 1);
    f.Preview.SetText("AB");
    f.Preview.SetDocument(plain.get());
    EXPECT_TRUE(f.Preview.Bitmap().isNull());
    const QImage shot = f.Preview.grab().toImage();
    for (const QPoint p : {QPoint(10, 36), QPoint(100, 36), QPoint(190, 36)}) EXPECT_EQ(shot.pixel(p), Surround(f.Theme));
    f.Preview.SetDocument(nullptr);
}
