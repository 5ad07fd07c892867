#pragma once
// The dither brush: paints an ordered-dither pattern of two colours at a density. The button
// that starts the stroke gives the "off" colour, the other button the "on" colour; the
// pattern is taken at canvas coordinates, so strokes and layers line up without seams.

#include "tools/UFreehandTool.h"

namespace qm {

class TDitherBrushTool final : public TFreehandTool {
public:
    explicit TDitherBrushTool(TToolContext& AContext);

protected:
    uint8_t IndexFor(TPointerButton AButton) const override;
    void PlotBrushPixel(int32_t X, int32_t Y) override;

private:
    // The dither pattern numbers: 0 checkerboard, 1..3 Bayer 2, 4 and 8.
    TToolOption* FPattern;
    // Percent of "on" pixels, 0..100; the checkerboard ignores it.
    TToolOption* FDensity;
};

} // namespace qm
