#pragma once
// The line: a straight line of square brush stamps from the press to the pointer; Shift
// snaps it to horizontal, vertical or 45 degrees.

#include "tools/UShapeTool.h"

namespace qm {

class TLineTool final : public TShapeTool {
public:
    explicit TLineTool(TToolContext& AContext);

    TBrushMask GetFootprint() const override;
    std::vector<TToolKeyHint> GetKeyHints() const override;

protected:
    void Constrain(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, TToolModifiers AModifiers) const override;
    void DrawShape(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TPointerButton AButton) override;

private:
    TToolOption* FThickness;
};

} // namespace qm
