#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QTest>

#include <cmath>

#include "scripting/ui/UCodeEditor.h"
#include "shell/UAppInfo.h"
#include "shell/ui/USystemFonts.h"
#include "shell/ui/UThemeRemap.h"
#include "support/TestPaths.h"

namespace qm {
namespace {

class CodeEditorWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        FTheme = std::make_shared<TTheme>(DefaultThemeTokens());
        FEditor.SetTheme(FTheme);
        FEditor.resize(640, 400);
        FEditor.show();
        FEditor.setFocus();
    }
    QPoint PointOf(TCodePos APos)
    {
        const TCodePoint p = FEditor.Core().PosToPoint(APos);
        return QPoint(static_cast<int>(std::lround(p.X + 1)), static_cast<int>(std::lround(p.Y + FEditor.Core().LineHeight() / 2)));
    }

    std::shared_ptr<TTheme> FTheme;
    TCodeEditor FEditor;
};

int ColorDistance(QRgb A, TAlphaColor B)
{
    return std::abs(qRed(A) - static_cast<int>((B >> 16) & 0xFF)) + std::abs(qGreen(A) - static_cast<int>((B >> 8) & 0xFF)) +
           std::abs(qBlue(A) - static_cast<int>(B & 0xFF));
}

// A translucent theme colour as it shows over an opaque one.
TAlphaColor Over(TAlphaColor AColor, TAlphaColor ABackground)
{
    const uint32_t alpha = AColor >> 24;
    TAlphaColor result = 0xFF000000;
    for (int shift : {0, 8, 16}) {
        const uint32_t top = (AColor >> shift) & 0xFF;
        const uint32_t bottom = (ABackground >> shift) & 0xFF;
        result |= ((top * alpha + bottom * (255 - alpha) + 127) / 255) << shift;
    }
    return result;
}

