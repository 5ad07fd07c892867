// The export tests' documents and independent readers.
#include "export/FontTestSupport.h"
#include "export/GodotTestSupport.h"
#include "export/TileExportTestSupport.h"

#include "AnswerEveryDialog.h"
#include "MainWindowTestUtils.h"
#include "support/RealInput.h"
#include "support/ScopedEnv.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UFilesPart.h"
#include "ModalTestUtils.h"

#include "export/UFrameImages.h"
#include "export/ui/UFormSheetDocumentExport.h"
#include "files/UAsepriteWriter.h"
#include "model/UExportTargets.h"
#include "model/UHomeFolder.h"
#include "model/UNineSlice.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/ui/UFormExportTarget.h"
#include "scripting/ui/UFormExportTargets.h"
#include "shell/UMainMenuTree.h"
#include "shell/ui/UFormImportReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include <sys/wait.h>
#include "support/TestPaths.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

// In the open targets dialog: "Aggiungi…", the kind chosen by its caption, the path typed, OK.
void AddTarget(QDialog& ATargets, const std::string& ACaption, const std::string& APath)
{
    AnswerModals({[&](QDialog& AEditor) {
                     auto& editor = dynamic_cast<TFormExportTarget&>(AEditor);
                     const int index = editor.KindCombo()->findText(QString::fromStdString(ACaption));
                     ASSERT_GE(index, 0) << ACaption;
                     ChooseItem(editor.KindCombo(), index);
                     editor.PathEdit()->setFocus();
                     editor.PathEdit()->selectAll();
                     QTest::keyClicks(editor.PathEdit(), QString::fromStdString(APath));
                     Click(AEditor, "OK");
                 }},
                 [&] { Click(ATargets, "Aggiungi…"); });
}

void SelectRow(QListWidget* AList, int ARow)
{
    QListWidgetItem* item = AList->item(ARow);
    AList->scrollToItem(item);
    QTest::mouseClick(AList->viewport(), Qt::LeftButton, {}, AList->visualItemRect(item).center());
}

// The independent reader of each file a target wrote: "" when it accepts the file.
std::string ReaderVerdict(const std::string& AFile)
{
    const std::string extension = fs::path(AFile).extension().string();
    if (extension == ".png") return PngcheckAccepts(AFile) ? "" : "pngcheck refuses " + AFile;
    if (extension == ".gif") {
        const TCommandResult r = RunCommand("gifsicle --info " + ShellQuote(AFile) + " 2>&1");
        return r.Status == 0 ? "" : "gifsicle: " + r.Output;
    }
    if (extension == ".json") {
        const TCommandResult r = RunPython("import json,sys; json.load(open(sys.argv[1], encoding='utf-8'))", {AFile});
        return r.Status == 0 ? "" : "json: " + r.Output;
    }
    if (extension == ".aseprite") {
        const std::string npm = std::string(QM_BINARY_DIR) + "/npm";
        if (!HasTool("node") || !fs::exists(npm + "/node_modules/ase-parser/package.json")) return "";
        const TCommandResult r = RunCommand("node " + ShellQuote(std::string(QM_SOURCE_DIR) + "/tests/files/ase_parser_dump.js") + " " + ShellQuote(npm) +
                           " " + ShellQuote(AFile) + " 2>&1");
        return r.Status == 0 ? "" : "ase-parser: " + r.Output;
    }
    if (extension == ".tsx" || extension == ".tmx") {
        const std::string verdict = TiledSchemaVerdict(AFile);
        return verdict == "ok" ? "" : verdict;
    }
    if (extension == ".ldtk") {
        const std::string verdict = LdtkSchemaVerdict({AFile});
        return verdict == "ok" ? "" : verdict;
    }
    // Godot texts: read by the export tests' checker, which follows every file they name.
    if (extension == ".tres" || extension == ".tscn") {
        const std::string verdict = GodotReferenceCheck(AFile);
        return verdict == "ok\n" ? "" : verdict;
    }
    if (extension == ".fnt") {
        const TCommandResult r = ReadBmFontIndependently(AFile);
        return r.Status == 0 ? "" : "BMFont reader: " + r.Output;
    }
    const std::string text = ReadBytes(AFile);
    return text.empty() ? "empty " + AFile : "";
}

class ExportTargetCommands : public TMainWindowTest {
protected:
    // Three frames on two layers with parallax settings: the sky scrolls slowly and repeats,
    // the hills lie lower.
    void OpenAnimation() { Form->OpenDocument(ParallaxAnimation(), ""); }
    static std::unique_ptr<TSpriteDocument> ParallaxAnimation()
    {
        auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 3);
        document->Cel(0, 0).SetPixel(1, 1, 1);
        document->Cel(0, 1).SetPixel(2, 2, 2);
        TLayerParallax sky = TLayerParallax::Default();
        sky.FactorX = 20;
        sky.RepeatX = true;
        document->GetLayer(0).SetName("Cielo");
        document->GetLayer(0).SetParallax(sky);
        TLayerParallax hills = TLayerParallax::Default();
        hills.FactorX = 50;
        hills.OffsetY = 2;
        document->AddLayer("Colline", 1).SetParallax(hills);
        document->Cel(1, 2).SetPixel(0, 3, 3);
        document->AddTag("corsa", 0, 1, TAnimDirection::Forward);
        return document;
    }
    // Runs ARun; each question about replacing files is counted, its list kept in Listed, and
    // answered with AAnswer.
    int QuestionsWhile(const char* AAnswer, const std::function<void()>& ARun)
    {
        const size_t questions = AnswerEveryModal(
            [&](QDialog& ADialog) {
                auto& report = dynamic_cast<TFormImportReport&>(ADialog);
                Listed.clear();
                for (int row = 0; row < report.List()->count(); ++row) Listed.push_back(report.List()->item(row)->text().toStdString());
                Click(report, AAnswer);
            },
            ARun, [](QDialog& ADialog) { return dynamic_cast<TFormImportReport*>(&ADialog) != nullptr; });
        return static_cast<int>(questions);
    }
    std::vector<std::string> Listed;

    // Runs a one-off export of the menu: its options dialog confirmed with "Esporta…", its save
    // dialog given APath (which asks nothing of its own about an existing file).
    void ExportOnce(QAction* AAction, const std::string& APath)
    {
        AnswerModals({[](QDialog& ADialog) { Click(ADialog, "Esporta…"); },
                      [&](QDialog& ADialog) { AnswerFileDialog(ADialog, APath); }},
                     [&] { AAction->trigger(); });
    }
    // "GIF animata…" at the scale typed into its input box, saved as APath; answers the box's title.
    std::string ExportGifOnce(const std::string& AScale, const std::string& APath)
    {
        std::string title;
        AnswerModals({[&](QDialog& ADialog) {
                          title = ADialog.windowTitle().toStdString();
                          auto* edit = ADialog.findChild<QLineEdit*>();
                          edit->selectAll();
                          QTest::keyClicks(edit, QString::fromStdString(AScale));
                          QTest::keyClick(edit, Qt::Key_Return);
                      },
                      [&](QDialog& ADialog) { AnswerFileDialog(ADialog, APath); }},
                     [&] { FindMenuAction(*Form, "File/Esporta/GIF animata…")->trigger(); });
        return title;
    }
    // The active document's only export target becomes a GIF at APath, run by "Riesporta tutto".
    void ReexportGifTarget(const std::string& APath)
    {
        TExportTargets targets;
        TExportTarget target = TExportTarget::Default(TExportKind::Gif);
        target.Path = APath;
        targets.Add(target);
        Form->Document()->SetExportTargets(targets);
        FindMenuAction(*Form, "File/Riesporta tutto")->trigger();
    }

    // p.quillmere: an animation with a spritesheet target hero.png, beside a hero.json the
    // target did not write.
    std::string SaveSheetProjectBesideAForeignJson()
    {
        const std::string path = File("p.quillmere");
        auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 2);
        document->Cel(0, 1).SetPixel(1, 1, 2);
        TExportTargets targets;
        TExportTarget sheet = TExportTarget::Default(TExportKind::Sheet);
        sheet.Path = File("hero.png");
        targets.Add(sheet);
        document->SetExportTargets(targets);
        SaveProjectFile(*document, path);
        WriteBytes(File("hero.json"), std::string_view("{}"));
        return path;
    }

    void OpenTargets(const std::function<void(TFormExportTargets&)>& AAct)
    {
        QAction* action = FindMenuAction(*Form, "File/Destinazioni d'export…");
        ASSERT_TRUE(action && action->isEnabled());
        AnswerModals({[&](QDialog& ADialog) { AAct(dynamic_cast<TFormExportTargets&>(ADialog)); }}, [&] { action->trigger(); });
    }
};

