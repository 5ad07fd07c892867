#pragma once
// Snapping of pointer positions to the snap grid of a document: the chosen rectangular grid or,
// without one, the isometric grid at a height level.

#include <cstdint>

#include "model/UCoreTypes.h"
#include "model/UGridSettings.h"

namespace qm {

// The screen point of the iso grid nearest to (AX, AY) at level ALevel: the centre of the cell
// under the point when ACenter, else the nearest of that cell's corners (the first of equally
// near ones).
TPointF NearestIsoSnapPoint(const TGridSettings& ASettings, double AX, double AY, int32_t ALevel, bool ACenter);
// The snapped canvas pixel for APoint, or APoint when snapping is off, in Pixel mode, or when
// there is neither a valid snap grid nor an enabled iso grid.
TPoint SnapToGrid(const TGridSettings& ASettings, const TPoint& APoint, int32_t ALevel);

} // namespace qm
