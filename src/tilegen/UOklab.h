#pragma once
// Colours measured in the Oklab space, where equal distances look about equally different.
// The sample pipeline averages, compares and groups colours here.

#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

struct TOklab {
    double L = 0;  // lightness, 0 black .. 1 white
    double A = 0;  // green (negative) .. red (positive)
    double B = 0;  // blue (negative) .. yellow (positive)

    // Alpha is ignored.
    static TOklab FromColor(TAlphaColor AColor);
    static TOklab Make(double AL, double AA, double AB) { return TOklab{AL, AA, AB}; }
    // The nearest 8-bit sRGB colour; values outside the gamut clamp channel by channel.
    TAlphaColor ToColor(uint8_t AAlpha) const;
    double DistanceSq(const TOklab& AOther) const
    {
        const double dl = L - AOther.L, da = A - AOther.A, db = B - AOther.B;
        return dl * dl + da * da + db * db;
    }
    double Distance(const TOklab& AOther) const;
    double Chroma() const;
    // Radians, -pi..pi; 0 for a grey.
    double Hue() const;
};

} // namespace qm
