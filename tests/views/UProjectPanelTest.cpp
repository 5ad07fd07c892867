/*
 * Drives a TProjectPanel through Qt test events and checks what it shows and which callbacks it
 * raises. A fixture builds the panel with the Italian language, the default theme and a 316-pixel
 * width, then turns every callback into a short text line in Events and every thumbnail request
 * into a list of names in Requested. Each test fills the panel with SetFolder, acts on the inner
 * TProjectFileList, the breadcrumb, the header buttons or the resize grip, and then compares
 * Events, the selection, the menus or grabbed pixels.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "model/ULocalization.h"
#include "shell/UTheme.h"
#include "views/UPixelIcon.h"
#include "views/UProjectFileList.h"
#include "views/UProjectPanel.h"

using namespace qm;

namespace {

// Folders get a zero size and time while files get 100 and 45000.5, so a later test can change one
// of these values to give a file a new thumbnail key.
TProjectEntry Entry(const std::string& AName, TProjectEntryKind AKind)
{
    const bool folder = AKind == TProjectEntryKind::Folder;
    return TProjectEntry{AName, "/art/" + AName, AKind, folder ? 0 : 100, folder ? 0 : 45000.5};
}

// Seven entries, one per kind plus a second image and a long project name; their order fixes the
// indexes the tests use (0 is the folder, 1 and 2 are projects, 3 is superhero.png, 5 is the
// palette).
std::vector<TProjectEntry> SampleEntries()
{
    return {Entry("heroes", TProjectEntryKind::Folder),
            Entry("Hero_walk.quillmere", TProjectEntryKind::Project),
            Entry("a_very_long_name_that_cannot_fit_in_one_cell.quillmere", TProjectEntryKind::Project),
            Entry("superhero.png", TProjectEntryKind::Image),
            Entry("tiles.aseprite", TProjectEntryKind::Aseprite),
            Entry("colours.hex", TProjectEntryKind::Palette),
            Entry("villain.png", TProjectEntryKind::Image)};
}

std::vector<std::string> Names(const std::vector<TProjectEntry>& AEntries)
{
    std::vector<std::string> names;
    for (const auto& entry : AEntries) names.push_back(entry.Name);
    return names;
}

class ProjectPanelTest : public ::testing::Test {
protected:
    ProjectPanelTest() : Theme(std::make_shared<TTheme>(DefaultThemeTokens()))
    {
        // The context menu and tooltip tests compare Italian strings, so the language must be set
        // before the panel builds its texts.
        SetLanguage("it");
        Panel.SetTheme(Theme);
        Panel.resize(316, 600);  // the list gets 300 of it: three grid columns
        Panel.OnChooseFolder = [this](TProjectPanel&) { Events.push_back("choose"); };
        Panel.OnNavigate = [this](TProjectPanel&, const std::string& APath) { Events.push_back("navigate " + APath); };
        Panel.OnRefresh = [this](TProjectPanel&) { Events.push_back("refresh"); };
        Panel.OnCloseRequest = [this](TProjectPanel&) { Events.push_back("close"); };
        Panel.OnOpenEntry = [this](TProjectPanel&, const TProjectEntry& AEntry) { Events.push_back("open " + AEntry.Name); };
        Panel.OnViewModeChange = [this](TProjectPanel&) { Events.push_back("mode"); };
        // The action is logged as its enum number and the entry count, so "action 1 x2" means
        // action value 1 on two entries.
        Panel.OnAction = [this](TProjectPanel&, TProjectAction AAction, const std::vector<TProjectEntry>& AEntries) {
            Events.push_back("action " + std::to_string(static_cast<int>(AAction)) + " x" + std::to_string(AEntries.size()));
        };
        Panel.OnNeedThumbnails = [this](TProjectPanel&, const std::vector<TProjectEntry>& AEntries) { Requested.push_back(Names(AEntries)); };
        Panel.show();
        QApplication::processEvents();
    }
    TProjectFileList& List() { return *Panel.List(); }
    QPoint CentreOf(int32_t AIndex) { return List().ItemRect(AIndex).center().toPoint(); }
    // Sends a separate press and release at the item's centre, so each call is one plain click
    // with the given modifiers and button.
    void Press(int32_t AIndex, Qt::KeyboardModifiers AModifiers = {}, Qt::MouseButton AButton = Qt::LeftButton)
    {
        QTest::mousePress(&List(), AButton, AModifiers, CentreOf(AIndex));
        QTest::mouseRelease(&List(), AButton, AModifiers, CentreOf(AIndex));
    }
    void DoubleClick(int32_t AIndex)
    {
        // A single click comes first, as in a real double click, so the selection is already on
        // the item when the double click arrives.
        QTest::mouseClick(&List(), Qt::LeftButton, {}, CentreOf(AIndex));
        QTest::mouseDClick(&List(), Qt::LeftButton, {}, CentreOf(AIndex));
    }
    std::vector<std::string> Shown() { return Names(List().Entries()); }

    IThemePtr Theme;
    TProjectPanel Panel;
    std::vector<std::string> Events;
    std::vector<std::vector<std::string>> Requested;
};

TEST_F(ProjectPanelTest, ListHeightFollowsEntriesAndMode)
{
    ASSERT_EQ(List().width(), 300);
    EXPECT_EQ(List().height(), 92);  // empty grid
    Panel.SetFolder("/art", SampleEntries());
    EXPECT_EQ(List().ColumnCount(), 3);
    // Heights here are rows times row height: seven entries in three columns make 3 grid rows of
    // 92 (276), and in list mode 7 rows of 28 (196); an empty folder still takes one row's height,
    // 92 in the grid and 28 in the list.
    EXPECT_EQ(List().height(), 276);
    Panel.SetViewMode(TProjectViewMode::List);
    EXPECT_EQ(List().height(), 196);
    Panel.SetFolder("/art", {});
    EXPECT_EQ(List().height(), 28);
    Panel.resize(76, 600);  // narrower than one grid cell
    Panel.SetViewMode(TProjectViewMode::Grid);
    QApplication::processEvents();
    // Even a width too small for one cell still yields one column, never zero.
    EXPECT_EQ(List().ColumnCount(), 1);
}

TEST_F(ProjectPanelTest, PressesSelectWithShiftAndCtrlAndDoubleClickOpens)
{
    Panel.SetFolder("/art", SampleEntries());
    Press(2);
    Press(5, Qt::ShiftModifier);
    EXPECT_EQ(List().SelectedIndexes(), (std::vector<int32_t>{2, 3, 4, 5}));
    // Ctrl toggles index 3 off and also moves the anchor to 3, which the Shift press further down
    // relies on.
    Press(3, Qt::ControlModifier);
    EXPECT_EQ(List().SelectedIndexes(), (std::vector<int32_t>{2, 4, 5}));
    EXPECT_EQ(List().Anchor(), 3);
    // Empty space (right of the last entry) clears; Shift still extends from the anchor.
    QTest::mouseClick(&List(), Qt::LeftButton, {}, QPoint(250, 200));
    EXPECT_TRUE(List().SelectedIndexes().empty());
    Press(6, Qt::ShiftModifier);
    // The anchor kept at 3 after the clear makes Shift plus index 6 select 3 to 6.
    EXPECT_EQ(List().SelectedIndexes(), (std::vector<int32_t>{3, 4, 5, 6}));
    DoubleClick(1);
    DoubleClick(0);
    // Single presses raise no event; only the double clicks show up, a project as open and a
    // folder as navigate to its path.
    EXPECT_EQ(Events, (std::vector<std::string>{"open Hero_walk.quillmere", "navigate /art/heroes"}));
    EXPECT_EQ(List().SelectedIndexes(), std::vector<int32_t>{0});
}

TEST_F(ProjectPanelTest, ADoubleClickOnEmptySpaceOpensNothing)
{
    // Seven entries in three columns: the grid's last row has two empty cells after the last one.
    Panel.SetFolder("/art", SampleEntries());
    Press(1);
    // Moving one column right of the centre of entry 6 (row 2, column 0) lands on the cell where
    // index 7 would be.
    const QPoint empty = CentreOf(6) + QPoint(CentreOf(1).x() - CentreOf(0).x(), 0);
    ASSERT_EQ(List().IndexAt(empty.x(), empty.y()), -1);
    QTest::mouseClick(&List(), Qt::LeftButton, {}, empty);
    QTest::mouseDClick(&List(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(Events, std::vector<std::string>{});
}

TEST_F(ProjectPanelTest, ContextMenuEnablesWhatTheSelectionAllows)
{
    Panel.SetFolder("/art", SampleEntries());
    // Reads the enabled state of every menu action in order and hides the menu the right press
    // opened, so each check starts with it closed.
    const auto enabled = [this] {
        std::vector<bool> states;
        for (QAction* action : Panel.ContextMenu()->actions()) states.push_back(action->isEnabled());
        Panel.ContextMenu()->hide();
        return states;
    };
    Press(5, {}, Qt::RightButton);  // one .hex palette
    EXPECT_EQ(List().SelectedIndexes(), std::vector<int32_t>{5});
    // A single palette enables only the first and last of the five actions.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, true}));
    Press(1);
    Press(2, Qt::ControlModifier);
    // A right press on an item already in the selection keeps the whole selection instead of
    // replacing it.
    Press(2, {}, Qt::RightButton);  // on one of two selected projects: both stay
    EXPECT_EQ(List().SelectedIndexes(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, false}));
    ASSERT_EQ(Panel.ContextMenu()->actions().size(), 5);
    EXPECT_EQ(Panel.ContextMenu()->actions()[1]->text().toStdString(), "Riesporta le destinazioni");
    Panel.ContextMenu()->actions()[1]->trigger();
    EXPECT_EQ(Events.back(), "action 1 x2");
    // Right press on empty space: no menu, nothing selected.
    Events.clear();
    // Nothing is logged because the empty cell neither opens a menu whose action could fire nor
    // changes any callback.
    QTest::mouseClick(&List(), Qt::RightButton, {}, QPoint(250, 200));
    EXPECT_TRUE(Events.empty());
}

TEST_F(ProjectPanelTest, FilterWhileTypingKeepsMatchesAndSurvivesARefreshOfTheSameFolderHoweverSpelt)
{
    Panel.SetFolder("/art", SampleEntries());
    // The filter ignores case and the trailing space: "heroes", "Hero_walk" and "superhero" match
    // while "villain.png" does not, yet the edit keeps the text as typed.
    QTest::keyClicks(Panel.FilterEdit(), "HERO ");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"heroes", "Hero_walk.quillmere", "superhero.png"}));
    Panel.SetFolder("/art", SampleEntries());
    EXPECT_EQ(Panel.FilterEdit()->text().toStdString(), "HERO ");
    EXPECT_EQ(Shown().size(), 3u);
    // The same folder spelt otherwise is no other folder.
    Panel.SetFolder("/art/", SampleEntries());
    Panel.SetFolder("//art/.", SampleEntries());
    EXPECT_EQ(Panel.FilterEdit()->text().toStdString(), "HERO ");
    // A different folder clears the filter and shows all seven entries again.
    Panel.SetFolder("/other", SampleEntries());
    EXPECT_TRUE(Panel.FilterEdit()->text().isEmpty());
    EXPECT_EQ(Shown().size(), 7u);
}

TEST_F(ProjectPanelTest, AsksOnlyForMissingThumbnailsAndForgetsOldOnes)
{
    const std::vector<TProjectEntry> entries = SampleEntries();
    Panel.SetFolder("/art", entries);
    ASSERT_EQ(Requested.size(), 1u);
    // Six of the seven entries are files; the folder is never asked for a picture.
    EXPECT_EQ(Requested[0].size(), 6u);  // every file, no folder
    TRgbaImage red(8, 8);
    // 64 pixels for the 8 x 8 image, each opaque red in the 0xAARRGGBB layout QColor reads back as
    // (255, 0, 0).
    red.Pixels.assign(64, 0xFFFF0000u);
    Panel.SetThumbnail(entries[3].Key(), red, true);
    // A false result records a failure for this key, which also keeps it out of later requests.
    Panel.SetThumbnail(entries[1].Key(), TRgbaImage(1, 1), false);
    Panel.SetFolder("/art", entries);
    // Only the four files with neither a picture nor a failure mark are asked for, in list order,
    // even though they were already asked in the first request.
    EXPECT_EQ(Requested[1], (std::vector<std::string>{"a_very_long_name_that_cannot_fit_in_one_cell.quillmere",
                                                      "tiles.aseprite", "colours.hex", "villain.png"}));
    // The delivered thumbnail is drawn, scaled by a whole factor (8 x 8 becomes 64 x 64).
    QApplication::processEvents();
    const QImage shot = List().grab().toImage();
    // The offset (50, 36) from the cell's top left lands inside the scaled 64 x 64 picture of
    // entry 3.
    const QPointF box = List().ItemRect(3).topLeft() + QPointF(50, 36);
    EXPECT_EQ(shot.pixelColor(box.toPoint()), QColor(255, 0, 0));
    // A rewritten file has a new key: its old picture and the failure mark go.
    std::vector<TProjectEntry> rewritten = entries;
    // Changing Size for entry 1 and Time for entry 3 gives them new keys.
    rewritten[1].Size = 101;
    rewritten[3].Time += 1;
    Panel.SetFolder("/art", rewritten);
    EXPECT_FALSE(List().HasThumbnail(entries[3].Key()));
    EXPECT_FALSE(List().HasThumbnail(entries[1].Key()));
    // Six again: the four still unanswered files plus the two rewritten ones under their new keys.
    EXPECT_EQ(Requested[2].size(), 6u);
}

TEST_F(ProjectPanelTest, BreadcrumbElidesTheStartAndNavigatesToAncestors)
{
    Panel.SetFolder("/home/artist/projects/game", {});
    Panel.Trail()->repaint();
    EXPECT_FALSE(Panel.TrailElided());
    // Five crumbs ("/", home, artist, projects, game) give four hits, since the current folder
    // itself is not clickable.
    ASSERT_EQ(Panel.TrailHits().size(), 4u);
    EXPECT_EQ(Panel.TrailHits()[0].second, "/");
    QTest::mouseClick(Panel.Trail(), Qt::LeftButton, {}, Panel.TrailHits()[2].first.center().toPoint());
    EXPECT_EQ(Events, std::vector<std::string>{"navigate /home/artist"});
    // A long path keeps the current folder and the last ancestors that fit.
    Panel.SetFolder("/home/artist/a_rather_long_folder_name/another_long_folder_name/sprites_of_the_hero", {});
    Panel.Trail()->repaint();
    EXPECT_TRUE(Panel.TrailElided());
    // Every remaining hit box must end inside the breadcrumb's width after elision.
    for (const auto& [box, path] : Panel.TrailHits()) EXPECT_LE(box.right(), Panel.Trail()->width());
    // The current folder alone wider than the breadcrumb: shown, cut at the right edge, not clickable.
    Panel.SetFolder("/art/" + std::string(80, 'x'), {});
    Panel.Trail()->repaint();
    EXPECT_TRUE(Panel.TrailElided());
    EXPECT_TRUE(Panel.TrailHits().empty());
    Events.clear();
    // A click where the cut current folder is drawn raises nothing, since it has no hit box.
    QTest::mouseClick(Panel.Trail(), Qt::LeftButton, {}, QPoint(Panel.Trail()->width() - 4, 10));
    EXPECT_TRUE(Events.empty());
}

TEST_F(ProjectPanelTest, HeaderButtonsRaiseTheirEvents)
{
    const std::vector<QToolButton*>& buttons = Panel.HeaderButtons();
    ASSERT_EQ(buttons.size(), 4u);
    // Checks the buttons are laid out left to right in the order the indexes below assume.
    for (size_t i = 1; i < buttons.size(); ++i) EXPECT_LT(buttons[i - 1]->x(), buttons[i]->x());
    EXPECT_EQ(buttons[0]->toolTip().toStdString(), "Scegli cartella");
    // With no recent folders the first button skips its menu and raises the choose event at once.
    QTest::mouseClick(buttons[0], Qt::LeftButton);  // no remembered folder: straight to the chooser
    EXPECT_FALSE(Panel.FolderMenu()->isVisible());
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    EXPECT_EQ(Events, (std::vector<std::string>{"choose", "refresh", "close"}));
    Events.clear();
    // The view button shows the mode it would switch to: list while the grid is shown, grid while
    // the list is shown.
    EXPECT_EQ(Panel.ViewButtonIcon()->GetIcon(), TIconId::ViewList);
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    EXPECT_EQ(Panel.GetViewMode(), TProjectViewMode::List);
    EXPECT_EQ(Panel.ViewButtonIcon()->GetIcon(), TIconId::Grid);
    Panel.SetViewMode(TProjectViewMode::Grid);
    // Exactly one mode event is logged across the button click and the SetViewMode call.
    EXPECT_EQ(Events, std::vector<std::string>{"mode"});
    // With remembered folders the button opens a menu of them and the chooser.
    Events.clear();
    Panel.SetRecentFolders({"/art", "/games"});
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    const QList<QAction*> items = Panel.FolderMenu()->actions();
    // The four items are the two recent folders, a separator and the chooser entry, so index 1 is
    // "/games".
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1]->text().toStdString(), "/games");
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text().toStdString(), "Scegli cartella\u2026");
    items[1]->trigger();
    Panel.FolderMenu()->hide();
    EXPECT_EQ(Events, std::vector<std::string>{"navigate /games"});
}

TEST_F(ProjectPanelTest, GripDragChangesTheWidthWithinLimits)
{
    const int y = 300;
    QWidget host;
    // A wide host lets the panel grow up to its maximum while dragged.
    Panel.setParent(&host);
    host.resize(1400, 600);
    Panel.setGeometry(0, 0, 240, 600);
    host.show();
    QApplication::processEvents();
    const QPoint grip(Panel.width() - 3, y);
    // The grip covers the last few pixels of the panel: 3 from the right edge is in it, 7 is not.
    EXPECT_TRUE(Panel.InResizeGrip(grip.x()));
    EXPECT_FALSE(Panel.InResizeGrip(Panel.width() - 7));
    QTest::mousePress(&Panel, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&Panel, QPoint(grip.x() + 40, y));
    // The width follows the drag one for one: 240 plus 40 gives 280.
    EXPECT_EQ(Panel.width(), 280);
    QTest::mouseMove(&Panel, QPoint(grip.x() - 500, y));
    EXPECT_EQ(Panel.width(), TProjectPanel::kMinWidth);
    QTest::mouseMove(&Panel, QPoint(grip.x() + 1000, y));
    EXPECT_EQ(Panel.width(), TProjectPanel::kMaxWidth);
    QTest::mouseRelease(&Panel, Qt::LeftButton, {}, QPoint(grip.x() + 1000, y));
    QTest::mouseMove(&Panel, QPoint(100, y));
    // Once released, mouse moves no longer resize the panel.
    EXPECT_EQ(Panel.width(), TProjectPanel::kMaxWidth);
    // Detaching before the local host is destroyed keeps the host from deleting the fixture's
    // Panel member as its child.
    Panel.setParent(nullptr);
}

TEST_F(ProjectPanelTest, OpenAndModifiedMarksComeFromTheOwner)
{
    Panel.SetViewMode(TProjectViewMode::List);
    Panel.SetFolder("/art", SampleEntries());
    std::vector<std::string> asked;
    // The callback is set after SetFolder, so no state is asked for until RefreshStates runs.
    Panel.SetOnQueryState([&](const std::string& APath, bool& AOpen, bool& AModified) {
        asked.push_back(APath);
        AOpen = APath == "/art/Hero_walk.quillmere";
        AModified = AOpen;
    });
    // Asks the owner about each file again and repaints the marks from the answers.
    Panel.RefreshStates();
    const QImage shot = List().grab().toImage();
    EXPECT_EQ(asked.size(), 6u);  // every file, no folder
    // The open mark: a filled circle at the row's right end in the accent colour.
    const QPoint mark = List().ItemRect(1).topRight().toPoint() + QPoint(-8, 14);
    EXPECT_EQ(shot.pixelColor(mark).rgb(), QColor::fromRgba(Theme->GetTokens().Colors.AccentFg).rgb());
    const QPoint noMark = List().ItemRect(3).topRight().toPoint() + QPoint(-8, 14);
    EXPECT_NE(shot.pixelColor(noMark).rgb(), QColor::fromRgba(Theme->GetTokens().Colors.AccentFg).rgb());
}

} // namespace
