/*
 * Implements the lossless index moves: each routine creates a fresh TPixelBuffer of the target
 * size and copies whole rows with memcpy or reverse_copy where rows stay rows, or single indices
 * where they do not. Shears take two steps: ShearOffsets turns a factor and centre into one whole
 * offset per row or column, then ShearRows or ShearColumns place each line at its offset minus the
 * smallest, growing that side by the offset span. RotateBufferNearest hands right angles to the
 * exact quarter turns and otherwise samples the source backwards from each target pixel centre,
 * sized by RotatedBufferSize.
 */
#include "algorithms/UPixelTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace qm {

namespace {

// Reduced angles this close to 0, 90, 180 or 270 degrees count as exact right angles.
constexpr double kRightAngleTolerance = 0.000000001;

// Floor into the 32-bit range; huge shear factors must not overflow the conversion.
int32_t FloorClamped(double AValue)
{
    // NaN, as from an infinite factor times zero, has no integer value, so it maps to 0.
    if (std::isnan(AValue)) return 0;
    const double floored = std::floor(AValue);
    if (floored <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (floored >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(floored);
}

// An int64 side beyond the 32-bit range reaches Create as the largest int32 instead of wrapping to
// a small or negative side.
int32_t ClampSide(int64_t ASide)
{
    return static_cast<int32_t>(std::min<int64_t>(ASide, std::numeric_limits<int32_t>::max()));
}

// The % operator keeps the dividend's sign, so -3 % 5 is -3 and adding the modulus gives 2;
// AModulus must be positive.
int32_t PositiveModulo(int64_t AValue, int32_t AModulus)
{
    const int64_t r = AValue % AModulus;
    return static_cast<int32_t>(r < 0 ? r + AModulus : r);
}

} // namespace

std::unique_ptr<TPixelBuffer> FlipBufferHorizontal(const TPixelBuffer& ASource)
{
    auto result = TPixelBuffer::Create(ASource.Width(), ASource.Height());
    for (int32_t y = 0; y < ASource.Height(); ++y) {
        const uint8_t* src = ASource.RowData(y);
        std::reverse_copy(src, src + ASource.Width(), result->RowData(y));
    }
    return result;
}

std::unique_ptr<TPixelBuffer> FlipBufferVertical(const TPixelBuffer& ASource)
{
    auto result = TPixelBuffer::Create(ASource.Width(), ASource.Height());
    const int32_t height = ASource.Height();
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(result->RowData(height - 1 - y), ASource.RowData(y), static_cast<size_t>(ASource.Width()));
    return result;
}

std::unique_ptr<TPixelBuffer> RotateBuffer90(const TPixelBuffer& ASource, bool AClockwise, const TRowCheck& ACheck)
{
    const int32_t width = ASource.Width(), height = ASource.Height();
    // Sides are swapped: the result is H wide and W high.
    auto result = TPixelBuffer::Create(height, width);
    uint8_t* out = result->Data();
    for (int32_t y = 0; y < height; ++y) {
        // The check runs before each source row is written, so a throw leaves only the unfinished
        // result, which the unique_ptr frees.
        if (ACheck) ACheck();
        const uint8_t* src = ASource.RowData(y);
        for (int32_t x = 0; x < width; ++x) {
            // The result is H wide: clockwise (x, y) -> (H - 1 - y, x), else (y, W - 1 - x).
            const size_t at = AClockwise ? static_cast<size_t>(x) * height + (height - 1 - y)
                                         : static_cast<size_t>(width - 1 - x) * height + y;
            // For W = 3, H = 2 clockwise, source (0, 0) goes to at = 0 * 2 + 1 = 1, which is (1,
            // 0) in the 2-wide result.
            out[at] = src[x];
        }
    }
    return result;
}

std::unique_ptr<TPixelBuffer> RotateBuffer180(const TPixelBuffer& ASource, const TRowCheck& ACheck)
{
    auto result = TPixelBuffer::Create(ASource.Width(), ASource.Height());
    const int32_t height = ASource.Height();
    for (int32_t y = 0; y < height; ++y) {
        if (ACheck) ACheck();
        const uint8_t* src = ASource.RowData(y);
        // Reversing each row and sending row y to H - 1 - y maps (x, y) to (W - 1 - x, H - 1 - y).
        std::reverse_copy(src, src + ASource.Width(), result->RowData(height - 1 - y));
    }
    return result;
}

std::unique_ptr<TPixelBuffer> WrapOffsetBuffer(const TPixelBuffer& ASource, int32_t DX, int32_t DY)
{
    const int32_t width = ASource.Width(), height = ASource.Height();
    auto result = TPixelBuffer::Create(width, height);
    // For W = 4 and DX = -1, shiftX is 3: source column 0 lands at column 3 and columns 1 to 3 at
    // 0 to 2, a shift left by one.
    const int32_t shiftX = PositiveModulo(DX, width);
    const int32_t shiftY = PositiveModulo(DY, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = ASource.RowData(y);
        // Both y and shiftY are below H, so one % brings the sum back into range.
        uint8_t* dst = result->RowData((y + shiftY) % height);
        // Columns [0, W - shift) land at [shift, W), the rest wraps to the front.
        std::memcpy(dst + shiftX, src, static_cast<size_t>(width - shiftX));
        std::memcpy(dst, src + (width - shiftX), static_cast<size_t>(shiftX));
    }
    return result;
}

std::vector<int32_t> ShearOffsets(int32_t ACount, double AFactor, double ACentre)
{
    std::vector<int32_t> offsets;
    if (ACount <= 0) return offsets;
    offsets.reserve(static_cast<size_t>(ACount));
    // The +0.5 rounds to nearest; for count 4, factor 0.5, centre 2 the offsets are -1, 0, 0, 1.
    for (int32_t i = 0; i < ACount; ++i) offsets.push_back(FloorClamped(AFactor * (i + 0.5 - ACentre) + 0.5));
    return offsets;
}

TOffsetRange OffsetRange(std::span<const int32_t> AOffsets)
{
    if (AOffsets.empty()) return {};
    // Only the values are used, so which of several equal elements the iterators point at does not
    // matter.
    const auto [smallest, largest] = std::minmax_element(AOffsets.begin(), AOffsets.end());
    return {*smallest, *largest};
}

std::unique_ptr<TPixelBuffer> ShearRows(const TPixelBuffer& ASource, std::span<const int32_t> AOffsets,
                                        int32_t& ASmallest)
{
    if (AOffsets.size() != static_cast<size_t>(ASource.Height()))
        throw std::invalid_argument("ShearRows needs one offset per row");
    const TOffsetRange range = OffsetRange(AOffsets);
    // The span Largest - Smallest can exceed 32 bits, hence the 64-bit sum; offsets -1, 0, 0, 1 on
    // a 5-wide source give a 7-wide result.
    const int64_t width = ASource.Width() + (static_cast<int64_t>(range.Largest) - range.Smallest);
    auto result = TPixelBuffer::Create(ClampSide(width), ASource.Height());
    // Subtracting the smallest offset makes the leftmost row start at column 0 and keeps every row
    // within the widened result.
    for (int32_t y = 0; y < ASource.Height(); ++y)
        std::memcpy(result->RowData(y) + (AOffsets[static_cast<size_t>(y)] - range.Smallest), ASource.RowData(y),
                    static_cast<size_t>(ASource.Width()));
    // ASmallest is written only after the copy, so it stays untouched when Create throws.
    ASmallest = range.Smallest;
    return result;
}

std::unique_ptr<TPixelBuffer> ShearColumns(const TPixelBuffer& ASource, std::span<const int32_t> AOffsets,
                                           int32_t& ASmallest)
{
    if (AOffsets.size() != static_cast<size_t>(ASource.Width()))
        throw std::invalid_argument("ShearColumns needs one offset per column");
    const TOffsetRange range = OffsetRange(AOffsets);
    const int64_t height = ASource.Height() + (static_cast<int64_t>(range.Largest) - range.Smallest);
    auto result = TPixelBuffer::Create(ASource.Width(), ClampSide(height));
    uint8_t* out = result->Data();
    // Columns keep their place, so the source width is also the result's row stride.
    const size_t stride = static_cast<size_t>(ASource.Width());
    for (int32_t y = 0; y < ASource.Height(); ++y) {
        const uint8_t* src = ASource.RowData(y);
        // Each column moves down by its own offset minus the smallest, so every target row lies
        // within the grown height.
        for (int32_t x = 0; x < ASource.Width(); ++x)
            out[static_cast<size_t>(y + AOffsets[static_cast<size_t>(x)] - range.Smallest) * stride + x] = src[x];
    }
    ASmallest = range.Smallest;
    return result;
}

void RotatedBufferSize(int32_t AWidth, int32_t AHeight, double ACos, double ASin, int32_t& ANewWidth,
                       int32_t& ANewHeight)
{
    // The small subtraction stops rounding error just above a whole number from adding a pixel; a
    // 5 x 4 buffer at 45 degrees gives ceil(6.36) = 7 both ways, and the parity match below makes
    // the height 8.
    ANewWidth = std::max(1, CeilInt(std::abs(AWidth * ACos) + std::abs(AHeight * ASin) - 0.000001));
    ANewHeight = std::max(1, CeilInt(std::abs(AWidth * ASin) + std::abs(AHeight * ACos) - 0.000001));
    // Matching parity keeps the two centres on the same pixel-grid position.
    if ((ANewWidth - AWidth) % 2 != 0) ++ANewWidth;
    if ((ANewHeight - AHeight) % 2 != 0) ++ANewHeight;
}

std::unique_ptr<TPixelBuffer> RotateBufferNearest(const TPixelBuffer& ASource, double AAngle, const TRowCheck& ACheck)
{
    // Reduces any angle into [0, 360): -90 becomes 270, the counter-clockwise quarter turn.
    const double angle = AAngle - 360 * std::floor(AAngle / 360);
    if (std::abs(angle) < kRightAngleTolerance) return ASource.Clone();
    if (std::abs(angle - 90) < kRightAngleTolerance) return RotateBuffer90(ASource, true, ACheck);
    if (std::abs(angle - 180) < kRightAngleTolerance) return RotateBuffer180(ASource, ACheck);
    if (std::abs(angle - 270) < kRightAngleTolerance) return RotateBuffer90(ASource, false, ACheck);

    const double theta = angle * std::numbers::pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    const int32_t width = ASource.Width(), height = ASource.Height();
    int32_t newWidth = 0, newHeight = 0;
    RotatedBufferSize(width, height, c, s, newWidth, newHeight);
    auto result = TPixelBuffer::Create(newWidth, newHeight);
    const uint8_t* src = ASource.Data();
    for (int32_t i = 0; i < newHeight; ++i) {
        if (ACheck) ACheck();
        uint8_t* dst = result->RowData(i);
        // u and v are a target pixel centre relative to the result's centre; the inverse rotation
        // below maps it to source coordinates about the source centre, floored to a pixel.
        const double v = i + 0.5 - newHeight / 2.0;
        for (int32_t j = 0; j < newWidth; ++j) {
            const double u = j + 0.5 - newWidth / 2.0;
            const double x = std::floor(u * c + v * s + width / 2.0);
            const double y = std::floor(-u * s + v * c + height / 2.0);
            // The bounds are tested on the doubles before conversion, so the casts only see
            // in-range values and target pixels outside the source stay as created.
            if (x >= 0 && y >= 0 && x < width && y < height)
                dst[j] = src[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
        }
    }
    return result;
}

} // namespace qm
