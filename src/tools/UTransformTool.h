#pragma once
// Rotation by any angle about the pivot, nearest neighbour or RotSprite; Shift turns in
// steps of 15 degrees. Every step rotates the untouched source by the total angle.

#include <cstdint>
#include <string>

#include "tools/UPivotTransformTool.h"

namespace qm {

// The integer nearest to X with the parity of N; a tie goes to the larger one.
int32_t SnapToParity(double X, int32_t N);
// A half-pixel value as a number of pixels with the pattern "0.#" and the regional decimal
// separator: 24 gives "12", 25 gives "12.5".
std::string HalfPixelText(int32_t AValue2);

class TTransformTool final : public TPivotTransformTool {
public:
    explicit TTransformTool(TToolContext& AContext);

    std::vector<TToolKeyHint> GetKeyHints() const override;

protected:
    void Render() override;
    void BeginTransform() override;
    void PivotMoved(int32_t AOldX2, int32_t AOldY2) override;
    void DragStart(const TToolPointer& P) override;
    void DragMove(const TToolPointer& P) override;
    TText CommitDescription() const override;
    TText LiftDescription() const override;

private:
    // Degrees from the pivot to the pointer pixel's centre, clockwise on screen.
    double PointerAngle(const TToolPointer& P) const;
    // The centre of the lifted box turned by the angle since the last pivot move about the
    // pivot APivotX2, APivotY2; half-pixels.
    void RotatedCentre(int32_t APivotX2, int32_t APivotY2, double& ACX2, double& ACY2) const;

    TToolOption* FRotSprite;
    double FStartAngle = 0;
    // Not reduced to a range.
    double FAngle = 0;
    // The angle at which the pivot last moved, and the box centre then (half-pixels).
    double FBaseAngle = 0;
    double FBaseCX2 = 0;
    double FBaseCY2 = 0;
};

} // namespace qm
