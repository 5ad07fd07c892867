#include "MainWindowTestUtils.h"
#include "support/ScopedEnv.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/UProjectPart.h"

#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include "algorithms/UPngWriter.h"
#include "files/UProjectFile.h"
#include "files/UThumbnailLoader.h"
#include "model/UExportTargets.h"
#include "model/UPalette.h"
#include "operations/UPaletteFiles.h"
#include "shell/UPreferences.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UShellOpen.h"
#include "views/UProjectFileList.h"
#include "views/UProjectPanel.h"
#include "views/UToolbox.h"

namespace qm {
namespace {

using test::TMainWindowTest;
using test::WithModal;
using test::WriteProject;
namespace fs = std::filesystem;

class ProjectCommands : public TMainWindowTest {
protected:
    void StartWithPanel(bool ACapture = true)
    {
        StartForm(ACapture);
        Form->show();
        Panel = Project().ProjectPanel();
        ASSERT_NE(Panel, nullptr);
        ASSERT_TRUE(Panel->isHidden());
    }
    TProjectPart& Project() const { return test::PartOf<TProjectPart>(*Form); }
    QAction* MenuItem() { return test::FindMenuAction(*Form, "Finestra/Cartella di progetto"); }
    int IndexOf(const std::string& AName)
    {
        const auto& entries = Panel->List()->Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Name == AName) return static_cast<int>(i);
        return -1;
    }
    QPoint CentreOf(const std::string& AName)
    {
        const int index = IndexOf(AName);
        EXPECT_GE(index, 0) << AName;
        return Panel->List()->ItemRect(index).center().toPoint();
    }
    void DoubleClick(const std::string& AName)
    {
        QTest::mouseClick(Panel->List(), Qt::LeftButton, {}, CentreOf(AName));
        QTest::mouseDClick(Panel->List(), Qt::LeftButton, {}, CentreOf(AName));
    }
    // Selects the names (Ctrl for all but the first) and chooses a context item by its action.
    void ContextAction(const std::vector<std::string>& ANames, TProjectAction AAction)
    {
        for (size_t i = 0; i < ANames.size(); ++i)
            QTest::mouseClick(Panel->List(), Qt::LeftButton, i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              CentreOf(ANames[i]));
        QTest::mouseClick(Panel->List(), Qt::RightButton, {}, CentreOf(ANames.front()));
        QMenu* menu = Panel->ContextMenu();
        menu->hide();
        for (QAction* item : menu->actions())
            if (item->data().toInt() == static_cast<int>(AAction)) {
                ASSERT_TRUE(item->isEnabled());
                item->trigger();
                return;
            }
        FAIL() << "no such item";
    }
    TProjectPanel* Panel = nullptr;
};

TEST_F(ProjectCommands, TheMenuItemShowsThePanelBesideTheToolsAndRemembersWidthAndMode)
{
    StartWithPanel();
    QAction* item = MenuItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Panel->isVisible());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Form->Preferences().ProjectPanelVisible);
    EXPECT_EQ(Panel->width(), 240);
    // Right of the tool column, whose width follows the tools the document kind shows.
    EXPECT_EQ(Panel->mapTo(Form.get(), QPoint(0, 0)).x(),
              Form->ToolPanel()->mapTo(Form.get(), QPoint(0, 0)).x() + Form->ToolPanel()->width());
    QTest::mouseClick(Panel->ViewButton(), Qt::LeftButton);
    EXPECT_TRUE(Form->Preferences().ProjectPanelList);
    Panel->resize(300, Panel->height());
    // The panel's own close button hides it; width and mode come back with it.
    QTest::mouseClick(Panel->HeaderButtons().back(), Qt::LeftButton);
    EXPECT_TRUE(Panel->isHidden());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Form->Preferences().ProjectPanelVisible);
    EXPECT_EQ(Form->Preferences().ProjectPanelWidth, 300);
    Panel->SetViewMode(TProjectViewMode::Grid);
    item->trigger();
    EXPECT_EQ(Panel->width(), 300);
    EXPECT_EQ(Panel->GetViewMode(), TProjectViewMode::List);
}

