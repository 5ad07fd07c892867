/*
 * Collects the pointer positions of one drag into FPoints. After each point it rebuilds the
 * polygon selection for a preview, and on release it commits that selection. Escape or Cancel
 * drops the points. PolygonShape turns the points into the shape, and CommitShape hands it to the
 * base class.
 */
#include "tools/ULassoTool.h"

#include "model/ULocalization.h"
#include "model/USelection.h"

namespace qm {

TLassoTool::TLassoTool(TToolContext& AContext) : TSelectToolBase(AContext, "lasso", TrNoop("Lazo")) {}

std::unique_ptr<TSelection> TLassoTool::BuildShape() const { return PolygonShape(FPoints); }

void TLassoTool::UpdatePreview()
{
    // Nothing is previewed when no shape is built.
    if (std::unique_ptr<TSelection> shape = BuildShape()) PreviewShape(*shape);
}

void TLassoTool::AddPoint(const TPoint& P)
{
    // Pointer moves within the same pixel therefore add no duplicate vertices.
    if (FPoints.empty() || FPoints.back() != P) FPoints.push_back(P);
}

void TLassoTool::PointerDown(const TToolPointer& P)
{
    FDown = true;
    FPoints.clear();
    FPoints.push_back(P.Point());
    UpdatePreview();
}

void TLassoTool::PointerMove(const TToolPointer& P)
{
    if (!FDown) return;
    AddPoint(P.Point());
    UpdatePreview();
}

void TLassoTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    FDown = false;
    AddPoint(P.Point());
    CommitShape(BuildShape());
    FPoints.clear();
}

bool TLassoTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (AKey != ToolKeys::Escape || !FDown) return false;
    Cancel();
    return true;
}

void TLassoTool::Cancel()
{
    FDown = false;
    FPoints.clear();
    TSelectToolBase::Cancel();
}

} // namespace qm
