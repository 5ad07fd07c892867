// The writes of the window that are no one-off exports (a save under another name, a stamp, a
// palette kept in the library, a linked palette written back on save, the RPG Maker import, a
// script saved from its editor, a batch's re-export, "Riesporta tutto" and the project panel's
// re-export) never replace a file an open tab stands for: another tab's
// project file (even one named like a picture), or the PNG picture or the Aseprite file an
// unsaved tab was imported from. (The export commands are tried in UExportTargetCommandsTest.)

#include "AnswerEveryDialog.h"
#include "MainWindowTestUtils.h"
#include "shell/ui/ModalAnswers.h"
#include "support/WindowParts.h"
#include "tilemaps/RpgSheetSupport.h"

#include "mainwindow/parts/UEffectsPart.h"
#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/UImagePart.h"

#include "export/UFrameImages.h"
#include "files/UAsepriteWriter.h"
#include "files/UBatchRunner.h"
#include "files/ui/UFormBatch.h"
#include "operations/UEditOps.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UPaletteOps.h"
#include "operations/UStampLibrary.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "shell/UPreferences.h"
#include "tilemaps/URpgMakerImport.h"
#include "tilemaps/ui/UFormRpgMakerImport.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

enum class TOpen { Project, Picture, Aseprite };

const char* OpenName(TOpen AOpen)
{
    switch (AOpen) {
    case TOpen::Project: return "a project";
    case TOpen::Picture: return "an imported picture";
    case TOpen::Aseprite: return "an imported Aseprite file";
    }
    return "";
}

class OpenTabFiles : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        std::error_code error;
        fs::remove_all(BatchRootFolder(TPreferences::DefaultFolder()), error);
    }
    // Writes the file of a tab at APath (a project file whatever its name, a PNG picture or an
    // Aseprite file) and opens it in the window, the last two imported; remembers its bytes.
    void OpenTabFile(TOpen AOpen, const std::string& APath)
    {
        TSpriteDocument document(TDocumentKind::Static, 2, 2);
        document.Palette().Add(0xFF2040A0u, "blue");
        document.Cel(0, 0).SetPixel(1, 1, 1);
        fs::create_directories(fs::path(APath).parent_path());
        switch (AOpen) {
        case TOpen::Project: SaveProjectFile(document, APath); break;
        case TOpen::Picture: SaveFramePng(document, 0, APath, 1); break;
        case TOpen::Aseprite: SaveAsepriteFile(document, APath); break;
        }
        Form->OpenFile(APath);
        ASSERT_EQ(Form->ActiveSession()->SourceFiles(), std::vector<std::string>{APath});
        Kept[APath] = ReadBytes(APath);
    }
    // A new document of the window, active.
    void OpenNewDocument()
    {
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 4);
        document->Palette().Add(0xFFFF0000u, "red");
        document->Cel(0, 0).SetPixel(2, 2, 1);
        Form->OpenDocument(std::move(document), "");
    }
    void ExpectKept()
    {
        for (const auto& [path, bytes] : Kept) EXPECT_EQ(ReadBytes(path), bytes) << path;
    }
    static std::string Refusal(const std::string& APath) { return APath + " è aperto in una scheda: non si sostituisce"; }
    // The texts of the message boxes ARun shows (every dialog it opens is accepted).
    static std::vector<std::string> Told(const std::function<void()>& ARun)
    {
        std::vector<std::string> told;
        AnswerEveryModal(
            [&](QDialog& ADialog) {
                if (const auto* box = qobject_cast<QMessageBox*>(&ADialog)) told.push_back(box->text().toStdString());
                ADialog.accept();
            },
            ARun);
        return told;
    }

    std::map<std::string, std::string> Kept;
};

// "Salva con nome…" onto another tab's file, and an imported tab onto the picture it came from.
TEST_F(OpenTabFiles, SaveAsNeverReplacesThem)
{
    const struct {
        TOpen Open;
        const char* Name;
        bool Own;  // the tab saved is the one imported from the file
    } rows[] = {
        {TOpen::Project, "q.png", false},
        {TOpen::Picture, "pic.png", false},
        {TOpen::Aseprite, "a.aseprite", false},
        {TOpen::Picture, "pic.png", true},
        {TOpen::Aseprite, "a.aseprite", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(OpenName(row.Open)) + (row.Own ? ", its own tab" : ""));
        StartForm(true);
        const std::string path = File(row.Name);
        OpenTabFile(row.Open, path);
        if (!row.Own) OpenNewDocument();
        AnswerEveryDialog(path, [&] { Form->CommandAction("ActSaveAs")->trigger(); });
        EXPECT_EQ(Status(), "Impossibile salvare il file: " + Refusal(path));
        EXPECT_EQ(Form->FileName(), "");
        EXPECT_TRUE(Form->History()->Modified() || !row.Own);
        ExpectKept();
        Form.reset();
        fs::remove(path);
        Kept.clear();
    }
    // A file of no tab is saved as asked.
    StartForm(true);
    OpenNewDocument();
    AnswerEveryDialog(File("new.quillmere"), [&] { Form->CommandAction("ActSaveAs")->trigger(); });
    EXPECT_EQ(Form->FileName(), File("new.quillmere"));
}

