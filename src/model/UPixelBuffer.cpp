#include "model/UPixelBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/ULocalization.h"

namespace qm {

void CheckBufferSize(int32_t AWidth, int32_t AHeight)
{
    if (AWidth < 1 || AWidth > TPixelBuffer::kMaxSide || AHeight < 1 || AHeight > TPixelBuffer::kMaxSide)
        throw ESpriteError(TranslateFmt("Dimensione non valida: %d x %d", AWidth, AHeight));
}

TPixelBuffer::TPixelBuffer(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FHeight(AHeight)
{
    CheckBufferSize(AWidth, AHeight);
    FData.assign(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight), 0);
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::Create(int32_t AWidth, int32_t AHeight)
{
    return std::make_unique<TPixelBuffer>(AWidth, AHeight);
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::Clone() const
{
    // A copy of the pixels as they are: no zero fill first, and no history of changes.
    auto copy = std::unique_ptr<TPixelBuffer>(new TPixelBuffer(*this));
    copy->FHolders = 0;
    copy->FStamp = 0;
    copy->FTouchedSince = 0;
    copy->FTouched = {};
    return copy;
}

void TPixelBuffer::Assign(const TPixelBuffer& ASource)
{
    if (&ASource == this) return;
    FWidth = ASource.FWidth;
    FHeight = ASource.FHeight;
    FData = ASource.FData;
    Touch(Bounds());
}

bool TPixelBuffer::IsEmpty() const
{
    return std::all_of(FData.begin(), FData.end(), [](uint8_t v) { return v == 0; });
}

void TPixelBuffer::Clear(uint8_t AIndex)
{
    std::fill(FData.begin(), FData.end(), AIndex);
    Touch(Bounds());
}

void TPixelBuffer::FillRect(const TRect& ARect, uint8_t AIndex)
{
    const TRect r = ClipRect(ARect);
    if (r.IsEmpty()) return;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::memset(&FData[static_cast<size_t>(y) * FWidth + r.Left], AIndex, static_cast<size_t>(r.Width()));
    Touch(r);
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::CopyRect(const TRect& ARect) const
{
    const TRect r = ClipRect(ARect);
    if (r.IsEmpty()) return nullptr;
    auto result = std::make_unique<TPixelBuffer>(r.Width(), r.Height());
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::memcpy(result->RowData(y - r.Top), &FData[static_cast<size_t>(y) * FWidth + r.Left],
                    static_cast<size_t>(r.Width()));
    return result;
}

void TPixelBuffer::Paste(const TPixelBuffer& ASource, int32_t X, int32_t Y, bool ASkipTransparent)
{
    // Clipped in 64 bits: offsets near the 32-bit limits must not overflow.
    const int64_t left = std::max<int64_t>(X, 0);
    const int64_t top = std::max<int64_t>(Y, 0);
    const int64_t right = std::min<int64_t>(int64_t{X} + ASource.FWidth, FWidth);
    const int64_t bottom = std::min<int64_t>(int64_t{Y} + ASource.FHeight, FHeight);
    if (left >= right || top >= bottom) return;
    const TRect target{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                       static_cast<int32_t>(bottom)};
    Touch(target);
    const size_t count = static_cast<size_t>(target.Width());
    for (int32_t ty = target.Top; ty < target.Bottom; ++ty) {
        const uint8_t* src =
            &ASource.FData[static_cast<size_t>(int64_t{ty} - Y) * ASource.FWidth + static_cast<size_t>(left - X)];
        uint8_t* dst = &FData[static_cast<size_t>(ty) * FWidth + target.Left];
        if (!ASkipTransparent) {
            std::memmove(dst, src, count);
            continue;
        }
        for (size_t i = 0; i < count; ++i)
            if (src[i] != 0) dst[i] = src[i];
    }
}

std::unique_ptr<TPixelBuffer> TPixelBuffer::Resized(int32_t ANewWidth, int32_t ANewHeight, int32_t AOffsetX,
                                                    int32_t AOffsetY) const
{
    auto result = std::make_unique<TPixelBuffer>(ANewWidth, ANewHeight);
    result->Paste(*this, AOffsetX, AOffsetY, false);
    return result;
}

void TPixelBuffer::Remap(const TIndexMap& AMap)
{
    for (uint8_t& v : FData)
        v = AMap[v];
    Touch(Bounds());
}

bool TPixelBuffer::UsesIndex(uint8_t AIndex) const
{
    return std::find(FData.begin(), FData.end(), AIndex) != FData.end();
}

bool TPixelBuffer::SameAs(const TPixelBuffer* AOther) const
{
    return AOther != nullptr && AOther->FWidth == FWidth && AOther->FHeight == FHeight && AOther->FData == FData;
}

uint8_t* TPixelBuffer::RowData(int32_t Y)
{
    const uint8_t* row = std::as_const(*this).RowData(Y);
    Touch({0, Y, FWidth, Y + 1});
    return const_cast<uint8_t*>(row);
}

const uint8_t* TPixelBuffer::RowData(int32_t Y) const
{
    if (Y < 0 || Y >= FHeight) throw ESpriteError(TranslateFmt("Riga fuori dai bordi: %d", Y));
    return &FData[static_cast<size_t>(Y) * FWidth];
}

} // namespace qm
