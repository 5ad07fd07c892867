#pragma once
// Isometric line: a straight line from grid corner to grid corner on the current isometric
// plane, drawn with a round brush. The plane is fixed at the press for the whole stroke.

#include "tools/UIsoToolBase.h"

namespace qm {

class TIsoLineTool final : public TIsoToolBase {
public:
    explicit TIsoLineTool(TToolContext& AContext);

    TBrushMask GetFootprint() const override;
    std::vector<TToolKeyHint> GetKeyHints() const override;
    bool GetUsesIsoPlane() const override { return true; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    // Draws the line from the start vertex to the vertex under P into the restored working copy.
    void Redraw(const TToolPointer& P);

    TToolOption* FThickness;
    bool FDown = false;
    TPoint FStart;  // plane coordinates
    TPointerButton FButton = TPointerButton::Primary;
};

} // namespace qm
