/*
 * Enlarges a picture by nine-slice sampling. Each destination column and row is mapped once to a
 * source column and row, and every destination pixel copies the source pixel at that pair.
 * MapNineSliceCoordinate maps one axis from pixel centres: it keeps both borders one to one and
 * stretches, repeats or fit-repeats the middle. RenderNineSlice clamps the slice, builds both axis
 * maps and copies the pixels row by row.
 */
#include "operations/UNineSliceRender.h"

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"

namespace qm {

namespace {

// This modulo stays in [0, B) for a negative A, unlike std::fmod.
double FloorMod(double A, double B) { return A - B * std::floor(A / B); }

// The source index of every destination index along one axis.
std::vector<int32_t> AxisMap(int32_t ADest, int32_t ASource, int32_t AStart, int32_t AEnd, TNineSliceMode AMode)
{
    std::vector<int32_t> map(static_cast<size_t>(ADest));
    for (int32_t i = 0; i < ADest; ++i) map[static_cast<size_t>(i)] = MapNineSliceCoordinate(i, ADest, ASource, AStart, AEnd, AMode);
    return map;
}

} // namespace

int32_t MapNineSliceCoordinate(int32_t AIndex, int32_t ADestLength, int32_t ASourceLength, int32_t AStart,
                               int32_t AEnd, TNineSliceMode AMode)
{
    // An empty source axis has no valid index, so 0 is returned.
    if (ASourceLength <= 0) return 0;
    const double p = AIndex + 0.5;
    const double d = ADestLength, s = ASourceLength, a = AStart, b = AEnd;
    double q = 0;
    if (p < a) {
        q = p;
    } else if (p >= d - b) {
        // The end border copies the end of the source pixel for pixel.
        q = s - (d - p);
    } else {
        const double o = d - a - b;  // destination middle
        const double m = s - a - b;  // source middle
        switch (AMode) {
        // Tile repeats the source middle from the start border. With a = 2 and m = 4, the centre
        // 7.5 maps to 2 + (5.5 mod 4) = 3.5, which is source index 3.
        case TNineSliceMode::Tile: q = a + FloorMod(p - a, m); break;
        case TNineSliceMode::TileFit: {
            // TileFit rounds the middle ratio to a whole count k of at least 1 and stretches the
            // copies so that exactly k of them fill the middle. With o = 10 and m = 4, k =
            // floor(2.5 + 0.5) = 3. The tiny floor keeps the division finite when the source
            // middle is empty.
            const double k = std::max(1.0, std::floor(o / std::max(m, 0.0000001) + 0.5));
            q = a + FloorMod((p - a) / o * k, 1) * m;
            break;
        }
        // Stretch scales the destination middle linearly onto the source middle.
        default: q = a + (p - a) / o * m; break;
        }
    }
    const double f = std::floor(q);
    // The result is clamped into 0..ASourceLength - 1, so borders wider than the source or a
    // fractional overshoot still give a valid index.
    if (!(f >= 0)) return 0;  // also catches NaN
    return f >= s - 1 ? ASourceLength - 1 : static_cast<int32_t>(f);
}

TRgbaImage RenderNineSlice(const TRgbaImage& ASource, const TNineSlice& ASlice, int32_t AWidth, int32_t AHeight)
{
    const TNineSlice slice = ASlice.Clamped(ASource.Width, ASource.Height);
    // The size never falls below the two borders together, so the end border cannot overlap the
    // start border, and never below 1.
    const int32_t width = std::max({slice.Left + slice.Right, 1, AWidth});
    const int32_t height = std::max({slice.Top + slice.Bottom, 1, AHeight});
    TRgbaImage result(width, height);
    // A source whose pixel vector is shorter than width times height is treated like an empty one,
    // and the freshly constructed result is returned.
    if (ASource.Width <= 0 || ASource.Height <= 0 ||
        ASource.Pixels.size() < static_cast<size_t>(ASource.Width) * static_cast<size_t>(ASource.Height))
        return result;
    const std::vector<int32_t> columns = AxisMap(width, ASource.Width, slice.Left, slice.Right, slice.Horizontal);
    const std::vector<int32_t> rows = AxisMap(height, ASource.Height, slice.Top, slice.Bottom, slice.Vertical);
    for (int32_t y = 0; y < height; ++y) {
        const TAlphaColor* src = ASource.Row(rows[static_cast<size_t>(y)]);
        TAlphaColor* dst = result.Row(y);
        for (int32_t x = 0; x < width; ++x) dst[x] = src[columns[static_cast<size_t>(x)]];
    }
    return result;
}

std::vector<std::string> NineSliceModeNames()
{
    return {Translate("Allunga"), Translate("Ripeti"), Translate("Ripeti adattando")};
}

} // namespace qm
