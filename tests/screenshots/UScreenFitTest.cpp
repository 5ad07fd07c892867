// Windows on a small screen: the first window without a saved place and every dialog of the
// screenshot list open inside the screen's available area, frame and buttons included; a
// dialog larger than the screen scrolls its rows up and down, never sideways, and keeps its
// buttons and every other control in view or in reach of its scroll bars, and one that fits is
// left as it was built. The main window reopening at a place saved on another screen,
// and the script editor, keep their frames inside the screen too.

#include "tests/screenshots/ScreenshotWindows.h"
#include "tests/screenshots/WindowProbe.h"

#include "export/ui/UFolderLockNotice.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UEffectsPart.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "shell/UPreferences.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UScreenFit.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm {
namespace {

QRect Area(const QWidget& AWindow)
{
    const QScreen* screen = AWindow.screen() ? AWindow.screen() : QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

// The window's frame as the window system has it now (the widget keeps the first margins it was
// told, which may come from the middle of the window manager's framing).
QRect Frame(const QWidget& AWindow)
{
    return AWindow.windowHandle() ? AWindow.windowHandle()->frameGeometry() : AWindow.frameGeometry();
}

// The window's frame, and every button shown outside a scroll area, lie in the available area;
// the buttons also lie inside the window. Empty when they do, else what lies outside.
std::string Outside(const QWidget& AWindow)
{
    const QRect area = Area(AWindow);
    std::string outside;
    const auto text = [](const QRect& R) {
        return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) + "x" +
               std::to_string(R.height());
    };
    if (!area.contains(Frame(AWindow))) outside += "frame " + text(Frame(AWindow)) + " outside " + text(area) + "; ";
    const QRect client = AWindow.geometry();
    for (const QAbstractButton* button : AWindow.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&AWindow) || button->window() != &AWindow) continue;
        bool scrolled = false;
        for (const QWidget* up = button->parentWidget(); up && up != &AWindow; up = up->parentWidget())
            scrolled = scrolled || qobject_cast<const QScrollArea*>(up);
        if (scrolled) continue;
        const QRect bounds(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!area.contains(bounds) || !client.contains(bounds))
            outside += "button \"" + button->text().toStdString() + "\" " + text(bounds) + "; ";
    }
    return outside;
}

// Waits for the window manager to frame and place the window, then reports what lies outside.
std::string OutsideOnceShown(QWidget& AWindow)
{
    if (!QTest::qWaitForWindowExposed(&AWindow)) return "never shown";
    // A frame comes from the window manager a little after the window is mapped.
    (void)QTest::qWaitFor([&] { return Outside(AWindow).empty(); }, 3000);
    return Outside(AWindow);
}

// Waits for the window to show and, where a window manager frames windows, for its frame.
bool ShownAndFramed(QWidget& AWindow)
{
    if (!QTest::qWaitForWindowExposed(&AWindow)) return false;
    if (QGuiApplication::platformName() == "offscreen") return true;
    TFrameMargins frame;
    return QTest::qWaitFor([&] { return MeasuredFrameMargins(&AWindow, frame); }, 5000);
}

QRect FrameAround(const QRect& AClient, const TFrameMargins& AFrame)
{
    return AClient.adjusted(-AFrame.Left, -AFrame.Top, AFrame.Right, AFrame.Bottom);
}

// The main window started with a place in its settings, as the editor ended elsewhere left it.
class WindowPlace : public testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(TPreferences::DefaultFileName()); }
    void TearDown() override { std::filesystem::remove(TPreferences::DefaultFileName()); }
    static void SavePlace(const QRect& AClient)
    {
        TPreferences preferences;
        preferences.WindowBounds = TRect::FromSize(AClient.x(), AClient.y(), AClient.width(), AClient.height());
        preferences.SaveToFile(TPreferences::DefaultFileName());
    }
};

