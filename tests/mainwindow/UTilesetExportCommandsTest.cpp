// The tileset exports of the File menu, driven on the real window in capture mode: the files
// are read back by the independent readers of the export tests (xmllint with the Tiled schema,
// Tiled's own map rasteriser, jsonschema with the LDtk schema, pngcheck and ImageMagick).

#include "export/TileExportTestSupport.h"

#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "ProgressHold.h"
#include "support/RealInput.h"
#include "support/ScopedEnv.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/UTilesetExportPart.h"

#include "algorithms/UPngReader.h"
#include "effects/ui/UPreviewWorker.h"
#include "export/UFrameImages.h"
#include "export/UExportStaging.h"
#include "export/UGodotTileset.h"
#include "export/ULdtkExport.h"
#include "export/UTileMapImage.h"
#include "export/UTiledExport.h"
#include "export/ui/UFormGodotExport.h"
#include "model/UExportTargets.h"
#include "shell/UAppInfo.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormImportReport.h"
#include "views/UDocumentTabs.h"
#include "views/UPixelCanvasView.h"

#include <QCheckBox>
#include <QProgressDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>

#include <map>
#include "support/TestPaths.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

// Ticks "Aggiorna a ogni salvataggio" with the mouse.
void TickUpdateOnSave(QDialog& ADialog)
{
    for (QCheckBox* check : ADialog.findChildren<QCheckBox*>())
        if (check->text() == "Aggiorna a ogni salvataggio") {
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, 12));
            return;
        }
    ADD_FAILURE() << "no update-on-save box";
}

class TilesetExportCommands : public TMainWindowTest {
protected:
    // The export tests' tileset with a 3 x 2 test map, exporting to Folder/out under "tiles".
    void OpenTileset(bool AWithSettings = true)
    {
        TTileset tileset;
        tileset.Map().Resize(3, 2);
        tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, 0));
        tileset.Map().SetCell(1, 0, TMapCell::Create(1, 0, TMapCell::kFlipHorizontal));
        tileset.Map().SetCell(2, 1, TMapCell::Create(3, 1, 0));
        if (AWithSettings) tileset.GodotExport = TileExportSettings(Out(), "tiles");
        Form->OpenDocument(MakeTileDocument(tileset), "");
    }
    std::string Out() const { return (Folder / "out").string(); }
    std::string OutFile(const std::string& AName) const { return (Folder / "out" / AName).string(); }
    QAction* Menu(const std::string& APath) const
    {
        QAction* action = FindMenuAction(*Form, APath);
        EXPECT_TRUE(action && action->isEnabled()) << APath;
        return action;
    }
    int32_t Targets() const { return Form->Document()->ExportTargets().Count(); }
    // "Tileset per Tiled…" at AScale, its files named "tiles" (whatever the dialog proposes),
    // confirmed with "Esporta"; AMore answers the dialogs after it.
    void ExportTiled(int32_t AScale, std::vector<std::function<void(QDialog&)>> AMore)
    {
        std::vector<std::function<void(QDialog&)>> acts = {[AScale](QDialog& ADialog) {
            for (QLineEdit* edit : ADialog.findChildren<QLineEdit*>())
                if (!qobject_cast<QAbstractSpinBox*>(edit->parent()) && !edit->text().contains('/')) edit->setText("tiles");
            TypeValue(ADialog.findChild<QSpinBox*>(), AScale);
            Click(ADialog, "Esporta");
        }};
        acts.insert(acts.end(), AMore.begin(), AMore.end());
        AnswerModals(acts, [&] { Menu("File/Esporta/Tileset per Tiled…")->trigger(); });
    }
};

