// The Godot export option dialogs driven by the user, the File menu's Godot exports writing
// files that the export tests' readers accept, targets kept and run again on save, and the
// nine-slice preview's undo steps.
#include "export/GodotTestSupport.h"

#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UFilesPart.h"
#include "ModalTestUtils.h"

#include "export/UGodotPalette.h"
#include "export/ui/UFormGodotExport.h"
#include "model/UExportTargets.h"
#include "model/UNineSlice.h"
#include "operations/ui/UFormNineSlice.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <filesystem>

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

// The check box showing the text, or null.
QCheckBox* CheckNamed(QWidget& AForm, const QString& AText)
{
    // Returns the first check box, in findChildren order, whose caption matches exactly. Callers
    // assert on a null result, so a renamed caption fails loudly instead of being skipped.
    for (auto* check : AForm.findChildren<QCheckBox*>())
        if (check->text() == AText) return check;
    return nullptr;
}

// Clicks the box with a real mouse event, so the dialog reacts through its own signals as it would
// to the user. Calling setChecked would bypass that. The point is 8 pixels in at mid height, on
// the indicator of a left-to-right check box.
void Tick(QWidget& AForm, const QString& AText)
{
    QCheckBox* check = CheckNamed(AForm, AText);
    // A failed ASSERT in a void helper only returns from the helper. The calling test carries on,
    // so the messages after it show the follow-on failures.
    ASSERT_TRUE(check) << AText.toStdString();
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
}

// The cycles dialog opened by the dialog's "Cicli di colore…" button: the first group ticked.
void TickFirstCycle(QDialog& AForm)
{
    // The button exists only where the dialog has a palette. It stays disabled until the palette
    // shader option is ticked, as the dialog tests check.
    QPushButton* button = ButtonNamed(AForm, "Cicli di colore…");
    ASSERT_TRUE(button && button->isEnabled());
    // The handler answers the cycles dialog that the click opens. It ticks the box named "Cycle0"
    // and confirms with OK.
    AnswerModals({[](QDialog& ACycles) {
                     auto* first = ACycles.findChild<QCheckBox*>("Cycle0");
                     ASSERT_TRUE(first);
                     QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(8, first->height() / 2));
                     Click(ACycles, "OK");
                 }},
                 [&] { QTest::mouseClick(button, Qt::LeftButton); });
    // The button caption carries the count of chosen cycles, so "(1)" proves the tick made it back
    // into the options dialog.
    EXPECT_TRUE(ButtonNamed(AForm, "Cicli di colore… (1)"));
}

// Two layers, frame data of every kind but points, a palette group to cycle.
std::unique_ptr<TSpriteDocument> HeroDocument(bool APoints)
{
    // Without APoints the "hand" frame data type is removed. The animations dialog then disables
    // its Marker2D option, as TheAnimationsDialogEnablesWhatTheDocumentCanGive expects.
    auto document = RunDocument();
    if (!APoints) {
        TFrameDataTypes types = document->FrameDataTypes();
        types.Delete(types.IndexOf("hand"));
        document->SetFrameDataTypes(types);
    }
    // The group "Acqua" over indices 1, 2 and 3 is the first group that TickFirstCycle ticks, and
    // the tests read it back as Cycles()[0].Group.
    document->Palette().AddGroup("Acqua", {1, 2, 3});
    return document;
}

class GodotExportDialogs : public TItalianUiTest {};

