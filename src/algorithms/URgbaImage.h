#pragma once
// The true-colour picture that the compositor, the PNG codec, the views and the exporters
// exchange, and the blend of one colour over another.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

struct TRgbaImage {
    int32_t Width = 0;
    int32_t Height = 0;
    // Row-major, Width * Height words; the pixel at X, Y is element X + Y * Width.
    std::vector<TAlphaColor> Pixels;

    TRgbaImage() = default;
    TRgbaImage(int32_t AWidth, int32_t AHeight) { Create(AWidth, AHeight); }

    // Resizes to AWidth x AHeight with every pixel 0. A negative side counts as 0, so the
    // picture is then empty.
    void Create(int32_t AWidth, int32_t AHeight);
    // The same, zeroing a megabyte at a time with ACheck before each step (see GrowWithZeros).
    template <typename TCheck> void CreateChecked(int32_t AWidth, int32_t AHeight, const TCheck& ACheck);
    // No bounds check: the caller keeps X and Y inside the picture.
    TAlphaColor GetPixel(int32_t X, int32_t Y) const
    {
        return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
    }
    TAlphaColor* Row(int32_t Y) { return Pixels.data() + static_cast<size_t>(Y) * static_cast<size_t>(Width); }
    const TAlphaColor* Row(int32_t Y) const
    {
        return Pixels.data() + static_cast<size_t>(Y) * static_cast<size_t>(Width);
    }
};

inline constexpr uint8_t AlphaOf(TAlphaColor AColor) { return static_cast<uint8_t>(AColor >> 24); }
inline constexpr uint8_t RedOf(TAlphaColor AColor) { return static_cast<uint8_t>(AColor >> 16); }
inline constexpr uint8_t GreenOf(TAlphaColor AColor) { return static_cast<uint8_t>(AColor >> 8); }
inline constexpr uint8_t BlueOf(TAlphaColor AColor) { return static_cast<uint8_t>(AColor); }
inline constexpr TAlphaColor MakeAlphaColor(uint8_t ARed, uint8_t AGreen, uint8_t ABlue, uint8_t AAlpha)
{
    return (static_cast<TAlphaColor>(AAlpha) << 24) | (static_cast<TAlphaColor>(ARed) << 16) |
           (static_cast<TAlphaColor>(AGreen) << 8) | static_cast<TAlphaColor>(ABlue);
}

// ASource drawn over ADestination: the separable blend of the W3C compositing model followed
// by source-over, with AOpacity folded into the source alpha. Straight colours in and out;
// when the effective source alpha is 0 the destination comes back unchanged. A mode value
// outside the enumeration blends as Normal.
TAlphaColor BlendColor(TAlphaColor ADestination, TAlphaColor ASource, uint8_t AOpacity, TBlendMode AMode);

// Grows AValues to ACount zeros a megabyte at a time, calling ACheck before each step: the
// first touch of a large picture's pages takes tens of milliseconds, which a stop may cut short.
template <typename T, typename TCheck> void GrowWithZeros(std::vector<T>& AValues, size_t ACount, const TCheck& ACheck)
{
    constexpr size_t kStep = (size_t{1} << 20) / sizeof(T);
    AValues.reserve(ACount);
    while (AValues.size() < ACount) {
        ACheck();
        AValues.resize(std::min(ACount, AValues.size() + kStep));
    }
}

template <typename TCheck> void TRgbaImage::CreateChecked(int32_t AWidth, int32_t AHeight, const TCheck& ACheck)
{
    Width = std::max(AWidth, 0);
    Height = std::max(AHeight, 0);
    Pixels.clear();
    GrowWithZeros(Pixels, static_cast<size_t>(Width) * static_cast<size_t>(Height), ACheck);
}

} // namespace qm