TEST_F(TilesetExportCommands, GodotTiledAndLdtkFilesPassTheirReadersAndStayAsTargets)
{
    QM_REQUIRE_TOOL("xmllint");
    StartForm(true);
    OpenTileset();

    // Godot, kept as a target: the settings confirmed become the tileset's own.
    AnswerModals({[&](QDialog& ADialog) {
                     TickUpdateOnSave(ADialog);
                     Click(ADialog, "Esporta");
                 }},
                 [&] { Menu("File/Esporta per Godot/Tileset…")->trigger(); });
    const TGodotExportFiles godot = GodotExportFiles(TileExportSettings(Out(), "tiles"));
    EXPECT_EQ(Status(), "Tileset per Godot esportato in " + godot.Tres);
    EXPECT_TRUE(ReadBytes(godot.Tres).starts_with("[gd_resource type=\"TileSet\""));
    EXPECT_TRUE(PngcheckAccepts(godot.Png));
    EXPECT_EQ(Form->Document()->Tileset()->GodotExport.Folder, Out());
    ASSERT_EQ(Targets(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Kind, TExportKind::GodotTileset);
    EXPECT_EQ(Form->History()->UndoDescription(), "Destinazione d'export");

    // Tiled: the tileset and the map pass the Tiled schema, and Tiled's own rasteriser draws the
    // map as our map picture does. Its dialog proposes a name of its own, clear of the picture the
    // Godot target writes: nothing to ask.
    AnswerModals({[&](QDialog& ADialog) {
                     TickUpdateOnSave(ADialog);
                     Click(ADialog, "Esporta");
                 }},
                 [&] { Menu("File/Esporta/Tileset per Tiled…")->trigger(); });
    const TTiledExportFiles tiled = TiledExportFiles(TileExportSettings(Out(), "tiles-2"));
    EXPECT_EQ(Status(), "Tileset per Tiled esportato in " + tiled.Tsx);
    EXPECT_EQ(TiledSchemaVerdict(tiled.Tsx), "ok");
    EXPECT_EQ(TiledSchemaVerdict(tiled.Tmx), "ok");
    if (HasTool("tmxrasterizer")) {
        const std::string rendered = (Folder / "rendered.png").string();
        const TCommandResult r = RunCommand("QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + ShellQuote(Folder.string()) +
                                            " tmxrasterizer --no-smoothing " + ShellQuote(tiled.Tmx) + " " +
                                            ShellQuote(rendered) + " >&2");
        ASSERT_EQ(r.Status, 0);
        const TRgbaImage theirs = LoadPngFile(rendered);
        const TRgbaImage ours = RenderTileMapImage(*Form->Document());
        ASSERT_EQ(theirs.Width, ours.Width);
        ASSERT_EQ(theirs.Height, ours.Height);
        for (int32_t y = 0; y < ours.Height; ++y)
            for (int32_t x = 0; x < ours.Width; ++x) {
                const TAlphaColor a = theirs.GetPixel(x, y), b = ours.GetPixel(x, y);
                if ((a >> 24) == 0 && (b >> 24) == 0) continue;
                ASSERT_EQ(a, b) << "at " << x << ", " << y;
            }
    }

    // LDtk: no warnings for this tileset, so the dialog comes first, with a third name.
    AnswerModals({[&](QDialog& ADialog) {
                     TickUpdateOnSave(ADialog);
                     Click(ADialog, "Esporta");
                 }},
                 [&] { Menu("File/Esporta/Tileset per LDtk…")->trigger(); });
    const TLdtkExportFiles ldtk = LdtkExportFiles(TileExportSettings(Out(), "tiles-3"));
    EXPECT_EQ(Status(), "Progetto LDtk esportato in " + ldtk.Ldtk);
    EXPECT_EQ(LdtkSchemaVerdict({ldtk.Ldtk}), "ok");
    ASSERT_EQ(Targets(), 3);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(1).Kind, TExportKind::Tiled);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(2).Kind, TExportKind::Ldtk);

    // Saving runs the three targets again.
    for (const std::string& file : {godot.Tres, tiled.Tsx, ldtk.Ldtk}) fs::remove(file);
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("tiles.quillmere")));
    for (const std::string& file : {godot.Tres, tiled.Tsx, ldtk.Ldtk}) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(LdtkSchemaVerdict({ldtk.Ldtk}), "ok");
}

