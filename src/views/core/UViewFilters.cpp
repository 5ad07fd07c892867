#include "views/core/UViewFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "algorithms/UCompositor.h"
#include "algorithms/UNormalMap.h"

namespace qm {

namespace {

const std::array<double, 256> kLinear = [] {
    std::array<double, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        table[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return table;
}();

constexpr TColorMatrix kProtanopia = {
    {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
constexpr TColorMatrix kDeuteranopia = {
    {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
constexpr TColorMatrix kTritanopia = {
    {1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}};

} // namespace

double SrgbToLinear(uint8_t AValue) { return kLinear[AValue]; }

uint8_t LinearToSrgbByte(double X)
{
    X = std::clamp(X, 0.0, 1.0);
    double c = X <= 0.0031308 ? 12.92 * X : 1.055 * std::pow(X, 1.0 / 2.4) - 0.055;
    c = std::clamp(c, 0.0, 1.0);
    return static_cast<uint8_t>(RoundHalfEven(c * 255.0));
}

TAlphaColor ApplyColorMatrix(TAlphaColor AColor, const TColorMatrix& AMatrix)
{
    const double r = kLinear[RedOf(AColor)], g = kLinear[GreenOf(AColor)], b = kLinear[BlueOf(AColor)];
    auto row = [&](int i) { return LinearToSrgbByte(AMatrix[i][0] * r + AMatrix[i][1] * g + AMatrix[i][2] * b); };
    return MakeAlphaColor(row(0), row(1), row(2), AlphaOf(AColor));
}

TAlphaColor CheckViewColor(TAlphaColor AColor, TCheckView ACheck, TAlphaColor ASilhouette)
{
    if (ACheck == TCheckView::Normal || AlphaOf(AColor) == 0) return AColor;
    switch (ACheck) {
    case TCheckView::Values:
    case TCheckView::Achromatopsia: {
        const uint8_t g = LinearToSrgbByte(0.2126 * kLinear[RedOf(AColor)] + 0.7152 * kLinear[GreenOf(AColor)] +
                                           0.0722 * kLinear[BlueOf(AColor)]);
        return MakeAlphaColor(g, g, g, AlphaOf(AColor));
    }
    case TCheckView::Silhouette:
        return (AColor & 0xFF000000u) | (ASilhouette & 0x00FFFFFFu);
    case TCheckView::Protanopia: return ApplyColorMatrix(AColor, kProtanopia);
    case TCheckView::Deuteranopia: return ApplyColorMatrix(AColor, kDeuteranopia);
    case TCheckView::Tritanopia: return ApplyColorMatrix(AColor, kTritanopia);
    case TCheckView::Normal: break;
    }
    return AColor;
}

void ApplyCheckView(TRgbaImage& APicture, const TRect& AArea, TCheckView ACheck, TAlphaColor ASilhouette)
{
    if (ACheck == TCheckView::Normal) return;
    const TRect area = AArea.Intersect({0, 0, APicture.Width, APicture.Height});
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        TAlphaColor* row = APicture.Row(y);
        for (int32_t x = area.Left; x < area.Right; ++x) row[x] = CheckViewColor(row[x], ACheck, ASilhouette);
    }
}

void ApplyTestLight(TRgbaImage& APicture, const TSpriteDocument& ADocument, int32_t AFrame, const TRect& AArea,
                    int32_t ADirection)
{
    const double azimuth = (90.0 - 45.0 * ADirection) * std::numbers::pi / 180.0;
    const double up = std::numbers::sqrt2 / 2.0;  // cos 45 = sin 45
    const double lx = std::cos(azimuth) * up, ly = std::sin(azimuth) * up, lz = up;
    const TRect area = AArea.Intersect({0, 0, APicture.Width, APicture.Height});
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        TAlphaColor* row = APicture.Row(y);
        for (int32_t x = area.Left; x < area.Right; ++x) {
            const TAlphaColor pixel = row[x];
            if (AlphaOf(pixel) == 0) continue;
            uint8_t index = SampleVisibleNormal(ADocument, AFrame, x, y);
            if (index == kNoNormal) index = kFlatNormal;
            const TNormalVector n = NormalOfIndex(index);
            const double h = std::max(0.0, n.X * lx + n.Y * ly + n.Z * lz) * 0.7 + 0.3;
            auto shade = [h](uint8_t c) { return static_cast<uint8_t>(std::clamp(RoundHalfEven(c * h), 0, 255)); };
            row[x] = MakeAlphaColor(shade(RedOf(pixel)), shade(GreenOf(pixel)), shade(BlueOf(pixel)), AlphaOf(pixel));
        }
    }
}

bool IsIsolatedPixel(const TRgbaImage& APicture, int32_t X, int32_t Y)
{
    if (X < 0 || Y < 0 || X >= APicture.Width || Y >= APicture.Height) return false;
    const TAlphaColor color = APicture.GetPixel(X, Y);
    if (AlphaOf(color) == 0) return false;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int32_t nx = X + dx, ny = Y + dy;
            if (nx < 0 || ny < 0 || nx >= APicture.Width || ny >= APicture.Height) continue;
            if (APicture.GetPixel(nx, ny) == color) return false;
        }
    return true;
}

} // namespace qm
