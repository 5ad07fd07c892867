#pragma once
// The indexed image of the system: one palette index per pixel, row-major, 0 = transparent.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

class TPixelBuffer {
public:
    static constexpr int32_t kMaxSide = 4096;

    // Throws ESpriteError "Dimensione non valida: %d x %d" when a side is outside 1..4096.
    TPixelBuffer(int32_t AWidth, int32_t AHeight);
    static std::unique_ptr<TPixelBuffer> Create(int32_t AWidth, int32_t AHeight);
    // Copies own their pixels (Share is the copy that does not).
    TPixelBuffer(const TPixelBuffer& AOther);
    TPixelBuffer& operator=(const TPixelBuffer& AOther);
    TPixelBuffer(TPixelBuffer&&) noexcept = default;
    TPixelBuffer& operator=(TPixelBuffer&&) noexcept = default;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Number of frame cels holding this buffer; frames share it through std::shared_ptr and
    // keep this count with Retain and Release so linked cels can be recognised.
    int32_t Holders() const { return FHolders; }

    std::unique_ptr<TPixelBuffer> Clone() const;
    // A copy that shares the pixel storage until either side writes: the first writing call on
    // a buffer whose storage is shared copies it first. Cheap whatever the size, so a snapshot
    // taken on one thread can be read on another while this one goes on being edited. Call it on
    // the thread that edits this buffer: it marks this buffer as sharing too.
    std::unique_ptr<TPixelBuffer> Share() const;
    // True while the pixel storage may be held by another buffer too.
    bool SharesPixels() const { return FMaybeShared && FStore.use_count() > 1; }
    // Takes the size and pixels of ASource; the holder count stays.
    void Assign(const TPixelBuffer& ASource);
    bool IsEmpty() const;
    void Retain() { ++FHolders; }
    // Returns the count left; the owner (the last std::shared_ptr) frees the buffer.
    int32_t Release() { return --FHolders; }

    bool InBounds(int32_t X, int32_t Y) const { return X >= 0 && X < FWidth && Y >= 0 && Y < FHeight; }
    TRect Bounds() const { return {0, 0, FWidth, FHeight}; }
    TRect ClipRect(const TRect& ARect) const { return ARect.Intersect(Bounds()); }

    uint8_t GetPixel(int32_t X, int32_t Y) const
    {
        return InBounds(X, Y) ? FPixels[static_cast<size_t>(Y) * FWidth + X] : 0;
    }
    void SetPixel(int32_t X, int32_t Y, uint8_t AIndex)
    {
        if (!InBounds(X, Y)) return;
        Own();
        FPixels[static_cast<size_t>(Y) * FWidth + X] = AIndex;
        Touch({X, Y, X + 1, Y + 1});
    }
    void Clear(uint8_t AIndex);
    void FillRect(const TRect& ARect, uint8_t AIndex);
    // Null when the clipped rectangle is empty.
    std::unique_ptr<TPixelBuffer> CopyRect(const TRect& ARect) const;
    void Paste(const TPixelBuffer& ASource, int32_t X, int32_t Y, bool ASkipTransparent);
    std::unique_ptr<TPixelBuffer> Resized(int32_t ANewWidth, int32_t ANewHeight, int32_t AOffsetX,
                                          int32_t AOffsetY) const;
    void Remap(const TIndexMap& AMap);
    bool UsesIndex(uint8_t AIndex) const;
    bool SameAs(const TPixelBuffer* AOther) const;
    // Throws ESpriteError "Riga fuori dai bordi: %d" for a row outside the buffer.
    uint8_t* RowData(int32_t Y);
    const uint8_t* RowData(int32_t Y) const;

    // The whole pixel array, row-major, Width() * Height() bytes. The writable forms count
    // as a change of the whole buffer (RowData: of the row), whether or not the caller writes.
    uint8_t* Data()
    {
        Own();
        Touch(Bounds());
        return FPixels;
    }
    const uint8_t* Data() const { return FPixels; }
    size_t ByteSize() const { return FSize; }

    // ---- Change tracking ---------------------------------------------------------------
    // Every writing method (and every writable Data or RowData) adds one to Stamp and grows
    // Touched by the rectangle it may have changed. Touched covers every change made since
    // the stamp TouchedSince; ResetTouched starts it again from the current stamp. A copy of
    // the pixels kept elsewhere (the tool context's working copy) learns from these what to
    // refresh instead of copying the whole buffer again.
    uint64_t Stamp() const { return FStamp; }
    uint64_t TouchedSince() const { return FTouchedSince; }
    const TRect& Touched() const { return FTouched; }
    void ResetTouched()
    {
        FTouchedSince = FStamp;
        FTouched = {};
    }

private:
    struct TShareTag {};
    TPixelBuffer(const TPixelBuffer& AOther, TShareTag);
    // Makes the storage this buffer's own before a write.
    void Own()
    {
        if (FMaybeShared) Unshare();
    }
    void Unshare();
    void Touch(const TRect& ARect)
    {
        ++FStamp;
        FTouched = FTouched.Union(ARect);
    }

    int32_t FWidth;
    int32_t FHeight;
    size_t FSize = 0;
    std::shared_ptr<uint8_t[]> FStore;
    uint8_t* FPixels = nullptr;  // FStore.get()
    // Set once the storage has been shared; cleared when a write finds it is this buffer's alone.
    mutable bool FMaybeShared = false;
    int32_t FHolders = 0;
    uint64_t FStamp = 0;
    uint64_t FTouchedSince = 0;
    TRect FTouched;
};

void CheckBufferSize(int32_t AWidth, int32_t AHeight);

} // namespace qm
