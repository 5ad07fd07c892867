// The colours every export writes, road by road, with the base colours shown and with a palette
// variant shown: a one-off command of the File menu writes its dialog's variant choice, or,
// without a choice, the colours shown (the Aseprite file: its base palette, as its note says);
// the target it leaves writes the same colours again on every later run (a save, "Riesporta
// tutto", the batch, the console in place), whichever colours the window shows then, until a
// choice changes (the console's --variant). And what every road that writes export files leaves
// alone: a file it did not write, and one another output of the document uses.

#include "AnswerEveryDialog.h"
#include "ExportColourKinds.h"
#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "export/TileExportTestSupport.h"
#include "export/UExportFiles.h"
#include "export/ui/UFormGodotExport.h"
#include "shell/ui/UFormImportReport.h"

#include "files/UBatchRunner.h"
#include "files/ui/UFormBatch.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "shell/UPreferences.h"
#include "tilemaps/RpgSheetSupport.h"
#include "tilemaps/URpgMakerImport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include "support/TestPaths.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

constexpr const char* kBase = "Solo la base";
constexpr const char* kAll = "La base e tutte le varianti";
constexpr const char* kNightOnly = "Solo la variante «Notte»";

// One road of the table: a command of the File menu, the document kind it runs on (as MakeKind
// makes it), the file its save dialog is given, whether its dialog offers "Aggiorna a ogni
// salvataggio" (it leaves a target), and the items of its variant choice that are tried (none
// where the dialog has no choice).
struct TRoad {
    const char* Command;
    char Kind;
    const char* File;
    bool Remembers;
    std::vector<const char*> Choices;
};

const std::vector<TRoad>& Roads()
{
    static const std::vector<TRoad> roads = {
        {"ActExportPng", 'A', "png.png", false, {}},
        {"ActExportIndexedPng", 'A', "indexed.png", false, {}},
        {"ActExportGif", 'A', "anim.gif", false, {}},
        {"ActExportSequence", 'A', "seq.png", false, {}},
        {"ActExportAseprite", 'A', "file.aseprite", false, {}},
        {"ActExportSpritesheet", 'A', "sheet.png", true, {kBase, kNightOnly, kAll}},
        {"ActExportGodotFrames", 'A', "frames.tres", true, {kBase, kNightOnly, kAll}},
        {"ActExportWithScript", 'A', "script.png", true, {kBase, kNightOnly, kAll}},
        {"ActExportGodotAnimations", 'A', "anims.tres", true, {}},
        {"ActExportGodotPalette", 'A', "pal.tres", true, {kBase, kNightOnly, kAll}},
        {"ActExportParallax", 'A', "bg.tscn", true, {}},
        {"ActExportSheetDocument", 'T', "sheetdoc.png", true, {}},
        {"ActExportGodotTileset", 'T', "", true, {}},
        {"ActExportTiled", 'T', "", true, {}},
        {"ActExportLdtk", 'T', "", true, {}},
        {"ActExportMapPng", 'T', "map.png", true, {}},
        {"ActExportBmFont", 'F', "font.fnt", true, {}},
        {"ActExportStyleBox", 'N', "box.tres", true, {}},
    };
    return roads;
}

// Runs ARun and answers its dialogs as a user who wants the export kept: the save dialog with
// APath, "Aggiorna a ogni salvataggio" ticked, the variant choice on AChoice when given, every
// other dialog with OK.
void AnswerKeepingTheExport(const std::string& APath, const char* AChoice, const std::function<void()>& ARun)
{
    AnswerEveryModal(
        [&](QDialog& ADialog) {
            auto* box = qobject_cast<QMessageBox*>(&ADialog);
            if (qobject_cast<QFileDialog*>(&ADialog)) {
                AnswerFileDialog(ADialog, APath);
                return;
            }
            if (box && box->button(QMessageBox::Yes)) {
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                return;
            }
            for (QCheckBox* check : ADialog.findChildren<QCheckBox*>())
                if (check->text() == "Aggiorna a ogni salvataggio") check->setChecked(true);
            if (AChoice)
                for (QComboBox* combo : ADialog.findChildren<QComboBox*>())
                    if (combo->count() > 0 && combo->itemText(0) == kBase) {
                        const int index = combo->findText(QString::fromStdString(AChoice));
                        ASSERT_GE(index, 0) << AChoice;
                        combo->setCurrentIndex(index);
                    }
            ADialog.accept();
        },
        ARun, [](QDialog& ADialog) { return !qobject_cast<QProgressDialog*>(&ADialog); });
}

bool IsPicture(const std::string& AFile)
{
    return AFile.ends_with(".png") || AFile.ends_with(".gif") || AFile.ends_with(".aseprite");
}