TEST_F(ExportTargetCommands, TargetsOfEveryKindAreMadeInTheDialogsRunNowAndOnSave)
{
    StartForm(true);
    OpenAnimation();
    fs::create_directory(File("out"));
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"PNG", "one.png"},        {"Spritesheet con JSON", "sheet.png"}, {"GIF animata", "anim.gif"},
        {"Sequenza di PNG", "seq.png"}, {"Godot SpriteFrames", "frames.tres"}, {"Aseprite", "copy.aseprite"},
        {"Godot: animazioni con hitbox", "hero.tres"}, {"Godot: palette con shader", "pal.tres"},
        {"Godot: sfondo con parallasse", "bg.tscn"}};
    OpenTargets([&](TFormExportTargets& ADialog) {
        EXPECT_TRUE(ADialog.Detail()->text().startsWith("Nessuna destinazione."));
        EXPECT_FALSE(ButtonNamed(ADialog, "Esporta ora")->isEnabled());
        for (const auto& [caption, name] : kinds) AddTarget(ADialog, caption, File("out/" + name));
        ASSERT_EQ(ADialog.Targets().Count(), static_cast<int32_t>(kinds.size()));
        EXPECT_EQ(ADialog.Warning()->text(), "");
        for (int row = 0; row < ADialog.List()->count(); ++row) {
            SelectRow(ADialog.List(), row);
            Click(ADialog, "Esporta ora");
            EXPECT_TRUE(ADialog.Detail()->text().contains("Esportata alle ")) << row << ADialog.Detail()->text().toStdString();
        }
        Click(ADialog, "OK");
    });
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), static_cast<int32_t>(kinds.size()));
    ASSERT_EQ(Form->ActiveSession()->ExportOutcomes.size(), kinds.size());
    for (const auto& [key, outcome] : Form->ActiveSession()->ExportOutcomes) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        for (const std::string& file : outcome.Files) EXPECT_EQ(ReaderVerdict(file), "");
    }
    // The parallax background: one picture per layer beside the scene, which carries the
    // layers' factors.
    TExportTarget background = TExportTarget::Default(TExportKind::GodotParallax);
    background.Path = File("out/bg.tscn");
    const TExportOutcome& parallax = Form->ActiveSession()->ExportOutcomes.at(ExportTargetKey(background));
    EXPECT_EQ(parallax.Files, (std::vector<std::string>{File("out/bg.tscn"), File("out/bg_Cielo.png"), File("out/bg_Colline.png")}));
    const std::string scene = ReadBytes(File("out/bg.tscn"));
    EXPECT_NE(scene.find("scroll_scale = Vector2(0.2, 1.0)"), std::string::npos) << scene;
    EXPECT_NE(scene.find("scroll_scale = Vector2(0.5, 1.0)"), std::string::npos) << scene;
    // One undo step put the targets in; undoing takes them all away.
    Form->History()->Undo();
    EXPECT_EQ(Form->Document()->ExportTargets().Count(), 0);
    Form->History()->Redo();

    // Saving runs them again; the project file carries them.
    for (const auto& entry : fs::directory_iterator(File("out"))) fs::remove_all(entry.path());
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("p.quillmere")));
    EXPECT_EQ(Status(), "Salvato; 9 export aggiornati");
    for (const auto& [key, outcome] : Form->ActiveSession()->ExportOutcomes)
        for (const std::string& file : outcome.Files) {
            EXPECT_TRUE(fs::exists(file)) << file;
            EXPECT_EQ(ReaderVerdict(file), "");
        }
    EXPECT_NE(ReadBytes(File("p.quillmere")).find("copy.aseprite"), std::string::npos);
}

// The kinds of tileset, sheet, font and nine-slice documents, made in the dialog on documents
// of each sort, run from the dialog and read back.
TEST_F(ExportTargetCommands, TileFontAndNineSliceKindsAreMadeAndRunFromTheDialog)
{
    QM_REQUIRE_TOOL("xmllint");
    StartForm(true);
    fs::create_directory(File("out"));
    TTileset tileset;
    auto button = MakeDocument(TDocumentKind::Static, 6, 6);
    button->Cel(0, 0).FillRect({0, 0, 6, 6}, 1);
    button->SetNineSlices({TNineSlice::Create(-1, 2, 2, 2, 2)});
    struct Case {
        std::unique_ptr<TSpriteDocument> Document;
        std::vector<std::pair<std::string, std::string>> Kinds;
    };
    std::vector<Case> cases;
    // Each kind under a name of its own: the tileset kinds write their sheet picture beside
    // their file, and a sheet another target wrote would be asked about.
    cases.push_back({MakeTileDocument(tileset),
                     {{"Godot TileSet", "tiles.tres"}, {"Tiled", "tiled.tsx"}, {"LDtk", "level.ldtk"},
                      {"Mappa in PNG", "map.png"}, {"Foglio con JSON", "cells.png"}}});
    cases.push_back({MakeFontDocument(), {{"Font BMFont", "font.fnt"}}});
    cases.push_back({std::move(button), {{"Godot StyleBox (nine-slice)", "box.tres"}}});
    for (Case& c : cases) {
        Form->OpenDocument(std::move(c.Document), "");
        OpenTargets([&](TFormExportTargets& ADialog) {
            for (const auto& [caption, name] : c.Kinds) AddTarget(ADialog, caption, File("out/" + name));
            ASSERT_EQ(ADialog.List()->count(), static_cast<int>(c.Kinds.size()));
            for (int row = 0; row < ADialog.List()->count(); ++row) {
                SelectRow(ADialog.List(), row);
                Click(ADialog, "Esporta ora");
                EXPECT_TRUE(ADialog.Detail()->text().contains("Esportata alle ")) << ADialog.Detail()->text().toStdString();
            }
            Click(ADialog, "OK");
        });
        ASSERT_EQ(Form->ActiveSession()->ExportOutcomes.size(), c.Kinds.size());
        for (const auto& [key, outcome] : Form->ActiveSession()->ExportOutcomes) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(outcome.Ok()) << outcome.Error;
            EXPECT_FALSE(outcome.Files.empty());
            for (const std::string& file : outcome.Files) EXPECT_EQ(ReaderVerdict(file), "");
        }
    }
    // The font's description names its glyphs, advances and kerning as the document has them.
    const TCommandResult font = ReadBmFontIndependently(File("out/font.fnt"));
    EXPECT_EQ(font.Output,
              "face font size 6 spacing 1,1\n"
              "common 7 5 7 6 1\n"
              "page 0 font.png\n"
              "char 65 5 0 2 4 1 1 4 0 15\n"
              "char 32 0 0 0 0 0 0 3 0 15\n"
              "char 66 0 0 4 6 0 0 5 0 15\n"
              "kerning 65 66 -1\n");
}

// An exporter script as a target: chosen in the kind list, its parameter set in the parameter
// dialog, run now, and the value reaches the script.
TEST_F(ExportTargetCommands, AScriptTargetTakesItsParametersFromTheParameterDialog)
{
    StartForm(true);
    OpenAnimation();
    fs::create_directories(File("scripts"));
    WriteBytes(File("scripts/dump.lua"), R"lua(
return {
  kind = "exporter", name = "Dump", extension = "txt",
  params = { { id = "n", kind = "integer", caption = "Numero", default = 3, min = 0, max = 10 } },
  export = function(doc, out, params) out:text(params.baseName .. ".txt", doc.kind .. " " .. params.n) end,
}
)lua");
    ScriptLibrary().Configure(File("scripts"), "", {});
    InstallScriptExportHook();  // as the editor's start does
    OpenTargets([&](TFormExportTargets& ADialog) {
        AnswerModals({[&](QDialog& AEditor) {
                         auto& editor = dynamic_cast<TFormExportTarget&>(AEditor);
                         ChooseItem(editor.KindCombo(), editor.KindCombo()->findText("Script: Dump"));
                         ASSERT_TRUE(editor.ParamsButton()->isEnabled());
                         AnswerModals({[&](QDialog& AParams) {
                                          EXPECT_EQ(AParams.windowTitle(), "Parametri di Dump");
                                          TypeValue(AParams.findChild<QSpinBox*>(), 7);
                                          Click(AParams, "OK");
                                      }},
                                      [&] { QTest::mouseClick(editor.ParamsButton(), Qt::LeftButton); });
                         editor.PathEdit()->setFocus();
                         QTest::keyClicks(editor.PathEdit(), QString::fromStdString(File("dump.png")));
                         Click(AEditor, "OK");
                     }},
                     [&] { Click(ADialog, "Aggiungi…"); });
        ASSERT_EQ(ADialog.Targets().Count(), 1);
        EXPECT_EQ(ADialog.Targets().GetItem(0).Path, File("dump.txt"));
        SelectRow(ADialog.List(), 0);
        Click(ADialog, "Esporta ora");
        EXPECT_TRUE(ADialog.Detail()->text().contains("Esportata alle ")) << ADialog.Detail()->text().toStdString();
        Click(ADialog, "OK");
    });
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
    EXPECT_EQ(ReadBytes(File("dump.txt")), "animation 7");
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).ScriptParams, R"({"n":7})");
}