// The console exports a tileset's targets, the window exports the same files ("Tileset per
// Tiled…" writes the Godot target's atlas alike, "Foglio con JSON…" the sheet target's own
// picture and JSON), and the console runs again: the window wrote its files as the console does,
// marks included. At another scale the window's exports write those files otherwise: each asks
// before replacing them, and "Annulla" keeps them.
TEST_F(TilesetExportCommands, AfterTheWindowExportedTheSameFilesTheConsoleRunsAgain)
{
    fs::create_directories(Out());
    TTileset tileset;
    tileset.GodotExport = TileExportSettings(Out(), "tiles");
    auto document = MakeTileDocument(tileset);
    TExportTargets targets;
    for (const auto& [kind, name] : {std::pair{TExportKind::GodotTileset, "tiles.tres"}, std::pair{TExportKind::SheetDocument, "hero.png"}}) {
        TExportTarget target = TExportTarget::Default(kind);
        target.Path = OutFile(name);
        targets.Add(target);
    }
    document->SetExportTargets(targets);
    const std::string project = File("p.quillmere");
    SaveProjectFile(*document, project);
    const auto console = [&] {
        return RunCommand(ShellQuote(std::string(QM_BINARY_DIR) + "/QuillmereCli") + " export " + ShellQuote(project) +
                          " --lang=it 2>&1");
    };
    const TCommandResult first = console();
    ASSERT_EQ(first.Status, 0) << first.Output;
    StartForm(true);
    Form->OpenFile(project);
    ASSERT_EQ(Form->FileName(), project);
    const auto tiled = [&](int32_t AScale, std::vector<std::function<void(QDialog&)>> AMore) { ExportTiled(AScale, std::move(AMore)); };
    const auto sheet = [&](int32_t AScale, std::vector<std::function<void(QDialog&)>> AMore) {
        std::vector<std::function<void(QDialog&)>> acts = {
            [&](QDialog& ADialog) {
                TypeValue(ADialog.findChild<QSpinBox*>(), AScale);
                Click(ADialog, "Esporta…");
            },
            [&](QDialog& ADialog) { AnswerFileDialog(ADialog, OutFile("hero.png")); }};
        acts.insert(acts.end(), AMore.begin(), AMore.end());
        AnswerModals(acts, [&] { Menu("File/Esporta/Foglio con JSON…")->trigger(); });
    };
    // Alike: nothing to ask.
    tiled(1, {});
    EXPECT_EQ(Status(), "Tileset per Tiled esportato in " + OutFile("tiles.tsx"));
    sheet(1, {});
    EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + OutFile("hero.png"));
    const TCommandResult second = console();
    EXPECT_EQ(second.Status, 0) << second.Output;

    // Otherwise the tileset asks about the picture, which the Godot target writes at its own
    // scale, naming that output, and keeps the files on Annulla.
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(Out())) before[entry.path().string()] = ReadBytes(entry.path().string());
    std::vector<std::string> asked;
    const auto keep = [&](QDialog& ADialog) {
        auto& report = dynamic_cast<TFormImportReport&>(ADialog);
        for (int row = 0; row < report.List()->count(); ++row) asked.push_back(report.List()->item(row)->text().toStdString());
        Click(ADialog, "Annulla");
    };
    tiled(2, {keep});
    EXPECT_NE(std::find(asked.begin(), asked.end(), "tiles.png: lo usa anche «Godot TileSet» tiles.tres"), asked.end());
    for (const auto& [file, bytes] : before) EXPECT_EQ(ReadBytes(file), bytes) << file;
    // The sheet target's files at another scale: the one-off asks first, naming that target,
    // which writes them back on its next run; "Scrivi" replaces its picture and its JSON.
    asked.clear();
    sheet(2, {[&](QDialog& ADialog) {
        auto& report = dynamic_cast<TFormImportReport&>(ADialog);
        for (int row = 0; row < report.List()->count(); ++row) asked.push_back(report.List()->item(row)->text().toStdString());
        Click(ADialog, "Scrivi");
    }});
    EXPECT_EQ(asked, (std::vector<std::string>{"hero.png: lo usa anche «Foglio con JSON» hero.png",
                                               "hero.json: lo usa anche «Foglio con JSON» hero.png"}));
    EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + OutFile("hero.png"));
    EXPECT_NE(ReadBytes(OutFile("hero.json")), before[OutFile("hero.json")]);
    const TCommandResult third = console();
    EXPECT_EQ(third.Status, 0) << third.Output;

    // "Esporta PNG…" over the sheet target's picture, which that output writes otherwise: one
    // question, the one that names the other output, and no question of the save dialog first.
    const std::string picture = ReadBytes(OutFile("hero.png"));
    std::vector<std::string> shown;
    AnswerEveryModal(
        [&](QDialog& ADialog) {
            if (qobject_cast<QFileDialog*>(&ADialog)) {
                shown.push_back("file");
                AnswerFileDialog(ADialog, OutFile("hero.png"));
            } else if (dynamic_cast<TFormImportReport*>(&ADialog)) {
                shown.push_back("question");
                Click(ADialog, "Annulla");
            } else {
                shown.push_back(ADialog.metaObject()->className());
                ADialog.reject();
            }
        },
        [&] { Menu("File/Esporta PNG…")->trigger(); });
    EXPECT_EQ(shown, (std::vector<std::string>{"file", "question"}));
    EXPECT_EQ(Status(), "Export annullato: i file delle altre uscite restano come sono");
    EXPECT_EQ(ReadBytes(OutFile("hero.png")), picture);
}