// What a picture holds, read by an outside reader: the pixels as ImageMagick decodes them; for
// an Aseprite file the palette as the npm package ase-parser reads it, then the indices of its
// cels.
std::vector<uint32_t> PictureData(const std::string& AFile)
{
    std::vector<uint32_t> data;
    if (!AFile.ends_with(".aseprite")) {
        for (const TAlphaColor pixel : MagickPixels(AFile)) data.push_back(pixel >> 24 == 0 ? 0 : pixel);
        return data;
    }
    const std::string npm = std::string(QM_BINARY_DIR) + "/npm";
    const TCommandResult run = RunCommand("node " + ShellQuote(std::string(QM_SOURCE_DIR) + "/tests/files/ase_parser_dump.js") +
                                          " " + ShellQuote(npm) + " " + ShellQuote(AFile) + " 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    const nlohmann::json dump = nlohmann::json::parse(run.Output, nullptr, false);
    if (!dump.is_object()) return data;
    for (const auto& colour : dump["palette"]["colors"])
        data.push_back(0xFF000000u | colour["r"].get<uint32_t>() << 16 | colour["g"].get<uint32_t>() << 8 |
                       colour["b"].get<uint32_t>());
    for (const auto& frame : dump["frames"])
        for (const auto& cel : frame["cels"])
            for (const auto& index : cel["data"]) data.push_back(index.get<uint32_t>());
    return data;
}

// The opaque colours of a picture: its pixels, or for an Aseprite file the palette entry of
// index 1 (the colour its pixels show), which is what tells the colourings apart.
std::set<TAlphaColor> ColoursOf(const std::string& AFile)
{
    if (AFile.ends_with(".aseprite")) {
        const std::vector<uint32_t> data = PictureData(AFile);
        return data.size() > 1 ? std::set<TAlphaColor>{data[1]} : std::set<TAlphaColor>{};
    }
    return PictureColours(AFile);
}

// The colours a picture of a run must show: a file named for the variant (its name carries the
// variant's suffix, before a layer's name for the parallax layers) holds its colours; any other
// those the road wrote (AOthersNight).
bool ShowsNight(const std::string& AFile, bool AOthersNight)
{
    const std::string stem = fs::path(AFile).stem().string();
    return stem.ends_with("_Notte") || stem.find("_Notte_") != std::string::npos || AOthersNight;
}

class ExportColours : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        std::error_code error;
        fs::remove_all(BatchRootFolder(TPreferences::DefaultFolder()), error);
    }
    // "Riesporta" in the batch window over the project file, open in its tab.
    std::string RunBatch(const std::string& AProject)
    {
        QAction* action = FindMenuAction(*Form, "File/Operazioni in blocco/Esegui…");
        EXPECT_TRUE(action && action->isEnabled());
        std::string row;
        if (!action) return row;
        WithModal(
            [&](QDialog& ADialog) {
                auto& form = static_cast<TFormBatch&>(ADialog);
                form.AddPaths({AProject});
                form.findChild<QComboBox*>("Operation")->setCurrentIndex(static_cast<int>(TBatchOperation::Reexport));
                auto* run = form.findChild<QPushButton*>("Run");
                ASSERT_TRUE(run && run->isEnabled());
                QTest::mouseClick(run, Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Running(); }, 60000));
                if (form.List()->count() > 0) row = form.List()->item(0)->text().toStdString();
                form.reject();
            },
            [&] {
                action->trigger();
                return 0;
            });
        return row;
    }
    // The window shown, with the exporter script AText as scripts/AName the only one there.
    void StartWithScript(const char* AName, const char* AText)
    {
        fs::create_directories(File("scripts"));
        WriteBytes(File("scripts") + "/" + AName, AText);
        StartForm(true);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ScriptLibrary().Configure(File("scripts"), "", {});
        ScriptLibrary().Refresh();
        InstallScriptExportHook();
    }
    TCommandResult Console(const std::string& AProject, const std::string& AMore = "")
    {
        return RunCommand(ShellQuote(std::string(QM_BINARY_DIR) + "/QuillmereCli") + " export " + ShellQuote(AProject) + " " +
                          ShellQuote("--script-dir=" + File("scripts")) + " --lang=it" + AMore + " 2>&1");
    }
};

