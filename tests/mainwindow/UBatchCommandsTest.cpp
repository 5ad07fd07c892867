// Batches from the window's menu over closed and open project files (progress, stop, summary,
// undo byte for byte, closing during a run), the PNG sequence import and the Aseprite export
// read back by an independent reader.

#include "MainWindowTestUtils.h"
#include "support/HeldFolderLock.h"
#include "support/PaintedText.h"
#include "support/RealInput.h"
#include "support/ScreenPointer.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UBatchPart.h"

#include "algorithms/UPngWriter.h"
#include "operations/PaletteTestUtils.h"
#include "effects/EffectDocumentSupport.h"
#include "files/UBatchRunner.h"
#include "files/UProjectFile.h"
#include "files/ui/UFormBatch.h"
#include "model/UAnimTags.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "shell/UCommandGuard.h"
#include "shell/UPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <nlohmann/json.hpp>
#include "support/TestPaths.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class BatchCommands : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        std::error_code error;
        fs::remove_all(BatchRootFolder(TPreferences::DefaultFolder()), error);
    }
    void Open()
    {
        StartForm(true);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    // ACount closed project files in the sub-folder "projects", with their bytes.
    std::vector<std::string> MakeProjects(int ACount)
    {
        fs::create_directories(Folder / "projects");
        std::vector<std::string> files;
        for (int i = 0; i < ACount; ++i) {
            const std::string file = (Folder / "projects" / fmt::format("p{:02}.quillmere", i)).string();
            SaveProjectFile(*MakeShapeDocument(8 + i % 3, 8), file);
            files.push_back(file);
            Bytes.push_back(ReadBytes(file));
        }
        return files;
    }
    // Opens the batch window from the menu and hands it to AAct.
    void RunBatchWindow(const std::function<void(TFormBatch&)>& AAct)
    {
        QAction* action = FindMenuAction(*Form, "File/Operazioni in blocco/Esegui…");
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        WithModal([&](QDialog& ADialog) { AAct(static_cast<TFormBatch&>(ADialog)); }, [&] {
            action->trigger();
            return 0;
        });
    }
    // The batch window over AFiles, the canvas made AWidth x AHeight, run to its end.
    void RunCanvasBatch(const std::vector<std::string>& AFiles, int AWidth, int AHeight)
    {
        RunBatchWindow([&](TFormBatch& AForm) {
            AForm.AddPaths(AFiles);
            ChooseCanvas(AForm, AWidth, AHeight);
            Click(AForm, "Run");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, 60000));
            AForm.reject();
        });
    }
    static void ChooseCanvas(TFormBatch& AForm, int AWidth, int AHeight)
    {
        AForm.findChild<QComboBox*>("Operation")->setCurrentIndex(static_cast<int>(TBatchOperation::CanvasSize));
        AForm.findChild<QSpinBox*>("Width")->setValue(AWidth);
        AForm.findChild<QSpinBox*>("Height")->setValue(AHeight);
    }
    static void Click(TFormBatch& AForm, const char* AName)
    {
        auto* button = AForm.findChild<QPushButton*>(AName);
        ASSERT_TRUE(button && button->isEnabled()) << AName;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Each file is either as it was, or rewritten with its backup and journal entry in a run.
    void ExpectWholeOrJournalled(const std::vector<std::string>& AFiles, int32_t& AChanged)
    {
        AChanged = 0;
        std::set<std::string> journalled;
        for (const std::string& run : BatchFolders(BatchRootFolder(TPreferences::DefaultFolder()))) {
            const auto journal = nlohmann::json::parse(ReadBytes(fs::path(run) / kBatchJournalName));
            for (const auto& element : journal["files"]) {
                journalled.insert(element["path"].get<std::string>());
                EXPECT_TRUE(fs::exists(fs::path(run) / element["backup"].get<std::string>()));
            }
        }
        for (size_t i = 0; i < AFiles.size(); ++i) {
            if (ReadBytes(AFiles[i]) == Bytes[i]) continue;
            ++AChanged;
            EXPECT_TRUE(journalled.count(AFiles[i])) << AFiles[i];
            EXPECT_EQ(LoadProjectFile(AFiles[i])->Width(), 5) << AFiles[i];
        }
    }
    // "Annulla l'ultima" through its question and its report, both accepted.
    static void UndoLastBatchFromMenu(QAction& AUndo)
    {
        // The choice, then the report of what was undone.
        AnswerModals({[](QDialog& AChoice) { AChoice.accept(); }, [](QDialog& AReport) { AReport.accept(); }},
                     [&] { AUndo.trigger(); });
    }
    std::vector<std::string> Bytes;
};

