/*
 * Tests for the two-swatch colour view. Painting and swapping need both a document and a tool
 * context. A click anywhere on the view swaps the context's primary and secondary palette indices.
 * The swatches follow palette edits and theme changes. Each test unbinds the context and document
 * before the view is destroyed.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "model/UPalette.h"
#include "views/UColorPairView.h"
#include "views/ViewsTestUtils.h"

using namespace qm;

TEST(ColorPairViewTest, WithoutAContextNothingIsPaintedOrSwapped)
{
    test::TViewFixture f;
    TColorPairView view;
    EXPECT_EQ(view.geometry(), QRect(0, 0, 36, 36));
    view.SetDocument(f.Document.get());
    view.show();
    QImage picture(36, 36, QImage::Format_ARGB32);
    picture.fill(0xFF00FF00);
    // The picture is filled green before rendering, so an untouched pixel at (5, 5) proves that
    // nothing was drawn without a context.
    view.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(picture.pixel(5, 5), 0xFF00FF00u);
    f.Context.SetPrimaryIndex(3);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(f.Context.PrimaryIndex(), 3);
    view.SetDocument(nullptr);
}

TEST(ColorPairViewTest, ClickSwapsAndSwatchesShowTheColours)
{
    test::TViewFixture f;
    f.Document->Palette().SetColor(3, 0xFFC03020);
    TColorPairView view;
    view.SetDocument(f.Document.get());
    view.SetContext(&f.Context);
    view.SetTheme(f.Theme);
    view.resize(50, 50);
    view.show();
    f.Context.SetPrimaryIndex(3);
    f.Context.SetSecondaryIndex(0);
    QImage picture = view.grab().toImage();
    EXPECT_EQ(picture.pixel(10, 10), 0xFFC03020u);
    // The swap goes through the context: primary 3 and secondary 0 become primary 0 and secondary
    // 3.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_EQ(f.Context.PrimaryIndex(), 0);
    EXPECT_EQ(f.Context.SecondaryIndex(), 3);
    picture = view.grab().toImage();
    const TThemeColors colors = f.Theme->GetTokens().Colors;
    // The primary square shows the checkerboard (4-pixel cells), the secondary the colour.
    EXPECT_EQ(picture.pixel(2, 2) & 0xFFFFFF, colors.CheckerA & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(6, 2) & 0xFFFFFF, colors.CheckerB & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(45, 45), 0xFFC03020u);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, colors.Text & 0xFFFFFF) << "the outline";
    // A palette change shows at once.
    f.Document->Palette().SetColor(3, 0xFF2040E0);
    EXPECT_EQ(view.grab().toImage().pixel(45, 45), 0xFF2040E0u);
    // An index beyond the palette shows only the checkerboard.
    f.Context.SetSecondaryIndex(200);
    // Index 200 lies beyond the palette, so the swatch stops showing index 3's colour. Swap still
    // exchanges the raw indices, giving 200 and 0.
    EXPECT_NE(view.grab().toImage().pixel(45, 45), 0xFF2040E0u);
    view.Swap();
    EXPECT_EQ(f.Context.PrimaryIndex(), 200);
    EXPECT_EQ(f.Context.SecondaryIndex(), 0);
    view.SetContext(nullptr);
    view.SetDocument(nullptr);
}

TEST(ColorPairViewTest, ThemeChangeRebuildsTheChecker)
{
    auto theme = std::make_shared<TTheme>(DefaultThemeTokens());
    TColorPairView view;
    view.SetTheme(theme);
    TThemeTokens tokens = theme->GetTokens();
    tokens.Colors.CheckerA = 0xFF010203;
    theme->SetTokens(tokens);
    // A token change rebuilds the checker texture at once. Its first pixel takes the new CheckerA,
    // and its width of 8 holds two 4-pixel cells.
    EXPECT_EQ(view.CheckerBrush().textureImage().pixel(0, 0), 0xFF010203u);
    EXPECT_EQ(view.CheckerBrush().textureImage().width(), 8);
}
