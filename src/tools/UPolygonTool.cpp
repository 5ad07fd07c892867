#include "tools/UPolygonTool.h"

#include "algorithms/URasterPolygon.h"
#include "model/ULocalization.h"
#include "tools/UConfirmKeys.h"
#include "tools/UToolContext.h"

namespace qm {

TPolygonTool::TPolygonTool(TToolContext& AContext) : TToolBase(AContext, "polygon", TrNoop("Poligono"))
{
    FFill = AddOption(TToolOption::CreateChoice("mode", TrNoop("Modalità"), {TrNoop("Contorno"), TrNoop("Pieno")}, 0));
}

void TPolygonTool::Redraw(bool AClosed)
{
    FContext.RestoreDirty();
    const TPlotProc plot = [this](int32_t X, int32_t Y) { FContext.Plot(X, Y, FIndex); };
    if (!AClosed) {
        std::vector<TPoint> points = FPoints;
        points.push_back(FCursor);
        RasterPolyline(points, false, plot);
    } else if (FFill->Value() == 1) {
        RasterPolygonFilled(FPoints, plot);
    } else {
        RasterPolyline(FPoints, true, plot);
    }
    FContext.FlushPreview();
}

void TPolygonTool::Finish()
{
    if (FPoints.empty()) return;
    Redraw(true);
    FPoints.clear();
    FContext.CommitEdit(GetName());
}

void TPolygonTool::PointerDown(const TToolPointer& P)
{
    // Vertices whose edit was ended elsewhere (undo, a layer switch) belong to a polygon that
    // can no longer be drawn; the press starts a new one.
    if (!FPoints.empty() && !FContext.IsEditing()) FPoints.clear();
    FCursor = P.Point();
    if (FPoints.empty()) {
        if (!FContext.BeginEdit(P.Point())) return;
        FIndex = FContext.ColorFor(P.Button);
    }
    if (FPoints.size() >= 3 && FCursor == FPoints.front()) {
        Finish();
        return;
    }
    if (FPoints.empty() || FPoints.back() != FCursor) FPoints.push_back(FCursor);
    Redraw(false);
}

void TPolygonTool::PointerMove(const TToolPointer& P) { PointerHover(P); }

void TPolygonTool::PointerHover(const TToolPointer& P)
{
    if (FPoints.empty() || P.Point() == FCursor) return;
    FCursor = P.Point();
    Redraw(false);
}

bool TPolygonTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (!FPoints.empty() && !FContext.IsEditing()) FPoints.clear();
    if (FPoints.empty()) return false;
    return ConfirmOrAbandon(AKey, [this] { Finish(); }, [this] { Cancel(); });
}

void TPolygonTool::Cancel()
{
    FPoints.clear();
    FContext.CancelEdit();
    TToolBase::Cancel();
}

} // namespace qm
