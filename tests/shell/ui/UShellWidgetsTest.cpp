#include "mainwindow/UFormMain.h"
#include "shell/UThemeCatalog.h"
#include "shell/UThemeStyle.h"
#include "shell/ui/UFieldValues.h"
#include "shell/ui/UFirstPaint.h"
#include "shell/ui/UPathLine.h"
#include "shell/ui/UTabOrder.h"
#include "shell/ui/UThemeRemap.h"
#include "shell/ui/UWindowPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace qm;

namespace {

// Counts its paint events; opaque, so a parent it covers gets none of its own.
class TCountingPanel : public QWidget {
public:
    using QWidget::QWidget;
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++Paints;
        QPainter(this).fillRect(rect(), Qt::darkGray);
    }
};

} // namespace

TEST(FirstPaint, TheCallWaitsForTheWindowsFirstPaintEvenWhenChildrenCoverIt)
{
    QWidget window;
    window.resize(200, 100);
    auto* left = new TCountingPanel(&window);
    left->setAttribute(Qt::WA_OpaquePaintEvent);
    left->setGeometry(0, 0, 100, 100);
    auto* right = new TCountingPanel(&window);
    right->setAttribute(Qt::WA_OpaquePaintEvent);
    right->setGeometry(100, 0, 100, 100);
    int calls = 0;
    int paintedAtCall = -1;
    RunAfterFirstPaint(&window, [&] {
        ++calls;
        paintedAtCall = left->Paints + right->Paints;
    });
    // Events alone, with the window not shown yet, do not run it.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(calls, 0);
    window.show();
    // As at start-up, where building the window takes a while after the request: a timer set
    // with the request would be due before the window's first paint.
    QElapsedTimer due;
    due.start();
    while (due.elapsed() < 5) {
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    // Both children were painted in the pass before the call.
    EXPECT_EQ(paintedAtCall, 2);
    left->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return left->Paints >= 2; }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(FirstPaint, AWindowNeverShownRunsItAfterTheTimeoutAndADestroyedOneNever)
{
    QWidget hidden;
    bool ran = false;
    RunAfterFirstPaint(&hidden, [&] { ran = true; }, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));

    bool ranForGone = false;
    {
        QWidget gone;
        RunAfterFirstPaint(&gone, [&] { ranForGone = true; }, 20);
    }
    // The timeout of the destroyed window has passed once this one has fired.
    QWidget later;
    bool laterRan = false;
    RunAfterFirstPaint(&later, [&] { laterRan = true; }, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterRan; }, 5000));
    EXPECT_FALSE(ranForGone);
}

TEST(TabOrder, DialogsWalkInReadingOrderAndFocusTheFirstEnabledStop)
{
    QWidget main;
    EnableDialogTabOrder(&main);
    QDialog dialog;
    dialog.resize(300, 200);
    // Made bottom first; two edits 4 pixels apart in height stand in one row.
    auto* ok = new QPushButton("OK", &dialog);
    ok->setGeometry(200, 160, 80, 28);
    auto* right = new QLineEdit(&dialog);
    right->setGeometry(160, 44, 100, 24);
    auto* left = new QLineEdit(&dialog);
    left->setGeometry(10, 40, 100, 24);
    auto* box = new QWidget(&dialog);  // a container searched in place
    box->setGeometry(0, 80, 300, 60);
    auto* inner = new QLineEdit(box);
    inner->setGeometry(10, 10, 100, 24);
    auto* first = new QLineEdit(&dialog);
    first->setGeometry(10, 5, 100, 24);
    first->setEnabled(false);
    dialog.show();
    // The first focus comes with the events of showing: waited for, not timed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.focusWidget() == left; }, 10000)) << dialog.focusWidget();
    for (QWidget* next : {static_cast<QWidget*>(right), static_cast<QWidget*>(inner), static_cast<QWidget*>(ok)}) {
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(dialog.focusWidget(), next);
    }
    EXPECT_EQ(FirstTabStop(&dialog), left);
    dialog.close();
    DisableDialogTabOrder();
}

TEST(TabOrder, CodeThatFocusedAControlKeepsItsFocus)
{
    QWidget main;
    EnableDialogTabOrder(&main);
    QDialog dialog;
    auto* a = new QLineEdit(&dialog);
    a->setGeometry(10, 10, 100, 24);
    auto* b = new QLineEdit(&dialog);
    b->setGeometry(10, 50, 100, 24);
    b->setFocus();
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.focusWidget(), b);
    EXPECT_EQ(a->nextInFocusChain(), b);
    DisableDialogTabOrder();
}

