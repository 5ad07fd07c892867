/*
 * Implements the two shear tools on top of TPivotTransformTool. A drag turns pointer travel along
 * the sliding axis into FFactor. Render asks ShearOffsets for one shift per row (column), adds the
 * whole-pixel FOffset, shears content and mask alike and replaces the floating pixels.
 * BeginTransform resets factor and offset, and DragStart records the start factor, pointer and
 * lever that DragMove reads, so DragStart must come first. PivotMoved folds a pivot move into
 * FOffset so the picture does not jump.
 */
#include "tools/USkewTool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "algorithms/UPixelTransforms.h"
#include "model/ULocalization.h"
#include "tools/UDecimalText.h"
#include "tools/UToolContext.h"

namespace qm {

double NearestSkewStep(double F)
{
    static constexpr std::array<double, 7> kSteps{-2, -1, -0.5, 0, 0.5, 1, 2};
    // Starting from 0 and comparing with a strict < is what keeps 0 on ties: F = 0.25 is as near
    // 0.5 as 0 and still gives 0.
    double best = 0;
    for (double step : kSteps)
        if (std::abs(step - F) < std::abs(best - F)) best = step;
    return best;
}

std::string SkewRatioText(double F)
{
    const double a = std::abs(F);
    // Near-zero slopes print as a bare 0 with no sign.
    if (a < 1e-9) return "0";
    const std::string sign = F < 0 ? "\xE2\x88\x92" : "";
    // A whole slope such as 2 prints as 2:1.
    if (a - std::trunc(a) < 1e-9) return sign + fmt::sprintf("%d:1", RoundHalfEven(a));
    const double inverse = 1 / a;
    // A slope whose inverse is whole, such as 0.25 (inverse 4), prints as 1:4.
    if (inverse - std::trunc(inverse) < 1e-6) return sign + fmt::sprintf("1:%d", RoundHalfEven(inverse));
    // The pattern "0.0#": one decimal at least, two at most.
    char buffer[64];
    // Fixed notation with two decimals, so 1.5 becomes "1.50" and then loses its trailing zero
    // below, while 1.25 stays as it is.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    if (text.back() == '0') text.pop_back();
    // Fixed notation always writes a '.', so find succeeds; it is swapped for the regional
    // separator.
    return sign + text.replace(text.find('.'), 1, DecimalSeparator());
}

TSkewTool::TSkewTool(TToolContext& AContext, bool AHorizontal)
    : TPivotTransformTool(AContext, AHorizontal ? "skew-h" : "skew-v",
                          AHorizontal ? TrNoop("Inclina orizzontale") : TrNoop("Inclina verticale")),
      FHorizontal(AHorizontal)
{
}

std::vector<TToolKeyHint> TSkewTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("pendenze 1:1, 1:2, 2:1")),
            TToolKeyHint::Create(TrNoop("Ctrl+clic"), TrNoop("sposta il fulcro"))};
}

// Pivot coordinates come doubled so that a half-pixel pivot stays an integer; skew-h slides rows,
// so it needs the pivot's Y.
int32_t TSkewTool::PivotAcross2() const { return FHorizontal ? FContext.PivotY2() : FContext.PivotX2(); }

int32_t TSkewTool::SourceAcrossSize() const
{
    return FHorizontal ? FSourceContent->Height() : FSourceContent->Width();
}

double TSkewTool::PivotOffsetAt(int32_t APivotAcross2) const
{
    // Halving gives pixels, and subtracting the box's top (left) edge makes it box-relative: pivot
    // Y2 21 with the box at Y 4 gives 10.5 - 4 = 6.5.
    return APivotAcross2 / 2.0 - (FHorizontal ? FSourcePos.Y : FSourcePos.X);
}

void TSkewTool::BeginTransform()
{
    FFactor = 0;
    FOffset = 0;
}

void TSkewTool::DragStart(const TToolPointer& P)
{
    FStartFactor = FFactor;
    FStartPointer = Along(P);
    // Distance of the pointer's pixel centre from the pivot line: pointer Y 10 and pivot Y2 14
    // give 10.5 - 7 = 3.5.
    FGrab = Across(P) + 0.5 - PivotAcross2() / 2.0;
    // Grabbed on the pivot line itself: half the content's size is the lever.
    if (std::abs(FGrab) < 1) FGrab = std::max(1.0, SourceAcrossSize() / 2.0);
}

void TSkewTool::DragMove(const TToolPointer& P)
{
    // The factor before this move, handed to RenderOrRollBack together with the new one.
    const double good = FFactor;
    // Travel divided by the lever: 7 pixels of travel at FGrab 3.5 adds 2. On the other side of
    // the pivot FGrab is negative, so the same travel gives the opposite slope.
    FFactor = std::clamp(FStartFactor + (Along(P) - FStartPointer) / FGrab, -8.0, 8.0);
    // Snapping comes after the clamp, so the result is always one of the seven steps.
    if (P.Modifiers.Contains(TToolModifier::Shift)) FFactor = NearestSkewStep(FFactor);
    RenderOrRollBack(FFactor, good);
}

void TSkewTool::Render()
{
    // Each render starts again from the unchanged source, so successive moves never compound.
    std::vector<int32_t> offsets = ShearOffsets(SourceAcrossSize(), FFactor, PivotOffset());
    for (int32_t& offset : offsets) offset += FOffset;
    int32_t smallest = 0;
    std::unique_ptr<TPixelBuffer> content;
    std::unique_ptr<TPixelBuffer> mask;
    TPoint pos = FSourcePos;
    if (FHorizontal) {
        content = ShearRows(*FSourceContent, offsets, smallest);
        mask = ShearRows(*FSourceMask, offsets, smallest);
        // The smallest offset the shear reports moves the box's edge, so shifts to the left or up
        // do not push pixels out of place.
        pos.X += smallest;
    } else {
        content = ShearColumns(*FSourceContent, offsets, smallest);
        mask = ShearColumns(*FSourceMask, offsets, smallest);
        pos.Y += smallest;
    }
    FContext.ReplaceFloating(std::move(content), std::move(mask), pos);
    FContext.ShowStatus(TranslateFmt("Inclinazione %s · Invio conferma, Esc annulla", SkewRatioText(FFactor)));
}

void TSkewTool::PivotMoved(int32_t AOldX2, int32_t AOldY2)
{
    // The rows (columns) keep their place when the pivot line moves.
    const double moved = PivotOffset() - PivotOffsetAt(FHorizontal ? AOldY2 : AOldX2);
    // Shifts are proportional to distance from the pivot, so moving the pivot by moved pixels
    // changes every shift by FFactor × moved; FOffset absorbs that, rounded half to even. For
    // example, factor 0.5 and a 4-pixel move give 2.
    FOffset += RoundHalfEven(FFactor * moved);
}

TText TSkewTool::CommitDescription() const { return TText::TranslateFmt("Inclina di %s", SkewRatioText(FFactor)); }

TText TSkewTool::LiftDescription() const { return GetName(); }

} // namespace qm
