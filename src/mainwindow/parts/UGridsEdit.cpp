/*
 * Gives the window's parts one entry point for swapping the active document's grid settings.
 * Nothing happens when the document, history or settings are missing or the settings equal the
 * current ones; otherwise the change runs through the host.
 */
#include "mainwindow/parts/UGridsEdit.h"

#include "mainwindow/UWindowHost.h"
#include "model/UGridSettings.h"
#include "model/UGridsCommand.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"

namespace qm {

void ReplaceGrids(IWindowHost& AHost, std::unique_ptr<TGridSettings> ASettings, const std::string& ADescription)
{
    TSpriteDocument* document = AHost.Document();
    THistory* history = AHost.History();
    if (!document || !history || !ASettings) return;
    if (ASettings->SameAs(&document->Grids())) return;
    AHost.RunDocumentCommand([&] {
        history->Execute(std::make_unique<TGridsCommand>(*document, std::move(ASettings), ADescription));
    });
}

} // namespace qm
