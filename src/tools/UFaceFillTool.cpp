#include "tools/UFaceFillTool.h"

#include <array>

#include "algorithms/URaster.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tools/UBucketTool.h"
#include "tools/UToolContext.h"

namespace qm {

TFaceFillTool::TFaceFillTool(TToolContext& AContext)
    : TIsoToolBase(AContext, "face-fill", TrNoop("Riempimento di faccia"))
{
    FTolerance = AddOption(TToolOption::CreateNumber("tolerance", TrNoop("Tolleranza"), 0, 100, 0));
    FAutoShade = AddOption(TToolOption::CreateToggle("auto-shade", TrNoop("Ombreggiatura automatica"), true));
}

void TFaceFillTool::PointerDown(const TToolPointer& P)
{
    if (!RequireIso() || !FContext.ActiveCel().InBounds(P.X, P.Y) || !FContext.BeginEdit(P.Point(), true)) return;

    // The region is found on the cel as it was before the click, never on the working copy.
    const TPixelBuffer& cel = FContext.ActiveCel();
    const TPalette& palette = FContext.Document()->Palette();
    // A stray index beyond the palette shows nothing, so it is compared as transparent.
    const auto colorOf = [&palette](int32_t AIndex) { return AIndex <= palette.Count() ? palette.GetColor(AIndex) : 0; };
    const uint8_t target = cel.GetPixel(P.X, P.Y);
    const TAlphaColor targetColor = colorOf(target);
    const int32_t tolerance = FTolerance->Value();
    const uint8_t paint =
        FAutoShade->AsBoolean() ? FContext.GetFaceColor(FContext.IsoPlane()) : FContext.ColorFor(P.Button);

    // The match depends on the index alone, so it is decided once per index.
    std::array<bool, 256> match{};
    for (int32_t i = 0; i < 256; ++i)
        match[static_cast<size_t>(i)] =
            i == target || (tolerance > 0 && ColorDistancePercent(colorOf(i), targetColor) <= tolerance);
    // PlotSpan writes each run as Plot would, pixel by pixel, with every plotting rule.
    FloodFillSpans(cel, P.X, P.Y, true, match,
                   [this, paint](int32_t Y, int32_t X0, int32_t X1) { FContext.PlotSpan(Y, X0, X1, paint); });
    FContext.FlushPreview();
    FContext.CommitEdit(GetName());
}

} // namespace qm
