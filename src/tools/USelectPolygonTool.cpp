/*
 * Collects vertices in FPoints and the pointer in FCursor. Each change previews the polygon
 * through the vertices plus the cursor, and Finish commits the vertices alone through the base's
 * CommitShape.
 */
#include "tools/USelectPolygonTool.h"

#include "model/ULocalization.h"
#include "model/USelection.h"
#include "tools/UConfirmKeys.h"

namespace qm {

TSelectPolygonTool::TSelectPolygonTool(TToolContext& AContext)
    : TSelectToolBase(AContext, "select-polygon", TrNoop("Selezione poligonale"))
{
}

std::unique_ptr<TSelection> TSelectPolygonTool::BuildShape(std::span<const TPoint> APoints) const
{
    return PolygonShape(APoints);
}

void TSelectPolygonTool::UpdatePreview()
{
    if (FPoints.empty()) return;
    std::vector<TPoint> points = FPoints;
    points.push_back(FCursor);
    if (std::unique_ptr<TSelection> shape = BuildShape(points)) PreviewShape(*shape);
}

void TSelectPolygonTool::Finish()
{
    if (FPoints.empty()) return;
    // Moving the vertices out and clearing FPoints empties the tool before the commit, so later
    // hovers and keys see no polygon in progress.
    const std::vector<TPoint> vertices = std::move(FPoints);
    FPoints.clear();
    CommitShape(BuildShape(vertices));
}

void TSelectPolygonTool::PointerDown(const TToolPointer& P)
{
    FCursor = P.Point();
    // The closing click adds no vertex of its own.
    if (FPoints.size() >= 3 && FCursor == FPoints.front()) {
        Finish();
        return;
    }
    // A second click on the last vertex's pixel adds no duplicate.
    if (FPoints.empty() || FPoints.back() != FCursor) FPoints.push_back(FCursor);
    UpdatePreview();
}

void TSelectPolygonTool::PointerMove(const TToolPointer& P) { PointerHover(P); }

void TSelectPolygonTool::PointerHover(const TToolPointer& P)
{
    // Before the first click there is nothing to preview.
    if (FPoints.empty() || P.Point() == FCursor) return;
    FCursor = P.Point();
    UpdatePreview();
}

bool TSelectPolygonTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (FPoints.empty()) return false;
    return ConfirmOrAbandon(AKey, [this] { Finish(); }, [this] { Cancel(); });
}

void TSelectPolygonTool::Cancel()
{
    FPoints.clear();
    TSelectToolBase::Cancel();
}

} // namespace qm
