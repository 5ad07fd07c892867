#pragma once
// Deterministic, tileable noise primitives behind every procedural texture.
//
// Every routine is a pure function of its arguments: no state, no allocation, no random
// generator, so the same seed gives the same pixels on every run and machine. Lattice-based
// routines wrap their lattice around the W x H tile, so a painted tile repeats seamlessly.
// W, H, CX and CY must be at least 1; nothing checks it (a zero divides by zero).

#include <cstdint>
#include <initializer_list>
#include <span>

#include "model/UCoreTypes.h"

namespace qm {

// Result of TileableWorley.
struct TWorleySample {
    double F1 = 0;  // distance to the nearest feature point
    double F2 = 0;  // distance to the second nearest feature point
    TPoint Cell;    // lattice cell of the nearest feature point, wrapped into the lattice
    TPoint Dir;     // signs (-1, 0, 1) of the offset from the nearest feature point to the sample
    friend bool operator==(const TWorleySample&, const TWorleySample&) = default;
};

// A mod B wrapped into 0..B - 1, negative A included (B >= 1).
constexpr int32_t WrapMod(int32_t A, int32_t B)
{
    const int32_t r = A % B;
    return r < 0 ? r + B : r;
}

// A + B with two's-complement wrap-around: seeds offset by small salts must not overflow
// into undefined behaviour, and the hash only looks at the bit pattern anyway.
constexpr int32_t WrapAdd(int32_t A, int32_t B)
{
    return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}

// Four MurmurHash3 finaliser rounds over the bit patterns of the arguments.
uint32_t NoiseHash(int32_t X, int32_t Y, int32_t Seed, int32_t Salt);
// Low 24 bits of the hash scaled into [0, 1); the largest value is 1 - 2^-24.
double NoiseUnit(int32_t X, int32_t Y, int32_t Seed, int32_t Salt);
// Smoothstep-interpolated value noise in [0, 1] on a CX x CY lattice spread over the W x H tile.
double TileableValueNoise(double X, double Y, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t Seed);
// Two octaves of value noise for features of about CellSize pixels (below 1 counts as 1).
double TwoOctaveNoise(double X, double Y, int32_t W, int32_t H, int32_t CellSize, int32_t Seed);
// Ordered-dither threshold 0..15 of the pixel (4 x 4 Bayer matrix, wrapped).
int32_t Bayer4(int32_t X, int32_t Y);
// Per-cell offset in [-0.5, 0.5), independent of any caller's seed; cells sharing X div 2 and
// Y div 2 share 40 % of it.
double CellJitter(int32_t X, int32_t Y);
// Number of thresholds, in order, that Value plus the cell's jitter times Scale exceeds strictly
// (the last index + 1 that passes); 0 for an empty list.
int32_t NoiseBand(double Value, int32_t CX, int32_t CY, std::span<const double> Thresholds, double Scale);
inline int32_t NoiseBand(double Value, int32_t CX, int32_t CY, std::initializer_list<double> Thresholds,
                         double Scale)
{
    return NoiseBand(Value, CX, CY, std::span<const double>(Thresholds.begin(), Thresholds.size()), Scale);
}
// Unit step toward the light; y grows downward.
TPoint LightStep(TLightDirection ADirection);
// Largest divisor of A not greater than N, at least 1.
int32_t LargestDivisorAtMost(int32_t A, int32_t N);
// Cellular distances at pixel (X, Y) of a W x H tile whose CX x CY lattice wraps around. Jitter
// 0 puts the feature points at the cell centres, 1 lets them wander over the whole cell;
// Stagger shifts odd rows by half a cell (a brick or hexagonal layout).
TWorleySample TileableWorley(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t CX, int32_t CY, double Jitter,
                             bool Stagger, int32_t Seed);

} // namespace qm
