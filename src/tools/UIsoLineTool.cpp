/*
 * Draws an isometric line between two grid vertices on the plane fixed at the press, in the
 * pressing button's colour. The press opens an edit, and every move restores the working copy and
 * redraws the whole line. The release commits one step, while Escape or Cancel drops the edit. The
 * status line shows the plane length and the deltas for each redraw.
 */
#include "tools/UIsoLineTool.h"

#include <cmath>
#include <cstdlib>

#include <fmt/printf.h>

#include "model/ULocalization.h"
#include "tools/UDecimalText.h"
#include "tools/UToolContext.h"

namespace qm {

TIsoLineTool::TIsoLineTool(TToolContext& AContext)
    : TIsoToolBase(AContext, "iso-line", TrNoop("Linea isometrica"))
{
    FThickness = AddOption(TToolOption::CreateNumber("thickness", TrNoop("Spessore"), 1, 16, 1));
}

TBrushMask TIsoLineTool::GetFootprint() const { return BuildBrushMask(FThickness->Value(), true); }

std::vector<TToolKeyHint> TIsoLineTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("solo lungo gli assi"))};
}

void TIsoLineTool::PointerDown(const TToolPointer& P)
{
    if (!RequireIso() || !FContext.BeginEdit(P.Point())) return;
    // The plane is fixed once. Every Redraw maps both ends through the same FPlane and FFixed.
    FixPlane(P);
    // The start is a grid vertex, not a cell, so the line runs corner to corner.
    FStart = PlaneVertex(P);
    FButton = P.Button;
    FDown = true;
    Redraw(P);
}

void TIsoLineTool::PointerMove(const TToolPointer& P)
{
    if (FDown) Redraw(P);
}

void TIsoLineTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    Redraw(P);
    FDown = false;
    FContext.CommitEdit(GetName());
}

bool TIsoLineTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (AKey != ToolKeys::Escape || !FDown) return false;
    Cancel();
    return true;
}

void TIsoLineTool::Cancel()
{
    FDown = false;
    FContext.CancelEdit();
    TIsoToolBase::Cancel();
}

void TIsoLineTool::Redraw(const TToolPointer& P)
{
    FContext.RestoreDirty();
    TPoint end = PlaneVertex(P);
    if (P.Modifiers.Contains(TToolModifier::Shift)) {
        // Keeps to one plane axis; a tie keeps the first axis.
        if (std::abs(end.X - FStart.X) < std::abs(end.Y - FStart.Y))
            end.X = FStart.X;
        else
            end.Y = FStart.Y;
    }
    const uint8_t index = FContext.ColorFor(FButton);
    const TBrushMask brush = BuildBrushMask(FThickness->Value(), true);
    const TIsoGrid grid = IsoGrid();
    const TPlotProc plotPixel = [this, index](int32_t X, int32_t Y) { FContext.Plot(X, Y, index, false); };
    // Thickness 1 plots single pixels. Thicker lines stamp the round mask at every line pixel. The
    // lambda captures brush and plotPixel by reference, which holds because RasterLineF runs
    // before they go out of scope.
    const TPlotProc plot = brush.Size <= 1 ? plotPixel : [&brush, &plotPixel](int32_t X, int32_t Y) {
        StampBrushMask(X, Y, brush, plotPixel);
    };
    RasterLineF(grid.PlaneToScreen(FPlane, FFixed, FStart.X, FStart.Y), grid.PlaneToScreen(FPlane, FFixed, end.X, end.Y),
                plot);
    FContext.FlushPreview();

    const int32_t dx = end.X - FStart.X;
    const int32_t dy = end.Y - FStart.Y;
    // The length is Euclidean in plane cells; a delta of (3,4) shows 5.00.
    const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    FContext.ShowStatus(WithRegionalDecimal(TranslateFmt("Lunghezza %.2f celle (Δ %d, %d)", length, dx, dy),
                                            fmt::sprintf("%.2f", length)));
}

} // namespace qm