// A file typed as a relative path in the target's dialog ("godot/level.tres") is the project
// folder's, whatever folder the editor started in; its missing subfolder is made by the save's
// run, and by the console's in another folder once it has gone again, as --out's folder is.
TEST_F(ExportTargetCommands, ARelativePathTypedForATargetIsTheProjectFoldersAndItsMissingFolderIsMade)
{
    StartForm(true);
    OpenAnimation();
    fs::create_directories(File("game"));
    const std::string project = File("game/level.quillmere");
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(project));
    ASSERT_NE(fs::current_path(), fs::path(File("game")));
    OpenTargets([&](TFormExportTargets& ADialog) {
        AddTarget(ADialog, "Godot SpriteFrames", "godot/level.tres");
        Click(ADialog, "OK");
    });
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Path, File("game/godot/level.tres"));
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(project));
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    EXPECT_EQ(ReaderVerdict(File("game/godot/level.tres")), "");
    EXPECT_EQ(LoadProjectFile(project)->ExportTargets().GetItem(0).Path, File("game/godot/level.tres"));
    fs::remove_all(File("game/godot"));
    const TCommandResult run = RunCommand("cd / && " + ShellQuote(std::string(QM_BINARY_DIR) + "/QuillmereCli") + " export " +
                                          ShellQuote(project) + " --lang=it 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(ReaderVerdict(File("game/godot/level.tres")), "");
}

// The process's current folder for one scope: the folder the editor started in.
class TStartFolder {
public:
    explicit TStartFolder(const fs::path& AFolder) : FOld(fs::current_path())
    {
        fs::create_directories(AFolder);
        fs::current_path(AFolder);
    }
    ~TStartFolder()
    {
        std::error_code error;
        fs::current_path(FOld, error);
    }

private:
    fs::path FOld;
};

// The export-target dialog of a document never saved: "godot/level.png" typed stays relative,
// and while the document has no folder its runs are refused with a word, never written into the
// folder the editor started in. Saved as into game/, it is stored as typed and every save
// writes game/godot/level.png, its folder made; undone and redone, the dialog's step keeps the
// project's file. Saved as again into another folder, the target keeps the file it writes.
TEST_F(ExportTargetCommands, ARelativePathTypedBeforeTheFirstSaveIsTheFolderOfTheProjectSavedAs)
{
    const TStartFolder start(File("start"));
    StartForm(true);
    OpenAnimation();
    const std::string refusal = "Il percorso «godot/level.png» è relativo alla cartella del progetto: salva prima il documento";
    OpenTargets([&](TFormExportTargets& ADialog) {
        AddTarget(ADialog, "PNG", "godot/level.png");
        ASSERT_EQ(ADialog.Targets().Count(), 1);
        EXPECT_EQ(ADialog.Targets().GetItem(0).Path, "godot/level.png");
        EXPECT_EQ(ADialog.List()->item(0)->text().toStdString(), "PNG   godot/level.png");
        SelectRow(ADialog.List(), 0);
        Click(ADialog, "Esporta ora");
        const std::string detail = ADialog.Detail()->text().toStdString();
        EXPECT_NE(detail.find("Non riuscita alle "), std::string::npos) << detail;
        EXPECT_TRUE(detail.ends_with(refusal)) << detail;
        Click(ADialog, "OK");
    });
    QAction* reexport = FindMenuAction(*Form, "File/Riesporta tutto");
    ASSERT_TRUE(reexport && reexport->isEnabled());
    reexport->trigger();
    EXPECT_EQ(Status(), "1 export non riuscito (clic per i dettagli)");
    EXPECT_FALSE(fs::exists(File("start/godot")));

    const auto saveAs = [&](const std::string& AFileName) {
        AnswerModals({[&](QDialog& ADialog) { AnswerFileDialog(ADialog, AFileName); }},
                     [&] { FindMenuAction(*Form, "File/Salva con nome…")->trigger(); });
    };
    fs::create_directories(File("game"));
    saveAs(File("game/level.quillmere"));
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    EXPECT_EQ(ReaderVerdict(File("game/godot/level.png")), "");
    EXPECT_EQ(RunCommand("identify -format %wx%h " + ShellQuote(File("game/godot/level.png"))).Output, "4x4");
    const std::string stored = ReadBytes(File("game/level.quillmere"));
    EXPECT_NE(stored.find("\"path\": \"godot/level.png\""), std::string::npos);
    EXPECT_EQ(stored.find("start"), std::string::npos);
    EXPECT_FALSE(fs::exists(File("start/godot")));
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Path, File("game/godot/level.png"));
    Form->History()->Undo();
    EXPECT_EQ(Form->Document()->ExportTargets().Count(), 0);
    Form->History()->Redo();
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Path, File("game/godot/level.png"));

    fs::remove_all(File("game/godot"));
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).Save());
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    EXPECT_EQ(ReaderVerdict(File("game/godot/level.png")), "");
    // Saved as in other/, the target still writes game/godot/level.png, now outside the project's
    // folder: held (capture mode asks nothing), the file left as the project in game/ wrote it.
    fs::create_directories(File("other"));
    const std::string written = ReadBytes(File("game/godot/level.png"));
    AnswerModals({[&](QDialog& ADialog) { AnswerFileDialog(ADialog, File("other/level.quillmere")); }},
                 [&] { FindMenuAction(*Form, "File/Salva con nome…")->trigger(); });
    EXPECT_EQ(Status(), "Salvato in " + File("other/level.quillmere") + " · 1 export fuori dalla cartella del progetto non eseguito");
    EXPECT_EQ(ReadBytes(File("game/godot/level.png")), written);
    EXPECT_NE(ReadBytes(File("other/level.quillmere")).find("\"path\": \"../game/godot/level.png\""), std::string::npos);
    EXPECT_FALSE(fs::exists(File("other/godot")));
    // Modifica › Annulla and Ripeti give the step back as it was: the target writes game/, the
    // folder of the first save, never the folder of the last one; the next save makes no
    // other/godot/.
    FindMenuAction(*Form, "Modifica/Annulla")->trigger();
    EXPECT_EQ(Form->Document()->ExportTargets().Count(), 0);
    FindMenuAction(*Form, "Modifica/Ripeti")->trigger();
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Path, File("game/godot/level.png"));
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).Save());
    EXPECT_FALSE(fs::exists(File("other/godot")));
    EXPECT_EQ(ReadBytes(File("game/godot/level.png")), written);
}

