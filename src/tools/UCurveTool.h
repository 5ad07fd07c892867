#pragma once
// Cubic curve drawing: the first drag sets the end points, the second bends the curve with
// both handles, the third and later drags move the second handle; Enter commits the curve as
// one undo step, Escape abandons it. Releases never commit.

#include <cstdint>

#include "tools/UToolBase.h"

namespace qm {

class TCurveTool final : public TToolBase {
public:
    explicit TCurveTool(TToolContext& AContext);

    // The round brush of the current thickness.
    TBrushMask GetFootprint() const override;
    bool GetSnapsToGuides() const override { return true; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

    void Redraw();
    void Finish();

private:
    TToolOption* FThickness;
    // 0 idle, else the number of drags begun (at most 3).
    int32_t FStep = 0;
    bool FDown = false;
    TPoint FP0;
    TPoint FP1;
    TPoint FP2;
    TPoint FP3;
    // Fixed by the button of the first press.
    uint8_t FIndex = 0;
};

} // namespace qm