// A custom stamp saved under the name of a picture in the stamps folder that a tab came from,
// and a palette saved in the library under the name of a project file open in a tab.
TEST_F(OpenTabFiles, StampsAndLibraryPalettesNeverReplaceThem)
{
    // The user's own stamps folder (capture mode makes a fresh one for every command); the error
    // comes in a message box.
    for (const TOpen open : {TOpen::Project, TOpen::Picture}) {
        SCOPED_TRACE(OpenName(open));
        StartForm(false);
        // The stamp dialog proposes the name "Timbro".
        const std::string stamp = StampWriteFile(PartOf<TImagePart>(*Form).StampsFolder(), "Timbro");
        OpenTabFile(open, stamp);
        OpenNewDocument();
        TEditOps(*Form->Document(), *Form->History()).SelectRect({0, 0, 3, 3}, "test");
        EXPECT_EQ(Told([&] { Form->CommandAction("ActCreateStamp")->trigger(); }), std::vector<std::string>{Refusal(stamp)});
        ExpectKept();
        Form.reset();
        fs::remove(stamp);
        Kept.clear();
    }

    StartForm(true);
    ASSERT_TRUE(Form->Library());
    OpenNewDocument();
    EditActive(*Form, "Mia");
    const std::string personal = Form->Library()->PersonalPath(Form->Document()->Palette());
    ASSERT_FALSE(personal.empty());
    const uint64_t identity = Form->Document()->Identity();
    OpenTabFile(TOpen::Project, personal);
    for (const auto& session : Form->Sessions())
        if (session->Document().Identity() == identity) Form->SwitchToSession(session.get());
    AnswerEveryDialog("", [&] { Form->CommandAction("ActSaveToLibrary")->trigger(); });
    EXPECT_EQ(Status(), "Impossibile salvare la palette: " + Refusal(personal));
    ExpectKept();
    Form.reset();
    fs::remove(personal);
}

// A palette linked to a file that an open tab has come to stand for (a project saved under the
// ".gpl" name and opened): saving the linked document saves it and says why the palette file
// keeps its bytes.
TEST_F(OpenTabFiles, ALinkedPaletteIsNeverWrittenOverThem)
{
    StartForm(false);
    OpenNewDocument();
    const uint64_t identity = Form->Document()->Identity();
    const std::string gpl = File("bosco.gpl");
    Form->PaletteFiles().LinkPaletteFile(gpl);
    ASSERT_TRUE(Form->Document()->Palette().Linked());
    fs::remove(gpl);
    OpenTabFile(TOpen::Project, gpl);
    const std::string saved = File("linked.quillmere");
    const std::vector<std::string> told = Told([&] {
        for (const auto& session : Form->Sessions())
            if (session->Document().Identity() == identity) Form->SwitchToSession(session.get());
        ASSERT_EQ(Form->Document()->Identity(), identity);
        TPaletteOps(*Form->Document(), *Form->History()).SetColor(1, 0xFF445566u, "");
        EXPECT_TRUE(PartOf<TFilesPart>(*Form).SaveTo(saved));
    });
    EXPECT_EQ(told, std::vector<std::string>{"Impossibile scrivere la palette collegata: " + Refusal(gpl)});
    ExpectKept();
    EXPECT_EQ(LoadProjectFile(saved)->Palette().GetColor(1), 0xFF445566u);
}

// The RPG Maker import writes its picture and its project beside each other under the sheet's
// name: a sheet whose outputs an open tab stands for fails, and none of its files is written.
TEST_F(OpenTabFiles, TheRpgMakerImportNeverReplacesThem)
{
    const std::string sheet = File("sheets/Outside_A2.png");
    fs::create_directories(Folder / "sheets");
    WritePngFileSafely(sheet, FullSheet(TRpgTileType::A2, 16));
    const std::string destination = File("dest");
    const struct {
        TOpen Open;
        const char* Name;
    } rows[] = {{TOpen::Project, "dest/Outside_A2.quillmere"}, {TOpen::Picture, "dest/Outside_A2.png"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(OpenName(row.Open));
        StartForm(true);
        const std::string path = File(row.Name);
        OpenTabFile(row.Open, path);
        std::string line;
        WithModal(
            [&](QDialog& ADialog) {
                auto& form = dynamic_cast<TFormRpgMakerImport&>(ADialog);
                form.AddPath(sheet, false);
                form.findChild<QLineEdit*>("Destination")->setText(QString::fromStdString(destination));
                form.ImportClick();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Running(); }, 60000)) << "the import ends";
                line = form.List()->item(0)->text().toStdString();
                QTest::mouseClick(ButtonNamed(ADialog, "Chiudi"), Qt::LeftButton);
            },
            [&] {
                Form->CommandAction("ActImportRpgMaker")->trigger();
                return 0;
            });
        EXPECT_NE(line.find("errore: " + Refusal(path)), std::string::npos) << line;
        EXPECT_FALSE(fs::exists(File("dest/Outside_A2.tres")));
        EXPECT_EQ(fs::exists(File("dest/Outside_A2.png")), row.Open == TOpen::Picture);
        ExpectKept();
        Form.reset();
        fs::remove_all(destination);
        Kept.clear();
    }
}