TEST_F(GodotExportDialogs, TheTilesetDialogFollowsItsFormat)
{
    // These settings switch the scene off, set alpha occluders and use tolerance 3. This shows how
    // each format overrides the rows it hides: LDtk forces Scene back on, and plain Godot resets
    // the occluder values to None and 0.
    TGodotExportSettings initial = TGodotExportSettings::Default();
    initial.Folder = "/giochi/arte";
    initial.Name = "tiles";
    initial.Scene = false;
    initial.Occluders = TOccluderSource::Alpha;
    initial.OccluderTolerance = 3;

    // LDtk: no scene row, and the project always carries its map.
    TFormGodotExport ldtk(nullptr, Theme(), initial, TTilesetExportFormat::Ldtk, nullptr);
    ldtk.show();
    EXPECT_EQ(ldtk.windowTitle(), "Esporta il tileset per LDtk");
    // The only visible check box allowed in the LDtk dialog is the update-on-save one.
    for (QCheckBox* check : ldtk.findChildren<QCheckBox*>())
        EXPECT_TRUE(!check->isVisible() || check->text() == "Aggiorna a ogni salvataggio") << check->text().toStdString();
    EXPECT_TRUE(ldtk.GetSettings().Scene);
    EXPECT_EQ(ldtk.FilesLabel()->text(), "tiles.png   tiles.ldtk");

    // Godot without a palette: no palette, cycles, occluder or tolerance rows.
    TFormGodotExport plain(nullptr, Theme(), initial, TTilesetExportFormat::Godot, nullptr);
    plain.show();
    EXPECT_FALSE(CheckNamed(plain, "Colori: palette con shader (indici e materiali)"));
    EXPECT_TRUE(plain.findChildren<QComboBox*>().isEmpty());
    EXPECT_FALSE(ButtonNamed(plain, "Cicli di colore…"));
    EXPECT_EQ(plain.GetSettings().Occluders, TOccluderSource::None);
    EXPECT_EQ(plain.GetSettings().OccluderTolerance, 0);
    EXPECT_FALSE(plain.GetPaletteShader());
}

TEST_F(GodotExportDialogs, TheGodotTilesetDialogListsItsFilesWhileTheUserTypes)
{
    auto document = HeroDocument(true);
    TGodotExportSettings initial = TGodotExportSettings::Default();
    initial.Folder = "/giochi/arte";
    initial.Name = "tiles";
    TFormGodotExport dialog(nullptr, Theme(), initial, TTilesetExportFormat::Godot, &document->Palette());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Esporta il tileset per Godot");
    // The file list is rebuilt from the name and the options, so it starts with the test scene
    // "-map.tscn".
    EXPECT_EQ(dialog.FilesLabel()->text(), "tiles.png   tiles.tres   tiles-map.tscn");
    QPushButton* cycles = ButtonNamed(dialog, "Cicli di colore…");
    ASSERT_TRUE(cycles);
    EXPECT_FALSE(cycles->isEnabled());
    // This relies on child order: the last spin box is the occluder tolerance. It starts disabled
    // because the default settings have no occluders.
    auto* tolerance = dialog.findChildren<QSpinBox*>().back();
    EXPECT_FALSE(tolerance->isEnabled()) << "no occluders at first";

    // Typing the name, unticking the scene and ticking the palette shader.
    auto* name = dialog.findChildren<QLineEdit*>()[1];
    name->setFocus();
    name->selectAll();
    // keyClicks types one key at a time. The label check right after shows that the file list
    // follows every keystroke, not only a confirmed edit.
    QTest::keyClicks(name, "muri");
    EXPECT_EQ(dialog.FilesLabel()->text(), "muri.png   muri.tres   muri-map.tscn");
    // Tick toggles. Scene was on, so this removes the .tscn from the list, and the palette shader
    // then adds "_palette.png" and "_material.tres".
    Tick(dialog, "Scena con la mappa di prova (.tscn)");
    Tick(dialog, "Colori: palette con shader (indici e materiali)");
    EXPECT_EQ(dialog.FilesLabel()->text(), "muri.png   muri.tres   muri_palette.png   muri_material.tres");
    EXPECT_TRUE(cycles->isEnabled());
    TickFirstCycle(dialog);
    // The third occluder entry is read back below as TOccluderSource::Alpha. Choosing it enables
    // the tolerance spin box.
    ChooseItem(dialog.findChild<QComboBox*>(), 2);
    EXPECT_TRUE(tolerance->isEnabled());
    TypeValue(tolerance, 4);

    // The folder button opens the folder chooser; the chosen folder replaces the text.
    const fs::path folder = MakeTestFolder("qm-godot-folder");
    // The folder button opens the chooser modally. AnswerFileDialog fills in the path, which then
    // replaces the folder edit's text.
    AnswerModals({[&](QDialog& AChooser) { AnswerFileDialog(AChooser, folder.string()); }},
                 [&] { QTest::mouseClick(dialog.FolderButton(), Qt::LeftButton); });
    EXPECT_EQ(dialog.FolderEdit()->text().toStdString(), folder.string());
    Tick(dialog, "Aggiorna a ogni salvataggio");
    Click(dialog, "Esporta");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TGodotExportSettings settings = dialog.GetSettings();
    EXPECT_EQ(settings.Folder, folder.string());
    EXPECT_EQ(settings.Name, "muri");
    EXPECT_FALSE(settings.Scene);
    EXPECT_EQ(settings.Occluders, TOccluderSource::Alpha);
    EXPECT_EQ(settings.OccluderTolerance, 4);
    EXPECT_TRUE(dialog.GetPaletteShader());
    EXPECT_TRUE(dialog.GetUpdateOnSave());
    // Exactly one cycle is kept, the "Acqua" group picked by TickFirstCycle.
    ASSERT_EQ(dialog.Cycles().size(), 1u);
    EXPECT_EQ(dialog.Cycles()[0].Group, "Acqua");
    fs::remove_all(folder);
}

