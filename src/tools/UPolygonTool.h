#pragma once
// Polygon drawing: one vertex per click with a rubber band to the pointer; a click on the
// first vertex (three vertices or more) or Enter draws the outline or the filled polygon as
// one undo step, Escape abandons it. The edit stays open between clicks.

#include <cstdint>
#include <vector>

#include "tools/UToolBase.h"

namespace qm {

class TPolygonTool final : public TToolBase {
public:
    explicit TPolygonTool(TToolContext& AContext);

    bool GetSnapsToGuides() const override { return true; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerHover(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

    // Erases the previous drawing, then draws the open path to the cursor or, closed, the
    // polygon in the chosen mode.
    void Redraw(bool AClosed);
    void Finish();

private:
    // 0 "Contorno", 1 "Pieno".
    TToolOption* FFill;
    std::vector<TPoint> FPoints;
    TPoint FCursor;
    // Fixed by the button of the first click.
    uint8_t FIndex = 0;
};

} // namespace qm
