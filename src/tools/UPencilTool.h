#pragma once
// The pencil: paints the button's colour (the button's normal index on a normals layer),
// one-pixel strokes free of L-shaped corners when pixel-perfect is on, and optionally only
// over pixels that were opaque when the stroke began.

#include "tools/UFreehandTool.h"

namespace qm {

class TPencilTool final : public TFreehandTool {
public:
    explicit TPencilTool(TToolContext& AContext);

protected:
    uint8_t IndexFor(TPointerButton AButton) const override;
    bool PixelPerfect() const override { return FPixelPerfect->AsBoolean(); }
    bool OnlyOpaque() const override { return FWriteMode->Value() == 1; }

private:
    TToolOption* FPixelPerfect;
    // 0 "Sovrascrivi", 1 "Solo su pixel pieni".
    TToolOption* FWriteMode;
};

} // namespace qm
