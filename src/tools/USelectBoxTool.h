#pragma once
// Rectangle and ellipse selection: a drag spans the box; Shift makes it a square or circle,
// Ctrl centres it on the press. A click without a drag in Replace mode clears the selection.

#include <memory>

#include "tools/USelectToolBase.h"

namespace qm {

class TSelectBoxTool final : public TSelectToolBase {
public:
    // AEllipse chooses "select-ellipse" over "select-rect", with its name and shape.
    TSelectBoxTool(TToolContext& AContext, bool AEllipse);

    bool GetSnapsToGuides() const override { return true; }
    std::vector<TToolKeyHint> GetKeyHints() const override;
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    // The box from the press to P with P's modifiers; null without a document.
    std::unique_ptr<TSelection> Shape(const TToolPointer& P) const;
    void Preview(const TToolPointer& P);

    bool FEllipse;
    bool FDown = false;
    TPoint FStart;
    // The pointer has left the press pixel during this drag; stays set when it comes back.
    bool FMoved = false;
};

} // namespace qm