// One-off exports of a saved tileset that leave no target: "Tileset…" for Godot, then "Tileset per
// Tiled…" at the same scale, which writes the Godot tileset's picture alike and asks nothing,
// then "Tileset per Tiled…" at scale 2, which would put a picture twice as large under the Godot
// tileset's tiles. That asks on its own, naming the picture and the Godot output, and Enter, as
// Escape, pressed as a keyboard does, keeps the files: the picture keeps its size (ImageMagick)
// and the Tiled tileset still says so.
TEST_F(TilesetExportCommands, AOneOffAsksBeforeAPictureAnotherOutputUsesAndEnterKeepsIt)
{
    QM_REQUIRE_TOOL("identify");
    QM_REQUIRE_TOOL("xmllint");
    StartForm(true);
    OpenTileset();
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("t.quillmere")));
    const auto tiled = [&](int32_t AScale, std::vector<std::function<void(QDialog&)>> AMore) { ExportTiled(AScale, std::move(AMore)); };
    AnswerModals({[&](QDialog& ADialog) { Click(ADialog, "Esporta"); }},
                 [&] { Menu("File/Esporta per Godot/Tileset…")->trigger(); });
    tiled(1, {});
    EXPECT_EQ(Status(), "Tileset per Tiled esportato in " + OutFile("tiles.tsx"));
    ASSERT_EQ(Targets(), 0);
    const auto size = [&] { return RunCommand("identify -format '%w %h' " + ShellQuote(OutFile("tiles.png"))).Output; };
    const std::string picture = size();
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(Out())) before[entry.path().string()] = ReadBytes(entry.path().string());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Escape");
        tiled(2, {[&](QDialog& ADialog) {
            auto& report = dynamic_cast<TFormImportReport&>(ADialog);
            EXPECT_EQ(report.windowTitle().toStdString(), "File usati da un'altra uscita");
            ASSERT_EQ(report.List()->count(), 1);
            EXPECT_EQ(report.List()->item(0)->text().toStdString(), "tiles.png: lo usa anche «Godot TileSet» tiles.tres");
            RealKey(&report, key);
        }});
        // The Godot one-off is known only by what it wrote: the line says what ends the clash,
        // and which of its files are there (the picture is the Tiled export's since it ran).
        EXPECT_EQ(Status(), "Export annullato: i file delle altre uscite restano come sono. Per chiudere il conflitto: «Scrivi» "
                            "li sostituisce una volta e restano a questa uscita; oppure sposta o elimina i file di quell'uscita: " +
                                OutFile("tiles-map.tscn") + ", " + OutFile("tiles.tres"));
        EXPECT_EQ(size(), picture);
        for (const auto& [file, bytes] : before) EXPECT_EQ(ReadBytes(file), bytes) << file;
    }
    const TCommandResult image = RunCommand("xmllint --xpath 'concat(/tileset/image/@width, \" \", /tileset/image/@height)' " +
                                            ShellQuote(OutFile("tiles.tsx")));
    EXPECT_EQ(image.Output, picture + "\n");
}

// A tileset whose 256 x 256 map takes the exports a while.
std::unique_ptr<TSpriteDocument> LargeMapTileset(const TGodotExportSettings& ASettings)
{
    TTileset tileset;
    tileset.Map().Resize(256, 256);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) tileset.Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>((x + y) % 4), 0, 0));
    tileset.GodotExport = ASettings;
    return MakeTileDocument(tileset);
}