// The recorded case: the window 1500 x 930 at 60, 30 of a 1600 x 1000 screen, started again on
// this screen (1024 x 768 or 800 x 600 in the desktop runs): its frame, title bar included, lies
// inside the available area. What the fit leaves alone: a place whose frame the screen holds (the
// same place on the 1600 x 1000 screen, a small window anywhere) is kept to the pixel. A place
// on a screen since unplugged opens inside this one.
TEST_F(WindowPlace, ASavedPlaceReopensWithItsFrameInsideTheScreen)
{
    const QRect places[] = {QRect(60, 30, 1500, 930), QRect(100, 80, 600, 400), QRect(2500, 100, 800, 600)};
    for (const QRect& saved : places) {
        SCOPED_TRACE(std::to_string(saved.x()) + "," + std::to_string(saved.y()) + " " + std::to_string(saved.width()) + "x" +
                     std::to_string(saved.height()));
        SavePlace(saved);
        auto form = std::make_unique<TFormMain>(nullptr);
        form->show();
        ASSERT_TRUE(ShownAndFramed(*form));
        const QRect area = Area(*form);
        TFrameMargins frame;
        (void)MeasuredFrameMargins(form.get(), frame);
        const bool holds = area.contains(FrameAround(saved, frame));
        // A title bar under 30 pixels and thin borders: the recorded screen holds the place.
        if (area.contains(saved.adjusted(-10, -30, 10, 30))) {
            EXPECT_TRUE(holds);
        }
        // Shrunk to the screen, not smaller, when the screen is smaller than the saved window.
        const bool shrunk = saved.width() > area.width() && saved.x() < area.right();
        if (holds)
            EXPECT_TRUE(QTest::qWaitFor([&] { return form->geometry() == saved; }, 3000))
                << "kept as saved, not at " << form->geometry().x() << "," << form->geometry().y() << " "
                << form->geometry().width() << "x" << form->geometry().height();
        else if (shrunk)
            EXPECT_TRUE(QTest::qWaitFor([&] { return Frame(*form) == area; }, 3000))
                << Outside(*form) << " frame " << Frame(*form).width() << "x" << Frame(*form).height();
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return Outside(*form).empty(); }, 3000)) << Outside(*form);
        EXPECT_EQ(Outside(*form), "");
        std::printf("%dx%d %s on a %dx%d area: frame at %d,%d %dx%d\n", saved.width(), saved.height(),
                    holds ? "kept" : "fitted", area.width(), area.height(), Frame(*form).x(),
                    Frame(*form).y(), Frame(*form).width(), Frame(*form).height());
        form.reset();
        QApplication::processEvents();
    }
}

// The script editor, a window of its own that keeps its place while the editor runs: opened over
// the main window it lies inside the screen, frame included, when it is larger than the screen
// too; opened again after the user left it partly off the screen, it comes back inside. One that
// the screen holds opens centred on the main window as before.
TEST_F(WindowPlace, TheScriptEditorOpensInsideTheScreen)
{
    const std::vector<std::string> args = {"--capture=test"};
    TFormMain form(&args);
    form.show();
    ASSERT_TRUE(ShownAndFramed(form));
    QAction* open = form.CommandAction("ActScriptEditor");
    ASSERT_NE(open, nullptr);
    open->trigger();
    TFormScriptEditor* editor = test::PartOf<TEffectsPart>(form).ScriptEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(ShownAndFramed(*editor));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Outside(*editor).empty(); }, 3000)) << Outside(*editor);
    const QRect area = Area(*editor);
    // A window the screen holds keeps its size and stays centred on its owner (to its frame's width).
    const QPoint off = Frame(*editor).center() - Frame(form).center();
    const bool holds = area.contains(QRect(Frame(form).center() - QPoint(470, 360), QSize(940, 720)));
    if (holds) {
        EXPECT_EQ(editor->size(), QSize(920, 660));
        EXPECT_LE(std::abs(off.x()) + std::abs(off.y()), 30) << off.x() << "," << off.y();
    }
    std::printf("script editor on a %dx%d area: frame at %d,%d %dx%d\n", area.width(), area.height(),
                Frame(*editor).x(), Frame(*editor).y(), Frame(*editor).width(),
                Frame(*editor).height());
    editor->move(area.right() - 100, area.bottom() - 60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !area.contains(Frame(*editor)); }, 3000));
    editor->hide();
    open->trigger();
    ASSERT_TRUE(ShownAndFramed(*editor));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Outside(*editor).empty(); }, 3000)) << Outside(*editor);
    editor->close();
}

