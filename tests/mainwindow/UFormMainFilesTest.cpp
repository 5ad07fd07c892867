// The window's file commands, close query and crash handling on a real window.

#include "FailingWrite.h"
#include "HandOffTestUtils.h"
#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UExportTargetsPart.h"
#include "mainwindow/parts/UFilesPart.h"
#include "shell/UOpenPaths.h"

#include "export/UFrameImages.h"
#include "files/UAsepriteWriter.h"
#include "files/UAutosaveWriter.h"
#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "mainwindow/UWindowAutosave.h"
#include "model/UCoreTypes.h"
#include "model/UExportTargets.h"
#include "model/UTileset.h"
#include "shell/UPreferences.h"
#include "shell/ui/USingleInstanceWin.h"
#include "views/UDocumentTabs.h"
#include "views/UPixelCanvasView.h"
#include "views/UFormSaveChanges.h"
#include "ModalTestUtils.h"
#include "algorithms/UPngWriter.h"
#include "files/ui/UFormSheetImport.h"
#include "tilegen/SampleTestSupport.h"
#include "tilegen/ui/UFormFromSample.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qm {
namespace {

using test::AnswerModals;
using test::Click;
using test::FindMenuAction;
using test::HandOver;
using test::IslandSamplePicture;
using test::TMainWindowTest;
using test::WithModal;
using test::WriteProject;
namespace fs = std::filesystem;

// Collects the entries of one folder, not its subfolders, whose last extension equals AExtension,
// dot included: ".txt" matches "crash-a.txt" and "a.tar.txt", while "txt" would match nothing. The
// result is in the folder's listing order, which is unsorted.
std::vector<fs::path> FilesIn(const fs::path& AFolder, const std::string& AExtension)
{
    std::vector<fs::path> files;
    // The error_code overload of directory_iterator does not throw: a folder that is missing or
    // cannot be read ends the loop at once, so the result is simply empty, which the crash tests
    // rely on before any log exists.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(AFolder, error))
        if (entry.path().extension() == AExtension) files.push_back(entry.path());
    return files;
}

// Adds nothing to TMainWindowTest; every test below builds its window with StartForm and reads the
// status line through Status().
class FormMainFiles : public TMainWindowTest {};

TEST_F(FormMainFiles, SaveAsWritesTheProjectAndMarksTheDocumentSaved)
{
    StartForm(true);
    // The edit names the palette, so reading the file back at the end proves that this edit, and
    // not the blank start, reached the disk.
    test::EditActive(*Form, "saved palette");
    ASSERT_TRUE(Form->ActiveSession()->Modified());
    const std::string path = File("drawing.quillmere");
    // WithModal answers the file dialog that SaveAs opens with the chosen path and hands back
    // SaveAs's own result.
    const bool saved =
        WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, path); },
                  [&] { return test::PartOf<TFilesPart>(*Form).SaveAs(); });
    ASSERT_TRUE(saved);
    EXPECT_FALSE(Form->ActiveSession()->Modified());
    EXPECT_EQ(Form->FileName(), path);
    EXPECT_EQ(Form->ActiveSession()->FileName(), path);
    EXPECT_EQ(Status(), "Salvato in " + path);
    EXPECT_EQ(LoadProjectFile(path)->Palette().Name(), "saved palette");
    // Once the save has succeeded, nothing that TemporaryNames counts as a temporary file remains
    // beside the project.
    EXPECT_TRUE(test::TemporaryNames(fs::path(path).parent_path()).empty());
}

TEST_F(FormMainFiles, SaveOfANeverSavedDocumentAsksWhereAndCancellingChangesNothing)
{
    StartForm(true);
    test::EditActive(*Form);
    // Rejecting the file dialog that ActSave opens for an untitled document is the user
    // cancelling; the lambda returns 0 only to give WithModal a value.
    WithModal([](QDialog& ADialog) { ADialog.reject(); }, [&] {
        test::PartOf<TFilesPart>(*Form).ActSave();
        return 0;
    });
    // Cancelling neither clears the modified mark nor gives the window a file name.
    EXPECT_TRUE(Form->ActiveSession()->Modified());
    EXPECT_TRUE(Form->FileName().empty());
}

TEST_F(FormMainFiles, AFailedSaveKeepsTheOldFileAndTheDocumentModifiedAndSaysWhy)
{
    StartForm(true);
    const std::string path = File("kept.quillmere");
    // A first good save gives the bytes that the failed save below must leave untouched.
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(path));
    const std::string before = test::ReadBytes(path);
    test::EditActive(*Form, "not written");
    // A user's file named like an old writer's temporary file stays as it is.
    std::ofstream(path + ".tmp") << "mine";
    {
        // The disk fills up part-way through the new file.
        test::TFileSizeLimit limit(16);
        // While the limit holds, the write stops part-way and SaveTo reports failure; the limit
        // ends with the block, so the second save below fails only because of its missing folder.
        EXPECT_FALSE(test::PartOf<TFilesPart>(*Form).SaveTo(path));
    }
    EXPECT_EQ(Status(), "Impossibile salvare \"" + path + "\": il file supera la dimensione consentita");
    EXPECT_TRUE(Form->ActiveSession()->Modified());
    // The project still holds the bytes of the earlier save: the new content is never written over
    // it.
    EXPECT_EQ(test::ReadBytes(path), before);
    // The only temporary name left is the user's own file: the failed write left none of its own
    // and did not remove the user's.
    EXPECT_EQ(test::TemporaryNames(fs::path(path).parent_path()), std::vector<std::string>{"kept.quillmere.tmp"});
    EXPECT_EQ(test::ReadBytes(path + ".tmp"), "mine");

    // A folder that does not exist is its own reason, and the window keeps the file name of the
    // last good save.
    EXPECT_FALSE(test::PartOf<TFilesPart>(*Form).SaveTo(File("missing-folder/x.quillmere")));
    EXPECT_EQ(Status(), "Impossibile salvare \"" + File("missing-folder/x.quillmere") + "\": la cartella non esiste");
    EXPECT_EQ(Form->FileName(), path);
    EXPECT_TRUE(Form->ActiveSession()->Modified());
}

TEST_F(FormMainFiles, OnlyExistingRegularFilesAreOpened)
{
    StartForm(true);
    // A folder named like a project, which the open must refuse even though its name ends in
    // .quillmere.
    fs::create_directory(File("folder.quillmere"));
    // A FIFO with owner-only access; the ASSERT stops the test if the system will not create it,
    // since the row would then check a missing file instead.
    ASSERT_EQ(::mkfifo(File("pipe.quillmere").c_str(), 0600), 0);
    const struct {
        std::string Path;
        std::string Message;
    } cases[] = {
        {File("folder.quillmere"), "Non è un file che si possa aprire: " + File("folder.quillmere")},
        {File("pipe.quillmere"), "Non è un file che si possa aprire: " + File("pipe.quillmere")},
        {File("gone.quillmere"), "Il file non esiste: " + File("gone.quillmere")},
        {"/dev/zero", "Non è un file che si possa aprire: /dev/zero"},
    };
    // Each refused path leaves the single blank tab in place, and that tab stays untitled, so
    // nothing was opened into it.
    for (const auto& c : cases) {
        Form->OpenFile(c.Path);
        EXPECT_EQ(Status(), c.Message);
        EXPECT_EQ(Form->Sessions().size(), 1u);
        EXPECT_TRUE(Form->ActiveSession()->FileName().empty());
    }
    // The same refusal for files handed over by another launch; the good one still opens.
    WriteProject(File("good.quillmere"));
    // The folder comes first and is refused, yet the list goes on: the good project then takes the
    // blank tab's place, which is why only one title is left.
    test::PartOf<TFilesPart>(*Form).FilesReceived({File("folder.quillmere"), File("good.quillmere")});
    EXPECT_EQ(test::SessionTitles(*Form), std::vector<std::string>{"good"});
}