// The table of the roads that write colours: each one-off command of the File menu on a document
// with a variant "Notte", with the base colours shown and with "Notte" shown, for each item of its
// variant choice where its dialog has one. The one-off writes the choice (files named for the
// variant in its colours), or without a choice the colours shown, or for the Aseprite file the
// base palette with the pixels' indices unchanged. Where it leaves a target, the save, "Riesporta
// tutto", the batch and the console in place write every picture again pixel for pixel, also
// after the window has turned to the other colouring; then the console's --variant=base writes
// the base colours under the same names and --variant=Notte that variant's colours in files named
// for it.
TEST_F(ExportColours, EveryRoadWritesTheColoursOfItsChoiceOnceAndOnEveryLaterRun)
{
    QM_REQUIRE_TOOL("convert");
    const bool aseParser = HasTool("node") && fs::exists(fs::path(QM_BINARY_DIR) / "npm/node_modules/ase-parser/package.json");
    if (!aseParser) GTEST_SKIP() << "ase-parser is missing: run scripts/setup";
    StartWithScript("shown.lua", kShownScript);
    if (HasFailure()) return;
    QAction* save = FindMenuAction(*Form, "File/Salva");
    QAction* reexport = FindMenuAction(*Form, "File/Riesporta tutto");
    ASSERT_TRUE(save && reexport);
    std::vector<uint32_t> aseprite;
    for (const TRoad& road : Roads()) {
        std::vector<const char*> choices = road.Choices;
        if (choices.empty()) choices.push_back(nullptr);
        for (const bool night : {false, true})
            for (size_t c = 0; c < choices.size(); ++c) {
                const char* choice = choices[c];
                const std::string name = std::string(road.Command) + (night ? "-notte-" : "-base-") + std::to_string(c);
                SCOPED_TRACE(name + (choice ? std::string(" ") + choice : std::string()));
                const fs::path folder = Folder / name;
                fs::create_directories(folder);
                const std::string project = (folder / "p.quillmere").string();
                SaveProjectFile(*MakeKind(road.Kind, folder), project);
                Form->OpenFile(project);
                ASSERT_EQ(Form->FileName(), project);
                if (night) Form->Document()->SetActiveVariant(0);
                // Which colours the files not named for a variant hold: the shader's indices
                // (the Godot palette export) tell nothing of them.
                const bool indices = std::string_view(road.Command) == "ActExportGodotPalette";
                const bool othersNight = choice ? false
                                                : night && std::string_view(road.Command) != "ActExportAseprite";

                const auto before = FolderFiles(folder);
                Form->StatusBar().Message()->clear();
                AnswerKeepingTheExport((folder / road.File).string(), choice,
                                       [&] { Form->CommandAction(road.Command)->trigger(); });
                std::map<std::string, std::vector<uint32_t>> written;
                for (const auto& [file, identity] : FolderFiles(folder))
                    if (IsPicture(file) && (!before.contains(file) || before.at(file) != identity))
                        written[file] = PictureData(file);
                ASSERT_FALSE(written.empty()) << Status();
                EXPECT_EQ(Form->Document()->Palette().ActiveVariant(), night ? 0 : -1) << "the colours shown stay";
                for (const auto& [file, data] : written) {
                    SCOPED_TRACE(file);
                    if (indices) continue;
                    const std::set<TAlphaColor> colours = ColoursOf(file);
                    const bool inNight = ShowsNight(file, othersNight);
                    EXPECT_TRUE(colours.contains(inNight ? kNight : kRed));
                    EXPECT_FALSE(colours.contains(inNight ? kRed : kNight));
                }
                if (std::string_view(road.Command) == "ActExportAseprite") {
                    // The base palette and the same bytes, whatever is shown: the pixels keep
                    // their indices.
                    const auto& data = written.begin()->second;
                    EXPECT_TRUE(std::find(data.begin() + Form->Document()->Palette().Count() + 1, data.end(), 1u) != data.end());
                    if (!night) aseprite = data;
                    else EXPECT_EQ(data, aseprite);
                }
                if (!road.Remembers) {
                    EXPECT_EQ(Form->Document()->ExportTargets().Count(), 0);
                    continue;
                }
                ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1) << Status();
                const auto expectSame = [&](const std::string& AWhen) {
                    for (const auto& [file, data] : written) EXPECT_EQ(PictureData(file), data) << AWhen << ": " << file;
                };
                save->trigger();
                EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
                expectSame("save");
                reexport->trigger();
                EXPECT_EQ(Status(), "1 export aggiornato");
                expectSame("Riesporta tutto");
                const std::string batch = RunBatch(project);
                EXPECT_NE(batch.find("1 export aggiornato, 0 non riusciti"), std::string::npos) << batch;
                expectSame("batch");
                TCommandResult run = Console(project);
                EXPECT_EQ(run.Status, 0) << run.Output;
                expectSame("console");
                // The window turns to the other colouring: the kept target writes what it wrote.
                Form->Document()->SetActiveVariant(night ? -1 : 0);
                save->trigger();
                EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
                expectSame("save, the other colouring shown");
                run = Console(project);
                EXPECT_EQ(run.Status, 0) << run.Output;
                expectSame("console, the other colouring shown");

                // A choice changed on the console: the base colours, then the variant's files.
                if (indices) continue;
                run = Console(project, " --variant=base");
                EXPECT_EQ(run.Status, 0) << run.Output;
                for (const auto& [file, data] : written) {
                    if (ShowsNight(file, false)) continue;
                    EXPECT_TRUE(ColoursOf(file).contains(kRed)) << "--variant=base: " << file;
                    EXPECT_FALSE(ColoursOf(file).contains(kNight)) << "--variant=base: " << file;
                }
                run = Console(project, " --variant=Notte");
                EXPECT_EQ(run.Status, 0) << run.Output;
                int32_t named = 0;
                for (const auto& [file, identity] : FolderFiles(folder))
                    if (IsPicture(file) && ShowsNight(file, false)) {
                        ++named;
                        EXPECT_TRUE(ColoursOf(file).contains(kNight)) << "--variant=Notte: " << file;
                        EXPECT_FALSE(ColoursOf(file).contains(kRed)) << "--variant=Notte: " << file;
                    }
                EXPECT_GT(named, 0) << run.Output;
            }
    }
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
}

// An exporter script that writes the file named for it and a picture beside it.
constexpr const char* kTwoFilesScript = R"lua(
return { kind = "exporter", name = "Two", extension = "txt",
  export = function(doc, out, params)
    out:text(params.baseName .. ".txt", "two")
    out:png(params.baseName .. ".png", doc:compose(1))
  end }
)lua";

// Another exporter script that writes files of the same names: another output.
constexpr const char* kOtherScript = R"lua(
return { kind = "exporter", name = "Other", extension = "txt",
  export = function(doc, out, params)
    out:text(params.baseName .. ".txt", string.rep("o", 100000))
    out:png(params.baseName .. ".png", doc:compose(1))
  end }
)lua";

