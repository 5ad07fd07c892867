// The game-data coordinate editor in the main window, the layer parallax dialog and the
// parallax preview with a seam marked.

#include "tests/screenshots/ScreenshotWindows.h"

#include <QApplication>
#include <QDialog>

#include "export/ui/UFormParallax.h"
#include "export/ui/UFormParallaxPreview.h"
#include "mainwindow/UFormMain.h"
#include "model/ULayerRecords.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "operations/UDefaultPalette.h"
#include "tools/UToolContext.h"

namespace qm {
namespace {

// Runs five passes of the event loop so that work queued during one pass, such as layouts and
// repaints, also gets processed before the caller grabs or closes anything.
void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Opens a 48 x 48 animation in the main window with a hitbox and a "mano" point on frame 0,
// selects the box, fits it to the window and grabs the whole window. It then closes the tab again
// and returns only the grabbed picture.
std::unique_ptr<QWidget> DataEditor(TFormMain& AMain)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 48, 48);
    BuildDefaultPalette(document->Palette());
    document->Cel(0, 0).FillRect({12, 8, 36, 44}, 5);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hitbox", TFrameDataKind::Box, 3));
    types.Add(TFrameDataType::Create("mano", TFrameDataKind::Point, 1));
    document->SetFrameDataTypes(types);
    TFrameData data;
    // The box covers exactly the rectangle filled in colour 5, so the shot shows the hitbox
    // framing the figure.
    data.AddBox("hitbox", {12, 8, 36, 44});
    data.SetPoint("mano", {34, 24});
    document->SetFrameData(0, data);
    AMain.OpenDocument(std::move(document), "");
    Settle();
    // Set only after the new tab has settled; box index 0 is the single hitbox added to frame 0.
    AMain.Context()->SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 0));
    AMain.ActFitToWindow();
    Settle();
    // Grabbed before the tab is closed, since the returned widget only holds this picture.
    QPixmap picture = AMain.grab();
    AMain.ActCloseTab();
    Settle();
    return std::make_unique<TPictureWidget>(picture);
}

// A 96 x 48 landscape: a still sky, far hills at 40 % that repeat and join, and clouds at 70 %
// that repeat but whose right edge misses a few rows.
std::unique_ptr<TSpriteDocument> Landscape()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 96, 48);
    BuildDefaultPalette(document->Palette());
    TLayerParallax sky = TLayerParallax::Default();
    sky.FactorX = 0;
    document->GetLayer(0).SetName("Cielo");
    document->GetLayer(0).SetParallax(sky);
    document->Cel(0, 0).FillRect({0, 0, 96, 48}, 12);
    TLayerParallax hills = TLayerParallax::Default();
    hills.FactorX = 40;
    hills.RepeatX = true;
    document->AddLayer("Colline", 1).SetParallax(hills);
    for (int32_t x = 0; x < 96; ++x) {
        // Gives a ridge between rows 30 and 38 that repeats every 48 columns. For example, x=0
        // gives 30, x=23 gives 37, x=24 gives 38 and x=47 gives 30 again. Column 95 gives 30 like
        // column 0, so the repeated hills join.
        const int32_t top = 30 + (x % 48 < 24 ? x % 24 : 24 - x % 24) / 3;
        document->Cel(1, 0).FillRect({x, top, x + 1, 48}, 7);
    }
    TLayerParallax clouds = TLayerParallax::Default();
    clouds.FactorX = 70;
    clouds.RepeatX = true;
    clouds.AutoX = 6;
    document->AddLayer("Nuvole", 2).SetParallax(clouds);
    // The cloud touching the right edge covers rows 10 to 12, while the one at the left edge
    // covers rows 8 to 13. Where the layer repeats, rows 8, 9 and 13 do not meet.
    document->Cel(2, 0).FillRect({0, 8, 20, 14}, 1);
    document->Cel(2, 0).FillRect({70, 10, 96, 13}, 1);
    return document;
}

std::unique_ptr<QWidget> ParallaxPreview(TFormMain& AMain)
{
    // Kept in a static rather than a local, because the preview is built on this document and must
    // not see it destroyed when the function returns. Each call replaces the previous landscape.
    static std::unique_ptr<TSpriteDocument> document;
    document = Landscape();
    auto preview = std::make_unique<TFormParallaxPreview>(nullptr, AMain.Theme(), *document, 0);
    return preview;
}

const TScreenshotRegistrar registrar({
    {"main-window-data-editor", DataEditor},
    {"dialog-parallax",
     [](TFormMain& AMain) {
         // The same settings as the hills layer of Landscape, so the dialog opens on a 40 % factor
         // that repeats.
         TLayerParallax parallax = TLayerParallax::Default();
         parallax.FactorX = 40;
         parallax.RepeatX = true;
         return std::unique_ptr<QWidget>(CreateParallaxDialog(nullptr, AMain.Theme(), "Colline", parallax));
     }},
    {"window-parallax-preview", ParallaxPreview},
});

} // namespace
} // namespace qm
