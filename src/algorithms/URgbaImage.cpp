#include "algorithms/URgbaImage.h"

#include <algorithm>

namespace qm {

void TRgbaImage::Create(int32_t AWidth, int32_t AHeight)
{
    Width = std::max(AWidth, 0);
    Height = std::max(AHeight, 0);
    // assign() both resizes and zeroes, so a reused picture never keeps old pixels.
    Pixels.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
}

namespace {

// Rounds a value in 0..255 to the nearest integer, halves to even, as RoundHalfEven does:
// 2^52 + AValue has no bits left for a fraction, so the addition itself rounds in the default
// (nearest-even) mode, without a library call per channel. Strict IEEE arithmetic (no
// -ffast-math) keeps the compiler from folding the two steps away.
uint8_t RoundByte(double AValue)
{
    constexpr double kShift = 4503599627370496.0;  // 2^52
    return static_cast<uint8_t>((AValue + kShift) - kShift);
}

} // namespace

TAlphaColor BlendColor(TAlphaColor ADestination, TAlphaColor ASource, uint8_t AOpacity, TBlendMode AMode)
{
    const double f = AlphaOf(ASource) / 255.0 * (AOpacity / 255.0);
    if (f <= 0) return ADestination;
    const double g = AlphaOf(ADestination) / 255.0;
    const double h = f + g * (1 - f);

    auto channel = [&](uint8_t ASourceByte, uint8_t ADestinationByte) -> uint8_t {
        const double s = ASourceByte / 255.0;
        const double d = ADestinationByte / 255.0;
        double blended;
        switch (AMode) {
        case TBlendMode::Multiply: blended = d * s; break;
        case TBlendMode::Screen: blended = d + s - d * s; break;
        default: blended = s; break;
        }
        const double value = (((1 - g) * s + g * blended) * f + d * g * (1 - f)) / h;
        return RoundByte(std::clamp(value, 0.0, 1.0) * 255);
    };

    return MakeAlphaColor(channel(RedOf(ASource), RedOf(ADestination)),
                          channel(GreenOf(ASource), GreenOf(ADestination)),
                          channel(BlueOf(ASource), BlueOf(ADestination)),
                          RoundByte(h * 255));
}

} // namespace qm
