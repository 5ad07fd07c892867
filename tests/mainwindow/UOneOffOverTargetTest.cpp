// A one-off export of the window over the files of a stored export target of the document: with
// other settings it asks first, naming the target that writes them back on its next run, and
// keeps them on Enter; with the same settings, into another file, or kept as that target, it asks
// nothing; through a link to the target's folder it is that target's output all the same. The proposed file names of new targets stay clear of the files other targets write,
// and the clash question names every output that uses a file.

#include "AnswerEveryDialog.h"
#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "support/RealInput.h"

#include "export/EveryKindTestSupport.h"
#include "export/ExportTestSupport.h"
#include "export/TileExportTestSupport.h"
#include "export/UExportFiles.h"
#include "export/UExportMarks.h"
#include "export/UExportRecord.h"
#include "export/UExportRunner.h"
#include "export/ui/UFormGodotExport.h"
#include "files/UProjectFile.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "shell/ui/UFormImportReport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

constexpr const char* kClashTitle = "File usati da un'altra uscita";

// What the clash question showed: its prompt and its lines.
struct TAsked {
    std::string Prompt;
    std::vector<std::string> Lines;
};

// Reads the clash question and answers it: a key delivered through the window system, or a click
// on the button named AClick.
void AnswerClash(QDialog& ADialog, std::optional<TAsked>& AAsked, Qt::Key AKey, const char* AClick)
{
    auto* report = dynamic_cast<TFormImportReport*>(&ADialog);
    ASSERT_NE(report, nullptr) << DescribeDialog(ADialog);
    EXPECT_EQ(report->windowTitle().toStdString(), kClashTitle);
    TAsked asked;
    for (const QLabel* label : report->findChildren<QLabel*>())
        if (label->text().toStdString().size() > asked.Prompt.size()) {
            asked.Prompt = label->text().toStdString();
            // Read whole: the label is as high as its wrapped lines.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
    for (int row = 0; row < report->List()->count(); ++row) asked.Lines.push_back(report->List()->item(row)->text().toStdString());
    AAsked = asked;
    if (AClick) Click(*report, AClick);
    else RealKey(report, AKey);
}

class OneOffOverTarget : public TMainWindowTest {
protected:
    std::string Out(const std::string& AName = "") const { return (Folder / "out" / AName).string(); }
    std::string Size(const std::string& AFile) const { return RunCommand("identify -format %wx%h " + ShellQuote(AFile)).Output; }
    // A map saved as level.quillmere with ATargets, its exports going to out/ under AName, open
    // in the window.
    void OpenLevel(const std::string& AName, const std::vector<std::pair<TExportKind, const char*>>& ATargets = {})
    {
        fs::create_directories(Out());
        TTileset tileset;
        tileset.Map().Resize(3, 2);
        tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, 0));
        tileset.GodotExport = TileExportSettings(Out(), AName);
        auto document = MakeTileDocument(tileset);
        TExportTargets targets;
        for (const auto& [kind, name] : ATargets) {
            TExportTarget target = TExportTarget::Default(kind);
            target.Path = Out(name);
            targets.Add(target);
        }
        document->SetExportTargets(targets);
        const std::string project = File("level.quillmere");
        SaveProjectFile(*document, project);
        StartForm(true);
        Form->OpenFile(project);
        ASSERT_EQ(Form->FileName(), project);
    }
    // "Spritesheet…" at AScale into APath, "Aggiorna a ogni salvataggio" ticked when AKeep; a clash
    // question, when one comes, is answered with AKey or a click on AClick. Returns what it asked.
    std::optional<TAsked> ExportSheet(int32_t AScale, const std::string& APath, bool AKeep = false, Qt::Key AKey = Qt::Key_Return,
                                      const char* AClick = nullptr)
    {
        std::optional<TAsked> asked;
        AnswerEveryModal(
            [&](QDialog& ADialog) {
                if (qobject_cast<QFileDialog*>(&ADialog)) {
                    AnswerFileDialog(ADialog, APath);
                } else if (ADialog.windowTitle() == "Esporta spritesheet") {
                    for (QSpinBox* spin : ADialog.findChildren<QSpinBox*>())
                        if (spin->minimum() == 1 && spin->maximum() == 16) TypeValue(spin, AScale);
                    for (QCheckBox* check : ADialog.findChildren<QCheckBox*>())
                        if (check->text() == "Aggiorna a ogni salvataggio") check->setChecked(AKeep);
                    Click(ADialog, "Esporta…");
                } else {
                    AnswerClash(ADialog, asked, AKey, AClick);
                }
            },
            [&] { FindMenuAction(*Form, "File/Esporta/Spritesheet…")->trigger(); });
        return asked;
    }
};

