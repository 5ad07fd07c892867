// Procedural terrain: the Tileset menu's "Terreno procedurale…" opens the generator dialog with
// the settings last confirmed and paints the terrain into the active tileset as one undo step.

#include "mainwindow/UFormMain.h"

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/ui/UFormColorEdit.h"
#include "tilegen/UTerrainGenDialog.h"
#include "tilegen/UTerrainGenOps.h"
#include "tilegen/ui/UFormTerrainGen.h"
#include "tools/UToolContext.h"

namespace qm {

std::unordered_map<std::string, std::function<void()>> TFormMain::TerrainGenMenuCommands()
{
    return {{"ActProceduralTerrain", [this] { ActGenerateTerrain(); }}};
}

void TFormMain::ActGenerateTerrain()
{
    if (!FDocument || !FHistory || !FContext || !FDocument->IsTileset()) return;
    CommitFloating();
    FContext->CancelEdit();
    const TTerrainGenParams remembered = FTerrainGenParams ? *FTerrainGenParams : TTerrainGenParams{};
    TTerrainGenParams params = InitialTerrainGenParams(FTerrainGenUsed, remembered, *FDocument);
    TTileTemplate tileTemplate = DefaultTerrainTemplate(FDocument->Tileset());
    std::string name = DefaultTerrainName(FDocument->Tileset(), params);
    const uint64_t identity = FDocument->Identity();
    const auto pickColor = [this](QWidget* AOwner, const std::string& ATitle, TAlphaColor& AColor, int32_t ABits) {
        TFormColorEdit dialog(AOwner, FTheme, ATitle, AColor, "", ABits);
        if (dialog.exec() != QDialog::Accepted) return false;
        AColor = dialog.Color();
        return true;
    };
    {
        TFormTerrainGen dialog(this, FTheme, *FDocument, tileTemplate, name, params, pickColor);
        if (dialog.exec() != QDialog::Accepted) return;
        params = dialog.GetParams();
        tileTemplate = dialog.GetTemplate();
        name = dialog.GetTerrainName();
    }
    // Remembered before the generation runs, so a refusal keeps what the user confirmed.
    FTerrainGenParams = std::make_shared<TTerrainGenParams>(params);
    FTerrainGenUsed = true;
    if (!FDocument || FDocument->Identity() != identity) return;
    try {
        GenerateTerrain(*FDocument, *FHistory, FContext->LayerIndex(), tileTemplate, name, params,
                        Translate("Genera terreno"));
        SetStatusMessage(TerrainGeneratedStatus(params));
    } catch (const ESpriteError& error) {
        ShowError(error.what());
    }
}

} // namespace qm