// The table of the roads that write export files (a one-off "Tileset per Tiled…" at scale 2 in
// the window, the console's one-off --format=tiled --scale=2, a Tiled target at scale 2 run by
// the save, "Riesporta tutto" and the batch, a script's one-off in the window that writes the
// picture beside its own file, and the console's RPG Maker import of a sheet named for it)
// against what stands where they write the picture tiles.png: a user's picture; the picture the
// same road wrote before, saved again by the user's editor (the mark is gone); the picture of the
// Godot tileset that a one-off of the console wrote, which that tileset's tiles are cut from; that
// picture, written again alike by the Tiled export at scale 1, where the project also keeps a
// Godot tileset target of the same file name in another folder (it stands for nothing written
// here); the picture and tiles.txt that another exporter script wrote (another output, though
// its files have the same names and carry no mark); a user's project saved under the picture's
// name; the Godot tileset's picture written through a link to the folder from another folder
// (the same folder); the Godot tileset's picture once the user deleted its tileset, the file that
// output is named for (its map scene and picture are still there: no road names the tileset, and
// the window's status line lists what is left of that output). Each question is answered as a user who presses Enter on a question about another
// output's file and Escape on the others. The picture stays as it was on every road, and every
// road says so: the window asks (about another output's file with a question of its own that
// names it), the console and the script's run name the other output, and a project is refused,
// by the import too, even with --overwrite. And the other output's picture once the user let an
// export road write over it ("Scrivi" in the window, --overwrite on the console, where the road
// itself asks nothing): the road's later runs write without a word. And for the one-offs, the
// files of a stored target of the project of the same kind and file, which that target (at another
// scale) wrote and writes back on its next run: the window's one-off asks about them, naming it,
// and the console's is held naming it, with --overwrite as the remedy.
TEST_F(ExportColours, EveryWriteRoadLeavesAFileItDidNotWriteOrAnotherOutputUses)
{
    StartWithScript("two.lua", kTwoFilesScript);
    if (HasFailure()) return;
    // Beside the window's scripts, for the console alone.
    const std::string otherScripts = File("other-scripts");
    fs::create_directories(otherScripts);
    WriteBytes(otherScripts + "/other.lua", kOtherScript);
    const std::string sheet = File("in") + "/tiles.png";
    fs::create_directories(File("in"));
    SaveRgbaPng(FullSheet(TRpgTileType::BE, 16), sheet);
    const auto import = [&](const std::string& AOut, const std::string& AMore = "") {
        return RunCommand(ShellQuote(std::string(QM_BINARY_DIR) + "/QuillmereCli") + " import-rpgmaker " + ShellQuote(sheet) +
                          " --type=B --out=" + ShellQuote(AOut) + " --lang=it" + AMore + " 2>&1");
    };
    enum class TRoad { WindowOneOff, ConsoleOneOff, Save, ReexportAll, Batch, Script, Import };
    struct TRoadRow {
        const char* Name;
        TRoad Road;
        const char* Wrote;  // the console run that writes the road's own output
    };
    const TRoadRow roads[] = {
        {"window one-off", TRoad::WindowOneOff, " --format=tiled --scale=2"},
        {"console one-off", TRoad::ConsoleOneOff, " --format=tiled --scale=2"},
        {"save", TRoad::Save, " --format=tiled --scale=2"},
        {"Riesporta tutto", TRoad::ReexportAll, " --format=tiled --scale=2"},
        {"batch", TRoad::Batch, " --format=tiled --scale=2"},
        {"script", TRoad::Script, " --format=script:two"},
        {"RPG Maker import", TRoad::Import, ""},
    };
    enum class TStands {
        UsersFile,
        EditedFile,
        OtherOutputsFile,
        BesideAStoredTargetOfItsKind,
        WrittenOverOnTheUsersWord,
        OtherScriptsFile,
        UsersProject,
        OtherOutputsFileThroughALink,
        OtherOutputsFileItsNamedFileDeleted,
        StoredTargetsFile
    };
    const char* const clashTitle = "File usati da un'altra uscita";
    TRgbaImage users(3, 3);
    users.Pixels[4] = 0xFF00FF00u;
    for (const TRoadRow& road : roads)
        for (const TStands stands : {TStands::UsersFile, TStands::EditedFile, TStands::OtherOutputsFile,
                                     TStands::BesideAStoredTargetOfItsKind, TStands::WrittenOverOnTheUsersWord,
                                     TStands::OtherScriptsFile, TStands::UsersProject, TStands::OtherOutputsFileThroughALink,
                                     TStands::OtherOutputsFileItsNamedFileDeleted, TStands::StoredTargetsFile}) {
            const std::string name =
                std::string(road.Name) + (stands == TStands::UsersFile                      ? ", a user's file"
                                          : stands == TStands::EditedFile                   ? ", an edited file"
                                          : stands == TStands::OtherOutputsFile             ? ", another output's file"
                                          : stands == TStands::BesideAStoredTargetOfItsKind ? ", another output's file beside a stored target of its kind"
                                          : stands == TStands::WrittenOverOnTheUsersWord    ? ", another output's file written over on the user's word"
                                          : stands == TStands::OtherScriptsFile             ? ", another script's file"
                                          : stands == TStands::OtherOutputsFileThroughALink ? ", another output's file written through a link"
                                          : stands == TStands::OtherOutputsFileItsNamedFileDeleted
                                              ? ", another output's file, the file it is named for deleted"
                                          : stands == TStands::StoredTargetsFile ? ", a stored target's own file"
                                                                                 : ", a user's project");
            // The import is no export: an output's stored targets and the user's word to an
            // export take no part in it.
            if (road.Road == TRoad::Import &&
                (stands == TStands::BesideAStoredTargetOfItsKind || stands == TStands::WrittenOverOnTheUsersWord))
                continue;
            // A stored target of the road's own kind and file stands only beside a one-off, of the
            // window or the console: the other roads are those targets' runs or no export.
            if (stands == TStands::StoredTargetsFile && road.Road != TRoad::WindowOneOff && road.Road != TRoad::Script &&
                road.Road != TRoad::ConsoleOneOff)
                continue;
            // The Godot tileset's one-off wrote the picture before the road runs.
            const bool godotWrote = stands == TStands::OtherOutputsFile || stands == TStands::BesideAStoredTargetOfItsKind ||
                                    stands == TStands::WrittenOverOnTheUsersWord || stands == TStands::OtherOutputsFileThroughALink ||
                                    stands == TStands::OtherOutputsFileItsNamedFileDeleted;
            // Rows where what stands is the Godot tileset's picture, whatever the road to it.
            const bool godotsPicture = stands == TStands::OtherOutputsFile || stands == TStands::OtherOutputsFileThroughALink ||
                                       stands == TStands::OtherOutputsFileItsNamedFileDeleted;
            const bool tilesetDeleted = stands == TStands::OtherOutputsFileItsNamedFileDeleted;
            SCOPED_TRACE(name);
            const fs::path folder = Folder / ("roads-" + std::to_string(static_cast<int>(road.Road)) + "-" +
                                              std::to_string(static_cast<int>(stands)));
            const std::string out = (folder / "out").string();
            fs::create_directories(out);
            TTileset tileset;
            tileset.GodotExport = TileExportSettings(out, "tiles");
            auto document = MakeTileDocument(tileset);
            const bool stored = road.Road == TRoad::Save || road.Road == TRoad::ReexportAll || road.Road == TRoad::Batch;
            TExportTargets targets;
            if (stored) {
                TExportTarget target = TExportTarget::Default(TExportKind::Tiled);
                target.Path = out + "/tiles.tsx";
                target.Scale = 2;
                targets.Add(target);
            }
            if (stands == TStands::StoredTargetsFile) {
                // The road's own output kept as a target at another scale than the one-off's.
                TExportTarget own = TExportTarget::Default(road.Road == TRoad::Script ? TExportKind::Script : TExportKind::Tiled);
                own.Path = out + (road.Road == TRoad::Script ? "/tiles.txt" : "/tiles.tsx");
                own.Script = road.Road == TRoad::Script ? "two" : "";
                own.Scale = road.Road == TRoad::Script ? 2 : 1;
                targets.Add(own);
            }
            if (stands == TStands::BesideAStoredTargetOfItsKind) {
                TExportTarget godot = TExportTarget::Default(TExportKind::GodotTileset);
                godot.Path = (folder / "elsewhere" / "tiles.tres").string();
                fs::create_directories(folder / "elsewhere");
                targets.Add(godot);
            }
            // The Tiled export at scale 1 that writes the Godot tileset's picture alike runs as a
            // one-off before the project keeps its Tiled target at scale 2, whose files it would
            // write otherwise.
            const bool tiledLater = stored && stands == TStands::BesideAStoredTargetOfItsKind;
            if (tiledLater) {
                TExportTargets first;
                for (int32_t i = 1; i < targets.Count(); ++i) first.Add(targets.GetItem(i));
                document->SetExportTargets(first);
            } else {
                document->SetExportTargets(targets);
            }
            const std::string project = (folder / "tiles.quillmere").string();
            SaveProjectFile(*document, project);
            const std::string picture = out + "/tiles.png";
            if (stands == TStands::UsersFile) SaveRgbaPng(users, picture);
            if (stands == TStands::EditedFile) {
                const TCommandResult wrote = road.Road == TRoad::Import
                                                 ? import(out)
                                                 : Console(project, std::string(road.Wrote) + " --out=" + ShellQuote(out));
                ASSERT_EQ(wrote.Status, 0) << wrote.Output;
                SaveRgbaPng(users, picture);
            }
            if (stands == TStands::OtherScriptsFile) {
                // On the user's word where the project's Tiled target writes the picture otherwise.
                const TCommandResult wrote = Console(project, " --format=script:other --overwrite --out=" + ShellQuote(out) +
                                                                  " " + ShellQuote("--script-dir=" + otherScripts));
                ASSERT_EQ(wrote.Status, 0) << wrote.Output;
            }
            if (stands == TStands::UsersProject) SaveProjectFile(*MakeTileDocument(TTileset()), picture);
            if (stands == TStands::StoredTargetsFile) {
                // The stored target's run in place writes its files.
                const TCommandResult wrote = Console(project);
                ASSERT_EQ(wrote.Status, 0) << wrote.Output;
            }
            if (godotWrote) {
                // Written on the user's word where the project's Tiled target at scale 2 is there
                // already: that target writes the picture otherwise.
                std::string into = out;
                if (stands == TStands::OtherOutputsFileThroughALink) {
                    into = (folder / "other" / "deeper" / "out-link").string();
                    fs::create_directories(folder / "other" / "deeper");
                    fs::create_directory_symlink("../../out", into);
                }
                const TCommandResult wrote = Console(project, " --format=godot-tileset --overwrite --out=" + ShellQuote(into));
                ASSERT_EQ(wrote.Status, 0) << wrote.Output;
                if (tilesetDeleted) {
                    ASSERT_TRUE(fs::remove(out + "/tiles.tres"));
                }
                // Then the Tiled export at the Godot tileset's scale, which writes the picture
                // alike: only the folder's record still tells of the Godot one-off.
                if (stands == TStands::BesideAStoredTargetOfItsKind) {
                    const TCommandResult alike = Console(project, " --format=tiled --out=" + ShellQuote(out));
                    ASSERT_EQ(alike.Status, 0) << alike.Output;
                }
            }
            if (tiledLater) {
                document->SetExportTargets(targets);
                SaveProjectFile(*document, project);
            }
            const std::string bytes = ReadBytes(picture);
            Form->OpenFile(project);
            ASSERT_EQ(Form->FileName(), project);
            Form->StatusBar().Message()->clear();
            std::vector<std::string> said;
            // AWrite: "Scrivi" on the question about another output's file.
            const auto answer = [&](const std::function<void()>& ARun, bool AWrite = false) {
                AnswerEveryModal(
                    [&](QDialog& ADialog) {
                        if (auto* box = qobject_cast<QMessageBox*>(&ADialog)) said.push_back(box->text().toStdString());
                        if (auto* report = dynamic_cast<TFormImportReport*>(&ADialog)) {
                            const std::string title = report->windowTitle().toStdString();
                            said.push_back(title);
                            for (int row = 0; row < report->List()->count(); ++row)
                                said.push_back(report->List()->item(row)->text().toStdString());
                            for (const QLabel* label : report->findChildren<QLabel*>()) said.push_back(label->text().toStdString());
                            if (AWrite && title == clashTitle) Click(*report, "Scrivi");
                            else RealKey(report, title == clashTitle ? Qt::Key_Return : Qt::Key_Escape);
                        } else if (qobject_cast<QFileDialog*>(&ADialog)) {
                            AnswerFileDialog(ADialog, out + "/tiles.txt");
                        } else if (auto* box = qobject_cast<QMessageBox*>(&ADialog); box && box->button(QMessageBox::Yes)) {
                            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                        } else if (dynamic_cast<TFormGodotExport*>(&ADialog)) {
                            TypeValue(ADialog.findChild<QSpinBox*>(), 2);
                            Click(ADialog, "Esporta");
                        } else {
                            ADialog.accept();
                        }
                    },
                    ARun, [](QDialog& ADialog) { return !qobject_cast<QProgressDialog*>(&ADialog); });
                said.push_back(Status());
            };
            const auto runRoad = [&](bool AWrite) {
                switch (road.Road) {
                case TRoad::WindowOneOff: answer([&] { Form->CommandAction("ActExportTiled")->trigger(); }, AWrite); break;
                case TRoad::Script: answer([&] { Form->CommandAction("ActExportWithScript")->trigger(); }, AWrite); break;
                case TRoad::Save: answer([&] { Form->CommandAction("ActSave")->trigger(); }, AWrite); break;
                case TRoad::ReexportAll: answer([&] { Form->CommandAction("ActReexportAll")->trigger(); }, AWrite); break;
                case TRoad::Batch: said.push_back(RunBatch(project)); break;
                case TRoad::ConsoleOneOff: {
                    const TCommandResult run = Console(project, std::string(road.Wrote) + " --out=" + ShellQuote(out));
                    said.push_back(run.Output + (run.Status == 0 ? "exit 0" : "exit not 0"));
                    break;
                }
                case TRoad::Import: {
                    TCommandResult run = import(out);
                    EXPECT_NE(run.Status, 0);
                    said.push_back(run.Output);
                    if (stands == TStands::UsersProject) {
                        run = import(out, " --overwrite");
                        EXPECT_NE(run.Status, 0);
                        said.push_back(run.Output);
                    }
                    break;
                }
                }
            };
            if (stands == TStands::WrittenOverOnTheUsersWord) {
                // The user's word: "Scrivi" where the road asks, --overwrite where it cannot.
                const bool asks = road.Road == TRoad::WindowOneOff || road.Road == TRoad::Save || road.Road == TRoad::ReexportAll;
                if (asks) {
                    runRoad(true);
                } else {
                    const TCommandResult wrote = Console(project, std::string(road.Wrote) + " --overwrite --out=" + ShellQuote(out));
                    ASSERT_EQ(wrote.Status, 0) << wrote.Output;
                }
                EXPECT_NE(ReadBytes(picture), bytes) << "not written on the user's word";
                const std::string godot = ReadBytes(out + "/tiles.tres");
                said.clear();
                for (int again = 0; again < 2; ++again) runRoad(false);
                std::string words;
                for (const std::string& text : said) words += text + "\n";
                const auto says = [&](const std::string& AText) { return words.find(AText) != std::string::npos; };
                EXPECT_FALSE(says(clashTitle) || says("Sostituire i file esistenti?") || says("non ha scritto") ||
                             says(", 1 non riuscito") || says("non eseguito") || says("exit not 0") || says("annullato") || says("in un altro modo") ||
                             says("lo usa anche"))
                    << words;
                if (road.Road == TRoad::Batch) {
                    EXPECT_TRUE(says("1 export aggiornato, 0 non riusciti")) << words;
                }
                EXPECT_EQ(ReadBytes(out + "/tiles.tres"), godot);
                continue;
            }
            runRoad(false);
            EXPECT_EQ(ReadBytes(picture), bytes) << "replaced";
            // The other script's own file too, which a script of the same name writes otherwise.
            if (stands == TStands::OtherScriptsFile) {
                EXPECT_EQ(fs::file_size(out + "/tiles.txt"), 100000u);
            }
            std::string words;
            for (const std::string& text : said) words += text + "\n";
            const auto says = [&](const std::string& AText) { return words.find(AText) != std::string::npos; };
            if (road.Road == TRoad::ConsoleOneOff) {
                EXPECT_TRUE(says("exit not 0")) << words;
            }
            if (stands == TStands::UsersProject)
                EXPECT_TRUE(says("è un file di progetto") || says("1 export non riuscito") || says("1 non riuscito")) << words;
            else if (stands == TStands::OtherScriptsFile && road.Road == TRoad::ConsoleOneOff)
                EXPECT_TRUE(says("script:other " + out + "/tiles.txt")) << words;
            else if (stands == TStands::OtherScriptsFile && road.Road == TRoad::Script)
                EXPECT_TRUE(says(std::string(clashTitle) + "\ntiles.txt: lo usa anche «Script other» tiles.txt\n")) << words;
            else if (stands == TStands::OtherScriptsFile && road.Road != TRoad::Batch && road.Road != TRoad::Import)
                EXPECT_TRUE(says(std::string(clashTitle) + "\ntiles.png: lo usa anche «Script other» tiles.txt\n")) << words;
            else if (stands == TStands::StoredTargetsFile && road.Road == TRoad::ConsoleOneOff)
                EXPECT_TRUE(says(" li scrive in un altro modo anche l'uscita tiled " + out + "/tiles.tsx di questo documento: "
                                 "non eseguito (per sostituirli: --overwrite)"))
                    << words;
            else if (stands == TStands::StoredTargetsFile && road.Road == TRoad::Script)
                EXPECT_TRUE(says(std::string(clashTitle) + "\ntiles.txt: lo usa anche «Script two» tiles.txt\n") &&
                            says("La destinazione d'export «Script two» tiles.txt scrive questi file in un altro modo"))
                    << words;
            else if (stands == TStands::StoredTargetsFile)
                EXPECT_TRUE(says(clashTitle) && says("\ntiles.png: lo usa anche «Tiled» tiles.tsx\n") &&
                            says("La destinazione d'export «Tiled» tiles.tsx scrive questi file in un altro modo"))
                    << words;
            else if (stands == TStands::UsersFile || stands == TStands::EditedFile)
                EXPECT_TRUE(says("Sostituire i file esistenti?") || says("non ha scritto")) << words;
            else if (road.Road == TRoad::Import)
                EXPECT_TRUE(says("non eseguito: sostituirebbe file che non ha scritto")) << words;
            else if (road.Road == TRoad::Batch)
                EXPECT_TRUE(says(stands == TStands::BesideAStoredTargetOfItsKind ? "1 export aggiornato, 1 non riuscito"
                                                                                 : "0 export aggiornati, 1 non riuscito"))
                    << words;
            else if (tilesetDeleted && (road.Road == TRoad::ConsoleOneOff || road.Road == TRoad::Script))
                EXPECT_TRUE(says("godot-tileset di questo documento") || says("«Godot TileSet» di questo documento")) << words;
            else if (tilesetDeleted)
                EXPECT_TRUE(says(std::string(clashTitle) + "\ntiles.png: lo usa anche «Godot TileSet»\n")) << words;
            else if (road.Road == TRoad::ConsoleOneOff || road.Road == TRoad::Script)
                EXPECT_TRUE(says("godot-tileset " + out + "/tiles.tres") || says("«Godot TileSet» " + out + "/tiles.tres")) << words;
            else
                EXPECT_TRUE(says(std::string(clashTitle) + "\ntiles.png: lo usa anche «Godot TileSet» tiles.tres\n")) << words;
            // The deleted tileset is named nowhere; what the user would move or delete is listed, in the
            // window's status line after a one-off as on the console.
            if (tilesetDeleted) {
                EXPECT_FALSE(says("tiles.tres")) << words;
            }
            if (godotsPicture && (road.Road == TRoad::WindowOneOff || road.Road == TRoad::ConsoleOneOff)) {
                const std::string theirs = out + "/tiles-map.tscn, " + out + "/tiles.png" + (tilesetDeleted ? "" : ", " + out + "/tiles.tres");
                EXPECT_TRUE(says("oppure sposta o elimina i file di quell'uscita: " + theirs + "\n") ||
                            says("oppure si spostano o si eliminano i file di quell'uscita: " + theirs + ")\n"))
                    << words;
            }
        }
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
}

