#pragma once
// The picture with which the tiling preview checks that an isometric tile joins its neighbours:
// one frame repeated N x N times on the document's isometric grid.

#include "algorithms/URgbaImage.h"
#include "model/UIsoGrid.h"

namespace qm {

// Copies of ASource at the screen offsets of cells (i, j), 0 <= i, j < ARepeats, relative to
// cell (0, 0), drawn back to front by diagonals (a higher i + j covers a lower one) with normal
// blending at full opacity. The picture spans every copy and the origin; transparent elsewhere.
TRgbaImage ComposeTiling(const TRgbaImage& ASource, const TIsoGrid& AGrid, int32_t ARepeats);

} // namespace qm
