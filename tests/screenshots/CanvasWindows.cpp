// The pixel canvas showing a small sample sprite at zoom 1, 4 and 16 (the pixel grid shows
// from zoom 8).

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

#include <array>

namespace qm {

namespace {

// A 16 x 16 potion bottle: outline, glass with a translucent highlight, red liquid, cork.
constexpr std::array<const char*, 16> kSprite{
    "................", "......4444......", "......4554......", ".....111111.....",
    "......1..1......", "......1..1......", ".....1....1.....", "....1.66...1....",
    "...1..6.....1...", "...12222222.1...", "...122222222l...", "...122322222l...",
    "...122222222l...", "....12222221....", ".....111111.....", "................"};

// Owns a one-cel sprite document, its history and tool context, plus a canvas view child that
// fills the widget. The destructor detaches the view from them so the view holds no pointers into
// members that are destroyed first.
class TCanvasSample : public QWidget {
public:
    TCanvasSample(TFormMain& AMain, int32_t AZoom, int AWidth, int AHeight)
        : FDoc(TDocumentKind::Static, 16, 16), FHistory(16 << 20), FContext(&FHistory)
    {
        // The sprite letters become indices 1 to 7 below; these seven colours are added with empty
        // names.
        for (TAlphaColor c : {0xFF2B2137u, 0xFFC8323Cu, 0xFFFFA0A0u, 0xFF8B5A2Bu, 0xFFB07A45u, 0x70FFFFFFu, 0xFF5A4A6Eu})
            FDoc.Palette().Add(c, "");
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const char c = kSprite[static_cast<size_t>(y)][x];
                // '1' to '6' give indices 1 to 6 by subtracting '0', so '4' gives 4. 'l' gives 7,
                // and any other character, such as '.', gives 0.
                const uint8_t index = c == 'l' ? 7 : (c >= '1' && c <= '6' ? static_cast<uint8_t>(c - '0') : 0);
                FDoc.Cel(0, 0).SetPixel(x, y, index);
            }
        // The context gets the document before the view receives the context and the document.
        FContext.SetDocument(&FDoc);
        resize(AWidth, AHeight);
        FView = new TPixelCanvasView(this);
        FView->resize(AWidth, AHeight);
        FView->SetTheme(AMain.Theme());
        FView->SetContext(&FContext);
        FView->SetDocument(&FDoc);
        // Centred; the zoom counts device pixels, so the origin does as well.
        const double scale = FView->SceneScale();
        FView->SetViewport(AZoom, {static_cast<float>((AWidth * scale - 16 * AZoom) / 2),
                                   static_cast<float>((AHeight * scale - 16 * AZoom) / 2)});
    }
    // The view is a Qt child of this widget. QWidget's destructor deletes it only after FContext,
    // FHistory and FDoc are gone, so the links are cleared here first, in reverse order of setup.
    ~TCanvasSample() override
    {
        FView->SetDocument(nullptr);
        FView->SetContext(nullptr);
        FContext.SetDocument(nullptr);
    }

private:
    // Members are initialised in declaration order, so FHistory must come before FContext, whose
    // constructor takes &FHistory.
    TSpriteDocument FDoc;
    THistory FHistory;
    TToolContext FContext;
    // Owned through its Qt parent, not by this class.
    TPixelCanvasView* FView = nullptr;
};

// The zoom and size are captured by value, so each call of the returned factory builds a fresh
// TCanvasSample.
std::function<std::unique_ptr<QWidget>(TFormMain&)> CanvasAt(int32_t AZoom, int AWidth, int AHeight)
{
    return [=](TFormMain& AMain) -> std::unique_ptr<QWidget> {
        return std::make_unique<TCanvasSample>(AMain, AZoom, AWidth, AHeight);
    };
}

// Each zoom gets a widget large enough for the 16 x 16 sprite scaled up: 16 x 16 = 256 device
// pixels still fits 400 x 320 at scale 1.
const TScreenshotRegistrar registrar({
    {"canvas-zoom-1", CanvasAt(1, 120, 90)},
    {"canvas-zoom-4", CanvasAt(4, 200, 150)},
    {"canvas-zoom-16", CanvasAt(16, 400, 320)},
});

} // namespace

} // namespace qm
