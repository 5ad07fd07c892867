#include "views/core/UCanvasIsolated.h"

#include "algorithms/UCompositor.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "views/core/UViewFilters.h"

namespace qm {

namespace {

TRect Grown(const TRect& AArea, int32_t ABy)
{
    return {AArea.Left - ABy, AArea.Top - ABy, AArea.Right + ABy, AArea.Bottom + ABy};
}

} // namespace

TCanvasIsolated::TCanvasIsolated() = default;
TCanvasIsolated::~TCanvasIsolated() = default;

void TCanvasIsolated::Clear()
{
    FMask.reset();
    FCount = 0;
}

bool TCanvasIsolated::Update(const TSpriteDocument& ADocument, const TRect& AArea, int32_t AFrame,
                             const TCanvasOverride& AOverride)
{
    const TRect whole = ADocument.Bounds();
    TRect scan;
    if (FMask && FMask->Width() == ADocument.Width() && FMask->Height() == ADocument.Height()) {
        scan = Grown(AArea, 1).Intersect(whole);
    } else {
        FMask = TPixelBuffer::Create(ADocument.Width(), ADocument.Height());
        FCount = 0;
        scan = whole;
    }
    if (scan.IsEmpty()) return false;
    const TRect context = Grown(scan, 1).Intersect(whole);
    const TRgbaImage picture = RenderFrameArea(ADocument, AFrame, context, AOverride.Layer, AOverride.Cel);
    const int32_t before = FCount;
    for (int32_t y = scan.Top; y < scan.Bottom; ++y)
        for (int32_t x = scan.Left; x < scan.Right; ++x) {
            if (FMask->GetPixel(x, y) != 0) --FCount;
            const bool isolated = IsIsolatedPixel(picture, x - context.Left, y - context.Top);
            FMask->SetPixel(x, y, isolated ? 1 : 0);
            if (isolated) ++FCount;
        }
    return FCount != before;
}

} // namespace qm