// A one-off made with "Notte" shown leaves a target that keeps the variant; "Rinomina la
// variante…" carries it along in the same step, so the save and the console in place go on
// writing that variant's colours (changed since), and an undo takes back both names.
TEST_F(ExportColours, ARenamedVariantStaysTheColoursOfTheTargetThatKeepsIt)
{
    QM_REQUIRE_TOOL("convert");
    constexpr TAlphaColor kEvening = 0xFF00FFFFu;
    StartForm(true);
    const fs::path folder = Folder / "renamed";
    fs::create_directories(folder);
    const std::string project = (folder / "p.quillmere").string();
    SaveProjectFile(*MakeKind('A', folder), project);
    Form->OpenFile(project);
    Form->Document()->SetActiveVariant(0);
    AnswerKeepingTheExport((folder / "anims.tres").string(), nullptr,
                           [&] { Form->CommandAction("ActExportGodotAnimations")->trigger(); });
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1) << Status();
    const auto shown = [&] { return Form->Document()->ExportTargets().GetItem(0).ShownVariant; };
    ASSERT_EQ(shown(), "Notte");

    WithModal(
        [](QDialog& ADialog) {
            auto* edit = ADialog.findChild<QLineEdit*>("Answer0");
            ASSERT_NE(edit, nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, "Sera");
            QTest::keyClick(ADialog.focusWidget(), Qt::Key_Return);
        },
        [&] {
            Form->CommandAction("ActRenameVariant")->trigger();
            return 0;
        });
    EXPECT_EQ(Form->Document()->Palette().GetVariantName(0), "Sera");
    EXPECT_EQ(shown(), "Sera");
    Form->Document()->Palette().SetVariantColor(0, 1, kEvening);
    Form->Document()->SetActiveVariant(-1);
    const auto pictures = [&] {
        std::set<TAlphaColor> colours;
        for (const auto& [file, identity] : FolderFiles(folder))
            if (file.ends_with(".png")) colours.merge(ColoursOf(file));
        return colours;
    };
    FindMenuAction(*Form, "File/Salva")->trigger();
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    EXPECT_TRUE(pictures().contains(kEvening));
    EXPECT_FALSE(pictures().contains(kNight));
    const TCommandResult run = Console(project);
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(pictures().contains(kEvening));

    Form->History()->Undo();
    EXPECT_EQ(Form->Document()->Palette().GetVariantName(0), "Notte");
    EXPECT_EQ(shown(), "Notte");

    // Deleted, the variant leaves the target failing: the status line names it.
    Form->Document()->SetActiveVariant(0);
    Form->CommandAction("ActDeleteVariant")->trigger();
    EXPECT_EQ(Status(), "Variante «Notte» eliminata: la usava la destinazione d'export anims.tres, che non "
                        "riuscirà finché non scegli altri colori");
}