TEST_F(ProjectCommands, FolderChoiceIsRememberedAndAMissingFolderIsReported)
{
    StartWithPanel();
    fs::create_directories(Folder / "art" / "heroes");
    WriteProject(File("art/hero.quillmere"));
    Project().SetProjectPanelVisible(true);
    WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, (Folder / "art").string()); },
              [&] { QTest::mouseClick(Panel->HeaderButtons().front(), Qt::LeftButton); });
    EXPECT_EQ(Form->Preferences().ProjectFolder, (Folder / "art").string());
    EXPECT_EQ(Form->Preferences().ProjectFolders, std::vector<std::string>{(Folder / "art").string()});
    EXPECT_EQ(Panel->Folder(), (Folder / "art").string());
    ASSERT_EQ(Panel->List()->Entries().size(), 2u);
    // Opening the sub-folder navigates there; the trailing "/" is not stored.
    DoubleClick("heroes");
    EXPECT_EQ(Form->Preferences().ProjectFolder, (Folder / "art" / "heroes").string());
    Project().SetProjectFolder((Folder / "art").string() + "/");
    EXPECT_EQ(Form->Preferences().ProjectFolder, (Folder / "art").string());
    EXPECT_EQ(Form->Preferences().ProjectFolders.size(), 2u);
    Project().SetProjectFolder("/");
    EXPECT_EQ(Form->Preferences().ProjectFolder, "/");
    // The file dialogs start in the project folder while the document has no file.
    Project().SetProjectFolder((Folder / "art").string());
    EXPECT_EQ(Form->DefaultDialogFolder(), (Folder / "art").string());
    fs::remove_all(Folder / "art");
    Project().RefreshProjectPanel();
    EXPECT_EQ(Status(), "La cartella di progetto non esiste più: " + (Folder / "art").string());
    EXPECT_TRUE(Panel->List()->Entries().empty());
    EXPECT_EQ(Form->DefaultDialogFolder(), "");
}

// The file dialogs of a document that was never saved, with no project folder, start in the
// user's documents folder (the home folder without one), not in the folder an earlier dialog of
// any kind was left in: after a script was opened from the personal scripts folder, "Salva con
// nome…" and the other document dialogs do not offer the scripts folder. A project folder that
// is there, and later the document's own folder, still come first.
TEST_F(ProjectCommands, DocumentDialogsStartInTheDocumentsFolderNotWhereTheLastDialogWasLeft)
{
    const fs::path documents = Folder / "Documents";
    fs::create_directory(documents);
    const test::TScopedEnv documentsVariable("XDG_DOCUMENTS_DIR", documents.string());
    StartWithPanel();
    ASSERT_TRUE(Form->Preferences().ProjectFolder.empty());
    // The personal scripts folder (the library leaves it unset in capture mode).
    const std::string scripts = (fs::path(TPreferences::DefaultFolder()) / "scripts").string();
    fs::create_directories(scripts);
    const std::string script = scripts + "/mine.lua";
    std::ofstream(script) << "-- mine";
    EXPECT_EQ(WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, script); },
                        [&] { return ChooseOpenFile(Form.get(), "", scripts); }),
              script);
    fs::remove(script);

    const auto startsIn = test::FileDialogStartFolder;
    const auto menu = [&](const char* APath) {
        return [this, APath] {
            QAction* action = test::FindMenuAction(*Form, APath);
            ASSERT_TRUE(action && action->isEnabled()) << APath;
            action->trigger();
        };
    };
    const std::vector<std::pair<std::string, std::function<void()>>> roads = {
        {"Salva con nome", menu("File/Salva con nome…")},
        {"Apri", menu("File/Apri…")},
        {"Importa PNG", menu("File/Importa/Immagine PNG…")},
        {"Esporta PNG", menu("File/Esporta PNG…")},
        {"Esporta PNG indicizzato", menu("File/Esporta PNG indicizzato…")},
        {"Cartella di progetto", [&] { Project().ProjectChooseFolder(); }},
    };
    for (const auto& [name, road] : roads) {
        SCOPED_TRACE(name);
        EXPECT_EQ(startsIn(road), documents.string());
    }
    // No documents folder: the home folder.
    fs::remove(documents);
    {
        const fs::path home = Folder / "home";
        fs::create_directory(home);
        const test::TScopedEnv homeVariable("HOME", home.string());
        EXPECT_EQ(startsIn(menu("File/Salva con nome…")), home.string());
    }
    // A project folder that is there comes first, and the document's own folder before it.
    fs::create_directory(Folder / "art");
    Project().SetProjectFolder((Folder / "art").string());
    EXPECT_EQ(startsIn(menu("File/Salva con nome…")), (Folder / "art").string());
    fs::create_directory(Folder / "saved");
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("saved/x.quillmere")));
    EXPECT_EQ(startsIn(menu("File/Apri…")), (Folder / "saved").string());
}

