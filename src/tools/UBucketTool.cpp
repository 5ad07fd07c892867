/*
 * Fills on one click. PointerDown opens an edit and builds a 256-entry match table holding the
 * clicked index plus, with a tolerance, each palette index whose colour is close enough.
 * FloodFillSpans then walks the source, either the cel or the visible-index image, and each span
 * it reports is plotted into the active layer before the preview is flushed and the edit
 * committed.
 */
#include "tools/UBucketTool.h"

#include <array>
#include <cmath>
#include <memory>

#include "algorithms/UIndexScan.h"
#include "algorithms/URaster.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

// Sums squared differences of the four bytes (shifts 0, 8, 16, 24); the largest root is sqrt(4 *
// 255 * 255) = 510. Transparent black against opaque white differs by 255 in every byte, giving
// 510 and 100 percent.
double ColorDistancePercent(TAlphaColor A, TAlphaColor B)
{
    double sum = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double delta = static_cast<double>((A >> shift) & 0xFF) - static_cast<double>((B >> shift) & 0xFF);
        sum += delta * delta;
    }
    return std::sqrt(sum) / 510.0 * 100.0;
}

TBucketTool::TBucketTool(TToolContext& AContext) : TToolBase(AContext, "bucket", TrNoop("Secchiello"))
{
    // Defaults: contiguous, tolerance 0 (exact index match), sampling the layer.
    FContiguous = AddOption(TToolOption::CreateToggle("contiguous", TrNoop("Contiguo"), true));
    FTolerance = AddOption(TToolOption::CreateNumber("tolerance", TrNoop("Tolleranza"), 0, 100, 0));
    FSample = AddOption(
        TToolOption::CreateChoice("sample", TrNoop("Campione"), {TrNoop("Livello"), TrNoop("Immagine")}, 0));
}

void TBucketTool::PointerDown(const TToolPointer& P)
{
    TSpriteDocument* document = FContext.Document();
    // Does nothing outside the cel or when BeginEdit refuses.
    if (document == nullptr || !FContext.ActiveCel().InBounds(P.X, P.Y) || !FContext.BeginEdit(P.Point(), true)) return;

    // The region is found on the source but written into the current layer. On a normals
    // layer the visible image would mix in colour indices, so the cel itself is the source.
    std::unique_ptr<TPixelBuffer> composed;
    if (FSample->Value() == 1 && !FContext.NormalsActive())
        composed = VisibleIndexBuffer(*document, FContext.FrameIndex());
    const TPixelBuffer& source = composed ? *composed : FContext.ActiveCel();

    const TPalette& palette = document->Palette();
    // A stray index beyond the palette shows nothing, so it matches as transparent.
    const auto colorOf = [&palette](int32_t AIndex) { return AIndex <= palette.Count() ? palette.GetColor(AIndex) : 0; };
    const uint8_t target = source.GetPixel(P.X, P.Y);
    const TAlphaColor targetColor = colorOf(target);
    const uint8_t fill = FContext.ColorFor(P.Button);

    std::array<bool, 256> match{};
    // The clicked index always matches, even at zero tolerance.
    match[target] = true;
    const int32_t tolerance = FTolerance->Value();
    // E.g. tolerance 10 accepts palette colours up to distance 51 of 510 from the clicked colour.
    if (tolerance > 0)
        for (int32_t k = 0; k <= palette.Count(); ++k)
            if (ColorDistancePercent(colorOf(k), targetColor) <= tolerance) match[static_cast<size_t>(k)] = true;

    FloodFillSpans(source, P.X, P.Y, FContiguous->AsBoolean(), match,
                   [this, fill](int32_t Y, int32_t X0, int32_t X1) { FContext.PlotSpan(Y, X0, X1, fill); });
    // The composed buffer is released before the preview and commit.
    composed.reset();
    FContext.FlushPreview();
    FContext.CommitEdit(GetName());
}

} // namespace qm