// Every road that opens a file the user named says which file it could not read: the open (the
// file dialog, the recent files, the command line and a hand-off all come to it) of a project,
// an Aseprite file and a picture, and the export of a closed project. A reason that names the
// file already is left as it is.
TEST_F(FormMainFiles, AFileThatCannotBeReadIsNamedOnEveryRoad)
{
    StartForm(true);
    test::WriteBytes(File("broken.quillmere"), "{}");
    test::WriteBytes(File("broken.aseprite"), "not an Aseprite file");
    test::WriteBytes(File("broken.png"), std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture");
    // Each call returns a closure that holds its own copy of the path, so every row of the table
    // opens the file it names.
    const auto open = [&](const std::string& APath) { return [this, APath] { Form->OpenFile(APath); }; };
    // Path is the file each road reads, Road the way it is reached, and Prefix the wording of that
    // command; the last row reaches a broken project through the re-export of a closed file
    // instead of the open.
    const struct {
        std::string Path;
        std::function<void()> Road;
        std::string Prefix;
    } roads[] = {
        {File("broken.quillmere"), open(File("broken.quillmere")), "Impossibile aprire il file: "},
        {File("broken.aseprite"), open(File("broken.aseprite")), "Impossibile aprire il file: "},
        {File("broken.png"), open(File("broken.png")), "Impossibile importare l'immagine: "},
        {File("broken.quillmere"), [&] { test::PartOf<TExportTargetsPart>(*Form).ReexportClosedFile(File("broken.quillmere")); },
         "Impossibile aprire il file: "},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Path);
        // The status is cleared first, so a message left by the previous row cannot pass this
        // row's check.
        Form->SetStatusMessage("");
        road.Road();
        // The path must follow the prefix at once, and then a space that comes before the reason.
        EXPECT_TRUE(Status().starts_with(road.Prefix + road.Path + " ")) << Status();
        // The status must be longer than prefix, path and space together, so some reason follows
        // them.
        EXPECT_GT(Status().size(), road.Prefix.size() + road.Path.size() + 1) << "and the reason";
        // No failed road adds a tab beside the blank start.
        EXPECT_EQ(Form->Sessions().size(), 1u);
    }
    // After the loop the status is the last row's, the re-export: in the status line the reason
    // follows the path after a single space.
    EXPECT_EQ(Status(), "Impossibile aprire il file: " + File("broken.quillmere") + " Il file non è un progetto Quillmere");
    // A reason that already names the file is kept whole: "/p/a.quillmere: Permission denied"
    // comes after the prefix, and the path is not added a second time.
    EXPECT_EQ(OpenFailureText("Impossibile aprire il file: ", "/p/a.quillmere", "/p/a.quillmere: Permission denied"),
              "Impossibile aprire il file: /p/a.quillmere: Permission denied");
    // A reason that does not name the file goes after the path on a line of its own: prefix, path,
    // a newline, then the reason.
    EXPECT_EQ(OpenFailureText("Impossibile aprire il file: ", "/p/a.quillmere", "Il progetto non ha frame"),
              "Impossibile aprire il file: /p/a.quillmere\nIl progetto non ha frame");
}

// A window that listens for the files of later launches, on a socket in a runtime folder of
// the test's own.
class FormMainHandOff : public TMainWindowTest {
protected:
    // A tileset of 4 x 4 cells in the window's tab, untouched or with one step.
    TSpriteDocument* OpenTileset(bool AEdited)
    {
        // A 16 x 16 static picture; the sheet layout then divides it into the cells that the
        // tileset's map refers to.
        auto tileset = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16);
        tileset->SetSheet(TSheetLayout::Create(4, 4, 4, 4, 0, 0));
        const std::unique_ptr<TTileset> data = TTileset::Create();
        tileset->SetTileset(data.get());
        // OpenDocument takes the document; Form->Document() then returns the document of the
        // active tab, which is this tileset.
        Form->OpenDocument(std::move(tileset), "");
        // One recorded step makes the tab modified, so a file opened later cannot take its place.
        if (AEdited) test::EditActive(*Form);
        return Form->Document();
    }
    // Returns the first session whose document is a tileset, or null when there is none; the tests
    // use it after another file has become the active tab.
    TDocumentSession* TilesetSession() const
    {
        for (const auto& session : Form->Sessions())
            if (session->Document().IsTileset()) return session.get();
        return nullptr;
    }

    // Being a member, the private runtime folder exists before the test body calls
    // StartForm(false), whose window then listens for later launches.
    test::TPrivateRuntimeFolder Runtime;
};

TEST_F(FormMainHandOff, FilesHandedOverWhileADialogIsOpenOpenAfterItClosed)
{
    // An untitled, untouched tileset would give its tab to the file; an edited one keeps it.
    for (const bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "edited tileset" : "untouched tileset");
        // A fresh window for each row; Form.reset() at the end of the row closes it before the
        // next StartForm.
        StartForm(false);
        // HandOver below needs a window that is already listening.
        ASSERT_TRUE(IsListening());
        WriteProject(File("other.quillmere"));
        TSpriteDocument* document = OpenTileset(edited);
        ASSERT_TRUE(document->IsTileset());
        // The map width before the resize, used to check the resize and later its undo.
        const int32_t width = document->Tileset()->Map().Width();
        QAction* command = test::FindMenuAction(*Form, "Tileset/Mappa di prova/Dimensione della mappa…");
        ASSERT_TRUE(command);
        test::AnswerModals({[&](QDialog& ADialog) {
                               // Taken means the running window accepted the file, but while the
                               // dialog is up processEvents opens no tab: the open waits until the
                               // dialog has closed.
                               EXPECT_EQ(HandOver({File("other.quillmere")}), THandOffResult::Taken);
                               QCoreApplication::processEvents();
                               EXPECT_EQ(Form->Sessions().size(), 1u) << "nothing opens under the dialog";
                               EXPECT_EQ(Form->Document(), document);
                               // Three more columns give the command a visible effect that can be
                               // checked after the dialog and then undone.
                               ADialog.findChild<QSpinBox*>("Columns")->setValue(width + 3);
                               test::Click(ADialog, "OK");
                           }},
                           [&] { command->trigger(); });
        // Once the dialog has closed, the file opens in a tab of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Sessions().size() == 2; }, 5000));
        EXPECT_EQ(test::SessionTitles(*Form).back(), "other");
        EXPECT_EQ(Form->FileName(), File("other.quillmere"));
        // The active tab is now the new file's, and its own history is still empty.
        EXPECT_FALSE(Form->History()->CanUndo()) << "the new tab's history holds no step of the tileset";
        TDocumentSession* session = TilesetSession();
        ASSERT_TRUE(session);
        // Both rows end with the tileset kept: by the time the deferred open runs, the resize has
        // already made even the untouched tileset edited, so the file takes a new tab.
        EXPECT_EQ(&session->Document(), document);
        EXPECT_EQ(document->Tileset()->Map().Width(), width + 3);
        // Undo on the tileset's own history takes back the resize, so the resize was recorded
        // there as one step.
        session->History().Undo();
        EXPECT_EQ(document->Tileset()->Map().Width(), width);
        Form.reset();
    }
}

