#pragma once
// Face fill: floods the region of one colour around the clicked pixel, like the bucket, and by
// default paints it with the face colour of the current isometric plane, so that a face of a
// drawn block can be recoloured to match the light.

#include "tools/UIsoToolBase.h"

namespace qm {

class TFaceFillTool final : public TIsoToolBase {
public:
    explicit TFaceFillTool(TToolContext& AContext);

    bool GetUsesIsoPlane() const override { return true; }
    void PointerDown(const TToolPointer& P) override;

private:
    TToolOption* FTolerance;  // percent of the largest colour distance
    TToolOption* FAutoShade;  // paint with the plane's face colour instead of the button's
};

} // namespace qm
