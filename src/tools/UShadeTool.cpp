/*
 * A freehand brush that replaces each touched pixel inside the working cel with the palette's
 * ShiftInGroup of its index before the stroke. The direction option and the button decide the sign
 * of the shift.
 */
#include "tools/UShadeTool.h"

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

TShadeTool::TShadeTool(TToolContext& AContext) : TFreehandTool(AContext, "shade", TrNoop("Scurisci e schiarisci"))
{
    FDirection = AddOption(
        TToolOption::CreateChoice("direction", TrNoop("Direzione"), {TrNoop("Scurisci"), TrNoop("Schiarisci")}, 0));
    FSteps = AddOption(TToolOption::CreateNumber("steps", TrNoop("Passi"), 1, 16, 1));
}

void TShadeTool::PointerDown(const TToolPointer& P)
{
    if (FContext.RequireColorLayer()) TFreehandTool::PointerDown(P);
}

void TShadeTool::PlotBrushPixel(int32_t X, int32_t Y)
{
    // Wrapping does not bring a pixel outside the cel back: only what lies under the brush
    // is shaded.
    const TPixelBuffer* working = FContext.Working();
    if (working == nullptr || !working->InBounds(X, Y)) return;
    int32_t steps = FSteps->Value();
    // Scurisci makes the shift negative and the secondary button flips the sign again, so 3 steps
    // of Schiarisci with the secondary button give -3.
    if (FDirection->Value() == 0) steps = -steps;
    if (StrokeButton() == TPointerButton::Secondary) steps = -steps;
    const uint8_t old = FContext.OriginalPixel(X, Y);
    const uint8_t shifted = FContext.Document()->Palette().ShiftInGroup(old, steps);
    // A pixel the shift leaves unchanged is not plotted.
    if (shifted != old) FContext.Plot(X, Y, shifted, false);
}

} // namespace qm
