// A menu or popup closed by Escape gives the focus back to the control the window remembers: no
// command run while it is open may leave the window remembering a control that is gone. Keys go
// through the window system, as a keyboard gives them (the menu's own Escape, the shortcut that a
// letter reaches while the menu is open).

#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "support/RealInput.h"
#include "tools/UToolTypes.h"
#include "views/UToolOptionsBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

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
    }
    void TearDown() override { Form.reset(); }

    // The options bar's button of the current tool showing AText.
    QToolButton* BarButton(const QString& AText) const
    {
        for (QToolButton* button : Form->OptionsBar()->findChildren<QToolButton*>())
            if (button->text() == AText && button->isVisible()) return button;
        return nullptr;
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

} // namespace
} // namespace qm
