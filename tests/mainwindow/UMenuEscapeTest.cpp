// A menu or popup closed by Escape gives the focus back to the control the window remembers: no
// command run while it is open may leave the window remembering a control that is gone. Keys go
// through the window system, as a keyboard gives them (the menu's own Escape, the shortcut that a
// letter reaches while the menu is open). While the menu bar keeps the keys after a menu closed,
// the title they are on is drawn highlighted.

#include "export/FontTestSupport.h"

#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UTheme.h"
#include "shell/UThemeCatalog.h"
#include "support/RealInput.h"
#include "tools/UToolTypes.h"
#include "views/UPixelCanvasView.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qm {
namespace {

class MenuEscape : public testing::Test {
protected:
    void SetUp() override
    {
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
        document->Palette().Add(0xFF000000u, "");
        document->Palette().Add(0xFFFF0000u, "");
        const std::vector<std::string> args = {"--capture=test"};
        Form = std::make_unique<TFormMain>(&args);
        SetLanguage("it");
        Form->OpenDocument(std::move(document), "");
        Form->resize(1280, 800);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // A window manager's late answer to the showing would take the keys off the bar mid-test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void TearDown() override { Form.reset(); }

    // The options bar's button of the current tool showing AText.
    QToolButton* BarButton(const QString& AText) const
    {
        for (QToolButton* button : Form->OptionsBar()->findChildren<QToolButton*>())
            if (button->text() == AText && button->isVisible()) return button;
        return nullptr;
    }
    // F10 opens the first menu and Escape closes it, both keys as the desktop delivers them.
    void F10ThenEscape()
    {
        test::RealKey(Form.get(), Qt::Key_F10);
        ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr) << "F10 opens the first menu";
        test::RealKey(QApplication::activePopupWidget(), Qt::Key_Escape);
        // Under a window manager the menu's window goes as the X server answers.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    }
    // The window system's pending events are in and the window has its activation: a key the
    // test gives goes where the desktop would send it.
    void Settled()
    {
        QGuiApplication::sync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Form.get(); }, 5000));
    }
    // Another window takes the activation, then gives it back to the window as it closes.
    void AnotherWindowComesAndGoes()
    {
        {
            QWidget other;
            other.resize(200, 100);
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
        }
        Form->activateWindow();
        Settled();
    }
    std::string ToolId() const { return Form->OptionsBar()->GetTool() ? Form->OptionsBar()->GetTool()->GetId() : ""; }
    // Frees what waits for the next turn of the loop (the controls a rebuild retired).
    static void FreeRetired()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TFormMain> Form;
};