TEST(ScreenFit, TheFirstWindowWithoutASavedPlaceOpensInsideTheScreen)
{
    // No settings in the tests' own configuration folder: no saved place.
    TFormMain form(nullptr);
    form.show();
    EXPECT_EQ(OutsideOnceShown(form), "");
    EXPECT_LE(form.width(), Area(form).width());
}

TEST(ScreenFit, EveryDialogOpensInsideTheScreenWithItsButtonsInView)
{
    const std::vector<std::string> args = {"--capture=test"};
    TFormMain form(&args);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.OpenDocument(MakeScreenshotSprite(), "");
    const QSize limit = WindowClientLimit(&form);
    std::vector<TScreenshotWindow> windows = ScreenshotWindows();
    for (const auto& window : RegisteredScreenshotWindows()) windows.push_back(window);
    int dialogs = 0, scrolled = 0;
    for (const TScreenshotWindow& window : windows) {
        SCOPED_TRACE(window.Name);
        std::unique_ptr<QWidget> widget = window.Create(form);
        auto* dialog = qobject_cast<QDialog*>(widget.get());
        if (!dialog) continue;
        ++dialogs;
        const QSize built = dialog->size();
        // Some lists show their window themselves, to fill it: fitted already.
        const bool shownBefore = dialog->isVisible();
        dialog->show();
        EXPECT_EQ(OutsideOnceShown(*dialog), "");
        // Every control shows in the dialog or in a scroll area that scrolls to it.
        for (const std::string& fault : UnreachableControls(dialog)) ADD_FAILURE() << fault;
        // The screen's width holds the dialog's columns: rows that scroll sideways would take the
        // columns beside them (a preview, the rows' own captions) out of view.
        if (const auto* rows = dialog->findChild<QScrollArea*>("ScreenFitRows"); rows && rows->widget()) {
            EXPECT_LE(rows->widget()->width(), rows->viewport()->width()) << "the rows scroll sideways";
        }
        const bool fits = built.width() <= limit.width() && built.height() <= limit.height();
        if (fits && !shownBefore) {
            // A dialog the screen holds stays as it was built.
            EXPECT_EQ(dialog->size(), built);
            EXPECT_FALSE(dialog->findChild<QScrollArea*>("ScreenFitRows"));
        } else {
            scrolled += dialog->findChild<QScrollArea*>("ScreenFitRows") ? 1 : 0;
        }
        dialog->close();
        widget.reset();
        QApplication::processEvents();
    }
    EXPECT_GT(dialogs, 50);
    std::printf("%d dialogs, %d scrolled on a %dx%d screen\n", dialogs, scrolled, Area(form).width(),
                Area(form).height());
}

// The notice of a wait for a folder that another export holds, over the main window, in French:
// on an 800 x 600 screen at scale 1.5 (run so by the tests' registration) its sentence is wider
// than the screen and wraps at its words, every line whole; on a larger screen it keeps one line.
// Either way the notice, its sentence and "Annuler" lie inside the screen, and the folder is
// named shortened in its middle (a short folder whole), all of it in the tooltip.
class FolderWaitNotice : public testing::Test {
protected:
    void TearDown() override
    {
        std::filesystem::remove(TPreferences::DefaultFileName());
        SetLanguage("it");
    }
};

