/*
 * Converts colours between 8-bit sRGB and Oklab and measures them there. FromColor linearises each
 * channel through a table built on first use, mixes the three into cone-like responses, takes
 * their cube roots and mixes again. ToColor runs the inverse matrices, cubing instead of rooting,
 * and re-encodes each channel with the sRGB curve.
 */
#include "tilegen/UOklab.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "algorithms/URgbaImage.h"

namespace qm {

namespace {

// Linear-light value of every 8-bit sRGB channel value (IEC 61966-2-1 transfer curve), so
// converting a pixel costs three look-ups instead of three powers.
const std::array<double, 256>& LinearTable()
{
    // Built by the lambda on the first call only; the language makes this initialisation of a
    // function-local static thread-safe.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int32_t i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[static_cast<size_t>(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

double SignedCubeRoot(double AValue)
{
    if (AValue == 0) return 0;
    // std::pow of a negative base with a fractional exponent gives NaN, so the sign is taken off
    // and put back.
    return AValue < 0 ? -std::pow(-AValue, 1.0 / 3.0) : std::pow(AValue, 1.0 / 3.0);
}

uint8_t EncodeChannel(double AValue)
{
    double v;
    // Values outside 0..1, from colours out of the sRGB gamut, clamp before the curve, so pow
    // never sees a negative base.
    if (AValue <= 0)
        v = 0;
    else if (AValue >= 1)
        v = 1;
    else if (AValue <= 0.0031308)
        v = 12.92 * AValue;
    else
        v = 1.055 * std::pow(AValue, 1.0 / 2.4) - 0.055;
    // Example: linear 0.5 encodes to about 0.7354, times 255 gives about 187.5, which rounds to
    // 188.
    return static_cast<uint8_t>(std::clamp(RoundHalfEven(v * 255.0), 0, 255));
}

} // namespace

TOklab TOklab::FromColor(TAlphaColor AColor)
{
    const auto& lin = LinearTable();
    const double r = lin[RedOf(AColor)], g = lin[GreenOf(AColor)], b = lin[BlueOf(AColor)];
    const double l = SignedCubeRoot(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = SignedCubeRoot(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = SignedCubeRoot(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return TOklab{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                  1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                  0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

TAlphaColor TOklab::ToColor(uint8_t AAlpha) const
{
    const double l1 = L + 0.3963377774 * A + 0.2158037573 * B;
    const double m1 = L - 0.1055613458 * A - 0.0638541728 * B;
    const double s1 = L - 0.0894841775 * A - 1.2914855480 * B;
    // Cubing undoes FromColor's cube roots; a grey (A = B = 0) gives l = m = s = L cubed, hence
    // nearly equal channels.
    const double l = l1 * l1 * l1, m = m1 * m1 * m1, s = s1 * s1 * s1;
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    return MakeAlphaColor(EncodeChannel(r), EncodeChannel(g), EncodeChannel(b), AAlpha);
}

double TOklab::Distance(const TOklab& AOther) const { return std::sqrt(DistanceSq(AOther)); }

double TOklab::Chroma() const { return std::sqrt(A * A + B * B); }

// atan2(0, 0) returns 0, which gives a grey its hue of 0.
double TOklab::Hue() const { return std::atan2(B, A); }

} // namespace qm
