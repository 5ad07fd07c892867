// A new tileset document made from a sample picture, through the from-sample dialog.

#include "mainwindow/UFormMain.h"
#include "mainwindow/UFromSampleServices.h"

#include <filesystem>

#include "export/UTileMapRender.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/ui/UFormColorEdit.h"
#include "shell/ui/UFileDialogs.h"
#include "tilegen/USampleTileset.h"
#include "tilegen/ui/UFormFromSample.h"

namespace qm {

// What the dialog uses of the floors above its own: the tile-map picture and the colour dialog.
TFromSampleServices FromSampleServices(const IThemePtr& ATheme)
{
    TFromSampleServices services;
    // The map picture is produced by RenderTileMap from the document passed in.
    services.RenderMap = [](const TSpriteDocument& ADocument) { return RenderTileMap(ADocument); };
    services.PickColor = [ATheme](QWidget* AOwner, const std::string& ATitle, TAlphaColor& AColor) {
        TFormColorEdit dialog(AOwner, ATheme, ATitle, AColor, "", 8);
        if (dialog.exec() != QDialog::Accepted) return false;
        // Setting the top byte makes the picked colour fully opaque: 0x00336699 becomes
        // 0xFF336699.
        AColor = dialog.Color() | 0xFF000000u;
        return true;
    };
    return services;
}

std::unordered_map<std::string, std::function<void()>> TFormMain::FromSampleMenuCommands()
{
    // The options are created once and shared, so choices made in the dialog carry over to the
    // next use.
    if (!FSampleOptions) FSampleOptions = std::make_shared<TSampleTilesetOptions>(TSampleTilesetOptions::Default());
    return {{"ActNewFromSample", [this] { ActTilesetFromSample(); }}};
}

void TFormMain::ActTilesetFromSample()
{
    const std::string file = ChooseOpenFile(this, Translate("Immagine PNG (*.png)|*.png"), DefaultDialogFolder());
    if (file.empty()) return;
    std::unique_ptr<TFormFromSample> dialog;
    try {
        // The dialog reads the sample when it is built and may throw. The error is shown, and no
        // dialog opens.
        dialog = std::make_unique<TFormFromSample>(this, FTheme, file, *FSampleOptions, FromSampleServices(FTheme));
    } catch (const std::exception& error) {
        ShowError(Translate("Impossibile leggere il campione: ") + error.what());
        return;
    }
    if (dialog->exec() != QDialog::Accepted) return;
    *FSampleOptions = dialog->Options();
    std::string error;
    std::unique_ptr<TSpriteDocument> document = dialog->BuildDocument(error);
    // The dialog is destroyed before the document is opened or an error is shown.
    dialog.reset();
    if (!document) {
        ShowError(error);
        return;
    }
    OpenDocument(std::move(document), "");
    SetStatusMessage(TranslateFmt("Tileset creato dal campione %s", std::filesystem::path(file).filename().string()));
}

} // namespace qm
