#pragma once
// Normal indices: the byte a normals layer stores per pixel. 0 is no normal, 1 the flat
// normal (0, 0, 1), 2..49 are 2 + ring * 16 + azimuth with a tilt of (ring + 1) * 22.5 degrees
// from +Z towards the direction azimuth * 22.5 degrees; 50..255 are unused (no colour, flat
// vector).

#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

class TPixelBuffer;

struct TNormalVector {
    double X = 0;
    double Y = 0;
    double Z = 1;
};

inline constexpr uint8_t kNoNormal = 0;
inline constexpr uint8_t kFlatNormal = 1;

// 1 for a negative ring; otherwise the ring is clamped to 0..2 and the azimuth wrapped into 0..15.
uint8_t NormalIndexOf(int32_t ARing, int32_t AAzimuth);
TNormalVector NormalOfIndex(uint8_t AIndex);
// Opaque colour of the vector mapped from -1..1 to 0..255 (Y negated when AFlipY); 0 for no
// normal and for unused indices.
TAlphaColor NormalToColor(uint8_t AIndex, bool AFlipY);

// Rewrites of tilted indices for pixels that were flipped or turned; indices outside 2..49 come
// back unchanged. Positive turns are clockwise on screen.
uint8_t MirrorNormalIndex(uint8_t AIndex, bool AHorizontal);
uint8_t RotateNormalIndexQuarter(uint8_t AIndex, int32_t AQuarterTurns);
// The azimuth moves by the angle rounded to whole 22.5-degree steps.
uint8_t RotateNormalIndex(uint8_t AIndex, double AAngleDegrees);

// In place over every pixel, for a normals cel whose pixels have just been flipped or turned.
void MirrorNormalIndices(TPixelBuffer& ABuffer, bool AHorizontal);
void RotateNormalIndices(TPixelBuffer& ABuffer, int32_t AQuarterTurns);

} // namespace qm