// A script saved from the script editor under the name of a file an open tab stands for.
TEST_F(OpenTabFiles, TheScriptEditorNeverSavesOverThem)
{
    StartForm(true);
    const std::vector<std::pair<TOpen, std::string>> opened = {
        {TOpen::Project, File("q.lua")}, {TOpen::Picture, File("pic.png")}, {TOpen::Aseprite, File("a.aseprite")}};
    for (const auto& [open, path] : opened) OpenTabFile(open, path);
    Form->CommandAction("ActScriptEditor")->trigger();
    TFormScriptEditor* editor = PartOf<TEffectsPart>(*Form).ScriptEditor();
    ASSERT_NE(editor, nullptr);
    for (const auto& [open, path] : opened) {
        SCOPED_TRACE(OpenName(open));
        EXPECT_FALSE(editor->SaveTo(path));
        bool told = false;
        for (const QLabel* label : editor->findChildren<QLabel*>()) told = told || label->text().toStdString() == Refusal(path);
        EXPECT_TRUE(told) << "the editor says why";
    }
    ExpectKept();
    EXPECT_TRUE(editor->SaveTo(File("mine.lua")));
    editor->close();
}

// Export targets run by a batch over a closed project, by "Riesporta tutto" and by the project
// panel's re-export of a closed project, pointed at files open tabs stand for: every one is
// refused, and the files keep their bytes.
TEST_F(OpenTabFiles, TargetsRunByABatchOrRiesportaTuttoNeverReplaceThem)
{
    StartForm(true);
    const std::vector<std::pair<TOpen, std::string>> opened = {
        {TOpen::Project, File("q.png")}, {TOpen::Picture, File("pic.png")}, {TOpen::Aseprite, File("a.aseprite")}};
    for (const auto& [open, path] : opened) OpenTabFile(open, path);
    TExportTargets targets;
    for (const auto& [open, path] : opened) {
        TExportTarget target = TExportTarget::Default(open == TOpen::Aseprite ? TExportKind::Aseprite : TExportKind::Png);
        target.Path = path;
        targets.Add(target);
    }
    const std::string closed = File("closed.quillmere");
    {
        TSpriteDocument document(TDocumentKind::Static, 4, 4);
        document.Palette().Add(0xFFFF0000u, "red");
        document.SetExportTargets(targets);
        SaveProjectFile(document, closed);
    }
    std::string row;
    WithModal(
        [&](QDialog& ADialog) {
            auto& form = static_cast<TFormBatch&>(ADialog);
            form.AddPaths({closed});
            form.findChild<QComboBox*>("Operation")->setCurrentIndex(static_cast<int>(TBatchOperation::Reexport));
            QTest::mouseClick(form.findChild<QPushButton*>("Run"), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Running(); }, 60000)) << "the batch ends";
            row = form.List()->item(0)->text().toStdString();
            form.reject();
        },
        [&] {
            Form->CommandAction("ActBatch")->trigger();
            return 0;
        });
    EXPECT_NE(row.find("0 export aggiornati, 3 non riusciti"), std::string::npos) << row;
    ExpectKept();

    OpenNewDocument();
    Form->Document()->SetExportTargets(targets);
    // A refused run asks nothing; a question would be declined.
    const auto declined = [](QDialog& ADialog) { ADialog.reject(); };
    EXPECT_EQ(AnswerEveryModal(declined, [&] { Form->CommandAction("ActReexportAll")->trigger(); }), 0u);
    EXPECT_EQ(Status(), "3 export non riusciti (clic per i dettagli)");
    ExpectKept();

    // The project panel's re-export of the closed project.
    EXPECT_EQ(AnswerEveryModal(declined, [&] { Form->ReexportProjectFile(closed); }), 0u);
    EXPECT_EQ(Status(), "closed.quillmere: 0 export aggiornati, 3 non riusciti");
    ExpectKept();
}

} // namespace
} // namespace qm::test
