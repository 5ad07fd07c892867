/*
 * Turns presses, drags and keys on a tileset sheet into collision shapes stored on the tile under
 * the pointer, one physics layer at a time. Each gesture goes through FWorking: Restart opens it
 * for a cell, ShowShape adds the shape drawn so far and shows the copy, and Finish commits it as
 * one undo step or drops it. A press chooses the gesture from the mode, the button, the shape
 * option and whether the point hits an existing vertex. Moves reshape it, and the release, Enter
 * or a click on the first vertex ends it. DropStaleShape runs first in each pointer and key
 * handler.
 */
#include "tools/UToolCollision.h"

#include <algorithm>

#include "algorithms/UContours.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Index of "Poligono" in the shape option's choice list, where "Rettangolo" is 0.
constexpr int32_t kPolygonChoice = 1;

} // namespace

// The layer option runs 1..32 and starts at 1, so LayerIndex starts at 0.
TCollisionTool::TCollisionTool(TToolContext& AContext)
    : TToolBase(AContext, "collision", TrNoop("Collisione")),
      FShape(AddOption(TToolOption::CreateChoice("shape", TrNoop("Forma"),
                                                 {TrNoop("Rettangolo"), TrNoop("Poligono")}, 0))),
      FLayer(AddOption(TToolOption::CreateNumber("layer", TrNoop("Livello fisico"), 1, 32, 1))),
      FWorking(AContext)
{
}

bool TCollisionTool::CellUnder(const TToolPointer& P, TPoint& ACell) const
{
    // Needs a document; PointerDown refuses before calling this when there is none.
    return FContext.Document()->Sheet().CellAt(P.X, P.Y, ACell.X, ACell.Y);
}

TRect TCollisionTool::TileRect() const { return FContext.Document()->Sheet().CellRect(FTile.X, FTile.Y); }

TPoint TCollisionTool::TilePoint(const TToolPointer& P) const
{
    // Example: in a 16-pixel-wide cell, local x 3 gives corner 3 and local x 12 gives corner 13,
    // the right edge of pixel 12.
    const TRect r = TileRect();
    const int32_t w = r.Width();
    const int32_t h = r.Height();
    int32_t lx = std::clamp(P.X - r.Left, 0, w - 1);
    int32_t ly = std::clamp(P.Y - r.Top, 0, h - 1);
    if (lx >= w / 2) ++lx;
    if (ly >= h / 2) ++ly;
    return {lx, ly};
}

TTileInfo& TCollisionTool::CurrentTileInfo() { return FWorking.Get()->EnsureTile(FTile.X, FTile.Y); }

void TCollisionTool::Restart(TPoint ACell)
{
    // Restarting before each redraw throws away the shape shown last, so ShowShape never stacks a
    // new preview on top of an old one.
    FWorking.Restart();
    FTile = ACell;
}

void TCollisionTool::ShowShape(const std::vector<TPoint>& APoints)
{
    // Does nothing unless Restart has opened the working copy.
    if (!FWorking) return;
    if (APoints.size() >= 2) CurrentTileInfo().Collisions.push_back({LayerIndex(), APoints});
    FWorking.Show();
}

void TCollisionTool::Finish(bool ACommit, const std::string& ADescription) { FWorking.Finish(ACommit, ADescription); }

void TCollisionTool::ClosePolygon()
{
    FMode = TCollisionMode::Idle;
    // Fewer than three vertices make no area, so the preview is dropped and nothing reaches the
    // history.
    if (FPoints.size() < 3) {
        Finish(false);
    } else {
        // The polygon is rebuilt from a fresh copy so the committed tile holds it exactly once.
        Restart(FTile);
        ShowShape(FPoints);
        Finish(true, Translate("Collisione"));
    }
    FPoints.clear();
    FContext.ShowStatus({});
}

void TCollisionTool::AbandonShape()
{
    FMode = TCollisionMode::Idle;
    FPoints.clear();
    Finish(false);
}

