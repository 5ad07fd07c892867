#pragma once
// Polygon selection: one vertex per click, a rubber-band vertex following the pointer; a
// click on the first vertex (three vertices or more) or Enter closes it, Escape drops it.

#include <memory>
#include <span>
#include <vector>

#include "tools/USelectToolBase.h"

namespace qm {

class TSelectPolygonTool final : public TSelectToolBase {
public:
    explicit TSelectPolygonTool(TToolContext& AContext);

    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerHover(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    // The polygon through APoints: its even-odd fill and its closed outline.
    std::unique_ptr<TSelection> BuildShape(std::span<const TPoint> APoints) const;
    void UpdatePreview();
    void Finish();

    std::vector<TPoint> FPoints;
    TPoint FCursor;
};

} // namespace qm
