#pragma once
// Drag machinery of the shape tools: one shape per drag from the press to the pointer,
// redrawn on every move by restoring what the previous preview wrote and drawing again, so
// the working copy always shows exactly what the release commits. TBoxShapeTool draws a
// shape inscribed in the dragged box as outline, filled, or outline with a fill of the other
// button's colour, at any outline thickness.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URaster.h"
#include "tools/UToolBase.h"

namespace qm {

class TShapeTool : public TToolBase {
public:
    // The caller snaps the pointer to guides for every shape tool.
    bool GetSnapsToGuides() const override { return true; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    // Escape during a drag cancels it.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

protected:
    using TToolBase::TToolBase;

    // Adjusts the drag's corners for the modifiers held at this event.
    virtual void Constrain(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, TToolModifiers AModifiers) const;
    virtual void DrawShape(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TPointerButton AButton) = 0;

    void PlotShapePixel(int32_t X, int32_t Y, uint8_t AIndex);

private:
    void Redraw(const TToolPointer& P);

    bool FDown = false;
    TPoint FStart;
    TPointerButton FButton = TPointerButton::Primary;
};

class TBoxShapeTool : public TShapeTool {
public:
    std::vector<TToolKeyHint> GetKeyHints() const override;

protected:
    // Adds the "mode" and "thickness" options, in this order.
    TBoxShapeTool(TToolContext& AContext, std::string AId, std::string AName);

    // Shift makes the box a square, then Ctrl makes the press the box's centre.
    void Constrain(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, TToolModifiers AModifiers) const override;
    void DrawShape(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TPointerButton AButton) override;

    // The filled shape and its one-pixel outline inscribed in the box of two corners.
    virtual void RasterFilled(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot) const = 0;
    virtual void RasterOutline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot) const = 0;

private:
    // The part of the canvas plane whose pixels can reach the working copy, directly or as
    // mirror images; everything when a wrap setting may bring outside pixels back.
    TRect ReachableArea() const;

    // 0 "Contorno", 1 "Pieno", 2 "Contorno e riempimento".
    TToolOption* FMode;
    TToolOption* FThickness;
};

} // namespace qm