TEST_F(GodotExportDialogs, ThePaletteDialogTakesTheChosenTag)
{
    auto document = HeroDocument(true);
    // Opacity 128 makes layer 0 half transparent. This is what produces the single entry of
    // IndicesWarnings checked below.
    document->GetLayer(0).SetOpacity(128);
    TFormGodotPaletteExport dialog(nullptr, Theme(), *document);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Esporta per Godot (palette con shader)");
    const auto combos = dialog.findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2);
    // The tag combo lists every frame first, so index 2 below is the second tag. That is why the
    // target's tag is TagDisplayName(1).
    EXPECT_EQ(combos[0]->count(), 3);  // every frame, then the two tags
    EXPECT_FALSE(combos[1]->isEnabled()) << "the palette has no variant";
    // The note ends with the warning about the half-transparent layer.
    const std::vector<std::string> warnings = IndicesWarnings(*document);
    ASSERT_EQ(warnings.size(), 1u);
    bool warned = false;
    // Some label must both start with the note's opening words and end with a space plus the
    // warning text. This shows the warning is appended to the note and not placed in a separate
    // label.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        warned = warned || (label->text().startsWith("Si scrivono l'immagine") &&
                            label->text().endsWith(QString::fromStdString(" " + warnings[0])));
    EXPECT_TRUE(warned);
    ChooseItem(combos[0], 2);
    TypeValue(dialog.findChild<QSpinBox*>(), 3);
    TickFirstCycle(dialog);
    // Tick toggles, so the demo scene, on at first, ends up off: the target's Scene is false.
    Tick(dialog, "Scena dimostrativa (.tscn)");
    Click(dialog, "Esporta");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TExportTarget target = dialog.GetTarget();
    EXPECT_EQ(target.Kind, TExportKind::GodotPalette);
    EXPECT_EQ(target.TagName, document->TagDisplayName(1));
    EXPECT_EQ(target.Scale, 3);
    // Variants is All even though the variant combo is disabled for a palette without variants.
    EXPECT_EQ(target.Variants, TExportVariants::All);
    EXPECT_EQ(target.Cycles.size(), 1u);
    EXPECT_FALSE(target.Scene);
    // Update-on-save was never ticked, so the dialog reports it off.
    EXPECT_FALSE(dialog.GetUpdateOnSave());
}