// A second launch of the editor hands over a folder, a missing file and a project: the running
// window says which paths it cannot open (a launcher without a terminal shows the launch's
// standard error to nobody) and opens the project. The launch still ends with 1.
TEST_F(FormMainHandOff, TheWindowSaysWhichHandedOverPathsItCannotOpen)
{
    StartForm(false);
    ASSERT_TRUE(IsListening());
    Form->show();
    fs::create_directory(File("folder.quillmere"));
    WriteProject(File("good.quillmere"));
    std::vector<std::string> said;
    // Records the text of each message box, or "not a message" for any other kind of dialog, and
    // accepts it so the next message can come.
    const auto read = [&](QDialog& ADialog) {
        auto* box = qobject_cast<QMessageBox*>(&ADialog);
        said.push_back(box ? box->text().toStdString() : "not a message");
        ADialog.accept();
    };
    int code = -1;
    // The two answers match the two refusals; the wait of up to 30 seconds runs the event loop, in
    // which the running window receives the hand-off and shows its messages.
    test::AnswerModals({read, read}, [&] {
        code = test::SecondLaunch({File("folder.quillmere"), File("gone.quillmere"), File("good.quillmere")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() == 2; }, 30000));
    });
    EXPECT_EQ(code, 1);
    // The messages come in the order the paths were handed over; the good project raises none.
    EXPECT_EQ(said, (std::vector<std::string>{"Non è un file che si possa aprire: " + File("folder.quillmere"),
                                              "Il file non esiste: " + File("gone.quillmere")}));
    // The good project opens once the messages have been answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->FileName() == File("good.quillmere"); }, 10000));
}

// A second launch hands over a file that is no project and a project: the running window names
// the file it cannot read, then opens the project. The launch itself has nothing to say.
TEST_F(FormMainHandOff, AHandedOverFileThatCannotBeReadIsNamed)
{
    StartForm(false);
    ASSERT_TRUE(IsListening());
    Form->show();
    test::WriteBytes(File("broken.quillmere"), "{}");
    WriteProject(File("good.quillmere"));
    std::vector<std::string> said;
    int code = -1;
    test::AnswerModals({[&](QDialog& ADialog) {
                           auto* box = qobject_cast<QMessageBox*>(&ADialog);
                           said.push_back(box ? box->text().toStdString() : "not a message");
                           ADialog.accept();
                       }},
                       [&] {
                           // Unlike the folder and the missing file above, which made the launch
                           // end with 1, this file exists; only the running window, on reading it,
                           // finds that it is no project, so the launch ends with 0.
                           code = test::SecondLaunch({File("broken.quillmere"), File("good.quillmere")});
                           EXPECT_TRUE(QTest::qWaitFor([&] { return !said.empty(); }, 30000));
                       });
    EXPECT_EQ(code, 0);
    // The text takes the form of OpenFailureText: prefix and path, then the reason on a line of
    // its own.
    EXPECT_EQ(said, std::vector<std::string>{"Impossibile aprire il file: " + File("broken.quillmere") +
                                             "\nIl file non è un progetto Quillmere"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->FileName() == File("good.quillmere"); }, 10000));
}

// Another document becomes the active one while a command's first dialog is open, whatever the
// way: once that dialog is answered, the command asks nothing more and neither edits a document
// nor writes a file.
TEST_F(FormMainHandOff, ACommandWhoseDocumentWentDuringItsDialogLeavesEveryDocumentAlone)
{
    WriteProject(File("other.quillmere"));
    const std::string written = File("written");
    // Any entry whose stem is "written" counts, so an export that adds its own extension to the
    // chosen name (".png", ".gif") is caught as well.
    const auto writtenAny = [&] {
        for (const auto& entry : fs::directory_iterator(Folder))
            if (entry.path().stem() == "written") return true;
        return false;
    };
    // Command is the menu path to trigger; Answer is how its first dialog is answered once another
    // document has become the active one.
    struct TCase {
        const char* Command;
        std::function<void(QDialog&)> Answer;
    };
    const TCase cases[] = {
        {"Tileset/Mappa di prova/Dimensione della mappa…",
         [](QDialog& ADialog) {
             QSpinBox* columns = ADialog.findChild<QSpinBox*>("Columns");
             columns->setValue(columns->value() + 3);
             test::Click(ADialog, "OK");
         }},
        {"File/Esporta/Mappa di prova in PNG…", [](QDialog& ADialog) { test::Click(ADialog, "Esporta…"); }},
        {"File/Esporta/GIF animata…", [](QDialog& ADialog) { test::Click(ADialog, "OK"); }},
        {"File/Esporta/Aseprite…", [&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, written); }},
        {"File/Salva con nome…", [&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, written); }},
    };
    // Each row starts a new window with an edited tileset, and Form.reset() at its end closes that
    // window before the next row.
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Command);
        StartForm(true);
        TSpriteDocument* document = OpenTileset(true);
        const int32_t width = document->Tileset()->Map().Width();
        QAction* command = test::FindMenuAction(*Form, row.Command);
        // The command must be reachable and enabled on the tileset, or the row would test nothing.
        ASSERT_TRUE(command && command->isEnabled());
        // Any dialog after the first is counted and answered as a user going on would: a file
        // dialog with a file name, any other with OK.
        bool first = true;
        int32_t later = 0;
        test::AnswerEveryModal(
            [&](QDialog& ADialog) {
                // std::exchange returns the old value and sets first to false, so only the first
                // dialog comes here; the other project is opened before the dialog is answered,
                // which moves the active tab away from the command's document.
                if (std::exchange(first, false)) {
                    Form->OpenFile(File("other.quillmere"));
                    row.Answer(ADialog);
                    return;
                }
                // Every dialog after the first shows that the command went on after its document
                // had gone.
                ++later;
                if (qobject_cast<QFileDialog*>(&ADialog)) test::AnswerFileDialog(ADialog, written);
                else ADialog.accept();
            },
            [&] { command->trigger(); });
        // Nothing more was asked and nothing named "written" was made; two tabs remain with the
        // other project active and its history empty, and the tileset's map keeps its width.
        EXPECT_EQ(later, 0);
        EXPECT_FALSE(writtenAny());
        ASSERT_EQ(Form->Sessions().size(), 2u);
        EXPECT_EQ(Form->FileName(), File("other.quillmere"));
        EXPECT_FALSE(Form->History()->CanUndo());
        EXPECT_EQ(document->Tileset()->Map().Width(), width);
        Form.reset();
    }
}

