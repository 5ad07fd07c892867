/*
 * Paints freehand strokes with a square or round brush mask. A press opens one edit and paints
 * either a single point or, with Shift after an earlier stroke, a line from the last painted
 * point. Each move draws a line from the previous point to the pointer, and the release commits
 * the edit under the tool's name. All points pass through DrawPoint, which either stamps the whole
 * mask or, for one-pixel pixel-perfect strokes, plots single pixels and restores the middle pixel
 * of L-shaped steps. FLast outlives the stroke, so a later Shift-press can continue from it.
 */
#include "tools/UFreehandTool.h"

#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TFreehandTool::TFreehandTool(TToolContext& AContext, std::string AId, std::string AName)
    : TToolBase(AContext, std::move(AId), std::move(AName))
{
    FSize = AddOption(TToolOption::CreateNumber("size", TrNoop("Dimensione"), 1, 64, 1));
    FShape = AddOption(TToolOption::CreateChoice("shape", TrNoop("Forma"), {TrNoop("Quadrato"), TrNoop("Tondo")}, 0));
}

TBrushMask TFreehandTool::GetFootprint() const { return BuildBrushMask(FSize->Value(), FShape->Value() != 0); }

std::vector<TToolKeyHint> TFreehandTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("linea dal punto precedente"))};
}

void TFreehandTool::PointerDown(const TToolPointer& P)
{
    // A wide brush paints a region: on a sheet with tile wrap it stays inside the pressed cell.
    TBrushMask mask = BuildBrushMask(FSize->Value(), FShape->Value() != 0);
    // The flag is true only for masks wider than one pixel, such as size 3. If the edit is
    // refused, FDown stays false, so the following moves and the release do nothing.
    if (!FContext.BeginEdit(P.Point(), mask.Size > 1)) return;
    FDown = true;
    FButton = P.Button;
    FIndex = IndexFor(P.Button);
    FMask = std::move(mask);
    // Clearing the pixel-perfect history keeps the L-corner rule from joining points of two
    // different strokes.
    FPointCount = 0;
    if (P.Modifiers.Contains(TToolModifier::Shift) && FHasLast)
        DrawLineTo(P.X, P.Y, false);
    else
        DrawPoint(P.X, P.Y);
    FContext.FlushPreview();
}

void TFreehandTool::PointerMove(const TToolPointer& P)
{
    // A move that lands on the last painted pixel would only repaint it, so it is skipped.
    if (!FDown || P.Point() == FLast) return;
    DrawLineTo(P.X, P.Y, true);
    FContext.FlushPreview();
}

void TFreehandTool::PointerUp(const TToolPointer&)
{
    if (!FDown) return;
    FDown = false;
    FContext.CommitEdit(GetName());
}

void TFreehandTool::Cancel()
{
    FDown = false;
    TToolBase::Cancel();
}

void TFreehandTool::PlotBrushPixel(int32_t X, int32_t Y) { FContext.Plot(X, Y, FIndex, OnlyOpaque()); }

void TFreehandTool::DrawLineTo(int32_t X, int32_t Y, bool ASkipFirst)
{
    const TPoint start = FLast;
    RasterLine(start.X, start.Y, X, Y, [&](int32_t PX, int32_t PY) {
        // Only the exact start pixel is skipped. On a Shift-press ASkipFirst is false, so FLast is
        // painted again as the first point of the new stroke.
        if (ASkipFirst && PX == start.X && PY == start.Y) return;
        DrawPoint(PX, PY);
    });
}

void TFreehandTool::DrawPoint(int32_t X, int32_t Y)
{
    const bool onlyOpaque = OnlyOpaque();
    const TPoint point{X, Y};
    if (PixelPerfect() && FMask.Size == 1) {
        // A repeated newest point is dropped. Otherwise it would become both FA and FB and break
        // the corner test.
        if (FPointCount > 0 && point == FB) return;
        if (FPointCount > 1 && IsLCorner(FA, FB, point)) {
            // The middle of the L goes back to its untouched value; FA stays the corner's start.
            FContext.RestorePixel(FB.X, FB.Y);
        } else {
            FA = FB;
            // The count stops at 2, meaning both FA and FB hold points; from then on the corner
            // test runs on every new point.
            if (FPointCount < 2) ++FPointCount;
        }
        FB = point;
        FContext.Plot(X, Y, FIndex, onlyOpaque);
    } else {
        StampBrushMask(X, Y, FMask, [this](int32_t BX, int32_t BY) { PlotBrushPixel(BX, BY); });
    }
    FLast = point;
    FHasLast = true;
}

} // namespace qm
