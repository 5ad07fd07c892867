#pragma once
// Diamond selection: selects the ground cells of the isometric grid spanned by a drag, at the
// context's level whatever the current plane, merged with the selection by the "mode" option.

#include <cstdint>
#include <memory>

#include "tools/USelectToolBase.h"

namespace qm {

class TSelection;

class TIsoSelectTool final : public TSelectToolBase {
public:
    explicit TIsoSelectTool(TToolContext& AContext);

    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    // The ground cell under the pointer at the context's level.
    TPoint CellAt(const TToolPointer& P) const;
    // The pixels of the cells from FStart to AEnd (both included), in a new canvas-sized shape.
    std::unique_ptr<TSelection> Shape(const TPoint& AEnd) const;

    // Whether the context still shows the document the drag began in.
    bool InDragDocument() const;

    bool FDown = false;
    TPoint FStart;  // grid cell
    // The document the drag began in, by identity: its cells mean nothing in another one.
    uint64_t FDragIdentity = 0;
};

} // namespace qm