// "Annulla" on an export's progress dialog: while the work is being built, the command ends at
// once and nothing is written, not even once the worker has gone on; once its files are being
// written, "Annulla" changes nothing and the export ends as any export does, the files reported
// and kept as a target. Each export's worker is held at that stage until "Annulla" was clicked.
TEST_F(TilesetExportCommands, AnnullaStopsAnExportBeforeItsFilesAndNeverAfter)
{
    const std::string map = File("grande-map.png");
    const std::vector<TProgressExport> exports = ProgressExports(Out(), map);
    for (const auto& road : exports)
        for (const TProgressStage stage : {TProgressStage::Report, TProgressStage::Writing}) {
            const bool writing = stage == TProgressStage::Writing;
            SCOPED_TRACE(std::string(road.Name) + (writing ? ", Annulla while writing" : ", Annulla while building"));
            TProgressHold hold(stage);
            StartForm(true);
            Form->OpenDocument(LargeMapTileset(TileExportSettings(Out(), "grande")), "");
            std::vector<std::function<void(QDialog&)>> acts;
            if (road.Files.size() == 1) {
                acts.push_back([](QDialog& ADialog) {
                    QTest::mouseClick(ADialog.findChild<QCheckBox*>("Update"), Qt::LeftButton, {}, QPoint(8, 12));
                    Click(ADialog, "Esporta…");
                });
                acts.push_back([&](QDialog& AFiles) { AnswerFileDialog(AFiles, map); });
            } else {
                acts.push_back([](QDialog& ADialog) {
                    TickUpdateOnSave(ADialog);
                    Click(ADialog, "Esporta");
                });
            }
            acts.push_back([&](QDialog& ADialog) {
                ASSERT_TRUE(qobject_cast<QProgressDialog*>(&ADialog));
                EXPECT_TRUE(hold.WaitReached()) << "the worker reports";
                Click(ADialog, "Annulla");
                if (!writing) return;
                QCoreApplication::processEvents();
                EXPECT_TRUE(ADialog.isVisible()) << "the writing goes on behind the dialog";
                hold.Release();
            });
            AnswerModals(acts, [&] { Menu(road.Command)->trigger(); });
            if (writing) {
                EXPECT_EQ(Status(), road.Written);
                for (const std::string& file : road.Files) EXPECT_TRUE(fs::exists(file)) << file;
                EXPECT_EQ(Targets(), 1);
                if (road.Files.size() > 1) EXPECT_EQ(LdtkSchemaVerdict({road.Files.front()}), "ok");
                else EXPECT_TRUE(LoadPngFile(map).Pixels == RenderTileMapImage(*Form->Document()).Pixels);
            } else {
                // Ended while the worker is still held half-way; let go, it writes nothing.
                EXPECT_TRUE(hold.Holding());
                EXPECT_EQ(Status(), "Esportazione annullata");
                hold.Release();
                JoinRetiredPreviewWorkers();
                for (const std::string& file : road.Files) EXPECT_FALSE(fs::exists(file)) << file;
                EXPECT_EQ(Targets(), 0);
            }
            Form.reset();
            fs::remove_all(Out());
            fs::remove(map);
        }
}

// The LDtk worker reads a copy of the tileset taken when the export started: "Annulla" gives the
// window back at once while the worker still runs, and the map resize undone with Ctrl+Z and the
// tab closed with a click (which frees the document) leave the worker reading its copy; it ends at
// its next report and writes nothing.
TEST_F(TilesetExportCommands, TheLdtkWorkerReadsItsOwnCopyWhileTheWindowUndoesAndClosesTheDocument)
{
    TProgressHold hold(TProgressStage::Report);
    StartForm(true);
    Form->resize(1280, 800);
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->OpenDocument(LargeMapTileset(TileExportSettings(Out(), "grande")), "");
    const auto mapWidth = [&] { return Form->Document()->IsTileset() ? Form->Document()->Tileset()->Map().Width() : -1; };
    AnswerModals({[](QDialog& ADialog) {
                     ADialog.findChild<QSpinBox*>("Columns")->setValue(200);
                     QTest::keyClick(&ADialog, Qt::Key_Return);
                 }},
                 [&] { Menu("Tileset/Mappa di prova/Dimensione della mappa…")->trigger(); });
    ASSERT_EQ(mapWidth(), 200);

    AnswerModals({[&](QDialog& ADialog) { Click(ADialog, "Esporta"); },
                  [&](QDialog& ADialog) {
                      EXPECT_TRUE(hold.WaitReached()) << "the worker reports";
                      Click(ADialog, "Annulla");
                  }},
                 [&] { Menu("File/Esporta/Tileset per LDtk…")->trigger(); });
    EXPECT_TRUE(hold.Holding()) << "the command ended while its worker runs";
    EXPECT_EQ(Status(), "Esportazione annullata");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Real input while the worker is held: Ctrl+Z gives the map its 256 columns back, then the
    // tab's close button closes the tileset, untouched again.
    // (A closed dialog leaves the offscreen platform without an active window.)
    QApplication::setActiveWindow(Form.get());
    Form->CanvasView()->setFocus();
    QTest::keyClick(Form->CanvasView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(mapWidth(), 256);
    TDocumentTab* tab = Form->DocTabs()->Tabs()[static_cast<size_t>(Form->DocTabs()->ActiveIndex())];
    const QPoint box = tab->CloseBox().center().toPoint();
    QTest::mousePress(tab, Qt::LeftButton, {}, box);
    QTest::mouseRelease(tab, Qt::LeftButton, {}, box);
    ASSERT_EQ(Form->Sessions().size(), 1u);
    EXPECT_FALSE(Form->Document()->IsTileset()) << "the tileset's tab is gone";

    hold.Release();
    JoinRetiredPreviewWorkers();
    const TLdtkExportFiles files = LdtkExportFiles(TileExportSettings(Out(), "grande"));
    EXPECT_FALSE(fs::exists(files.Ldtk));
    EXPECT_FALSE(fs::exists(files.Png));
}

// The LDtk export's folder removed while its worker writes: the export fails with the reason,
// reports no file, keeps no target, and leaves neither its files nor a hidden folder anywhere.
TEST_F(TilesetExportCommands, AFolderRemovedWhileTheLdtkWorkerWritesFailsTheExport)
{
    TProgressHold hold(TProgressStage::Writing);
    StartForm(true);
    Form->OpenDocument(LargeMapTileset(TileExportSettings(Out(), "grande")), "");
    AnswerModals({[](QDialog& ADialog) {
                      TickUpdateOnSave(ADialog);
                      Click(ADialog, "Esporta");
                  },
                  [&](QDialog& ADialog) {
                      ASSERT_TRUE(qobject_cast<QProgressDialog*>(&ADialog));
                      EXPECT_TRUE(hold.WaitReached()) << "the worker is about to write";
                      fs::remove_all(Out());
                      hold.Release();
                  }},
                 [&] { Menu("File/Esporta/Tileset per LDtk…")->trigger(); });
    EXPECT_EQ(Status(), "Impossibile esportare per LDtk: La cartella " + Out() +
                            " è stata spostata o eliminata durante l'export: nessun file è stato scritto");
    EXPECT_EQ(Targets(), 0);
    EXPECT_FALSE(fs::exists(Out()));
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with(kStagingPrefix)) << entry.path();
}

