/*
 * Keeps the list that the per-area registrars append to, and builds the sample sprite that the
 * main window is shown with. The list is a function-local static, so registrars in other files can
 * push into it during static initialization, whatever order those files start in. The sprite is
 * drawn procedurally, frame by frame, onto three layers.
 */
#include "tests/screenshots/ScreenshotWindows.h"

#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "operations/UDefaultPalette.h"

namespace qm {

std::vector<TScreenshotWindow>& RegisteredScreenshotWindows()
{
    static std::vector<TScreenshotWindow> windows;
    return windows;
}

std::unique_ptr<TSpriteDocument> MakeScreenshotSprite()
{
    // The sprite is a 48-pixel-square animation. Layer 0 exists from construction and is only
    // renamed. The two AddLayer calls and three AddFrame calls bring it to three layers and four
    // frames.
    constexpr int32_t side = 48;
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, side, side);
    BuildDefaultPalette(doc->Palette());
    doc->GetLayer(0).SetName("Shadow");
    doc->AddLayer("Body", -1);
    doc->AddLayer("Eyes", -1);
    for (int32_t f = 1; f < 4; ++f) doc->AddFrame(-1, 120);
    const int32_t squash[4] = {0, 2, 4, 2};
    for (int32_t f = 0; f < 4; ++f) {
        // The squash values 0, 2, 4, 2 widen and flatten the body. For frame 2, rx = 18 and ry =
        // 9. Because cy = 38 - ry, the body's bottom stays at row 38: cy is 26 in frame 0 and 29
        // in frame 2.
        const double rx = 15 + squash[f] * 0.75, ry = 12 - squash[f] * 0.75;
        const double cx = 23.5, cy = 38 - ry;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                // The shadow is an ellipse on layer 0 centred at row 39.5, 2.5 rows high on each
                // side and rx + 2 wide. Its test is independent of the body test that follows.
                const double sx = (x - cx) / (rx + 2), sy = (y - 39.5) / 2.5;
                if (sx * sx + sy * sy <= 1) doc->Cel(0, f).SetPixel(x, y, 3);
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                const double d = dx * dx + dy * dy;
                // Pixels outside the body ellipse (d > 1) get no body colour. The shadow has
                // already been drawn for them.
                if (d > 1) continue;
                uint8_t index = 11;                                  // green
                if (d > 0.78 || dy > 0.55) index = 10;               // dark green rim and belly
                if (dx < -0.2 && dx > -0.55 && dy < -0.35 && dy > -0.7) index = 5;  // highlight
                doc->Cel(1, f).SetPixel(x, y, index);
            }
        for (const int32_t ex : {17, 28}) {
            // Each eye is 3 columns by 4 rows, at columns 17 and 28, starting one row above the
            // truncated body centre. In frame 2 that is row 28. Each eye's top-left pixel is then
            // set to index 5.
            const int32_t ey = static_cast<int32_t>(cy) - 1;
            for (int32_t y = ey; y < ey + 4; ++y)
                for (int32_t x = ex; x < ex + 3; ++x) doc->Cel(2, f).SetPixel(x, y, 1);
            doc->Cel(2, f).SetPixel(ex, ey, 5);
        }
    }
    return doc;
}

} // namespace qm
