// The question of an animated GIF's scale, the export target and export targets dialogs, the
// spritesheet export dialog in both modes, the colour-cycles dialog, the script parameter dialog
// and the notice of an export waiting for another export's folder.

#include "tests/screenshots/ScreenshotWindows.h"

#include "export/ui/UFolderLockNotice.h"
#include "export/ui/UFormPaletteCycles.h"
#include "export/ui/UFormSheetExport.h"
#include "export/ui/UGifScaleQuestion.h"
#include "mainwindow/UFormMain.h"
#include "model/UAtomicFile.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/ui/UFormExportTarget.h"
#include "scripting/ui/UFormExportTargets.h"
#include "scripting/ui/UScriptParamsEditor.h"
#include "shell/ui/UFormImportReport.h"
#include "model/ULocalization.h"

#include <QDialog>
#include <QListWidget>
#include <QProgressDialog>

#include <cerrno>

namespace qm {

namespace {

// Starts from the kind's default target and overrides only the path.
TExportTarget Target(TExportKind AKind, const std::string& APath)
{
    TExportTarget target = TExportTarget::Default(AKind);
    target.Path = APath;
    return target;
}

// A palette with groups to cycle: the document's own when it has some.
std::unique_ptr<TPalette> CyclePalette(const TSpriteDocument& ADocument)
{
    // Works on a clone, so the groups added below never reach the document's own palette.
    std::unique_ptr<TPalette> palette = ADocument.Palette().Clone();
    // Groups are added only when the clone has none. They cover indices 1 to 6.
    if (palette->GroupCount() == 0) {
        palette->AddGroup("Acqua", {1, 2, 3});
        palette->AddGroup("Lava", {4, 5});
        palette->AddGroup("Lampada", {6});
    }
    return palette;
}

} // namespace

// Every factory that dereferences AMain.Document() needs a document open in the window.
static const TScreenshotRegistrar registrar({
    // The scale asked before an animated GIF of four frames is written.
    {"question-gif-scale",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> { return CreateGifScaleQuestion(nullptr, AMain.Theme(), 1, 4); }},
    {"export-target",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // Sets a palette shader, a four-column grid and one cycle of the "Acqua" group at 120 on
         // top of the Godot frames defaults.
         TExportTarget target = Target(TExportKind::GodotFrames, "/home/artista/giochi/eroe/sprites/eroe.tres");
         target.PaletteShader = true;
         target.Layout = TExportSheetLayout::Grid;
         target.Columns = 4;
         target.Cycles = {{"Acqua", 120}};
         return std::make_unique<TFormExportTarget>(nullptr, AMain.Theme(), *AMain.Document(), "Modifica la destinazione", target);
     }},
    {"export-targets",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // Three targets. The third repeats the first's PNG path but is disabled.
         TExportTargets targets;
         targets.Add(Target(TExportKind::Png, "/home/artista/giochi/eroe/sprites/eroe.png"));
         targets.Add(Target(TExportKind::Gif, "/home/artista/giochi/eroe/anteprime/eroe.gif"));
         TExportTarget twice = Target(TExportKind::Png, "/home/artista/giochi/eroe/sprites/eroe.png");
         twice.Enabled = false;
         targets.Add(twice);
         // Both outcome callbacks return the same result: a run at the current time whose error
         // text is the EACCES write failure for the GIF path.
         const auto failed = [](const TExportTarget&) {
             TExportOutcome outcome;
             outcome.Ran = true;
             outcome.Time = std::chrono::system_clock::now();
             outcome.Error = FileWriteErrorText("/home/artista/giochi/eroe/anteprime/eroe.gif", EACCES);
             return outcome;
         };
         auto dialog = std::make_unique<TFormExportTargets>(nullptr, AMain.Theme(), *AMain.Document(), targets,
                                                            "/home/artista/giochi/eroe", failed, failed);
         // Selects row 1, the GIF target.
         dialog->List()->setCurrentRow(1);
         return dialog;
     }},
    {"export-targets-empty",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // Empty target list, empty folder and null callbacks.
         return std::make_unique<TFormExportTargets>(nullptr, AMain.Theme(), *AMain.Document(), TExportTargets(), "",
                                                     nullptr, nullptr);
     }},
    {"export-folder-wait",
     [](TFormMain&) -> std::unique_ptr<QWidget> { return FolderLockNotice(nullptr, "/home/artista/giochi/eroe/sprites"); }},
    // A folder of 227 characters, shortened in its middle.
    {"export-folder-wait-long",
     [](TFormMain&) -> std::unique_ptr<QWidget> {
         // Starting from 20 characters, nine appends of the 21-character "/livello-del-castello"
         // reach exactly 209, so resize changes nothing here. Adding the 18-character
         // "/sprite-dell-eroe2" gives the 227 characters.
         std::string folder = "/home/artista/giochi";
         while (folder.size() < 209) folder += "/livello-del-castello";
         folder.resize(209);
         return FolderLockNotice(nullptr, folder + "/sprite-dell-eroe2");
     }},
    {"sheet-export",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::make_unique<TFormSheetExport>(nullptr, AMain.Theme(), *AMain.Document(), false);
     }},
    {"sheet-export-godot",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::make_unique<TFormSheetExport>(nullptr, AMain.Theme(), *AMain.Document(), true);
     }},
    {"palette-cycles",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // Static so the palette outlives this call. Each run replaces the previous clone.
         static std::unique_ptr<TPalette> palette;
         palette = CyclePalette(*AMain.Document());
         // The dialog opens with one cycle, "Acqua" at 150.
         return BuildPaletteCyclesDialog(nullptr, AMain.Theme(), *palette, {{"Acqua", 150}});
     }},
    {"shared-files-question",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // One formatted file line, then a flag and the caption "Scrivi" for the confirm button.
         return std::make_unique<TFormImportReport>(
             nullptr, AMain.Theme(), Translate("File usati da un'altra uscita"),
             Translate("Un'altra uscita del documento usa questi file come li scrive lei: scriverli in un altro modo la rompe. Scriverli lo stesso?"),
             std::vector<std::string>{TranslateFmt("%s: lo usa anche %s", "tiles.png", "«Godot TileSet» tiles.tres")}, true,
             "Scrivi");
     }},
    {"script-params",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // Static like the editor below, so both outlive the lambda. The same fields are
         // reassigned on each run.
         static TScriptInfo info;
         info.Name = "Esporta in CSV";
         info.Description = "Scrive una riga per frame con la durata e il tag, e un'immagine per livello.";
         // Fills the four fields every parameter here needs. The choice parameter gets its lists
         // afterwards.
         const auto param = [](const char* AId, TScriptParamKind AKind, const char* ACaption, const char* ADefault) {
             TScriptParam p;
             p.Id = AId;
             p.Kind = AKind;
             p.Caption = ACaption;
             p.Default = ADefault;
             return p;
         };
         TScriptParam format = param("format", TScriptParamKind::Choice, "Separatore", "comma");
         // Choices and their captions pair by position: "comma" shows as "Virgola".
         format.Choices = {"comma", "semicolon"};
         format.ChoiceCaptions = {"Virgola", "Punto e virgola"};
         // Seven parameters, one of each kind used here, with defaults written as text.
         info.Params = {param("scale", TScriptParamKind::Integer, "Scala", "2"),
                        param("gamma", TScriptParamKind::Number, "Gamma", "1.5"),
                        param("header", TScriptParamKind::Boolean, "Riga d'intestazione", "true"),
                        format,
                        param("layer", TScriptParamKind::Layer, "Livello", ""),
                        param("tag", TScriptParamKind::Tag, "Animazione", ""),
                        param("folder", TScriptParamKind::Folder, "Cartella delle immagini", "/home/artista/giochi/eroe/csv")};
         static std::unique_ptr<TScriptParamsEditor> editor;
         // The static editor is passed along with the dialog's other arguments.
         return BuildScriptParamsDialog(nullptr, AMain.Theme(), info, AMain.Document(), "", editor);
     }},
});

} // namespace qm
