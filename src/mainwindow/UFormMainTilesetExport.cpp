// The tileset exports of the File menu: the tileset for Godot, Tiled and LDtk and the test map
// as a PNG picture, each optionally kept as an export target that runs again on every save.

#include "mainwindow/UFormMain.h"

#include "export/UExportFiles.h"
#include "export/UFrameImages.h"
#include "export/UGodotTileset.h"
#include "export/ULdtkExport.h"
#include "export/ULdtkRules.h"
#include "export/UTiledExport.h"
#include "export/ui/UFormGodotExport.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/UAppInfo.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormImportReport.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tools/UToolContext.h"

#include <filesystem>

namespace qm {

namespace {

namespace fs = std::filesystem;

// A target of AKind for a tileset export at APath with the settings' scale and scene.
TExportTarget TilesetTarget(TExportKind AKind, const std::string& APath, const TGodotExportSettings& ASettings)
{
    // Starts from the default target of AKind. The path goes through AbsolutePath, and the scale
    // and scene come from the confirmed settings.
    TExportTarget target = TExportTarget::Default(AKind);
    target.Path = AbsolutePath(APath);
    target.Scale = ASettings.Scale;
    target.Scene = ASettings.Scene;
    return target;
}

} // namespace

std::unordered_map<std::string, std::function<void()>> TFormMain::TilesetExportMenuCommands()
{
    return {
        {"ActExportGodotTileset", [this] { ActExportGodotTileset(); }},
        {"ActExportTiled", [this] { ActExportTiled(); }},
        {"ActExportLdtk", [this] { ActExportLdtk(); }},
        {"ActExportMapPng", [this] { ActExportMapPng(); }},
    };
}

// Returns null for a document that is not a tileset. Floating pixels are committed and the edit is
// cancelled so the export sees finished pixels. An empty folder becomes the document's folder, or
// the documents folder for an unsaved file. An empty name becomes the file's stem or "tileset";
// for example "/art/hero.qm" gives "/art" and "hero".
std::unique_ptr<TFormGodotExport> TFormMain::TilesetExportDialog(TTilesetExportFormat AFormat)
{
    if (!FDocument || !FDocument->IsTileset()) return nullptr;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    TGodotExportSettings settings = FDocument->Tileset()->GodotExport;
    if (settings.Folder.empty())
        settings.Folder = FFileName.empty() ? DocumentsFolder() : fs::path(FFileName).parent_path().string();
    if (settings.Name.empty()) settings.Name = FFileName.empty() ? "tileset" : fs::path(FFileName).stem().string();
    // Only the Godot format gets the palette.
    const TPalette* palette = AFormat == TTilesetExportFormat::Godot ? &FDocument->Palette() : nullptr;
    return std::make_unique<TFormGodotExport>(this, FTheme, settings, AFormat, palette);
}

void TFormMain::ActExportGodotTileset()
{
    std::unique_ptr<TFormGodotExport> dialog = TilesetExportDialog(TTilesetExportFormat::Godot);
    if (!dialog || dialog->exec() != QDialog::Accepted) return;
    // Every dialog value is read before the dialog is destroyed; the export runs without it.
    const TGodotExportSettings settings = dialog->GetSettings();
    const bool remember = dialog->GetUpdateOnSave();
    const bool shader = dialog->GetPaletteShader();
    const std::vector<TPaletteCycle> cycles = dialog->Cycles();
    dialog.reset();
    const std::string tres = GodotExportFiles(settings).Tres;
    // Builds the saved target with the shader flag, the palette cycles and the occluder settings,
    // on top of TilesetTarget's path, scale and scene.
    const auto target = [&](bool APaletteShader) {
        TExportTarget result = TilesetTarget(TExportKind::GodotTileset, tres, settings);
        result.PaletteShader = APaletteShader;
        result.Cycles = cycles;
        result.Occluders = settings.Occluders;
        result.OccluderTolerance = settings.OccluderTolerance;
        return result;
    };
    try {
        // Without the palette shader, the tileset is exported directly. With it, the folder is
        // created first and the export runs through ExportNow on a target with the shader on.
        if (!shader) {
            ExportGodotTileset(*FDocument, settings);
        } else {
            fs::create_directories(settings.Folder);
            ExportNow(target(true));
        }
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare per Godot: ") + e.what());
        return;
    }
    // The confirmed settings become the tileset's own without an undo step.
    TTileset stored;
    stored.Assign(*FDocument->Tileset());
    stored.GodotExport = settings;
    FDocument->SetTileset(&stored);
    OccludersChanged(-1);
    SetStatusMessage(Translate("Tileset per Godot esportato in ") + tres);
    // The target is remembered only after the export succeeded. A failure to remember it shows the
    // same Godot message.
    if (!remember) return;
    try {
        // The remembered target records the shader choice the user made.
        RememberExportTarget(target(shader));
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare per Godot: ") + e.what());
    }
}

void TFormMain::ActExportTiled()
{
    std::unique_ptr<TFormGodotExport> dialog = TilesetExportDialog(TTilesetExportFormat::Tiled);
    if (!dialog || dialog->exec() != QDialog::Accepted) return;
    const TGodotExportSettings settings = dialog->GetSettings();
    const bool remember = dialog->GetUpdateOnSave();
    dialog.reset();
    const std::string tsx = TiledExportFiles(settings).Tsx;
    try {
        ExportTiledTileset(*FDocument, settings);
        SetStatusMessage(Translate("Tileset per Tiled esportato in ") + tsx);
        if (remember) RememberExportTarget(TilesetTarget(TExportKind::Tiled, tsx, settings));
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare per Tiled: ") + e.what());
    }
}

void TFormMain::ActExportLdtk()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    // LDtk's losses are listed before the settings dialog, and declining at the report cancels the
    // export.
    const std::vector<std::string> warnings = LdtkExportWarnings(*FDocument);
    if (!warnings.empty() &&
        !ShowImportReport(this, FTheme, Translate("Esporta il tileset per LDtk"),
                          Translate("Il progetto LDtk non conserva o approssima:"), warnings, true, Translate("Continua")))
        return;
    std::unique_ptr<TFormGodotExport> dialog = TilesetExportDialog(TTilesetExportFormat::Ldtk);
    if (!dialog || dialog->exec() != QDialog::Accepted) return;
    const TGodotExportSettings settings = dialog->GetSettings();
    const bool remember = dialog->GetUpdateOnSave();
    dialog.reset();
    const std::string ldtk = LdtkExportFiles(settings).Ldtk;
    try {
        ExportLdtkTileset(*FDocument, settings);
        SetStatusMessage(Translate("Progetto LDtk esportato in ") + ldtk);
        if (remember) {
            // The LDtk target keeps only the path and the scale; unlike TilesetTarget, it sets no
            // scene.
            TExportTarget target = TExportTarget::Default(TExportKind::Ldtk);
            target.Path = AbsolutePath(ldtk);
            target.Scale = settings.Scale;
            RememberExportTarget(target);
        }
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare per LDtk: ") + e.what());
    }
}

void TFormMain::ActExportMapPng()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    int32_t scale = 1;
    bool remember = false;
    if (!ShowMapPngDialog(this, FTheme, scale, remember)) return;
    // The proposed file sits beside the document with "-map" added to its stem, for example
    // "/art/hero.qm" gives "/art/hero-map.png". An unsaved document proposes nothing.
    const std::string proposed = FFileName.empty() ? std::string()
                                                   : (fs::path(FFileName).parent_path() /
                                                      (fs::path(FFileName).stem().string() + "-map.png"))
                                                         .string();
    const std::string path =
        ChooseSaveFile(this, Translate("Immagine PNG (*.png)|*.png"), "png", DefaultDialogFolder(), proposed);
    // A cancelled file dialog returns an empty path and nothing is exported.
    if (path.empty()) return;
    try {
        ExportMapPng(*FDocument, scale, path);
        SetStatusMessage(Translate("Mappa esportata in ") + path);
        if (remember) {
            TExportTarget target = TExportTarget::Default(TExportKind::MapPng);
            // Unlike the tileset targets, the path is stored exactly as the file dialog gave it.
            target.Path = path;
            target.Scale = scale;
            RememberExportTarget(target);
        }
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare la mappa: ") + e.what());
    }
}

} // namespace qm
