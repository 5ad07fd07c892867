#pragma once
// Reading what a cleaned sample shows: up to three texture regions found by clustering local
// colour histograms, the layout they form (fill, island, hole, platform top), and how
// symmetric and straight-edged the picture is. Deterministic.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/UPixelBuffer.h"

namespace qm {

enum class TSampleKind { Fill, Island, Hole, PlatformTop, Wall };

struct TSampleRegion {
    int32_t Area = 0;
    double BorderShare = 0;    // pixels on the picture's border / max(1, 2W + 2H - 4)
    bool Transparent = false;  // at least half of its pixels have index 0
    TRect Bounds;              // half-open; (W, H, 0, 0) for an empty region
};

// Distance from each side of a rectangle to the first set pixel of a mask, per column (Top,
// Bottom) or per row (Left, Right); -1 where the line holds none.
struct TBorderProfile {
    std::vector<int32_t> Top, Bottom, Left, Right;
};

class TSampleReading {
public:
    std::unique_ptr<TPixelBuffer> Labels;  // 0-based region number of every pixel
    std::vector<TSampleRegion> Regions;
    TSampleKind Kind = TSampleKind::Fill;
    int32_t Centre = -1;
    int32_t Outer = -1;
    int32_t Transition = -1;
    TRect CentreBounds;
    TBorderProfile Profile;
    int32_t TopBand = 0;   // PlatformTop: the bottom of the top region's bounds
    double Symmetry = 0;   // 0..1
    double Straight = 0;   // 0..1
    bool Decorative = false;
    bool Geometric = false;

    int32_t Count() const { return static_cast<int32_t>(Regions.size()); }
    // A new buffer of the picture's size: 1 where the label is ARegion, 0 elsewhere.
    std::unique_ptr<TPixelBuffer> Mask(int32_t ARegion) const;
};

// Above this many histogram values (8 bytes each) they are recomputed on every pass instead of
// being kept; the result is the same either way. Apart from them the reading holds a few bytes
// per pixel (labels, a candidate and its filter copy, the component search) and a few rows of
// counts, so every picture the pixel buffer accepts (4096 a side) is read in bounded memory.
inline constexpr int64_t kKeptHistogramValues = 8 * 1024 * 1024;

// AColorCount is the number of palette colours (indices run 0..AColorCount).
std::unique_ptr<TSampleReading> ReadSample(const TPixelBuffer& AIndices, int32_t AColorCount,
                                           int64_t AKeptHistogramValues = kKeptHistogramValues);

// Measures of the reading, open to the tests.
double MirrorSymmetry(const TPixelBuffer& AIndices, const TPixelBuffer* ALabels, int32_t ARegion, int64_t* AMeasured);
double EdgeStraightness(const TPixelBuffer& AIndices);
TBorderProfile BorderProfile(const TPixelBuffer& AMask, const TRect& ARect);

} // namespace qm
