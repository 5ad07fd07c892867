#pragma once
// Placement of rectangles on one sheet: a row, a column, a grid of equal cells, or shelves of
// decreasing height. A pure function: nothing is kept between calls.
//
// The layout is the export target's own enumeration (Horizontal, Vertical, Grid, AutoPack), so
// a stored layout needs no conversion.

#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UExportTargets.h"

namespace qm {

struct TPackSettings {
    TExportSheetLayout Layout = TExportSheetLayout::Horizontal;
    int32_t Columns = 0;  // Grid only; clamped to 1..item count
    int32_t Spacing = 0;  // between neighbouring items; negative counts as 0
    int32_t Border = 0;   // around the whole sheet; negative counts as 0
};

// ASizes: X = width, Y = height of each item, in item order. Returns one top-left position per
// item in the same order and the sheet's size in ASheetSize (2 x border each way for no items).
// Sums are taken in 64-bit arithmetic; a sheet whose size does not fit the export limits
// raises ESpriteError.
std::vector<TPoint> PackRects(const std::vector<TPoint>& ASizes, const TPackSettings& ASettings, TPoint& ASheetSize);

} // namespace qm
