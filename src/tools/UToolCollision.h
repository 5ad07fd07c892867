#pragma once
// The collision tool: draws the collision shapes of a tileset's tiles on the sheet, per physics
// layer. Rectangles are dragged, polygons clicked vertex by vertex; a primary press on a vertex
// of a shape drags that vertex, a secondary press deletes the shape under the pointer. Shapes
// are stored in tile-local pixel-corner coordinates; each finished shape is one undo step.

#include <cstdint>
#include <vector>

#include "tools/UTilesetWorkingCopy.h"
#include "tools/UToolBase.h"

namespace qm {

class TTileInfo;

enum class TCollisionMode { Idle, MakingRect, MakingPolygon, DraggingVertex };

class TCollisionTool final : public TToolBase {
public:
    explicit TCollisionTool(TToolContext& AContext);

    bool GetWritesPixels() const override { return false; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    // While a polygon is being made: Enter closes it, Escape abandons it.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

    TCollisionMode Mode() const { return FMode; }
    // The vertices of the polygon being made, tile-local.
    const std::vector<TPoint>& PolygonPoints() const { return FPoints; }

private:
    // The physics layer the "layer" option (1-based) names.
    int32_t LayerIndex() const { return FLayer->Value() - 1; }
    bool CellUnder(const TToolPointer& P, TPoint& ACell) const;
    TRect TileRect() const;
    // The nearest corner of the cell's pixel grid: a pixel in the left or top half of the
    // cell gives its top-left corner, one in the right or bottom half its bottom-right one.
    TPoint TilePoint(const TToolPointer& P) const;
    TTileInfo& CurrentTileInfo();
    void Restart(TPoint ACell);
    // Adds APoints (two or more) to the working copy as a collision of the tool's layer and
    // shows the copy.
    void ShowShape(const std::vector<TPoint>& APoints);
    void Finish(bool ACommit, const std::string& ADescription = {});
    void ClosePolygon();
    void AbandonShape();
    // Abandons a shape begun in a document that is no longer the context's: restarting the
    // working copy would otherwise put it into the other document's tileset.
    void DropStaleShape();
    bool StartVertexDrag(TPoint ACell, TPoint AVertex);
    void DeleteCollisionAt(TPoint ACell, const TToolPointer& P);

    TToolOption* FShape;
    TToolOption* FLayer;
    TTilesetWorkingCopy FWorking;
    TPoint FTile;
    TPoint FStart;
    std::vector<TPoint> FPoints;
    int32_t FDragIndex = -1;
    int32_t FDragVertex = 0;
    TCollisionMode FMode = TCollisionMode::Idle;
};

} // namespace qm
