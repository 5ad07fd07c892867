/*
 * A palette-indexed pixel buffer with copy-on-write sharing and change tracking. Each writing
 * method first calls Own, which copies the storage only when it may be shared and another buffer
 * still holds it, and then calls Touch, which adds one to the stamp and grows the touched
 * rectangle. Share hands out a buffer that points at the same storage, while Clone and the copy
 * constructor copy the bytes. Reading methods go straight to FPixels.
 */
#include "model/UPixelBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "model/ULocalization.h"

namespace qm {

namespace {

// The pixels of a buffer, zeroed or left to be overwritten. One block freed at once: a shared
// array made by make_shared would construct and destroy its bytes one at a time where the loop
// is not folded into a fill (builds with coverage instrumentation).
std::shared_ptr<uint8_t[]> NewStore(size_t ASize, bool AZeroed)
{
    // The parentheses value-initialise the array to zeros; without them the bytes are
    // indeterminate, so every caller passing false fills all ASize bytes with memcpy straight
    // away.
    return std::shared_ptr<uint8_t[]>(AZeroed ? new uint8_t[ASize]() : new uint8_t[ASize]);
}

} // namespace

void CheckBufferSize(int32_t AWidth, int32_t AHeight)
{
    // Checking both sides first keeps the product at most 4096 × 4096 = 16,777,216 bytes.
    if (AWidth < 1 || AWidth > TPixelBuffer::kMaxSide || AHeight < 1 || AHeight > TPixelBuffer::kMaxSide)
        throw ESpriteError(TranslateFmt("Dimensione non valida: %d x %d", AWidth, AHeight));
}

TPixelBuffer::TPixelBuffer(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FHeight(AHeight)
{
    // Throws before anything is allocated, so a bad size leaves no storage behind.
    CheckBufferSize(AWidth, AHeight);
    FSize = static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight);
    FStore = NewStore(FSize, true);
    FPixels = FStore.get();
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::Create(int32_t AWidth, int32_t AHeight)
{
    return std::make_unique<TPixelBuffer>(AWidth, AHeight);
}

// Holder count, stamp and touched area keep their defaults. FMaybeShared is set so that the first
// write on either buffer checks whether it must copy.
TPixelBuffer::TPixelBuffer(const TPixelBuffer& AOther, TShareTag)
    : FWidth(AOther.FWidth), FHeight(AOther.FHeight), FSize(AOther.FSize), FStore(AOther.FStore),
      FPixels(AOther.FPixels), FMaybeShared(true)
{
}

TPixelBuffer::TPixelBuffer(const TPixelBuffer& AOther)
    : FWidth(AOther.FWidth), FHeight(AOther.FHeight), FSize(AOther.FSize),
      FStore(NewStore(AOther.FSize, false)), FPixels(FStore.get()),
      FHolders(AOther.FHolders), FStamp(AOther.FStamp), FTouchedSince(AOther.FTouchedSince), FTouched(AOther.FTouched)
{
    // Fills every byte of the uninitialised store. The holder count and change history are copied
    // too, unlike in Clone.
    std::memcpy(FPixels, AOther.FPixels, FSize);
}

TPixelBuffer& TPixelBuffer::operator=(const TPixelBuffer& AOther)
{
    if (&AOther == this) return *this;
    // The full copy is built first, so a failed allocation leaves this buffer unchanged.
    TPixelBuffer copy(AOther);
    *this = std::move(copy);
    return *this;
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::Clone() const
{
    // A copy of the pixels as they are: no zero fill first, and no history of changes. Only
    // reads this buffer, so threads may clone one buffer at once.
    auto copy = std::make_unique<TPixelBuffer>(*this);
    copy->FHolders = 0;
    copy->FStamp = 0;
    copy->FTouchedSince = 0;
    copy->FTouched = {};
    return copy;
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::Share() const
{
    // Fresh holder count and change history, as for Clone.
    auto copy = std::unique_ptr<TPixelBuffer>(new TPixelBuffer(*this, TShareTag{}));
    // FMaybeShared is mutable, so the const source is marked as sharing as well.
    FMaybeShared = true;
    return copy;
}

void TPixelBuffer::Unshare()
{
    // Example: after A.Share() returns B, destroying B drops the count to 1, so A's next write
    // keeps its block without copying.
    if (FStore.use_count() > 1) {
        std::shared_ptr<uint8_t[]> own = NewStore(FSize, false);
        std::memcpy(own.get(), FPixels, FSize);
        FStore = std::move(own);
        FPixels = FStore.get();
    } else {
        // The other holders have let go; what they read happened before this buffer writes.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    FMaybeShared = false;
}

void TPixelBuffer::Assign(const TPixelBuffer& ASource)
{
    if (&ASource == this) return;
    FWidth = ASource.FWidth;
    FHeight = ASource.FHeight;
    // The block is reused only when it has the same size and is not held elsewhere. Writing into
    // shared storage would change the other holder's pixels.
    if (FSize != ASource.FSize || SharesPixels()) {
        FStore = NewStore(ASource.FSize, false);
        FPixels = FStore.get();
        FSize = ASource.FSize;
    }
    Own();
    std::memcpy(FPixels, ASource.FPixels, FSize);
    // The whole buffer counts as changed, even when its size stayed the same.
    Touch(Bounds());
}

bool TPixelBuffer::IsEmpty() const
{
    return std::all_of(FPixels, FPixels + FSize, [](uint8_t v) { return v == 0; });
}

void TPixelBuffer::Clear(uint8_t AIndex)
{
    Own();
    std::fill(FPixels, FPixels + FSize, AIndex);
    Touch(Bounds());
}

void TPixelBuffer::FillRect(const TRect& ARect, uint8_t AIndex)
{
    const TRect r = ClipRect(ARect);
    // Returns before Own and Touch, so a rectangle outside the buffer changes neither the storage
    // nor the stamp.
    if (r.IsEmpty()) return;
    Own();
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::memset(&FPixels[static_cast<size_t>(y) * FWidth + r.Left], AIndex, static_cast<size_t>(r.Width()));
    Touch(r);
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::CopyRect(const TRect& ARect) const
{
    const TRect r = ClipRect(ARect);
    // The result is a new buffer with no change history.
    if (r.IsEmpty()) return nullptr;
    auto result = std::make_unique<TPixelBuffer>(r.Width(), r.Height());
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::memcpy(result->RowData(y - r.Top), &FPixels[static_cast<size_t>(y) * FWidth + r.Left],
                    static_cast<size_t>(r.Width()));
    return result;
}

void TPixelBuffer::Paste(const TPixelBuffer& ASource, int32_t X, int32_t Y, bool ASkipTransparent)
{
    // Clipped in 64 bits: offsets near the 32-bit limits must not overflow.
    const int64_t left = std::max<int64_t>(X, 0);
    const int64_t top = std::max<int64_t>(Y, 0);
    // Example: a source 10 wide at X = −3 on a buffer 8 wide gives left 0 and right 7, and reading
    // starts at source column left − X = 3.
    const int64_t right = std::min<int64_t>(int64_t{X} + ASource.FWidth, FWidth);
    const int64_t bottom = std::min<int64_t>(int64_t{Y} + ASource.FHeight, FHeight);
    if (left >= right || top >= bottom) return;
    const TRect target{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                       static_cast<int32_t>(bottom)};
    Own();
    // The whole target area is touched, even when skipping transparent pixels leaves some of it
    // unchanged.
    Touch(target);
    const size_t count = static_cast<size_t>(target.Width());
    for (int32_t ty = target.Top; ty < target.Bottom; ++ty) {
        const uint8_t* src =
            &ASource.FPixels[static_cast<size_t>(int64_t{ty} - Y) * ASource.FWidth + static_cast<size_t>(left - X)];
        uint8_t* dst = &FPixels[static_cast<size_t>(ty) * FWidth + target.Left];
        if (!ASkipTransparent) {
            // memmove allows the source and destination rows to overlap.
            std::memmove(dst, src, count);
            continue;
        }
        // Source pixels with value 0 leave the destination pixel as it was.
        for (size_t i = 0; i < count; ++i)
            if (src[i] != 0) dst[i] = src[i];
    }
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::Resized(int32_t ANewWidth, int32_t ANewHeight, int32_t AOffsetX,
                                                    int32_t AOffsetY) const
{
    // The new buffer starts transparent. Example: 4×4 resized to 6×6 with offset 1,1 gets a
    // one-pixel transparent border, and parts pushed outside are cut off.
    auto result = std::make_unique<TPixelBuffer>(ANewWidth, ANewHeight);
    result->Paste(*this, AOffsetX, AOffsetY, false);
    return result;
}

void TPixelBuffer::Remap(const TIndexMap& AMap)
{
    Own();
    // Each pixel value is used as an index into AMap.
    for (size_t i = 0; i < FSize; ++i)
        FPixels[i] = AMap[FPixels[i]];
    Touch(Bounds());
}

bool TPixelBuffer::UsesIndex(uint8_t AIndex) const
{
    return std::find(FPixels, FPixels + FSize, AIndex) != FPixels + FSize;
}

bool TPixelBuffer::SameAs(const TPixelBuffer* AOther) const
{
    if (AOther == nullptr || AOther->FWidth != FWidth || AOther->FHeight != FHeight) return false;
    // Buffers that share storage are equal without comparing bytes.
    return AOther->FPixels == FPixels || std::memcmp(AOther->FPixels, FPixels, FSize) == 0;
}

uint8_t* TPixelBuffer::RowData(int32_t Y)
{
    // Calls the const overload only for its bounds check, so a bad row throws before Own or Touch
    // runs.
    std::as_const(*this).RowData(Y);
    Own();
    Touch({0, Y, FWidth, Y + 1});
    return &FPixels[static_cast<size_t>(Y) * FWidth];
}

const uint8_t* TPixelBuffer::RowData(int32_t Y) const
{
    if (Y < 0 || Y >= FHeight) throw ESpriteError(TranslateFmt("Riga fuori dai bordi: %d", Y));
    return &FPixels[static_cast<size_t>(Y) * FWidth];
}

} // namespace qm
