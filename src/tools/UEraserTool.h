#pragma once
// The eraser: the freehand brush painting index 0, with the same symmetry, wrap and
// selection rules as the pencil.

#include "tools/UFreehandTool.h"

namespace qm {

class TEraserTool final : public TFreehandTool {
public:
    explicit TEraserTool(TToolContext& AContext);

protected:
    uint8_t IndexFor(TPointerButton) const override { return 0; }
};

} // namespace qm