TEST_F(GodotExportDialogs, TheAnimationsDialogEnablesWhatTheDocumentCanGive)
{
    auto document = HeroDocument(false);
    TFormGodotAnimationsExport dialog(nullptr, Theme(), *document);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Esporta per Godot (animazioni con hitbox)");
    QCheckBox* points = CheckNamed(dialog, "Punti come marker (Marker2D)");
    ASSERT_TRUE(points);
    EXPECT_FALSE(points->isEnabled());
    EXPECT_TRUE(CheckNamed(dialog, "Box come aree (Area2D)")->isEnabled());
    EXPECT_TRUE(CheckNamed(dialog, "Eventi come segnale frame_event")->isEnabled());
    // Index 1 in child order is the occluder tolerance. Like the cycles button, it starts disabled
    // until its option is ticked.
    auto* tolerance = dialog.findChildren<QSpinBox*>()[1];
    QPushButton* cycles = ButtonNamed(dialog, "Cicli di colore…");
    EXPECT_FALSE(tolerance->isEnabled());
    EXPECT_FALSE(cycles->isEnabled());

    Tick(dialog, "Occluder per le luci (dalla trasparenza)");
    EXPECT_TRUE(tolerance->isEnabled());
    TypeValue(tolerance, 3);
    // The palette shader is ticked, a cycle is chosen, and the shader is unticked again. The
    // cycles button turns disabled once more, and the target drops the cycles edited in between.
    Tick(dialog, "Colori: palette con shader (indici e materiali)");
    TickFirstCycle(dialog);
    Tick(dialog, "Colori: palette con shader (indici e materiali)");  // changed the mind
    EXPECT_FALSE(cycles->isEnabled());
    Tick(dialog, "Box come aree (Area2D)");
    Tick(dialog, "Riscrivi anche la scena se c'è già");
    Click(dialog, "Esporta");
    const TExportTarget target = dialog.GetTarget();
    // Boxes were ticked. Points stay false because their option was disabled, and events were
    // never ticked.
    EXPECT_TRUE(target.AnimBoxes);
    EXPECT_FALSE(target.AnimPoints);
    EXPECT_FALSE(target.AnimEvents);
    EXPECT_EQ(target.Occluders, TOccluderSource::Alpha);
    EXPECT_EQ(target.OccluderTolerance, 3);
    EXPECT_FALSE(target.PaletteShader);
    EXPECT_TRUE(target.Cycles.empty()) << "the cycles edited go with the palette shader";
    EXPECT_TRUE(target.RewriteScene);
}

class GodotExportCommands : public TMainWindowTest {
protected:
    // Runs the menu entry through its options dialog (AOptions, then "Esporta") and the save
    // dialog, answered with AFile; when that file exists the user confirms replacing it.
    void Export(const std::string& AEntry, const std::function<void(QDialog&)>& AOptions, const std::string& AFile)
    {
        // The entry is looked up under the File menu's Godot submenu. A disabled entry fails here
        // rather than silently opening nothing.
        QAction* action = FindMenuAction(*Form, "File/Esporta per Godot/" + AEntry);
        ASSERT_TRUE(action && action->isEnabled()) << AEntry;
        // There are two handlers: the options dialog first, closed with "Esporta", then the save
        // dialog, answered with AFile. The lambdas capture the arguments by reference, which is
        // valid only because AnswerModals finishes before Export returns.
        std::vector<std::function<void(QDialog&)>> acts = {[&](QDialog& ADialog) {
                                                               AOptions(ADialog);
                                                               Click(ADialog, "Esporta");
                                                           },
                                                           [&](QDialog& ADialog) { AnswerFileDialog(ADialog, AFile); }};
        AnswerModals(acts, [&] { action->trigger(); });
    }
    // The steps on the undo stack: undone one by one, then redone.
    int32_t UndoCount() const
    {
        // Walks the history to the bottom, counting steps, then redoes the same count. The
        // document ends as it started, provided nothing clears the redo side. Example: three steps
        // give three undos, three redos, and a result of 3.
        THistory& history = *Form->History();
        int32_t count = 0;
        for (; history.CanUndo(); ++count) history.Undo();
        for (int32_t i = 0; i < count; ++i) history.Redo();
        return count;
    }
    // Whether the action opens a modal dialog (which is then cancelled).
    static bool OpensADialog(QAction* AAction)
    {
        // AnswerEveryModal's count tells whether at least one modal appeared. Each one is
        // rejected, so the check itself changes nothing.
        return AnswerEveryModal([](QDialog& ADialog) { ADialog.reject(); }, [&] { AAction->trigger(); }) > 0;
    }
};

