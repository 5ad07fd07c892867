#pragma once
// Outlines of Boolean masks along pixel edges, and point-in-polygon tests against them.

#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

// A closed outline in pixel-corner coordinates; the last point connects back to the first.
using TPolygon = std::vector<TPoint>;

// One unit-long pixel edge, directed so the set pixel lies to its right on screen (Y down).
struct TEdge {
    TPoint StartPoint;
    TPoint EndPoint;
};

// Row-major Booleans, element X + Y * width. Elements beyond the vector count as not set.
using TBoolMask = std::vector<bool>;

// One clockwise outer outline per 8-separated blob of set pixels, corners only; holes are filled.
std::vector<TPolygon> TraceContours(const TBoolMask& AMask, int32_t AWidth, int32_t AHeight);

// Even-odd test of the centre (X + 0.5, Y + 0.5) of pixel X, Y.
bool PixelInPolygon(int32_t X, int32_t Y, const TPolygon& APolygon);

// Twice the signed area (shoelace); positive for outlines running clockwise on screen.
int64_t SignedArea2(const TPolygon& APolygon);

// A.X * B.Y - A.Y * B.X, in 64 bits so any two canvas vectors fit.
int64_t Cross(TPoint A, TPoint B);

} // namespace qm
