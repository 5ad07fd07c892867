#pragma once
// The dithered gradient: a drag fills the cel (or the selection) with a linear or radial
// blend from the pressing button's colour to the other button's, dithered with a Bayer
// matrix. Every move re-renders the whole cel; the release commits one step.

#include "model/UCoreTypes.h"
#include "tools/UToolBase.h"

namespace qm {

class TGradientTool final : public TToolBase {
public:
    explicit TGradientTool(TToolContext& AContext);

    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    // Escape during the drag cancels it.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    void Render(const TPoint& AEnd);

    // 0 "Lineare", 1 "Radiale".
    TToolOption* FShape;
    // Choice c uses the dither pattern c + 1 (Bayer 2, 4, 8).
    TToolOption* FMatrix;
    bool FDown = false;
    TPoint FStart;
    TPointerButton FButton = TPointerButton::Primary;
};

} // namespace qm
