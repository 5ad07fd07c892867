/*
 * Checks the Oklab conversion: fixed reference colours, agreement with a Python computation run on
 * the fly, exact 8-bit round trips with clamping, and the distance, hue and chroma helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tilegen/SampleTestSupport.h"
#include "tilegen/UOklab.h"

namespace qm {
namespace {

TEST(Oklab, ReferencePoints)
{
    // Black gives exactly zero whatever its alpha, since only the colour channels enter the
    // conversion.
    for (TAlphaColor black : {0x00000000u, 0xFF000000u, 0x80000000u}) {
        const TOklab lab = TOklab::FromColor(black);
        EXPECT_EQ(lab.L, 0);
        EXPECT_EQ(lab.A, 0);
        EXPECT_EQ(lab.B, 0);
    }
    const TOklab white = TOklab::FromColor(0xFFFFFFFF);
    EXPECT_NEAR(white.L, 1, 1e-8);
    EXPECT_NEAR(white.A, 0, 1e-7);
    EXPECT_NEAR(white.B, 0, 1e-7);
    const TOklab red = TOklab::FromColor(0xFFFF0000);
    EXPECT_NEAR(red.L, 0.62796, 1e-5);
    EXPECT_NEAR(red.A, 0.22486, 1e-5);
    EXPECT_NEAR(red.B, 0.12585, 1e-5);
    // Alpha plays no part.
    const TOklab clearRed = TOklab::FromColor(0x00FF0000);
    // Exact equality, not NEAR: a clear and an opaque red must take the same path.
    EXPECT_EQ(clearRed.L, red.L);
    EXPECT_EQ(clearRed.B, red.B);
}

TEST(Oklab, MatchesPythonReference)
{
    // The published Oklab definition computed independently, per channel from the sRGB curve.
    const char* script = R"(
def lin(c):
    v = c / 255.0
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
def cbrt(x):
    return x ** (1.0 / 3.0) if x >= 0 else -((-x) ** (1.0 / 3.0))
cols = [0x102030, 0xFF8000, 0x00FF00, 0x0000FF, 0x7F7F7F, 0xC0FFEE, 0x123456, 0xFEDCBA, 0x010101, 0x3A3A3A]
for c in cols:
    r, g, b = lin((c >> 16) & 255), lin((c >> 8) & 255), lin(c & 255)
    l = cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b)
    m = cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b)
    s = cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b)
    print(c, 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)
)";
    // The script prints one line per colour: the colour value followed by L, a and b.
    std::istringstream lines(test::RunPythonScript(script));
    int rows = 0;
    uint32_t color;
    double l, a, b;
    while (lines >> color >> l >> a >> b) {
        SCOPED_TRACE(color);
        const TOklab lab = TOklab::FromColor(0xFF000000u | color);
        // The 1e-12 tolerance leaves room only for floating-point rounding, not for a different
        // formula.
        EXPECT_NEAR(lab.L, l, 1e-12);
        EXPECT_NEAR(lab.A, a, 1e-12);
        EXPECT_NEAR(lab.B, b, 1e-12);
        ++rows;
    }
    // With no rows the loop above checks nothing, so this fails instead of passing silently.
    EXPECT_GT(rows, 0) << "python3 gave no reference values";
}

TEST(Oklab, EightBitRoundTripAndClamping)
{
    // Samples every fifth red, third green and seventh blue value. Each colour must come back to
    // the identical 8-bit value.
    for (uint32_t r = 0; r < 256; r += 5)
        for (uint32_t g = 0; g < 256; g += 3)
            for (uint32_t b = 0; b < 256; b += 7) {
                const TAlphaColor c = 0xFF000000u | (r << 16) | (g << 8) | b;
                ASSERT_EQ(TOklab::FromColor(c).ToColor(255), c);
            }
    // ToColor takes the alpha to write, so 0x40 replaces the source's full alpha.
    EXPECT_EQ(TOklab::FromColor(0xFF123456).ToColor(0x40), 0x40123456u);
    // Far out-of-gamut values still produce a valid colour, with the requested alpha kept.
    EXPECT_EQ(TOklab::Make(5, 3, -3).ToColor(255) >> 24, 0xFFu);
    EXPECT_EQ(TOklab::Make(-2, 0, 0).ToColor(255), 0xFF000000u);
    EXPECT_EQ(TOklab::Make(3, 0, 0).ToColor(255), 0xFFFFFFFFu);
}

TEST(Oklab, DistancesHueAndChroma)
{
    const TOklab grey0 = TOklab::Make(0.5, 0, 0);
    EXPECT_EQ(grey0.Hue(), 0);
    EXPECT_EQ(grey0.Chroma(), 0);
    for (TAlphaColor grey : {0xFF101010u, 0xFF808080u, 0xFFEEEEEEu}) EXPECT_LT(TOklab::FromColor(grey).Chroma(), 1e-6);
    const TOklab a = TOklab::Make(0.1, 0.2, 0.3), b = TOklab::Make(0.4, -0.2, 0.3);
    // The differences are 0.3 in L, 0.4 in A and 0 in B, so the squared distance is 0.09 + 0.16 =
    // 0.25 and the distance is 0.5.
    EXPECT_NEAR(a.DistanceSq(b), 0.09 + 0.16, 1e-15);
    EXPECT_NEAR(a.Distance(b), 0.5, 1e-15);
    // With A = 0 and B = 1 the hue lies on the B axis, an angle of π/2.
    EXPECT_NEAR(TOklab::Make(0, 0, 1).Hue(), M_PI / 2, 1e-15);
}

} // namespace
} // namespace qm
