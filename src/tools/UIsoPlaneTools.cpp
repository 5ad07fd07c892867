/*
 * Three drag tools for the isometric plane: a rectangle, an ellipse and a base tile. Each
 * DrawShape turns the two dragged cells into a TCellSpan and builds a screen bounding box and a
 * pixel predicate for that shape on the fixed plane. It then plots with PlotRegion, filled or as a
 * border, in the button's colour or the other one. TIsoDragTool supplies the drag, redraw and
 * commit around them.
 */
#include "tools/UIsoPlaneTools.h"

#include <algorithm>

#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TIsoRectTool::TIsoRectTool(TToolContext& AContext)
    : TIsoDragTool(AContext, "iso-rect", TrNoop("Rettangolo isometrico"))
{
    FMode = AddOption(TToolOption::CreateChoice(
        "mode", TrNoop("Modalità"), {TrNoop("Contorno"), TrNoop("Pieno"), TrNoop("Contorno e riempimento")}, 0));
}

void TIsoRectTool::DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers)
{
    const TIsoGrid grid = IsoGrid();
    const TCellSpan s = TCellSpan::Between(AStart, AEnd);
    const TRect bounds = PlaneRectBounds(grid, FPlane, FFixed, s.U0, s.V0, s.U1, s.V1);
    const TPixelPredicate inside = PlaneRectPredicate(grid, FPlane, FFixed, s.U0, s.V0, s.U1, s.V1);
    // Mode 1 fills, and mode 2 fills in the other colour and then draws the border over it in the
    // button's colour. Any other value, including 0, draws only the border.
    switch (FMode->Value()) {
    case 1: PlotRegion(bounds, inside, false, ButtonColor()); break;
    case 2:
        PlotRegion(bounds, inside, false, OtherColor());
        PlotRegion(bounds, inside, true, ButtonColor());
        break;
    default: PlotRegion(bounds, inside, true, ButtonColor()); break;
    }
}

TIsoEllipseTool::TIsoEllipseTool(TToolContext& AContext)
    : TIsoDragTool(AContext, "iso-ellipse", TrNoop("Ellisse isometrica"))
{
    FMode = AddOption(TToolOption::CreateChoice("mode", TrNoop("Modalità"), {TrNoop("Contorno"), TrNoop("Pieno")}, 0));
}

std::vector<TToolKeyHint> TIsoEllipseTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("cerchio"))};
}

void TIsoEllipseTool::DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers AModifiers)
{
    const TIsoGrid grid = IsoGrid();
    const TCellSpan s = TCellSpan::Between(AStart, AEnd);
    // Example: cells 0 to 3 give a span from 0 to 4, so ru is 2 and the centre cu is 2.
    double ru = (s.U1 - s.U0) / 2;
    double rv = (s.V1 - s.V0) / 2;
    // A circle on the plane, centred on the dragged rectangle, possibly larger than it.
    if (AModifiers.Contains(TToolModifier::Shift)) ru = rv = std::max(ru, rv);
    const double cu = (s.U0 + s.U1) / 2;
    const double cv = (s.V0 + s.V1) / 2;
    // The bounds come from the radii, because a Shift circle can reach past the dragged rectangle.
    const TRect bounds = PlaneRectBounds(grid, FPlane, FFixed, cu - ru, cv - rv, cu + ru, cv + rv);
    // Mode 0 draws only the border; any other value fills.
    PlotRegion(bounds, PlaneEllipsePredicate(grid, FPlane, FFixed, cu, cv, ru, rv), FMode->Value() == 0,
               ButtonColor());
}

TIsoTileTool::TIsoTileTool(TToolContext& AContext) : TIsoDragTool(AContext, "iso-tile", TrNoop("Tile base"))
{
    FOutline = AddOption(TToolOption::CreateToggle("outline", TrNoop("Contorno"), false));
}

void TIsoTileTool::DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers)
{
    const TIsoGrid grid = IsoGrid();
    const TCellSpan s = TCellSpan::Between(AStart, AEnd);
    const TRect bounds = PlaneRectBounds(grid, FPlane, FFixed, s.U0, s.V0, s.U1, s.V1);
    const TPixelPredicate inside = PlaneRectPredicate(grid, FPlane, FFixed, s.U0, s.V0, s.U1, s.V1);
    PlotRegion(bounds, inside, false, ButtonColor());
    // The border is drawn after the fill, so it lies on top in the other button's colour.
    if (FOutline->AsBoolean()) PlotRegion(bounds, inside, true, OtherColor());
}

} // namespace qm