// A value shown again over a text being typed leaves the text, also where the box holds the
// value only after its rounding or its range; a new value, or Escape's drop, writes the text.
// A line edit keeps the text last shown for the drop, and leaves one being typed over it.
TEST(FieldValues, ATextBeingTypedStaysUntilTheValueShownChangesOrItIsDropped)
{
    QWidget window;
    auto* count = new QSpinBox(&window);
    count->setRange(1, 16);
    auto* share = new QDoubleSpinBox(&window);
    share->setDecimals(2);
    // As the panels' boxes: a value typed counts once confirmed.
    count->setKeyboardTracking(false);
    share->setKeyboardTracking(false);
    auto* list = new QLineEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ShowFieldValue(*count, 3);
    ShowFieldValue(*share, 0.25);
    ShowFieldText(*list, "100, 100");
    const auto typeOver = [](QWidget* AField, const char* AText) {
        AField->setFocus();
        QTest::keyClick(AField, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(AField, AText);
    };
    typeOver(count, "7");
    ShowFieldValue(*count, 3);
    EXPECT_EQ(count->text(), "7");
    ShowFieldValue(*count, 40);  // held as 16
    ShowFieldValue(*count, 16);
    EXPECT_EQ(count->text(), "16") << "a new value is shown";
    typeOver(count, "9");
    ShowFieldValue(*count, 99);  // still 16 in the box
    EXPECT_EQ(count->text(), "9");
    EXPECT_TRUE(DropTypedValue(count));
    EXPECT_EQ(count->text(), "16");

    typeOver(share, "5");
    ShowFieldValue(*share, 0.2500001);
    EXPECT_EQ(share->cleanText(), "5");
    EXPECT_TRUE(DropTypedValue(share));
    EXPECT_EQ(share->value(), 0.25);
    EXPECT_NE(share->cleanText(), "5");

    typeOver(list, "250");
    ShowFieldText(*list, "100, 100");
    EXPECT_EQ(list->text(), "250");
    ShowFieldText(*list, "50, 50");
    EXPECT_EQ(list->text(), "50, 50") << "what the document holds now";
    typeOver(list, "7");
    EXPECT_TRUE(DropTypedValue(list));
    EXPECT_EQ(list->text(), "50, 50");
    QLineEdit plain(&window);
    EXPECT_FALSE(DropTypedValue(&plain)) << "a field no panel writes has nothing to put back";
}

// A path in a sentence, at widths from roomy to narrow: whole when the sentence fits; else the
// folders give way in their middle and the last name stays whole after "…"; a last name too long
// for that is cut in its own middle. The sentence never passes the width.
TEST(PathLine, APathGivesWayInItsMiddleToTheRoomItsSentenceLeaves)
{
    const QFontMetrics metrics(QApplication::font());
    const std::string path = "/home/anna/progetti/giochi/avventura/grafica/uscita";
    const TPathSentence sentence = [](const std::string& APath) { return "Scritto in " + APath + "."; };
    const int whole = metrics.horizontalAdvance(QString::fromStdString(sentence(path)));
    const QString kept = ElidedPathIn(metrics, whole + 1, path, sentence);
    EXPECT_EQ(kept.toStdString(), path);
    for (const int width : {whole - 1, whole * 3 / 4, whole / 2}) {
        SCOPED_TRACE(width);
        const QString shown = ElidedPathIn(metrics, width, path, sentence);
        EXPECT_TRUE(shown.startsWith("/ho")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("/uscita")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(sentence(shown.toStdString()))), width);
    }
    // A single long name: its middle gives way.
    const std::string name = "/" + std::string(60, 'a') + "z";
    const QString cut = ElidedPathIn(metrics, metrics.horizontalAdvance(QString::fromStdString(sentence(name))) / 2, name, sentence);
    EXPECT_TRUE(cut.startsWith("/a") && cut.endsWith("z") && cut.contains(QChar(0x2026))) << cut.toStdString();

    // A label says the shortened sentence and its tooltip the whole one.
    QLabel label;
    label.resize(whole / 2, 20);
    ShowPathLine(&label, path, sentence);
    EXPECT_EQ(label.toolTip().toStdString(), sentence(path));
    EXPECT_LE(label.sizeHint().width(), label.width());
    EXPECT_TRUE(label.text().startsWith("Scritto in /ho"));
}

