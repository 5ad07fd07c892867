#pragma once
// Pivot: a click places the document's pivot point (snapped to the nearest grid corner or cell
// centre while the iso grid is enabled, unless Shift is held); Escape removes it. Every change is
// one undoable grid-settings command; the tool works on any layer, locked or hidden.

#include "tools/UToolBase.h"

namespace qm {

class TPivotTool final : public TToolBase {
public:
    explicit TPivotTool(TToolContext& AContext);

    bool GetWritesPixels() const override { return false; }
    std::vector<TToolKeyHint> GetKeyHints() const override;
    void PointerDown(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;

private:
    // The one write path: a settings change that changes nothing adds no undo step.
    void SetPivot(bool AHasPivot, int32_t AX, int32_t AY);
};

} // namespace qm