// "~/" at the start of a target's path is the home folder, as in a shell: typed in the dialog, in
// a project file from elsewhere, in the console's --out. Typed, it is kept as typed in the project
// file ("~/tilde.png", not the path from the project's folder to this account's home), so that
// the project moved and opened by another account means that account's home; a path that names no
// file ("~/") and an account this computer lacks are refused when typed, and "~root/" is root's
// home, never a folder named "~root". A target typed outside the project's folder is held as one
// read from a file is: the save asks first, and Enter keeps it from running. No folder named "~"
// is ever made. A typed absolute path stays as it is.
TEST_F(ExportTargetCommands, ATildeAtTheStartOfATargetPathIsTheHomeFolder)
{
    const TStartFolder start(File("start"));
    for (const char* folder : {"home", "home2", "game", "abs", "moved"}) fs::create_directories(File(folder));
    std::optional<TScopedEnv> home(std::in_place, "HOME", File("home"));
    StartForm(false);
    OpenAnimation();
    const std::string project = File("game/level.quillmere");
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(project));
    std::vector<std::string> refusals;
    OpenTargets([&](TFormExportTargets& ADialog) {
        const auto type = [](TFormExportTarget& AEditor, const char* AText) {
            AEditor.PathEdit()->setFocus();
            AEditor.PathEdit()->selectAll();
            QTest::keyClicks(AEditor.PathEdit(), AText);
        };
        const auto refusal = [&](QDialog& ABox) {
            refusals.push_back(dynamic_cast<QMessageBox&>(ABox).text().toStdString());
            ABox.accept();
        };
        AnswerModals({[&](QDialog& AEditor) {
                          auto& editor = dynamic_cast<TFormExportTarget&>(AEditor);
                          ChooseItem(editor.KindCombo(), editor.KindCombo()->findText("PNG"));
                          for (const char* refused : {"~/", "~qm-no-such-user/x.png"}) {
                              type(editor, refused);
                              Click(AEditor, "OK");
                              EXPECT_TRUE(AEditor.isVisible()) << refused;
                          }
                          type(editor, "~/tilde.png");
                          Click(AEditor, "OK");
                      },
                      refusal, refusal},
                     [&] { Click(ADialog, "Aggiungi…"); });
        AddTarget(ADialog, "PNG", "~root/x.png");
        ASSERT_EQ(ADialog.Targets().Count(), 2);
        EXPECT_EQ(ADialog.Targets().GetItem(1).Path, HomeFolderOf("root") + "/x.png");
        EXPECT_EQ(ADialog.List()->item(1)->text().toStdString(), "PNG   ~root/x.png");
        SelectRow(ADialog.List(), 1);
        Click(ADialog, "Elimina");
        AddTarget(ADialog, "PNG", File("abs/level.png"));
        EXPECT_EQ(ADialog.List()->item(0)->text().toStdString(), "PNG   ~/tilde.png");
        Click(ADialog, "OK");
    });
    EXPECT_EQ(refusals, (std::vector<std::string>{
                            "«~/» è una cartella, non un file: scrivi anche il nome del file d'uscita",
                            "Il percorso «~qm-no-such-user/x.png» comincia con la cartella home di qm-no-such-user, un "
                            "utente che su questo computer non c'è"}));
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 2);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Path, File("home/tilde.png"));
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(1).Path, File("abs/level.png"));
    // Both write outside game/: held until the user says yes; Enter says no.
    std::vector<std::string> listed;
    AnswerModals({[&](QDialog& ADialog) {
                     EXPECT_EQ(ADialog.windowTitle(), "Destinazioni d'export");
                     auto& report = dynamic_cast<TFormImportReport&>(ADialog);
                     for (int row = 0; row < report.List()->count(); ++row) listed.push_back(report.List()->item(row)->text().toStdString());
                     RealKey(&ADialog, Qt::Key_Return);
                 }},
                 [&] { test::PartOf<TFilesPart>(*Form).SaveTo(project); });
    EXPECT_EQ(listed, (std::vector<std::string>{fs::weakly_canonical(File("home/tilde.png")).string(),
                                                fs::weakly_canonical(File("abs/level.png")).string()}));
    EXPECT_EQ(Status(), "Salvato in " + project + " · 2 export fuori dalla cartella del progetto non eseguiti");
    EXPECT_FALSE(fs::exists(File("home/tilde.png")));
    EXPECT_FALSE(fs::exists(File("home/.png")));
    // Stored as typed; read back by another account, moved elsewhere, it is that account's home.
    const std::string stored = ReadBytes(project);
    EXPECT_NE(stored.find("\"path\": \"~/tilde.png\""), std::string::npos) << stored;
    EXPECT_EQ(stored.find("home/tilde"), std::string::npos) << stored;
    fs::copy_file(project, File("moved/level.quillmere"));
    home.reset();
    home.emplace("HOME", File("home2"));
    Form->OpenFile(File("moved/level.quillmere"));
    ASSERT_EQ(Form->FileName(), File("moved/level.quillmere"));
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Path, File("home2/tilde.png"));
    AnswerModals({[&](QDialog& ADialog) { Click(ADialog, "Esporta"); }},
                 [&] { test::PartOf<TFilesPart>(*Form).SaveTo(File("moved/level.quillmere")); });
    EXPECT_EQ(Status(), "Salvato; 2 export aggiornati");
    EXPECT_EQ(RunCommand("identify -format %wx%h " + ShellQuote(File("home2/tilde.png"))).Output, "4x4");
    EXPECT_EQ(ReaderVerdict(File("abs/level.png")), "");
    EXPECT_NE(ReadBytes(File("moved/level.quillmere")).find("\"path\": \"~/tilde.png\""), std::string::npos);
    home.reset();
    home.emplace("HOME", File("home"));

    // A project file that holds "~/tilde.png" as its path.
    const std::string hand = File("game/hand.quillmere");
    WriteProject(hand, {"~/tilde.png"});
    ASSERT_NE(ReadBytes(hand).find("\"path\": \"~/tilde.png\""), std::string::npos);
    Form->OpenFile(hand);
    ASSERT_EQ(Form->FileName(), hand);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Path, File("home/tilde.png"));
    AnswerModals({[&](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_Escape); }},
                 [&] { test::PartOf<TFilesPart>(*Form).SaveTo(hand); });
    EXPECT_EQ(Status(), "Salvato in " + hand + " · 1 export fuori dalla cartella del progetto non eseguito");
    EXPECT_FALSE(fs::exists(File("home/tilde.png")));

    const std::string cli = ShellQuote(std::string(QM_BINARY_DIR) + "/QuillmereCli");
    const auto console = [&](const std::string& AHome, const std::string& AArguments) {
        return RunCommand("cd " + ShellQuote(File("start")) + " && HOME=" + ShellQuote(AHome) + " " + cli + " export " +
                          AArguments + " --lang=it 2>&1");
    };
    // The window wrote back the "~/tilde.png" it read; the console reads it so too.
    WriteProject(hand, {"~/tilde.png"});
    for (const std::string& file : {project, hand}) {
        SCOPED_TRACE(file);
        const TCommandResult held = console(File("home"), ShellQuote(file) + " --target=1");
        EXPECT_EQ(WEXITSTATUS(held.Status), 1) << held.Output;
        EXPECT_NE(held.Output.find(File("home/tilde.png") + " è fuori dalla cartella del progetto: non eseguito"),
                  std::string::npos) << held.Output;
        EXPECT_FALSE(fs::exists(File("home/tilde.png")));
    }
    // The home folder is the project's: the file lies inside it and is written there.
    const TCommandResult inside = console(File("game"), ShellQuote(hand));
    EXPECT_EQ(WEXITSTATUS(inside.Status), 0) << inside.Output;
    EXPECT_EQ(RunCommand("identify -format %wx%h " + ShellQuote(File("game/tilde.png"))).Output, "4x4");
    // --out=~/out reaches the program unexpanded.
    const TCommandResult out = console(File("home"), ShellQuote(hand) + " --out=~/out");
    EXPECT_EQ(WEXITSTATUS(out.Status), 0) << out.Output;
    EXPECT_EQ(ReaderVerdict(File("home/out/tilde.png")), "");
    for (const char* folder : {"start/~", "game/~", "home/~"}) EXPECT_FALSE(fs::exists(File(folder))) << folder;
}

