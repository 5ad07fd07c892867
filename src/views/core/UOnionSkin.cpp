/*
 * Builds the onion-skin picture and lays the current frame over it. BuildOnionImage walks the
 * distances from the farthest inwards, renders each neighbouring frame (the full composite or one
 * layer), tints it and blends it into a transparent canvas-sized image. DrawOnionBehind then puts
 * the composed frame on top of that image inside a given area.
 */
#include "views/core/UOnionSkin.h"

#include <algorithm>

#include "algorithms/UCompositor.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

TRgbaImage FramePicture(const TSpriteDocument& ADocument, int32_t AFrame, const TOnionSettings& ASettings,
                        int32_t ALayerIndex)
{
    // Without ActiveLayerOnly the full frame composite is used.
    if (!ASettings.ActiveLayerOnly) return RenderFrame(ADocument, AFrame);
    TRgbaImage picture(ADocument.Width(), ADocument.Height());
    // An out-of-range layer gives a fully transparent picture.
    if (ALayerIndex < 0 || ALayerIndex >= ADocument.LayerCount()) return picture;
    const TPixelBuffer& cel = ADocument.Cel(ALayerIndex, AFrame);
    const TPalette& palette = ADocument.Palette();
    // Only the overlap of the cel and the canvas is drawn.
    const int32_t w = std::min(cel.Width(), picture.Width);
    const int32_t h = std::min(cel.Height(), picture.Height);
    for (int32_t y = 0; y < h; ++y) {
        TAlphaColor* row = picture.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t index = cel.GetPixel(x, y);
            // Index 0 is transparent and leaves the pixel empty.
            if (index != 0) row[x] = palette.DisplayColor(index);
        }
    }
    return picture;
}

void BlendTinted(TRgbaImage& AResult, const TRgbaImage& APicture, TAlphaColor ATint, double AStrength)
{
    const size_t count = std::min(AResult.Pixels.size(), APicture.Pixels.size());
    for (size_t i = 0; i < count; ++i) {
        const TAlphaColor pixel = APicture.Pixels[i];
        const uint8_t alpha = AlphaOf(pixel);
        if (alpha == 0) continue;
        // The tint is the plain average of the pixel and the tint colour, made opaque. The pixel's
        // alpha then reappears as blend opacity.
        const TAlphaColor tinted = MakeAlphaColor(static_cast<uint8_t>((RedOf(pixel) + RedOf(ATint)) / 2),
                                                  static_cast<uint8_t>((GreenOf(pixel) + GreenOf(ATint)) / 2),
                                                  static_cast<uint8_t>((BlueOf(pixel) + BlueOf(ATint)) / 2), 255);
        // With alpha 255 and a strength of 0.376, the opacity is 96.
        const int32_t opacity = std::clamp(RoundHalfEven(alpha * AStrength), 0, 255);
        AResult.Pixels[i] = BlendColor(AResult.Pixels[i], tinted, static_cast<uint8_t>(opacity), TBlendMode::Normal);
    }
}

} // namespace

TRgbaImage BuildOnionImage(const TSpriteDocument& ADocument, int32_t AFrame, const TOnionSettings& ASettings,
                           int32_t ALayerIndex)
{
    TRgbaImage result(ADocument.Width(), ADocument.Height());
    const int32_t n = ADocument.FrameCount();
    // Skin off or a single frame gives the transparent picture.
    if (!ASettings.Enabled || n < 2) return result;
    const int32_t farthest = std::max(ASettings.Previous, ASettings.Next);
    auto wrap = [&](int32_t i) -> int32_t {
        // With looping, four frames and frame 0, the previous frame wrap(-1) is 3; without looping
        // it is -1 and skipped.
        if (ASettings.Loop) return ((i % n) + n) % n;
        return (i >= 0 && i < n) ? i : -1;
    };
    auto blendFrame = [&](int32_t AOther, TAlphaColor ATint, double AStrength) {
        // Skips frames that wrap back onto the current one, for example distance 2 in a two-frame
        // loop.
        if (AOther < 0 || AOther == AFrame) return;
        BlendTinted(result, FramePicture(ADocument, AOther, ASettings, ALayerIndex), ATint, AStrength);
    };
    for (int32_t d = farthest; d >= 1; --d) {
        // Fades linearly to half strength at the farthest distance. Opacity 96 with farthest 2
        // gives 0.376 at d = 1 and 0.282 at d = 2. A farthest of 0 skips the loop, so there is
        // never a division by zero.
        const double strength = ASettings.Opacity / 255.0 * (1.0 - (d - 1) * 0.5 / farthest);
        // At each distance the previous frame is blended after the next one, so it lands on top.
        if (ASettings.Next >= d) blendFrame(wrap(AFrame + d), ASettings.NextTint, strength);
        if (ASettings.Previous >= d) blendFrame(wrap(AFrame - d), ASettings.PreviousTint, strength);
    }
    return result;
}

void DrawOnionBehind(TRgbaImage& ATarget, const TRgbaImage& AOnion, const TRect& AArea)
{
    for (int32_t y = AArea.Top; y < AArea.Bottom; ++y) {
        TAlphaColor* target = ATarget.Row(y);
        const TAlphaColor* onion = AOnion.Row(y);
        for (int32_t x = AArea.Left; x < AArea.Right; ++x) {
            if (AlphaOf(onion[x]) == 0) continue;
            // The target pixel is laid over the onion pixel; where the onion is transparent the
            // target is left as it was.
            target[x] = BlendColor(onion[x], target[x], 255, TBlendMode::Normal);
        }
    }
}

} // namespace qm
