#pragma once
// The palette of a cleaned sample: its colours reduced in Oklab to a small palette and ordered
// into ramps, each running dark to light within one hue family, the greys last.

#include <cstdint>
#include <memory>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UPixelBuffer.h"

namespace qm {

// Each ramp lists 1-based palette indices, dark to light.
using TColorRamps = std::vector<std::vector<uint8_t>>;

// Reduces the opaque pixels (alpha >= 128) of APicture to at most AMaxColors colours (below 1:
// automatic, at most 32; otherwise clamped to 2..64). AColors comes back in ramp order, all
// opaque; AIndices is a new buffer of the picture's size (1-based into AColors, 0 where the
// pixel is not opaque); ARamps names every index once, in order. Throws the buffer's size error
// for a picture outside 1..4096 on a side.
void QuantizeSample(const TRgbaImage& APicture, int32_t AMaxColors, std::vector<TAlphaColor>& AColors,
                    std::unique_ptr<TPixelBuffer>& AIndices, TColorRamps& ARamps);
// The ramps of AColors as 1-based indices: chromatic ramps in hue order starting after the
// widest hue gap, then one ramp of the greys.
TColorRamps GroupRamps(const std::vector<TAlphaColor>& AColors);

} // namespace qm
