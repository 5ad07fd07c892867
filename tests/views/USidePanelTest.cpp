/*
 * Drives a side panel inside a 300 by 600 host window with real mouse, key and paint events, and
 * checks its layout, its collapsing and the callbacks it fires. The fixture wires every panel
 * callback to append a tag to Log, so each test compares the order of events as a list of strings.
 * Content adds a child widget of a given height. DragBy sends a press, one move with the button
 * held and a release to the header. Settle runs pending events so layout results are in place
 * before sizes are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "views/UPixelIcon.h"
#include "views/USidePanel.h"

using namespace qm;

namespace {

class SidePanelTest : public ::testing::Test {
protected:
    SidePanelTest()
    {
        Host.resize(300, 600);
        // Host owns the panel as its Qt parent, so the fixture never deletes Panel itself.
        Panel = new TSidePanel(&Host);
        Panel->SetTitle("Livelli");
        Panel->OnToggle = [this](TSidePanel&) { Log.push_back("toggle"); };
        Panel->OnDragStart = [this](TSidePanel&) { Log.push_back("start"); };
        Panel->OnDragMove = [this](TSidePanel&, QPointF) { Log.push_back("move"); };
        Panel->OnDragEnd = [this](TSidePanel&, bool ACancelled) { Log.push_back(ACancelled ? "cancel" : "end"); };
        // The delta is part of the tag, so Ctrl+Up logs as move-1 and Ctrl+Down as move1.
        Panel->OnMoveRequest = [this](TSidePanel&, int ADelta) { Log.push_back("move" + std::to_string(ADelta)); };
        // Showing Host and making it the active window lets setFocus and key clicks in the tests
        // reach the panel.
        Host.show();
        QApplication::setActiveWindow(&Host);
    }
    QWidget* Content(int AHeight)
    {
        auto* w = new QWidget;
        w->resize(10, AHeight);
        Panel->AddContent(w);
        return w;
    }
    void Settle() { QApplication::processEvents(); }
    // A point inside the header, which the tests take as the press position for clicks and drags.
    QPoint HeaderPoint() const { return QPoint(60, 16); }
    // A press on the header, a move by (ADx, ADy) and the release.
    void DragBy(int ADx, int ADy)
    {
        QWidget* header = Panel->Header();
        QTest::mousePress(header, Qt::LeftButton, {}, HeaderPoint());
        // The move is built by hand so it reports the left button as held, which a drag needs; the
        // release uses the same offset.
        QMouseEvent move(QEvent::MouseMove, QPointF(HeaderPoint() + QPoint(ADx, ADy)),
                         header->mapToGlobal(QPointF(HeaderPoint() + QPoint(ADx, ADy))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(header, &move);
        QTest::mouseRelease(header, Qt::LeftButton, {}, HeaderPoint() + QPoint(ADx, ADy));
    }
    QWidget Host;
    TSidePanel* Panel = nullptr;
    std::vector<std::string> Log;
};

} // namespace

TEST_F(SidePanelTest, HeightFollowsTopContentAndCollapsing)
{
    // A bare panel is 240 wide and only as high as its 32-pixel header.
    EXPECT_EQ(TSidePanel().size(), QSize(240, 32));
    Content(100);
    QWidget* second = Content(50);
    Settle();
    // Expanded height is the header, plus the stacked content heights, plus 8: 32 + 100 + 50 + 8 =
    // 190. The second widget starts right under the first, at y 132.
    EXPECT_EQ(Panel->height(), 32 + 150 + 8);
    EXPECT_EQ(second->y(), 32 + 100);
    Panel->SetCollapsed(true);
    Settle();
    EXPECT_EQ(Panel->height(), 32);
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(Panel->Chevron()->GetIcon(), TIconId::ChevronRight);
    Panel->SetCollapsed(false);
    Settle();
    EXPECT_EQ(Panel->height(), 190);
    EXPECT_EQ(Panel->Chevron()->GetIcon(), TIconId::ChevronDown);
    EXPECT_TRUE(Log.empty()) << "setting Collapsed from code fires no event";
}

TEST_F(SidePanelTest, ContentHiddenBeforeCollapsingStaysHidden)
{
    QWidget* shown = Content(20);
    QWidget* hidden = Content(30);
    hidden->hide();
    // Collapsing twice in a row must not lose the fact that one widget was hidden beforehand, so
    // expanding shows only the first: 32 + 20 + 8 = 60.
    Panel->SetCollapsed(true);
    Panel->SetCollapsed(true);
    Panel->SetCollapsed(false);
    Settle();
    EXPECT_FALSE(shown->isHidden());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(Panel->height(), 32 + 20 + 8);
}

TEST_F(SidePanelTest, ClickTogglesSmallMovesDoNotDrag)
{
    Content(40);
    // A move of (3, 3) stays a click and toggles, while a move of 4 along a single axis, down or
    // left, starts a drag instead.
    DragBy(3, 3);
    Settle();
    EXPECT_TRUE(Panel->GetCollapsed());
    EXPECT_EQ(Log, (std::vector<std::string>{"toggle"}));
    Log.clear();
    DragBy(0, 4);
    EXPECT_TRUE(Panel->GetCollapsed()) << "a drag's release does not toggle";
    EXPECT_EQ(Log, (std::vector<std::string>{"start", "move", "end"}));
    // Opacity returns to 1 once the drag ends; during a drag it is 0.55, as the next test shows.
    EXPECT_DOUBLE_EQ(Panel->Opacity(), 1.0);
    Log.clear();
    DragBy(-4, 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"start", "move", "end"}));
}

TEST_F(SidePanelTest, EscapeCancelsADragOnly)
{
    Panel->setFocus();
    QWidget* header = Panel->Header();
    QTest::mousePress(header, Qt::LeftButton, {}, HeaderPoint());
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), header->mapToGlobal(QPointF(60, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &move);
    // A 24-pixel move down is enough to make the drag live and fade the panel.
    EXPECT_TRUE(Panel->GetDragging());
    EXPECT_DOUBLE_EQ(Panel->Opacity(), 0.55);
    // Escape ends the drag as cancelled, logging cancel instead of end and restoring full opacity.
    QTest::keyClick(Panel, Qt::Key_Escape);
    EXPECT_FALSE(Panel->GetDragging());
    EXPECT_DOUBLE_EQ(Panel->Opacity(), 1.0);
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(Log, (std::vector<std::string>{"start", "move", "cancel"})) << "the release after a cancel is no click";
    Log.clear();
    // With no drag running, neither CancelDrag nor a later Escape logs anything, so Escape does
    // not toggle the panel.
    Panel->CancelDrag();
    QTest::keyClick(Panel, Qt::Key_Escape);
    EXPECT_TRUE(Log.empty());
}

TEST_F(SidePanelTest, KeysToggleAndAskForMoves)
{
    Panel->setFocus();
    // Shift+Space and Ctrl+Shift+Up are not bound, so they must log nothing.
    QTest::keyClick(Panel, Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(Panel, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Log.empty());
    QTest::keyClick(Panel, Qt::Key_Space);
    QTest::keyClick(Panel, Qt::Key_Return);
    // Only Ctrl with Up or Down asks the owner to move the panel, by -1 or +1.
    QTest::keyClick(Panel, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(Panel, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Log, (std::vector<std::string>{"toggle", "toggle", "move-1", "move1"}));
    EXPECT_FALSE(Panel->GetCollapsed());
}

TEST_F(SidePanelTest, ToolsSitAtTheRightInTheOrderAdded)
{
    std::vector<QToolButton*> tools;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton;
        button->resize(26, 24);
        tools.push_back(button);
        Panel->AddTool(button);
    }
    // A right margin of 2 on the last tool widens the tool strip to 3 × 26 + 2 = 80.
    DockLayoutOf(Panel->Tools()).SetMargins(tools[2], QMargins(0, 0, 2, 0));
    Panel->Realign();
    Settle();
    EXPECT_EQ(Panel->Tools()->width(), 3 * 26 + 2);
    EXPECT_LT(tools[0]->x(), tools[1]->x());
    EXPECT_LT(tools[1]->x(), tools[2]->x());
    // The last tool's right edge plus its 2-pixel margin lands 8 pixels short of the panel's right
    // side.
    const QPoint right = tools[2]->mapTo(Panel, QPoint(tools[2]->width() + 2, 0));
    EXPECT_EQ(right.x(), Panel->width() - 8) << "the tools end at the right padding";
}

TEST_F(SidePanelTest, HoverAndFocusArePainted)
{
    Content(40);
    Settle();
    const TThemeTokens tokens = DefaultThemeTokens();
    QEvent leave(QEvent::Leave);
    // A Leave event first clears any hover left over from where the pointer was when Host was
    // shown.
    QApplication::sendEvent(Panel->Header(), &leave);
    EXPECT_FALSE(Panel->GetHeaderHover());
    QImage plain = Panel->grab().toImage();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(Panel->Header(), &enter);
    EXPECT_TRUE(Panel->GetHeaderHover());
    QImage hover = Panel->grab().toImage();
    // Pixels are compared without alpha. Here y 20 lies in the header, y 50 in the content below
    // it, and y 31 on the header's last row.
    EXPECT_EQ(plain.pixel(120, 20) & 0xFFFFFF, tokens.Colors.BgPanel & 0xFFFFFF);
    EXPECT_EQ(hover.pixel(120, 20) & 0xFFFFFF, tokens.Colors.BgHover & 0xFFFFFF);
    EXPECT_EQ(hover.pixel(120, 50) & 0xFFFFFF, tokens.Colors.BgPanel & 0xFFFFFF) << "only the header is lit";
    EXPECT_EQ(plain.pixel(120, 31) & 0xFFFFFF, tokens.Colors.Line & 0xFFFFFF) << "the line under the header";
    Panel->setFocus();
    QImage focused = Panel->grab().toImage();
    // Focus shows as the accent colour at y 2, near the panel's top edge.
    EXPECT_EQ(focused.pixel(120, 2) & 0xFFFFFF, tokens.Colors.Accent & 0xFFFFFF);
}

TEST_F(SidePanelTest, ContentFreedWhileCollapsedIsForgotten)
{
    QWidget* gone = Content(20);
    QWidget* kept = Content(30);
    Panel->SetCollapsed(true);
    // The widget is deleted while the panel keeps it hidden. Expanding must skip it, giving a
    // height of 32 + 30 + 8 = 70.
    delete gone;
    Panel->SetCollapsed(false);
    Settle();
    EXPECT_FALSE(kept->isHidden());
    EXPECT_EQ(Panel->height(), 32 + 30 + 8);
}