TEST_F(FormMainFiles, AFileHandedOverTwiceOpensOnceAndIsSwitchedTo)
{
    StartForm(true);
    WriteProject(File("a.quillmere"));
    WriteProject(File("b.quillmere"));
    // "a" is named twice: the first mention opens it, the third only switches back to its tab.
    test::PartOf<TFilesPart>(*Form).FilesReceived({File("a.quillmere"), File("b.quillmere"), File("a.quillmere")});
    EXPECT_EQ(test::SessionTitles(*Form), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Form->FileName(), File("a.quillmere"));
    // A relative spelling of an open file is the same file.
    fs::current_path(Folder);
    // Switched to, not read again: the tab count stays at two.
    Form->OpenFile("b.quillmere");
    EXPECT_EQ(Form->Sessions().size(), 2u);
    EXPECT_EQ(Form->FileName(), File("b.quillmere"));
}

TEST_F(FormMainFiles, ANewTabOrAClosedTabClearsTheMessageAboutTheTabLeft)
{
    StartForm(true);
    // An edited first document keeps its tab: the file opens in a new one.
    test::EditActive(*Form);
    WriteProject(File("a.quillmere"));
    Form->SetStatusMessage("about the first document");
    // The edited blank keeps its tab, so the file opens in a second one, and the message about the
    // first document goes.
    Form->OpenFile(File("a.quillmere"));
    ASSERT_EQ(Form->Sessions().size(), 2u);
    EXPECT_EQ(Status(), "");
    Form->SetStatusMessage("about a");
    // The active tab is "a", which has not been edited, so it closes without asking, and the
    // message about it goes too.
    Form->ActCloseTab();
    ASSERT_EQ(Form->Sessions().size(), 1u);
    EXPECT_EQ(Status(), "");
}

TEST_F(FormMainFiles, ProjectsPicturesAndAsepriteFilesOpenInTabs)
{
    StartForm(true);
    WriteProject(File("p.quillmere"));
    TSpriteDocument sprite(TDocumentKind::Static, 6, 5);
    SaveAsepriteFile(sprite, File("s.aseprite"));
    // A PNG picture of 3 x 2 pixels in two colours.
    TSpriteDocument picture(TDocumentKind::Static, 3, 2);
    // Two colours are added; the pixels set below use entries 1 and 2, and the PNG import later
    // finds two colours.
    picture.Palette().Add(0xFFFF0000, "red");
    picture.Palette().Add(0xFF0000FF, "blue");
    // Two pixels at opposite corners get the two colours; all other pixels keep the cels' initial
    // value.
    picture.Cel(0, 0).SetPixel(0, 0, 1);
    picture.Cel(0, 0).SetPixel(2, 1, 2);
    SaveFramePng(picture, 0, File("picture.png"), 1);

    Form->OpenFile(File("p.quillmere"));
    EXPECT_EQ(test::SessionTitles(*Form), std::vector<std::string>{"p"});  // in place of the blank start
    Form->OpenFile(File("s.aseprite"));
    EXPECT_EQ(Form->Document()->Width(), 6);
    // An Aseprite import has no project file of its own, so a later save has to ask where to
    // write.
    EXPECT_TRUE(Form->FileName().empty());
    EXPECT_EQ(Status(), "Importato da s.aseprite: Salva crea un progetto Quillmere");
    Form->OpenFile(File("picture.png"));
    // The Aseprite file and the picture each open in a new tab beside the project, which makes
    // three tabs.
    EXPECT_EQ(Form->Sessions().size(), 3u);
    EXPECT_EQ(Form->Document()->Width(), 3);
    EXPECT_EQ(Form->Document()->Palette().Count(), 2);
    EXPECT_EQ(Status(), "Importata picture.png: 2 colori in palette");
}

TEST_F(FormMainFiles, TheCommandLineOpensProjectsPicturesAndAsepriteFilesAndNamesWhatItRefuses)
{
    WriteProject(File("p.quillmere"));
    TSpriteDocument sprite(TDocumentKind::Static, 6, 5);
    SaveAsepriteFile(sprite, File("s.ase"));
    TSpriteDocument picture(TDocumentKind::Static, 3, 2);
    picture.Palette().Add(0xFFFF0000, "red");
    picture.Cel(0, 0).SetPixel(0, 0, 1);
    SaveFramePng(picture, 0, File("picture.png"), 1);
    fs::create_directory(File("folder"));
    // The paths are given as picture, Aseprite file, folder, project; the folder cannot be opened.
    StartForm(true, {File("picture.png"), File("s.ase"), File("folder"), File("p.quillmere")});
    // The project comes first; the others follow in their order.
    ASSERT_EQ(Form->Sessions().size(), 3u);
    // The project is moved to the front, whatever its place among the paths given.
    EXPECT_EQ(Form->Sessions()[0]->FileName(), File("p.quillmere"));
    // The picture (3 wide) and the Aseprite file (6 wide) then follow in the order they were
    // given.
    EXPECT_EQ(Form->Sessions()[1]->Document().Width(), 3);
    EXPECT_EQ(Form->Sessions()[2]->Document().Width(), 6);
    EXPECT_TRUE(Form->Sessions()[1]->Modified()) << "an import is unsaved work";
    // Said in the language the window started with.
    EXPECT_TRUE(Status().ends_with(": " + File("folder"))) << Status();
}

TEST_F(FormMainFiles, ANewerFileWarnsOnOpenAndAsksBeforeEverySaveUntilOneSucceeds)
{
    StartForm(true);
    const std::string path = File("newer.quillmere");
    WriteProject(path);
    // The same file as a later version of the program would write it.
    auto json = nlohmann::ordered_json::parse(test::ReadBytes(path));
    json["version"] = 10;
    const std::string text = json.dump();
    // The file keeps everything WriteProject wrote and differs only in its version number.
    test::WriteBytes(path, text);

    Form->OpenFile(path);
    EXPECT_EQ(Status(),
              "File di una versione più recente di Quillmere: alcuni dati potrebbero non vedersi, e salvando si perdono");
    bool asked = false;
    // SaveTo asks before it writes over a newer file; rejecting the question gives false and
    // leaves the file's bytes as they were.
    const bool saved = WithModal(
        [&](QDialog& ADialog) {
            asked = true;
            ADialog.reject();
        },
        [&] { return test::PartOf<TFilesPart>(*Form).SaveTo(path); });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::ReadBytes(path), text);

    // Accepting the question saves: the document and the file then carry version 9, the version
    // this program writes.
    ASSERT_TRUE(
        WithModal([](QDialog& ADialog) { ADialog.accept(); }, [&] { return test::PartOf<TFilesPart>(*Form).SaveTo(path); }));
    EXPECT_EQ(Form->Document()->LoadedFormatVersion(), 9);
    EXPECT_EQ(nlohmann::ordered_json::parse(test::ReadBytes(path))["version"], 9);
    // Called with no dialog answerer, the save succeeds straight away: once a save has succeeded
    // the question no longer applies.
    EXPECT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(path));  // no question any more
}