TEST(WindowPlacement, SavedRectanglesOnMissingMonitorsAreNotApplied)
{
    QWidget window;
    window.setGeometry(50, 50, 300, 200);
    const auto areas = MonitorWorkAreas();
    ASSERT_FALSE(areas.empty());
    RestoreWindowPlacement(&window, {true, TRect::FromSize(areas[0].Right + 500, 10, 400, 300)});
    EXPECT_EQ(window.geometry().x(), 50);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);

    QWidget other;
    RestoreWindowPlacement(&other, {false, TRect::FromSize(areas[0].Left + 20, areas[0].Top + 30, 320, 240)});
    TWindowPlacementInfo info;
    ASSERT_TRUE(CaptureWindowPlacement(&other, info));
    EXPECT_FALSE(info.Maximized);
    EXPECT_EQ(info.Bounds.Left, areas[0].Left + 20);
    EXPECT_EQ(info.Bounds.Width(), 320);
}

TEST(ThemedStyle, ApplicationAndOpenWindowsFollowTheTheme)
{
    const TThemeTokens light = ThemeTokensById("light");
    ApplyThemedStyle(light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), ToQColor(light.Colors.BgPanel));
    EXPECT_NE(qApp->styleSheet().indexOf(QString::fromStdString(StyleColorText(light.Colors.BgApp))), -1);

    QWidget panel;
    const TThemeTokens grafite = ThemeTokensById("grafite");
    panel.setStyleSheet("background-color: #272727; color: #e8e8e8;");
    QFont font("Inter");
    panel.setFont(font);
    RemapThemeColors(&panel, grafite.Colors, light.Colors);
    EXPECT_EQ(panel.styleSheet(), "background-color: #f2f2f2; color: #1c1c1c;");
    TThemeFonts fonts = grafite.Fonts;
    fonts.UIFamily = "Source Sans 3";
    RemapThemeFonts(&panel, grafite.Fonts, fonts);
    EXPECT_EQ(panel.font().family(), "Source Sans 3");
}

// The arrows and ticks the style sheet names are pictures written at start-up: each reads back
// through Qt's own reader at its size, the arrow in the theme's text colour at its middle.
TEST(ThemedStyle, ControlPicturesReadBackInTheThemesColours)
{
    const TThemeTokens light = ThemeTokensById("light");
    ApplyThemedStyle(light);
    const QString sheet = qApp->styleSheet();
    const QRegularExpression url("url\\(([^)]+)\\)");
    int pictures = 0;
    for (auto match = url.globalMatch(sheet); match.hasNext(); ++pictures) {
        const QString file = match.next().captured(1);
        QImage picture(file);
        ASSERT_FALSE(picture.isNull()) << file.toStdString();
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        if (file.contains("spin-")) {
            EXPECT_EQ(picture.size(), QSize(16, 10));
            if (file.contains(QString("%1").arg(light.Colors.Text, 8, 16, QChar('0')))) {
                EXPECT_EQ(picture.pixel(8, 5), ToQColor(light.Colors.Text).rgba()) << file.toStdString();
            }
        } else {
            EXPECT_EQ(picture.size(), QSize(24, 24));
        }
    }
    EXPECT_GE(pictures, 8);
}

TEST(FormMain, StartsThemedAndClosesCleanly)
{
    const std::vector<std::string> args = {"--capture=test", "--theme=dracula"};
    TFormMain form(&args);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.StartOptions().CaptureMode);
    EXPECT_EQ(form.Theme()->GetTokens().Name, "Dracula");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), ToQColor(ThemeTokensById("dracula").Colors.BgPanel));
    form.ChangeTheme(form.TokensFor("light"));
    EXPECT_EQ(form.Theme()->GetTokens().Name, "Chiaro");
    EXPECT_TRUE(form.close());

    const auto options = ParseStartOptions({"--perf=all", "--ui-font=atkinson", "a.quillmere", "--mono-font=menlo"});
    EXPECT_TRUE(options.CaptureMode);
    EXPECT_EQ(options.UIFont, "atkinson");
    EXPECT_EQ(options.MonoFont, "menlo");
    EXPECT_EQ(options.Paths, (std::vector<std::string>{"a.quillmere"}));
}
