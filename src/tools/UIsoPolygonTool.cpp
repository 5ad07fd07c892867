/*
 * Builds an isometric polygon one click at a time. The first press opens an edit in the context,
 * fixes the plane and takes the colour, and each later press adds the nearest grid corner. Hover
 * and move only track the cursor vertex, and each Redraw restores the working copy before drawing
 * the placed vertices plus the cursor as an open polyline. Finish draws the closed shape once more
 * and commits the edit, while Cancel drops the vertices and cancels it. DropOrphanedPoints runs
 * first in PointerDown and KeyDown, so vertices from an edit that was ended elsewhere do not
 * survive.
 */
#include "tools/UIsoPolygonTool.h"

#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TIsoPolygonTool::TIsoPolygonTool(TToolContext& AContext)
    : TIsoToolBase(AContext, "iso-polygon", TrNoop("Poligono isometrico"))
{
    FMode = AddOption(TToolOption::CreateChoice("mode", TrNoop("Modalità"), {TrNoop("Contorno"), TrNoop("Pieno")}, 0));
}

void TIsoPolygonTool::DropOrphanedPoints()
{
    // Vertices whose edit was ended elsewhere (a layer or document switch, undo) belong to a
    // polygon that can no longer be drawn; without this the next clicks would draw nothing and
    // Enter would commit nothing.
    if (!FPoints.empty() && !FContext.IsEditing()) FPoints.clear();
}

void TIsoPolygonTool::PointerDown(const TToolPointer& P)
{
    DropOrphanedPoints();
    if (FPoints.empty()) {
        // Both checks must pass before any vertex is stored; when BeginEdit fails the list stays
        // empty, so the next press starts over.
        if (!RequireIso() || !FContext.BeginEdit(P.Point())) return;
        FixPlane(P);
        FIndex = FContext.ColorFor(P.Button);
    }
    const TPoint vertex = PlaneVertex(P);
    FCursor = vertex;
    // The polygon closes on the first vertex only once three points are placed. With two points A
    // and B, a click on A is simply appended, since it differs from B.
    if (FPoints.size() > 2 && vertex == FPoints.front()) {
        Finish();
        return;
    }
    // A repeated click on the last vertex adds nothing, so a double click leaves no zero-length
    // edge.
    if (FPoints.empty() || !(vertex == FPoints.back())) FPoints.push_back(vertex);
    Redraw(false);
}

void TIsoPolygonTool::PointerMove(const TToolPointer& P) { PointerHover(P); }

void TIsoPolygonTool::PointerHover(const TToolPointer& P)
{
    if (FPoints.empty()) return;
    const TPoint vertex = PlaneVertex(P);
    if (vertex == FCursor) return;
    FCursor = vertex;
    Redraw(false);
}

bool TIsoPolygonTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    DropOrphanedPoints();
    if (FPoints.empty()) return false;
    if (AKey == ToolKeys::Enter) {
        Finish();
        return true;
    }
    if (AKey == ToolKeys::Escape) {
        Cancel();
        return true;
    }
    return false;
}

void TIsoPolygonTool::Cancel()
{
    FPoints.clear();
    FContext.CancelEdit();
    TIsoToolBase::Cancel();
}

void TIsoPolygonTool::Finish()
{
    if (FPoints.empty()) return;
    Redraw(true);
    FPoints.clear();
    FContext.CommitEdit(GetName());
}

void TIsoPolygonTool::Redraw(bool AClosed)
{
    // Each redraw starts from the restored working copy, so earlier previews never pile up.
    FContext.RestoreDirty();
    const TIsoGrid grid = IsoGrid();
    std::vector<TPointF> vertices;
    std::vector<TPointF> screen;
    for (const TPoint& point : FPoints) vertices.push_back({static_cast<float>(point.X), static_cast<float>(point.Y)});
    // While placing, the cursor acts as a provisional last vertex; the closed draw leaves it out,
    // so the committed shape holds only the placed points.
    if (!AClosed) vertices.push_back({static_cast<float>(FCursor.X), static_cast<float>(FCursor.Y)});
    for (const TPointF& vertex : vertices) screen.push_back(grid.PlaneToScreen(FPlane, FFixed, vertex.X, vertex.Y));

    if (AClosed && vertices.size() > 2) {
        // PointsBounds is the union of the points' pixel boxes grown by one pixel.
        PlotRegion(PointsBounds(screen), PlanePolygonPredicate(grid, FPlane, FFixed, vertices), FMode->Value() == 0,
                   FIndex);
    } else {
        const TPlotProc plot = [this](int32_t X, int32_t Y) { FContext.Plot(X, Y, FIndex, false); };
        // A single screen point draws nothing. A closed call with fewer than three vertices also
        // comes here and draws only the polyline.
        for (size_t i = 1; i < screen.size(); ++i) RasterLineF(screen[i - 1], screen[i], plot);
    }
    FContext.FlushPreview();
}

} // namespace qm
