#pragma once
// Stateless rasterisers that report the pixels of a shape through a callback instead of
// writing them, so one line or ellipse can paint a cel, fill a mask or feed a brush.
// Coordinates are document pixels and may lie outside any canvas: clipping belongs to the callee.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

class TPixelBuffer;

using TPlotProc = std::function<void(int32_t X, int32_t Y)>;
// Whether a fill may enter a pixel holding this palette index; expected to depend on the index only.
using TFloodMatch = std::function<bool(uint8_t AIndex)>;
// One horizontal run of filled pixels: row Y, columns X0..X1, both included.
using TSpanProc = std::function<void(int32_t Y, int32_t X0, int32_t X1)>;

struct TBrushMask {
    int32_t Size = 1;
    // Size * Size flags, row-major: column X of row Y is element X + Y * Size.
    std::vector<bool> Bits{true};

    bool Contains(int32_t AX, int32_t AY) const
    {
        return AX >= 0 && AX < Size && AY >= 0 && AY < Size && Bits[static_cast<size_t>(AY) * Size + AX];
    }
};

// Both end points included, each pixel once, in the direction from (X0, Y0) to (X1, Y1); a line
// and its reverse cover the same pixels.
void RasterLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot);
// Corners in any order, both included.
void RasterRectOutline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot);
void RasterRectFilled(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot);
// Raw stepping of the ellipse inscribed in the box; reports some pixels more than once.
void StepEllipse(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot);
// Each pixel once, in the order StepEllipse first reaches it.
void RasterEllipseOutline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot);
// Row by row from the top, each row left to right.
void RasterEllipseFilled(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot);

// A size below 1 gives a 1 x 1 mask; round masks of size 1 and 2 are full squares.
TBrushMask BuildBrushMask(int32_t ASize, bool ARound);
// Centres the mask on X, Y; an even size reaches one pixel further right and down.
void StampBrushMask(int32_t X, int32_t Y, const TBrushMask& AMask, const TPlotProc& APlot);

// Contiguous: the 4-connected region of the seed; otherwise every accepted pixel of the buffer.
// Nothing happens for a seed outside the buffer.
void FloodFill(const TPixelBuffer& ABuffer, int32_t X, int32_t Y, bool AContiguous, const TFloodMatch& AMatch,
               const TPlotProc& APlot);
// The same fill over a match table indexed by palette index, reporting runs instead of pixels.
void FloodFillSpans(const TPixelBuffer& ABuffer, int32_t X, int32_t Y, bool AContiguous,
                    const std::array<bool, 256>& AMatch, const TSpanProc& ASpan);

// True when first and last are diagonal neighbours and middle touches both orthogonally: the
// pixel a one-pixel-thin stroke drops.
bool IsLCorner(const TPoint& AFirst, const TPoint& AMiddle, const TPoint& ALast);
// Snaps the end to horizontal, vertical or 45 degrees, whichever is nearest.
void ConstrainLineEnd(int32_t X0, int32_t Y0, int32_t& X1, int32_t& Y1);
// Makes the box a square of the larger side; a zero delta extends in the positive direction.
void ConstrainSquare(int32_t X0, int32_t Y0, int32_t& X1, int32_t& Y1);

} // namespace qm