// The case as a user met it: a project keeps a Spritesheet target writing out/sheet.png at scale 1
// (made by the dialog itself, "Aggiorna a ogni salvataggio" ticked); "Spritesheet…" at scale 2
// named out/sheet.png asks first, naming that target and saying that its next run writes the files
// back. Enter, Escape and "Annulla" keep both files as they were (ImageMagick: still 128x32) and
// write nothing; "Scrivi" writes the 256x64 sheet and the status line says so; the folder's record
// then lists the files under the target's own output, so the next save writes the scale-1 sheet
// back without a question, as the question said. The reverse side: the same settings (the same
// bytes), another file, or the one-off kept as the target (scale 2 from then on) ask nothing.
TEST_F(OneOffOverTarget, ASheetAtScale2OverTheStoredTargetsFileAsksNamingItAndEnterKeepsTheFile)
{
    QM_REQUIRE_TOOL("identify");
    fs::create_directories(Out());
    const std::string project = File("p.quillmere");
    auto document = MakeDocument(TDocumentKind::Animation, 32, 32, 4);
    document->Cel(0, 0).SetPixel(3, 3, 1);
    SaveProjectFile(*document, project);
    StartForm(true);
    Form->OpenFile(project);
    ASSERT_EQ(Form->FileName(), project);
    const std::string sheet = Out("sheet.png");
    ASSERT_FALSE(ExportSheet(1, sheet, true).has_value());
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    FindMenuAction(*Form, "File/Salva")->trigger();
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    ASSERT_EQ(Size(sheet), "128x32");

    // The same settings write the same bytes; another file is no target's.
    EXPECT_FALSE(ExportSheet(1, sheet).has_value());
    EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + sheet);
    EXPECT_FALSE(ExportSheet(2, Out("big.png")).has_value());
    EXPECT_EQ(Size(Out("big.png")), "256x64");

    const std::string picture = ReadBytes(sheet), json = ReadBytes(Out("sheet.json"));
    const std::string prompt =
        "La destinazione d'export «Spritesheet con JSON» sheet.png scrive questi file in un altro modo e alla sua prossima esecuzione "
        "(un salvataggio, «Riesporta tutto») li scrive di nuovo come li scrive lei. Scriverli lo stesso?";
    const std::vector<std::string> lines = {"sheet.png: lo usa anche «Spritesheet con JSON» sheet.png",
                                            "sheet.json: lo usa anche «Spritesheet con JSON» sheet.png"};
    for (const auto& [key, click] : {std::pair{Qt::Key_Return, (const char*)nullptr}, std::pair{Qt::Key_Escape, (const char*)nullptr},
                                     std::pair{Qt::Key_unknown, "Annulla"}}) {
        SCOPED_TRACE(click ? click : key == Qt::Key_Return ? "Enter" : "Escape");
        Form->StatusBar().Message()->clear();
        const std::optional<TAsked> asked = ExportSheet(2, sheet, false, key, click);
        ASSERT_TRUE(asked.has_value());
        EXPECT_EQ(asked->Prompt, prompt);
        EXPECT_EQ(asked->Lines, lines);
        EXPECT_EQ(Status(), "Export annullato: i file delle altre uscite restano come sono");
        EXPECT_EQ(Size(sheet), "128x32");
        EXPECT_EQ(ReadBytes(sheet), picture);
        EXPECT_EQ(ReadBytes(Out("sheet.json")), json);
    }

    const std::optional<TAsked> asked = ExportSheet(2, sheet, false, Qt::Key_unknown, "Scrivi");
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + sheet);
    EXPECT_EQ(Size(sheet), "256x64");
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    const TExportTarget stored = Form->Document()->ExportTargets().GetItem(0);
    EXPECT_EQ(stored.Scale, 1);
    // The record lists the files under the target's output, once: no other output holds them.
    const nlohmann::json record = nlohmann::json::parse(ReadBytes(Out(kExportRecordName)), nullptr, false);
    ASSERT_TRUE(record.is_object());
    int32_t listing = 0;
    for (const auto& entry : record["outputs"])
        if (std::any_of(entry["files"].begin(), entry["files"].end(), [](const auto& AFile) { return AFile["path"] == "sheet.png"; })) {
            ++listing;
            const std::optional<TExportMark> mark = ParseExportMark(entry["mark"].get<std::string>());
            const std::optional<TExportMark> target = ParseExportMark(ExportMarkText(project, stored, Out()));
            ASSERT_TRUE(mark && target);
            EXPECT_TRUE(SameExportOutput(*mark, *target)) << entry.dump();
        }
    EXPECT_EQ(listing, 1) << record.dump();
    std::vector<std::string> later;
    AnswerEveryModal([&](QDialog& ADialog) { later.push_back(DescribeDialog(ADialog)); ADialog.reject(); },
                     [&] { FindMenuAction(*Form, "File/Salva")->trigger(); });
    EXPECT_TRUE(later.empty()) << later.front();
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    EXPECT_EQ(Size(sheet), "128x32");

    // Kept as the target, the one-off gives it its settings: nothing to ask, and the save keeps
    // writing the 2x sheet.
    EXPECT_FALSE(ExportSheet(2, sheet, true).has_value());
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Scale, 2);
    FindMenuAction(*Form, "File/Salva")->trigger();
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato");
    EXPECT_EQ(Size(sheet), "256x64");
}

