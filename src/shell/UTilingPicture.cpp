/*
 * Builds the tiling preview picture in two passes. The first pass works out each copy's
 * whole-pixel offset from the isometric grid and the bounding box of all copies. The second pass
 * paints the copies into a picture of exactly that size, by diagonals.
 */
#include "shell/UTilingPicture.h"

#include "model/UCoreTypes.h"

#include <algorithm>
#include <vector>

namespace qm {

TRgbaImage ComposeTiling(const TRgbaImage& ASource, const TIsoGrid& AGrid, int32_t ARepeats)
{
    // A repeat count below 1 is treated as 1.
    const int32_t n = std::max(1, ARepeats);
    const int32_t w = ASource.Width, h = ASource.Height;
    const TPointF origin = AGrid.CellToScreen(0, 0, 0);
    std::vector<TPoint> offsets(static_cast<size_t>(n) * static_cast<size_t>(n));
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const TPointF p = AGrid.CellToScreen(i, j, 0);
            // Offsets are taken relative to cell (0, 0) and rounded half to even, so 2.5 becomes 2
            // and 3.5 becomes 4.
            const TPoint offset{static_cast<int32_t>(RoundHalfEven(p.X - origin.X)),
                                static_cast<int32_t>(RoundHalfEven(p.Y - origin.Y))};
            offsets[static_cast<size_t>(i) * n + j] = offset;
            left = std::min(left, offset.X);
            top = std::min(top, offset.Y);
            right = std::max(right, offset.X + w);
            bottom = std::max(bottom, offset.Y + h);
        }
    // The bounds start at zero, so the box always holds the origin copy, and after the shift by
    // left and top every dx and dy is non-negative and every row stays in range.
    TRgbaImage picture(right - left, bottom - top);
    // k is i + j. For n = 2 the painting order is (0,0), then (0,1) and (1,0), then (1,1).
    for (int32_t k = 0; k <= 2 * n - 2; ++k)
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = k - i;
            if (j < 0 || j >= n) continue;
            const TPoint offset = offsets[static_cast<size_t>(i) * n + j];
            const int32_t dx = offset.X - left, dy = offset.Y - top;
            for (int32_t y = 0; y < h; ++y) {
                const TAlphaColor* source = ASource.Row(y);
                TAlphaColor* target = picture.Row(y + dy) + dx;
                // Transparent source pixels are skipped, so copies painted earlier show through
                // the gaps of later ones.
                for (int32_t x = 0; x < w; ++x)
                    if (AlphaOf(source[x]) != 0) target[x] = BlendColor(target[x], source[x], 255, TBlendMode::Normal);
            }
        }
    return picture;
}

} // namespace qm
