#pragma once
// The shared machinery of the brush tools: brush size and shape options, the line that joins
// consecutive pointer events, the Shift-click line from the end of the previous stroke, the
// pixel-perfect rule of one-pixel strokes and the one edit per stroke (committed under the
// tool's name). A descendant says which index a stroke paints and, if it must, how one brush
// pixel is plotted.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URaster.h"
#include "tools/UToolBase.h"

namespace qm {

class TFreehandTool : public TToolBase {
public:
    TBrushMask GetFootprint() const override;
    std::vector<TToolKeyHint> GetKeyHints() const override;
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    void Cancel() override;

protected:
    // Adds the "size" and "shape" options, in this order.
    TFreehandTool(TToolContext& AContext, std::string AId, std::string AName);

    // The index a stroke started with AButton paints; asked once at the stroke's start.
    virtual uint8_t IndexFor(TPointerButton AButton) const = 0;
    virtual bool PixelPerfect() const { return false; }
    // Plots only where the cel was not transparent when the stroke began.
    virtual bool OnlyOpaque() const { return false; }
    // One pixel of the brush footprint; X, Y may lie outside the canvas.
    virtual void PlotBrushPixel(int32_t X, int32_t Y);

    TPointerButton StrokeButton() const { return FButton; }
    uint8_t StrokeIndex() const { return FIndex; }

    TToolOption* FSize;
    TToolOption* FShape;

private:
    void DrawPoint(int32_t X, int32_t Y);
    // Joins FLast to (X, Y); ASkipFirst leaves out FLast itself, painted by the previous event.
    void DrawLineTo(int32_t X, int32_t Y, bool ASkipFirst);

    bool FDown = false;
    uint8_t FIndex = 0;
    TBrushMask FMask;
    // The last stroke point painted, kept across strokes for the next Shift-click.
    TPoint FLast;
    bool FHasLast = false;
    // The two newest points of the pixel-perfect rule (FB the newest) and how many are valid.
    TPoint FA;
    TPoint FB;
    int32_t FPointCount = 0;
    TPointerButton FButton = TPointerButton::Primary;
};

} // namespace qm
