#pragma once
// The bucket: fills the region around the clicked pixel with the button's colour, either the
// contiguous region or every matching pixel of the layer, matching by index or, with a
// tolerance, by colour distance, the region taken from the layer or from the visible image.

#include "model/UCoreTypes.h"
#include "tools/UToolBase.h"

namespace qm {

// The tolerance distance of the colour-matching tools, in percent: the Euclidean distance of
// the four ARGB bytes over 510. 0 for equal colours, 100 from transparent black to opaque white.
double ColorDistancePercent(TAlphaColor A, TAlphaColor B);

class TBucketTool final : public TToolBase {
public:
    explicit TBucketTool(TToolContext& AContext);

    void PointerDown(const TToolPointer& P) override;

private:
    TToolOption* FContiguous;
    // Percent of the largest colour distance, 0..100.
    TToolOption* FTolerance;
    // 0 "Livello", 1 "Immagine" (the visible image).
    TToolOption* FSample;
};

} // namespace qm
