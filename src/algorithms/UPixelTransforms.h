#pragma once
// Lossless moves of palette indices: flips, quarter turns, wrap-around offsets, shears and the
// nearest-neighbour rotation. Every routine leaves the source alone and returns a new buffer
// whose unreached pixels are 0. Results beyond the pixel buffer's side limit throw its size error.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "model/UPixelBuffer.h"

namespace qm {

struct TOffsetRange {
    int32_t Smallest = 0;
    int32_t Largest = 0;
};

std::unique_ptr<TPixelBuffer> FlipBufferHorizontal(const TPixelBuffer& ASource);
std::unique_ptr<TPixelBuffer> FlipBufferVertical(const TPixelBuffer& ASource);
// Called between rows by the turns below when given: it may throw to end the turn (a script's
// stop), which leaves the source alone.
using TRowCheck = std::function<void()>;

// Sides swapped; clockwise sends (x, y) to (H - 1 - y, x).
std::unique_ptr<TPixelBuffer> RotateBuffer90(const TPixelBuffer& ASource, bool AClockwise,
                                             const TRowCheck& ACheck = {});
std::unique_ptr<TPixelBuffer> RotateBuffer180(const TPixelBuffer& ASource, const TRowCheck& ACheck = {});
// Any offset, also negative or beyond the size, wraps around.
std::unique_ptr<TPixelBuffer> WrapOffsetBuffer(const TPixelBuffer& ASource, int32_t DX, int32_t DY);

// Offset i = Floor(factor * (i + 0.5 - centre) + 0.5); empty for a negative count.
std::vector<int32_t> ShearOffsets(int32_t ACount, double AFactor, double ACentre);
// Both 0 for no offsets.
TOffsetRange OffsetRange(std::span<const int32_t> AOffsets);
// One offset per row (std::invalid_argument otherwise). ASmallest receives the smallest offset:
// the result's left edge relative to the source.
std::unique_ptr<TPixelBuffer> ShearRows(const TPixelBuffer& ASource, std::span<const int32_t> AOffsets,
                                        int32_t& ASmallest);
// One offset per column (std::invalid_argument otherwise); ASmallest as for ShearRows, vertically.
std::unique_ptr<TPixelBuffer> ShearColumns(const TPixelBuffer& ASource, std::span<const int32_t> AOffsets,
                                           int32_t& ASmallest);

// Any angle in degrees, clockwise on screen, into the bounding size; source and result share
// their centre on the pixel grid. Right angles take the exact quarter turns.
std::unique_ptr<TPixelBuffer> RotateBufferNearest(const TPixelBuffer& ASource, double AAngle,
                                                  const TRowCheck& ACheck = {});

// The bounding size of a W x H buffer turned by an angle (radians given as cos and sin), with
// the parity of each side matched to the source's.
void RotatedBufferSize(int32_t AWidth, int32_t AHeight, double ACos, double ASin, int32_t& ANewWidth,
                       int32_t& ANewHeight);

} // namespace qm
