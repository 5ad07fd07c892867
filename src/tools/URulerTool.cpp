/*
 * Turns two pixels into measurements and text: Measure gives 64-bit deltas, a Euclidean length and
 * inclusive extents, which the status and label functions format. The tool fixes FStart at the
 * press. It sends each later position of that drag through Update to the overlay line and the
 * status bar.
 */
#include "tools/URulerTool.h"

#include <cmath>
#include <cstdlib>

#include <fmt/printf.h>

#include "model/ULocalization.h"
#include "tools/UDecimalText.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Deltas, length and inclusive extents of a measurement, in 64 bits so that no pointer
// position overflows them.
struct TMeasure {
    int64_t DX;
    int64_t DY;
    double Length;
    int64_t Columns;
    int64_t Rows;
};

// A=(2,3), B=(5,7) gives DX 3, DY 4, length 5, and 4 columns by 5 rows, since both end pixels
// count.
TMeasure Measure(const TPoint& A, const TPoint& B)
{
    TMeasure m{};
    m.DX = static_cast<int64_t>(B.X) - A.X;
    m.DY = static_cast<int64_t>(B.Y) - A.Y;
    m.Length = std::sqrt(static_cast<double>(m.DX) * m.DX + static_cast<double>(m.DY) * m.DY);
    m.Columns = std::llabs(m.DX) + 1;
    m.Rows = std::llabs(m.DY) + 1;
    return m;
}

} // namespace

double RulerAngle(const TPoint& A, const TPoint& B)
{
    if (A == B) return 0;
    // A.Y - B.Y flips the screen's downward y axis: A=(0,0), B=(1,-1) gives atan2(1,1), which is
    // 45°.
    const float radians = std::atan2(static_cast<float>(A.Y - static_cast<int64_t>(B.Y)),
                                     static_cast<float>(B.X - static_cast<int64_t>(A.X)));
    double degrees = static_cast<float>(radians * 57.29577951308232);
    // An angle at -180 is moved to 180, so each direction gets one label.
    if (degrees <= -180) degrees += 360;
    return degrees;
}

std::string RulerSlopeText(const TPoint& A, const TPoint& B)
{
    // Without this check a horizontal line, which has one row, would always read "w:1".
    if (A.X == B.X || A.Y == B.Y) return {};
    const TMeasure m = Measure(A, B);
    // A=(0,0), B=(5,2) spans 6 by 3 pixels and reads "2:1"; B=(3,3) reads "1:1"; B=(4,2), at 5 by
    // 3, reads nothing.
    if (m.Columns % m.Rows == 0) return fmt::sprintf("%d:1", m.Columns / m.Rows);
    if (m.Rows % m.Columns == 0) return fmt::sprintf("1:%d", m.Rows / m.Columns);
    return {};
}

std::string RulerStatusText(const TPoint& A, const TPoint& B)
{
    const TMeasure m = Measure(A, B);
    // The length is printed again with the same "%.2f" as in the text, so the second argument
    // matches the number exactly as the text spells it.
    return WithRegionalDecimal(TranslateFmt("%d, %d → %d, %d · Δx %d · Δy %d · lunghezza %.2f px · %d × %d px", A.X, A.Y,
                                            B.X, B.Y, m.DX, m.DY, m.Length, m.Columns, m.Rows),
                               fmt::sprintf("%.2f", m.Length));
}

TRulerLabels RulerLabels(const TPoint& A, const TPoint& B)
{
    const TMeasure m = Measure(A, B);
    TRulerLabels labels;
    labels.Start = fmt::sprintf("%d, %d", A.X, A.Y);
    labels.Finish = fmt::sprintf("%d, %d", B.X, B.Y);
    labels.Size = WithRegionalDecimal(TranslateFmt("%d × %d px · %.1f px", m.Columns, m.Rows, m.Length),
                                      fmt::sprintf("%.1f", m.Length));
    const std::string angle = fmt::sprintf("%.1f", RulerAngle(A, B));
    labels.Angle = WithRegionalDecimal(angle, angle) + "°";
    const std::string slope = RulerSlopeText(A, B);
    // For (0,0) to (5,2) the angle label becomes "-21.8° · 2:1", with the regional decimal.
    if (!slope.empty()) labels.Angle += " · " + slope;
    return labels;
}

TRulerTool::TRulerTool(TToolContext& AContext) : TToolBase(AContext, "ruler", TrNoop("Righello")) {}

void TRulerTool::Update(const TPoint& B)
{
    FContext.SetOverlayLine(FStart, B);
    FContext.ShowStatus(RulerStatusText(FStart, B));
}

void TRulerTool::PointerDown(const TToolPointer& P)
{
    FDown = true;
    FStart = P.Point();
    Update(P.Point());
}

void TRulerTool::PointerMove(const TToolPointer& P)
{
    if (FDown) Update(P.Point());
}

void TRulerTool::PointerUp(const TToolPointer& P)
{
    // Clearing FDown after this last update means later moves leave the measured line as it is.
    if (FDown) Update(P.Point());
    FDown = false;
}

bool TRulerTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (AKey != ToolKeys::Escape || !FContext.OverlayLine().Active) return false;
    Cancel();
    return true;
}

void TRulerTool::Cancel()
{
    FDown = false;
    FContext.ClearOverlayLine();
    TToolBase::Cancel();
}

} // namespace qm