TEST_F(BatchCommands, FiftyClosedFilesRunWithProgressAndUndoByteForByte)
{
    const std::vector<std::string> files = MakeProjects(50);
    Open();
    RunBatchWindow([&](TFormBatch& AForm) {
        // The folder through its own dialog.
        WithModal([&](QDialog& AFolder) { AnswerFileDialog(AFolder, (Folder / "projects").string()); },
                  [&] {
                      Click(AForm, "AddFolder");
                      return 0;
                  });
        ASSERT_EQ(AForm.Files().size(), 50u);
        EXPECT_EQ(AForm.Status()->text().toStdString(), "50 file");
        ChooseCanvas(AForm, 5, 7);
        Click(AForm, "Run");
        // The handler returned at once: the run goes on behind a window that still answers.
        EXPECT_TRUE(AForm.Running());
        EXPECT_FALSE(AForm.findChild<QPushButton*>("Close")->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return AForm.Progress()->value() > 0; }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, 120000));
        EXPECT_EQ(AForm.Progress()->value(), 50);
        EXPECT_EQ(AForm.Status()->text().toStdString(), "Fatto: 50 documenti modificati");
        EXPECT_NE(AForm.List()->item(49)->text().toStdString().find("   → "), std::string::npos);
        Click(AForm, "Close");
    });
    for (const std::string& file : files) EXPECT_EQ(LoadProjectFile(file)->Width(), 5);

    // Undo from the menu: every file back byte for byte.
    QAction* undo = FindMenuAction(*Form, "File/Operazioni in blocco/Annulla l'ultima");
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    UndoLastBatchFromMenu(*undo);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadBytes(files[i]), Bytes[i]) << files[i];
    EXPECT_FALSE(HasBatchBackups(BatchRootFolder(TPreferences::DefaultFolder())));
    undo->trigger();
    EXPECT_EQ(Status(), "Nessuna operazione in blocco da annullare");
}

// A batch rewrites files: Enter starts it only from "Esegui" itself. Enter right after the folder
// was added (the keys back on "Aggiungi cartella…") or in the list starts nothing; Enter on
// "Esegui", reached by Tab, does. Keys and clicks as a keyboard and a mouse give them.
TEST_F(BatchCommands, EnterStartsTheBatchOnlyFromItsOwnButton)
{
    const std::vector<std::string> files = MakeProjects(3);
    Open();
    RunBatchWindow([&](TFormBatch& AForm) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&AForm));
        QApplication::setActiveWindow(&AForm);
        auto* addFolder = AForm.findChild<QPushButton*>("AddFolder");
        WithModal([&](QDialog& AFolder) { AnswerFileDialog(AFolder, (Folder / "projects").string()); },
                  [&] {
                      RealClick(addFolder, addFolder->rect().center());
                      return 0;
                  });
        ASSERT_EQ(AForm.Files().size(), 3u);
        ChooseCanvas(AForm, 5, 7);
        QApplication::setActiveWindow(&AForm);
        ASSERT_TRUE(QTest::qWaitFor([&] { return AForm.isActiveWindow(); }, 5000));
        for (QWidget* keys : std::initializer_list<QWidget*>{addFolder, AForm.findChild<QListWidget*>("Files")}) {
            keys->setFocus(Qt::TabFocusReason);
            for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
                RealKey(&AForm, enter);
                EXPECT_FALSE(AForm.Running()) << keys->objectName().toStdString();
            }
        }
        EXPECT_TRUE(BatchFolders(BatchRootFolder(TPreferences::DefaultFolder())).empty()) << "no batch ran";
        auto* run = AForm.findChild<QPushButton*>("Run");
        run->setFocus(Qt::TabFocusReason);
        RealKey(&AForm, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running() && !BatchFolders(BatchRootFolder(TPreferences::DefaultFolder())).empty(); }, 60000));
        AForm.reject();
    });
    for (const std::string& file : files) EXPECT_EQ(LoadProjectFile(file)->Width(), 5) << file;
}

TEST_F(BatchCommands, StopEndsBetweenFilesLeavingEachWholeOrJournalled)
{
    const std::vector<std::string> files = MakeProjects(10);
    Open();
    int done = 0;
    RunBatchWindow([&](TFormBatch& AForm) {
        AForm.AddPaths(files);
        ChooseCanvas(AForm, 5, 5);
        Click(AForm, "Run");
        // Stopped once the first file is reported: the worker waits for each report, so it is
        // at most one file further, and ends after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return AForm.Progress()->value() >= 1; }, 60000));
        Click(AForm, "Stop");
        EXPECT_EQ(AForm.Status()->text().toStdString(), "Si ferma subito; i file che restano non si toccano…");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, 60000));
        done = AForm.Progress()->value();
        EXPECT_GE(done, 1);
        EXPECT_LE(done, 2);
        EXPECT_EQ(AForm.Status()->text().toStdString(),
                  done == 1 ? "Fermato: 1 documento modificato" : fmt::format("Fermato: {} documenti modificati", done));
        // The lines not reached keep their text.
        EXPECT_EQ(AForm.List()->item(5)->text().toStdString().find("→"), std::string::npos);
        AForm.reject();
    });
    int32_t changed = 0;
    ExpectWholeOrJournalled(files, changed);
    EXPECT_EQ(changed, done);
}

