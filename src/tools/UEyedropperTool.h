#pragma once
// The eyedropper: makes the colour under the pointer the button's colour, from the layer or
// the visible image; on a reference layer it picks the palette colour nearest to the
// reference picture. Dragging keeps picking. It is itself the alternate tool, so it never
// counts as writing pixels.

#include "tools/UToolBase.h"

namespace qm {

class TEyedropperTool final : public TToolBase {
public:
    explicit TEyedropperTool(TToolContext& AContext);

    bool GetWritesPixels() const override { return false; }
    void PointerDown(const TToolPointer& P) override { Pick(P); }
    void PointerMove(const TToolPointer& P) override { Pick(P); }

private:
    void Pick(const TToolPointer& P);

    // 0 "Livello", 1 "Immagine".
    TToolOption* FSample;
};

} // namespace qm
