// The view commands' windows: the isometric bar under the menu bar with a document on the
// isometric grid (and the whole window with one on a 1024-pixel screen in each language), the
// axis position question, and a document larger than the view fitted at a reduced level with the
// whole of it in the preview.

#include "tests/screenshots/NarrowWindow.h"
#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormAxisPosition.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UIsometricPart.h"
#include "tests/support/WindowParts.h"
#include "model/UGridSettings.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>

namespace qm {

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The window's upper part, where the bars are, with the active document on the isometric grid.
std::unique_ptr<QWidget> IsometricBar(TFormMain& AMain)
{
    if (!AMain.Document()) return nullptr;
    auto settings = AMain.Document()->Grids().Clone();
    settings->IsoEnabled = true;
    settings->Iso.OriginX = AMain.Document()->Width() / 2;
    test::PartOf<TIsometricPart>(AMain).ApplyGrids(std::move(settings), "iso");
    AMain.Context()->SetIsoLevel(2);
    AMain.Context()->SetFaceColor(TIsoPlane::Right, 0);
    test::PartOf<TIsometricPart>(AMain).UpdateIsoPanel();
    Settle();
    const QPixmap whole = AMain.grab();
    const qreal ratio = whole.devicePixelRatio();
    QPixmap top = whole.copy(QRect(QPoint(0, 0), QSize(whole.width(), static_cast<int>(220 * ratio))));
    top.setDevicePixelRatio(ratio);
    AMain.History()->Undo();
    test::PartOf<TIsometricPart>(AMain).UpdateIsoPanel();
    Settle();
    return std::make_unique<TPictureWidget>(top);
}

// An isometric document on a 1024 x 768 screen: the isometric row takes the lines it needs,
// each control whole.
std::unique_ptr<QWidget> NarrowIsometricWindow(TFormMain& AMain, const std::string& ALanguage)
{
    return NarrowMainWindow(
        AMain, ALanguage,
        [&] {
            auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 64, 64);
            BuildDefaultPalette(doc->Palette());
            auto grids = doc->Grids().Clone();
            grids->IsoEnabled = true;
            grids->Iso.OriginX = 32;
            doc->SetGrids(*grids);
            doc->Cel(0, 0).FillRect({24, 24, 40, 40}, 11);
            AMain.OpenDocument(std::move(doc), "");
            Settle();
            AMain.Context()->SetIsoLevel(2);
        },
        [&] { AMain.ActCloseTab(); }, 768);
}

// A 2048 x 2048 map-like picture fitted in the window at a reduced level.
std::unique_ptr<QWidget> LargeDocument(TFormMain& AMain)
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 2048, 2048);
    BuildDefaultPalette(doc->Palette());
    TPixelBuffer& cel = doc->Cel(0, 0);
    for (int32_t y = 0; y < 2048; ++y)
        for (int32_t x = 0; x < 2048; ++x) {
            const int32_t cx = x / 128, cy = y / 128;
            uint8_t index = (cx + cy) % 2 == 0 ? 10 : 11;
            if (x < 24 || y < 24 || x >= 2024 || y >= 2024) index = 1;
            if ((x - 1024) * (x - 1024) + (y - 1024) * (y - 1024) < 300 * 300) index = 5;
            cel.SetPixel(x, y, index);
        }
    AMain.OpenDocument(std::move(doc), "");
    Settle();
    AMain.ActFitToWindow();
    Settle();
    QPixmap picture = AMain.grab();
    AMain.ActCloseTab();
    Settle();
    return std::make_unique<TPictureWidget>(picture);
}

const TScreenshotRegistrar registrar({
    {"main-window-1024-isometric-it", [](TFormMain& AMain) { return NarrowIsometricWindow(AMain, "it"); }},
    {"main-window-1024-isometric-en", [](TFormMain& AMain) { return NarrowIsometricWindow(AMain, "en"); }},
    {"main-window-1024-isometric-de", [](TFormMain& AMain) { return NarrowIsometricWindow(AMain, "de"); }},
    {"main-window-1024-isometric-es", [](TFormMain& AMain) { return NarrowIsometricWindow(AMain, "es"); }},
    {"main-window-1024-isometric-fr", [](TFormMain& AMain) { return NarrowIsometricWindow(AMain, "fr"); }},
    {"main-window-isometric-bar", IsometricBar},
    {"dialog-axis-position",
     [](TFormMain& AMain) {
         return std::unique_ptr<QWidget>(
             CreateAxisPositionForm(nullptr, AMain.Theme(), AMain.Context() ? AMain.Context()->AxisX2() : 33, 16));
     }},
    {"main-window-large-document", LargeDocument},
});

} // namespace

} // namespace qm
