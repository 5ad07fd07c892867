#pragma once
// Cast shadow: a click paints the flat shadow of the selected shape, thrown away from the
// document's light, into the active cel as one undo step. It uses no working copy.

#include "tools/UIsoToolBase.h"

namespace qm {

class TIsoShadowTool final : public TIsoToolBase {
public:
    explicit TIsoShadowTool(TToolContext& AContext);

    void PointerDown(const TToolPointer& P) override;

private:
    TToolOption* FLength;  // grid units
};

} // namespace qm
