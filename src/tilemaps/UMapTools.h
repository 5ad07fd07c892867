#pragma once
// The map tools besides the brush and the eraser: line and rectangle, bucket, picker, select
// and the terrain brush; the clearing of the map selection that the select tool and the main
// window share; and the registry of all eight map tools.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tilemaps/UMapToolBase.h"

namespace qm {

class TToolRegistry;

enum class TMapShapeKind { Line, Rectangle };

// Empties the selected cells of the map (their cell terrain too; vertex terrains stay) as one
// undo step under ADescription (already translated). Nothing for an empty selection or without
// a tileset document.
void ClearMapSelection(TMapToolContext& AMap, const std::string& ADescription);
// The map brush becomes the selected cells of the map; false (and the brush unchanged) for an
// empty selection or without a map.
bool CopyMapSelection(TMapToolContext& AMap);
// The selection becomes the whole map (empty without one).
void SelectWholeMap(TMapToolContext& AMap);

// Every map tool on the two contexts, in toolbox order.
std::unique_ptr<TToolRegistry> CreateMapToolRegistry(TToolContext& AContext, TMapToolContext& AMap);

// "map-line" and "map-rect": the shape from the press to the pointer, drawn again from the
// stroke's starting map on every move; the rectangle is filled.
class TMapShapeTool final : public TMapToolBase {
public:
    TMapShapeTool(TToolContext& AContext, TMapToolContext& AMap, TMapShapeKind AKind);

    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;

private:
    void DrawTo(const TPoint& ACell);

    TMapShapeKind FKind;
    TPoint FStart;
    bool FErase = false;
};

// "map-bucket": stamps the brush over the cells equal to the clicked one, on the press.
class TMapBucketTool final : public TMapToolBase {
public:
    TMapBucketTool(TToolContext& AContext, TMapToolContext& AMap);

    void PointerDown(const TToolPointer& P) override;

private:
    TToolOption* FContiguous = nullptr;
};

// What the picker and the select tool share: a rectangle of cells dragged from the press,
// shown through ShowDrag while the pointer moves.
class TMapRectDragTool : public TMapToolBase {
public:
    using TMapToolBase::TMapToolBase;

    // Only with a tileset document.
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;

protected:
    virtual void ShowDrag(const TRect& ARect) = 0;
    // Ends the drag; false when none was under way, else ARect is the dragged rectangle clipped
    // to the current map.
    bool EndDrag(const TToolPointer& P, TRect& ARect);

    TPoint FStart;
    bool FActive = false;
};

// "map-picker": a dragged rectangle of the map becomes the brush.
class TMapPickerTool final : public TMapRectDragTool {
public:
    TMapPickerTool(TToolContext& AContext, TMapToolContext& AMap);

    void PointerUp(const TToolPointer& P) override;
    void Cancel() override;

private:
    void ShowDrag(const TRect& ARect) override;
};

// "map-select": a dragged rectangle of cells becomes the map selection (not clipped while it is
// dragged); Escape empties it and Delete clears its cells.
class TMapSelectTool final : public TMapRectDragTool {
public:
    TMapSelectTool(TToolContext& AContext, TMapToolContext& AMap);

    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;

private:
    void ShowDrag(const TRect& ARect) override;
};

// "map-terrain": paints the tool context's terrain on the cells (or, for a set in corner mode,
// the vertices) of the stroke and lets the autotiler choose the tiles; the secondary button
// erases. "Connetti" blends the stroke with the terrain around it, "Percorso" tiles it as a
// path of its own.
class TMapTerrainTool final : public TMapToolBase {
public:
    TMapTerrainTool(TToolContext& AContext, TMapToolContext& AMap);

    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;

private:
    TPoint PositionOf(const TToolPointer& P) const;
    void Add(const TPoint& APosition);
    void Repaint();

    TToolOption* FMode = nullptr;
    std::vector<TPoint> FPoints;  // each once, in the order reached
    std::set<std::pair<int32_t, int32_t>> FReached;
    TPoint FLast;
    bool FErase = false;
    bool FCorners = false;
};

} // namespace qm