TEST_F(ExportTargetCommands, CollisionsAreFlaggedAndAFailingFolderIsReportedWhileTheOthersRun)
{
    StartForm(true);
    OpenAnimation();
    fs::create_directory(File("out"));
    WriteBytes(File("blocker"), "a file where a folder should be");
    OpenTargets([&](TFormExportTargets& ADialog) {
        AddTarget(ADialog, "PNG", File("out/same.png"));
        AddTarget(ADialog, "PNG", File("out/same.png"));
        EXPECT_EQ(ADialog.Warning()->text(), "Più destinazioni scrivono lo stesso file: same.png");
        SelectRow(ADialog.List(), 1);
        Click(ADialog, "Elimina");
        EXPECT_EQ(ADialog.Warning()->text(), "");
        AddTarget(ADialog, "PNG", File("blocker/bad.png"));
        AddTarget(ADialog, "GIF animata", File("out/anim.gif"));
        ASSERT_EQ(ADialog.List()->count(), 3);
        Click(ADialog, "OK");
    });
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("p.quillmere")));
    EXPECT_EQ(Status(), "Salvato; 1 export non riuscito (clic per i dettagli)");
    EXPECT_TRUE(fs::exists(File("out/same.png")));
    EXPECT_TRUE(fs::exists(File("out/anim.gif")));
    // A click on the status line opens the dialog, whose detail tells the failure.
    bool shown = false;
    AnswerModals({[&](QDialog& ADialog) {
                     auto& targets = dynamic_cast<TFormExportTargets&>(ADialog);
                     SelectRow(targets.List(), 1);
                     EXPECT_TRUE(targets.Detail()->text().contains("Non riuscita alle ")) << targets.Detail()->text().toStdString();
                     shown = true;
                     // Unticking the failing target and confirming stores it disabled.
                     QListWidgetItem* item = targets.List()->item(1);
                     const QRect box = targets.List()->visualItemRect(item);
                     QTest::mouseClick(targets.List()->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
                     Click(ADialog, "OK");
                 }},
                 [&] { QTest::mouseClick(Form->StatusBar().Message(), Qt::LeftButton); });
    EXPECT_TRUE(shown);
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 3);
    EXPECT_FALSE(Form->Document()->ExportTargets().GetItem(1).Enabled);
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("p.quillmere")));
    EXPECT_EQ(Status(), "Salvato; 2 export aggiornati");
    // With no failure left, the click does nothing.
    QTest::mouseClick(Form->StatusBar().Message(), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ExportTargetCommands, QuickExportsWriteWhatTheirDialogShowsAndCanStayAsTargets)
{
    StartForm(true);
    OpenAnimation();
    // Spritesheet: a grid of two columns, kept as a target.
    QAction* sheet = FindMenuAction(*Form, "File/Esporta/Spritesheet…");
    ASSERT_TRUE(sheet && sheet->isEnabled());
    AnswerModals({[&](QDialog& ADialog) {
                      EXPECT_EQ(ADialog.windowTitle(), "Esporta spritesheet");
                      auto combos = ADialog.findChildren<QComboBox*>();
                      ChooseItem(combos[0], 2);
                      auto spins = ADialog.findChildren<QSpinBox*>();
                      EXPECT_EQ(spins[0]->value(), 3);  // three frames, three columns
                      TypeValue(spins[0], 2);
                      for (QCheckBox* check : ADialog.findChildren<QCheckBox*>())
                          if (check->text() == "Aggiorna a ogni salvataggio") QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, 12));
                      Click(ADialog, "Esporta…");
                  },
                  [&](QDialog& ADialog) { AnswerFileDialog(ADialog, File("hero.png")); }},
                 [&] { sheet->trigger(); });
    EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + File("hero.png"));
    ASSERT_TRUE(PngcheckAccepts(File("hero.png")));
    EXPECT_EQ(RunCommand("identify -format %wx%h " + ShellQuote(File("hero.png"))).Output, "8x8");
    EXPECT_EQ(ReaderVerdict(File("hero.json")), "");
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    const TExportTarget kept = Form->Document()->ExportTargets().GetItem(0);
    EXPECT_EQ(kept.Kind, TExportKind::Sheet);
    EXPECT_EQ(kept.Layout, TExportSheetLayout::Grid);
    EXPECT_EQ(kept.Columns, 2);
    OpenTargets([&](TFormExportTargets& ADialog) {
        ASSERT_EQ(ADialog.List()->count(), 1);
        EXPECT_TRUE(ADialog.List()->item(0)->text().startsWith("Spritesheet"));
        Click(ADialog, "Annulla");
    });
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("p.quillmere")));
    EXPECT_NE(ReadBytes(File("p.quillmere")).find("hero.png"), std::string::npos);

    // GIF: scale 2 asked in the input box.
    EXPECT_EQ(ExportGifOnce("2", File("anim.gif")), "GIF animata: frame 1–3");
    EXPECT_EQ(Status(), "GIF esportata in " + File("anim.gif"));
    const std::string info = RunCommand("gifsicle --info " + ShellQuote(File("anim.gif"))).Output;
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;
    EXPECT_NE(info.find("logical screen 8x8"), std::string::npos) << info;

    // PNG sequence: one file per frame.
    QAction* sequence = FindMenuAction(*Form, "File/Esporta/Sequenza di PNG…");
    AnswerModals({[&](QDialog& ADialog) { AnswerFileDialog(ADialog, File("seq.png")); }}, [&] { sequence->trigger(); });
    EXPECT_EQ(Status(), "3 PNG esportati, da seq_000.png");
    for (const char* name : {"seq_000.png", "seq_001.png", "seq_002.png"}) EXPECT_TRUE(PngcheckAccepts(File(name))) << name;

    // SpriteFrames: the resource and its PNG.
    QAction* frames = FindMenuAction(*Form, "File/Esporta per Godot/SpriteFrames…");
    AnswerModals({[&](QDialog& ADialog) {
                      EXPECT_EQ(ADialog.windowTitle(), "Esporta per Godot (SpriteFrames)");
                      Click(ADialog, "Esporta…");
                  },
                  [&](QDialog& ADialog) { AnswerFileDialog(ADialog, File("frames.tres")); }},
                 [&] { frames->trigger(); });
    EXPECT_EQ(Status(), "SpriteFrames e PNG esportati in " + File("frames.tres"));
    EXPECT_EQ(ReaderVerdict(File("frames.tres")), "");
    EXPECT_TRUE(PngcheckAccepts(File("frames.png")));
}