TEST_F(FormMainFiles, TheSummaryOfTheReexportFollowsTheSave)
{
    StartForm(true);
    fs::create_directory(File("out"));
    const std::string path = File("targets.quillmere");
    // The project holds two export targets, both in a folder that exists.
    WriteProject(path, {File("out/a.png"), File("out/b.png")});
    Form->OpenFile(path);
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(path));
    // Each target is exported again on save, and the status gives their count.
    EXPECT_EQ(Status(), "Salvato; 2 export aggiornati");
    EXPECT_TRUE(fs::exists(File("out/a.png")));
    EXPECT_TRUE(fs::exists(File("out/b.png")));

    // The file on disk now lists three targets, but the open document still holds two, which shows
    // that the second open did not read the file again.
    WriteProject(path, {File("out/a.png"), File("nowhere/c.png"), File("out/b.png")});
    Form->OpenFile(File("targets.quillmere"));  // already open: switched to, not read again
    EXPECT_EQ(Form->Document()->ExportTargets().Count(), 2);
}

TEST_F(FormMainFiles, OneFailingTargetOfThreeIsReportedAloneAndTheFileIsSaved)
{
    StartForm(true);
    fs::create_directory(File("out"));
    // A file where the second target's folder should be (a missing one inside the project's is made).
    test::WriteBytes(File("out/nowhere"), std::string_view("a file"));
    const std::string path = File("three.quillmere");
    WriteProject(path, {File("out/a.png"), File("out/nowhere/c.png"), File("out/b.png")});
    Form->OpenFile(path);
    test::EditActive(*Form);
    // The save itself succeeds; the failed target only changes the summary.
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(path));
    EXPECT_EQ(Status(), "Salvato; 1 export non riuscito (clic per i dettagli)");
    EXPECT_FALSE(Form->ActiveSession()->Modified());
    // Every target leaves one outcome, the failed one among them, for the details the message
    // offers.
    EXPECT_EQ(Form->ActiveSession()->ExportOutcomes.size(), 3u);
}

TEST_F(FormMainFiles, TargetsOutsideTheProjectRunOnlyAfterTheUserConfirmedTheirPaths)
{
    StartForm(false);
    fs::create_directories(File("project"));
    fs::create_directories(File("elsewhere"));
    const std::string path = File("project/p.quillmere");
    // The ".." takes the second target out of the project's folder into a sibling folder.
    WriteProject(path, {File("project/inside.png"), File("project/../elsewhere/outside.png")});
    Form->OpenFile(path);
    // fs::canonical of the existing test folder gives the fully resolved form of the outside path,
    // which the confirmation must list.
    const std::string outside = (fs::canonical(Folder) / "elsewhere/outside.png").string();

    std::vector<std::string> shown;
    // Builds a dialog answerer that collects the text of every item in every list the dialog shows
    // into shown, then accepts or rejects the dialog as asked.
    const auto answer = [&](bool AAccept) {
        return [&, AAccept](QDialog& ADialog) {
            for (const QListWidget* list : ADialog.findChildren<QListWidget*>())
                for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
            if (AAccept) ADialog.accept();
            else ADialog.reject();
        };
    };
    // A "no" does not fail the save: SaveTo returns true, the target inside the project is written
    // and the one outside is not.
    ASSERT_TRUE(WithModal(answer(false), [&] { return test::PartOf<TFilesPart>(*Form).SaveTo(path); }));
    EXPECT_NE(std::find(shown.begin(), shown.end(), outside), shown.end()) << "the prompt lists the resolved path";
    EXPECT_TRUE(fs::exists(File("project/inside.png")));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(Status(),
              "Salvato; 1 export aggiornato · 1 export fuori dalla cartella del progetto non eseguito");

    // The no holds while the document stays open, as the question says: the next save asks
    // nothing and leaves the target out again.
    shown.clear();
    // Called with no dialog answerer: the earlier "no" still applies to this document, so it asks
    // nothing.
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(path));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato · 1 export fuori dalla cartella del progetto non eseguito");

    // Another open document of the same targets: a yes runs them.
    const std::string second = File("project/q.quillmere");
    // A second document with the same outside target has its own confirmation, so it is asked
    // again.
    WriteProject(second, {File("project/inside-q.png"), File("project/../elsewhere/outside.png")});
    Form->OpenFile(second);
    ASSERT_TRUE(WithModal(answer(true), [&] { return test::PartOf<TFilesPart>(*Form).SaveTo(second); }));
    EXPECT_FALSE(shown.empty());
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(Status(), "Salvato; 2 export aggiornati");

    // Confirmed once for this document: later saves ask nothing.
    fs::remove(outside);
    EXPECT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(second));
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(FormMainFiles, ConfirmDiscardSavesDropsOrKeepsTheDocument)
{
    StartForm(true);
    // An unmodified document has nothing to ask about, so ConfirmDiscard returns true with no
    // dialog.
    EXPECT_TRUE(test::PartOf<TFilesPart>(*Form).ConfirmDiscard());  // nothing to ask
    test::EditActive(*Form);
    // Makes an answerer that clicks the given standard button of the question; it treats the
    // dialog as a QMessageBox.
    const auto press = [](QMessageBox::StandardButton AButton) {
        return [AButton](QDialog& ADialog) {
            auto& box = static_cast<QMessageBox&>(ADialog);
            QTest::mouseClick(box.button(AButton), Qt::LeftButton);
        };
    };
    // Cancel refuses the discard; No allows it, yet the document stays modified, since nothing was
    // saved or reverted.
    EXPECT_FALSE(WithModal(press(QMessageBox::Cancel), [&] { return test::PartOf<TFilesPart>(*Form).ConfirmDiscard(); }));
    EXPECT_TRUE(WithModal(press(QMessageBox::No), [&] { return test::PartOf<TFilesPart>(*Form).ConfirmDiscard(); }));
    EXPECT_TRUE(Form->ActiveSession()->Modified());
    // Yes on a never-saved document asks where; cancelling that keeps the document.
    EXPECT_FALSE(test::AnswerModals({press(QMessageBox::Yes), [](QDialog& ADialog) { ADialog.reject(); }},
                                    [&] { return test::PartOf<TFilesPart>(*Form).ConfirmDiscard(); }));
    EXPECT_TRUE(Form->ActiveSession()->Modified());
}

