#pragma once
// Base of the isometric tools drawn by dragging a rectangle of plane cells: it measures the drag
// in cells, redraws the shape into the working copy on every move, shows the size on the status
// line and commits one undo step on release. Between drags it can preview under the pointer the
// solid the next drag would draw, with the size of the last one.

#include <vector>

#include "algorithms/UIsoRaster.h"
#include "tools/UIsoToolBase.h"

namespace qm {

// The plane rectangle a drag covers: [U0, U1) x [V0, V1) in plane cells, the cells of both
// corners included.
struct TCellSpan {
    double U0 = 0, V0 = 0, U1 = 0, V1 = 0;

    static TCellSpan Between(const TPoint& AStart, const TPoint& AEnd);
};

class TIsoDragTool : public TIsoToolBase {
public:
    // True when the drag plane is the context's current plane.
    bool GetUsesIsoPlane() const override;
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    void PointerHover(const TToolPointer& P) override;
    void PointerLeave() override;
    // Escape cancels a drag; with a height option Up and Down change the height during it.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

protected:
    TIsoDragTool(TToolContext& AContext, std::string AId, std::string AName);

    // The plane a drag draws on; the context's current plane unless a tool fixes one.
    virtual TIsoPlane DragPlane() const;
    // Plots the shape of a drag between two plane cells (both included) into the working copy.
    virtual void DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers AModifiers) = 0;
    // The solids a drag between two plane cells would draw; none means no hover preview.
    virtual std::vector<TIsoSolid> BuildSolids(const TPoint& AStart, const TPoint& AEnd) const;

    // The colour of the drag's button and that of the other button.
    uint8_t ButtonColor() const;
    uint8_t OtherColor() const;
    // Writes at every pixel the solids cover the face colour of the face seen there; with
    // AOutline the inner border of their silhouette then gets the secondary colour.
    void DrawSolids(const std::vector<TIsoSolid>& ASolids, bool AOutline);

    TPoint FStart;  // the plane cell where the drag began
    TPointerButton FButton = TPointerButton::Primary;
    // The height of the solid tools (levels); null in the flat tools.
    TToolOption* FHeight = nullptr;

private:
    void Redraw();
    // A document is open and the active layer is a visible, unlocked colour layer.
    bool LayerDrawable() const;
    void UpdateHover(const TToolPointer& P);
    void ClearHover();
    void DropHoverOutline();

    bool FDown = false;
    TToolPointer FLast;
    TPoint FDelta;  // end cell minus start cell of the last completed drag
    bool FHoverEdit = false;
    bool FHoverOutline = false;
};

} // namespace qm
