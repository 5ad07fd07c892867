// The pixel canvas with its editing overlays: rulers and guides at zoom 1, 4 and 8, a selection,
// a floating paste with its outline, frame-data boxes and points (labelled at zoom 8), symmetry
// axes with the brush footprint and its mirrors, a measuring line with its labels and a pivot.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "model/UFrameData.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UPencilTool.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

#include <cmath>

namespace qm {

namespace {

// The registrar fills this positionally, so field order matters: Zoom, Width, Height, Focus, then
// the six flags in the order shown.
struct TGuideScene {
    int32_t Zoom = 4;
    int Width = 320;
    int Height = 240;
    TPoint Focus{20, 15};  // document pixel shown at the control's centre
    bool Selection = false;
    bool Floating = false;
    bool FrameData = false;
    bool Symmetry = false;
    bool Measure = false;
    bool Pivot = false;
};

// A 40 x 30 landscape: sky, a sun, hills and a small house.
void PaintLandscape(TSpriteDocument& ADoc)
{
    // Seven colours, for the cel indices 1 to 7 used below.
    for (TAlphaColor c : {0xFF9BD4F5u, 0xFFFFD34Du, 0xFF4E9A3Cu, 0xFF356B2Au, 0xFFB5533Cu, 0xFF6B3A2Au, 0xFFF2E8C9u})
        ADoc.Palette().Add(c, "");
    TPixelBuffer& cel = ADoc.Cel(0, 0);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            uint8_t index = 1;
            // The hill's top follows a sine between rows 14 and 20; pixels at least 6 rows below
            // it use the darker index 4.
            const double hill = 17 + 3 * std::sin(x / 6.0);
            if (y >= hill) index = y >= hill + 6 ? 4 : 3;
            // The sun is a small disc around (31, 6), with squared radius 10.
            if ((x - 31) * (x - 31) + (y - 6) * (y - 6) <= 10) index = 2;
            // The house wall is 10 x 8, covering x 8 to 17 and y 15 to 22.
            if (x >= 8 && x < 18 && y >= 15 && y < 23) index = 7;
            // The roof narrows by one pixel on each side per row going up: row 14 spans x 7 to 18
            // and row 10 spans x 11 to 14.
            if (y >= 10 && y < 15 && x >= 7 + (y < 15 ? 14 - y : 0) && x < 19 - (y < 15 ? 14 - y : 0)) index = 5;
            // The door is 2 x 4, drawn over the wall.
            if (x >= 12 && x < 14 && y >= 19 && y < 23) index = 6;
            cel.SetPixel(x, y, index);
        }
}

class TGuideCanvas : public QWidget {
public:
    TGuideCanvas(TFormMain& AMain, const TGuideScene& AScene)
        : FDoc(TDocumentKind::Animation, 40, 30), FHistory(16 << 20), FContext(&FHistory)
    {
        PaintLandscape(FDoc);
        TGridSettings grids = FDoc.Grids();
        // Three guides, at positions 8, 23 and 30, shown in every scene.
        grids.Guides = {TGuide::Create(true, 8), TGuide::Create(false, 23), TGuide::Create(true, 30)};
        FDoc.SetGrids(grids);
        if (AScene.Selection) {
            TSelection selection(40, 30);
            selection.SelectRect({6, 9, 20, 24});
            // Clearing two pixels on the rectangle's top row gives the selection outline notches
            // instead of a plain box.
            selection.SetPixel(19, 9, false);
            selection.SetPixel(6, 9, false);
            FDoc.SetSelection(selection);
        }
        if (AScene.FrameData) {
            TFrameDataTypes types;
            // Three frame-data types, two boxes and one point; the data below uses each of them
            // once.
            types.Add(TFrameDataType::Create("corpo", TFrameDataKind::Box, 0));
            types.Add(TFrameDataType::Create("colpo", TFrameDataKind::Box, 3));
            types.Add(TFrameDataType::Create("mano", TFrameDataKind::Point, 1));
            FDoc.SetFrameDataTypes(types);
            TFrameData data;
            data.AddBox("corpo", {8, 10, 18, 23});
            data.AddBox("colpo", {22, 14, 30, 20});
            data.SetPoint("mano", {21, 17});
            FDoc.SetFrameData(0, data);
        }
        FContext.SetDocument(&FDoc);
        FContext.SetPrimaryIndex(2);
        // Selects box 1 so one box is drawn in its selected state.
        if (AScene.FrameData) FContext.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 1));
        if (AScene.Symmetry) {
            FContext.SetSymmetry(TSymmetryMode::Both);
            FContext.SetAxisX2(40);
            FContext.SetAxisY2(31);
        }
        if (AScene.Measure) FContext.SetOverlayLine({24, 20}, {33, 14});
        if (AScene.Pivot) FContext.SetPivot(27, 13);