// A palette variant chosen in the dialog names the files after it ("sheet_Night.png"): the status
// line names the files written, for one variant and for the base with every variant, in the
// spritesheet's and the SpriteFrames' export alike.
TEST_F(ExportTargetCommands, TheStatusNamesTheFilesAVariantsSuffixWrote)
{
    StartForm(true);
    auto document = ParallaxAnimation();
    document->Palette().AddVariant("Night", -1);
    Form->OpenDocument(std::move(document), "");
    const auto chooseVariants = [](QDialog& ADialog, int AIndex) {
        for (QComboBox* combo : ADialog.findChildren<QComboBox*>())
            if (combo->count() > 0 && combo->itemText(0) == "Solo la base") ChooseItem(combo, AIndex);
    };
    const struct {
        const char* Menu;
        const char* Chosen;
        int Choice;  // 1: the base and every variant, 3: the variant alone
        const char* Status;
        std::vector<std::string> Named;
    } cases[] = {
        {"File/Esporta/Spritesheet…", "sheet.png", 3, "Spritesheet e JSON esportati in ", {"sheet_Night.png"}},
        {"File/Esporta/Spritesheet…", "both.png", 1, "Spritesheet e JSON esportati in ", {"both.png", "both_Night.png"}},
        {"File/Esporta per Godot/SpriteFrames…", "frames.tres", 3, "SpriteFrames e PNG esportati in ", {"frames_Night.tres"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        QAction* action = FindMenuAction(*Form, c.Menu);
        ASSERT_TRUE(action && action->isEnabled());
        AnswerModals({[&](QDialog& ADialog) {
                          chooseVariants(ADialog, c.Choice);
                          Click(ADialog, "Esporta…");
                      },
                      [&](QDialog& ADialog) { AnswerFileDialog(ADialog, File(c.Chosen)); }},
                     [&] { action->trigger(); });
        std::string expected = c.Status + File(c.Named.front());
        for (size_t i = 1; i < c.Named.size(); ++i) expected += ", " + c.Named[i];
        EXPECT_EQ(Status(), expected);
        for (const std::string& name : c.Named) EXPECT_EQ(ReaderVerdict(File(name)), "") << name;
        if (c.Choice == 3) {
            EXPECT_FALSE(std::filesystem::exists(File(c.Chosen))) << "the name chosen is not written";
        }
    }
}

TEST_F(ExportTargetCommands, GifBeyond255ColoursSaysHowManyPixelsChanged)
{
    StartForm(true);
    Form->OpenDocument(ManyColouredShadedSprite(), "");
    ExportGifOnce("1", File("many.gif"));
    const int64_t changed = DifferingPixels(MagickPixels(File("many.gif")), PngExportPixels(*Form->Document(), 1, File("")));
    EXPECT_GT(changed, 0);
    EXPECT_EQ(Status(), "GIF esportata in " + File("many.gif") + "; oltre 255 colori: " + std::to_string(changed) +
                            " pixel portati al colore più vicino della palette");
    // The same GIF as a target of the document, run by "Riesporta tutto", says it too.
    ReexportGifTarget(File("target.gif"));
    EXPECT_EQ(ReadBytes(File("target.gif")), ReadBytes(File("many.gif")));
    EXPECT_EQ(Status(), "1 export aggiornato; oltre 255 colori: " + std::to_string(changed) +
                            " pixel portati al colore più vicino della palette");
}

// A GIF has no half transparency: the pixels a half-opaque layer lays on transparent ones are
// written opaque or left out, and the status says how many, from the menu and from a target.
TEST_F(ExportTargetCommands, GifWithHalfTransparentPixelsSaysHowManyBecameOpaqueOrTransparent)
{
    StartForm(true);
    auto document = MakeDocument(TDocumentKind::Animation, 4, 2);
    document->Cel(0, 0).SetPixel(0, 0, 1);
    TSpriteLayer& glaze = document->AddLayer("velatura", -1);
    glaze.SetOpacity(140);
    for (int32_t x = 0; x < 3; ++x) document->Cel(1, 0).SetPixel(x, 0, 2);  // (0, 0) lies on an opaque pixel
    Form->OpenDocument(std::move(document), "");
    ExportGifOnce("3", File("glaze.gif"));
    EXPECT_EQ(Status(), "GIF esportata in " + File("glaze.gif") + "; 18 pixel semitrasparenti sono diventati pieni o trasparenti");
    EXPECT_EQ(ReaderVerdict(File("glaze.gif")), "");
    ReexportGifTarget(File("target.gif"));
    EXPECT_EQ(Status(), "1 export aggiornato; 2 pixel semitrasparenti sono diventati pieni o trasparenti");
}

// The SpriteFrames export names the .tres; its sheet takes the name a PNG export proposes beside
// it. A PNG already there is replaced only when the user says so; the same export run again
// replaces its own sheet without asking. "Esporta ora" in the targets dialog asks the same way.
TEST_F(ExportTargetCommands, CompanionFilesAreReplacedOnlyOnTheUsersWordOrWhenTheExportWroteThem)
{
    StartForm(true);
    OpenAnimation();
    SaveFramePng(*Form->Document(), 0, File("hero.png"), 1);
    const std::string png = ReadBytes(File("hero.png"));
    QAction* frames = FindMenuAction(*Form, "File/Esporta per Godot/SpriteFrames…");
    const auto exportFrames = [&] { ExportOnce(frames, File("hero.tres")); };
    EXPECT_EQ(QuestionsWhile("Annulla", exportFrames), 1);
    EXPECT_EQ(Listed, std::vector<std::string>{File("hero.png")});
    EXPECT_EQ(ReadBytes(File("hero.png")), png);
    EXPECT_FALSE(fs::exists(File("hero.tres")));
    EXPECT_EQ(Status(), "Export annullato: i file esistenti restano come sono");

    EXPECT_EQ(QuestionsWhile("Sostituisci", exportFrames), 1);
    EXPECT_EQ(Status(), "SpriteFrames e PNG esportati in " + File("hero.tres"));
    EXPECT_EQ(ReaderVerdict(File("hero.tres")), "");
    EXPECT_NE(ReadBytes(File("hero.png")), png);
    EXPECT_TRUE(PngcheckAccepts(File("hero.png")));

    EXPECT_EQ(QuestionsWhile("Annulla", exportFrames), 0);
    EXPECT_EQ(Status(), "SpriteFrames e PNG esportati in " + File("hero.tres"));

    WriteBytes(File("sheet.json"), std::string_view("{}"));
    OpenTargets([&](TFormExportTargets& ADialog) {
        AddTarget(ADialog, "Spritesheet con JSON", File("sheet.png"));
        SelectRow(ADialog.List(), ADialog.List()->count() - 1);
        EXPECT_EQ(QuestionsWhile("Annulla", [&] { Click(ADialog, "Esporta ora"); }), 1);
        EXPECT_EQ(Listed, std::vector<std::string>{File("sheet.json")});
        Click(ADialog, "Annulla");
    });
    EXPECT_EQ(ReadBytes(File("sheet.json")), "{}");
    EXPECT_FALSE(fs::exists(File("sheet.png")));
}

// "Foglio con JSON…" names the picture; the JSON beside it is the user's own until this export
// has written it, and is replaced only on the user's word, like every one-off export's companions.
TEST_F(ExportTargetCommands, TheSheetExportAsksBeforeReplacingAJsonItDidNotWrite)
{
    StartForm(true);
    auto document = MakeDocument(TDocumentKind::Static, 8, 4);
    document->SetSheet(TSheetLayout::Create(4, 4, 2, 1, 0, 0));
    document->Cel(0, 0).SetPixel(1, 1, 1);
    Form->OpenDocument(std::move(document), "");
    WriteBytes(File("cells.json"), std::string_view("{\"mine\": true}"));
    QAction* sheet = FindMenuAction(*Form, "File/Esporta/Foglio con JSON…");
    ASSERT_TRUE(sheet && sheet->isEnabled());
    const auto exportSheet = [&] { ExportOnce(sheet, File("cells.png")); };
    EXPECT_EQ(QuestionsWhile("Annulla", exportSheet), 1);
    EXPECT_EQ(Listed, std::vector<std::string>{File("cells.json")});
    EXPECT_EQ(ReadBytes(File("cells.json")), "{\"mine\": true}");
    EXPECT_FALSE(fs::exists(File("cells.png")));
    EXPECT_EQ(Status(), "Export annullato: i file esistenti restano come sono");

    EXPECT_EQ(QuestionsWhile("Sostituisci", exportSheet), 1);
    EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + File("cells.png"));
    EXPECT_EQ(ReaderVerdict(File("cells.json")), "");
    EXPECT_NE(ReadBytes(File("cells.json")).find("cells.png"), std::string::npos);
    EXPECT_TRUE(PngcheckAccepts(File("cells.png")));
    // Its own JSON now: the same export again replaces it without a word.
    EXPECT_EQ(QuestionsWhile("Annulla", exportSheet), 0);
    EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + File("cells.png"));
}

// The JSON "Foglio con JSON…" wrote is its own only while it holds what the export put there:
// once the user put their own file in its place, the same export at another scale asks first,
// for a document with a project file (whose exports carry its mark) as for one without (whose
// runs know their files by the bytes they wrote alone); once it wrote the file again, it is its
// own again.
TEST_F(ExportTargetCommands, TheSheetExportAsksAgainOnceTheUsersOwnJsonIsInItsPlace)
{
    StartForm(true);
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved" : "unsaved");
        const std::string name = saved ? "saved" : "unsaved";
        auto document = MakeDocument(TDocumentKind::Static, 8, 4);
        document->SetSheet(TSheetLayout::Create(4, 4, 2, 1, 0, 0));
        document->Cel(0, 0).SetPixel(1, 1, 1);
        Form->OpenDocument(std::move(document), "");
        if (saved) {
            ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File(name + ".quillmere")));
        }
        QAction* sheet = FindMenuAction(*Form, "File/Esporta/Foglio con JSON…");
        ASSERT_TRUE(sheet && sheet->isEnabled());
        const std::string png = File(name + ".png");
        const std::string json = File(name + ".json");
        const auto exportAt = [&](int AScale) {
            std::vector<std::function<void(QDialog&)>> acts = {
                [AScale](QDialog& ADialog) {
                    dynamic_cast<TFormSheetDocumentExport&>(ADialog).ScaleSpin()->setValue(AScale);
                    Click(ADialog, "Esporta…");
                },
                [&](QDialog& ADialog) { AnswerFileDialog(ADialog, png); }};
            AnswerModals(acts, [&] { sheet->trigger(); });
        };
        EXPECT_EQ(QuestionsWhile("Annulla", [&] { exportAt(1); }), 0);
        ASSERT_EQ(Status(), "Spritesheet e JSON esportati in " + png);
        WriteBytes(json, std::string_view("{\"mine\": true}"));
        const std::string picture = ReadBytes(png);
        EXPECT_EQ(QuestionsWhile("Annulla", [&] { exportAt(2); }), 1);
        EXPECT_EQ(Listed, std::vector<std::string>{json});
        EXPECT_EQ(ReadBytes(json), "{\"mine\": true}");
        EXPECT_EQ(ReadBytes(png), picture);
        EXPECT_EQ(Status(), "Export annullato: i file esistenti restano come sono");
        EXPECT_EQ(QuestionsWhile("Sostituisci", [&] { exportAt(2); }), 1);
        EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + png);
        EXPECT_NE(ReadBytes(json).find(name + ".png"), std::string::npos);
        EXPECT_EQ(QuestionsWhile("Annulla", [&] { exportAt(1); }), 0);
        EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + png);
    }
}

