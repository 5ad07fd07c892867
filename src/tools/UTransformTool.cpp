/*
 * Rotates the lifted content about the tool context's pivot, with all positions kept in
 * half-pixels so that centres on pixel edges and on pixel centres are both whole numbers.
 * BeginTransform records the lifted box's centre at angle zero. DragStart and DragMove turn the
 * pointer's direction from the pivot into a total angle. Render rotates the source content and
 * mask by that total angle and places the result so its centre is the recorded centre turned about
 * the pivot. PivotMoved makes the current turned centre and angle the new base, so later turns go
 * about the new pivot.
 */
#include "tools/UTransformTool.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "algorithms/URotSprite.h"
#include "model/ULocalization.h"
#include "tools/UDecimalText.h"
#include "tools/UToolContext.h"

namespace qm {

// Works by shifting X by the wanted parity b, rounding half of it with floor(+0.5) so ties go up,
// then doubling and adding b back. For X 6.2 and N 3: b is 1, floor(2.6 + 0.5) is 3, and the
// result is 7. For X 7.0 and N 10: floor(3.5 + 0.5) is 4, giving 8 rather than the equally near 6.
int32_t SnapToParity(double X, int32_t N)
{
    // std::abs is needed because % keeps the sign in C++: -3 % 2 is -1.
    const int32_t b = std::abs(N) % 2;
    return b + 2 * FloorInt((X - b) / 2 + 0.5);
}

// Even values divide exactly. Odd values always end in .5, so one fixed decimal shows them without
// rounding: 25 gives 12.5 and -1 gives -0.5.
std::string HalfPixelText(int32_t AValue2)
{
    if (AValue2 % 2 == 0) return std::to_string(AValue2 / 2);
    char buffer[32];
    // to_chars ignores the locale, so the point it writes is always '.', which the next lines find
    // and swap for the regional separator; 32 characters easily hold any halved int32 with one
    // decimal.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue2 / 2.0, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    return text.replace(text.find('.'), 1, DecimalSeparator());
}

TTransformTool::TTransformTool(TToolContext& AContext)
    : TPivotTransformTool(AContext, "transform", TrNoop("Ruota"))
{
    // The toggle starts off; Render reads it on every call to pick RotSprite or nearest-neighbour
    // sampling.
    FRotSprite = AddOption(TToolOption::CreateToggle("rotsprite", TrNoop("RotSprite"), false));
}

std::vector<TToolKeyHint> TTransformTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("passi di 15°")),
            TToolKeyHint::Create(TrNoop("Ctrl+clic"), TrNoop("sposta il fulcro"))};
}

// The pivot is stored in half-pixels, hence the /2.0, and +0.5 moves to the centre of the
// pointer's pixel. Because y grows downward, atan2 gives clockwise angles; 57.29577951308232 is
// 180/π. With the pivot X2/Y2 at 21,21 (10.5, 10.5), pointer pixel 15,10 gives 0° and pixel 10,15
// gives 90°, straight below.
double TTransformTool::PointerAngle(const TToolPointer& P) const
{
    return std::atan2(P.Y + 0.5 - FContext.PivotY2() / 2.0, P.X + 0.5 - FContext.PivotX2() / 2.0) *
           57.29577951308232;
}

void TTransformTool::RotatedCentre(int32_t APivotX2, int32_t APivotY2, double& ACX2, double& ACY2) const
{
    // Only the turn since the last pivot move is applied, because the base centre was already
    // turned up to FBaseAngle; 0.017453292519943295 is π/180. This is the standard 2-D rotation,
    // which is clockwise on screen for positive angles, matching PointerAngle.
    const double t = (FAngle - FBaseAngle) * 0.017453292519943295;
    const double dx = FBaseCX2 - APivotX2;
    const double dy = FBaseCY2 - APivotY2;
    ACX2 = APivotX2 + dx * std::cos(t) - dy * std::sin(t);
    ACY2 = APivotY2 + dx * std::sin(t) + dy * std::cos(t);
}