        // The host and the view get the same size, so the view fills the screenshot.
        resize(AScene.Width, AScene.Height);
        FView = new TPixelCanvasView(this);
        FView->resize(AScene.Width, AScene.Height);
        FView->SetTheme(AMain.Theme());
        FView->SetContext(&FContext);
        FView->SetDocument(&FDoc);
        FView->SetShowRulers(true);
        FView->SetShowGuides(true);
        const double scale = FView->SceneScale();
        // Places document pixel Focus at the control's centre. At zoom 4 in 320 x 240 with scale 1
        // and focus (20, 15), x = floor(160 − 20.5 × 4) = 78 and y = floor(120 − 15.5 × 4) = 58;
        // flooring keeps the offset whole.
        FView->SetViewport(AScene.Zoom,
                           {static_cast<float>(std::floor(AScene.Width * scale / 2 - (AScene.Focus.X + 0.5) * AScene.Zoom)),
                            static_cast<float>(std::floor(AScene.Height * scale / 2 - (AScene.Focus.Y + 0.5) * AScene.Zoom))});
        if (AScene.Floating) {
            // A pasted 6 x 5 sign floating over the hill, not yet dropped.
            auto content = std::make_unique<TPixelBuffer>(6, 5);
            auto mask = std::make_unique<TPixelBuffer>(6, 5);
            for (int32_t y = 0; y < 5; ++y)
                for (int32_t x = 0; x < 6; ++x) {
                    // The board is rows 0 to 2 across all six columns and the post is columns 2
                    // and 3 below it; board row 1 uses index 7 at x 1 to 4 and index 6 elsewhere.
                    // Each painted pixel gets mask value 1.
                    const bool post = x >= 2 && x < 4;
                    const bool board = y < 3;
                    if (board || post) {
                        content->SetPixel(x, y, board ? (y == 1 && x > 0 && x < 5 ? 7 : 6) : 6);
                        mask->SetPixel(x, y, 1);
                    }
                }
            // The sign's top-left is put at document pixel (24, 16), over the hill.
            FContext.BeginFloating(std::move(content), std::move(mask), {24, 16}, nullptr, true, "Incolla");
        }
        if (AScene.Symmetry) {
            // The pencil is kept in FPencil for the widget's lifetime, and the cursor is placed at
            // (13, 12) so its footprint and mirrors are drawn.
            FPencil = std::make_shared<TPencilTool>(FContext);
            FView->SetTool(FPencil);
            FView->ShowCursorAt(13, 12);
        }
    }
    // The view is a child widget, deleted by the QWidget base destructor only after FDoc, FHistory
    // and FContext are gone, so it is detached from them here first.
    ~TGuideCanvas() override
    {
        FView->SetTool(nullptr);
        FView->SetDocument(nullptr);
        FView->SetContext(nullptr);
        FContext.SetDocument(nullptr);
    }

private:
    TSpriteDocument FDoc;
    THistory FHistory;
    TToolContext FContext;
    std::shared_ptr<ITool> FPencil;
    TPixelCanvasView* FView = nullptr;
};

// The scene is captured by value, so each registration keeps its own settings.
std::function<std::unique_ptr<QWidget>(TFormMain&)> GuideCanvas(TGuideScene AScene)
{
    return [=](TFormMain& AMain) -> std::unique_ptr<QWidget> { return std::make_unique<TGuideCanvas>(AMain, AScene); };
}

// In order: zoom 1 with a selection; zoom 4 with a selection and frame data; zoom 8 with a
// floating paste, a measuring line and a pivot; zoom 8 with frame data and symmetry.
const TScreenshotRegistrar registrar({
    {"canvas-guides-zoom-1", GuideCanvas({1, 160, 120, {20, 15}, true})},
    {"canvas-guides-zoom-4", GuideCanvas({4, 320, 240, {20, 15}, true, false, true})},
    {"canvas-guides-zoom-8-float", GuideCanvas({8, 400, 300, {24, 16}, false, true, false, false, true, true})},
    {"canvas-guides-zoom-8-symmetry", GuideCanvas({8, 400, 300, {17, 14}, false, false, true, true})},
});

} // namespace

} // namespace qm
