#include "algorithms/UPaletteMapping.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "algorithms/UTerrainNoise.h"
#include "model/UPalette.h"

namespace qm {

namespace {

constexpr int32_t kBayer2[4] = {0, 2, 3, 1};

int32_t Bayer2Value(uint32_t X, uint32_t Y) { return kBayer2[(Y % 2) * 2 + (X % 2)]; }

// The palette's colours at positions 1..Count (position 0 unused), read once per search or map.
std::vector<TAlphaColor> PaletteColors(const TPalette& APalette)
{
    std::vector<TAlphaColor> colors(static_cast<size_t>(APalette.Count()) + 1, 0);
    for (int32_t i = 1; i <= APalette.Count(); ++i) colors[static_cast<size_t>(i)] = APalette.GetColor(i);
    return colors;
}

// Nearest of the indices 1..size - 1 other than ASkip (-1 skips none); strictly smaller distances
// win, so ties keep the lower index. An exact match cannot be beaten, so it returns at once.
uint8_t NearestIn(const std::vector<TAlphaColor>& AColors, TAlphaColor AColor, int32_t ASkip)
{
    uint8_t best = 0;
    double bestDistance = 0;
    for (size_t i = 1; i < AColors.size(); ++i) {
        if (static_cast<int32_t>(i) == ASkip) continue;
        const double d = ColorDistance(AColor, AColors[i]);
        if (best == 0 || d < bestDistance) {
            if (d == 0) return static_cast<uint8_t>(i);
            best = static_cast<uint8_t>(i);
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

double ColorDistance(TAlphaColor AFirst, TAlphaColor ASecond)
{
    const double r1 = RedOf(AFirst), r2 = RedOf(ASecond);
    const double rMean = (r1 + r2) / 2;
    const double dR = r1 - r2;
    const double dG = double(GreenOf(AFirst)) - GreenOf(ASecond);
    const double dB = double(BlueOf(AFirst)) - BlueOf(ASecond);
    const double dA = double(AlphaOf(AFirst)) - AlphaOf(ASecond);
    return (2 + rMean / 256) * dR * dR + 4 * dG * dG + (2 + (255 - rMean) / 256) * dB * dB + 3 * dA * dA;
}

uint8_t NearestPaletteIndex(const TPalette& APalette, TAlphaColor AColor)
{
    return NearestIn(PaletteColors(APalette), AColor, -1);
}

uint8_t NearestOtherIndex(const TPalette& APalette, uint8_t AIndex)
{
    const TAlphaColor own = APalette.GetColor(AIndex);
    return NearestIn(PaletteColors(APalette), own, AIndex);
}

TIndexMap BuildNearestIndexMap(const TPalette& ASource, const TPalette& ATarget)
{
    TIndexMap map = IdentityIndexMap();
    const std::vector<TAlphaColor> target = PaletteColors(ATarget);
    for (int32_t i = 1; i <= ASource.Count(); ++i)
        map[static_cast<size_t>(i)] = NearestIn(target, ASource.GetColor(i), -1);
    return map;
}

TIndexMap BuildOverflowIndexMap(const TPalette& ASource, const TPalette& ATarget)
{
    TIndexMap map = IdentityIndexMap();
    const std::vector<TAlphaColor> target = PaletteColors(ATarget);
    for (int32_t i = ATarget.Count() + 1; i <= ASource.Count(); ++i)
        map[static_cast<size_t>(i)] = NearestIn(target, ASource.GetColor(i), -1);
    return map;
}

std::unique_ptr<TPixelBuffer> MapImageToPalette(const TRgbaImage& APicture, const TPalette& APalette,
                                                uint8_t AAlphaThreshold)
{
    auto buffer = TPixelBuffer::Create(APicture.Width, APicture.Height);
    const std::vector<TAlphaColor> colors = PaletteColors(APalette);
    // Pictures hold few distinct colours: each is searched once per call, and a run of one colour
    // takes the index found for its first pixel. The colours met last sit in a small table in
    // front of the map, a slot for each hash of a colour.
    std::unordered_map<TAlphaColor, uint8_t> cache;
    constexpr int kRecentBits = 6;
    std::array<TAlphaColor, size_t{1} << kRecentBits> recentColors{};
    std::array<int16_t, size_t{1} << kRecentBits> recentIndices;
    recentIndices.fill(-1);
    for (int32_t y = 0; y < APicture.Height; ++y) {
        const TAlphaColor* source = APicture.Row(y);
        uint8_t* target = buffer->RowData(y);
        for (int32_t x = 0; x < APicture.Width;) {
            const TAlphaColor c = source[x];
            int32_t end = x + 1;
            while (end < APicture.Width && source[end] == c) ++end;
            uint8_t index = 0;
            if (AlphaOf(c) >= AAlphaThreshold) {
                const size_t slot = (c * 0x9E3779B1u) >> (32 - kRecentBits);
                if (recentIndices[slot] >= 0 && recentColors[slot] == c) {
                    index = static_cast<uint8_t>(recentIndices[slot]);
                } else {
                    const auto [it, added] = cache.try_emplace(c, 0);
                    if (added) it->second = NearestIn(colors, c, -1);
                    index = it->second;
                    recentColors[slot] = c;
                    recentIndices[slot] = index;
                }
            }
            std::fill(target + x, target + end, index);
            x = end;
        }
    }
    return buffer;
}

int32_t Bayer8Value(int32_t X, int32_t Y)
{
    const uint32_t ux = static_cast<uint32_t>(X), uy = static_cast<uint32_t>(Y);
    // The shared 4 x 4 matrix wraps modulo 4, which agrees with the unsigned low bits.
    return 4 * Bayer4(static_cast<int32_t>((ux / 2) % 4), static_cast<int32_t>((uy / 2) % 4)) + Bayer2Value(ux, uy);
}

double DitherThreshold(int32_t APattern, int32_t X, int32_t Y)
{
    const uint32_t ux = static_cast<uint32_t>(X), uy = static_cast<uint32_t>(Y);
    switch (APattern) {
    case kDitherChecker: return ((ux ^ uy) % 2) * 0.5 + 0.25;
    case kDitherBayer2: return (Bayer2Value(ux, uy) + 0.5) / 4;
    case kDitherBayer4: return (Bayer4(static_cast<int32_t>(ux % 4), static_cast<int32_t>(uy % 4)) + 0.5) / 16;
    default: return (Bayer8Value(X, Y) + 0.5) / 64;
    }
}

bool DitherPixelOn(int32_t APattern, double ADensity, int32_t X, int32_t Y)
{
    if (APattern == kDitherChecker) return ((static_cast<uint32_t>(X) ^ static_cast<uint32_t>(Y)) % 2) != 0;
    return ADensity > DitherThreshold(APattern, X, Y);
}

} // namespace qm
