/*
 * Draws the line for the shape tool base. Constrain adjusts the end point when Shift is held.
 * DrawShape walks the line pixel by pixel, stamps the brush mask of the thickness option at each
 * pixel and plots through PlotShapePixel in the button's colour. The footprint shows the same
 * mask.
 */
#include "tools/ULineTool.h"

#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TLineTool::TLineTool(TToolContext& AContext) : TShapeTool(AContext, "line", TrNoop("Linea"))
{
    FThickness = AddOption(TToolOption::CreateNumber("thickness", TrNoop("Spessore"), 1, 64, 1));
}

TBrushMask TLineTool::GetFootprint() const { return BuildBrushMask(FThickness->Value(), false); }

std::vector<TToolKeyHint> TLineTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("angoli di 45°"))};
}

void TLineTool::Constrain(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, TToolModifiers AModifiers) const
{
    if (AModifiers.Contains(TToolModifier::Shift)) ConstrainLineEnd(X0, Y0, X1, Y1);
}

void TLineTool::DrawShape(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TPointerButton AButton)
{
    const uint8_t index = FContext.ColorFor(AButton);
    // The mask is built once per draw, not once per pixel of the line.
    const TBrushMask mask = BuildBrushMask(FThickness->Value(), false);
    RasterLine(X0, Y0, X1, Y1, [&](int32_t X, int32_t Y) {
        // Neighbouring stamps overlap, and pixels they share are plotted again with the same
        // index.
        StampBrushMask(X, Y, mask, [&](int32_t BX, int32_t BY) { PlotShapePixel(BX, BY, index); });
    });
}

} // namespace qm