TEST_F(BatchCommands, ClosingTheWindowDuringABatchAsksThenStopsCleanly)
{
    const std::vector<std::string> files = MakeProjects(30);
    Open();
    int asked = 0;
    RunBatchWindow([&](TFormBatch& AForm) {
        AForm.AddPaths(files);
        ChooseCanvas(AForm, 5, 5);
        Click(AForm, "Run");
        // First the user lets it go on: nothing closes.
        WithModal([&](QDialog& AQuestion) {
            ++asked;
            AQuestion.reject();
        }, [&] {
            Form->close();
            return 0;
        });
        EXPECT_TRUE(Form->isVisible());
        EXPECT_TRUE(AForm.isVisible());
        // The answer may come before the worker has taken its first file; a stop then would end
        // the run with none changed. The user stops it once the first file is reported.
        ASSERT_TRUE(QTest::qWaitFor([&] { return AForm.Progress()->value() >= 1; }, 60000));
        if (!AForm.Running()) return AForm.reject();  // a fast machine finished meanwhile
        // Then the user stops it: the run ends after its file, the batch window and the main
        // window close.
        WithModal([&](QDialog& AQuestion) {
            ++asked;
            AQuestion.accept();
        }, [&] {
            Form->close();
            return 0;
        });
        EXPECT_FALSE(AForm.Running());
        EXPECT_FALSE(AForm.isVisible());
    });
    EXPECT_GE(asked, 1);
    EXPECT_EQ(test::PartOf<TBatchPart>(*Form).BatchForm(), nullptr);
    int32_t changed = 0;
    ExpectWholeOrJournalled(files, changed);
    EXPECT_GE(changed, 1);
}

TEST_F(BatchCommands, OpenDocumentsChangeThroughTheirHistory)
{
    const std::vector<std::string> files = MakeProjects(2);
    Open();
    Form->OpenFile(files[0]);
    ASSERT_EQ(Form->FileName(), files[0]);
    RunBatchWindow([&](TFormBatch& AForm) {
        AForm.AddPaths(files);
        EXPECT_NE(AForm.List()->item(0)->text().toStdString().find("aperto in una scheda"), std::string::npos);
        ChooseCanvas(AForm, 5, 5);
        Click(AForm, "Run");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, 60000));
        EXPECT_EQ(AForm.Status()->text().toStdString(), "Fatto: 2 documenti modificati");
        AForm.reject();
    });
    // The open one: one undo step, nothing written; the closed one rewritten.
    EXPECT_EQ(ReadBytes(files[0]), Bytes[0]);
    EXPECT_EQ(Form->Document()->Width(), 5);
    EXPECT_EQ(Form->History()->UndoDescription(), "Dimensione del canvas");
    Form->History()->Undo();
    EXPECT_EQ(Form->Document()->Width(), 8);
    EXPECT_FALSE(Form->History()->CanUndo());
    EXPECT_EQ(LoadProjectFile(files[1])->Width(), 5);
}

// A tab that stands for a file through a link of another name (or the batch that names the file
// through one): the file is open all the same, changed through the tab's history, never
// rewritten under the tab.
TEST_F(BatchCommands, AFileOpenThroughALinkChangesInItsTab)
{
    const std::vector<std::string> files = MakeProjects(1);
    const std::string link = (Folder / "link.quillmere").string();
    fs::create_symlink(files[0], link);
    const struct {
        const char* Name;
        std::string Opened, Batched;
    } rows[] = {{"the tab opened the link", link, files[0]}, {"the batch names the link", files[0], link}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Open();
        Form->OpenFile(row.Opened);
        ASSERT_EQ(Form->FileName(), row.Opened);
        RunBatchWindow([&](TFormBatch& AForm) {
            AForm.AddPaths({row.Batched});
            EXPECT_NE(AForm.List()->item(0)->text().toStdString().find("aperto in una scheda"), std::string::npos);
            ChooseCanvas(AForm, 5, 5);
            Click(AForm, "Run");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, 60000));
            AForm.reject();
        });
        EXPECT_EQ(ReadBytes(files[0]), Bytes[0]);
        EXPECT_EQ(Form->Document()->Width(), 5);
        EXPECT_EQ(Form->History()->UndoDescription(), "Dimensione del canvas");
        Form.reset();
    }
}

// A project added again by another spelling of its path (through a link, with "./" and "..")
// stands in the list once, and runs once; another project beside it is added.
TEST_F(BatchCommands, AProjectAddedAgainByAnotherSpellingIsListedOnce)
{
    const std::vector<std::string> files = MakeProjects(2);
    fs::create_directory_symlink(Folder / "projects", Folder / "linked");
    Open();
    RunBatchWindow([&](TFormBatch& AForm) {
        AForm.AddPaths({files[0], (Folder / "linked" / "p00.quillmere").string(),
                        (Folder / "projects" / "." / ".." / "linked" / "p00.quillmere").string(), files[1]});
        EXPECT_EQ(AForm.Files(), files);
        AForm.reject();
    });
}