TEST_F(ProjectCommands, ThumbnailsArriveFromTheWorkerAndDamagedFilesKeepTheirIcon)
{
    StartWithPanel();
    WriteProject(File("hero.quillmere"));
    test::WriteBytes(Folder / "broken.png", "\x89PNG\r\n\x1a\nnothing");
    test::WriteBytes(Folder / "broken.quillmere", "{\"version\": 9, \"layers\": [");
    Project().SetProjectPanelVisible(true);
    EXPECT_EQ(Project().ThumbLoader(), nullptr);  // no folder, nothing to render
    Project().SetProjectFolder(Folder.string());
    TThumbnailLoader* loader = Project().ThumbLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->MaxSize(), 64);
    const auto& entries = Panel->List()->Entries();
    ASSERT_EQ(entries.size(), 3u);
    // The worker delivers through the event loop.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(entries.begin(), entries.end(), [&](const TProjectEntry& AEntry) {
                return Panel->List()->HasThumbnail(AEntry.Key());
            });
        },
        20000));
    EXPECT_TRUE(Panel->List()->HasFailed(entries[0].Key()));   // broken.png
    EXPECT_TRUE(Panel->List()->HasFailed(entries[1].Key()));   // broken.quillmere
    EXPECT_FALSE(Panel->List()->HasFailed(entries[2].Key()));  // hero.quillmere
    EXPECT_EQ(Panel->List()->ThumbnailCount(), 1u);
    // A later listing reuses the loader; hiding the panel frees it.
    Project().RefreshProjectPanel();
    EXPECT_EQ(Project().ThumbLoader(), loader);
    Project().SetProjectPanelVisible(false);
    EXPECT_EQ(Project().ThumbLoader(), nullptr);
}

// The worker is ended before the panel it reports to goes: closing the window in the middle of a
// fill neither waits for the rest nor lets a delivery reach a freed panel.
TEST_F(ProjectCommands, ClosingTheWindowDuringAThumbnailFillEndsTheWorkerFirst)
{
    StartWithPanel();
    for (int i = 0; i < 80; ++i) WriteProject(File("sprite" + std::to_string(i) + ".quillmere"));
    Project().SetProjectPanelVisible(true);
    Project().SetProjectFolder(Folder.string());
    ASSERT_NE(Project().ThumbLoader(), nullptr);
    ASSERT_EQ(Panel->List()->Entries().size(), 80u);
    Form.reset();
    QCoreApplication::processEvents();
}

TEST_F(ProjectCommands, OpeningEntriesFollowsTheirKind)
{
    StartWithPanel();
    WriteProject(File("hero.quillmere"));
    {
        std::ofstream png(File("tree.png"), std::ios::binary);
        const std::vector<TAlphaColor> pixels(6, 0xFF00FF00u);
        WritePngRgba(png, 3, 2, pixels);
    }
    TPalette palette;
    for (uint32_t i = 0; i < 3; ++i) palette.Add(0xFF102030u + i, "");
    palette.Add(0xFFFFFFFFu, "");
    SavePaletteFile(File("RAMP.GPL"), palette, {});
    SavePaletteFile(File("ramp.hex"), palette, {});
    Project().SetProjectFolder(Folder.string());
    Project().SetProjectPanelVisible(true);
    DoubleClick("hero.quillmere");
    ASSERT_EQ(Form->Sessions().size(), 1u);  // it took the place of the blank document
    EXPECT_EQ(Form->FileName(), File("hero.quillmere"));
    DoubleClick("hero.quillmere");  // already open: its tab again, no second one
    EXPECT_EQ(Form->Sessions().size(), 1u);
    // A picture is imported as a new document (after the import's own question).
    WithModal([](QDialog& ADialog) { ADialog.accept(); }, [&] { DoubleClick("tree.png"); });
    ASSERT_EQ(Form->Sessions().size(), 2u);
    EXPECT_EQ(Form->Document()->Width(), 3);
    EXPECT_TRUE(Form->FileName().empty());
    // A .hex palette is applied through the palette command, one undo step.
    const int32_t before = Form->Document()->Palette().Count();
    WithModal([](QDialog& ADialog) { ADialog.accept(); }, [&] { DoubleClick("ramp.hex"); });
    EXPECT_EQ(Form->Document()->Palette().Count(), 4);
    EXPECT_EQ(Form->History()->UndoDescription(), "Applica la palette");
    Form->ActUndo();
    EXPECT_EQ(Form->Document()->Palette().Count(), before);
    EXPECT_FALSE(Form->Document()->Palette().Linked());
    // A .GPL palette asks before linking; cancelling changes nothing.
    WithModal([](QDialog& ADialog) { ADialog.reject(); }, [&] { DoubleClick("RAMP.GPL"); });
    EXPECT_FALSE(Form->Document()->Palette().Linked());
    // The link's own question (which colours count) follows; both are answered with OK.
    const test::TModalAct ok = [](QDialog& ADialog) { ADialog.accept(); };
    test::AnswerModals({ok, ok}, [&] { DoubleClick("RAMP.GPL"); });
    EXPECT_TRUE(Form->Document()->Palette().Linked());
    EXPECT_EQ(Form->Document()->Palette().LinkPath(), File("RAMP.GPL"));
}

