/*
 * Drives a cubic Bézier over several gestures inside one open edit: each press advances FStep,
 * each move sets the control points for that step and calls Redraw, which repaints the whole curve
 * from the restored pre-edit pixels. Finish commits the edit under the tool's name, and Cancel
 * discards it. Both reset FStep and FDown, and both are reached from KeyDown through Enter and
 * Escape.
 */
#include "tools/UCurveTool.h"

#include "algorithms/URasterPolygon.h"
#include "model/ULocalization.h"
#include "tools/UConfirmKeys.h"
#include "tools/UToolContext.h"

namespace qm {

TCurveTool::TCurveTool(TToolContext& AContext) : TToolBase(AContext, "curve", TrNoop("Curva"))
{
    FThickness = AddOption(TToolOption::CreateNumber("thickness", TrNoop("Spessore"), 1, 32, 1));
}

TBrushMask TCurveTool::GetFootprint() const { return BuildBrushMask(FThickness->Value(), true); }

void TCurveTool::Redraw()
{
    // Restoring the dirty pixels first means each preview replaces the last one instead of piling
    // up on it.
    FContext.RestoreDirty();
    const TBrushMask mask = BuildBrushMask(FThickness->Value(), true);
    const TPlotProc plot = [this](int32_t X, int32_t Y) { FContext.Plot(X, Y, FIndex); };
    // A one-pixel mask plots the curve directly; a thicker one stamps the round mask at every
    // pixel of the curve.
    if (mask.Size == 1)
        RasterCubicBezier(FP0, FP1, FP2, FP3, plot);
    else
        RasterCubicBezier(FP0, FP1, FP2, FP3, [&](int32_t X, int32_t Y) { StampBrushMask(X, Y, mask, plot); });
    FContext.FlushPreview();
}

void TCurveTool::Finish()
{
    // Nothing is open while idle, so there is nothing to commit.
    if (FStep == 0) return;
    FStep = 0;
    FDown = false;
    FContext.CommitEdit(GetName());
    FContext.ShowStatus("");
}

void TCurveTool::PointerDown(const TToolPointer& P)
{
    // A curve whose edit was ended elsewhere (undo, a layer switch) can no longer be drawn;
    // the press starts a new one.
    if (FStep > 0 && !FContext.IsEditing()) FStep = 0;
    if (FStep == 0) {
        // If the edit cannot begin, FStep stays 0 and the press is ignored.
        if (!FContext.BeginEdit(P.Point())) return;
        FIndex = FContext.ColorFor(P.Button);
        FP0 = FP1 = FP2 = FP3 = P.Point();
        // All four points start at the press, so the first preview is a single dot.
        FStep = 1;
    } else if (FStep < 3) {
        ++FStep;
    }
    // Calling PointerMove draws the pressed position at once, before any movement.
    FDown = true;
    PointerMove(P);
}

void TCurveTool::PointerMove(const TToolPointer& P)
{
    if (!FDown) return;
    switch (FStep) {
    // First drag: FP0 stays at the press and FP3 follows the pointer, with FP1 on FP0 and FP2 on
    // FP3, so the curve is a straight segment.
    case 1:
        FP3 = P.Point();
        FP1 = FP0;
        FP2 = P.Point();
        break;
    case 2:
        FP1 = P.Point();
        FP2 = P.Point();
        break;
    // Step 3 also covers every later drag, because PointerDown never raises FStep past 3.
    default:
        FP2 = P.Point();
        break;
    }
    Redraw();
}

void TCurveTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    // The release point is applied as a last move, but the edit stays open.
    PointerMove(P);
    FDown = false;
    FContext.ShowStatus(Translate("Trascina per piegare la curva · Invio conferma, Esc annulla"));
}

bool TCurveTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (FStep > 0 && !FContext.IsEditing()) FStep = 0;
    // While idle the key is not handled, so false is returned.
    if (FStep == 0) return false;
    return ConfirmOrAbandon(AKey, [this] { Finish(); }, [this] { Cancel(); });
}

void TCurveTool::Cancel()
{
    FStep = 0;
    FDown = false;
    FContext.CancelEdit();
    TToolBase::Cancel();
}

} // namespace qm