// Undoing a batch that changed one file in its open tab and rewrote a closed one: the closed one
// is put back, and the report also names the open one, whose change stays in its tab (unsaved,
// as the batch left it) to be undone there.
TEST_F(BatchCommands, TheUndoNamesTheFilesTheBatchChangedInTheirTabs)
{
    const std::vector<std::string> files = MakeProjects(2);
    Open();
    Form->OpenFile(files[0]);
    RunCanvasBatch(files, 5, 5);
    ASSERT_EQ(Form->Document()->Width(), 5);
    QAction* undo = FindMenuAction(*Form, "File/Operazioni in blocco/Annulla l'ultima");
    ASSERT_NE(undo, nullptr);
    std::vector<std::string> lines;
    AnswerModals({[](QDialog& AChoice) { AChoice.accept(); },
                  [&](QDialog& AReport) {
                      auto* list = AReport.findChild<QListWidget*>();
                      for (int i = 0; list && i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
                      // Every row is painted whole, the long one in lines of its own.
                      ASSERT_NE(list, nullptr);
                      const QString painted = PaintedText(list).remove(' ');
                      for (int i = 0; i < list->count(); ++i)
                          EXPECT_TRUE(painted.contains(list->item(i)->text().remove(' '))) << painted.toStdString();
                      AReport.accept();
                  }},
                 [&] { undo->trigger(); });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "p01.quillmere: originale rimesso",
                         "p00.quillmere: modificato nella sua scheda aperta, dove la modifica resta: per annullarla usa Modifica \u2192 Annulla in quella scheda"}));
    EXPECT_EQ(ReadBytes(files[1]), Bytes[1]);
    EXPECT_EQ(ReadBytes(files[0]), Bytes[0]);
    EXPECT_EQ(Form->Document()->Width(), 5);
    EXPECT_EQ(Form->History()->UndoDescription(), "Dimensione del canvas");
    EXPECT_FALSE(HasBatchBackups(BatchRootFolder(TPreferences::DefaultFolder())));
}

// A file the last batch rewrote, open by now in a tab through a link of another name: the undo
// leaves it as the tab's file stands.
TEST_F(BatchCommands, TheUndoLeavesAFileOpenThroughALink)
{
    const std::vector<std::string> files = MakeProjects(1);
    Open();
    RunCanvasBatch(files, 5, 5);
    const std::string link = (Folder / "link.quillmere").string();
    fs::create_symlink(files[0], link);
    Form->OpenFile(link);
    ASSERT_EQ(Form->FileName(), link);
    const std::string batched = ReadBytes(files[0]);
    QAction* undo = FindMenuAction(*Form, "File/Operazioni in blocco/Annulla l'ultima");
    ASSERT_NE(undo, nullptr);
    UndoLastBatchFromMenu(*undo);
    EXPECT_EQ(ReadBytes(files[0]), batched);
}

// Files open in tabs when the run starts and closed before their turn go into the run's one
// folder: one undo puts every file back, however many were closed.
TEST_F(BatchCommands, FilesClosedBeforeTheirTurnShareTheRunsFolderAndUndoTogether)
{
    const std::vector<std::string> files = MakeProjects(7);
    Open();
    for (size_t i = 1; i < files.size(); ++i) Form->OpenFile(files[i]);
    RunBatchWindow([&](TFormBatch& AForm) {
        AForm.AddPaths(files);
        ChooseCanvas(AForm, 5, 5);
        auto* run = AForm.findChild<QPushButton*>("Run");
        ASSERT_NE(run, nullptr);
        // The worker hands every open file to this thread, which closes the tabs before it
        // answers any hand-over.
        run->click();
        ASSERT_TRUE(AForm.Running());
        std::vector<TDocumentSession*> opened;
        for (const auto& session : Form->Sessions())
            if (!session->FileName().empty()) opened.push_back(session.get());
        ASSERT_EQ(opened.size(), files.size() - 1);
        for (TDocumentSession* session : opened) ASSERT_TRUE(Form->CloseSession(session));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, 60000));
        EXPECT_EQ(AForm.Status()->text().toStdString(), "Fatto: 7 documenti modificati");
        AForm.reject();
    });
    for (const std::string& file : files) EXPECT_EQ(LoadProjectFile(file)->Width(), 5) << file;
    EXPECT_EQ(BatchFolders(BatchRootFolder(TPreferences::DefaultFolder())).size(), 1u);

    QAction* undo = FindMenuAction(*Form, "File/Operazioni in blocco/Annulla l'ultima");
    ASSERT_NE(undo, nullptr);
    UndoLastBatchFromMenu(*undo);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadBytes(files[i]), Bytes[i]) << files[i];
    EXPECT_FALSE(HasBatchBackups(BatchRootFolder(TPreferences::DefaultFolder())));
}

