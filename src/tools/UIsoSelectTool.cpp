/*
 * Selects a diamond of ground cells. The press records the start cell and the document's identity,
 * each move previews the cells spanned from that cell, and the release commits the shape through
 * the base class. Shape always rasterises on the Top plane at the context's level, so the current
 * plane plays no part. Moves and releases compare the document identity first and cancel the drag
 * when another document is shown.
 */
#include "tools/UIsoSelectTool.h"

#include <algorithm>

#include "algorithms/UIsoRaster.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

TIsoSelectTool::TIsoSelectTool(TToolContext& AContext)
    : TSelectToolBase(AContext, "iso-select", TrNoop("Selezione a rombo"))
{
}

TPoint TIsoSelectTool::CellAt(const TToolPointer& P) const
{
    return FContext.Document()->Grids().Iso.PixelToCell(P.X, P.Y, FContext.IsoLevel());
}

std::unique_ptr<TSelection> TIsoSelectTool::Shape(const TPoint& AEnd) const
{
    std::unique_ptr<TSelection> shape = NewShape();
    const TIsoGrid grid = FContext.Document()->Grids().Iso;
    const double level = FContext.IsoLevel();
    // The span is widened to whole cells: it starts at the smaller corner and ends one past the
    // larger. For example, cells (3,5) and (1,2) give u from 1 to 4 and v from 2 to 6.
    const double u0 = std::min(FStart.X, AEnd.X);
    const double v0 = std::min(FStart.Y, AEnd.Y);
    const double u1 = std::max(FStart.X, AEnd.X) + 1;
    const double v1 = std::max(FStart.Y, AEnd.Y) + 1;
    TSelection& target = *shape;
    // The false fills the whole region rather than only its border. Pixels are written straight
    // into the new shape.
    PlotPredicateRegion(PlaneRectBounds(grid, TIsoPlane::Top, level, u0, v0, u1, v1),
                        PlaneRectPredicate(grid, TIsoPlane::Top, level, u0, v0, u1, v1), false,
                        [&target](int32_t X, int32_t Y) { target.SetPixel(X, Y, true); });
    return shape;
}

void TIsoSelectTool::PointerDown(const TToolPointer& P)
{
    // Without iso mode no drag starts, so FDown stays false and later pointer events do nothing.
    if (!FContext.IsoActive()) {
        FContext.ShowRefusal(Translate("La selezione a rombo funziona con la modalità isometrica attiva (menu Vista)"),
                             [](const TToolContext& AContext) { return !AContext.IsoActive(); });
        return;
    }
    FDown = true;
    FDragIdentity = FContext.Document()->Identity();
    FStart = CellAt(P);
    // The press previews the single start cell at once.
    PreviewShape(*Shape(FStart));
}

void TIsoSelectTool::PointerMove(const TToolPointer& P)
{
    if (!FDown) return;
    if (!InDragDocument()) {
        Cancel();
        return;
    }
    PreviewShape(*Shape(CellAt(P)));
}

void TIsoSelectTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    if (!InDragDocument()) {
        Cancel();
        return;
    }
    FDown = false;
    CommitShape(Shape(CellAt(P)));
}

bool TIsoSelectTool::InDragDocument() const
{
    const TSpriteDocument* document = FContext.Document();
    return document && document->Identity() == FDragIdentity;
}

bool TIsoSelectTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    // Escape is consumed only during a drag; otherwise the key is left to other handlers.
    if (AKey != ToolKeys::Escape || !FDown) return false;
    Cancel();
    return true;
}

void TIsoSelectTool::Cancel()
{
    FDown = false;
    TSelectToolBase::Cancel();
}

} // namespace qm
