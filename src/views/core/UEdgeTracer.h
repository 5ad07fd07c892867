#pragma once
// Boundary runs of pixel regions, which the canvas strokes as outlines: a horizontal run
// (x1, y, x2, y) lies on the row boundary y from x1 to x2, a vertical run (x, y1, x, y2) on the
// column boundary x.

#include <cstdint>
#include <functional>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

class TPixelBuffer;
struct TIsoGrid;

struct TEdgeRuns {
    std::vector<TRect> Horizontal;
    std::vector<TRect> Vertical;
};

// Runs where membership changes, within the rectangle from (X1, Y1) to (X2, Y2): horizontal
// boundaries for every y from Y1 to Y2 at x in X1..X2-1, vertical ones for every x from X1 to X2
// at y in Y1..Y2-1.
TEdgeRuns TraceRegionEdges(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                           const std::function<bool(int32_t X, int32_t Y)>& AMember);
// The outline of the set pixels of a mask (a selection): the same runs as TraceRegionEdges
// over the whole mask with pixels outside it counting as unset, read row by row.
TEdgeRuns TraceMaskEdges(const TPixelBuffer& AMask);
// The cell boundaries of the isometric grid at level ALevel over a canvas of AWidth x AHeight.
TEdgeRuns BuildIsoEdges(const TIsoGrid& AGrid, double ALevel, int32_t AWidth, int32_t AHeight);
// The outline of one isometric cell at level ALevel.
TEdgeRuns CellEdges(const TIsoGrid& AGrid, double ALevel, TPoint ACell);

} // namespace qm
