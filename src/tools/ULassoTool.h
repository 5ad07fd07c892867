#pragma once
// Lasso: the path of one drag, closed back to its start, selects its inside and its outline.

#include <memory>
#include <vector>

#include "tools/USelectToolBase.h"

namespace qm {

class TLassoTool final : public TSelectToolBase {
public:
    explicit TLassoTool(TToolContext& AContext);

    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    // The path closed back to its start: its even-odd fill and its outline.
    std::unique_ptr<TSelection> BuildShape() const;
    void UpdatePreview();
    // Appends P unless it repeats the last point.
    void AddPoint(const TPoint& P);

    bool FDown = false;
    std::vector<TPoint> FPoints;
};

} // namespace qm
