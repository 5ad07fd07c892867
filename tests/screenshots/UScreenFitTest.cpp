// Windows on a small screen: the first window without a saved place and every dialog of the
// screenshot list open inside the screen's available area, frame and buttons included; a
// dialog larger than the screen scrolls its rows and keeps its buttons in view, and one that
// fits is left as it was built.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UScreenFit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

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
    if (!area.contains(AWindow.frameGeometry()))
        outside += "frame " + text(AWindow.frameGeometry()) + " outside " + text(area) + "; ";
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
