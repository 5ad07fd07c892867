#pragma once
// The ruler: a drag measures between two pixels. The line is the tool context's overlay
// line, which stays shown after the release until Escape or Cancel; the status line shows
// the measurement and the canvas labels the line with RulerLabels. Never edits the document.

#include <string>

#include "model/UCoreTypes.h"
#include "tools/UToolBase.h"

namespace qm {

// The four labels the canvas draws beside a measured line; decimals use the regional separator.
struct TRulerLabels {
    std::string Start;
    std::string Finish;
    // Inclusive size in pixels and the length.
    std::string Size;
    // Angle in degrees and, for pixel-art lines, the step ratio.
    std::string Angle;
};

TRulerLabels RulerLabels(const TPoint& A, const TPoint& B);
// Both points, the deltas, the length and the inclusive size, translated.
std::string RulerStatusText(const TPoint& A, const TPoint& B);
// Degrees with the y axis pointing up, above -180 up to 180; 0 for equal points. Computed in
// single precision.
double RulerAngle(const TPoint& A, const TPoint& B);
// "w:1" or "1:h" when one inclusive extent is a multiple of the other; empty otherwise and
// for horizontal and vertical lines.
std::string RulerSlopeText(const TPoint& A, const TPoint& B);

class TRulerTool final : public TToolBase {
public:
    explicit TRulerTool(TToolContext& AContext);

    bool GetWritesPixels() const override { return false; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    // Escape while a line is shown removes it.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    void Update(const TPoint& B);

    bool FDown = false;
    TPoint FStart;
};

} // namespace qm
