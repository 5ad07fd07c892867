#pragma once
// Isometric polygon placed click by click on grid corners of the current isometric plane. The
// edit stays open from the first click until the first vertex is clicked again (with at least
// three placed), Enter, Escape or Cancel.

#include <vector>

#include "tools/UIsoToolBase.h"

namespace qm {

class TIsoPolygonTool final : public TIsoToolBase {
public:
    explicit TIsoPolygonTool(TToolContext& AContext);

    bool GetUsesIsoPlane() const override { return true; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerHover(const TToolPointer& P) override;
    // Enter finishes, Escape cancels; with no vertex placed every key is left to others.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    // The placed vertices, followed by the cursor vertex unless AClosed. Closed with more than
    // two points: the filled (or outlined) polygon; otherwise the open polyline.
    void Redraw(bool AClosed);
    // Draws the closed polygon and commits it as one undo step.
    void Finish();
    // Forgets the vertices when the context no longer holds their edit.
    void DropOrphanedPoints();

    TToolOption* FMode;
    std::vector<TPoint> FPoints;  // plane coordinates
    TPoint FCursor;
    uint8_t FIndex = 0;  // taken at the first click
};

} // namespace qm