TEST_F(BatchCommands, ReexportHoldsTargetsOutsideTheProjectFolderOpenOrClosed)
{
    fs::create_directories(Folder / "projects");
    fs::create_directories(Folder / "elsewhere");
    const fs::path victim = Folder / "elsewhere" / "victim.png";
    WriteBytes(victim, "the user's own file");
    const std::vector<std::string> files = {(Folder / "projects" / "open.quillmere").string(),
                                            (Folder / "projects" / "closed.quillmere").string()};
    // Each project writes a file of its own inside (one project's export is never the other's).
    for (const std::string& file : files)
        WriteProject(file, {(Folder / "projects" / (fs::path(file).stem().string() + "-inside.png")).string(),
                            (Folder / "projects/../elsewhere/victim.png").string()});
    Open();
    Form->OpenFile(files[0]);
    std::vector<std::string> rows;
    RunBatchWindow([&](TFormBatch& AForm) {
        AForm.AddPaths(files);
        AForm.findChild<QComboBox*>("Operation")->setCurrentIndex(static_cast<int>(TBatchOperation::Reexport));
        Click(AForm, "Run");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, 60000));
        for (int i = 0; i < AForm.List()->count(); ++i) rows.push_back(AForm.List()->item(i)->text().toStdString());
        AForm.reject();
    });
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string& row : rows)
        EXPECT_NE(row.find("1 export aggiornato, 0 non riusciti · 1 export fuori dalla cartella del progetto non eseguito"),
                  std::string::npos)
            << row;
    EXPECT_EQ(ReadBytes(victim), "the user's own file");
    EXPECT_TRUE(fs::exists(Folder / "projects" / "open-inside.png"));
    EXPECT_TRUE(fs::exists(Folder / "projects" / "closed-inside.png"));
}

void WritePng(const fs::path& AFile, int32_t AWidth, int32_t AHeight, TAlphaColor AColor)
{
    std::ofstream out(AFile, std::ios::binary);
    const std::vector<TAlphaColor> pixels(static_cast<size_t>(AWidth * AHeight), AColor);
    WritePngRgba(out, AWidth, AHeight, pixels);
}

TEST_F(BatchCommands, PngSequenceInNameOrderAndAFailureNamesItsFile)
{
    WritePng(Folder / "b.png", 4, 3, 0xFF0000FFu);
    WritePng(Folder / "A.png", 4, 3, 0xFFFF0000u);
    WritePng(Folder / "a.png", 4, 3, 0xFF00FF00u);
    Open();
    const auto import = [&](const std::string& ANames) {
        // The files are chosen, then how they are imported.
        AnswerModals({[&](QDialog& AFiles) { AnswerFileDialog(AFiles, ANames); }, [](QDialog& AChoice) { AChoice.accept(); }},
                     [&] { FindMenuAction(*Form, "File/Importa/Sequenza di PNG…")->trigger(); });
    };
    const std::string folder = Folder.string() + "/";
    Form->SetStatusMessage("Importati 9 frame di 2 × 2 pixel");  // an earlier import's message
    import("\"" + folder + "b.png\" \"" + folder + "A.png\" \"" + folder + "a.png\"");
    TSpriteDocument& document = *Form->Document();
    ASSERT_EQ(document.FrameCount(), 3);
    EXPECT_EQ(Status(), "Importati 3 frame di 4 × 3 pixel");
    const auto colorOf = [&](int32_t AFrame) { return document.Palette().DisplayColor(document.Cel(0, AFrame).GetPixel(0, 0)); };
    EXPECT_EQ(colorOf(0), 0xFFFF0000u);  // A.png
    EXPECT_EQ(colorOf(1), 0xFF00FF00u);  // a.png
    EXPECT_EQ(colorOf(2), 0xFF0000FFu);  // b.png

    // A broken file in the middle: no document is added, and the message names it and says why.
    WriteBytes(Folder / "b.png", "not a picture at all");
    const size_t sessions = Form->Sessions().size();
    import("\"" + folder + "b.png\" \"" + folder + "A.png\" \"" + folder + "a.png\"");
    EXPECT_EQ(Form->Sessions().size(), sessions);
    EXPECT_EQ(Form->Document(), &document);
    EXPECT_NE(Status().find("Impossibile importare la sequenza: "), std::string::npos);
    EXPECT_NE(Status().find("b.png"), std::string::npos) << Status();
}