// Every document the window makes without a project file of its own is unsaved work from the
// start: closing its tab asks, and a project opened next takes a tab of its own instead of the
// new document's place. A new empty document stays untouched and gives its place. (A recovered
// document is checked with the recovery itself.)
TEST_F(FormMainFiles, DocumentsMadeInTheWindowAreUnsavedUntilSaved)
{
    WriteProject(File("p.quillmere"));
    SaveAsepriteFile(TSpriteDocument(TDocumentKind::Static, 6, 5), File("s.aseprite"));
    TSpriteDocument picture(TDocumentKind::Static, 32, 32);
    picture.Palette().Add(0xFFFF0000, "red");
    picture.Palette().Add(0xFF0000FF, "blue");
    // Two filled 16 x 16 squares in opposite corners, one per colour, so every import finds
    // content to use.
    picture.Cel(0, 0).FillRect({0, 0, 16, 16}, 1);
    picture.Cel(0, 0).FillRect({16, 16, 32, 32}, 2);
    SaveFramePng(picture, 0, File("picture.png"), 1);
    {
        // The block ends the stream, so the sample PNG is complete on disk before any dialog reads
        // it.
        std::ofstream out(File("sample.png"), std::ios::binary);
        const TRgbaImage sample = IslandSamplePicture();
        WritePngRgba(out, sample.Width, sample.Height, sample.Pixels);
    }
    // Casts to the sheet-import dialog (dynamic_cast throws if another dialog came) and sets 16 x
    // 16 cells, which cut the 32 x 32 picture into 2 by 2 cells, then accepts.
    const auto cutInCells = [](QDialog& ADialog) {
        auto& cut = dynamic_cast<TFormSheetImport&>(ADialog);
        cut.CellWidth()->setValue(16);
        cut.CellHeight()->setValue(16);
        cut.accept();
    };
    const auto accept = [](QDialog& ADialog) { ADialog.accept(); };
    const struct {
        const char* Menu;
        std::string File;  // empty: the command asks for none
        std::function<void(QDialog&)> Then;
        bool Unsaved;
        const char* Location;  // where the close question says the document would go
    } roads[] = {
        {"File/Importa/Immagine PNG…", File("picture.png"), accept, true, "importato da picture.png: chiederà dove salvarlo"},
        {"File/Importa/PNG come spritesheet…", File("picture.png"), cutInCells, true,
         "importato da picture.png: chiederà dove salvarlo"},
        {"File/Importa/Spritesheet in un'animazione…", File("picture.png"), cutInCells, true,
         "importato da picture.png: chiederà dove salvarlo"},
        {"File/Importa/Sequenza di PNG…", File("picture.png"), accept, true, "importato da picture.png: chiederà dove salvarlo"},
        {"File/Importa/Livello come tileset…", File("picture.png"), accept, true,
         "importato da picture.png: chiederà dove salvarlo"},
        {"File/Apri…", File("s.aseprite"), nullptr, true, "importato da s.aseprite: chiederà dove salvarlo"},
        {"Tileset/Genera/Nuovo da campione…", File("sample.png"),
         [](QDialog& ADialog) {
             // Creating waits until the dialog's preview is no longer pending, for up to 30
             // seconds.
             auto& dialog = dynamic_cast<TFormFromSample&>(ADialog);
             EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.PreviewPending(); }, 30000));
             Click(ADialog, "Crea");
         },
         true, "mai salvato: chiederà dove salvarlo"},
        {"File/Nuovo…", "", accept, false, ""},
    };
    // Each road runs in a new, shown window whose only tab is the untouched blank document.
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Menu);
        StartForm(true);
        Form->resize(1280, 800);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QAction* action = FindMenuAction(*Form, road.Menu);
        ASSERT_TRUE(action && action->isEnabled());
        // The answers follow the order the dialogs come in: the file dialog first when the road
        // names a file, then the road's own dialog if it has one.
        std::vector<std::function<void(QDialog&)>> acts;
        if (!road.File.empty()) acts.push_back([&](QDialog& AFiles) { test::AnswerFileDialog(AFiles, road.File); });
        if (road.Then) acts.push_back(road.Then);
        AnswerModals(acts, [&] { action->trigger(); });
        // In place of the untouched blank document.
        ASSERT_EQ(Form->Sessions().size(), 1u);
        const TSpriteDocument* made = Form->Document();
        // Every road makes a modified document except File/Nuovo, whose new empty document stays
        // unmodified.
        EXPECT_EQ(Form->ActiveSession()->Modified(), road.Unsaved);
        if (!road.Unsaved) {
            // Untouched: a project opened next takes its place.
            AnswerModals({[&](QDialog& AFiles) { test::AnswerFileDialog(AFiles, File("p.quillmere")); }},
                         [&] { FindMenuAction(*Form, "File/Apri…")->trigger(); });
            EXPECT_EQ(test::SessionTitles(*Form), std::vector<std::string>{"p"});
            continue;
        }
        // Closing its tab asks, naming the tab as it reads and the file it was imported from;
        // "Annulla" keeps it.
        TDocumentTab* tab = Form->DocTabs()->Tabs()[0];
        // The centre of the tab's close box, where the press and the release below land.
        const QPoint box = tab->CloseBox().center().toPoint();
        // The question's detail must read the tab's title, " · ", then the road's location text.
        const std::string named = Form->ActiveSession()->Title() + " · " + road.Location;
        AnswerModals({[&](QDialog& ADialog) {
                         auto* question = qobject_cast<QMessageBox*>(&ADialog);
                         ASSERT_TRUE(question);
                         EXPECT_EQ(question->text().toStdString(), "Salvare le modifiche al documento?");
                         EXPECT_EQ(question->informativeText().toStdString(), named);
                         QTest::mouseClick(question->button(QMessageBox::Cancel), Qt::LeftButton);
                     }},
                     [&] {
                         QTest::mousePress(tab, Qt::LeftButton, {}, box);
                         QTest::mouseRelease(tab, Qt::LeftButton, {}, box);
                     });
        // Cancel keeps the tab and the very same document.
        ASSERT_EQ(Form->Sessions().size(), 1u);
        EXPECT_EQ(Form->Document(), made);
        // Opening a project keeps it beside the project.
        AnswerModals({[&](QDialog& AFiles) { test::AnswerFileDialog(AFiles, File("p.quillmere")); }},
                     [&] { FindMenuAction(*Form, "File/Apri…")->trigger(); });
        // The opened project takes a second tab, so the made document stays first, beside it.
        ASSERT_EQ(Form->Sessions().size(), 2u);
        EXPECT_EQ(&Form->Sessions()[0]->Document(), made);
        EXPECT_EQ(Form->Sessions()[1]->FileName(), File("p.quillmere"));
    }
}

class FormMainClose : public TMainWindowTest {};

TEST_F(FormMainClose, SeveralModifiedDocumentsAreSavedAsCheckedAndTheOpenFilesRemembered)
{
    StartForm(true);
    std::vector<std::string> paths;
    for (const char* name : {"one", "two", "three"}) {
        paths.push_back(File(std::string(name) + ".quillmere"));
        WriteProject(paths.back());
        // Each project is opened into its own tab and then edited with its name, which becomes its
        // palette's name and so shows later which files were saved.
        Form->OpenFile(paths.back());
        test::EditActive(*Form, name);
    }
    std::vector<std::string> titles, details;
    bool canClose = false;
    WithModal(
        [&](QDialog& ADialog) {
            // The close query shows the window's own save-changes dialog, with one check box for
            // each modified document.
            auto& dialog = static_cast<TFormSaveChanges&>(ADialog);
            for (QCheckBox* box : dialog.Checks()) titles.push_back(box->text().toStdString());
            for (QLabel* label : dialog.findChildren<QLabel*>()) details.push_back(label->text().toStdString());
            QCheckBox* third = dialog.Checks()[2];
            // The click goes to x 8, on the box itself, since the middle of the widget may lie
            // beyond its caption; this unticks the third document.
            QTest::mouseClick(third, Qt::LeftButton, Qt::NoModifier, QPoint(8, third->height() / 2));
            EXPECT_FALSE(third->isChecked());
            QTest::mouseClick(test::ButtonNamed(dialog, "Salva i selezionati"), Qt::LeftButton);
        },
        [&] {
            Form->FormCloseQuery(canClose);
            return 0;
        });
    EXPECT_TRUE(canClose);
    EXPECT_EQ(titles, (std::vector<std::string>{"one", "two", "three"}));
    // The labels of the dialog include the first document's full path.
    EXPECT_NE(std::find(details.begin(), details.end(), paths[0]), details.end());
    EXPECT_EQ(LoadProjectFile(paths[0])->Palette().Name(), "one");
    EXPECT_EQ(LoadProjectFile(paths[1])->Palette().Name(), "two");
    // The third was unticked, so its file still holds its earlier palette.
    EXPECT_NE(LoadProjectFile(paths[2])->Palette().Name(), "three");
    // All three open files are remembered for the next start, the unsaved third among them, in the
    // order they were opened.
    EXPECT_EQ(Form->Preferences().SessionFiles, paths);
}