// Every written file is read back: PNGs by pngcheck, Godot texts by the checker that follows
// their references.
void ExpectReadable(const std::vector<std::string>& AFiles)
{
    // The ASSERT stops at the first missing file. Files other than .png, .tres and .tscn, such as
    // hero.gd, are only checked to exist.
    for (const std::string& file : AFiles) {
        ASSERT_TRUE(fs::exists(file)) << file;
        if (file.ends_with(".png")) {
            EXPECT_TRUE(PngcheckAccepts(file)) << file;
        } else if (file.ends_with(".tres") || file.ends_with(".tscn")) {
            // The checker must print exactly "ok" and a newline. Any other output is shown as the
            // failure text.
            EXPECT_EQ(GodotReferenceCheck(file), "ok\n") << file;
        }
    }
}

TEST_F(GodotExportCommands, AnimationsAreExportedKeptAndCheckedAgainstAHandEditedScene)
{
    StartForm(true);
    Form->OpenDocument(HeroDocument(true), "");
    // The baseline step count, so that keeping the target can be checked as exactly one more step.
    const int32_t steps = UndoCount();
    Export("Animazioni con hitbox…",
           [](QDialog& ADialog) {
               EXPECT_EQ(ADialog.windowTitle(), "Esporta per Godot (animazioni con hitbox)");
               Tick(ADialog, "Box come aree (Area2D)");
               Tick(ADialog, "Punti come marker (Marker2D)");
               Tick(ADialog, "Occluder per le luci (dalla trasparenza)");
               TypeValue(ADialog.findChildren<QSpinBox*>()[1], 3);
               Tick(ADialog, "Riscrivi anche la scena se c'è già");
               Tick(ADialog, "Aggiorna a ogni salvataggio");
           },
           File("hero.tres"));
    EXPECT_EQ(Status(), "Animazioni per Godot esportate in " + Folder.string());
    const std::vector<std::string> files = {File("hero.png"), File("hero.tres"), File("hero-anims.tres"), File("hero.tscn"),
                                            File("hero.gd")};
    ExpectReadable(files);
    // "Boxes/hurt" in the scene shows the Area2D boxes were written as nodes. Its Shape0 child is
    // removed further down.
    EXPECT_NE(ReadBytes(File("hero.tscn")).find("Boxes/hurt"), std::string::npos);
    // The canvas's occluder overlay follows the export's tolerance.
    EXPECT_EQ(Form->CanvasView()->GetOccluderTolerance(), 3);
    // Kept as one undo step, and a kept target never rewrites the scene.
    ASSERT_EQ(UndoCount(), steps + 1);
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    const TExportTarget kept = Form->Document()->ExportTargets().GetItem(0);
    EXPECT_EQ(kept.Kind, TExportKind::GodotAnimations);
    EXPECT_EQ(kept.Path, File("hero.tres"));
    EXPECT_TRUE(kept.AnimBoxes);
    EXPECT_EQ(kept.Occluders, TOccluderSource::Alpha);
    // Rewrite was ticked for this export, but the kept target has RewriteScene off. Later runs on
    // save leave the scene alone.
    EXPECT_FALSE(kept.RewriteScene);

    // Saving runs it again: the generated files come back, the artist's scene stays as edited.
    std::string scene = ReadBytes(File("hero.tscn"));
    // This erases the Shape0 block from its header through the newline before the next "[" header.
    // Example: a header at 100 and "\n[" at 150 give length 150 + 1 - 100 = 51. If no header
    // followed, npos + 1 would wrap to 0 and the huge unsigned length would make erase cut to the
    // end.
    const size_t shape = scene.find("[node name=\"Shape0\"");
    ASSERT_NE(shape, std::string::npos);
    scene.erase(shape, scene.find("\n[", shape + 1) + 1 - shape);
    WriteBytes(File("hero.tscn"), scene);
    // Deleting two generated files makes the save prove that the kept target wrote them again.
    fs::remove(File("hero-anims.tres"));
    fs::remove(File("hero.png"));
    // SaveTo runs the kept targets. The hand-edited scene must come back byte for byte, so only
    // the generated files were regenerated.
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("hero.quillmere")));
    EXPECT_TRUE(PngcheckAccepts(File("hero.png")));
    EXPECT_TRUE(fs::exists(File("hero-anims.tres")));
    EXPECT_EQ(ReadBytes(File("hero.tscn")), scene);

    // Exporting again without rewriting warns about the node the scene lacks; the target is
    // still replaced, not added.
    Export("Animazioni con hitbox…",
           [](QDialog& ADialog) {
               Tick(ADialog, "Box come aree (Area2D)");
               Tick(ADialog, "Aggiorna a ogni salvataggio");
           },
           File("hero.tres"));
    EXPECT_NE(Status().find("La scena hero.tscn non ha questi nodi, che le animazioni muovono: Boxes/hurt/Shape0."),
              std::string::npos)
        << Status();
    // The count stays 1 and occluders are now None, so the new target replaced the old one instead
    // of being added.
    EXPECT_EQ(Form->Document()->ExportTargets().Count(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Occluders, TOccluderSource::None);
}