TEST_F(BatchCommands, AsepriteExportFromTheMenuReadsBackEqual)
{
    if (RunCommand("command -v node >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "node is not installed: run scripts/setup";
    const fs::path npm = fs::path(QM_BINARY_DIR) / "npm";
    if (!fs::exists(npm / "node_modules" / "ase-parser" / "package.json")) GTEST_SKIP() << "ase-parser is missing";
    Open();
    auto document = MakeShapeDocument(12, 10, 4);
    document->AddLayer("Sopra", 1);
    document->Cel(1, 2).SetPixel(1, 1, 3);
    for (int32_t f = 0; f < 4; ++f) document->GetFrame(f).SetDuration(50 + 25 * f);
    document->AddTag("corsa", 1, 3, TAnimDirection::Forward);
    Form->ReplaceActiveSession(std::move(document), "");
    const std::string path = (Folder / "anim.aseprite").string();
    WithModal([&](QDialog& ADialog) {
        if (!ADialog.findChild<QLineEdit*>("fileNameEdit")) {
            ADialog.accept();  // what the file does not keep
            return;
        }
        AnswerFileDialog(ADialog, path);
    }, [&] {
        FindMenuAction(*Form, "File/Esporta/Aseprite…")->trigger();
        return 0;
    });
    ASSERT_EQ(Status(), "Esportato in " + path);
    const TCommandResult run = RunCommand("node " + Quoted(std::string(QM_SOURCE_DIR) + "/tests/files/ase_parser_dump.js") + " " +
                                          Quoted(npm.string()) + " " + Quoted(path));
    ASSERT_EQ(run.Status, 0) << run.Output;
    const nlohmann::json j = nlohmann::json::parse(run.Output);
    const TSpriteDocument& shown = *Form->Document();
    ASSERT_EQ(j["numFrames"], 4);
    for (int32_t f = 0; f < 4; ++f) EXPECT_EQ(j["frames"][static_cast<size_t>(f)]["duration"], 50 + 25 * f);
    ASSERT_EQ(j["layers"].size(), 2u);
    EXPECT_EQ(j["layers"][1]["name"], shown.GetLayer(1).Name());
    ASSERT_EQ(j["tags"].size(), 1u);
    EXPECT_EQ(j["tags"][0]["name"], "corsa");
    EXPECT_EQ(j["tags"][0]["from"], 1);
    EXPECT_EQ(j["tags"][0]["to"], 3);
}

// One file, one document changed: counted in the singular in every language, and in the plural
// from two on.
TEST_F(BatchCommands, OneFileAndOneDocumentAreCountedInTheSingular)
{
    const std::vector<std::string> files = MakeProjects(2);
    const struct {
        const char* Language;
        const char* OneFile;
        const char* TwoFiles;
        const char* OneDone;
    } rows[] = {{"it", "1 file", "2 file", "Fatto: 1 documento modificato"},
                {"en", "1 file", "2 files", "Done: 1 document changed"},
                {"de", "1 Datei", "2 Dateien", "Fertig: 1 Dokument geändert"},
                {"es", "1 archivo", "2 archivos", "Hecho: 1 documento modificado"},
                {"fr", "1 fichier", "2 fichiers", "Terminé : 1 document modifié"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Language);
        SetLanguage(row.Language);
        TFormBatch form(nullptr, Theme(), nullptr, BatchRootFolder(TPreferences::DefaultFolder()), 0xFF000000u,
                        "Contorno", {}, {}, {});
        form.AddPaths({files[0]});
        EXPECT_EQ(form.Status()->text().toStdString(), row.OneFile);
        form.AddPaths({files[1]});
        EXPECT_EQ(form.Status()->text().toStdString(), row.TwoFiles);
        form.findChild<QPushButton*>("Clear")->click();
        form.AddPaths({files[0]});
        ChooseCanvas(form, 6 + static_cast<int>(&row - rows), 6);
        Click(form, "Run");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Running(); }, 60000));
        EXPECT_EQ(form.Status()->text().toStdString(), row.OneDone);
    }
    SetLanguage("it");
}

// How long a stopped run may take to end: far beyond what a Stop takes (it is heard within
// milliseconds), below the minute a folder's wait or a script runs without one.
constexpr int kStoppedRunBackstopMs = 30000;

