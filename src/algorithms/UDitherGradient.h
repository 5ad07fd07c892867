#pragma once
// The dithered two-colour gradient: where a pixel lies along a drag, and which of the two
// colours the ordered dither gives it there.

#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

enum class TGradientShape { Linear, Radial };

// Position 0..1 of pixel (X, Y): for Linear the projection onto the drag from AStart to AEnd
// (0 at the start, 1 at the end), for Radial the distance from AStart in drag lengths;
// clamped, and 0 for a drag of length 0.
double GradientPosition(TGradientShape AShape, const TPoint& AStart, const TPoint& AEnd, int32_t X, int32_t Y);

// Row AY of the gradient, columns 0..AWidth - 1 into ARow: AOn where DitherPixelOn(APattern,
// position, x, AY) holds, AOff elsewhere.
void DitherGradientRow(TGradientShape AShape, const TPoint& AStart, const TPoint& AEnd, int32_t APattern, int32_t AY,
                       uint8_t AOff, uint8_t AOn, uint8_t* ARow, int32_t AWidth);

} // namespace qm
