/*
 * Hashes integer lattice coordinates, a seed and a salt into bits, and builds noise on them.
 * NoiseUnit turns a hash into [0, 1). TileableValueNoise and TileableWorley sample lattice points
 * whose indices wrap modulo the cell counts, so one tile repeats seamlessly. TwoOctaveNoise blends
 * two such lattices, and NoiseBand turns a value plus per-cell jitter into a band index. Nothing
 * is kept between calls.
 */
#include "algorithms/UTerrainNoise.h"

#include <cmath>

namespace qm {

namespace {

constexpr uint32_t Fmix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Lattice indices can leave the 32-bit range for far-away samples; wrap them in 64 bits.
int32_t WrapMod64(int64_t A, int32_t B)
{
    // C++ % truncates toward zero, so a negative A leaves a negative remainder and adding B lifts
    // it into 0..B-1: A = -1, B = 4 gives r = -1, result 3.
    const int64_t r = A % B;
    return static_cast<int32_t>(r < 0 ? r + B : r);
}

constexpr int32_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

constexpr TPoint kLightSteps[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

constexpr int32_t Sign(double AValue) { return AValue > 0 ? 1 : (AValue < 0 ? -1 : 0); }

} // namespace

uint32_t NoiseHash(int32_t X, int32_t Y, int32_t Seed, int32_t Salt)
{
    // Each argument gets its own offset and its own mixing round, chained through h, so the order
    // of the arguments matters.
    uint32_t h = Fmix(static_cast<uint32_t>(X) + 0x9E3779B9u);
    h = Fmix(h ^ (static_cast<uint32_t>(Y) + 0x7F4A7C15u));
    h = Fmix(h ^ (static_cast<uint32_t>(Seed) + 0x165667B1u));
    return Fmix(h ^ (static_cast<uint32_t>(Salt) + 0x27D4EB2Fu));
}

double NoiseUnit(int32_t X, int32_t Y, int32_t Seed, int32_t Salt)
{
    // Dividing 0xFFFFFF by 2^24 gives the largest result, 1 - 2^-24, so 1 is never reached.
    return static_cast<double>(NoiseHash(X, Y, Seed, Salt) & 0xFFFFFFu) / 16777216.0;
}

double TileableValueNoise(double X, double Y, int32_t W, int32_t H, int32_t CX, int32_t CY, int32_t Seed)
{
    // Maps the pixel into lattice units: W = 64, CX = 4, X = 40 gives fx = 2.5, so cell 2 at
    // fraction 0.5.
    const double fx = X * CX / W;
    const double fy = Y * CY / H;
    const double flx = std::floor(fx);
    const double fly = std::floor(fy);
    const double tx = fx - flx;
    const double ty = fy - fly;
    // Smoothstep 3t^2 - 2t^3 has zero slope at t = 0 and t = 1, so the blend shows no creases at
    // cell edges.
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const auto ix = static_cast<int64_t>(flx);
    const auto iy = static_cast<int64_t>(fly);
    const int32_t x0 = WrapMod64(ix, CX);
    // At the last cell (ix = CX - 1), x1 wraps back to column 0, so the right edge matches the
    // left.
    const int32_t x1 = WrapMod64(ix + 1, CX);
    const int32_t y0 = WrapMod64(iy, CY);
    const int32_t y1 = WrapMod64(iy + 1, CY);
    const double a00 = NoiseUnit(x0, y0, Seed, 11);
    const double a10 = NoiseUnit(x1, y0, Seed, 11);
    const double a01 = NoiseUnit(x0, y1, Seed, 11);
    const double a11 = NoiseUnit(x1, y1, Seed, 11);
    return (a00 * (1 - sx) + a10 * sx) * (1 - sy) + (a01 * (1 - sx) + a11 * sx) * sy;
}

double TwoOctaveNoise(double X, double Y, int32_t W, int32_t H, int32_t CellSize, int32_t Seed)
{
    const double c = CellSize < 1 ? 1.0 : static_cast<double>(CellSize);
    // W = 100 and CellSize = 30 give 3.33, rounded to 3 cells.
    const int32_t cx = std::max(RoundHalfEven(W / c), 1);
    const int32_t cy = std::max(RoundHalfEven(H / c), 1);
    // The weights sum to 1, so the result stays in [0, 1]. The second octave has twice the cells
    // and a shifted seed.
    return 0.65 * TileableValueNoise(X, Y, W, H, cx, cy, Seed) +
           0.35 * TileableValueNoise(X, Y, W, H, 2 * cx, 2 * cy, WrapAdd(Seed, 77));
}

int32_t Bayer4(int32_t X, int32_t Y) { return kBayer[WrapMod(Y, 4)][WrapMod(X, 4)]; }

double CellJitter(int32_t X, int32_t Y)
{
    // Integer division truncates toward zero, so X = -1, 0 and 1 all share the coarse cell 0.
    return 0.6 * NoiseUnit(X, Y, 4049, 1) + 0.4 * NoiseUnit(X / 2, Y / 2, 4049, 2) - 0.5;
}

int32_t NoiseBand(double Value, int32_t CX, int32_t CY, std::span<const double> Thresholds, double Scale)
{
    const double v = Value + CellJitter(CX, CY) * Scale;
    int32_t result = 0;
    for (size_t i = 0; i < Thresholds.size(); ++i)
        if (v > Thresholds[i]) result = static_cast<int32_t>(i) + 1;
    return result;
}

TPoint LightStep(TLightDirection ADirection)
{
    const auto i = static_cast<size_t>(ADirection);
    // An out-of-range direction gives the zero step.
    return i < 8 ? kLightSteps[i] : TPoint{};
}

int32_t LargestDivisorAtMost(int32_t A, int32_t N)
{
    int32_t n = N >= A ? A : N;
    if (n <= 0) n = 1;
    while (n > 1 && WrapMod(A, n) != 0) --n;
    return n;
}

TWorleySample TileableWorley(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t CX, int32_t CY, double Jitter,
                             bool Stagger, int32_t Seed)
{
    const double cw = static_cast<double>(W) / CX;
    const double ch = static_cast<double>(H) / CY;
    const double px = X + 0.5;
    const double py = Y + 0.5;
    // Both distances start at 1e9, so the first candidate always becomes F1.
    TWorleySample s{1e9, 1e9, {0, 0}, {0, 0}};
    const auto row = static_cast<int64_t>(std::floor(py / ch));
    for (int64_t dj = -1; dj <= 1; ++dj) {
        const int64_t r = row + dj;
        // For a negative odd r, r % 2 is -1, which is still nonzero, so those rows shift too. col
        // is computed per row with the shift removed.
        const double t = (Stagger && r % 2 != 0) ? 0.5 : 0.0;
        const auto col = static_cast<int64_t>(std::floor(px / cw - t));
        const int32_t cy = WrapMod64(r, CY);
        for (int64_t di = -1; di <= 1; ++di) {
            const int64_t c = col + di;
            const int32_t cx = WrapMod64(c, CX);
            // Position uses the unwrapped c and r, so distances stay continuous. The hash uses the
            // wrapped cx and cy, so edge cells match. With Jitter at most 1, each offset stays
            // within half a cell.
            const double fx = (static_cast<double>(c) + t + 0.5 + Jitter * (NoiseUnit(cx, cy, Seed, 31) - 0.5)) * cw;
            const double fy = (static_cast<double>(r) + 0.5 + Jitter * (NoiseUnit(cx, cy, Seed, 32) - 0.5)) * ch;
            const double dx = px - fx;
            const double dy = py - fy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < s.F1) {
                // The old F1 moves down to F2, which keeps F1 <= F2. Cell and Dir follow only the
                // nearest point.
                s.F2 = s.F1;
                s.F1 = d;
                s.Cell = {cx, cy};
                s.Dir = {Sign(dx), Sign(dy)};
            } else if (d < s.F2) {
                s.F2 = d;
            }
        }
    }
    return s;
}

} // namespace qm