TEST_F(GodotExportCommands, StyleBoxesNeedANineSliceAndComeWithTheirTestScene)
{
    StartForm(true);
    auto panel = MakeDocument(TDocumentKind::Static, 12, 12);
    panel->Cel(0, 0).FillRect({0, 0, 12, 12}, 1);
    panel->Cel(0, 0).FillRect({3, 3, 9, 9}, 2);
    Form->OpenDocument(std::move(panel), "");
    // Without a nine-slice the command explains and opens nothing.
    QAction* action = FindMenuAction(*Form, "File/Esporta per Godot/StyleBox nine-slice…");
    // The command must refuse before any dialog opens and explain in the status bar how to mark
    // margins.
    EXPECT_FALSE(OpensADialog(action));
    EXPECT_EQ(Status(), "Il documento non ha nine-slice: segna i margini con lo strumento Nine-slice o con Modifica → Anteprima nine-slice");

    // RunWithSnapshot records the change as an undoable step. The first argument -1 is the value
    // these tests use for a document without sheet cells, with margins of 3 on every side.
    RunWithSnapshot(*Form->Document(), *Form->History(), "test", [&] {
        Form->Document()->SetNineSlices({TNineSlice::Create(-1, 3, 3, 3, 3)});
        return true;
    });
    Export("StyleBox nine-slice…",
           [](QDialog& ADialog) {
               EXPECT_EQ(ADialog.windowTitle(), "Esporta per Godot (StyleBox)");
               // Scale 2 doubles everything: the 12×12 canvas becomes 24×24, and the left margin
               // of 3 is written as 6.
               TypeValue(ADialog.findChild<QSpinBox*>(), 2);
           },
           File("box.tres"));
    EXPECT_EQ(Status(), "StyleBox esportate in " + Folder.string());
    ExpectReadable({File("box.png"), File("box.tres"), File("box-test.tscn")});
    EXPECT_EQ(RunCommand("identify -format %wx%h " + ShellQuote(File("box.png"))).Output, "24x24");
    EXPECT_NE(ReadBytes(File("box.tres")).find("texture_margin_left = 6"), std::string::npos) << ReadBytes(File("box.tres"));
    // The target is not kept because update-on-save was left unticked.
    EXPECT_EQ(Form->Document()->ExportTargets().Count(), 0) << "not kept unless asked";
}

TEST_F(GodotExportCommands, ThePaletteShaderExportWritesIndicesPaletteAndMaterials)
{
    StartForm(true);
    auto document = HeroDocument(true);
    // The variant "notte" adds its own material, pal_notte.tres, and a second row to the palette
    // image.
    document->Palette().AddVariant("notte", -1);
    Form->OpenDocument(std::move(document), "");
    Export("Palette con shader…",
           [](QDialog& ADialog) {
               EXPECT_EQ(ADialog.windowTitle(), "Esporta per Godot (palette con shader)");
               Tick(ADialog, "Aggiorna a ogni salvataggio");
           },
           File("pal.tres"));
    EXPECT_EQ(Status(), "Palette con shader esportata in " + Folder.string());
    ExpectReadable({File("pal_indices.png"), File("pal_palette.png"), File("pal.tres"), File("pal_notte.tres"),
                    File("pal-palette-demo.tscn")});
    EXPECT_TRUE(fs::exists(File("quillmere_palette.gdshader")));
    // Two palette rows: the base colours and the variant.
    EXPECT_EQ(RunCommand("identify -format %wx%h " + ShellQuote(File("pal_palette.png"))).Output, "256x2");
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Variants, TExportVariants::All);

    // The kept target runs on save.
    fs::remove(File("pal_indices.png"));
    ASSERT_TRUE(test::PartOf<TFilesPart>(*Form).SaveTo(File("hero.quillmere")));
    EXPECT_TRUE(PngcheckAccepts(File("pal_indices.png")));
}

