#pragma once
// Isometric move: lifts the selection (or the whole cel) into floating content and moves it by
// whole grid steps, along the two ground axes with the mouse, and along the ground axes or up
// and down by levels with the arrow keys (Shift). Each drag and each key press is one undo step.

#include "tools/UIsoToolBase.h"

namespace qm {

class TIsoMoveTool final : public TIsoToolBase {
public:
    explicit TIsoMoveTool(TToolContext& AContext);

    bool GetWritesPixels() const override { return false; }
    std::vector<TToolKeyHint> GetKeyHints() const override;
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

    // The screen displacement of a grid displacement, rounded to whole pixels (halves to even).
    TPoint GridOffset(double AGX, double AGY, double AZ) const;

private:
    TToolOption* FStep;  // cells (or levels) per key press
    bool FDown = false;
    TPointF FStartCell;  // fractional ground position of the press
    TPoint FFloatStart;  // the floating content's position at the press
};

} // namespace qm
