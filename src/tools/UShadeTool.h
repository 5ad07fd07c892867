#pragma once
// The shade brush: moves every pixel it touches a number of places along the palette ramp
// that holds its index, towards the ramp's first entry ("Scurisci") or its last
// ("Schiarisci"); the secondary button goes the other way. Each pixel is shaded from its
// state before the stroke, so one stroke moves a pixel at most "steps" places.

#include "tools/UFreehandTool.h"

namespace qm {

class TShadeTool final : public TFreehandTool {
public:
    explicit TShadeTool(TToolContext& AContext);

    // Refuses a normals layer before the freehand press.
    void PointerDown(const TToolPointer& P) override;

protected:
    // The stroke index is not used: every pixel gets its own shifted index.
    uint8_t IndexFor(TPointerButton) const override { return 0; }
    void PlotBrushPixel(int32_t X, int32_t Y) override;

private:
    // 0 "Scurisci", 1 "Schiarisci".
    TToolOption* FDirection;
    TToolOption* FSteps;
};

} // namespace qm