TEST_F(FormMainClose, CancelAndDontSaveDecideForEveryDocument)
{
    StartForm(true);
    test::EditActive(*Form);
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 2, 2), "");
    test::EditActive(*Form);
    bool canClose = true;
    // Rejecting the dialog cancels the close for all documents at once.
    WithModal([](QDialog& ADialog) { ADialog.reject(); }, [&] {
        Form->FormCloseQuery(canClose);
        return 0;
    });
    EXPECT_FALSE(canClose);
    WithModal([](QDialog& ADialog) { QTest::mouseClick(test::ButtonNamed(ADialog, "Non salvare"), Qt::LeftButton); },
              [&] {
                  Form->FormCloseQuery(canClose);
                  return 0;
              });
    EXPECT_TRUE(canClose);
    // Both documents were untitled, so no file is remembered.
    EXPECT_TRUE(Form->Preferences().SessionFiles.empty());
}

TEST_F(FormMainClose, OneModifiedUntitledDocumentAsksAndAFailedSaveKeepsTheWindowOpen)
{
    StartForm(true);
    test::EditActive(*Form);
    bool canClose = true;
    // Yes, then the save dialog is cancelled.
    test::AnswerModals({[](QDialog& ADialog) {
                            QTest::mouseClick(static_cast<QMessageBox&>(ADialog).button(QMessageBox::Yes), Qt::LeftButton);
                        },
                        [](QDialog& ADialog) { ADialog.reject(); }},
                       [&] { Form->FormCloseQuery(canClose); });
    // Yes leads to the file dialog of the untitled document, and cancelling it stops the close.
    EXPECT_FALSE(canClose);
}

class FormMainCrash : public TMainWindowTest {
protected:
    // Uses the preferences' default folder, the place where the crash logs go under "logs".
    fs::path ConfigFolder() const { return TPreferences::DefaultFolder(); }
    // The .txt files in that logs folder; empty while the folder does not exist yet.
    std::vector<fs::path> Logs() const { return FilesIn(ConfigFolder() / "logs", ".txt"); }
};

TEST_F(FormMainCrash, RecoveryCopiesAreOnDiskBeforeTheDialogShowsAndTheLogIsNamed)
{
    StartForm(false);
    ASSERT_NE(Form->Autosave().Recovery(), nullptr);
    // Logs left by earlier tests, so that this test's one new log can be told apart from them.
    const std::vector<fs::path> logsBefore = Logs();
    test::EditActive(*Form, "first");
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 3, 3), "");
    test::EditActive(*Form, "second");
    // The third document is unmodified, so it gets no recovery copy.
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 3, 3), "");  // unmodified

    size_t snapshotsShown = 0;
    std::string text;
    bool logButton = false;
    WithModal(
        [&](QDialog& ADialog) {
            // Counted while the dialog is showing: the copies must already be on disk by then, one
            // for each modified document, which gives 2.
            snapshotsShown = FilesIn(Form->Autosave().Recovery()->Folder(), ".quillmere").size();
            text = ADialog.findChild<QLabel*>("CrashText")->text().toStdString();
            logButton = ADialog.findChild<QPushButton*>("CrashOpenLogs")->isEnabled();
            QTest::mouseClick(ADialog.findChild<QPushButton*>("CrashOk"), Qt::LeftButton);
        },
        [&] {
            // A std::logic_error is unexpected, so it leads to the crash dialog and a log.
            Form->AppException(std::make_exception_ptr(std::logic_error("boom")));
            return 0;
        });
    EXPECT_EQ(snapshotsShown, 2u);
    // The one new log (earlier tests and repeats leave theirs, in no particular order).
    std::vector<fs::path> added;
    for (const fs::path& log : Logs())
        if (std::find(logsBefore.begin(), logsBefore.end(), log) == logsBefore.end()) added.push_back(log);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(logButton);
    EXPECT_NE(text.find("Si è verificato un errore inatteso: boom"), std::string::npos) << text;
    EXPECT_NE(text.find("I documenti modificati sono stati salvati come copie di recupero."), std::string::npos);
    EXPECT_NE(text.find("I dettagli sono nel file crash-"), std::string::npos);
    // The log records the type of the exception.
    const std::string log = test::ReadBytes(added.front());
    EXPECT_NE(log.find("std::logic_error"), std::string::npos) << log;

    // The handler is ready for the next error.
    bool again = false;
    // A second error shows the crash dialog again, so the first did not leave the handler used up.
    WithModal([&](QDialog& ADialog) { again = ADialog.objectName() == "CrashDialog"; ADialog.accept(); }, [&] {
        Form->AppException(std::make_exception_ptr(std::runtime_error("twice")));
        return 0;
    });
    EXPECT_TRUE(again);
}

TEST_F(FormMainCrash, AnExpectedErrorIsAnOrdinaryMessageWithoutCrashLog)
{
    StartForm(false);
    const size_t logsBefore = Logs().size();
    std::string shown;
    WithModal(
        [&](QDialog& ADialog) {
            shown = static_cast<QMessageBox&>(ADialog).text().toStdString();
            ADialog.accept();
        },
        [&] {
            // ESpriteError is an expected error: it shows its own text in a plain message box and
            // writes no log.
            Form->AppException(std::make_exception_ptr(ESpriteError("refused")));
            return 0;
        });
    EXPECT_EQ(shown, "refused");
    EXPECT_EQ(Logs().size(), logsBefore);
}

