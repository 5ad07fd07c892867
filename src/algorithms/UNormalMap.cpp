/*
 * Converts between normal-map indices, their unit vectors and opaque RGBA colours, and rewrites
 * indices when a normals cel is mirrored or turned. A tilted index splits into ring (index - 2) /
 * 16 and azimuth (index - 2) % 16. WithAzimuth replaces only the azimuth, so every flip or turn
 * keeps the tilt and moves the direction in 22.5-degree steps. Indices 0, 1 and 50..255 pass
 * through every rewrite unchanged.
 */
#include "algorithms/UNormalMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "algorithms/URgbaImage.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

constexpr int32_t kAzimuths = 16;
constexpr uint8_t kFirstTilted = 2;
constexpr uint8_t kLastTilted = 49;

bool IsTilted(uint8_t AIndex) { return AIndex >= kFirstTilted && AIndex <= kLastTilted; }

int32_t Wrap(int64_t AAzimuth)
{
    // % keeps the sign of a negative azimuth, so -3 gives -3 and adding 16 turns it into 13.
    const int64_t r = AAzimuth % kAzimuths;
    return static_cast<int32_t>(r < 0 ? r + kAzimuths : r);
}

// Keeps the ring of a tilted index and replaces its azimuth.
uint8_t WithAzimuth(uint8_t AIndex, int64_t AAzimuth)
{
    const int32_t ring = (AIndex - kFirstTilted) / kAzimuths;
    return static_cast<uint8_t>(kFirstTilted + ring * kAzimuths + Wrap(AAzimuth));
}

int32_t AzimuthOf(uint8_t AIndex) { return (AIndex - kFirstTilted) % kAzimuths; }

double Radians(double ADegrees) { return ADegrees * std::numbers::pi / 180; }

// Maps -1..1 onto 0..255. A component of 0.924 becomes 245.3, which rounds to 245.
uint8_t ToByte(double AComponent) { return static_cast<uint8_t>(RoundHalfEven((AComponent + 1) / 2 * 255)); }

template <typename TRewrite>
void RewriteAll(TPixelBuffer& ABuffer, TRewrite ARewrite)
{
    // One table for all 256 values keeps the pixel loop free of trigonometry and branches.
    std::array<uint8_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = ARewrite(static_cast<uint8_t>(i));
    uint8_t* data = ABuffer.Data();
    for (size_t i = 0, n = ABuffer.ByteSize(); i < n; ++i)
        data[i] = table[data[i]];
}

} // namespace

uint8_t NormalIndexOf(int32_t ARing, int32_t AAzimuth)
{
    if (ARing < 0) return kFlatNormal;
    const int32_t ring = std::min(ARing, 2);
    return static_cast<uint8_t>(kFirstTilted + ring * kAzimuths + Wrap(AAzimuth));
}

TNormalVector NormalOfIndex(uint8_t AIndex)
{
    if (!IsTilted(AIndex)) return {};
    const int32_t ring = (AIndex - kFirstTilted) / kAzimuths;
    // Rings 0, 1 and 2 tilt 22.5, 45 and 67.5 degrees. Index 2 (ring 0, azimuth 0) gives about
    // (0.383, 0, 0.924).
    const double e = Radians((ring + 1) * 22.5);
    const double a = Radians(AzimuthOf(AIndex) * 22.5);
    return {std::sin(e) * std::cos(a), std::sin(e) * std::sin(a), std::cos(e)};
}

TAlphaColor NormalToColor(uint8_t AIndex, bool AFlipY)
{
    // Index 1 is not tilted, so it takes the default (0, 0, 1) vector and still gets an opaque
    // colour. Only 0 and 50..255 give 0.
    if (AIndex == kNoNormal || AIndex > kLastTilted) return 0;
    const TNormalVector v = NormalOfIndex(AIndex);
    return MakeAlphaColor(ToByte(v.X), ToByte(AFlipY ? -v.Y : v.Y), ToByte(v.Z), 255);
}

uint8_t MirrorNormalIndex(uint8_t AIndex, bool AHorizontal)
{
    if (!IsTilted(AIndex)) return AIndex;
    const int32_t azimuth = AzimuthOf(AIndex);
    // A horizontal flip reflects the angle to 180 degrees minus it (8 - a, so azimuth 0 becomes
    // 8). A vertical flip negates it. Wrap brings both back into 0..15.
    return WithAzimuth(AIndex, AHorizontal ? 8 - azimuth : -azimuth);
}

uint8_t RotateNormalIndexQuarter(uint8_t AIndex, int32_t AQuarterTurns)
{
    if (!IsTilted(AIndex)) return AIndex;
    // Four 22.5-degree steps make 90 degrees. Widening to int64 keeps 4 * turns from overflowing
    // for any int32.
    return WithAzimuth(AIndex, AzimuthOf(AIndex) - 4 * static_cast<int64_t>(AQuarterTurns));
}

uint8_t RotateNormalIndex(uint8_t AIndex, double AAngleDegrees)
{
    if (!IsTilted(AIndex)) return AIndex;
    const double steps = std::nearbyint(AAngleDegrees / 22.5);
    // Reduce before converting: a huge or non-finite angle must not overflow the integer.
    if (!std::isfinite(steps)) return AIndex;
    return WithAzimuth(AIndex, AzimuthOf(AIndex) - static_cast<int64_t>(std::fmod(steps, kAzimuths)));
}

void MirrorNormalIndices(TPixelBuffer& ABuffer, bool AHorizontal)
{
    RewriteAll(ABuffer, [AHorizontal](uint8_t AIndex) { return MirrorNormalIndex(AIndex, AHorizontal); });
}

void RotateNormalIndices(TPixelBuffer& ABuffer, int32_t AQuarterTurns)
{
    RewriteAll(ABuffer, [AQuarterTurns](uint8_t AIndex) { return RotateNormalIndexQuarter(AIndex, AQuarterTurns); });
}

} // namespace qm
