#pragma once
// Shear about the pivot line: skew-h slides rows sideways, skew-v slides columns up and down,
// each by the factor times its distance from the pivot line. Shift snaps the factor to the
// slopes 1:1, 1:2 and 2:1.

#include <cstdint>
#include <string>

#include "tools/UPivotTransformTool.h"

namespace qm {

// Of -2, -1, -0.5, 0, 0.5, 1, 2 the one nearest to F; a tie keeps the earlier candidate
// (0 first), so 1.5 gives 1 and -1.5 gives -2.
double NearestSkewStep(double F);
// "2:1", "1:2", "0", "1.5" (regional decimal separator), with the minus sign U+2212 before a
// negative slope.
std::string SkewRatioText(double F);

class TSkewTool final : public TPivotTransformTool {
public:
    TSkewTool(TToolContext& AContext, bool AHorizontal);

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
    // "Along" is the axis the pixels slide on (X for skew-h), "across" the other one.
    int32_t Along(const TToolPointer& P) const { return FHorizontal ? P.X : P.Y; }
    int32_t Across(const TToolPointer& P) const { return FHorizontal ? P.Y : P.X; }
    int32_t PivotAcross2() const;
    // The source's size across: its height for skew-h, its width for skew-v.
    int32_t SourceAcrossSize() const;
    // Where a pivot line at APivotAcross2 lies inside the lifted box, in pixels.
    double PivotOffsetAt(int32_t APivotAcross2) const;
    double PivotOffset() const { return PivotOffsetAt(PivotAcross2()); }

    bool FHorizontal;
    // Pixels of shift per pixel of distance from the pivot line, -8..8.
    double FFactor = 0;
    double FStartFactor = 0;
    int32_t FStartPointer = 0;
    // Signed distance of the grabbed row (column) from the pivot line: the lever of the drag.
    double FGrab = 1;
    // Whole-pixel shift of every row (column), kept when the pivot line moves.
    int32_t FOffset = 0;
};

} // namespace qm
