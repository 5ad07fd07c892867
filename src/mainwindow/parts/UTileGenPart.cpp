// Tile generation in the current tileset (tiles from the drawn pieces, a turned or mirrored copy
// of a tile), the procedural terrain generator, the tileset made from a sample picture, and the
// window that imports RPG Maker tileset sheets.

#include "mainwindow/parts/UTileGenPart.h"
#include "mainwindow/UFromSampleServices.h"

#include <QDialog>

#include <filesystem>

#include "export/UTileMapRender.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/ui/UFormColorEdit.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "tilegen/USampleTileset.h"
#include "tilegen/UTerrainGenDialog.h"
#include "tilegen/UTerrainGenOps.h"
#include "tilegen/UTileCommandRules.h"
#include "tilegen/UTileOps.h"
#include "tilegen/ui/UFormFromSample.h"
#include "tilegen/ui/UFormTerrainGen.h"
#include "tilemaps/ui/UFormRpgMakerImport.h"
#include "tilemaps/ui/UTileDialogs.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"

namespace qm {

// What the dialog uses of the floors above its own: the tile-map picture and the colour dialog.
TFromSampleServices FromSampleServices(const IThemePtr& ATheme)
{
    TFromSampleServices services;
    services.RenderMap = [](const TSpriteDocument& ADocument) { return RenderTileMap(ADocument); };
    services.PickColor = [ATheme](QWidget* AOwner, const std::string& ATitle, TAlphaColor& AColor) {
        TFormColorEdit dialog(AOwner, ATheme, ATitle, AColor, "", 8);
        if (dialog.exec() != QDialog::Accepted) return false;
        // OR-ing with 0xFF000000 turns the top eight bits of the picked colour on. For example,
        // 0x00336699 comes back as 0xFF336699. The terrain generator's picker below returns the
        // dialog's colour unchanged.
        AColor = dialog.Color() | 0xFF000000u;
        return true;
    };
    return services;
}

// FSampleOptions starts as a copy of the defaults, so SampleOptions() and the first sample dialog
// always have options to read.
TTileGenPart::TTileGenPart(IWindowHost& AHost)
    : TWindowPart(AHost), FSampleOptions(std::make_shared<TSampleTilesetOptions>(TSampleTilesetOptions::Default()))
{
}

TTileGenPart::~TTileGenPart() = default;

void TTileGenPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActTilesFromPieces", [this] { ActGenerateTiles(); });
    ACommands.emplace("ActTransformedCopy", [this] { ActCopyTransformed(); });
    ACommands.emplace("ActImportRpgMaker", [this] { ActImportRpgMaker(); });
    ACommands.emplace("ActProceduralTerrain", [this] { ActGenerateTerrain(); });
    ACommands.emplace("ActNewFromSample", [this] { ActTilesetFromSample(); });
}

// PrepareCommand runs before the generation. Any std::exception thrown by AGenerate is shown
// through ShowError and becomes false. Callers therefore only report a status or move the current
// tile after a generation that did not throw.
bool TTileGenPart::RunTileGeneration(const std::function<void()>& AGenerate)
{
    FHost.PrepareCommand();
    try {
        AGenerate();
    } catch (const std::exception& error) {
        FHost.ShowError(error.what());
        return false;
    }
    return true;
}

void TTileGenPart::ActGenerateTiles()
{
    TToolContext* context = FHost.Context();
    // A tileset document and a chosen terrain set are required; a negative TerrainSet means none
    // is chosen, and no dialog is shown.
    if (!FHost.Document() || !FHost.Document()->IsTileset() || !context || context->TerrainSet() < 0) return;
    bool replace = false;
    if (!ShowGenerateTilesDialog(FHost.DialogOwner(), FHost.Theme(), replace)) return;
    const int32_t set = context->TerrainSet();
    int32_t count = 0;
    // count is captured by reference and filled inside the lambda, so the status line only appears
    // when GenerateTiles returned without throwing.
    if (RunTileGeneration([&] { count = TTileOps(*FHost.Document(), *FHost.History()).GenerateTiles(set, replace); }))
        FHost.SetStatusMessage(TranslateFmt("Tile generate: %d", count));
}

