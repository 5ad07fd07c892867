/*
 * Converts between RGB bytes and hue, saturation and value, between colours and hexadecimal text,
 * and between alpha bytes and opacity percents. Each function stands alone and keeps no state.
 */
#include "operations/UColorSpace.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "model/UTextUtils.h"

namespace qm {

// Value is the largest channel and delta is its distance from the smallest. The hue comes from the
// sector of the largest channel, and a grey gives hue 0 and saturation 0.
void RgbToHsv(uint8_t ARed, uint8_t AGreen, uint8_t ABlue, double& AHue, double& ASat, double& AVal)
{
    const double r = ARed / 255.0, g = AGreen / 255.0, b = ABlue / 255.0;
    const double v = std::max({r, g, b});
    const double delta = v - std::min({r, g, b});
    AVal = v;
    ASat = v > 0 ? delta / v : 0;
    double h = 0;
    if (delta > 0) {
        if (v == r)
            h = 60 * std::fmod((g - b) / delta, 6.0);
        else if (v == g)
            h = 60 * ((b - r) / delta + 2);
        else
            h = 60 * ((r - g) / delta + 4);
    }
    // Only the red branch can go negative: (255, 0, 128) gives -30.1 here, which wraps to 329.9.
    if (h < 0) h += 360;
    AHue = h;
}

TAlphaColor HsvToRgb(double AHue, double ASat, double AVal, uint8_t AAlpha)
{
    // Any hue is wrapped into [0, 360) first, so the sector is 0 to 5. A hue of 330 gives 5.5,
    // sector 5, where red takes the chroma and blue half of it.
    double h = std::fmod(AHue, 360.0);
    if (h < 0) h += 360;
    h /= 60;
    const int sector = static_cast<int>(std::trunc(h));
    const double c = AVal * ASat;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = AVal - c;
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    const auto channel = [m](double AValue) {
        return static_cast<TAlphaColor>(std::clamp(RoundHalfEven((m + AValue) * 255), 0, 255));
    };
    return (TAlphaColor(AAlpha) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

std::string ColorHexText(TAlphaColor AColor)
{
    const unsigned a = AColor >> 24, r = (AColor >> 16) & 0xFF, g = (AColor >> 8) & 0xFF, b = AColor & 0xFF;
    if (a == 255) return fmt::sprintf("#%.2X%.2X%.2X", r, g, b);
    return fmt::sprintf("#%.2X%.2X%.2X%.2X", r, g, b, a);
}

bool TryParseColorHex(const std::string& AText, TAlphaColor& AColor)
{
    std::string text = TrimBlanks(AText);
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.size() != 6 && text.size() != 8) return false;
    uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    // Eight digits are read as RRGGBBAA and the alpha moves to the top byte: 80FF0040 becomes
    // 0x4080FF00. On false, AColor is left as it was.
    if (text.size() == 6)
        AColor = 0xFF000000u | value;
    else
        AColor = (value >> 8) | ((value & 0xFF) << 24);
    return true;
}

int32_t OpacityToPercent(uint8_t AAlpha)
{
    return RoundHalfEven(AAlpha * 100.0 / 255);
}

uint8_t PercentToOpacity(int32_t APercent)
{
    // 50% gives 127.5, rounded to even as 128, and 128 maps back to 50. Percents above 100 clamp
    // to 255.
    return static_cast<uint8_t>(std::clamp(RoundHalfEven(APercent * 255.0 / 100), 0, 255));
}

} // namespace qm