// A tileset export into a folder that does not exist yet makes it for the run and takes it away
// again when the export is refused (here for a map cell that shows an animation frame); a
// folder that bears the name of one of its files is refused before any question about the
// user's files beside it.
TEST_F(TilesetExportCommands, ARefusedTilesetExportLeavesNoFolderAndAsksNothing)
{
    StartForm(true);
    OpenTileset();
    TTileset animated;
    animated.Assign(*Form->Document()->Tileset());
    animated.EnsureTile(0, 0).SetFrames(2, 100);  // (1, 0) becomes its second frame
    animated.GodotExport = TileExportSettings(OutFile("nuova"), "tiles");
    Form->Document()->SetTileset(&animated);
    // LDtk's warnings come first, and its progress dialog shows while the refusal is found.
    const auto answer = [](QDialog& ADialog) { Click(ADialog, ButtonNamed(ADialog, "Continua") ? "Continua" : "Esporta"); };
    const auto notProgress = [](QDialog& ADialog) { return !qobject_cast<QProgressDialog*>(&ADialog); };
    for (const char* command : {"File/Esporta per Godot/Tileset…", "File/Esporta/Tileset per Tiled…", "File/Esporta/Tileset per LDtk…"}) {
        SCOPED_TRACE(command);
        EXPECT_GE(AnswerEveryModal(answer, [&] { Menu(command)->trigger(); }, notProgress), 1u);
        EXPECT_NE(Status().find("La mappa di prova mostra frame di tile animati, che l'export non definisce come tile. "
                                "Tile animati e frame mostrati: 0, 0 (frame in 1, 0). Celle della mappa: 1, 0 (1 in tutto)"),
                  std::string::npos)
            << Status();
        EXPECT_FALSE(fs::exists(Out())) << "no folder is left";
    }
    // Spelt with ".." after a link (L leads to deep/x), the folder is made where the system reads
    // it, deep/nuova, and taken away from there.
    fs::create_directories(Folder / "deep" / "x");
    fs::create_directory_symlink("deep/x", Folder / "L");
    animated.GodotExport = TileExportSettings((Folder / "L" / ".." / "nuova").string(), "tiles");
    Form->Document()->SetTileset(&animated);
    EXPECT_GE(AnswerEveryModal(answer, [&] { Menu("File/Esporta per Godot/Tileset…")->trigger(); }, notProgress), 1u);
    EXPECT_NE(Status().find("La mappa di prova mostra frame di tile animati"), std::string::npos) << Status();
    EXPECT_FALSE(fs::exists(Folder / "deep" / "nuova")) << "no folder is left";
    EXPECT_FALSE(fs::exists(Folder / "nuova"));

    Form.reset();
    StartForm(true);
    OpenTileset();
    const TTiledExportFiles tiled = TiledExportFiles(TileExportSettings(Out(), "tiles"));
    fs::create_directories(tiled.Tsx);
    WriteBytes(tiled.Png, "the user's picture");
    // The dialog's Esporta, then any question declined: none comes.
    size_t shown = 0;
    EXPECT_EQ(AnswerEveryModal([&](QDialog& ADialog) { Click(ADialog, shown++ == 0 ? "Esporta" : "Annulla"); },
                               [&] { Menu("File/Esporta/Tileset per Tiled…")->trigger(); }),
              1u)
        << "no question";
    EXPECT_EQ(Status(), "Impossibile esportare per Tiled: «" + tiled.Tsx + "» è una cartella o un collegamento: non si sostituisce");
    EXPECT_EQ(ReadBytes(tiled.Png), "the user's picture");
}