void TTileGenPart::ActCopyTransformed()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset()) return;
    const TSheetLayout sheet = FHost.Document()->Sheet();
    // The dialog may change source, target and transform. The transform comes back as a plain int
    // and is cast to TTileTransform before the copy.
    TPoint source = TransformedCopySource(FHost.CurrentTile());
    TPoint target = TransformedCopyTarget(*FHost.Document(), source);
    int32_t transform = 0;
    // The active identity is taken before the modal dialog. StillActive is checked again after
    // every modal step, and the command ends without an edit when that check fails.
    const uint64_t identity = ActiveIdentity();
    if (!ShowTransformedCopyDialog(FHost.DialogOwner(), FHost.Theme(), sheet.Columns, sheet.Rows,
                                   sheet.CellWidth == sheet.CellHeight, source, target, transform) ||
        !StillActive(identity))
        return;
    // A target picked by hand that is a later frame or a tile in use is replaced only when the
    // user says so; keeping it is the preselected answer. Turning a tile in place replaces none.
    FHost.PrepareCommand();
    // A copy onto its own cell asks nothing. Otherwise an empty question means the target needs no
    // confirmation. A refusal, a missing tool context or a failed StillActive check all end the
    // command.
    if (target != source) {
        const std::string question = TileTargetQuestion(*FHost.Document(), target);
        if (!question.empty() &&
            (!FHost.Context() || !FHost.Context()->Ask(Translate("Copia trasformata"), question) || !StillActive(identity)))
            return;
    }
    const auto kind = static_cast<TTileTransform>(transform);
    if (!RunTileGeneration([&] { TTileOps(*FHost.Document(), *FHost.History()).CopyTransformed(source, target, kind); })) return;
    // Only a copy that did not throw makes the target the current tile.
    FHost.SetCurrentTile(target);
}

void TTileGenPart::ActImportRpgMaker()
{
    TFormRpgMakerImport form(FHost.DialogOwner(), FHost.Theme(), "");
    // The import window is handed the files of the open tabs and runs modally; its result is not
    // used here.
    form.SetOpenFiles(OpenTabFiles(FHost.Sessions()));
    form.exec();
}

void TTileGenPart::ActGenerateTerrain()
{
    TToolContext* context = FHost.Context();
    if (!FHost.Document() || !FHost.History() || !context || !FHost.Document()->IsTileset()) return;
    FHost.PrepareCommand();
    // The last confirmed parameters, or default ones before the first run. InitialTerrainGenParams
    // also gets whether the generator was used and the document.
    const TTerrainGenParams remembered = FTerrainGenParams ? *FTerrainGenParams : TTerrainGenParams{};
    TTerrainGenParams params = InitialTerrainGenParams(FTerrainGenUsed, remembered, *FHost.Document());
    TTileTemplate tileTemplate = DefaultTerrainTemplate(FHost.Document()->Tileset());
    std::string name = DefaultTerrainName(FHost.Document()->Tileset(), params);
    // The document's identity is recorded before the dialog, so a generation is skipped if another
    // document became active meanwhile.
    const uint64_t identity = FHost.Document()->Identity();
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const auto pickColor = [theme](QWidget* AOwner, const std::string& ATitle, TAlphaColor& AColor, int32_t ABits) {
        TFormColorEdit dialog(AOwner, theme, ATitle, AColor, "", ABits);
        if (dialog.exec() != QDialog::Accepted) return false;
        AColor = dialog.Color();
        return true;
    };
    {
        // The dialog lives in its own block, so it is destroyed before the generation starts.
        TFormTerrainGen dialog(FHost.DialogOwner(), theme, *FHost.Document(), tileTemplate, name, params, pickColor);
        if (dialog.exec() != QDialog::Accepted) return;
        params = dialog.GetParams();
        tileTemplate = dialog.GetTemplate();
        name = dialog.GetTerrainName();
    }
    // Remembered before the generation runs, so a refusal keeps what the user confirmed.
    FTerrainGenParams = std::make_shared<TTerrainGenParams>(params);
    FTerrainGenUsed = true;
    if (!FHost.Document() || FHost.Document()->Identity() != identity) return;
    try {
        // Only ESpriteError is caught and shown; other exceptions leave this method.
        GenerateTerrain(*FHost.Document(), *FHost.History(), FHost.Context()->LayerIndex(), tileTemplate, name, params,
                        Translate("Genera terreno"));
        FHost.SetStatusMessage(TerrainGeneratedStatus(params));
    } catch (const ESpriteError& error) {
        FHost.ShowError(error.what());
    }
}

void TTileGenPart::ActTilesetFromSample()
{
    const std::string file =
        ChooseOpenFile(FHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), FHost.DefaultDialogFolder());
    if (file.empty()) return;
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    std::unique_ptr<TFormFromSample> dialog;
    try {
        // Building the dialog reads the picture, and a throw there is reported with the translated
        // prefix.
        dialog = std::make_unique<TFormFromSample>(FHost.DialogOwner(), theme, file, *FSampleOptions, FromSampleServices(theme));
    } catch (const std::exception& error) {
        FHost.ShowError(Translate("Impossibile leggere il campione: ") + error.what());
        return;
    }
    if (dialog->exec() != QDialog::Accepted) return;
    *FSampleOptions = dialog->Options();
    std::string error;
    std::unique_ptr<TSpriteDocument> document = dialog->BuildDocument(error);
    // The dialog is destroyed before the error is shown or the new document opens.
    dialog.reset();
    if (!document) {
        FHost.ShowError(error);
        return;
    }
    // The new document opens unsaved, with an empty file name.
    FHost.OpenUnsavedDocument(std::move(document), "");
    FHost.SetStatusMessage(TranslateFmt("Tileset creato dal campione %s", std::filesystem::path(file).filename().string()));
}

} // namespace qm
