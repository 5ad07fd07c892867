// Tile generation in the current tileset (tiles from the drawn pieces, a turned or mirrored copy
// of a tile) and the window that imports RPG Maker tileset sheets.

#include "mainwindow/UFormMain.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tilegen/UTileCommandRules.h"
#include "tilegen/UTileOps.h"
#include "tilemaps/ui/UFormRpgMakerImport.h"
#include "tilemaps/ui/UTileDialogs.h"
#include "tools/UToolContext.h"

namespace qm {

// Binds the menu action names to the tile generation commands. Each handler captures this, so the
// map must not outlive the window.
std::unordered_map<std::string, std::function<void()>> TFormMain::TileGenMenuCommands()
{
    return {
        {"ActTilesFromPieces", [this] { ActGenerateTiles(); }},
        {"ActTransformedCopy", [this] { ActCopyTransformed(); }},
        {"ActImportRpgMaker", [this] { ActImportRpgMaker(); }},
    };
}

// Floating pixels are committed and the tool's edit is cancelled first, so the generation reads
// settled pixels. An exception from AGenerate is shown as an error and gives false, which callers
// use to skip their status text or tile change.
bool TFormMain::RunTileGeneration(const std::function<void()>& AGenerate)
{
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    try {
        AGenerate();
    } catch (const std::exception& error) {
        ShowError(error.what());
        return false;
    }
    return true;
}

void TFormMain::ActGenerateTiles()
{
    // Needs a tileset document, a tool context and a chosen terrain set (index 0 or above).
    // Otherwise the command does nothing.
    if (!FDocument || !FDocument->IsTileset() || !FContext || FContext->TerrainSet() < 0) return;
    bool replace = false;
    if (!ShowGenerateTilesDialog(this, FTheme, replace)) return;
    const int32_t set = FContext->TerrainSet();
    int32_t count = 0;
    // count is only set inside the lambda, and it is reported only when the generation did not
    // throw.
    if (RunTileGeneration([&] { count = TTileOps(*FDocument, *FHistory).GenerateTiles(set, replace); }))
        SetStatusMessage(TranslateFmt("Tile generate: %d", count));
}

void TFormMain::ActCopyTransformed()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    const TSheetLayout& sheet = FDocument->Sheet();
    // The proposed source and target are only the dialog's starting values; the dialog can change
    // both, along with transform.
    TPoint source = TransformedCopySource(CurrentTile());
    TPoint target = TransformedCopyTarget(source, sheet.Columns);
    int32_t transform = 0;
    if (!ShowTransformedCopyDialog(this, FTheme, sheet.Columns, sheet.Rows, sheet.CellWidth == sheet.CellHeight, source,
                                   target, transform))
        return;
    // The dialog's integer is cast straight to TTileTransform, so the dialog's choices must follow
    // that enum's order.
    const auto kind = static_cast<TTileTransform>(transform);
    if (!RunTileGeneration([&] { TTileOps(*FDocument, *FHistory).CopyTransformed(source, target, kind); })) return;
    // The current tile moves to the target only after the copy succeeded.
    SetCurrentTile(target);
}

void TFormMain::ActImportRpgMaker()
{
    TFormRpgMakerImport form(this, FTheme, "");
    form.exec();
}

} // namespace qm
