// The sheet import and export dialogs, and the main window with a sheet, a tileset, an
// isometric picture and a font: the commands, panels, toolbox and size text each kind brings.

#include "tests/screenshots/ScreenshotWindows.h"

#include "export/ui/UFormSheetDocumentExport.h"
#include "files/ui/UFormSheetImport.h"
#include "mainwindow/UFormMain.h"
#include "model/UGridSettings.h"
#include "model/USpriteDocument.h"
#include "operations/UNewDocument.h"

#include <QApplication>

namespace qm {

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A sheet of 4 x 2 cells of 16 pixels (a tileset: 12 x 4, the template's atlas), the first eight cells each holding a
// small coloured figure.
std::unique_ptr<TSpriteDocument> Document(bool ASheet, bool ATileset, bool AFont, bool AIso)
{
    TNewDocumentRequest request;
    request.Width = 64;
    request.Height = 32;
    request.IsSheet = ASheet;
    request.IsTileset = ATileset;
    request.IsFont = AFont;
    if (AFont) request.CodePoints = {65, 66, 67, 68, 69, 70, 71, 72};
    request.Layout = TSheetLayout::Create(16, 16, 4, 2, 0, 0);
    if (ATileset) {
        // Room for every tile of the terrain template the new tileset starts from.
        request.Width = 192;
        request.Height = 64;
        request.Layout = TSheetLayout::Create(16, 16, 12, 4, 0, 0);
    }
    auto document = BuildNewDocument(request, nullptr);
    for (int32_t cell = 0; cell < 8; ++cell) {
        const int32_t left = (cell % 4) * 16, top = (cell / 4) * 16;
        for (int32_t y = 3; y < 13; ++y)
            for (int32_t x = 4; x < 12; ++x)
                if ((x - 8) * (x - 8) + (y - 8 - cell % 2) * (y - 8 - cell % 2) < 16 + cell)
                    document->Cel(0, 0).SetPixel(left + x, top + y, static_cast<uint8_t>(2 + cell % 6));
    }
    if (AIso) {
        TGridSettings grids = document->Grids();
        grids.IsoEnabled = true;
        document->SetGrids(grids);
    }
    return document;
}

std::unique_ptr<QWidget> MainWith(TFormMain& AMain, std::unique_ptr<TSpriteDocument> ADocument)
{
    AMain.OpenDocument(std::move(ADocument), "");
    Settle();
    auto picture = std::make_unique<TPictureWidget>(AMain.grab());
    AMain.ActCloseTab();
    Settle();
    return picture;
}

} // namespace

static const TScreenshotRegistrar registrar({
    {"sheet-import",
     [](TFormMain& AMain) { return std::make_unique<TFormSheetImport>(nullptr, AMain.Theme(), 96, 64, false); }},
    {"sheet-open-png",
     [](TFormMain& AMain) { return std::make_unique<TFormSheetImport>(nullptr, AMain.Theme(), 100, 70, true); }},
    {"sheet-document-export",
     [](TFormMain& AMain) { return std::make_unique<TFormSheetDocumentExport>(nullptr, AMain.Theme()); }},
    {"main-window-sheet", [](TFormMain& AMain) { return MainWith(AMain, Document(true, false, false, false)); }},
    {"main-window-tileset-kind", [](TFormMain& AMain) { return MainWith(AMain, Document(true, true, false, false)); }},
    {"main-window-isometric", [](TFormMain& AMain) { return MainWith(AMain, Document(false, false, false, true)); }},
    {"main-window-font", [](TFormMain& AMain) { return MainWith(AMain, Document(true, false, true, false)); }},
});

} // namespace qm