// Re-exports of two closed projects whose PNG targets go into a folder another process holds (as
// another export run does from its look at the folder until its files are in place): the batch
// window from the menu, run with "Riesporta le destinazioni attive". Once the first file waits,
// the status line says which folder it waits for (all of it in its tooltip, the line itself
// fitting its place), and AWhileWaiting acts; then the run is waited for to its end (a generous
// backstop, no time asked of it). ARows gets the list's lines, AStatus the status line.
class BatchFolderWait : public BatchCommands {
protected:
    void SetUp() override
    {
        BatchCommands::SetUp();
        fs::create_directories(Folder / "projects");
        Held = (Folder / "projects" / "pictures").string();
        fs::create_directories(Held);
        for (const char* name : {"first", "second"}) {
            Projects.push_back((Folder / "projects" / (std::string(name) + ".quillmere")).string());
            WriteProject(Projects.back(), {Held + "/" + name + ".png"});
        }
    }
    void RunWhileHeld(const std::function<void(TFormBatch&, THeldFolderLock&)>& AWhileWaiting, std::vector<std::string>& ARows,
                      std::string& AStatus)
    {
        THeldFolderLock other(Held);
        ASSERT_TRUE(other.Held());
        Open();
        RunBatchWindow([&](TFormBatch& AForm) {
            AForm.AddPaths(Projects);
            AForm.findChild<QComboBox*>("Operation")->setCurrentIndex(static_cast<int>(TBatchOperation::Reexport));
            Click(AForm, "Run");
            const std::string waiting = "Un altro export nella cartella " + Held + " è in corso: attendo fino a 60 secondi che finisca";
            ASSERT_TRUE(QTest::qWaitFor([&] { return AForm.Status()->toolTip().toStdString() == waiting; }, 60000))
                << AForm.Status()->text().toStdString();
            const QString shown = AForm.Status()->text();
            EXPECT_TRUE(shown.startsWith("Un altro export nella cartella ")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith("/pictures è in corso: attendo fino a 60 secondi che finisca")) << shown.toStdString();
            EXPECT_LE(QFontMetrics(AForm.Status()->font()).horizontalAdvance(shown), AForm.Status()->width());
            EXPECT_EQ(PaintedText(AForm.Status()), shown);
            EXPECT_TRUE(AForm.Running());
            EXPECT_TRUE(fs::is_empty(Held));
            AWhileWaiting(AForm, other);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, kStoppedRunBackstopMs));
            for (int i = 0; i < AForm.List()->count(); ++i) ARows.push_back(AForm.List()->item(i)->text().toStdString());
            AStatus = AForm.Status()->text().toStdString();
            EXPECT_EQ(AForm.Status()->toolTip().toStdString(), "");
            AForm.reject();
        });
    }
    std::string Held;
    std::vector<std::string> Projects;
};

// "Ferma" while the first file waits ends the wait at once: the run stops, that file is reported
// as not done, the second is never reached, and nothing is written into the folder.
TEST_F(BatchFolderWait, StopEndsTheWaitForAFolderAnotherProcessHoldsWhichTheWindowNames)
{
    std::vector<std::string> rows;
    std::string status;
    RunWhileHeld([&](TFormBatch& AForm, THeldFolderLock&) { Click(AForm, "Stop"); }, rows, status);
    EXPECT_EQ(status, "Fermato: 0 documenti modificati");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("→ fermato prima della fine · 0 export aggiornati, 1 non riuscito"), std::string::npos) << rows[0];
    EXPECT_EQ(rows[1].find("→"), std::string::npos) << rows[1];
    EXPECT_TRUE(fs::is_empty(Held));
}

// The other side: once the other process lets go, the wait ends by itself, the status line goes
// back to the run's progress, and both files' pictures are written whole.
TEST_F(BatchFolderWait, TheWaitEndsByItselfOnceTheFolderIsFree)
{
    std::vector<std::string> rows;
    std::string status;
    RunWhileHeld([&](TFormBatch&, THeldFolderLock& AOther) { AOther.Release(); }, rows, status);
    EXPECT_EQ(status, "Fatto: 0 documenti modificati");
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string& row : rows)
        EXPECT_NE(row.find("→ nessuna modifica · 1 export aggiornato, 0 non riusciti"), std::string::npos) << row;
    for (const char* name : {"first.png", "second.png"}) {
        const TCommandResult check = RunCommand("pngcheck -q " + Quoted(Held + "/" + name));
        EXPECT_EQ(check.Status, 0) << name << ": " << check.Output;
    }
}

// The status line's tooltip (the whole folder) shows below and to the right of the pointer that
// rests on the line, over "Ferma": the first click on "Ferma" there reaches the button, as the
// window system gives it, and stops the run. The line then says what the stop does.
TEST_F(BatchFolderWait, AClickOnStopWhereTheStatusLinesTooltipLiesStopsTheRun)
{
    std::vector<std::string> rows;
    std::string status, asked;
    RunWhileHeld(
        [&](TFormBatch& AForm, THeldFolderLock&) {
            auto* stop = AForm.findChild<QPushButton*>("Stop");
            QLabel* line = AForm.Status();
            QObject::connect(stop, &QPushButton::clicked, &AForm, [&] { asked = line->text().toStdString(); });
            // The pointer rests on the line's foot, above the button's middle.
            QApplication::setActiveWindow(&AForm);
            ScreenMove(line, line->mapFrom(&AForm, QPoint(stop->geometry().center().x(), line->geometry().bottom() - 2)));
            QWidget* tip = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (QWidget* widget : QApplication::topLevelWidgets())
                        if (widget->windowType() == Qt::ToolTip && widget->isVisible()) tip = widget;
                    return tip != nullptr;
                },
                20000))
                << "no tooltip showed";
            const QRect button(stop->mapToGlobal(QPoint(0, 0)), stop->size());
            const QRect covered = tip->frameGeometry() & button;
            ASSERT_FALSE(covered.isEmpty()) << "the tooltip lies beside the button, not over it";
            ScreenClick(stop, stop->mapFromGlobal(covered.center()));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, 10000)) << "the click did not reach the button";
        },
        rows, status);
    EXPECT_EQ(asked, "Si ferma subito; i file che restano non si toccano…");
    EXPECT_EQ(status, "Fermato: 0 documenti modificati");
    EXPECT_TRUE(fs::is_empty(Held));
}