TEST_F(FormMainCrash, TheCrashDialogWithoutLogOrCopiesSaysOnlyWhatHappened)
{
    StartForm(true);
    std::unique_ptr<QDialog> dialog(Form->CreateCrashDialog("boom", 0, ""));
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Errore inatteso");
    EXPECT_EQ(dialog->findChild<QLabel*>("CrashText")->text().toStdString(),
              "Si è verificato un errore inatteso: boom\r\n\r\n");
    EXPECT_FALSE(dialog->findChild<QPushButton*>("CrashOpenLogs")->isEnabled());
    // The OK button's place in the dialog is fixed.
    EXPECT_EQ(dialog->findChild<QPushButton*>("CrashOk")->geometry(), QRect(368, 146, 96, 28));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

class FormMainAutosave : public test::TMainWindowTest {};

TEST_F(FormMainAutosave, ModifiedDocumentsAreCopiedOncePerChangeAndTheirCopiesGoWhenTheyAreSavedAgain)
{
    StartForm(false);
    TRecoveryStore& store = *Form->Autosave().Recovery();
    TDocumentSession* first = Form->ActiveSession();
    test::EditActive(*Form, "first");
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 3, 3), "");
    TDocumentSession* second = Form->ActiveSession();
    test::EditActive(*Form, "second");

    // The tick starts a copy for each modified document: two here.
    EXPECT_EQ(Form->Autosave().AutosaveTick(), 2);
    // The snapshots are written by worker threads; their results reach the window afterwards.
    Form->Autosave().FinishAutosaveWrites();
    EXPECT_TRUE(store.HasSnapshot(first->Key()));
    EXPECT_TRUE(store.HasSnapshot(second->Key()));
    EXPECT_TRUE(Status().starts_with("Copia di sicurezza salvata alle ")) << Status();
    EXPECT_EQ(Form->Autosave().AutosaveTick(), 0) << "nothing changed since";

    // Undone back to its saved state, the second document's copy goes at the next tick.
    Form->History()->Undo();
    EXPECT_EQ(Form->Autosave().AutosaveTick(), 0);
    EXPECT_FALSE(store.HasSnapshot(second->Key()));
    EXPECT_TRUE(store.HasSnapshot(first->Key()));
    // A real save discards the copy at once.
    Form->SwitchToSession(first);
    // Saving to a real file removes the document's copy at once, with no tick in between.
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("first.quillmere")));
    EXPECT_FALSE(store.HasSnapshot(first->Key()));
}

// Each snapshot is written from what the tick captured, whatever the window does while it is
// written: every writer is held before it reads its capture while real input undoes the tileset's
// last map resize and closes the other edited tab, which frees its document. The tileset's
// snapshot then holds the map as the tick saw it, and the closed tab's goes with its write.
TEST_F(FormMainAutosave, SnapshotsHoldWhatTheTickSawWhileTheWindowUndoesAndClosesMeanwhile)
{
    std::mutex mutex;
    std::condition_variable wake;
    int reached = 0;
    bool released = false;
    // The probe runs in each writer; it counts the arrival and waits until released, for at most
    // 30 seconds, so a missed release cannot block a writer for good.
    SetAutosaveWriteProbeForTesting([&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++reached;
        wake.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
    });
    // Sets the flag under the mutex before notifying, so a writer that checks after the
    // notification still sees it.
    const auto release = [&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        wake.notify_all();
    };
    // However the test ends, no writer is left in the probe when it is cleared.
    struct TEnd {
        std::function<void()> Release;
        ~TEnd()
        {
            Release();
            SetAutosaveWriteProbeForTesting(nullptr);
        }
    } end{[&] {
        release();
        if (Form) Form->Autosave().FinishAutosaveWrites();
    }};
    StartForm(false);
    Form->resize(1280, 800);
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    TRecoveryStore& store = *Form->Autosave().Recovery();
    // This edited document takes the place of the untouched blank start, which is why it is the
    // first tab below.
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 3, 3), "");
    test::EditActive(*Form, "closed");
    const int32_t closedKey = Form->ActiveSession()->Key();
    auto tileset = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16);
    tileset->SetSheet(TSheetLayout::Create(4, 4, 4, 4, 0, 0));
    tileset->SetTileset(TTileset::Create().get());
    Form->OpenDocument(std::move(tileset), "");
    const int32_t tilesetKey = Form->ActiveSession()->Key();
    const auto resizeMap = [&](int AColumns) {
        test::AnswerModals({[&](QDialog& ADialog) {
                               ADialog.findChild<QSpinBox*>("Columns")->setValue(AColumns);
                               test::Click(ADialog, "OK");
                           }},
                           [&] { test::FindMenuAction(*Form, "Tileset/Mappa di prova/Dimensione della mappa…")->trigger(); });
    };
    // Two resizes, so the undo below leaves the map at 20 columns, not at its first size.
    resizeMap(20);
    resizeMap(30);
    const TTileMap& map = Form->Document()->Tileset()->Map();
    ASSERT_EQ(map.Width(), 30);
    // The cells as they are when the tick runs, which the snapshot must match.
    const std::vector<TMapCell> atTheTick = map.CellData();

    // Two copies start, one for the edited document and one for the tileset; both writers then
    // stop in the probe.
    EXPECT_EQ(Form->Autosave().AutosaveTick(), 2);
    // The count is read under the mutex, since the writers change it from their own threads.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return reached == 2;
    }, 30000)) << "both writers start";
    // (A closed dialog leaves the offscreen platform without an active window.)
    QApplication::setActiveWindow(Form.get());
    Form->CanvasView()->setFocus();
    // Ctrl+Z on the canvas undoes the last resize while both writers are held.
    QTest::keyClick(Form->CanvasView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Document()->Tileset()->Map().Width(), 20);
    // The other tab: a click makes it the active one, its close button closes it without saving.
    TDocumentTab* tab = Form->DocTabs()->Tabs()[0];
    ASSERT_EQ(Form->Sessions()[0]->Key(), closedKey);
    // A click near the tab's left edge makes the first tab active.
    QTest::mousePress(tab, Qt::LeftButton, {}, QPoint(20, 12));
    QTest::mouseRelease(tab, Qt::LeftButton, {}, QPoint(20, 12));
    ASSERT_EQ(Form->ActiveSession()->Key(), closedKey);
    const QPoint box = tab->CloseBox().center().toPoint();
    test::AnswerModals({[](QDialog& ADialog) {
                           auto* question = qobject_cast<QMessageBox*>(&ADialog);
                           ASSERT_TRUE(question);
                           // No closes the tab without saving, which frees its document while its
                           // writer is still held.
                           QTest::mouseClick(question->button(QMessageBox::No), Qt::LeftButton);
                       }},
                       [&] {
                           QTest::mousePress(tab, Qt::LeftButton, {}, box);
                           QTest::mouseRelease(tab, Qt::LeftButton, {}, box);
                       });
    ASSERT_EQ(Form->Sessions().size(), 1u);

    // The writers are released only now; FinishAutosaveWrites waits until both have ended and
    // their results have reached the window.
    release();
    Form->Autosave().FinishAutosaveWrites();
    // The closed tab's copy is gone, and the tileset's holds 30 columns with the cells captured at
    // the tick, not the undone map.
    EXPECT_FALSE(store.HasSnapshot(closedKey));
    ASSERT_TRUE(store.HasSnapshot(tilesetKey));
    const std::unique_ptr<TSpriteDocument> snapshot =
        LoadProjectFile(store.FilePath(store.SnapshotStem(tilesetKey), ".quillmere"));
    ASSERT_TRUE(snapshot->IsTileset());
    EXPECT_EQ(snapshot->Tileset()->Map().Width(), 30);
    EXPECT_TRUE(snapshot->Tileset()->Map().CellData() == atTheTick);
}

} // namespace
} // namespace qm