TEST_F(GodotExportCommands, TheParallaxBackgroundWritesALayerPictureEachAndSkipsSheets)
{
    StartForm(true);
    auto background = MakeDocument(TDocumentKind::Static, 8, 4);
    background->GetLayer(0).SetName("Cielo");
    TLayerParallax hills = TLayerParallax::Default();
    // FactorX 50 shows up in the scene as scroll_scale x 0.5, while y keeps 1.0.
    hills.FactorX = 50;
    background->AddLayer("Colline", 1).SetParallax(hills);
    // The pixel at (7, 3) is the far corner of the 8×4 canvas, on layer 1 ("Colline").
    background->Cel(1, 0).SetPixel(7, 3, 2);
    // The document has a path, so the save dialog proposes its stem with the scene extension:
    // "sfondo.tscn".
    Form->OpenDocument(std::move(background), File("sfondo.quillmere"));
    // The save dialog proposes the document's name with the scene's extension.
    QAction* action = FindMenuAction(*Form, "File/Esporta per Godot/Sfondo con parallasse…");
    AnswerModals({[&](QDialog& ADialog) {
                      EXPECT_EQ(ADialog.windowTitle(), "Esporta per Godot (sfondo con parallasse)");
                      TypeValue(ADialog.findChild<QSpinBox*>(), 2);
                      Click(ADialog, "Esporta");
                  },
                  [&](QDialog& ADialog) {
                      // "fileNameEdit" is the object name of the file-name field in Qt's own
                      // non-native QFileDialog.
                      auto* name = ADialog.findChild<QLineEdit*>("fileNameEdit");
                      ASSERT_TRUE(name);
                      EXPECT_EQ(name->text(), "sfondo.tscn");
                      AnswerFileDialog(ADialog, File("bg.tscn"));
                  }},
                 [&] { action->trigger(); });
    EXPECT_EQ(Status(), "Sfondo con parallasse esportato in " + Folder.string());
    ExpectReadable({File("bg.tscn"), File("bg_Cielo.png"), File("bg_Colline.png")});
    // Each layer gets its own picture, and scale 2 turns 8×4 into 16×8.
    EXPECT_EQ(RunCommand("identify -format %wx%h " + ShellQuote(File("bg_Colline.png"))).Output, "16x8");
    EXPECT_NE(ReadBytes(File("bg.tscn")).find("scroll_scale = Vector2(0.5, 1.0)"), std::string::npos);

    // Cancelling the options changes nothing; a sheet gets no dialog at all.
    const int32_t steps = UndoCount();
    AnswerModals({[](QDialog& ADialog) { Click(ADialog, "Annulla"); }}, [&] { action->trigger(); });
    EXPECT_EQ(UndoCount(), steps);
    auto sheet = MakeDocument(TDocumentKind::Static, 8, 8);
    // A sheet layout makes the parallax command refuse without opening any dialog.
    sheet->SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    Form->OpenDocument(std::move(sheet), "");
    EXPECT_FALSE(OpensADialog(action));
}

class NineSlicePreview : public GodotExportCommands {
protected:
    // Opens the preview, lets AEdit change it, then presses "Applica".
    void EditSlice(const std::function<void(TFormNineSlice&)>& AEdit)
    {
        QAction* action = FindMenuAction(*Form, "Modifica/Anteprima nine-slice…");
        ASSERT_TRUE(action && action->isEnabled());
        AnswerModals({[&](QDialog& ADialog) {
                         // A dynamic_cast on a reference throws std::bad_cast if the modal is not
                         // the nine-slice form.
                         auto& dialog = dynamic_cast<TFormNineSlice&>(ADialog);
                         EXPECT_EQ(dialog.windowTitle(), "Anteprima nine-slice");
                         AEdit(dialog);
                         Click(ADialog, "Applica");
                     }},
                     [&] { action->trigger(); });
    }
};

