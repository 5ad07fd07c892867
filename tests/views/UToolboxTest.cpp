/*
 * Exercises the toolbox against a small registry of plain tools. It covers how tools are laid out
 * in columns and groups, how flyouts are drawn, how the pressed button follows the active tool,
 * how clicks, arrow keys and flyout menus behave, and how a record button is added and removed.
 * The fixture registers tools with a group, an icon name, a shortcut key and an optional flyout
 * name, and records each pick's tool id along with the modifiers the box reported during that
 * pick. ButtonOf, Shown and Pressed read the shown buttons back in order through ButtonIndex and
 * the registry.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UDockLayout.h"
#include "views/UPixelIcon.h"
#include "views/UToolbox.h"
#include "views/ViewsTestUtils.h"

using namespace qm;

namespace {

class TPlainTool : public TToolBase {
public:
    // A tool with no behaviour of its own whose name equals its id, so the tooltips show the id.
    TPlainTool(TToolContext& AContext, const std::string& AId) : TToolBase(AContext, AId, AId) {}
};

// Group 0: a, b, c (letters A, B, none); group 1: a flyout "f" of five tools f1..f5 and d;
// group 2: e.
class ToolboxTest : public ::testing::Test {
protected:
    ToolboxTest() : Registry(TToolRegistry::CreateEmpty())
    {
        // Keys A and B appear in the tooltips; a key of 0 means no key.
        Add("a", 0, "pencil", u'A');
        Add("b", 0, "eraser", u'B');
        Add("c", 0, "no-such-icon", 0);
        // The five f tools share flyout f. Only f3 uses the bucket icon, so a change of shown
        // member is visible in the icon.
        for (int i = 1; i <= 5; ++i) Add("f" + std::to_string(i), 1, i == 3 ? "bucket" : "line", 0, "f");
        Add("d", 1, "ellipse", 0);
        Add("e", 2, "hand", 0);
        Box.resize(68, 400);
        Box.SetTheme(F.Theme);
        Box.SetRegistry(Registry.get());
        // ClickShift is read inside the callback because the box empties it once the event is
        // handled.
        Box.OnToolSelected = [this](TToolbox& ASender) {
            Picks.push_back(ASender.GetActiveTool()->GetId());
            Shifts.push_back(ASender.ClickShift());
        };
        Box.show();
    }
    void Add(const std::string& AId, int32_t AGroup, const std::string& AIcon, char16_t AKey,
             const std::string& AFlyout = {})
    {
        Registry->Register(std::make_shared<TPlainTool>(F.Context, AId), AGroup, AIcon, AKey, AFlyout);
    }
    QToolButton* ButtonOf(const std::string& AId) const
    {
        // A linear search over the shown buttons; it returns null when the tool is not shown.
        for (QToolButton* button : Box.Buttons())
            if (Registry->GetEntry(TToolbox::ButtonIndex(button)).Tool->GetId() == AId) return button;
        return nullptr;
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> ids;
        for (QToolButton* button : Box.Buttons())
            ids.push_back(Registry->GetEntry(TToolbox::ButtonIndex(button)).Tool->GetId());
        return ids;
    }
    std::vector<bool> Pressed() const
    {
        std::vector<bool> result;
        for (QToolButton* button : Box.Buttons()) result.push_back(button->isChecked());
        return result;
    }
    test::TViewFixture F;
    std::unique_ptr<TToolRegistry> Registry;
    TToolbox Box;
    std::vector<std::string> Picks;
    std::vector<TToolModifiers> Shifts;
};

} // namespace

TEST_F(ToolboxTest, GridGroupsAndFlyoutButton)
{
    // B = 36: (68 + 2) / 38 = 1 column, (76 + 2) / 38 = 2.
    EXPECT_EQ(Box.ColumnsFor(68), 1);
    EXPECT_EQ(Box.ColumnsFor(76), 2);
    // Any width too small for one button still gives one column.
    EXPECT_EQ(Box.ColumnsFor(30), 1);
    // Widening from 68 to 76 changes the column count from 1 to 2, which triggers a rebuild.
    Box.resize(76, 400);
    EXPECT_EQ(Box.Columns(), 2) << "a resize that changes the columns rebuilds";
    // The flyout takes a single slot and shows its first member, f1.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "b", "c", "f1", "d", "e"}));
    const std::vector<QToolButton*>& b = Box.Buttons();
    // Left edge (76 - (2 * 38 - 2)) / 2 = 1; rows 38 apart from y = 8.
    EXPECT_EQ(b[0]->geometry(), QRect(1, 8, 36, 36));
    EXPECT_EQ(b[1]->geometry(), QRect(39, 8, 36, 36));
    EXPECT_EQ(b[2]->geometry(), QRect(1, 46, 36, 36));
    // Group 0 leaves its second row half full: the line comes one row step lower, group 1 8 below it.
    ASSERT_EQ(Box.Separators().size(), 2u);
    // The line starts at x 5 and is 10 narrower than the two columns: 76 − 10 = 66. The next group
    // starts at 84 + 8 = 92.
    EXPECT_EQ(Box.Separators()[0]->geometry(), QRect(5, 84 + 3, 2 * 38 - 10, 1));
    EXPECT_EQ(b[3]->geometry(), QRect(1, 92, 36, 36));
    EXPECT_EQ(b[4]->geometry(), QRect(39, 92, 36, 36));
    // Group 1 fills its row: the line sits at the next row.
    EXPECT_EQ(Box.Separators()[1]->geometry(), QRect(5, 130 + 3, 66, 1));
    // Group 2 starts 8 below the row step after 92: 130 + 8 = 138.
    EXPECT_EQ(b[5]->y(), 138);
    // A tooltip is the tool's name followed by its key in brackets, or the bare name when there is
    // no key. A flyout adds a down-pointing triangle.
    EXPECT_EQ(b[0]->toolTip(), "a (A)");
    EXPECT_EQ(b[2]->toolTip(), "c");
    EXPECT_EQ(b[3]->toolTip(), QString("f1 \u25BE"));
    EXPECT_EQ(Box.Icons()[0]->GetIcon(), TIconId::Pencil);
    EXPECT_EQ(Box.Icons()[1]->GetIcon(), TIconId::Eraser);
    EXPECT_EQ(Box.Icons()[2]->GetIcon(), TIconId::Pencil) << "an unknown icon name keeps the default glyph";
    // The 24-pixel icon is centred in the 36-pixel button: (36 − 24) / 2 = 6.
    EXPECT_EQ(Box.Icons()[0]->geometry(), QRect(6, 6, 24, 24));
}

TEST_F(ToolboxTest, ClickPicksWithModifiersAndPressedStateFollowsActiveTool)
{
    // Shift and Alt held during the click are passed to the pick as tool modifiers.
    QTest::mouseClick(ButtonOf("b"), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, QPoint(10, 10));
    EXPECT_EQ(Picks, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(Shifts[0].Contains(TToolModifier::Shift));
    EXPECT_TRUE(Shifts[0].Contains(TToolModifier::Alt));
    EXPECT_FALSE(Shifts[0].Contains(TToolModifier::Ctrl));
    EXPECT_TRUE(Box.ClickShift().IsEmpty()) << "emptied after the event";
    EXPECT_EQ(Pressed(), (std::vector<bool>{false, true, false, false, false, false}));
    // The pressed button's icon switches to the on-accent colour role.
    EXPECT_EQ(Box.Icons()[1]->GetColorRole(), TIconColorRole::OnAccent);
    QTest::mouseClick(ButtonOf("b"), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(ButtonOf("b")->isChecked()) << "clicking the active tool keeps it pressed";
    // Hiding the active tool's group leaves nothing pressed; the arrows then start at the first button.
    Box.SetHiddenGroups(1u << 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"f1", "d", "e"}));
    EXPECT_EQ(Pressed(), (std::vector<bool>{false, false, false}));
    Box.setFocus();
    // The box is still 68 wide, so it has one column; Right and Up step forward and back through
    // that single list.
    QTest::keyClick(&Box, Qt::Key_Down);
    EXPECT_EQ(Picks.back(), "f1");
    QTest::keyClick(&Box, Qt::Key_Right);
    QTest::keyClick(&Box, Qt::Key_Right);
    QTest::keyClick(&Box, Qt::Key_Right);
    EXPECT_EQ(Picks.back(), "e") << "no wrap at the end";
    QTest::keyClick(&Box, Qt::Key_Up);
    EXPECT_EQ(Picks.back(), "d");
    const size_t before = Picks.size();
    // Ctrl+Left is ignored and does not move the pick.
    QTest::keyClick(&Box, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Picks.size(), before) << "modified arrows are not picks";
}

TEST_F(ToolboxTest, FlyoutMenuChoiceShowsTheChosenMember)
{
    QToolButton* flyout = ButtonOf("f1");
    // A right click opens the flyout's menu and picks nothing. The menu lists the five members
    // with their icons and checks the one that is shown.
    QTest::mouseClick(flyout, Qt::RightButton, {}, QPoint(10, 10));
    QMenu* menu = Box.FlyoutMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_EQ(menu->actions()[2]->text(), "f3");
    EXPECT_FALSE(menu->actions()[2]->icon().isNull());
    EXPECT_TRUE(Picks.empty());
    // Triggering an action records the choice, but the pick fires only after the menu has closed
    // and queued events are processed.
    menu->actions()[2]->trigger();
    menu->close();
    EXPECT_TRUE(Picks.empty()) << "the pick waits for the menu to close";
    QApplication::processEvents();
    EXPECT_EQ(Picks, (std::vector<std::string>{"f3"}));
    // The chosen member replaces f1 in the same slot, with f3's bucket icon, and is pressed as the
    // active tool.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "b", "c", "f3", "d", "e"}));
    EXPECT_EQ(Box.Icons()[3]->GetIcon(), TIconId::Bucket);
    EXPECT_TRUE(Box.Buttons()[3]->isChecked());
    // A left click in the corner opens the menu and changes nothing.
    QTest::mouseClick(Box.Buttons()[3], Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(Picks.size(), 1u);
    EXPECT_TRUE(Box.Buttons()[3]->isChecked());
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    // Elsewhere it picks the shown tool.
    Box.SetActiveTool(Registry->Find("a"));
    QTest::mouseClick(Box.Buttons()[3], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Picks.back(), "f3");
}

TEST_F(ToolboxTest, ActiveFlyoutMemberBecomesTheShownOne)
{
    // Activating a member from code also makes it the flyout's shown member.
    Box.SetActiveTool(Registry->Find("f4"));
    EXPECT_EQ(Shown()[3], "f4");
    EXPECT_TRUE(Box.Buttons()[3]->isChecked());
    QToolButton* before = Box.Buttons()[3];
    // Setting the same tool again must not rebuild the box, so the button object stays the same.
    Box.SetActiveTool(Registry->Find("f4"));
    EXPECT_EQ(Box.Buttons()[3], before) << "the shown member only refreshes";
}

TEST(ToolboxFlyoutFallback, ChoiceOfAToolNoLongerInTheFlyoutFallsBack)
{
    test::TViewFixture fixture;
    auto first = TToolRegistry::CreateEmpty();
    auto second = TToolRegistry::CreateEmpty();
    // In the first registry x1 and x2 share flyout x; in the second, x2 moves to another flyout.
    for (const char* id : {"x1", "x2"}) first->Register(std::make_shared<TPlainTool>(fixture.Context, id), 0, "line", 0, "x");
    second->Register(std::make_shared<TPlainTool>(fixture.Context, "x1"), 0, "line", 0, "x");
    second->Register(std::make_shared<TPlainTool>(fixture.Context, "x2"), 0, "line", 0, "other");
    TToolbox box;
    box.resize(80, 200);
    box.SetRegistry(first.get());
    // Activating x2 makes it the shown member of flyout x, in the first button.
    box.SetActiveTool(first->Find("x2"));
    EXPECT_EQ(first->GetEntry(TToolbox::ButtonIndex(box.Buttons()[0])).Tool->GetId(), "x2");
    // After the switch, x2 is no longer in flyout x, so the flyout shows its first member, x1.
    box.SetRegistry(second.get());
    EXPECT_EQ(second->GetEntry(TToolbox::ButtonIndex(box.Buttons()[0])).Tool->GetId(), "x1");
}

TEST_F(ToolboxTest, RecordButtonFollowsRecordingOnly)
{
    int clicks = 0;
    Box.SetRecordHint("Registra");
    // Setting a record click handler creates the record button along with its own separator, which
    // makes three separators.
    Box.SetOnRecordClick([&clicks](TToolbox&) { ++clicks; });
    ASSERT_NE(Box.RecordButton(), nullptr);
    EXPECT_EQ(Box.Separators().size(), 3u);
    EXPECT_EQ(Box.RecordButton()->toolTip(), "Registra");
    EXPECT_EQ(Box.RecordIcon()->GetIcon(), TIconId::RecordFrame);
    // The record button is kept apart from the list of tool buttons.
    EXPECT_EQ(std::find(Box.Buttons().begin(), Box.Buttons().end(), Box.RecordButton()), Box.Buttons().end());
    QTest::mouseClick(Box.RecordButton(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    // A click calls the handler but does not check the button; only SetRecording does that.
    EXPECT_FALSE(Box.RecordButton()->isChecked());
    Box.SetRecording(true);
    EXPECT_TRUE(Box.RecordButton()->isChecked());
    EXPECT_EQ(Box.RecordIcon()->GetColorRole(), TIconColorRole::OnAccent);
    // A null handler removes the record button and its separator.
    Box.SetOnRecordClick(nullptr);
    EXPECT_EQ(Box.RecordButton(), nullptr);
    EXPECT_EQ(Box.Separators().size(), 2u);
}

TEST_F(ToolboxTest, BuiltInRegistryGetsKnownIcons)
{
    auto registry = TToolRegistry::Create(F.Context);
    Box.resize(80, 900);
    Box.SetRegistry(registry.get());
    for (int32_t i = 0; i < registry->GetCount(); ++i) {
        TIconId icon{};
        // Every built-in icon name must map to a known icon id.
        EXPECT_TRUE(TryIconIdFromName(registry->GetEntry(i).IconName, icon)) << registry->GetEntry(i).IconName;
    }
    int32_t flyouts = 0;
    // Flyout buttons are counted by the triangle at the end of their tooltip; the built-in set has
    // one.
    for (QToolButton* button : Box.Buttons()) flyouts += button->toolTip().endsWith(QString("\u25BE"));
    EXPECT_EQ(flyouts, 1);
    // Clearing the registry removes every button.
    Box.SetRegistry(nullptr);
    EXPECT_TRUE(Box.Buttons().empty());
}