TEST_F(CodeEditorWidget, TypingUndoGroupsAndCompletionWithRealKeys)
{
    int changes = 0;
    int caretChanges = 0;
    FEditor.SetOnChange([&] { ++changes; });
    FEditor.SetOnCaretChange([&] { ++caretChanges; });
    QTest::keyClicks(&FEditor, "local a = 1");
    EXPECT_EQ(FEditor.Code().GetText(), "local a = 1");
    EXPECT_EQ(changes, 11);
    QTest::keyClick(&FEditor, Qt::Key_Left);
    EXPECT_EQ(changes, 11);
    EXPECT_EQ(caretChanges, 12);
    QTest::keyClicks(&FEditor, "0");
    EXPECT_EQ(FEditor.Code().GetText(), "local a = 01");
    // The typing before the caret move and the one after are two undo steps.
    QTest::keyClick(&FEditor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FEditor.Code().GetText(), "local a = 1");
    QTest::keyClick(&FEditor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FEditor.Code().GetText(), "");
    QTest::keyClick(&FEditor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(FEditor.Code().GetText(), "local a = 1");

    QTest::keyClick(&FEditor, Qt::Key_End);
    QTest::keyClick(&FEditor, Qt::Key_Return);
    QTest::keyClicks(&FEditor, "pr");
    ASSERT_TRUE(FEditor.Core().CompletionVisible());
    EXPECT_EQ(FEditor.Core().CompletionItems().front().Text, "print");
    QTest::keyClick(&FEditor, Qt::Key_Tab);
    EXPECT_FALSE(FEditor.Core().CompletionVisible());
    EXPECT_EQ(FEditor.Code().GetText(), "local a = 1\nprint");
    // Ctrl+Space opens the list; a click on a row accepts it.
    QTest::keyClicks(&FEditor, "(quillmere.");
    ASSERT_TRUE(FEditor.Core().CompletionVisible());
    const TCodeRect row = FEditor.Core().CompletionRowRect(3);
    QTest::mouseClick(&FEditor, Qt::LeftButton, {}, QPoint(static_cast<int>(row.Left + 20), static_cast<int>(row.Top + 5)));
    EXPECT_EQ(FEditor.Code().GetText(), "local a = 1\nprint(quillmere.toHex");
    QTest::keyClick(&FEditor, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(&FEditor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(FEditor.Core().CompletionVisible());
    QTest::keyClick(&FEditor, Qt::Key_Escape);
    EXPECT_FALSE(FEditor.Core().CompletionVisible());
    // Tab and Shift+Tab stay in the editor.
    QTest::keyClick(&FEditor, Qt::Key_Home);
    QTest::keyClick(&FEditor, Qt::Key_Tab);
    EXPECT_EQ(FEditor.Code().GetLine(1), "  print(quillmere.");
    QTest::keyClick(&FEditor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FEditor.Code().GetLine(1), "print(quillmere.");
}

// Enter keeps a word typed whole, a keyword or a name offered as it stands, and breaks the line;
// it still completes a word typed in part.
TEST_F(CodeEditorWidget, EnterAfterAWholeWordBreaksTheLineInsteadOfCompleting)
{
    struct TCase {
        const char* Typed;
        const char* Expected;
    };
    const TCase cases[] = {
        {"for k = 1, doc.width do", "for k = 1, doc.width do\n  "},
        {"local n = doc", "local n = doc\n"},
        {"local n = do", "local n = do\n  "},
        {"local n = pri", "local n = print"},
    };
    for (const TCase& item : cases) {
        FEditor.Code().SetText("function f(doc, docs)\n");
        FEditor.Code().SetCaret(TCodePos{1, 0}, false);
        QTest::keyClicks(&FEditor, item.Typed);
        ASSERT_TRUE(FEditor.Core().CompletionVisible()) << item.Typed;
        QTest::keyClick(&FEditor, Qt::Key_Return);
        EXPECT_FALSE(FEditor.Core().CompletionVisible()) << item.Typed;
        EXPECT_EQ(FEditor.Code().GetText(), std::string("function f(doc, docs)\n") + item.Expected) << item.Typed;
    }
}

// The first key after an opening bracket whose partner is far down repaints the caret's row and
// the pair's rows, not the view between them.
TEST_F(CodeEditorWidget, AKeyAfterABracketClosedFarAwayRepaintsItsRowsOnly)
{
    std::string text = "local t = {\n";
    for (int i = 0; i < 60; ++i) text += "  " + std::to_string(i) + ",\n";
    text += "}\n";
    FEditor.Code().SetText(text);
    FEditor.Code().SetCaret(TCodePos{0, 11}, false);
    QApplication::processEvents();
    ASSERT_TRUE(FEditor.Core().BracketPair().Found);
    struct TPaintWatch : QObject {
        QRegion Painted;
        bool eventFilter(QObject* AObject, QEvent* AEvent) override
        {
            if (AEvent->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(AEvent)->region();
            return QObject::eventFilter(AObject, AEvent);
        }
    } watch;
    FEditor.installEventFilter(&watch);
    QTest::keyClick(&FEditor, Qt::Key_X);
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QApplication::processEvents();
    FEditor.removeEventFilter(&watch);
    EXPECT_EQ(FEditor.Code().GetLine(0), "local t = {x");
    const int row = static_cast<int>(FEditor.Core().LineHeight());
    EXPECT_TRUE(watch.Painted.intersects(QRect(0, row / 2, 10, 1)));
    // Rows 1 to 10 lie between the bracket and its partner, off the view's foot.
    EXPECT_FALSE(watch.Painted.intersects(QRect(0, row + 2, FEditor.width(), 9 * row)));
}

TEST_F(CodeEditorWidget, MouseSelectsAndTheClipboardCarriesCrLf)
{
    FEditor.Code().SetText("alpha beta\ngamma delta\nepsilon");
    QTest::mousePress(&FEditor, Qt::LeftButton, {}, PointOf({0, 6}));
    QTest::mouseMove(&FEditor, PointOf({1, 5}));
    QTest::mouseRelease(&FEditor, Qt::LeftButton, {}, PointOf({1, 5}));
    EXPECT_EQ(FEditor.Code().SelectedText(), "beta\ngamma");
    QTest::keyClick(&FEditor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "beta\r\ngamma");
    QTest::mouseDClick(&FEditor, Qt::LeftButton, {}, PointOf({2, 3}));
    EXPECT_EQ(FEditor.Code().SelectedText(), "epsilon");
    QGuiApplication::clipboard()->setText("x\ty");
    QTest::keyClick(&FEditor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FEditor.Code().GetLine(2), "x  y");
    // Shift+click extends from the caret.
    QTest::mouseClick(&FEditor, Qt::LeftButton, {}, PointOf({0, 0}));
    QTest::mouseClick(&FEditor, Qt::LeftButton, Qt::ShiftModifier, PointOf({0, 5}));
    EXPECT_EQ(FEditor.Code().SelectedText(), "alpha");
    // A click in the gutter selects the line with its break.
    QTest::mouseClick(&FEditor, Qt::LeftButton, {}, QPoint(4, PointOf({1, 0}).y()));
    EXPECT_EQ(FEditor.Code().SelectedText(), "gamma delta\n");
}

TEST_F(CodeEditorWidget, ReadOnlyRefusesEditsButCopies)
{
    FEditor.Code().SetText("return 1");
    FEditor.SetReadOnly(true);
    QTest::keyClicks(&FEditor, "xy");
    QTest::keyClick(&FEditor, Qt::Key_Return);
    EXPECT_EQ(FEditor.Code().GetText(), "return 1");
    QTest::keyClick(&FEditor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&FEditor, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "return 1");
}

TEST_F(CodeEditorWidget, EachTokenKindPaintsInItsColour)
{
    // Line 1 holds one token of every kind, each a few cells wide; the caret stays on line 0.
    FEditor.Code().SetText("\nwhile print quillmere 12345 'str' --comment\n  ==");
    FEditor.Code().SetCaret({0, 0}, false);
    const QImage picture = FEditor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TThemeTokens tokens = FTheme->GetTokens();
    struct TCase {
        int32_t Line, Col, Len;
        TAlphaColor Color;
        const char* Name;
    };
    const TCase cases[] = {{1, 0, 5, tokens.Syntax.Keyword, "keyword"},  {1, 6, 5, tokens.Syntax.Builtin, "builtin"},
                           {1, 12, 9, tokens.Syntax.Api, "api"},         {1, 22, 5, tokens.Syntax.Number, "number"},
                           {1, 28, 5, tokens.Syntax.Str, "string"},      {1, 34, 9, tokens.Syntax.Comment, "comment"},
                           {2, 2, 2, tokens.Syntax.Operator, "operator"}};
    const std::vector<TAlphaColor> all = {tokens.Colors.Text,   tokens.Syntax.Keyword, tokens.Syntax.Builtin,
                                          tokens.Syntax.Api,    tokens.Syntax.Number,  tokens.Syntax.Str,
                                          tokens.Syntax.Comment, tokens.Syntax.Operator};
    for (const TCase& c : cases) {
        // The pixel that stands out most from the background inside the token's cells is the
        // core of a glyph: it must be nearest to the kind's colour among all text colours.
        const TCodePoint p = FEditor.Core().PosToPoint({c.Line, c.Col});
        QRgb strongest = 0;
        int best = -1;
        for (int y = static_cast<int>(p.Y) + 1; y < static_cast<int>(p.Y + FEditor.Core().LineHeight()) - 1; ++y)
            for (int x = static_cast<int>(p.X) + 1; x < static_cast<int>(p.X + c.Len * FEditor.Core().CharWidth()) - 1; ++x) {
                const int distance = ColorDistance(picture.pixel(x, y), tokens.Colors.BgInput);
                if (distance > best) {
                    best = distance;
                    strongest = picture.pixel(x, y);
                }
            }
        ASSERT_GT(best, 40) << c.Name << ": nothing painted";
        TAlphaColor nearest = 0;
        int nearestDistance = 1 << 30;
        for (TAlphaColor color : all)
            if (ColorDistance(strongest, color) < nearestDistance) {
                nearestDistance = ColorDistance(strongest, color);
                nearest = color;
            }
        EXPECT_EQ(nearest, c.Color) << c.Name;
    }
    // The caret's line band, the gutter and a selection.
    EXPECT_LE(ColorDistance(picture.pixel(PointOf({0, 10})), Over(tokens.Syntax.CurrentLine, tokens.Colors.BgInput)), 3);
    EXPECT_EQ(ColorDistance(picture.pixel(3, 3), tokens.Colors.BgPanel), 0);
    FEditor.Code().SelectRange({2, 0}, {2, 4});
    const QImage selected = FEditor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(ColorDistance(selected.pixel(PointOf({2, 0}) + QPoint(0, -6)), tokens.Colors.SelectionBg), 0);
    // The popup: raised background inside its rectangle.
    FEditor.Code().SetCaret({2, 4}, false);
    QTest::keyClicks(&FEditor, "pr");
    ASSERT_TRUE(FEditor.Core().CompletionVisible());
    const QImage popup = FEditor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TCodeRect rect = FEditor.Core().CompletionRect();
    EXPECT_EQ(ColorDistance(popup.pixel(static_cast<int>(rect.Right) - 6, static_cast<int>(rect.Top + FEditor.Core().LineHeight() * 1.5)),
                            tokens.Colors.BgRaised), 0);
    // A theme switch repaints with the new colours.
    TThemeTokens other = tokens;
    other.Colors.BgInput = 0xFF123456;
    FTheme->SetTokens(other);
    EXPECT_EQ(ColorDistance(FEditor.grab().toImage().pixel(FEditor.width() - 20, 200), 0xFF123456), 0);
}

TEST_F(CodeEditorWidget, WheelScrollsThreeLinesAndHidesThePopup)
{
    std::string text;
    for (int i = 0; i < 200; ++i) text += "x = " + std::to_string(i) + "\n";
    FEditor.Code().SetText(text);
    QTest::keyClicks(&FEditor, "pr");
    ASSERT_TRUE(FEditor.Core().CompletionVisible());
    QWheelEvent wheel(QPointF(200, 200), FEditor.mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&FEditor, &wheel);
    EXPECT_EQ(FEditor.Core().TopLine(), 3);
    EXPECT_FALSE(FEditor.Core().CompletionVisible());
    FEditor.GotoLine(150);
    EXPECT_EQ(FEditor.Code().Caret().Line, 150);
    EXPECT_GE(150, FEditor.Core().TopLine());
    EXPECT_LT(150, FEditor.Core().TopLine() + FEditor.Core().VisibleLines());
}

// Without the bundled code font (these tests never register it) or with a family nobody has,
// the text is still drawn in a monospaced font, so the columns of the grid match the characters.
TEST_F(CodeEditorWidget, TheCodeFontStaysMonospacedWithoutTheBundledFont)
{
    for (const char* family : {"JetBrains Mono", "No Such Mono Family"}) {
        SCOPED_TRACE(family);
        // Registered by an earlier test or round of this one, it goes again; installed on the
        // system, it is the case this test cannot show.
        UnregisterEmbeddedFamily(family);
        if (QFontDatabase::hasFamily(family)) continue;
        TThemeTokens tokens = DefaultThemeTokens();
        tokens.Fonts.MonoFamily = family;
        FTheme->SetTokens(tokens);
        const QFontMetricsF metrics(FEditor.CodeFont());
        const double narrow = metrics.horizontalAdvance(QStringLiteral("iiiiiiiiii"));
        EXPECT_DOUBLE_EQ(narrow, metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMM")));
        EXPECT_DOUBLE_EQ(narrow, metrics.horizontalAdvance(QStringLiteral("..........")));
        EXPECT_NEAR(FEditor.Core().CharWidth(), narrow / 10, 0.01);
    }
}

// A bundled code font that nothing registered yet is registered when the editor asks for it.
TEST_F(CodeEditorWidget, ABundledCodeFontIsRegisteredWhenTheEditorAsksForIt)
{
    const char* family = "Source Code Pro";
    // Registered by an earlier test or round of this one, it goes again.
    UnregisterEmbeddedFamily(family);
    if (QFontDatabase::hasFamily(family)) GTEST_SKIP() << "the family is installed on this system";
    SetDataProgramFolder(QM_BINARY_DIR);
    TThemeTokens tokens = DefaultThemeTokens();
    tokens.Fonts.MonoFamily = family;
    FTheme->SetTokens(tokens);
    SetDataProgramFolder("");
    EXPECT_EQ(FEditor.CodeFont().family(), family);
    EXPECT_TRUE(QFontInfo(FEditor.CodeFont()).fixedPitch());
}

} // namespace
} // namespace qm