TEST_F(NineSlicePreview, EachEditIsOneStepAndUndoGivesBackTheCutsExactly)
{
    StartForm(true);
    // On a 9×12 canvas the default cut is the thirds: 9/3 = 3 on the left and right, 12/3 = 4 on
    // the top and bottom. This gives Create(-1, 3, 4, 3, 4).
    Form->OpenDocument(MakeDocument(TDocumentKind::Static, 9, 12), "");
    const int32_t steps = UndoCount();
    // No cut yet: "Applica" unchanged stores the thirds of the whole canvas.
    EditSlice([](TFormNineSlice&) {});
    ASSERT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(Form->Document()->NineSlices(), TNineSlices{TNineSlice::Create(-1, 3, 4, 3, 4)});
    // The same cut again adds no step.
    EditSlice([](TFormNineSlice&) {});
    EXPECT_EQ(UndoCount(), steps + 1);
    // A changed border is one more step; undo gives back the thirds, and undo again no cut.
    EditSlice([](TFormNineSlice& ADialog) { TypeValue(ADialog.findChild<QSpinBox*>("Left"), 1); });
    ASSERT_EQ(UndoCount(), steps + 2);
    EXPECT_EQ(Form->Document()->NineSlices(), TNineSlices{TNineSlice::Create(-1, 1, 4, 3, 4)});
    // The first undo restores the thirds, and the second undo removes the cut that the first
    // "Applica" added.
    Form->History()->Undo();
    EXPECT_EQ(Form->Document()->NineSlices(), TNineSlices{TNineSlice::Create(-1, 3, 4, 3, 4)});
    Form->History()->Undo();
    EXPECT_TRUE(Form->Document()->NineSlices().empty());
}

TEST_F(NineSlicePreview, ASheetEditsTheClickedCellWhileItExists)
{
    StartForm(true);
    // Three 6×6 cells in one row fill the 18×6 canvas.
    const TSheetLayout layout = TSheetLayout::Create(6, 6, 3, 1, 0, 0);
    auto sheet = MakeDocument(TDocumentKind::Static, 18, 6);
    sheet->SetSheet(layout);
    Form->OpenDocument(std::move(sheet), "");
    Form->SelectTool(Form->Registry()->Find("hand"));
    TPixelCanvasView* canvas = Form->CanvasView();
    // Document x = 14.5 falls in cell 2, which spans x from 12 to 18. DocToLocal maps the point to
    // widget pixels for the click.
    const TPointF cell2 = canvas->DocToLocal(14.5, 2.5);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPointF(cell2.X, cell2.Y).toPoint());
    EditSlice([](TFormNineSlice&) {});
    // The clicked cell's index comes first, and 6/3 = 2 gives every margin.
    EXPECT_EQ(Form->Document()->NineSlices(), TNineSlices{TNineSlice::Create(2, 2, 2, 2, 2)});

    // After the layout changes to two wider cells the clicked cell is gone: cell 0 is edited.
    RunWithSnapshot(*Form->Document(), *Form->History(), "test", [&] {
        // Two cells 9 wide leave no cell 2, so the preview falls back to cell 0.
        Form->Document()->SetSheet(TSheetLayout::Create(9, 6, 2, 1, 0, 0));
        return true;
    });
    EditSlice([](TFormNineSlice& ADialog) { TypeValue(ADialog.findChild<QSpinBox*>("Left"), 1); });
    const TNineSlices& slices = Form->Document()->NineSlices();
    ASSERT_FALSE(slices.empty());
    // Cell 0 is 9×6: thirds of 3 and 2, with Left set to 1. The result is checked with back()
    // because the cut for cell 2 may remain in the list before it.
    EXPECT_EQ(slices.back(), TNineSlice::Create(0, 1, 2, 3, 2));
}

} // namespace
} // namespace qm