// Deleting a variant that export targets keep by name takes a word first: the question names the
// targets that will fail, "Annulla" keeps the variant, "Elimina" deletes it and the status line
// names them again, in the number of the targets (one BMFont target, then two).
TEST_F(ExportColours, DeletingAVariantThatTargetsKeepAsksFirstAndSpeaksOfThemInTheirNumber)
{
    StartForm(false);
    const fs::path folder = Folder / "deleted";
    fs::create_directories(folder);
    const struct {
        std::vector<std::string> Files;
        const char* Question;
        const char* Status;
    } cases[] = {
        {{"night.fnt"},
         "La variante «Notte» la usa 1 destinazione d'export, che non riuscirà finché non scegli altri colori. Eliminarla?",
         "Variante «Notte» eliminata: la usava la destinazione d'export night.fnt, che non riuscirà finché non scegli altri colori"},
        {{"night.fnt", "night-2x.fnt"},
         "La variante «Notte» la usano 2 destinazioni d'export, che non riusciranno finché non scegli altri colori. Eliminarla?",
         "Variante «Notte» eliminata: la usavano le destinazioni d'export night.fnt, night-2x.fnt, che non riusciranno "
         "finché non scegli altri colori"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Files.size());
        auto document = MakeKind('F', folder);
        TExportTargets targets;
        for (const std::string& file : c.Files) {
            TExportTarget target = TExportTarget::Default(TExportKind::BmFont);
            target.Path = (folder / file).string();
            target.Variants = TExportVariants::Single;
            target.VariantName = "Notte";
            targets.Add(target);
        }
        document->SetExportTargets(targets);
        Form->OpenDocument(std::move(document), "");
        Form->Document()->SetActiveVariant(0);
        Form->StatusBar().Message()->clear();
        for (const char* answer : {"Annulla", "Elimina"}) {
            std::vector<std::string> listed;
            std::string asked;
            WithModal(
                [&](QDialog& ADialog) {
                    auto& report = dynamic_cast<TFormImportReport&>(ADialog);
                    for (int row = 0; row < report.List()->count(); ++row) listed.push_back(report.List()->item(row)->text().toStdString());
                    for (const QLabel* label : ADialog.findChildren<QLabel*>())
                        if (label->text().startsWith("La variante")) asked = label->text().toStdString();
                    Click(ADialog, answer);
                },
                [&] {
                    Form->CommandAction("ActDeleteVariant")->trigger();
                    return 0;
                });
            EXPECT_EQ(listed, c.Files);
            EXPECT_EQ(asked, c.Question);
            const bool deleted = std::string_view(answer) == "Elimina";
            EXPECT_EQ(Form->Document()->Palette().VariantCount(), deleted ? 0 : 1);
            EXPECT_EQ(Status(), deleted ? c.Status : "");
        }
    }
}

} // namespace
} // namespace qm
