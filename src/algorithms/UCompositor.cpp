#include "algorithms/UCompositor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "algorithms/UNormalMap.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"

namespace qm {
namespace {

using TColorTable = std::array<TAlphaColor, 256>;

// Where document pixels go: document pixel X, Y is Pixels[(X - OriginX) + (Y - OriginY) * Width].
struct TTarget {
    TAlphaColor* Pixels;
    int32_t Width;
    int32_t OriginX;
    int32_t OriginY;

    TAlphaColor* At(int32_t X, int32_t Y) const
    {
        return Pixels + static_cast<size_t>(Y - OriginY) * static_cast<size_t>(Width) + (X - OriginX);
    }
};

TColorTable DisplayColors(const TPalette& APalette)
{
    TColorTable table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = APalette.DisplayColor(static_cast<uint8_t>(i));
    return table;
}

TColorTable NormalColors(bool AFlipY)
{
    TColorTable table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = NormalToColor(static_cast<uint8_t>(i), AFlipY);
    return table;
}

// One layer as the compositor draws it: a cel through a colour table, or a reference picture.
struct TLayerDraw {
    const TPixelBuffer* Cel = nullptr;  // null for a reference layer
    const TReferenceImage* Reference = nullptr;
    const TColorTable* Colors = nullptr;
    uint8_t Opacity = 255;
    TBlendMode Mode = TBlendMode::Normal;
    bool StoreOpaque = false;  // opaque colours are stored without blending
    TRect Area;                // the part of the composited area this layer has pixels for
    // Pixel art repeats colours in runs, so the last blend is often asked for again.
    bool HaveLast = false;
    TAlphaColor LastTarget = 0;
    TAlphaColor LastColor = 0;
    TAlphaColor LastResult = 0;

    TAlphaColor Blend(TAlphaColor ATarget, TAlphaColor AColor)
    {
        if (!HaveLast || ATarget != LastTarget || AColor != LastColor) {
            LastTarget = ATarget;
            LastColor = AColor;
            LastResult = BlendColor(ATarget, AColor, Opacity, Mode);
            HaveLast = true;
        }
        return LastResult;
    }

    // Draws row Y of the layer over ATarget, the target pixel of column Area.Left.
    void DrawRow(int32_t Y, TAlphaColor* ATarget)
    {
        if (Reference) {
            for (int32_t x = Area.Left; x < Area.Right; ++x, ++ATarget)
                *ATarget = BlendColor(*ATarget, Reference->SampleAt(x, Y), Opacity, TBlendMode::Normal);
            return;
        }
        const uint8_t* source = Cel->Data() + static_cast<size_t>(Y) * static_cast<size_t>(Cel->Width()) + Area.Left;
        if (StoreOpaque)
            DrawIndices<true>(source, ATarget);
        else
            DrawIndices<false>(source, ATarget);
    }

    // Index 0 has colour 0, and a colour of alpha 0 blends to no change, so one test of the
    // alpha covers both. Eight transparent indices in a row, common on sprite layers, are
    // passed over with one comparison.
    template <bool AStoreOpaque>
    void DrawIndices(const uint8_t* ASource, TAlphaColor* ATarget)
    {
        const TColorTable& colors = *Colors;
        const auto draw = [&](int32_t X) {
            const TAlphaColor color = colors[ASource[X]];
            const uint8_t alpha = AlphaOf(color);
            if (AStoreOpaque && alpha == 255)
                ATarget[X] = color;
            else if (alpha != 0)
                ATarget[X] = Blend(ATarget[X], color);
        };
        const int32_t width = Area.Width();
        int32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t group;
            std::memcpy(&group, ASource + x, 8);
            if (group == 0) continue;
            for (int32_t k = 0; k < 8; ++k)
                draw(x + k);
        }
        for (; x < width; ++x)
            draw(x);
    }
};

// AArea lies within the canvas and within the target. Rows are the outer loop and layers the
// inner one: each pixel still sees the layers from the bottom up, and the target row stays in
// the cache while every layer is drawn over it.
void Composite(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea, const TTarget& ATarget,
               int32_t AOverrideLayer, const TPixelBuffer* AOverrideCel, bool ADrawReferenceAndNormals)
{
    const TColorTable colors = DisplayColors(ADocument.Palette());
    TColorTable normalColors{};
    bool normalColorsBuilt = false;

    std::vector<TLayerDraw> draws;
    for (int32_t i = 0; i < ADocument.LayerCount(); ++i) {
        const TSpriteLayer& layer = ADocument.GetLayer(i);
        // Opacity 0 blends to no change.
        if (!layer.Visible() || layer.Opacity() == 0) continue;
        const TLayerKind kind = layer.Kind();
        if (kind != TLayerKind::Normal && !ADrawReferenceAndNormals) continue;
        TLayerDraw draw;
        draw.Opacity = layer.Opacity();
        draw.Area = AArea;
        if (kind == TLayerKind::Reference) {
            draw.Reference = &layer.Reference();
        } else {
            draw.Cel = i == AOverrideLayer && AOverrideCel ? AOverrideCel : &ADocument.Cel(i, AFrameIndex);
            // A cel should measure the canvas; one that does not is only read where it has pixels.
            draw.Area = AArea.Intersect(draw.Cel->Bounds());
            if (draw.Area.IsEmpty()) continue;
            if (kind == TLayerKind::Normals) {
                if (!normalColorsBuilt) {
                    normalColors = NormalColors(false);
                    normalColorsBuilt = true;
                }
                draw.Colors = &normalColors;
            } else {
                draw.Colors = &colors;
                draw.Mode = layer.BlendMode();
            }
            draw.StoreOpaque = draw.Opacity == 255 && draw.Mode == TBlendMode::Normal;
        }
        draws.push_back(draw);
    }

    for (int32_t y = AArea.Top; y < AArea.Bottom; ++y) {
        TAlphaColor* row = ATarget.At(AArea.Left, y);
        std::fill_n(row, AArea.Width(), TAlphaColor{0});
        for (TLayerDraw& draw : draws)
            if (y >= draw.Area.Top && y < draw.Area.Bottom) draw.DrawRow(y, row + (draw.Area.Left - AArea.Left));
    }
}

// Topmost visible layer of AKind whose pixel at X, Y is not 0.
uint8_t SampleVisible(const TSpriteDocument& ADocument, int32_t AFrameIndex, int32_t X, int32_t Y, TLayerKind AKind)
{
    for (int32_t i = ADocument.LayerCount() - 1; i >= 0; --i) {
        const TSpriteLayer& layer = ADocument.GetLayer(i);
        if (!layer.Visible() || layer.Kind() != AKind) continue;
        if (const uint8_t value = ADocument.Cel(i, AFrameIndex).GetPixel(X, Y)) return value;
    }
    return 0;
}

} // namespace