// The project keeps an Aseprite target at scale 2, a setting the Aseprite file never reads (it
// holds the sprite itself): "Aseprite…" over the target's file writes what the target writes
// (the same sprite; only its mark tells the one-off's scale) and asks nothing, and the save
// after it neither, writing the target's bytes again. The reverse side: a
// Spritesheet target at scale 2 and "Spritesheet…" at scale 1 over its file ask, naming it.
TEST_F(OneOffOverTarget, AOneOffThatDiffersOnlyInASettingItsKindNeverReadsAsksNothing)
{
    fs::create_directories(Out());
    const std::string project = File("p.quillmere");
    auto document = MakeDocument(TDocumentKind::Animation, 32, 32, 4);
    document->Cel(0, 0).SetPixel(3, 3, 1);
    TExportTargets targets;
    TExportTarget aseprite = TExportTarget::Default(TExportKind::Aseprite);
    aseprite.Path = Out("p.aseprite");
    aseprite.Scale = 2;
    targets.Add(aseprite);
    TExportTarget sheet = TExportTarget::Default(TExportKind::Sheet);
    sheet.Path = Out("sheet.png");
    sheet.Scale = 2;
    targets.Add(sheet);
    document->SetExportTargets(targets);
    SaveProjectFile(*document, project);
    StartForm(true);
    Form->OpenFile(project);
    ASSERT_EQ(Form->FileName(), project);
    FindMenuAction(*Form, "File/Salva")->trigger();
    ASSERT_EQ(Status(), "Salvato; 2 export aggiornati");
    const std::string written = ReadBytes(Out("p.aseprite"));
    std::vector<std::string> dialogs;
    AnswerEveryModal(
        [&](QDialog& ADialog) {
            if (qobject_cast<QFileDialog*>(&ADialog)) {
                AnswerFileDialog(ADialog, Out("p.aseprite"));
                return;
            }
            // What the Aseprite file does not keep, said before every such export.
            if (ADialog.windowTitle() == "Esporta in Aseprite") {
                ADialog.accept();
                return;
            }
            dialogs.push_back(DescribeDialog(ADialog));
            ADialog.reject();
        },
        [&] { Form->CommandAction("ActExportAseprite")->trigger(); });
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
    EXPECT_EQ(Status(), "Esportato in " + Out("p.aseprite"));
    AnswerEveryModal([&](QDialog& ADialog) { dialogs.push_back(DescribeDialog(ADialog)); ADialog.reject(); },
                     [&] { FindMenuAction(*Form, "File/Salva")->trigger(); });
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
    EXPECT_EQ(Status(), "Salvato; 2 export aggiornati");
    EXPECT_EQ(ReadBytes(Out("p.aseprite")), written);

    const std::optional<TAsked> asked = ExportSheet(1, Out("sheet.png"));
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->Lines, (std::vector<std::string>{"sheet.png: lo usa anche «Spritesheet con JSON» sheet.png",
                                                      "sheet.json: lo usa anche «Spritesheet con JSON» sheet.png"}));
}

