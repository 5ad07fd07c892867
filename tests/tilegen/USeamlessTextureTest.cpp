/*
 * Tests the seamless texture search. ComputeSeamlessTiles takes an indexed source, an optional
 * mask, the palette, a tile size, a count and a last integer, and returns up to that count of
 * tiles ranked by Quality. MinErrorSeam and ColorDistanceTable, the parts it builds on, are
 * checked on their own. SeamlessSearchKey turns every input into a string, and FindSeamlessTiles
 * uses that key in a TSeamlessCache so a repeated search returns the same shared result. Sources
 * come from a fixed 4 x 4 motif or from hashed 2 x 2 blobs, so runs are deterministic.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tilegen/SampleTestSupport.h"
#include "tilegen/USeamlessTexture.h"

namespace qm {
namespace {

// Six colours make indices 1 to 6 valid; Motif uses all six, NoisySource only 1 to 4.
const std::vector<TAlphaColor> kColors{0xFF204020, 0xFF306030, 0xFF50904A, 0xFF80B060, 0xFF604020, 0xFF907050};

uint8_t Motif(int32_t X, int32_t Y)
{
    // A 4 x 4 block repeated over the source, so every window of it repeats exactly with period 4.
    static const uint8_t motif[4][4] = {{1, 2, 3, 2}, {4, 1, 1, 5}, {2, 6, 3, 3}, {5, 5, 1, 4}};
    return motif[Y % 4][X % 4];
}

std::unique_ptr<TPixelBuffer> MotifSource(int32_t AWidth, int32_t AHeight)
{
    auto source = TPixelBuffer::Create(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x) source->SetPixel(x, y, Motif(x, y));
    return source;
}

// Blobs of a few colours that do not repeat: the usual texture sample.
std::unique_ptr<TPixelBuffer> NoisySource(int32_t AWidth, int32_t AHeight, uint32_t ASeed)
{
    // Each 2 x 2 block gets one hashed index from 1 to 4, never 0, so the source has no
    // transparent pixel.
    auto source = TPixelBuffer::Create(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x)
            source->SetPixel(x, y, static_cast<uint8_t>(1 + SpatialHash(ASeed, static_cast<uint32_t>(x / 2), static_cast<uint32_t>(y / 2)) % 4));
    return source;
}

TEST(SeamlessTexture, ExactRepeatGivesTheMotif)
{
    const auto source = MotifSource(20, 20);
    // A 20 x 20 motif, tile size 16 and count 3: the exact repeat comes back as one tile with
    // Quality 1 and Order 0, its pixels matching the motif from the origin.
    const auto tiles = ComputeSeamlessTiles(*source, nullptr, kColors, 16, 3, 1);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].Quality, 1);
    EXPECT_EQ(tiles[0].Order, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(tiles[0].Pixel(x, y), Motif(x, y));
    const auto buffer = tiles[0].ToBuffer();
    EXPECT_EQ(buffer->GetPixel(5, 6), Motif(5, 6));

    // A transparent pixel keeps the source from being taken as periodic: whole windows at
    // several offsets come back instead of the one exact repeat.
    source->SetPixel(19, 19, 0);
    EXPECT_GT(ComputeSeamlessTiles(*source, nullptr, kColors, 16, 3, 1).size(), 1u);
}

TEST(SeamlessTexture, NothingToSearch)
{
    const auto source = NoisySource(24, 24, 3);
    // A tile size of 3, a count of 0 and an all-zero source each give an empty result.
    EXPECT_TRUE(ComputeSeamlessTiles(*source, nullptr, kColors, 3, 2, 1).empty());
    EXPECT_TRUE(ComputeSeamlessTiles(*source, nullptr, kColors, 8, 0, 1).empty());
    const auto clear = TPixelBuffer::Create(24, 24);
    EXPECT_TRUE(ComputeSeamlessTiles(*clear, nullptr, kColors, 8, 2, 1).empty());
}

TEST(SeamlessTexture, BestTilesWithinTheQualityBand)
{
    const auto source = NoisySource(48, 40, 9);
    // Count 1 returns exactly one tile; count 3 returns one to three 16-pixel tiles, opaque,
    // pairwise distinct, with the first the best and the rest within 0.04 of it.
    const auto one = ComputeSeamlessTiles(*source, nullptr, kColors, 16, 1, 1);
    ASSERT_EQ(one.size(), 1u);
    const auto three = ComputeSeamlessTiles(*source, nullptr, kColors, 16, 3, 1);
    ASSERT_GE(three.size(), 1u);
    ASSERT_LE(three.size(), 3u);
    std::set<std::vector<uint8_t>> distinct;
    for (const TSeamlessTile& t : three) {
        EXPECT_EQ(t.Size, 16);
        EXPECT_LE(three[0].Quality - t.Quality, 0.04);
        EXPECT_LE(t.Quality, three[0].Quality);
        for (uint8_t v : t.Pixels) ASSERT_NE(v, 0);
        distinct.insert(t.Pixels);
    }
    EXPECT_EQ(distinct.size(), three.size());
    // Deterministic.
    EXPECT_EQ(ComputeSeamlessTiles(*source, nullptr, kColors, 16, 3, 1)[0].Pixels, three[0].Pixels);
}

TEST(SeamlessTexture, NarrowMasksLeaveOnlyQuilting)
{
    // The mask leaves a 17-pixel square: no window of 16 + 3 fits, patches of 8 + 2 do.
    const auto source = NoisySource(40, 40, 5);
    auto mask = TPixelBuffer::Create(40, 40);
    mask->FillRect(TRect{10, 10, 27, 27}, 1);
    const auto tiles = ComputeSeamlessTiles(*source, mask.get(), kColors, 16, 2, 1);
    ASSERT_FALSE(tiles.empty());
    for (const TSeamlessTile& t : tiles) {
        // Every tile found inside the narrow mask has a non-negative Order and no transparent
        // pixel.
        EXPECT_GE(t.Order, 0);
        for (uint8_t v : t.Pixels) ASSERT_NE(v, 0);
    }
}

TEST(SeamlessTexture, MinErrorSeam)
{
    // With a single column every row can only use column 0.
    EXPECT_EQ(MinErrorSeam({5, 1, 9}, 3, 1), (std::vector<int32_t>{0, 0, 0}));
    // Column 1 costs 0 in every row, so the seam runs straight down it.
    const std::vector<double> costs{3, 0, 2, 4,  //
                                    1, 0, 5, 1,  //
                                    2, 0, 1, 3};
    EXPECT_EQ(MinErrorSeam(costs, 3, 4), (std::vector<int32_t>{1, 1, 1}));
    // Steps of at most one column; equal sums keep the own column.
    const std::vector<double> diagonal{0, 9, 9, 9, 0, 9, 9, 9, 0};
    // The zero cells step one column per row, the largest step allowed, giving 0, 1, 2.
    EXPECT_EQ(MinErrorSeam(diagonal, 3, 3), (std::vector<int32_t>{0, 1, 2}));
    // With all costs equal the seam starts at column 0 and stays there.
    EXPECT_EQ(MinErrorSeam(std::vector<double>(6, 1.0), 3, 2), (std::vector<int32_t>{0, 0, 0}));
}

TEST(SeamlessTexture, ColorDistanceTable)
{
    const std::vector<TAlphaColor> three{0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // A 256 x 256 table indexed i * 256 + j: 0 on the diagonal, 1 whenever either index is 0 or
    // beyond the three colours, and a symmetric value above 0.1 between red and green.
    const std::vector<double> table = ColorDistanceTable(three);
    ASSERT_EQ(table.size(), 65536u);
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(table[static_cast<size_t>(i * 256 + i)], 0);
        for (int32_t j = 0; j < 256; ++j)
            if (i != j && (i == 0 || j == 0 || i > 3 || j > 3)) {
                ASSERT_EQ(table[static_cast<size_t>(i * 256 + j)], 1);
            }
    }
    EXPECT_GT(table[1 * 256 + 2], 0.1);
    EXPECT_EQ(table[1 * 256 + 2], table[2 * 256 + 1]);
}

TEST(SeamlessTexture, KeyMatchesPythonHashes)
{
    auto source = TPixelBuffer::Create(3, 2);
    for (int32_t i = 0; i < 6; ++i) source->Data()[i] = static_cast<uint8_t>(i * 7);
    // No mask, a one-colour palette, tile size 16, count 2 and last argument 5, over six pixels
    // holding i * 7.
    const std::string key = SeamlessSearchKey(*source, nullptr, {0xFF102030}, 16, 2, 5);
    // The Python reference hashes a byte string with FNV-1a (f) and a second hash that multiplies
    // by 31 and adds a shifted term (o), then prints the key as dotted parameters followed by both
    // hashes in hex; it also prints FNV-1a of the empty input and of the letter a.
    const char* script = R"(
data = bytes([3, 0, 0, 7, 14, 21, 28, 35, 255, 0x30, 0x20, 0x10, 0xFF])
f = 2166136261
o = 5381
for b in data:
    f = ((f ^ b) * 16777619) % 2**32
    o = (o * 31 + b + (o >> 27)) % 2**32
print("3.2.0.1.16.2.5.%x.%x" % (f, o))
e = 2166136261
print("%x" % e)
for b in b"a":
    e = ((e ^ b) * 16777619) % 2**32
print("%x" % e)
)";
    // The script output is read as three whitespace-separated tokens in print order.
    std::istringstream lines(test::RunPythonScript(script));
    std::string expected, empty, a;
    lines >> expected >> empty >> a;
    EXPECT_EQ(key, expected);
    EXPECT_EQ(empty, "811c9dc5");  // FNV-1a test vectors, as the Python reference computes them
    EXPECT_EQ(a, "e40c292c");
}

TEST(SeamlessTexture, CacheReturnsTheStoredSearch)
{
    const auto source = NoisySource(32, 32, 2);
    auto mask = TPixelBuffer::Create(32, 32);
    mask->Clear(1);
    TSeamlessCache cache;
    // The first search stores one entry; the identical second call returns the very same shared
    // object and adds nothing.
    const TSeamlessTiles first = FindSeamlessTiles(*source, mask.get(), kColors, 8, 2, 1, &cache);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(FindSeamlessTiles(*source, mask.get(), kColors, 8, 2, 1, &cache).get(), first.get());
    EXPECT_EQ(cache.Count(), 1);

    // Changing any single input (a source pixel, a mask pixel, the mask's presence, one colour
    // bit, tile size, count or last argument) must yield a new key, so the set ends with eight.
    const std::string key = SeamlessSearchKey(*source, mask.get(), kColors, 8, 2, 1);
    std::set<std::string> keys{key};
    auto changedSource = source->Clone();
    // x % 4 + 1 moves a value in 1 to 4 to a different value in the same range.
    changedSource->SetPixel(31, 31, changedSource->GetPixel(31, 31) % 4 + 1);
    auto changedMask = mask->Clone();
    changedMask->SetPixel(0, 0, 0);
    std::vector<TAlphaColor> changedColors = kColors;
    changedColors[5] ^= 1;
    keys.insert(SeamlessSearchKey(*changedSource, mask.get(), kColors, 8, 2, 1));
    keys.insert(SeamlessSearchKey(*source, changedMask.get(), kColors, 8, 2, 1));
    keys.insert(SeamlessSearchKey(*source, nullptr, kColors, 8, 2, 1));
    keys.insert(SeamlessSearchKey(*source, mask.get(), changedColors, 8, 2, 1));
    keys.insert(SeamlessSearchKey(*source, mask.get(), kColors, 10, 2, 1));
    keys.insert(SeamlessSearchKey(*source, mask.get(), kColors, 8, 3, 1));
    keys.insert(SeamlessSearchKey(*source, mask.get(), kColors, 8, 2, 2));
    EXPECT_EQ(keys.size(), 8u);
    // After Clear the next search returns a new object, and an uncached search with a null cache
    // gives the same pixels as the cached one.
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_NE(FindSeamlessTiles(*source, mask.get(), kColors, 8, 2, 1, &cache).get(), first.get());
    const TSeamlessTiles uncached = FindSeamlessTiles(*source, mask.get(), kColors, 8, 2, 1, nullptr);
    ASSERT_EQ(uncached->size(), first->size());
    for (size_t i = 0; i < first->size(); ++i) EXPECT_EQ((*uncached)[i].Pixels, (*first)[i].Pixels);
}

} // namespace
} // namespace qm