// A saved target run by "Riesporta tutto" or on save replaces, beside the file it is named for,
// only what its own last run wrote; any other file there waits for one question, and without a
// yes the target does not run (a no holds while the document stays open). The next session knows
// the target's own files too, while they hold what it wrote.
TEST_F(ExportTargetCommands, RunsOfSavedTargetsReplaceOnlyTheFilesTheirLastRunWroteInAnySession)
{
    const std::string path = SaveSheetProjectBesideAForeignJson();
    StartForm(true);
    Form->OpenFile(path);
    QAction* reexport = FindMenuAction(*Form, "File/Riesporta tutto");
    QAction* save = FindMenuAction(*Form, "File/Salva");
    const std::string kept = "1 export non eseguito per non sostituire file che non ha scritto";
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { reexport->trigger(); }), 1);
    EXPECT_EQ(Listed, std::vector<std::string>{File("hero.json")});
    EXPECT_EQ(Status(), kept);
    // The no holds while the document stays open: the save asks nothing and keeps the file.
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { save->trigger(); }), 0);
    EXPECT_EQ(Status(), "Salvato; " + kept);
    EXPECT_EQ(ReadBytes(File("hero.json")), "{}");
    EXPECT_FALSE(fs::exists(File("hero.png")));

    // Opened again, it asks again, and the user's yes replaces the file.
    Form.reset();
    StartForm(true);
    Form->OpenFile(path);
    reexport = FindMenuAction(*Form, "File/Riesporta tutto");
    save = FindMenuAction(*Form, "File/Salva");
    EXPECT_EQ(QuestionsWhile("Sostituisci", [&] { save->trigger(); }), 1);
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    EXPECT_EQ(ReaderVerdict(File("hero.json")), "");
    EXPECT_NE(ReadBytes(File("hero.json")), "{}");
    EXPECT_TRUE(PngcheckAccepts(File("hero.png")));
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { reexport->trigger(); }), 0);
    EXPECT_EQ(Status(), "1 export aggiornato");

    // Another session: the files are still the target's own while they hold what it wrote; the
    // user's own bytes put in the place of one are asked about again.
    Form.reset();
    StartForm(true);
    Form->OpenFile(path);
    save = FindMenuAction(*Form, "File/Salva");
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { save->trigger(); }), 0);
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    EXPECT_EQ(ReaderVerdict(File("hero.json")), "");
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { FindMenuAction(*Form, "File/Riesporta tutto")->trigger(); }), 0);
    EXPECT_EQ(Status(), "1 export aggiornato");
    WriteBytes(File("hero.json"), std::string_view("{}"));
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { FindMenuAction(*Form, "File/Riesporta tutto")->trigger(); }), 1);
    EXPECT_EQ(Listed, std::vector<std::string>{File("hero.json")});
    EXPECT_EQ(Status(), kept);
    EXPECT_EQ(ReadBytes(File("hero.json")), "{}");
}

// A target the user's no keeps from replacing a file is listed as kept, with the way to be asked
// again, not as one that has not run yet; once "Esporta ora" has written its files on the user's
// yes, the status no longer says it was not run, and the next save runs it without a question.
TEST_F(ExportTargetCommands, TheListNamesATargetKeptByTheUsersNoAndTheStatusFollowsALaterRun)
{
    const std::string path = SaveSheetProjectBesideAForeignJson();
    StartForm(true);
    Form->OpenFile(path);
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { FindMenuAction(*Form, "File/Riesporta tutto")->trigger(); }), 1);
    EXPECT_EQ(Status(), "1 export non eseguito per non sostituire file che non ha scritto");
    OpenTargets([&](TFormExportTargets& ADialog) {
        SelectRow(ADialog.List(), 0);
        EXPECT_TRUE(ADialog.Detail()->text().endsWith(
            "\r\nNon esportata: si è scelto di tenere i file che c'erano già (hero.json). «Esporta ora» chiede di "
            "nuovo se sostituirli; lo chiede anche il progetto riaperto."))
            << ADialog.Detail()->text().toStdString();
        // Asked again, a no keeps the file and the list says so still.
        EXPECT_EQ(QuestionsWhile("Annulla", [&] { Click(ADialog, "Esporta ora"); }), 1);
        EXPECT_EQ(Status(), "Export annullato: i file esistenti restano come sono");
        EXPECT_EQ(QuestionsWhile("Sostituisci", [&] { Click(ADialog, "Esporta ora"); }), 1);
        EXPECT_TRUE(ADialog.Detail()->text().contains("\r\nEsportata alle ")) << ADialog.Detail()->text().toStdString();
        Click(ADialog, "Annulla");
    });
    EXPECT_EQ(Status(), "1 export aggiornato");
    EXPECT_NE(ReadBytes(File("hero.json")), "{}");
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { FindMenuAction(*Form, "File/Salva")->trigger(); }), 0);
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
}

// A target named for the project file itself never writes over it, whatever the answer, and
// says so; a user's file that a target is named for is asked about like a companion, and the no
// to it holds like one.
TEST_F(ExportTargetCommands, NoTargetWritesOverTheProjectFileAndANamedFileIsAskedAbout)
{
    const std::string path = File("p.quillmere");
    WriteProject(path, {path, File("notes.png")});
    WriteBytes(File("notes.png"), std::string_view("the user's notes"));
    const std::string saved = ReadBytes(path);
    StartForm(true);
    Form->OpenFile(path);
    EXPECT_EQ(QuestionsWhile("Annulla", [&] { FindMenuAction(*Form, "File/Riesporta tutto")->trigger(); }), 1);
    EXPECT_EQ(Listed, std::vector<std::string>{File("notes.png")});
    EXPECT_EQ(Status(), "1 export non riuscito (clic per i dettagli) · 1 export non eseguito per non sostituire file che "
                        "non ha scritto");
    EXPECT_EQ(ReadBytes(path), saved);
    EXPECT_EQ(ReadBytes(File("notes.png")), "the user's notes");

    // The no holds while the document stays open; opened again, it asks again.
    EXPECT_EQ(QuestionsWhile("Sostituisci", [&] { FindMenuAction(*Form, "File/Salva")->trigger(); }), 0);
    EXPECT_EQ(Status(), "Salvato; 1 export non riuscito (clic per i dettagli) · 1 export non eseguito per non sostituire "
                        "file che non ha scritto");
    EXPECT_EQ(ReadBytes(File("notes.png")), "the user's notes");
    Form.reset();
    StartForm(true);
    Form->OpenFile(path);
    EXPECT_EQ(QuestionsWhile("Sostituisci", [&] { FindMenuAction(*Form, "File/Salva")->trigger(); }), 1);
    EXPECT_EQ(Status(), "Salvato; 1 export non riuscito (clic per i dettagli)");
    EXPECT_EQ(LoadProjectFile(path)->ExportTargets().Count(), 2);
    EXPECT_TRUE(PngcheckAccepts(File("notes.png")));
}

TEST_F(ExportTargetCommands, TargetsWritingOneFileAreFoundBeforeAnyWritesAndNoneRuns)
{
    StartForm(true);
    fs::create_directory(File("out"));
    // Targets kept by quick exports never pass through the targets dialog and its warning.
    const std::string path = File("p.quillmere");
    WriteProject(path, {File("out/same.png"), File("out/own.png"), File("out/../out/same.png")});
    Form->OpenFile(path);
    const char* said = "1 export aggiornato · destinazioni 1, 3 non eseguite: scrivono lo stesso file (same.png)";
    FindMenuAction(*Form, "File/Riesporta tutto")->trigger();
    EXPECT_EQ(Status(), said);
    EXPECT_FALSE(fs::exists(File("out/same.png")));
    EXPECT_TRUE(fs::exists(File("out/own.png")));
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(path));
    EXPECT_EQ(Status(), std::string("Salvato; ") + said);
    EXPECT_FALSE(fs::exists(File("out/same.png")));
}

TEST_F(ExportTargetCommands, ReexportAllWithoutTargetsSaysWhereToAddThem)
{
    StartForm(true);
    OpenAnimation();
    FindMenuAction(*Form, "File/Riesporta tutto")->trigger();
    EXPECT_EQ(Status(), "Nessuna destinazione d'export attiva (File → Destinazioni d'export)");
}