void TTransformTool::BeginTransform()
{
    // With both angles zero, RotatedCentre returns the unrotated centre until a drag changes
    // FAngle.
    FAngle = 0;
    FBaseAngle = 0;
    // The centre in half-pixels is 2·position + size: a 5×6 box at 3,4 gives 11,14, that is 5.5, 7
    // in pixels.
    FBaseCX2 = 2.0 * FSourcePos.X + FSourceContent->Width();
    FBaseCY2 = 2.0 * FSourcePos.Y + FSourceContent->Height();
}

// Storing the offset lets a drag continue from the current rotation instead of jumping to the
// pointer's direction: at FAngle 30 with the pointer at 100°, the offset is 70, and a pointer at
// 110° then gives 40.
void TTransformTool::DragStart(const TToolPointer& P) { FStartAngle = PointerAngle(P) - FAngle; }

void TTransformTool::DragMove(const TToolPointer& P)
{
    const double good = FAngle;
    FAngle = PointerAngle(P) - FStartAngle;
    // Rounds to a multiple of 15 with ties going to the even multiple: 37 becomes 30, 22.5 becomes
    // 30, and 37.5 also becomes 30.
    if (P.Modifiers.Contains(TToolModifier::Shift)) FAngle = RoundHalfEven(FAngle / 15) * 15.0;
    RenderOrRollBack(FAngle, good);
}

void TTransformTool::Render()
{
    // Content and mask are rotated with the same method from the untouched source, so the mask
    // stays aligned and rounding errors do not build up from one drag step to the next.
    const TRotateMethod method = FRotSprite->AsBoolean() ? TRotateMethod::RotSprite : TRotateMethod::Nearest;
    std::unique_ptr<TPixelBuffer> content = RotateBuffer(*FSourceContent, FAngle, method);
    std::unique_ptr<TPixelBuffer> mask = RotateBuffer(*FSourceMask, FAngle, method);
    double centreX2 = 0;
    double centreY2 = 0;
    // The rotated buffer's size differs from the source, so its placement comes from the turned
    // centre. For example, a centre of 22.3 with width 7 snaps to 23, giving left (23 − 7) / 2 =
    // 8; with width 8 it snaps to 22, giving 7.
    RotatedCentre(FContext.PivotX2(), FContext.PivotY2(), centreX2, centreY2);
    // The snapped centre has the parity of the size, so the halves are exact.
    const TPoint pos{(SnapToParity(centreX2, content->Width()) - content->Width()) / 2,
                     (SnapToParity(centreY2, content->Height()) - content->Height()) / 2};
    FContext.ReplaceFloating(std::move(content), std::move(mask), pos);
    // FAngle is never reduced to a range, so after several turns the status can show angles beyond
    // 360°.
    FContext.ShowStatus(TranslateFmt("Rotazione %d° · Invio conferma, Esc annulla", RoundHalfEven(FAngle)));
}

// The parameters are the pivot before the move; the context already reports the new one.
void TTransformTool::PivotMoved(int32_t AOldX2, int32_t AOldY2)
{
    // The content stays where it is; further turning happens about the new pivot.
    double centreX2 = 0;
    double centreY2 = 0;
    // The base centre must be turned about the old pivot, since that is the pivot it was turned
    // about so far. After this, FAngle − FBaseAngle is zero, so the next Render places the content
    // exactly where it is now.
    RotatedCentre(AOldX2, AOldY2, centreX2, centreY2);
    FBaseCX2 = centreX2;
    FBaseCY2 = centreY2;
    FBaseAngle = FAngle;
    // The pivot is shown in pixels: X2 25 reads as 12.5, using the regional separator.
    FContext.ShowStatus(
        TranslateFmt("Fulcro %s, %s", HalfPixelText(FContext.PivotX2()), HalfPixelText(FContext.PivotY2())));
}

// Rounds the same way as the status line, so the undo label matches the last angle shown.
TText TTransformTool::CommitDescription() const { return TText::TranslateFmt("Ruota di %d°", RoundHalfEven(FAngle)); }

TText TTransformTool::LiftDescription() const { return TText::Translate("Ruota"); }

} // namespace qm