// An exporter script the batch runs for a closed file hears the batch's Stop: the script, which
// would run to the limit of runs nobody watches, ends at once, the file is reported as not done,
// and nothing of what the script had written is moved into place.
TEST_F(BatchCommands, StopEndsTheExporterScriptOfTheFileInProgress)
{
    InstallScriptExportHook();  // as the editor does at start
    Open();
    const fs::path personal = Folder / "scripts";
    fs::create_directories(personal);
    WriteBytes(personal / "senzafine.lua",
               "return { name = 'Senza fine', kind = 'exporter', extension = '.txt',\n"
               "  export = function(doc, out, params) out:text(params.fileName, 'iniziato') while true do end end }\n");
    ASSERT_TRUE(QTest::qWaitFor([] { return !ScriptLibrary().Refreshing(); }, 60000));
    ScriptLibrary().Configure(BuiltinScriptsFolder(), personal.string(), {});
    ScriptLibrary().Refresh();
    ASSERT_NE(ScriptLibrary().Find("senzafine"), nullptr);
    const fs::path out = Folder / "projects" / "out";
    fs::create_directories(out);
    TSpriteDocument document(TDocumentKind::Static, 4, 4);
    TExportTarget target = TExportTarget::Default(TExportKind::Script);
    target.Script = "senzafine";
    target.Path = (out / "uscita.txt").string();
    TExportTargets targets;
    targets.Add(target);
    document.SetExportTargets(targets);
    const std::string file = (Folder / "projects" / "script.quillmere").string();
    SaveProjectFile(document, file);
    // Whatever the script writes is somewhere below the output's folder until it is moved in.
    const auto written = [&] {
        std::error_code error;
        for (fs::recursive_directory_iterator it(out, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error)) return true;
        return false;
    };
    std::string row, status;
    RunBatchWindow([&](TFormBatch& AForm) {
        AForm.AddPaths({file});
        AForm.findChild<QComboBox*>("Operation")->setCurrentIndex(static_cast<int>(TBatchOperation::Reexport));
        Click(AForm, "Run");
        ASSERT_TRUE(QTest::qWaitFor(written, 60000));
        Click(AForm, "Stop");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm.Running(); }, kStoppedRunBackstopMs));
        row = AForm.List()->item(0)->text().toStdString();
        status = AForm.Status()->text().toStdString();
        AForm.reject();
    });
    EXPECT_EQ(status, "Fermato: 0 documenti modificati");
    EXPECT_NE(row.find("→ fermato prima della fine · 0 export aggiornati, 1 non riuscito"), std::string::npos) << row;
    EXPECT_TRUE(fs::is_empty(out));
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
}

TEST_F(BatchCommands, FilesAreListedOnceAndARunNeedsFilesAndAPalette)
{
    const std::vector<std::string> files = MakeProjects(3);
    fs::create_directories(Folder / "projects" / "inner");
    SaveProjectFile(*MakeShapeDocument(8, 8), (Folder / "projects" / "inner" / "deep.quillmere").string());
    WriteBytes(Folder / "projects" / "note.txt", "not a project");
    SetLanguage("it");
    TFormBatch form(nullptr, Theme(), nullptr, BatchRootFolder(TPreferences::DefaultFolder()), 0xFF000000u, "Contorno",
                    {}, {}, {});
    const auto message = [&](const char* AButton) {
        std::string text;
        WithModal([&](QDialog& ABox) {
            if (auto* box = qobject_cast<QMessageBox*>(&ABox)) text = box->text().toStdString();
            ABox.accept();
        }, [&] {
            Click(form, AButton);
            return 0;
        });
        return text;
    };
    EXPECT_EQ(message("Run"), "Aggiungi i file da modificare");

    // Without sub-folders only the folder's own projects; a folder added twice lists each once.
    form.findChild<QCheckBox*>()->setChecked(false);
    form.AddPaths({(Folder / "projects").string(), (Folder / "projects").string(), files[0]});
    EXPECT_EQ(form.Files(), files);
    form.findChild<QCheckBox*>()->setChecked(true);
    form.AddPaths({(Folder / "projects").string()});
    EXPECT_EQ(form.Files().size(), 4u);

    // "Un file…" with no file picked: nothing starts.
    form.findChild<QComboBox*>("Operation")->setCurrentIndex(static_cast<int>(TBatchOperation::ChangePalette));
    EXPECT_EQ(message("Run"), "Scegli la palette");
    EXPECT_FALSE(form.Running());
    EXPECT_TRUE(BatchFolders(BatchRootFolder(TPreferences::DefaultFolder())).empty());
}

} // namespace
} // namespace qm::test