// Every export command of the menus, pointed at the file of an open tab: the document's own
// project file named in the save dialog, or another open document's file that the export writes
// beside the file named; or a PNG picture or an Aseprite file that another tab was imported
// from, named or written beside. The refusal is shown and the file keeps its bytes.
TEST_F(ExportTargetCommands, NoExportCommandWritesOverTheFileOfAnOpenDocument)
{
    fs::create_directories(File("scripts"));
    WriteBytes(File("scripts/dump.lua"), R"lua(
return { kind = "exporter", name = "Dump", extension = "txt",
  export = function(doc, out, params)
    out:text(params.baseName .. ".txt", doc.kind)
    out:text(params.baseName .. "_pic.png", "beside")
    out:text(params.baseName .. "_a.aseprite", "beside")
  end }
)lua");
    enum class TMade { Animation, Sheet, Font, NineSlice, Tileset };
    const auto make = [&](TMade AMade) -> std::unique_ptr<TSpriteDocument> {
        switch (AMade) {
        case TMade::Animation: return ParallaxAnimation();
        case TMade::Sheet: {
            auto sheet = MakeDocument(TDocumentKind::Static, 4, 2);
            sheet->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
            return sheet;
        }
        case TMade::Font: return MakeFontDocument();
        case TMade::NineSlice: {
            auto button = MakeDocument(TDocumentKind::Static, 6, 6);
            button->Cel(0, 0).FillRect({0, 0, 6, 6}, 1);
            button->SetNineSlices({TNineSlice::Create(-1, 2, 2, 2, 2)});
            return button;
        }
        case TMade::Tileset: {
            TTileset tileset;
            tileset.GodotExport = TileExportSettings(Folder.string(), "t");
            return MakeTileDocument(tileset);
        }
        }
        return nullptr;
    };
    // Named: what the save dialog is given ("" for the tileset exports, whose dialog names the
    // folder and "t"); Guarded: the open document's file the export would write.
    const struct {
        const char* Command;
        TMade Made;
        const char* Named;
        const char* Guarded;
    } cases[] = {
        {"ActExportPng", TMade::Animation, "p.quillmere", "p.quillmere"},
        {"ActExportIndexedPng", TMade::Animation, "p.quillmere", "p.quillmere"},
        {"ActExportSpritesheet", TMade::Animation, "p.quillmere", "p.quillmere"},
        {"ActExportGif", TMade::Animation, "p.quillmere", "p.quillmere"},
        {"ActExportSequence", TMade::Animation, "s.png", "s_000.png"},
        {"ActExportSheetDocument", TMade::Sheet, "p.quillmere", "p.quillmere"},
        {"ActExportBmFont", TMade::Font, "p.quillmere", "p.quillmere"},
        {"ActExportAseprite", TMade::Animation, "p.quillmere", "p.quillmere"},
        {"ActExportTiled", TMade::Tileset, "", "t.png"},
        {"ActExportLdtk", TMade::Tileset, "", "t.png"},
        {"ActExportMapPng", TMade::Tileset, "p.quillmere", "p.quillmere"},
        {"ActExportWithScript", TMade::Animation, "d.txt", "d.txt"},
        {"ActExportGodotFrames", TMade::Animation, "p.quillmere", "p.quillmere"},
        {"ActExportGodotAnimations", TMade::Animation, "h.tres", "h.png"},
        {"ActExportStyleBox", TMade::NineSlice, "b.tres", "b.png"},
        {"ActExportGodotPalette", TMade::Animation, "g.tres", "g_indices.png"},
        {"ActExportParallax", TMade::Animation, "bg.tscn", "bg_Cielo.png"},
        {"ActExportGodotTileset", TMade::Tileset, "", "t.png"},
    };
    // The targets dialog's "Esporta ora" runs below; a palette file takes a palette's extension.
    std::set<std::string> listed = {"ActExportTargets", "ActExportPalette"};
    for (const auto& c : cases) listed.insert(c.Command);
    std::set<std::string> commands;
    for (const TMenuRow& row : MainMenuRows())
        if (std::string_view(row.Command).starts_with("ActExport")) commands.insert(row.Command);
    EXPECT_EQ(commands, listed) << "every export command of the menus is tried";
    // The file a tab was imported from: a PNG picture, or an Aseprite file (which only an export
    // named for it can reach, or a script: the files written beside are pictures and texts). The
    // script's output takes the script's extension: it reaches them with the files it writes
    // beside, which the run checks once staged.
    enum class TOpen { Project, Picture, Aseprite };
    const auto importedFile = [&](TOpen AOpen, const std::string& APath) {
        auto source = MakeDocument(TDocumentKind::Static, 2, 2);
        source->Cel(0, 0).SetPixel(1, 1, 1);
        if (AOpen == TOpen::Aseprite) SaveAsepriteFile(*source, APath);
        else SaveFramePng(*source, 0, APath, 1);
    };
    for (const TOpen open : {TOpen::Project, TOpen::Picture, TOpen::Aseprite})
        for (const auto& c : cases) {
            std::string name = c.Named, guardedName = c.Guarded;
            if (open != TOpen::Project) {
                const bool named = name == guardedName || name == "p.quillmere";
                if (std::string_view(c.Command) == "ActExportWithScript")
                    guardedName = open == TOpen::Picture ? "d_pic.png" : "d_a.aseprite";
                else if (named)
                    name = guardedName = open == TOpen::Picture ? "pic.png" : "a.aseprite";
                else if (open == TOpen::Aseprite)
                    continue;
            }
            SCOPED_TRACE(std::string(c.Command) + (open == TOpen::Project ? "" : open == TOpen::Picture ? ", picture" : ", Aseprite"));
            StartForm(true);
            ScriptLibrary().Configure(File("scripts"), "", {});
            // Read here, so that "Con uno script…" runs at once instead of after a read of its own.
            ScriptLibrary().Refresh();
            InstallScriptExportHook();
            const std::string project = File("p.quillmere");
            const std::string guarded = File(guardedName);
            if (guarded != project) {
                if (open == TOpen::Project) SaveProjectFile(*MakeDocument(TDocumentKind::Static, 2, 2), guarded);
                else importedFile(open, guarded);
                Form->OpenFile(guarded);
                ASSERT_EQ(Form->ActiveSession()->SourceFiles(), std::vector<std::string>{guarded});
            }
            SaveProjectFile(*make(c.Made), project);
            Form->OpenFile(project);
            ASSERT_EQ(Form->FileName(), project);
            const std::string projectBytes = ReadBytes(project);
            const std::string guardedBytes = ReadBytes(guarded);
            QAction* action = Form->CommandAction(c.Command);
            ASSERT_TRUE(action && action->isEnabled());
            AnswerEveryDialog(name.empty() ? std::string() : File(name), [&] { action->trigger(); });
            const std::string refusal = open == TOpen::Project ? " è un file di progetto: nessun export lo sostituisce"
                                                               : " è aperto in una scheda: nessun export lo sostituisce";
            EXPECT_NE(Status().find(guarded + refusal), std::string::npos) << Status();
            EXPECT_EQ(ReadBytes(project), projectBytes);
            EXPECT_EQ(ReadBytes(guarded), guardedBytes);
            Form.reset();
            fs::remove(guarded);
        }

    // "Esporta palette…" writes a swatch picture, a GIMP or a hex palette, outside the export
    // road: over a project file named like a picture (it would no longer open) and over a
    // picture a tab was imported from.
    for (const TOpen open : {TOpen::Project, TOpen::Picture}) {
        SCOPED_TRACE(open == TOpen::Project ? "palette over a project" : "palette over a picture");
        StartForm(true);
        const std::string guarded = File("q.png");
        if (open == TOpen::Project) SaveProjectFile(*MakeDocument(TDocumentKind::Static, 2, 2), guarded);
        else importedFile(open, guarded);
        Form->OpenFile(guarded);
        OpenAnimation();
        const std::string guardedBytes = ReadBytes(guarded);
        AnswerEveryDialog(guarded, [&] { Form->CommandAction("ActExportPalette")->trigger(); });
        EXPECT_EQ(Status(), "Impossibile esportare la palette: " + guarded +
                                (open == TOpen::Project ? " è un file di progetto: nessun export lo sostituisce"
                                                        : " è aperto in una scheda: nessun export lo sostituisce"));
        EXPECT_EQ(ReadBytes(guarded), guardedBytes);
        Form.reset();
        fs::remove(guarded);
    }
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});

    // A target of the targets dialog run with "Esporta ora" (whose path takes the kind's
    // extension) onto another open document's file, or onto a picture a tab was imported from.
    for (const TOpen open : {TOpen::Project, TOpen::Picture}) {
        SCOPED_TRACE(open == TOpen::Project ? "target over a project" : "target over a picture");
        StartForm(true);
        const std::string guarded = File("q.png");
        if (open == TOpen::Project) SaveProjectFile(*MakeDocument(TDocumentKind::Static, 2, 2), guarded);
        else importedFile(open, guarded);
        Form->OpenFile(guarded);
        SaveProjectFile(*ParallaxAnimation(), File("p.quillmere"));
        Form->OpenFile(File("p.quillmere"));
        const std::string guardedBytes = ReadBytes(guarded);
        const std::string refusal = guarded + (open == TOpen::Project ? " è un file di progetto" : " è aperto in una scheda");
        OpenTargets([&](TFormExportTargets& ADialog) {
            AddTarget(ADialog, "PNG", guarded);
            SelectRow(ADialog.List(), 0);
            Click(ADialog, "Esporta ora");
            EXPECT_TRUE(ADialog.Detail()->text().contains(QString::fromStdString(refusal))) << ADialog.Detail()->text().toStdString();
            Click(ADialog, "Annulla");
        });
        EXPECT_EQ(ReadBytes(guarded), guardedBytes);
        Form.reset();
        fs::remove(guarded);
    }
}

} // namespace
} // namespace qm
