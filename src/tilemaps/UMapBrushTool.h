#pragma once
// The map brush ("map-brush") stamps the brush pattern along the pointer's path, laid from the
// cell where the stroke began; the secondary button erases. The map eraser ("map-eraser")
// always erases and has no options. One stroke is one undo step.

#include <string>

#include "tilemaps/UMapToolBase.h"

namespace qm {

class TMapBrushTool : public TMapToolBase {
public:
    TMapBrushTool(TToolContext& AContext, TMapToolContext& AMap);

    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;

protected:
    // The constructor the eraser shares; an always-erasing tool gets no options.
    TMapBrushTool(TToolContext& AContext, TMapToolContext& AMap, std::string AId, std::string AName,
                  bool AAlwaysErase);

    bool FAlwaysErase = false;

private:
    TPoint FAnchor;
    TPoint FLast;
    bool FErase = false;
};

class TMapEraserTool final : public TMapBrushTool {
public:
    TMapEraserTool(TToolContext& AContext, TMapToolContext& AMap);
};

} // namespace qm
