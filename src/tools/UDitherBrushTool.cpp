/*
 * Sets up the dither brush's pattern and density options on top of the freehand tool, whose pixel
 * hook chooses between the two button colours for each pixel.
 */
#include "tools/UDitherBrushTool.h"

#include "algorithms/UPaletteMapping.h"
#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TDitherBrushTool::TDitherBrushTool(TToolContext& AContext)
    : TFreehandTool(AContext, "dither-brush", TrNoop("Pennello a dithering"))
{
    // Overrides the freehand tool's default size with 4.
    FSize->SetValue(4);
    FPattern = AddOption(TToolOption::CreateChoice(
        "pattern", TrNoop("Pattern"),
        {TrNoop("Scacchiera"), TrNoop("Bayer 2×2"), TrNoop("Bayer 4×4"), TrNoop("Bayer 8×8")}, 0));
    FDensity = AddOption(TToolOption::CreateNumber("density", TrNoop("Densità"), 0, 100, 50));
}

uint8_t TDitherBrushTool::IndexFor(TPointerButton AButton) const { return FContext.ColorFor(AButton); }

void TDitherBrushTool::PlotBrushPixel(int32_t X, int32_t Y)
{
    // The stroke's button gives the off colour and the other button gives the on colour.
    const TPointerButton button = StrokeButton();
    const uint8_t off = FContext.ColorFor(button);
    const uint8_t on = FContext.ColorFor(OtherButton(button));
    // The density percent becomes a fraction, so 50 gives 0.5. The test uses canvas X and Y, so
    // the pattern does not depend on where the stroke began.
    const bool dotOn = DitherPixelOn(FPattern->Value(), FDensity->Value() / 100.0, X, Y);
    FContext.Plot(X, Y, dotOn ? on : off, false);
}

} // namespace qm