TEST_F(ProjectCommands, ReexportRunsTheProjectsOfTheSelectionAndSkipsOtherKinds)
{
    StartWithPanel();
    WriteProject(File("a.quillmere"), {File("out/a.png")});
    WriteProject(File("b.quillmere"), {File("out/b.png")});
    fs::create_directories(Folder / "out");
    test::WriteBytes(Folder / "c.png", test::ReadBytes(Folder / "a.quillmere"));  // not even a picture
    Project().SetProjectFolder(Folder.string());
    Project().SetProjectPanelVisible(true);
    ContextAction({"a.quillmere", "b.quillmere", "c.png"}, TProjectAction::Reexport);
    EXPECT_TRUE(fs::exists(Folder / "out" / "a.png"));
    EXPECT_TRUE(fs::exists(Folder / "out" / "b.png"));
    EXPECT_EQ(Status(), "b.quillmere: 1 export aggiornato, 0 non riusciti");
    EXPECT_EQ(Form->Sessions().size(), 1u);  // re-exported without opening
    // The listing was refreshed: the output folder shows up.
    EXPECT_GE(IndexOf("out"), 0);
}

TEST_F(ProjectCommands, ReexportHoldsTargetsOutsideTheProjectFolderWhetherTheFileIsOpenOrNot)
{
    StartWithPanel();
    fs::create_directories(Folder / "project");
    fs::create_directories(Folder / "elsewhere");
    const fs::path victim = Folder / "elsewhere" / "victim.png";
    test::WriteBytes(victim, "the user's own file");
    WriteProject(File("project/closed.quillmere"), {File("project/inside.png"), File("project/../elsewhere/victim.png")});
    WriteProject(File("project/open.quillmere"), {File("project/../elsewhere/victim.png")});
    Project().SetProjectFolder((Folder / "project").string());
    Project().SetProjectPanelVisible(true);

    ContextAction({"closed.quillmere"}, TProjectAction::Reexport);
    EXPECT_TRUE(fs::exists(Folder / "project" / "inside.png"));
    EXPECT_EQ(test::ReadBytes(victim), "the user's own file");
    EXPECT_EQ(Status(), "closed.quillmere: 1 export aggiornato, 0 non riusciti · "
                        "1 export fuori dalla cartella del progetto non eseguito");

    // Open in a tab, with nothing but the held target: only the note, from the panel and the menu.
    Form->OpenFile(File("project/open.quillmere"));
    ContextAction({"open.quillmere"}, TProjectAction::Reexport);
    EXPECT_EQ(Status(), "1 export fuori dalla cartella del progetto non eseguito");
    test::FindMenuAction(*Form, "File/Riesporta tutto")->trigger();
    EXPECT_EQ(Status(), "1 export fuori dalla cartella del progetto non eseguito");
    EXPECT_EQ(test::ReadBytes(victim), "the user's own file");
}