// The documents folder as the desktop names it: "~/Documenti" where its user-dirs.dirs says so
// (as Italian desktops do), the user's $XDG_DOCUMENTS_DIR before it.
TEST_F(TilesetExportCommands, AnUnsavedTilesetProposesTheDocumentsFolderAndTileset)
{
    StartForm(true);
    OpenTileset(false);
    std::unique_ptr<TFormGodotExport> dialog = PartOf<TTilesetExportPart>(*Form).TilesetExportDialog(TTilesetExportFormat::Tiled);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetSettings().Folder, UserDocumentsFolder());
    EXPECT_EQ(dialog->GetSettings().Name, "tileset");
    {
        const fs::path config = Folder / "desktop-config";
        fs::create_directories(config);
        std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n";
        const TScopedEnv home("HOME", (Folder / "home").string());
        const TScopedEnv desktop("XDG_CONFIG_HOME", config.string());
        const TScopedEnv noVariable("XDG_DOCUMENTS_DIR", "");
        EXPECT_EQ(PartOf<TTilesetExportPart>(*Form).TilesetExportDialog(TTilesetExportFormat::Tiled)->GetSettings().Folder,
                  (Folder / "home" / "Documenti").string());
        const TScopedEnv chosen("XDG_DOCUMENTS_DIR", (Folder / "chosen").string());
        EXPECT_EQ(PartOf<TTilesetExportPart>(*Form).TilesetExportDialog(TTilesetExportFormat::Tiled)->GetSettings().Folder,
                  (Folder / "chosen").string());
    }
    // A document that is no tileset gets no dialog.
    Form->OpenDocument(MakeDocument(TDocumentKind::Static, 4, 4), "");
    EXPECT_EQ(PartOf<TTilesetExportPart>(*Form).TilesetExportDialog(TTilesetExportFormat::Godot), nullptr);
}

TEST_F(TilesetExportCommands, LdtkWarningsAskFirstAndCancelEndsTheCommand)
{
    StartForm(true);
    OpenTileset();
    // An animated tile cannot be kept by LDtk. (Its frame, the cell to its right, is not on the
    // test map: a map cell there would name no tile, and the export would refuse.)
    TTileset animated;
    animated.Assign(*Form->Document()->Tileset());
    animated.EnsureTile(2, 0).SetFrames(2, 100);
    Form->Document()->SetTileset(&animated);
    QAction* action = Menu("File/Esporta/Tileset per LDtk…");
    AnswerModals({[&](QDialog& AReport) {
                     EXPECT_EQ(AReport.windowTitle().toStdString(), "Esporta il tileset per LDtk");
                     Click(AReport, "Annulla");
                 }},
                 [&] { action->trigger(); });
    EXPECT_FALSE(fs::exists(OutFile("tiles.ldtk")));
    AnswerModals({[&](QDialog& AReport) { Click(AReport, "Continua"); },
                  [&](QDialog& ADialog) { Click(ADialog, "Esporta"); }},
                 [&] { action->trigger(); });
    EXPECT_EQ(LdtkSchemaVerdict({OutFile("tiles.ldtk")}), "ok");
    EXPECT_EQ(Targets(), 0) << "not kept without update on save";
}