// The recorded case: the keys on a choice button of the options bar (Tab brings them there); F10
// opens the File menu, whose "recent files" submenu is opened with Right and closed with Escape,
// which leaves the keys with the File menu; a tool's letter typed then switched the tool and the
// bar rebuilt its controls; Escape closes the menu. The letter now does nothing while the menu is
// open, and a switch of tool that still comes then (here from the window's own call) rebuilds the
// bar: the window no longer remembers the old button, the menu closes, and the new bar's buttons
// and the tool letters work.
TEST_F(MenuEscape, AToolSwitchedWhileAMenuIsOpenLeavesNoGoneControlForEscapeToFocus)
{
    Form->SelectToolById("pencil");
    QToolButton* round = BarButton(QString::fromStdString(Translate("Tondo")));
    ASSERT_NE(round, nullptr);
    round->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), round);
    const QPointer<QToolButton> old(round);
    const QWidget* oldAddress = round;

    test::RealKey(Form.get(), Qt::Key_F10);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 40 && !(menu->activeAction() && menu->activeAction()->menu()); ++i) test::RealKey(menu, Qt::Key_Down);
    ASSERT_TRUE(menu->activeAction() && menu->activeAction()->menu());
    test::RealKey(menu, Qt::Key_Right);
    ASSERT_EQ(QApplication::activePopupWidget(), menu->activeAction()->menu());
    test::RealKey(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    test::RealKey(menu, Qt::Key_E, Qt::NoModifier, "e");
    EXPECT_EQ(ToolId(), "pencil") << "a tool's letter does nothing while a menu is open";
    Form->SelectToolById("eraser");
    EXPECT_EQ(ToolId(), "eraser");
    FreeRetired();
    EXPECT_TRUE(old.isNull()) << "the old bar's button is freed";
    EXPECT_NE(Form->focusWidget(), oldAddress) << "the window remembers a control that is gone";
    ASSERT_EQ(QApplication::activePopupWidget(), menu) << "the menu stays open";

    test::RealKey(menu, Qt::Key_Escape);
    for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i) test::RealKey(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // What the mend leaves alone: the rebuilt bar's choice works from a click, and the tool letters
    // reach the window.
    QToolButton* square = BarButton(QString::fromStdString(Translate("Quadrato")));
    QToolButton* roundAgain = BarButton(QString::fromStdString(Translate("Tondo")));
    ASSERT_NE(square, nullptr);
    ASSERT_NE(roundAgain, nullptr);
    test::RealClick(roundAgain, roundAgain->rect().center());
    EXPECT_TRUE(roundAgain->isChecked());
    EXPECT_FALSE(square->isChecked());
    QApplication::setActiveWindow(Form.get());
    test::RealKey(Form.get(), Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(ToolId(), "pencil");
}

// A switch of tool with the keys on the bar and no menu open: the keys move on as before and the
// window remembers no control of the old bar.
TEST_F(MenuEscape, AToolSwitchedWithTheKeysOnTheBarLeavesNoGoneControlBehind)
{
    Form->SelectToolById("pencil");
    QToolButton* round = BarButton(QString::fromStdString(Translate("Tondo")));
    ASSERT_NE(round, nullptr);
    round->setFocus(Qt::TabFocusReason);
    const QWidget* oldAddress = round;
    test::RealKey(Form.get(), Qt::Key_E, Qt::NoModifier, "e");
    EXPECT_EQ(ToolId(), "eraser");
    FreeRetired();
    EXPECT_NE(Form->focusWidget(), oldAddress);
    EXPECT_NE(QApplication::focusWidget(), oldAddress);
    // A menu opened and closed by keys afterwards.
    test::RealKey(Form.get(), Qt::Key_F10);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i) test::RealKey(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The recorded case: F10 opens the first menu and one Escape closes it; the keys stay on the menu
// bar, whose title they are on is drawn highlighted (in every theme), so that the user sees where
// the next letter goes; a second Escape gives the keys back and "e" chooses the eraser. What the
// highlight leaves alone: the bar is flat elsewhere, Alt with a title's letter opens that menu,
// Escape there leaves the keys on the bar too.
TEST_F(MenuEscape, AfterF10AndEscapeTheBarShowsTheTitleWithTheKeysAndASecondEscapeGivesThemBack)
{
    QMenuBar* bar = Form->MenuBar();
    ASSERT_NE(bar, nullptr);
    // The colour of the bar's pixel a little inside the title's left edge, clear of its text.
    const auto titleColour = [&](QAction* ATitle) {
        const QRect title = bar->actionGeometry(ATitle);
        return bar->grab().toImage().pixelColor(title.left() + 2, title.center().y()).rgb() & 0xFFFFFFu;
    };
    const auto backColour = [&] {
        const QRect last = bar->actionGeometry(bar->actions().back());
        return bar->grab().toImage().pixelColor(std::min(bar->width() - 2, last.right() + 40), bar->height() / 2).rgb() &
               0xFFFFFFu;
    };
    int lost = 0;
    for (const std::string& theme : ThemeIds()) {
        SCOPED_TRACE(theme);
        Form->ChangeTheme(Form->TokensFor(theme));
        QApplication::processEvents();
        const TThemeColors colours = Form->Theme()->GetTokens().Colors;
        Form->SelectToolById("pencil");
        Form->CanvasView()->setFocus();
        QAction* first = bar->actions().front();

        ASSERT_NO_FATAL_FAILURE(F10ThenEscape());
        // On a loaded machine the desktop's focus may leave the window and come back as the
        // menu's window goes, which ends the bar's key mode: the keys are then back on the canvas.
        Settled();
        if (!bar->activeAction()) {
            ++lost;
            EXPECT_EQ(QApplication::focusWidget(), Form->CanvasView()) << "no bar without a title holds the keys";
        } else {
            ASSERT_EQ(bar->activeAction(), first) << "the keys stay on the bar";
            EXPECT_EQ(QApplication::focusWidget(), bar);
            EXPECT_EQ(titleColour(first), colours.SelectionBg & 0xFFFFFFu) << "the title with the keys is highlighted";
            EXPECT_EQ(backColour(), colours.BgApp & 0xFFFFFFu) << "the rest of the bar is flat";
            EXPECT_EQ(titleColour(bar->actions().at(1)), colours.BgApp & 0xFFFFFFu) << "another title is not";

            test::RealKey(Form.get(), Qt::Key_Escape);
            EXPECT_EQ(bar->activeAction(), nullptr) << "a second Escape gives the keys back";
            EXPECT_EQ(titleColour(first), colours.BgApp & 0xFFFFFFu);
        }
        Settled();
        test::RealKey(Form.get(), Qt::Key_E, Qt::NoModifier, "e");
        EXPECT_EQ(ToolId(), "eraser");
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    EXPECT_LT(lost, static_cast<int>(ThemeIds().size())) << "the bar never kept the keys: the case is not shown";

    // Alt with a title's letter opens that menu; Escape leaves the keys on its highlighted title.
    Form->SelectToolById("pencil");
    Form->CanvasView()->setFocus();
    QAction* file = bar->actions().front();
    const QString letter = file->text().remove('&').left(1).toLower();
    test::RealKey(Form.get(), Qt::Key(QKeySequence(letter)[0].key()), Qt::AltModifier, letter);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+" << letter.toStdString() << " opens the menu";
    EXPECT_EQ(bar->activeAction(), file);
    test::RealKey(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    Settled();
    if (bar->activeAction()) {
        EXPECT_EQ(bar->activeAction(), file);
        EXPECT_EQ(titleColour(file), Form->Theme()->GetTokens().Colors.SelectionBg & 0xFFFFFFu);
        test::RealKey(Form.get(), Qt::Key_Escape);
        EXPECT_EQ(bar->activeAction(), nullptr);
    } else {
        EXPECT_EQ(QApplication::focusWidget(), Form->CanvasView()) << "no bar without a title holds the keys";
    }
    Settled();
    test::RealKey(Form.get(), Qt::Key_E, Qt::NoModifier, "e");
    EXPECT_EQ(ToolId(), "eraser");
}

// The bar holds the keys after F10 and Escape when the window loses its activation and gets it
// back (another window in between, or the desktop's focus passing as a menu's window goes): the
// bar's key mode ends with the activation, and the window's return must not give the keys to a
// bar that shows no title for them, where "e" opened the Edit menu by its letter. The keys go
// back to the control that had them before the menus; a bar that still has its title keeps them.
TEST_F(MenuEscape, AWindowThatComesBackGivesTheKeysToTheControlThatHadThemNotToABarWithoutATitle)
{
    QMenuBar* bar = Form->MenuBar();
    ASSERT_NE(bar, nullptr);
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "the canvas had the keys" : "a choice button had the keys");
        Form->SelectToolById("pencil");
        QWidget* home = Form->CanvasView();
        if (!before) {
            home = BarButton(QString::fromStdString(Translate("Tondo")));
            ASSERT_NE(home, nullptr);
        }
        home->setFocus(Qt::TabFocusReason);
        ASSERT_NO_FATAL_FAILURE(F10ThenEscape());
        if (QApplication::focusWidget() != bar) continue;  // the desktop took the activation already
        ASSERT_NE(bar->activeAction(), nullptr);
        ASSERT_NO_FATAL_FAILURE(AnotherWindowComesAndGoes());
        EXPECT_EQ(QApplication::focusWidget(), home);
        test::RealKey(Form.get(), Qt::Key_E, Qt::NoModifier, "e");
        EXPECT_EQ(ToolId(), "eraser");
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // What stays: a bar that keeps its title through the window's return keeps the keys, and
    // Escape gives them back.
    Form->SelectToolById("pencil");
    Form->CanvasView()->setFocus();
    ASSERT_NO_FATAL_FAILURE(F10ThenEscape());
    if (QApplication::focusWidget() == bar) {
        EXPECT_NE(bar->activeAction(), nullptr);
        test::RealKey(Form.get(), Qt::Key_Escape);
        EXPECT_EQ(bar->activeAction(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), Form->CanvasView());
    }
}

// The recorded case: the keys in the options bar's first spin box, F10 and Escape, then another
// window takes the activation and closes: the keys went to the toolbox, the last control the
// window kept that is no field. They go back to the spin box, and a text field of a panel gets
// them back too; a key typed then goes into the field. Whether the bar kept the keys after
// Escape or the desktop's focus passed as the menu's window went, the window's return ends on
// the field; where the bar kept them, a second Escape gives them back to the field as well.
TEST_F(MenuEscape, AFieldThatHadTheKeysBeforeTheMenusGetsThemBackWhenTheWindowComesBack)
{
    QMenuBar* bar = Form->MenuBar();
    ASSERT_NE(bar, nullptr);
    // One row: AField takes the keys from a click, with the toolbox holding them before as in the
    // recorded case; then F10 and Escape, and the window's return or a second Escape.
    const auto row = [&](QWidget* AField) {
        ASSERT_NE(AField, nullptr);
        const QPointer<QWidget> field(AField);
        auto* box = qobject_cast<QSpinBox*>(AField);
        auto* edit = box ? box->findChild<QLineEdit*>() : qobject_cast<QLineEdit*>(AField);
        ASSERT_NE(edit, nullptr);
        const std::string tool = ToolId();
        for (const bool secondEscape : {false, true}) {
            SCOPED_TRACE(secondEscape ? "a second Escape" : "another window");
            Form->Toolbox()->setFocus(Qt::TabFocusReason);
            test::RealClick(AField, QPoint(6, AField->height() / 2));
            ASSERT_EQ(QApplication::focusWidget(), AField);
            ASSERT_NO_FATAL_FAILURE(F10ThenEscape());
            if (secondEscape) {
                Settled();
                if (QApplication::focusWidget() != bar) continue;  // the desktop took the activation already
                test::RealKey(Form.get(), Qt::Key_Escape);
                EXPECT_EQ(bar->activeAction(), nullptr);
            } else {
                ASSERT_NO_FATAL_FAILURE(AnotherWindowComesAndGoes());
            }
            EXPECT_EQ(QApplication::focusWidget(), AField) << "the field has the keys again";
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            // A key typed now goes into the field: the spin box steps its value, the text field
            // takes the letter; no tool is chosen.
            const QString before = edit->text();
            if (box)
                test::RealKey(Form.get(), box->value() < box->maximum() ? Qt::Key_Up : Qt::Key_Down);
            else
                test::RealKey(Form.get(), Qt::Key_X, Qt::NoModifier, "x");
            ASSERT_FALSE(field.isNull()) << "the key chose a tool, whose bar replaced the field";
            EXPECT_NE(edit->text(), before) << "the field takes the key";
            EXPECT_EQ(ToolId(), tool);
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
        }
    };
    {
        SCOPED_TRACE("the options bar's first spin box had the keys");
        QSpinBox* first = nullptr;
        for (QSpinBox* box : Form->OptionsBar()->findChildren<QSpinBox*>())
            if (box->isVisible() && (!first || box->mapTo(Form.get(), QPoint()).x() < first->mapTo(Form.get(), QPoint()).x()))
                first = box;
        row(first);
    }
    {
        SCOPED_TRACE("the sample text of a font's panel had the keys");
        Form->OpenDocument(test::MakeFontDocument(), "");
        auto* text = Form->findChild<QLineEdit*>("FontText");
        ASSERT_TRUE(QTest::qWaitFor([&] { return text && text->isVisible(); }, 5000));
        row(text);
    }
}

} // namespace
} // namespace qm
