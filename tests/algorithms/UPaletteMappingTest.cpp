#include <gtest/gtest.h>

#include <set>

#include "algorithms/UPaletteMapping.h"

using namespace qm;

TEST(PaletteMapping, ColorDistanceWeights)
{
    const double blackWhite = (2 + 127.5 / 256 + 4 + 2 + 127.5 / 256) * 255.0 * 255.0;
    EXPECT_DOUBLE_EQ(ColorDistance(0xFF000000, 0xFFFFFFFF), blackWhite);
    EXPECT_DOUBLE_EQ(ColorDistance(0xFFFFFFFF, 0xFF000000), blackWhite);
    EXPECT_DOUBLE_EQ(ColorDistance(0xFF123456, 0xFF123456), 0.0);
    // Transparent black is not opaque black: alpha weighs 3.
    EXPECT_DOUBLE_EQ(ColorDistance(0x00000000, 0xFF000000), 3.0 * 255 * 255);
    // Red differences weigh more in reds, blue differences more in dark colours.
    EXPECT_DOUBLE_EQ(ColorDistance(0xFFFF0000, 0xFFFE0000), 2 + 254.5 / 256);
    EXPECT_DOUBLE_EQ(ColorDistance(0xFF000001, 0xFF000000), 2 + 255.0 / 256);
}

TEST(PaletteMapping, Bayer8IsAPermutationOfEachBlock)
{
    EXPECT_EQ(Bayer8Value(0, 0), 0);
    EXPECT_EQ(Bayer8Value(1, 0), 2);
    EXPECT_EQ(Bayer8Value(2, 0), 32);
    EXPECT_EQ(Bayer8Value(1, 1), 1);
    EXPECT_EQ(Bayer8Value(7, 7), 4 * 5 + 1);
    for (int by : {0, -8, 800}) {
        std::set<int> seen;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(Bayer8Value(x + by, y - by), Bayer8Value(x, y));
                seen.insert(Bayer8Value(x + by, y - by));
            }
        EXPECT_EQ(seen.size(), 64u);
        EXPECT_EQ(*seen.rbegin(), 63);
    }
}

TEST(PaletteMapping, ThresholdsPerPattern)
{
    EXPECT_DOUBLE_EQ(DitherThreshold(0, 0, 0), 0.25);
    EXPECT_DOUBLE_EQ(DitherThreshold(0, 1, 0), 0.75);
    EXPECT_DOUBLE_EQ(DitherThreshold(1, 0, 1), 3.5 / 4);
    EXPECT_DOUBLE_EQ(DitherThreshold(2, 1, 0), 8.5 / 16);
    EXPECT_DOUBLE_EQ(DitherThreshold(3, 2, 0), 32.5 / 64);
    EXPECT_DOUBLE_EQ(DitherThreshold(99, 2, 0), 32.5 / 64);
    // Negative coordinates continue the tiling.
    EXPECT_DOUBLE_EQ(DitherThreshold(2, -1, 0), DitherThreshold(2, 3, 0));
    EXPECT_DOUBLE_EQ(DitherThreshold(1, -1, -1), DitherThreshold(1, 1, 1));
    EXPECT_DOUBLE_EQ(DitherThreshold(3, -3, -5), DitherThreshold(3, 5, 3));
}

TEST(PaletteMapping, DensityPaintsItsShareOfEveryBlock)
{
    const struct { int pattern, block; } cases[] = {{1, 2}, {2, 4}, {3, 8}};
    for (const auto& c : cases)
        for (double density : {0.0, 0.25, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " density " << density);
            for (int oy : {0, -c.block}) {
                int on = 0;
                for (int y = oy; y < oy + c.block; ++y)
                    for (int x = 0; x < c.block; ++x) on += DitherPixelOn(c.pattern, density, x, y);
                EXPECT_EQ(on, static_cast<int>(density * c.block * c.block));
            }
        }
    // The checkerboard ignores the density.
    for (double density : {0.0, 1.0}) {
        EXPECT_FALSE(DitherPixelOn(0, density, 0, 0));
        EXPECT_TRUE(DitherPixelOn(0, density, 1, 0));
        EXPECT_TRUE(DitherPixelOn(0, density, -1, 0));
        EXPECT_FALSE(DitherPixelOn(0, density, -1, -1));
    }
}
