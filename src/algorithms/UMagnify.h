#pragma once
// Edge-aware magnifiers of palette-index pixel art: Scale2x, Scale3x and MMPX. They compare
// indices only (MMPX also their lightness), so the result holds no index the source lacks.
// Results beyond the pixel buffer's side limit throw its size error.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/UPixelBuffer.h"

namespace qm {

// Lightness per palette index, smaller is darker. Scaling passes 2 for index 0, so transparency
// counts as brighter than any colour.
using TLightnessTable = std::array<double, 256>;

// AWrap reads neighbours beyond an edge from the opposite edge (tileable art); otherwise the
// nearest edge pixel stands in for them.
std::unique_ptr<TPixelBuffer> Scale2xBuffer(const TPixelBuffer& ASource, bool AWrap);
std::unique_ptr<TPixelBuffer> Scale3xBuffer(const TPixelBuffer& ASource, bool AWrap);
std::unique_ptr<TPixelBuffer> MmpxBuffer(const TPixelBuffer& ASource, const TLightnessTable& ALightness, bool AWrap);

// Row-level pieces for callers that magnify a few rows at a time (pictures whose magnified
// whole would not fit a pixel buffer).

// For every column, the columns of its neighbours at offsets -3..3, wrapped or clamped.
class TNeighbourColumns {
public:
    static constexpr int32_t kReach = 3;
    TNeighbourColumns(int32_t AWidth, bool AWrap);
    int32_t Width() const { return FWidth; }
    // Column index table for offset ADelta in -kReach..kReach.
    const int32_t* Offset(int32_t ADelta) const { return FColumns.data() + static_cast<size_t>(ADelta + kReach) * FWidth; }

private:
    int32_t FWidth;
    std::vector<int32_t> FColumns;
};

// The row ADelta rows away from Y in a picture AHeight rows high, wrapped or clamped.
int32_t NeighbourRow(int32_t Y, int32_t ADelta, int32_t AHeight, bool AWrap);

// Scale2x of one source row, given the rows above and below it (already wrapped or clamped);
// writes the two output rows of twice the width.
void Scale2xRow(const uint8_t* AAbove, const uint8_t* ARow, const uint8_t* ABelow, const TNeighbourColumns& AColumns,
                uint8_t* AOut0, uint8_t* AOut1);

enum class TMagnifier { Scale2x, Scale3x, Mmpx };

// Rows of a picture handed out one at a time, for work on pictures that are never held whole.
class IRowSource {
public:
    virtual ~IRowSource() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Row Y, 0 <= Y < Height(); how long the pointer stays valid is the source's contract.
    virtual const uint8_t* Row(int32_t Y) = 0;
};

// The rows of a pixel buffer; they stay valid as long as the buffer.
class TBufferRows final : public IRowSource {
public:
    explicit TBufferRows(const TPixelBuffer& ABuffer) : FBuffer(ABuffer) {}
    int32_t Width() const override { return FBuffer.Width(); }
    int32_t Height() const override { return FBuffer.Height(); }
    const uint8_t* Row(int32_t Y) override { return FBuffer.RowData(Y); }

private:
    const TPixelBuffer& FBuffer;
};

// The rows of AInput magnified by Scale2x, Scale3x or MMPX (the lightness table is read by MMPX
// only), made when first asked for and equal to the rows of the whole magnified picture. The
// outputs of the last kCachedRows input rows are kept: a returned row stays valid until the
// outputs of that many further input rows have been made. The width is not bound by the pixel
// buffer's limit. AInput must outlive this object.
class TMagnifiedRows final : public IRowSource {
public:
    static constexpr size_t kCachedRows = 16;
    TMagnifiedRows(IRowSource& AInput, TMagnifier AKind, const TLightnessTable& ALightness, bool AWrap);
    int32_t Width() const override { return FFactor * FInput.Width(); }
    int32_t Height() const override { return FFactor * FInput.Height(); }
    const uint8_t* Row(int32_t Y) override;

private:
    struct TSlot {
        int32_t InputRow = -1;
        std::vector<uint8_t> Pixels;
    };
    IRowSource& FInput;
    TMagnifier FKind;
    TLightnessTable FLightness;
    bool FWrap;
    int32_t FFactor;
    TNeighbourColumns FColumns;
    std::array<TSlot, kCachedRows> FSlots;
    size_t FNextSlot = 0;
};

} // namespace qm
