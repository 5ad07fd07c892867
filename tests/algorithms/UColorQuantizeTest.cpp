#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "algorithms/UColorQuantize.h"

using namespace qm;

namespace {

TRgbaImage PictureOf(std::vector<TAlphaColor> APixels)
{
    TRgbaImage p(static_cast<int32_t>(APixels.size()), 1);
    p.Pixels = std::move(APixels);
    return p;
}

TAlphaColor Grey(int32_t V, uint8_t AAlpha = 255)
{
    return MakeAlphaColor(static_cast<uint8_t>(V), static_cast<uint8_t>(V), static_cast<uint8_t>(V), AAlpha);
}

} // namespace

TEST(ColorQuantize, FewColoursComeBackInFirstSeenOrder)
{
    const TRgbaImage picture = PictureOf({0xFF00FF00, 0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0x80FF0000});
    EXPECT_EQ(QuantizeImageColors(picture, 3, 0), (std::vector<TAlphaColor>{0xFF00FF00, 0x80FF0000, 0xFF0000FF}));
    EXPECT_EQ(QuantizeImageColors(picture, 8, 0x81), (std::vector<TAlphaColor>{0xFF00FF00, 0xFF0000FF}));
    EXPECT_TRUE(QuantizeImageColors(picture, 0, 0).empty());
    EXPECT_TRUE(QuantizeImageColors(picture, -4, 0).empty());
    EXPECT_TRUE(QuantizeImageColors(PictureOf({0x10FFFFFF, 0x00000000}), 4, 0x11).empty());
    EXPECT_TRUE(QuantizeImageColors(TRgbaImage(), 4, 0).empty());
}

TEST(ColorQuantize, AlphaIsAveragedButNeverSplits)
{
    // Three opaque pixels and one at alpha 127 of the same colour: one colour of alpha 223.
    const TRgbaImage picture = PictureOf({0xFF204060, 0x7F204060, 0xFF204060, 0xFF204060});
    EXPECT_EQ(QuantizeImageColors(picture, 1, 0), (std::vector<TAlphaColor>{0xDF204060}));

    // A box whose colours differ only in alpha is never chosen, so fewer than n colours come back;
    // 177.5 rounds to the even 178.
    std::vector<TColorCount> counts{{Grey(10, 255), 1}, {Grey(10, 100), 1}, {0xFFC80A0A, 5}};
    EXPECT_EQ(MedianCut(counts, 3), (std::vector<TAlphaColor>{Grey(10, 178), 0xFFC80A0A}));
}

TEST(ColorQuantize, HundredGreysSplitIntoTheirHalves)
{
    std::vector<TAlphaColor> pixels;
    for (int32_t v = 0; v < 100; ++v) pixels.push_back(Grey(v));
    std::shuffle(pixels.begin(), pixels.end(), std::mt19937(3));
    // Means 24.5 and 74.5 round to the even neighbours.
    EXPECT_EQ(QuantizeImageColors(PictureOf(pixels), 2, 0), (std::vector<TAlphaColor>{Grey(24), Grey(74)}));
}

TEST(ColorQuantize, WidestChannelPrefersRedThenGreenOnTies)
{
    const std::vector<TColorCount> counts{{0xFF001010, 1}, {0xFF000000, 1}, {0xFF101000, 1}, {0xFF001020, 1}};
    const struct { TBox box; int32_t channel, range; } cases[] = {
        {{0, 1}, 1, 16}, {{1, 2}, 0, 16}, {{1, 3}, 2, 32}, {{3, 3}, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.First << ".." << c.box.Last);
        const TChannelRange widest = WidestChannel(counts, c.box);
        EXPECT_EQ(widest.Channel, c.channel);
        EXPECT_EQ(widest.Range, c.range);
    }
}

TEST(ColorQuantize, MedianCutSplitsTheWidestBoxByCount)
{
    // The heavy dark red pulls the split: the half of the total count is reached at it.
    std::vector<TColorCount> counts{{0xFFFF0000, 1}, {0xFF100000, 6}, {0xFF800000, 1}, {0xFF000000, 2}};
    const auto colors = MedianCut(counts, 2);
    ASSERT_EQ(colors.size(), 2u);
    // Sorted by red: 00 (2), 10 (6), 80 (1), FF (1); half = 5 is reached at 10.
    EXPECT_EQ(colors[0], MakeAlphaColor(static_cast<uint8_t>(RoundHalfEven(6.0 * 16 / 8)), 0, 0, 255));
    EXPECT_EQ(colors[1], MakeAlphaColor(static_cast<uint8_t>(RoundHalfEven((128.0 + 255) / 2)), 0, 0, 255));
    EXPECT_EQ(counts[0].Color, 0xFF000000u);  // reordered within the split box
    EXPECT_TRUE(MedianCut(counts, 0).empty());
    std::vector<TColorCount> none;
    EXPECT_TRUE(MedianCut(none, 4).empty());

    // Many colours: at most n come back, each the mean of a box.
    std::vector<TColorCount> many;
    std::mt19937 rng(11);
    for (int i = 0; i < 500; ++i) many.push_back({0xFF000000u | static_cast<TAlphaColor>(rng() & 0xFFFFFF), 1 + static_cast<int32_t>(rng() % 9)});
    EXPECT_EQ(MedianCut(many, 16).size(), 16u);
}
