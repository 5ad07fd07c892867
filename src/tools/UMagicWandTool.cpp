/*
 * Selects the pixels that match the clicked one. It samples either the active cel or the composed
 * visible image, decides for each palette index whether it matches the clicked index within the
 * tolerance, floods the matching spans into a mask and commits that mask as the new shape. The
 * three-argument constructor takes the identifier and name; the public one passes the wand's own.
 */
#include "tools/UMagicWandTool.h"

#include <array>
#include <cstring>
#include <memory>

#include "algorithms/UIndexScan.h"
#include "algorithms/URaster.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UBucketTool.h"
#include "tools/UToolContext.h"

namespace qm {

TMagicWandTool::TMagicWandTool(TToolContext& AContext)
    : TMagicWandTool(AContext, "magic-wand", TrNoop("Bacchetta magica"))
{
}

TMagicWandTool::TMagicWandTool(TToolContext& AContext, std::string AId, std::string AName)
    : TSelectToolBase(AContext, std::move(AId), std::move(AName))
{
    FContiguous = AddOption(TToolOption::CreateToggle("contiguous", TrNoop("Contiguo"), true));
    FTolerance = AddOption(TToolOption::CreateNumber("tolerance", TrNoop("Tolleranza"), 0, 100, 0));
    FSample = AddOption(
        TToolOption::CreateChoice("sample", TrNoop("Campione"), {TrNoop("Livello"), TrNoop("Immagine")}, 0));
}

void TMagicWandTool::PointerDown(const TToolPointer& P)
{
    const TSpriteDocument* document = FContext.Document();
    if (document == nullptr) return;
    const TPixelBuffer& cel = FContext.ActiveCel();
    // A press outside the cel selects nothing and changes nothing.
    if (!cel.InBounds(P.X, P.Y)) return;

    // On a normals layer the visible image would mix in colour indices; the cel is sampled.
    std::unique_ptr<TPixelBuffer> composed;
    // Choice 1 is "Immagine"; with a normals layer active, the cel is still sampled.
    if (FSample->Value() == 1 && !FContext.NormalsActive())
        composed = VisibleIndexBuffer(*document, FContext.FrameIndex());
    const TPixelBuffer& source = composed ? *composed : cel;

    const TPalette& palette = document->Palette();
    // A stray index beyond the palette shows nothing, so it is compared as transparent.
    const auto colorOf = [&palette](int32_t AIndex) { return AIndex <= palette.Count() ? palette.GetColor(AIndex) : 0; };
    const uint8_t target = source.GetPixel(P.X, P.Y);
    const TAlphaColor targetColor = colorOf(target);
    const int32_t tolerance = FTolerance->Value();
    // The match depends on the index alone, so it is decided once per index.
    std::array<bool, 256> match{};
    for (int32_t i = 0; i < 256; ++i)
        match[static_cast<size_t>(i)] =
            i == target || (tolerance > 0 && ColorDistancePercent(colorOf(i), targetColor) <= tolerance);

    auto mask = TPixelBuffer::Create(source.Width(), source.Height());
    TPixelBuffer& filled = *mask;
    // The contiguous flag chooses between the connected region and every matching pixel. Each span
    // covers X0 to X1 inclusive, so X0 3 and X1 5 set three bytes.
    FloodFillSpans(source, P.X, P.Y, FContiguous->AsBoolean(), match, [&filled](int32_t Y, int32_t X0, int32_t X1) {
        std::memset(filled.RowData(Y) + X0, 1, static_cast<size_t>(X1 - X0 + 1));
    });
    // The composed image is released before the commit, since the mask no longer needs it.
    composed.reset();

    std::unique_ptr<TSelection> shape = NewShape();
    // The flooded mask replaces the new shape's mask wholesale.
    shape->ReplaceMask(std::move(mask));
    CommitShape(std::move(shape));
}

} // namespace qm