TEST_F(TilesetExportCommands, TheTestMapAsPngIsReadBackAndKeptOnceAsATarget)
{
    QM_REQUIRE_TOOL("pngcheck");
    QM_REQUIRE_TOOL("identify");
    StartForm(true);
    OpenTileset();
    QAction* action = Menu("File/Esporta/Mappa di prova in PNG…");
    const std::string path = File("map.png");
    const auto exportMap = [&](int AScale) {
        std::vector<std::function<void(QDialog&)>> acts = {[&](QDialog& ADialog) {
                                 TypeValue(ADialog.findChild<QSpinBox*>("Scale"), AScale);
                                 QTest::mouseClick(ADialog.findChild<QCheckBox*>("Update"), Qt::LeftButton, {}, QPoint(8, 12));
                                 Click(ADialog, "Esporta…");
                             },
                             [&](QDialog& AFiles) {
                                 // An unsaved tileset offers no file name.
                                 EXPECT_EQ(AFiles.findChild<QLineEdit*>("fileNameEdit")->text().toStdString(), "");
                                 AnswerFileDialog(AFiles, path);
                             }};
        AnswerModals(acts, [&] { action->trigger(); });
    };
    exportMap(2);
    EXPECT_EQ(Status(), "Mappa esportata in " + path);
    EXPECT_TRUE(PngcheckAccepts(path));
    const TRgbaImage map = RenderTileMapImage(*Form->Document());
    EXPECT_EQ(RunCommand("identify -format %wx%h " + ShellQuote(path)).Output,
              std::to_string(map.Width * 2) + "x" + std::to_string(map.Height * 2));
    const TRgbaImage read = LoadPngFile(path);
    EXPECT_EQ(read.GetPixel(0, 0), map.GetPixel(0, 0));
    ASSERT_EQ(Targets(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Kind, TExportKind::MapPng);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Scale, 2);
    // The same path again leaves one target, updated.
    fs::remove(path);  // no question about replacing the file
    exportMap(3);
    ASSERT_EQ(Targets(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Scale, 3);
}

// A map cell on a later frame of an animated tile names a tile no export defines: the window's
// map picture refuses it as the targets and the console do, and writes nothing.
TEST_F(TilesetExportCommands, TheMapPngRefusesCellsThatShowAHiddenAnimationFrame)
{
    StartForm(true);
    OpenTileset();
    TTileset animated;
    animated.Assign(*Form->Document()->Tileset());
    animated.EnsureTile(0, 0).SetFrames(2, 100);  // (1, 0) becomes its second frame
    Form->Document()->SetTileset(&animated);
    const std::string path = File("map.png");
    std::vector<std::function<void(QDialog&)>> acts = {[&](QDialog& ADialog) { Click(ADialog, "Esporta…"); },
                                                       [&](QDialog& AFiles) { AnswerFileDialog(AFiles, path); }};
    AnswerModals(acts, [&] { Menu("File/Esporta/Mappa di prova in PNG…")->trigger(); });
    EXPECT_EQ(Status(), "Impossibile esportare la mappa: La mappa di prova mostra frame di tile animati, che l'export non "
                        "definisce come tile. Tile animati e frame mostrati: 0, 0 (frame in 1, 0). Celle della mappa: 1, 0 (1 "
                        "in tutto)");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Targets(), 0);
}

// A large map is drawn and written while the window keeps running its event loop and shows a
// progress dialog; the file holds the map's picture.
TEST_F(TilesetExportCommands, TheMapPngIsWrittenBehindAProgressDialogWhileTheWindowRuns)
{
    StartForm(true);
    TTileset tileset;
    tileset.Map().Resize(256, 256);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) tileset.Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>((x + y) % 4), 1, 0));
    Form->OpenDocument(MakeTileDocument(tileset), "");
    const std::string path = File("large-map.png");
    // The worker waits at its first report until the progress dialog was seen.
    TProgressHold hold(TProgressStage::Report);
    QPointer<QProgressDialog> progress;
    std::vector<std::function<void(QDialog&)>> acts = {[&](QDialog& ADialog) { Click(ADialog, "Esporta…"); },
                                                       [&](QDialog& AFiles) { AnswerFileDialog(AFiles, path); },
                                                       [&](QDialog& ADialog) {
                                                           progress = qobject_cast<QProgressDialog*>(&ADialog);
                                                           ASSERT_TRUE(progress);
                                                           EXPECT_EQ(progress->labelText().toStdString(), "Esportazione della mappa…");
                                                           EXPECT_TRUE(hold.WaitReached()) << "the worker reports";
                                                           hold.Release();
                                                       }};
    AnswerModals(acts, [&] { Menu("File/Esporta/Mappa di prova in PNG…")->trigger(); });
    EXPECT_TRUE(!progress || !progress->isVisible());
    EXPECT_EQ(Status(), "Mappa esportata in " + path);
    const TRgbaImage map = RenderTileMapImage(*Form->Document());
    const TRgbaImage read = LoadPngFile(path);
    EXPECT_EQ(read.Width, 256 * 4);
    EXPECT_TRUE(read.Pixels == map.Pixels);
}

} // namespace
} // namespace qm
