/*
 * Checks the deterministic noise helpers. NoiseHash mixes x, y, seed and salt into 32 bits, and
 * NoiseUnit scales the low 24 bits of that hash into [0, 1), as the first reference case shows.
 * TileableValueNoise, TwoOctaveNoise, CellJitter, NoiseBand and TileableWorley build on these two
 * and repeat with the tile's width and height. The reference hashes pin the exact bit mixing, so
 * any change to it moves every pattern and fails here. The other tests check coordinate wrapping,
 * value ranges and integer rounding rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "algorithms/UTerrainNoise.h"

using namespace qm;

// The exact hashes fix the mixing steps; a change that still looks random fails these cases.
TEST(TerrainNoise, HashMatchesReferenceValues)
{
    const struct { int32_t x, y, seed, salt; uint32_t hash; } cases[] = {
        {0, 0, 0, 0, 0x65E30D31u}, {1, 2, 3, 4, 0x17585DC6u}, {-1, -1, 0, 11, 0x47304148u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.seed << "," << c.salt);
        EXPECT_EQ(NoiseHash(c.x, c.y, c.seed, c.salt), c.hash);
    }
    EXPECT_DOUBLE_EQ(NoiseUnit(0, 0, 0, 0), 0.88692003488540649);
    // Exact equality: the hash 0x65E30D31 keeps its low 24 bits, 0x00E30D31, and is divided by
    // 2^24.
    EXPECT_EQ(NoiseUnit(0, 0, 0, 0), 0x00E30D31 / 16777216.0);
}

TEST(TerrainNoise, HashUsesBitPatternsOfExtremeArguments)
{
    // The hash wraps: the extremes are ordinary inputs and a seed offset by a salt wraps too.
    // Reference values worked out apart, with unsigned 32-bit sums of the arguments' bit patterns.
    EXPECT_EQ(NoiseHash(INT32_MIN, INT32_MAX, -1, INT32_MIN), 0x74CF42A2u);
    EXPECT_EQ(NoiseHash(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX), 0xE163056Cu);
    // 2^31 - 1 + 77 taken modulo 2^32 lands 76 above INT32_MIN, with no signed overflow.
    EXPECT_EQ(WrapAdd(INT32_MAX, 77), INT32_MIN + 76);
    // Swapping x and y must change the hash, so the pattern is not mirrored about the diagonal.
    EXPECT_NE(NoiseHash(1, 0, 0, 0), NoiseHash(0, 1, 0, 0));
}

TEST(TerrainNoise, NoiseUnitStaysBelowOne)
{
    // 128 × 128 samples around the origin, negative coordinates included, are enough for the
    // largest sample to pass 0.99.
    double largest = 0;
    double smallest = 1;
    for (int32_t y = -64; y < 64; ++y)
        for (int32_t x = -64; x < 64; ++x) {
            const double v = NoiseUnit(x, y, 5, 3);
            largest = std::max(largest, v);
            smallest = std::min(smallest, v);
        }
    EXPECT_LT(largest, 1.0);
    EXPECT_GE(smallest, 0.0);
    // Every value is a multiple of 2^-24, so the largest possible one is 1 - 2^-24.
    EXPECT_LE(largest, 1.0 - std::ldexp(1.0, -24));
    EXPECT_GT(largest, 0.99);
}

TEST(TerrainNoise, ValueNoiseHitsCornerValuesAndWraps)
{
    // A 20 × 12 tile with a 5 × 3 lattice gives cells 4 pixels wide and 4 high.
    const int32_t w = 20, h = 12, cx = 5, cy = 3, seed = 9;
    // Lattice points lie every 4 pixels; there the result is exactly the corner's value.
    for (int32_t j = 0; j < cy; ++j)
        for (int32_t i = 0; i < cx; ++i) {
            SCOPED_TRACE(testing::Message() << i << "," << j);
            // Salt 11 is the one TileableValueNoise passes to NoiseUnit, and the test depends on
            // that.
            EXPECT_EQ(TileableValueNoise(i * 4.0, j * 4.0, w, h, cx, cy, seed), NoiseUnit(i, j, seed, 11));
        }
    // x = w and y = h wrap to 0, so the tile's right and bottom edges repeat its left and top.
    EXPECT_EQ(TileableValueNoise(w, 0, w, h, cx, cy, seed), TileableValueNoise(0, 0, w, h, cx, cy, seed));
    EXPECT_EQ(TileableValueNoise(0, h, w, h, cx, cy, seed), TileableValueNoise(0, 0, w, h, cx, cy, seed));
    // -4 wraps to the last lattice point on both axes, (cx - 1, cy - 1).
    EXPECT_EQ(TileableValueNoise(-4, -4, w, h, cx, cy, seed), NoiseUnit(cx - 1, cy - 1, seed, 11));
}

TEST(TerrainNoise, ContinuousNoiseTilesSeamlessly)
{
    // The sizes include a cell that does not divide the tile (15 × 9 with cell 5) and one cell
    // covering the whole tile (64 with cell 64).
    const struct { int32_t w, h, cell; } tiles[] = {{16, 16, 4}, {32, 24, 7}, {15, 9, 5}, {64, 64, 64}};
    for (const auto& t : tiles) {
        SCOPED_TRACE(testing::Message() << t.w << "x" << t.h << " cell " << t.cell);
        double interiorStep = 0;
        double edgeStepX = 0, edgeStepY = 0;
        for (int32_t y = 0; y < t.h; ++y)
            for (int32_t x = 0; x < t.w; ++x) {
                // Samples are taken at pixel centres, x + 0.5.
                const double v = TwoOctaveNoise(x + 0.5, y + 0.5, t.w, t.h, t.cell, 3);
                ASSERT_GE(v, 0.0);
                ASSERT_LE(v, 1.0);
                // One tile to the right and one below repeat the same values.
                EXPECT_NEAR(TwoOctaveNoise(x + t.w + 0.5, y + 0.5, t.w, t.h, t.cell, 3), v, 1e-12);
                EXPECT_NEAR(TwoOctaveNoise(x + 0.5, y - t.h + 0.5, t.w, t.h, t.cell, 3), v, 1e-12);
                if (x > 0) interiorStep = std::max(interiorStep,
                    std::abs(v - TwoOctaveNoise(x - 0.5, y + 0.5, t.w, t.h, t.cell, 3)));
            }
        // The step from the last column to the next tile's first is no bigger than steps inside.
        for (int32_t y = 0; y < t.h; ++y)
            edgeStepX = std::max(edgeStepX, std::abs(TwoOctaveNoise(t.w - 0.5, y + 0.5, t.w, t.h, t.cell, 3) -
                                                     TwoOctaveNoise(0.5, y + 0.5, t.w, t.h, t.cell, 3)));
        for (int32_t x = 0; x < t.w; ++x)
            edgeStepY = std::max(edgeStepY, std::abs(TwoOctaveNoise(x + 0.5, t.h - 0.5, t.w, t.h, t.cell, 3) -
                                                     TwoOctaveNoise(x + 0.5, 0.5, t.w, t.h, t.cell, 3)));
        // The 0.2 allowance lets the seam step exceed the largest step inside the tile by a
        // little.
        EXPECT_LE(edgeStepX, interiorStep + 0.2);
        EXPECT_LE(edgeStepY, interiorStep + 0.2);
    }
}

TEST(TerrainNoise, TwoOctaveCellSizeEdgeCases)
{
    // Cell sizes below 1 behave as 1.
    for (int32_t cell : {0, -5}) {
        SCOPED_TRACE(cell);
        // A cell size below 1 is treated as 1.
        EXPECT_EQ(TwoOctaveNoise(3.5, 2.5, 16, 16, cell, 4), TwoOctaveNoise(3.5, 2.5, 16, 16, 1, 4));
    }
    // 16 / 32 rounds to 0 (half to even) and is raised to a 1 x 1 lattice.
    const double expected = 0.65 * TileableValueNoise(3.5, 2.5, 16, 16, 1, 1, 4) +
                            0.35 * TileableValueNoise(3.5, 2.5, 16, 16, 2, 2, 4 + 77);
    EXPECT_EQ(TwoOctaveNoise(3.5, 2.5, 16, 16, 32, 4), expected);
    // 40 / 16 = 2.5 rounds to 2, 56 / 16 = 3.5 to 4.
    EXPECT_EQ(TwoOctaveNoise(3.5, 2.5, 40, 56, 16, 4),
              0.65 * TileableValueNoise(3.5, 2.5, 40, 56, 2, 4, 4) +
                  0.35 * TileableValueNoise(3.5, 2.5, 40, 56, 4, 8, 81));
}

TEST(TerrainNoise, SameSeedSameValuesOtherSeedOtherValues)
{
    int differing = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const double a = TwoOctaveNoise(x + 0.5, y + 0.5, 16, 16, 4, 123);
            EXPECT_EQ(a, TwoOctaveNoise(x + 0.5, y + 0.5, 16, 16, 4, 123));
            // More than 200 of the 256 pixels must change when the seed moves by one.
            if (a != TwoOctaveNoise(x + 0.5, y + 0.5, 16, 16, 4, 124)) ++differing;
            // Worley is only checked for giving the same result twice with the same seed.
            const auto w1 = TileableWorley(x, y, 16, 16, 3, 3, 0.8, false, 123);
            EXPECT_EQ(w1, TileableWorley(x, y, 16, 16, 3, 3, 0.8, false, 123));
        }
    EXPECT_GT(differing, 200);
}

TEST(TerrainNoise, Bayer4WrapsNegativeCoordinates)
{
    // Coordinates are taken modulo 4 with negatives wrapped upward, so -1 reads column 3: (-1, 0)
    // and (3, 0) both give 10, and (6, 5) reads (2, 1).
    const struct { int32_t x, y, value; } cases[] = {
        {-1, 0, 10}, {3, 0, 10}, {0, -1, 15}, {0, 0, 0}, {1, 1, 4}, {3, 3, 5}, {-4, -4, 0}, {6, 5, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Bayer4(c.x, c.y), c.value);
    }
    std::set<int32_t> all;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) all.insert(Bayer4(x, y));
    // The 16 cells of the 4 × 4 matrix all hold different values.
    EXPECT_EQ(all.size(), 16u);
}

TEST(TerrainNoise, CellJitterRangeAndTruncatedHalving)
{
    for (int32_t y = -20; y < 20; ++y)
        for (int32_t x = -20; x < 20; ++x) {
            const double j = CellJitter(x, y);
            ASSERT_GE(j, -0.5);
            ASSERT_LT(j, 0.5);
        }
    // -3 div 2 truncates to -1, not -2.
    EXPECT_EQ(CellJitter(-3, 5), 0.6 * NoiseUnit(-3, 5, 4049, 1) + 0.4 * NoiseUnit(-1, 2, 4049, 2) - 0.5);
}

TEST(TerrainNoise, NoiseBandCountsThresholdsStrictly)
{
    // With no thresholds, every value is in band 0.
    EXPECT_EQ(NoiseBand(0.9, 1, 1, std::span<const double>(), 0.5), 0);
    const struct { double value; int32_t band; } cases[] = {{0.3, 0}, {0.5, 1}, {0.6, 1}, {0.7, 2}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The band is the number of thresholds the value reaches: 0.3 is below both thresholds,
        // while 0.5 and 0.6 reach only 0.3.
        EXPECT_EQ(NoiseBand(c.value, 7, 3, {0.3, 0.6}, 0), c.band);
    }
    // With a scale the cell's jitter moves the value.
    const double j = CellJitter(7, 3);
    // The scaled jitter is added to the value before the comparison, so a nudge of 1e-9 on either
    // side of 0.5 - j × 0.2 switches the band.
    EXPECT_EQ(NoiseBand(0.5 - j * 0.2 + 1e-9, 7, 3, {0.5}, 0.2), 1);
    EXPECT_EQ(NoiseBand(0.5 - j * 0.2 - 1e-9, 7, 3, {0.5}, 0.2), 0);
}

TEST(TerrainNoise, LightStepsPointTowardTheLight)
{
    const struct { TLightDirection d; TPoint step; } cases[] = {
        {TLightDirection::North, {0, -1}}, {TLightDirection::NorthEast, {1, -1}}, {TLightDirection::East, {1, 0}},
        {TLightDirection::SouthEast, {1, 1}}, {TLightDirection::South, {0, 1}},
        {TLightDirection::SouthWest, {-1, 1}}, {TLightDirection::West, {-1, 0}},
        {TLightDirection::NorthWest, {-1, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.d));
        // North steps to y - 1, so y grows downward as on screen.
        EXPECT_EQ(LightStep(c.d), c.step);
    }
}

TEST(TerrainNoise, LargestDivisorAtMost)
{
    const struct { int32_t a, n, result; } cases[] = {
        {16, 5, 4}, {7, 5, 1}, {12, 0, 1}, {6, 10, 6}, {12, -3, 1}, {30, 10, 10}, {30, 7, 6}, {1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.n);
        // The result is the largest divisor of a that is at most n. Any n below 1 gives 1, and 30
        // with n = 7 gives 6.
        EXPECT_EQ(LargestDivisorAtMost(c.a, c.n), c.result);
    }
}

TEST(TerrainNoise, WorleyRegularGridReferencePoints)
{
    // With jitter 0, each cell of this 6 × 6 tile with a 2 × 2 lattice has its point at offset 1
    // from the cell's corner. The points therefore sit at 1 and 4 on each axis, and F1 and F2 are
    // distances to the nearest and second nearest point.
    const struct { int32_t x, y; double f1, f2; TPoint cell, dir; } cases[] = {
        {1, 1, 0, 3, {0, 0}, {0, 0}},
        {0, 1, 1, 2, {0, 0}, {-1, 0}},  // second point across the left edge, in wrapped cell (1, 0)
        {5, 1, 1, 2, {1, 0}, {1, 0}},
        {4, 4, 0, 3, {1, 1}, {0, 0}},
        {1, 0, 1, 2, {0, 0}, {0, -1}},
    };
    // With jitter 0 the points do not depend on the seed, so every seed must give the same
    // results.
    for (int32_t seed : {0, 77, -5}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " at " << c.x << "," << c.y);
            const auto s = TileableWorley(c.x, c.y, 6, 6, 2, 2, 0, false, seed);
            EXPECT_DOUBLE_EQ(s.F1, c.f1);
            EXPECT_DOUBLE_EQ(s.F2, c.f2);
            EXPECT_EQ(s.Cell, c.cell);
            EXPECT_EQ(s.Dir, c.dir);
        }
    }
}

TEST(TerrainNoise, WorleyStaggerShiftsOddRows)
{
    // 8 x 8 tile, 2 x 2 cells of 4: row 1 is shifted by half a cell (2 pixels), so its
    // feature points sit at x = 4 and x = 8 (= 0 of the next tile) instead of 2 and 6.
    const auto s = TileableWorley(4, 6, 8, 8, 2, 2, 0, true, 1);
    EXPECT_NEAR(s.F1, std::sqrt(0.5), 1e-12);
    EXPECT_EQ(s.Cell, (TPoint{0, 1}));
    // At x = 7 the nearest point is x = 8, which wraps to the next tile's 0 and belongs to cell
    // (1, 1).
    const auto wrapped = TileableWorley(7, 6, 8, 8, 2, 2, 0, true, 1);
    EXPECT_NEAR(wrapped.F1, std::sqrt(0.5), 1e-12);
    EXPECT_EQ(wrapped.Cell, (TPoint{1, 1}));
    // The negative odd row -1 is shifted too, so row 3 of a 4-row lattice continues it.
    EXPECT_EQ(TileableWorley(4, -2, 8, 16, 2, 4, 0, true, 1).Cell, (TPoint{0, 3}));
}

TEST(TerrainNoise, WorleyTilesSeamlessly)
{
    const struct { int32_t w, h, cx, cy; double jitter; bool stagger; } cases[] = {
        {16, 16, 4, 4, 1.0, false}, {24, 16, 3, 4, 0.6, true}, {13, 11, 2, 3, 0.9, false}, {8, 8, 1, 1, 0.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " lattice " << c.cx << "x" << c.cy);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                const auto s = TileableWorley(x, y, c.w, c.h, c.cx, c.cy, c.jitter, c.stagger, 42);
                // At every pixel F1 is no larger than F2, and the reported cell lies inside the
                // lattice.
                ASSERT_LE(s.F1, s.F2);
                ASSERT_GE(s.Cell.X, 0);
                ASSERT_LT(s.Cell.X, c.cx);
                ASSERT_GE(s.Cell.Y, 0);
                ASSERT_LT(s.Cell.Y, c.cy);
                // Shifting by a whole tile right, down, or back diagonally must give the same
                // distances and the same cell, within 1e-9.
                for (const TPoint shift : {TPoint{c.w, 0}, TPoint{0, c.h}, TPoint{-c.w, -c.h}}) {
                    // Stagger repeats only over an even number of rows.
                    if (c.stagger && shift.Y != 0 && c.cy % 2 != 0) continue;
                    const auto o = TileableWorley(x + shift.X, y + shift.Y, c.w, c.h, c.cx, c.cy, c.jitter,
                                                  c.stagger, 42);
                    EXPECT_NEAR(o.F1, s.F1, 1e-9);
                    EXPECT_NEAR(o.F2, s.F2, 1e-9);
                    EXPECT_EQ(o.Cell, s.Cell);
                }
            }
    }
}