TEST_F(FolderWaitNotice, ItsSentenceReadsWholeInsideTheScreen)
{
    // 800 x 600 at scale 1.5 is 533 x 400 in the windows' own pixels.
    const bool small = QGuiApplication::primaryScreen()->availableGeometry().width() < 600;
    TFormMain form(nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.SetInterfaceLanguage("fr");
    ASSERT_EQ(CurrentLanguage(), "fr");
    std::string longFolder = "/home/artiste/jeux";
    while (longFolder.size() < 210) longFolder += "/niveau-du-chateau";
    longFolder.resize(210);
    longFolder += "/sprites-du-heros";
    const std::string before = "Un autre export vers le dossier ", after = " est en cours : cet export attend qu'il se termine.";
    for (const std::string& folder : {std::string("/home/artiste/jeux/heros/sprites"), longFolder}) {
        SCOPED_TRACE(folder);
        const std::unique_ptr<QProgressDialog> notice = FolderLockNotice(&form, folder);
        notice->show();
        EXPECT_EQ(OutsideOnceShown(*notice), "");
        EXPECT_EQ(notice->findChild<QPushButton*>()->text().toStdString(), "Annuler");
        auto* label = notice->findChild<QLabel*>();
        ASSERT_TRUE(label);
        const QString said = label->text();
        // Wrapped, the space before the colon is one that does not break.
        const QString colon = QString::fromUtf8(small ? "\u00a0:" : " :");
        EXPECT_TRUE(said.startsWith(QString::fromStdString(before)) &&
                    said.endsWith(QString::fromStdString(after).replace(" :", colon)))
            << said.toStdString();
        EXPECT_EQ(label->toolTip().toStdString(), before + folder + after);
        EXPECT_EQ(said.contains(QChar(0x2026)), folder == longFolder) << said.toStdString();
        // Every line of the sentence lies in the label, and the label in the notice.
        const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        const QRect lines = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000), flags, said);
        EXPECT_LE(lines.width(), label->width());
        EXPECT_LE(lines.height(), label->height());
        EXPECT_TRUE(notice->rect().contains(label->geometry()));
        EXPECT_EQ(label->wordWrap(), small);
        if (small) {
            EXPECT_GE(lines.height(), 2 * label->fontMetrics().lineSpacing());
        }
    }
}

// A dialog wider and taller than the screen: its rows scroll with their own layout and tab
// order, its buttons stay at the bottom right and work; the same dialog on a large enough
// limit is left alone.
TEST(ScreenFit, ADialogLargerThanTheScreenScrollsItsRowsAndKeepsItsButtons)
{
    const auto build = [](QDialog& ADialog) {
        ApplyDialogLook(&ADialog, DialogTokens(nullptr), "Grande", 1400);
        SetDialogClientSize(&ADialog, 1400, 1000);
        std::vector<QSpinBox*> spins;
        for (int i = 0; i < 3; ++i) {
            auto* spin = new QSpinBox(&ADialog);
            spin->setObjectName(QString("Spin%1").arg(i));
            spin->setGeometry(16 + i * 600, 100 + i * 400, 110, 24);
            spins.push_back(spin);
        }
        AddOkCancelButtons(&ADialog, "Crea", "Annulla");
        return spins;
    };
    QDialog large;
    const std::vector<QSpinBox*> spins = build(large);
    FitDialogIntoSize(&large, QSize(1000, 700));
    EXPECT_EQ(large.size(), QSize(1000, 700));
    auto* rows = large.findChild<QScrollArea*>("ScreenFitRows");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->geometry(), QRect(0, 0, 1000, 648));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spins[i]->parentWidget(), rows->widget());
        EXPECT_EQ(spins[i]->geometry(), QRect(16 + i * 600, 100 + i * 400, 110, 24));
    }
    QPushButton* create = nullptr;
    for (QPushButton* button : large.findChildren<QPushButton*>()) {
        EXPECT_EQ(button->parentWidget(), &large);
        EXPECT_EQ(button->y(), 700 - 44);
        if (button->text() == "Crea") create = button;
    }
    ASSERT_TRUE(create);
    EXPECT_EQ(create->x(), 1000 - 112);
    FitDialogIntoSize(&large, QSize(600, 400));
    EXPECT_EQ(large.size(), QSize(1000, 700)) << "fitted once";

    large.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large));
    // Tab walks the rows in the order they were built.
    spins[0]->setFocus();
    QTest::keyClick(spins[0], Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return spins[1]->hasFocus(); }, 3000));
    QTest::keyClick(spins[1], Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return spins[2]->hasFocus(); }, 3000));
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(large.result(), QDialog::Accepted);

    QDialog roomy;
    build(roomy);
    FitDialogIntoSize(&roomy, QSize(1400, 1000));
    EXPECT_EQ(roomy.size(), QSize(1400, 1000));
    EXPECT_FALSE(roomy.findChild<QScrollArea*>("ScreenFitRows"));
}

} // namespace
} // namespace qm