TEST_F(ProjectCommands, RevealAsksTheFileManagerForExactlyOneFile)
{
    StartWithPanel();
    WriteProject(File("a quillmere; rm -rf x.quillmere"));
    WriteProject(File("b.quillmere"));
    std::vector<std::string> shown;
    SetFileManagerCaller([&](const std::string& AUrl, const std::function<void(bool)>& AAnswer) {
        shown.push_back(AUrl);
        AAnswer(true);
    });
    Project().SetProjectFolder(Folder.string());
    Project().SetProjectPanelVisible(true);
    ContextAction({"a quillmere; rm -rf x.quillmere"}, TProjectAction::Reveal);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(QUrl(QString::fromStdString(shown[0])).toLocalFile().toStdString(), File("a quillmere; rm -rf x.quillmere"));
    // With two entries the item is disabled and the command does nothing.
    Project().ProjectAction(TProjectAction::Reveal, Panel->List()->Entries());
    EXPECT_EQ(shown.size(), 1u);
    // Neither the file manager nor the folder opener answering is an error the user sees.
    SetFileManagerCaller([](const std::string&, const std::function<void(bool)>& AAnswer) { AAnswer(false); });
    SetUrlOpener([](const std::string&) { return false; });
    ContextAction({"b.quillmere"}, TProjectAction::Reveal);
    EXPECT_EQ(Status(), "Impossibile aprire la cartella del sistema");
    SetFileManagerCaller({});
    SetUrlOpener({});
}

TEST_F(ProjectCommands, RevealLeavesTheWindowFreeUntilTheFileManagerAnswers)
{
    StartWithPanel();
    WriteProject(File("a.quillmere"));
    std::function<void(bool)> answer;
    SetFileManagerCaller([&](const std::string&, const std::function<void(bool)>& AAnswer) { answer = AAnswer; });
    SetUrlOpener([](const std::string&) { return false; });
    Project().SetProjectFolder(Folder.string());
    Project().SetProjectPanelVisible(true);
    ContextAction({"a.quillmere"}, TProjectAction::Reveal);
    // The command is over and the window free while the file manager has not answered.
    ASSERT_TRUE(answer);
    EXPECT_NE(Status(), "Impossibile aprire la cartella del sistema");
    // No file manager and no folder opener: that is told once the answer comes.
    answer(false);
    EXPECT_EQ(Status(), "Impossibile aprire la cartella del sistema");
    SetFileManagerCaller({});
    SetUrlOpener({});
}

TEST_F(ProjectCommands, OpenAndModifiedMarksFollowTheTabs)
{
    StartWithPanel();
    WriteProject(File("a.quillmere"));
    WriteProject(File("b.quillmere"));
    Project().SetProjectFolder(Folder.string());
    Project().SetProjectPanelVisible(true);
    Form->OpenFile(File("a.quillmere"));
    test::EditActive(*Form);
    bool open = false, modified = false;
    Project().ProjectQueryState(File("a.quillmere"), open, modified);
    EXPECT_TRUE(open);
    EXPECT_TRUE(modified);
    Project().ProjectQueryState(File("b.quillmere"), open, modified);
    EXPECT_FALSE(open);
    EXPECT_FALSE(modified);
}

TEST_F(ProjectCommands, BatchActionHandsTheProjectFilesToTheBatchWindow)
{
    StartWithPanel();
    WriteProject(File("a.quillmere"));
    WriteProject(File("b.quillmere"));
    WriteProject(File("c.png"));
    Project().SetProjectFolder(Folder.string());
    Project().SetProjectPanelVisible(true);
    QStringList listed;
    WithModal(
        [&](QDialog& ADialog) {
            for (QListWidget* list : ADialog.findChildren<QListWidget*>())
                for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
            ADialog.reject();
        },
        [&] { ContextAction({"a.quillmere", "c.png", "b.quillmere"}, TProjectAction::Batch); });
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].contains("a.quillmere"));
    EXPECT_TRUE(listed[1].contains("b.quillmere"));
}

TEST_F(ProjectCommands, TheSavedStateShowsThePanelAtStartAndActivationRefreshesIt)
{
    ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    fs::create_directories(Folder / "art");
    WriteProject(File("art/a.quillmere"));
    {
        StartWithPanel(false);
        Project().SetProjectFolder((Folder / "art").string());
        Project().SetProjectPanelVisible(true);
        QTest::mouseClick(Panel->ViewButton(), Qt::LeftButton);
        Panel->resize(333, Panel->height());
        Form->close();
        Form.reset();
    }
    StartForm(false);
    Panel = Project().ProjectPanel();
    EXPECT_FALSE(Panel->isHidden());
    EXPECT_EQ(Panel->width(), 333);
    EXPECT_EQ(Panel->GetViewMode(), TProjectViewMode::List);
    EXPECT_EQ(Panel->Folder(), (Folder / "art").string());
    ASSERT_EQ(Panel->List()->Entries().size(), 1u);
    WriteProject(File("art/b.quillmere"));
    Form->FormActivate();
    EXPECT_EQ(Panel->List()->Entries().size(), 2u);
    Form->close();
}

} // namespace
} // namespace qm
