// The colours every export writes, road by road, with the base colours shown and with a palette
// variant shown: a one-off command of the File menu writes its dialog's variant choice, or,
// without a choice, the colours shown (the Aseprite file: its base palette, as its note says);
// the target it leaves writes the same colours again on every later run (a save, "Riesporta
// tutto", the batch, the console in place), whichever colours the window shows then, until a
// choice changes (the console's --variant).

#include "AnswerEveryDialog.h"
#include "ExportColourKinds.h"
#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"

#include "files/UBatchRunner.h"
#include "files/ui/UFormBatch.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "shell/UPreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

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
    fs::create_directories(File("scripts"));
    WriteBytes(File("scripts/shown.lua"), kShownScript);
    StartForm(true);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ScriptLibrary().Configure(File("scripts"), "", {});
    ScriptLibrary().Refresh();
    InstallScriptExportHook();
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

} // namespace
} // namespace qm