// A tileset saved as level.quillmere: "Tileset…" for Godot, then "Tileset per Tiled…", then
// "Tileset per LDtk…", each kept as a target with the names its dialog proposes. Each proposes a
// name whose files no earlier target writes, so their pictures are three files, no question comes
// and the targets write no file twice; the Godot export, asked again, proposes its own target's
// name.
TEST_F(OneOffOverTarget, TheTiledGodotAndLdtkTargetsOfOneMapGetDistinctProposedNames)
{
    OpenLevel("");
    if (HasFatalFailure()) return;
    std::vector<std::string> proposed, others;
    const auto run = [&](const char* AMenu, bool AKeep) {
        AnswerEveryModal(
            [&](QDialog& ADialog) {
                if (!dynamic_cast<TFormGodotExport*>(&ADialog)) {
                    others.push_back(DescribeDialog(ADialog));
                    ADialog.reject();
                    return;
                }
                for (QLineEdit* edit : ADialog.findChildren<QLineEdit*>())
                    if (!qobject_cast<QAbstractSpinBox*>(edit->parent()) && edit->text().toStdString() != Out())
                        proposed.push_back(edit->text().toStdString());
                for (QCheckBox* check : ADialog.findChildren<QCheckBox*>())
                    if (check->text() == "Aggiorna a ogni salvataggio") check->setChecked(AKeep);
                if (AKeep) Click(ADialog, "Esporta");
                else ADialog.reject();
            },
            [&] { FindMenuAction(*Form, AMenu)->trigger(); }, [](QDialog& ADialog) { return !qobject_cast<QProgressDialog*>(&ADialog); });
    };
    run("File/Esporta per Godot/Tileset…", true);
    run("File/Esporta/Tileset per Tiled…", true);
    run("File/Esporta/Tileset per LDtk…", true);
    run("File/Esporta per Godot/Tileset…", false);
    EXPECT_EQ(proposed, (std::vector<std::string>{"level", "level-2", "level-3", "level"}));
    EXPECT_TRUE(others.empty()) << others.front();
    const TExportTargets& targets = Form->Document()->ExportTargets();
    ASSERT_EQ(targets.Count(), 3);
    std::set<std::string> pictures;
    for (int32_t i = 0; i < targets.Count(); ++i)
        for (const std::string& file : ExportTargetFiles(*Form->Document(), targets.GetItem(i)))
            if (file.ends_with(".png")) pictures.insert(PathFileName(file));
    EXPECT_EQ(pictures, (std::set<std::string>{"level.png", "level-2.png", "level-3.png"}));
    EXPECT_TRUE(ExportTargetCollisions(*Form->Document(), targets).empty());
    for (const char* picture : {"level.png", "level-2.png", "level-3.png"}) EXPECT_TRUE(fs::exists(Out(picture))) << picture;
}

// A map whose Godot, Tiled and LDtk targets all write level.png (as the names of before made
// them): "Mappa di prova in PNG…" named level.png asks once, and its line names all three outputs, the
// prompt all three targets; Enter keeps the picture.
TEST_F(OneOffOverTarget, AClashQuestionOverAFileOfThreeOutputsNamesAllThree)
{
    OpenLevel("level", {{TExportKind::GodotTileset, "level.tres"}, {TExportKind::Tiled, "level.tsx"}, {TExportKind::Ldtk, "level.ldtk"}});
    if (HasFatalFailure()) return;
    SaveRgbaPng(TRgbaImage(2, 2), Out("level.png"));
    const std::string picture = ReadBytes(Out("level.png"));
    std::optional<TAsked> asked;
    AnswerEveryModal(
        [&](QDialog& ADialog) {
            if (qobject_cast<QFileDialog*>(&ADialog)) AnswerFileDialog(ADialog, Out("level.png"));
            else if (dynamic_cast<TFormImportReport*>(&ADialog)) AnswerClash(ADialog, asked, Qt::Key_Return, nullptr);
            else ADialog.accept();
        },
        [&] { FindMenuAction(*Form, "File/Esporta/Mappa di prova in PNG…")->trigger(); });
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->Lines,
              (std::vector<std::string>{"level.png: lo usano anche «Godot TileSet» level.tres, «Tiled» level.tsx, «LDtk» level.ldtk"}));
    EXPECT_EQ(asked->Prompt, "Le destinazioni d'export «Godot TileSet» level.tres, «Tiled» level.tsx, «LDtk» level.ldtk scrivono "
                             "questi file in un altro modo e alla loro prossima esecuzione (un salvataggio, «Riesporta tutto») li "
                             "scrivono di nuovo come li scrivono loro. Scriverli lo stesso?");
    EXPECT_EQ(Status(), "Export annullato: i file delle altre uscite restano come sono");
    EXPECT_EQ(ReadBytes(Out("level.png")), picture);
}