void TCollisionTool::DropStaleShape()
{
    // Only a gesture in progress can be stale; an idle tool has nothing to drop.
    if (FMode != TCollisionMode::Idle && FWorking.Stale()) AbandonShape();
}

void TCollisionTool::PointerDown(const TToolPointer& P)
{
    DropStaleShape();
    const TSpriteDocument* document = FContext.Document();
    if (!document || !document->IsTileset()) {
        // The refusal is withdrawn once the context's document is missing or becomes a tileset.
        FContext.ShowRefusal(Translate("Le collisioni si disegnano nei documenti tileset"), [](const TToolContext& AContext) {
            return AContext.Document() && !AContext.Document()->IsTileset();
        });
        return;
    }
    if (LayerIndex() >= static_cast<int32_t>(document->Tileset()->PhysicsLayers().size())) {
        // The refusal holds while the document is still a tileset with too few physics layers for
        // the layer captured here.
        FContext.ShowRefusal(Translate("Crea prima un livello fisico (menu Tileset)"),
                             [layer = LayerIndex()](const TToolContext& AContext) {
                                 const TSpriteDocument* current = AContext.Document();
                                 return current && current->IsTileset() &&
                                        layer >= static_cast<int32_t>(current->Tileset()->PhysicsLayers().size());
                             });
        return;
    }
    // A rectangle or vertex drag whose release never came is dropped.
    if (FMode == TCollisionMode::MakingRect || FMode == TCollisionMode::DraggingVertex) {
        FMode = TCollisionMode::Idle;
        Finish(false);
    }
    TPoint cell;
    if (!CellUnder(P, cell)) return;

    // A press in the polygon's own cell adds a vertex; a press in another cell abandons the
    // polygon and starts over there.
    if (FMode == TCollisionMode::MakingPolygon && cell == FTile) {
        const TPoint v = TilePoint(P);
        // Clicking the first vertex again closes the polygon, but only when it already has three
        // or more vertices.
        if (FPoints.size() >= 3 && v == FPoints.front()) {
            ClosePolygon();
            return;
        }
        // A repeated click on the last vertex adds no duplicate point.
        if (v != FPoints.back()) FPoints.push_back(v);
        Restart(FTile);
        ShowShape(FPoints);
        return;
    }
    if (FMode == TCollisionMode::MakingPolygon) AbandonShape();
    FTile = cell;
    const TPoint v = TilePoint(P);

    // A secondary press only deletes; it never starts a shape.
    if (P.Button == TPointerButton::Secondary) {
        DeleteCollisionAt(cell, P);
        return;
    }
    // A primary press on an existing vertex of this layer drags it instead of drawing a new shape.
    if (StartVertexDrag(cell, v)) return;
    Restart(cell);
    if (FShape->Value() == kPolygonChoice) {
        FMode = TCollisionMode::MakingPolygon;
        FPoints = {v};
        ShowShape(FPoints);
        FContext.ShowStatus(Translate("Clic per aggiungere vertici · Invio o clic sul primo vertice chiude · Esc annulla"));
    } else {
        FMode = TCollisionMode::MakingRect;
        FStart = P.Point();
        // The first move draws a one-pixel rectangle at once, so a click without a drag still
        // leaves a shape.
        PointerMove(P);
    }
}

bool TCollisionTool::StartVertexDrag(TPoint ACell, TPoint AVertex)
{
    // Searches the document's tileset; the index found is later used against the working copy's
    // list, which PointerMove checks against its bounds.
    const TTileInfo* info = FContext.Document()->Tileset()->Tile(ACell.X, ACell.Y);
    if (!info) return false;
    const int32_t layer = LayerIndex();
    for (size_t c = 0; c < info->Collisions.size(); ++c) {
        const TTileCollision& collision = info->Collisions[c];
        if (collision.Layer != layer) continue;
        const auto it = std::find(collision.Points.begin(), collision.Points.end(), AVertex);
        if (it == collision.Points.end()) continue;
        Restart(ACell);
        FMode = TCollisionMode::DraggingVertex;
        FDragIndex = static_cast<int32_t>(c);
        FDragVertex = static_cast<int32_t>(it - collision.Points.begin());
        FWorking.Show();
        return true;
    }
    return false;
}