void CompositeFrameArea(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea,
                        TRgbaImage& ATarget, int32_t AOverrideLayer, const TPixelBuffer* AOverrideCel,
                        bool ADrawReferenceAndNormals)
{
    const TRect area = AArea.Intersect(ADocument.Bounds()).Intersect({0, 0, ATarget.Width, ATarget.Height});
    if (area.IsEmpty()) return;
    Composite(ADocument, AFrameIndex, area, {ATarget.Pixels.data(), ATarget.Width, 0, 0}, AOverrideLayer,
              AOverrideCel, ADrawReferenceAndNormals);
}

TRgbaImage RenderFrameArea(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea,
                           int32_t AOverrideLayer, const TPixelBuffer* AOverrideCel)
{
    TRgbaImage image(std::max(AArea.Width(), 0), std::max(AArea.Height(), 0));
    const TRect area = AArea.Intersect(ADocument.Bounds());
    if (!area.IsEmpty())
        Composite(ADocument, AFrameIndex, area, {image.Pixels.data(), image.Width, AArea.Left, AArea.Top},
                  AOverrideLayer, AOverrideCel, false);
    return image;
}

TRgbaImage RenderFrame(const TSpriteDocument& ADocument, int32_t AFrameIndex)
{
    TRgbaImage image(ADocument.Width(), ADocument.Height());
    CompositeFrameArea(ADocument, AFrameIndex, ADocument.Bounds(), image, -1, nullptr, false);
    return image;
}

uint8_t SampleVisibleIndex(const TSpriteDocument& ADocument, int32_t AFrameIndex, int32_t X, int32_t Y)
{
    return SampleVisible(ADocument, AFrameIndex, X, Y, TLayerKind::Normal);
}

bool HasNormalsLayer(const TSpriteDocument& ADocument)
{
    for (int32_t i = 0; i < ADocument.LayerCount(); ++i)
        if (ADocument.GetLayer(i).Kind() == TLayerKind::Normals) return true;
    return false;
}

uint8_t SampleVisibleNormal(const TSpriteDocument& ADocument, int32_t AFrameIndex, int32_t X, int32_t Y)
{
    return SampleVisible(ADocument, AFrameIndex, X, Y, TLayerKind::Normals);
}

TRgbaImage RenderNormalMap(const TSpriteDocument& ADocument, int32_t AFrameIndex, bool AFlipY)
{
    const TRgbaImage composite = RenderFrame(ADocument, AFrameIndex);
    TRgbaImage result(composite.Width, composite.Height);

    // The visible normals cels from the top down, read by rows instead of asking per pixel.
    std::vector<const TPixelBuffer*> normals;
    for (int32_t i = ADocument.LayerCount() - 1; i >= 0; --i) {
        const TSpriteLayer& layer = ADocument.GetLayer(i);
        if (layer.Visible() && layer.Kind() == TLayerKind::Normals) normals.push_back(&ADocument.Cel(i, AFrameIndex));
    }
    const TColorTable colors = NormalColors(AFlipY);
    for (int32_t y = 0; y < composite.Height; ++y) {
        const TAlphaColor* source = composite.Row(y);
        TAlphaColor* target = result.Row(y);
        for (int32_t x = 0; x < composite.Width; ++x) {
            const uint8_t alpha = AlphaOf(source[x]);
            if (alpha == 0) continue;
            uint8_t normal = kFlatNormal;
            for (const TPixelBuffer* cel : normals)
                if (const uint8_t value = cel->GetPixel(x, y)) {
                    normal = value;
                    break;
                }
            target[x] = (colors[normal] & 0x00FFFFFFu) | (static_cast<TAlphaColor>(alpha) << 24);
        }
    }
    return result;
}

} // namespace qm