// The project keeps a Spritesheet target writing out/sheet.png and a script target writing
// out/p.txt that keeps none of its parameters (the script's defaults). "Spritesheet…" and "Con uno
// script…" at those settings, named through a link to out/ (beside it, and two levels down), are
// those targets' outputs: they ask nothing and write what the targets write. The reverse side:
// "Spritesheet…" at scale 2 through a link asks, naming the target, and Enter keeps its file; kept
// as the target ("Aggiorna a ogni salvataggio") through a link, it takes the target's place,
// which keeps its path: still two targets, and the save after it asks nothing.
TEST_F(OneOffOverTarget, AOneOffThroughALinkToTheTargetsFolderIsThatTargetsOutput)
{
    QM_REQUIRE_TOOL("identify");
    fs::create_directories(Out());
    fs::create_directories(Folder / "scripts");
    std::ofstream(Folder / "scripts" / "ex.lua") << kParamsScript;
    fs::create_directory_symlink("out", Folder / "L");
    fs::create_directories(Folder / "a" / "b");
    fs::create_directory_symlink("../../out", Folder / "a" / "b" / "L2");
    const std::string project = File("p.quillmere");
    auto document = MakeDocument(TDocumentKind::Animation, 32, 32, 4);
    document->Cel(0, 0).SetPixel(3, 3, 1);
    TExportTargets targets;
    TExportTarget sheet = TExportTarget::Default(TExportKind::Sheet);
    sheet.Path = Out("sheet.png");
    targets.Add(sheet);
    TExportTarget script = TExportTarget::Default(TExportKind::Script);
    script.Path = Out("p.txt");
    script.Script = "ex";
    targets.Add(script);
    document->SetExportTargets(targets);
    SaveProjectFile(*document, project);
    StartForm(true);
    ScriptLibrary().Configure((Folder / "scripts").string(), "", {});
    ScriptLibrary().Refresh();
    InstallScriptExportHook();
    Form->OpenFile(project);
    ASSERT_EQ(Form->FileName(), project);
    FindMenuAction(*Form, "File/Salva")->trigger();
    ASSERT_EQ(Status(), "Salvato; 2 export aggiornati");
    ASSERT_EQ(Size(Out("sheet.png")), "128x32");
    ASSERT_EQ(ReadBytes(Out("p.txt")), "hero 3 1");

    for (const fs::path& link : {Folder / "L", Folder / "a" / "b" / "L2"}) {
        SCOPED_TRACE(link.string());
        EXPECT_FALSE(ExportSheet(1, (link / "sheet.png").string()).has_value());
        EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + (link / "sheet.png").string());
        EXPECT_EQ(Size(Out("sheet.png")), "128x32");
        std::vector<std::string> asked;
        AnswerEveryModal(
            [&](QDialog& ADialog) {
                if (qobject_cast<QFileDialog*>(&ADialog)) {
                    AnswerFileDialog(ADialog, (link / "p.txt").string());
                } else if (dynamic_cast<TFormImportReport*>(&ADialog)) {
                    asked.push_back(DescribeDialog(ADialog));
                    ADialog.reject();
                } else {
                    ADialog.accept();
                }
            },
            [&] { Form->CommandAction("ActExportWithScript")->trigger(); });
        EXPECT_TRUE(asked.empty()) << asked.front();
        EXPECT_EQ(ReadBytes(Out("p.txt")), "hero 3 1");
    }

    const std::optional<TAsked> asked = ExportSheet(2, File("L/sheet.png"));
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->Lines, (std::vector<std::string>{"sheet.png: lo usa anche «Spritesheet con JSON» sheet.png",
                                                      "sheet.json: lo usa anche «Spritesheet con JSON» sheet.png"}));
    EXPECT_EQ(Size(Out("sheet.png")), "128x32");

    EXPECT_FALSE(ExportSheet(2, File("a/b/L2/sheet.png"), true).has_value());
    EXPECT_EQ(Size(Out("sheet.png")), "256x64");
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 2);
    const TExportTarget kept = Form->Document()->ExportTargets().GetItem(0);
    EXPECT_EQ(kept.Path, Out("sheet.png"));
    EXPECT_EQ(kept.Scale, 2);
    std::vector<std::string> later;
    AnswerEveryModal([&](QDialog& ADialog) { later.push_back(DescribeDialog(ADialog)); ADialog.reject(); },
                     [&] { FindMenuAction(*Form, "File/Salva")->trigger(); });
    EXPECT_TRUE(later.empty()) << later.front();
    EXPECT_EQ(Status(), "Salvato; 2 export aggiornati");
    EXPECT_EQ(Size(Out("sheet.png")), "256x64");
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
}

} // namespace
} // namespace qm