void TCollisionTool::DeleteCollisionAt(TPoint ACell, const TToolPointer& P)
{
    const TTileInfo* info = FContext.Document()->Tileset()->Tile(ACell.X, ACell.Y);
    if (!info) return;
    const TRect r = TileRect();
    const int32_t layer = LayerIndex();
    // Walks from the back so the shape added last wins where shapes overlap; only that one shape
    // is deleted.
    for (size_t c = info->Collisions.size(); c-- > 0;) {
        const TTileCollision& collision = info->Collisions[c];
        if (collision.Layer != layer || !PixelInPolygon(P.X - r.Left, P.Y - r.Top, collision.Points)) continue;
        // The deletion is made on a fresh working copy and committed as its own undo step.
        Restart(ACell);
        auto& collisions = CurrentTileInfo().Collisions;
        collisions.erase(collisions.begin() + static_cast<std::ptrdiff_t>(c));
        FWorking.Get()->Compact();
        Finish(true, Translate("Elimina la collisione"));
        return;
    }
}

void TCollisionTool::PointerMove(const TToolPointer& P)
{
    DropStaleShape();
    if (!FWorking || !FContext.Document()) return;
    if (FMode == TCollisionMode::MakingRect) {
        const TRect r = TileRect();
        const auto local = [](int32_t AValue, int32_t ALow, int32_t AHigh) {
            return std::clamp(AValue, ALow, AHigh - 1) - ALow;
        };
        // Example: cell Left 32, Right 48, drag from x 35 to 40 gives x0 = 3 and x1 = 9, pixel
        // corners that enclose pixels 3 through 8; a pointer outside the cell is clamped to its
        // edge.
        const int32_t x0 = local(std::min(FStart.X, P.X), r.Left, r.Right);
        const int32_t y0 = local(std::min(FStart.Y, P.Y), r.Top, r.Bottom);
        const int32_t x1 = local(std::max(FStart.X, P.X), r.Left, r.Right) + 1;
        const int32_t y1 = local(std::max(FStart.Y, P.Y), r.Top, r.Bottom) + 1;
        Restart(FTile);
        ShowShape({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    } else if (FMode == TCollisionMode::DraggingVertex) {
        auto& collisions = CurrentTileInfo().Collisions;
        if (FDragIndex < 0 || FDragIndex >= static_cast<int32_t>(collisions.size())) return;
        auto& points = collisions[static_cast<size_t>(FDragIndex)].Points;
        if (FDragVertex < 0 || FDragVertex >= static_cast<int32_t>(points.size())) return;
        // The vertex snaps to the nearest pixel corner; the copy is shown but not restarted, so
        // the drag edits the same shape on each move.
        points[static_cast<size_t>(FDragVertex)] = TilePoint(P);
        FWorking.Show();
    }
}

void TCollisionTool::PointerUp(const TToolPointer&)
{
    DropStaleShape();
    if (FMode == TCollisionMode::MakingRect) {
        FMode = TCollisionMode::Idle;
        // A rectangle is always at least one pixel wide and high, so the release always commits.
        Finish(true, Translate("Collisione"));
    } else if (FMode == TCollisionMode::DraggingVertex) {
        FMode = TCollisionMode::Idle;
        Finish(true, Translate("Sposta il vertice"));
    }
}

bool TCollisionTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    DropStaleShape();
    // Keys are consumed only while a polygon is being made; false lets the caller handle them.
    if (FMode != TCollisionMode::MakingPolygon) return false;
    if (AKey == ToolKeys::Enter) {
        ClosePolygon();
        return true;
    }
    if (AKey == ToolKeys::Escape) {
        AbandonShape();
        FContext.ShowStatus({});
        return true;
    }
    return false;
}

void TCollisionTool::Cancel() { AbandonShape(); }

} // namespace qm
