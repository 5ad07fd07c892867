/*
 * Computes each pixel's 0..1 position along a linear or radial drag, and for a row picks one of
 * two indices by the ordered dither at that position.
 */
#include "algorithms/UDitherGradient.h"

#include <algorithm>
#include <cmath>

#include "algorithms/UPaletteMapping.h"

namespace qm {

double GradientPosition(TGradientShape AShape, const TPoint& AStart, const TPoint& AEnd, int32_t X, int32_t Y)
{
    const double dx = static_cast<double>(AEnd.X) - AStart.X;
    const double dy = static_cast<double>(AEnd.Y) - AStart.Y;
    const double length2 = dx * dx + dy * dy;
    // A zero-length drag would divide by zero, so every pixel sits at position 0.
    if (length2 == 0) return 0;
    const double px = static_cast<double>(X) - AStart.X;
    const double py = static_cast<double>(Y) - AStart.Y;
    // For a drag from (0,0) to (10,0), pixel (5,3) gets 50/100 = 0.5 when linear and sqrt(34/100)
    // ≈ 0.58 when radial.
    const double t = AShape == TGradientShape::Linear ? (px * dx + py * dy) / length2
                                                      : std::sqrt((px * px + py * py) / length2);
    return std::clamp(t, 0.0, 1.0);
}

void DitherGradientRow(TGradientShape AShape, const TPoint& AStart, const TPoint& AEnd, int32_t APattern, int32_t AY,
                       uint8_t AOff, uint8_t AOn, uint8_t* ARow, int32_t AWidth)
{
    for (int32_t x = 0; x < AWidth; ++x)
        ARow[x] = DitherPixelOn(APattern, GradientPosition(AShape, AStart, AEnd, x, AY), x, AY) ? AOn : AOff;
}

} // namespace qm
