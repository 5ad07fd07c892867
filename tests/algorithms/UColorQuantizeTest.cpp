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

// ---- The sorting quantiser against the hash-map and stable-sort one it replaced ----

namespace {

std::vector<TAlphaColor> ReferenceMedianCut(std::vector<TColorCount> ACounts, int32_t N)
{
    std::vector<TBox> boxes{{0, static_cast<int32_t>(ACounts.size()) - 1}};
    auto channel = [](TAlphaColor C, int32_t K) { return K == 0 ? RedOf(C) : K == 1 ? GreenOf(C) : BlueOf(C); };
    while (static_cast<int32_t>(boxes.size()) < N) {
        int32_t chosen = -1;
        TChannelRange best{};
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TChannelRange w = WidestChannel(ACounts, boxes[i]);
            if (boxes[i].Last == boxes[i].First || w.Range <= 0) continue;
            if (chosen < 0 || w.Range > best.Range) {
                chosen = static_cast<int32_t>(i);
                best = w;
            }
        }
        if (chosen < 0) break;
        const TBox box = boxes[size_t(chosen)];
        std::stable_sort(ACounts.begin() + box.First, ACounts.begin() + box.Last + 1,
                         [&](const TColorCount& A, const TColorCount& B) {
                             return channel(A.Color, best.Channel) < channel(B.Color, best.Channel);
                         });
        int64_t total = 0;
        for (int32_t i = box.First; i <= box.Last; ++i) total += ACounts[size_t(i)].Count;
        int32_t split = box.Last - 1;
        int64_t running = 0;
        for (int32_t i = box.First; i < box.Last; ++i) {
            running += ACounts[size_t(i)].Count;
            if (running >= total / 2) {
                split = i;
                break;
            }
        }
        boxes[size_t(chosen)] = {box.First, split};
        boxes.push_back({split + 1, box.Last});
    }
    std::vector<TAlphaColor> result;
    for (const TBox& b : boxes) {
        double r = 0, g = 0, bl = 0, a = 0, n = 0;
        for (int32_t i = b.First; i <= b.Last; ++i) {
            const TColorCount& e = ACounts[size_t(i)];
            n += e.Count;
            r += double(e.Count) * RedOf(e.Color);
            g += double(e.Count) * GreenOf(e.Color);
            bl += double(e.Count) * BlueOf(e.Color);
            a += double(e.Count) * AlphaOf(e.Color);
        }
        auto mean = [n](double S) { return uint8_t(std::clamp(RoundHalfEven(S / n), 0, 255)); };
        result.push_back(MakeAlphaColor(mean(r), mean(g), mean(bl), mean(a)));
    }
    return result;
}

std::vector<TAlphaColor> ReferenceQuantize(const TRgbaImage& APicture, int32_t AMaxColors, uint8_t AMinAlpha)
{
    std::vector<TColorCount> counts;
    std::vector<std::pair<TAlphaColor, size_t>> seen;  // small pictures: a linear search will do
    for (TAlphaColor c : APicture.Pixels) {
        if (AlphaOf(c) < AMinAlpha) continue;
        const auto it = std::find_if(seen.begin(), seen.end(), [c](const auto& E) { return E.first == c; });
        if (it == seen.end()) {
            seen.push_back({c, counts.size()});
            counts.push_back({c, 1});
        } else {
            ++counts[it->second].Count;
        }
    }
    if (static_cast<int64_t>(counts.size()) <= AMaxColors) {
        std::vector<TAlphaColor> colors;
        for (const TColorCount& e : counts) colors.push_back(e.Color);
        return colors;
    }
    return ReferenceMedianCut(counts, AMaxColors);
}

} // namespace

// Pictures with many repeats and ties on every channel, translucent pixels dropped by the
// alpha limit, and colour budgets below and above the distinct count.
TEST(ColorQuantize, SortingGivesTheFormerPalettes)
{
    std::mt19937 random(17);
    for (int round = 0; round < 24; ++round) {
        const int32_t width = 1 + int32_t(random() % 90), height = 1 + int32_t(random() % 40);
        const uint32_t levels = 2 + random() % 30;
        TRgbaImage picture(width, height);
        for (TAlphaColor& c : picture.Pixels) {
            const uint8_t alpha = random() % 5 == 0 ? uint8_t(random() % 256) : 255;
            c = MakeAlphaColor(uint8_t(random() % levels * 7), uint8_t(random() % levels * 5), uint8_t(random() % levels * 3),
                               alpha);
        }
        const uint8_t minAlpha = uint8_t(round % 3 == 0 ? 0 : 128);
        for (const int32_t budget : {1, 7, 64, 255, 100000}) {
            ASSERT_EQ(QuantizeImageColors(picture, budget, minAlpha), ReferenceQuantize(picture, budget, minAlpha))
                << "round " << round << ", budget " << budget;
        }
    }
}

// Pictures of few colours are counted apart from those of many: both ways, and the border
// between them (4096 distinct colours), give the former palettes.
TEST(ColorQuantize, ManyAndFewColoursGiveTheFormerPalettes)
{
    std::mt19937 random(29);
    for (const int32_t distinct : {4095, 4096, 4097, 6000}) {
        TRgbaImage picture(100, 70);
        for (size_t i = 0; i < picture.Pixels.size(); ++i) {
            // Colours 0..distinct-1 in a shuffled order with repeats, some of them translucent.
            const uint32_t k = i < size_t(distinct) ? uint32_t(i) : uint32_t(random() % uint32_t(distinct));
            const uint8_t alpha = k % 11 == 0 ? 100 : 255;
            picture.Pixels[i] = MakeAlphaColor(uint8_t(k * 37), uint8_t(k * 11 >> 3), uint8_t(k >> 4), alpha);
        }
        std::shuffle(picture.Pixels.begin(), picture.Pixels.end(), random);
        for (const uint8_t minAlpha : {0, 128})
            for (const int32_t budget : {1, 64, 255, 100000}) {
                ASSERT_EQ(QuantizeImageColors(picture, budget, minAlpha), ReferenceQuantize(picture, budget, minAlpha))
                    << distinct << " colours, budget " << budget << ", alpha " << int(minAlpha);
            }
    }
}

// The count that the palette starts from: each colour at or above the alpha floor once, in
// first-seen order, with its pixels; its median cut is the quantized palette, few colours or
// many (4096 is where the counting changes its way).
TEST(ColorQuantize, CountedColoursGiveTheQuantizedPalette)
{
    const TRgbaImage few = PictureOf({0xFF00FF00, 0x80FF0000, 0xFF00FF00, 0x10FFFFFF, 0xFF0000FF, 0x80FF0000});
    const std::vector<TColorCount> counted = CountImageColors(few, 0x20);
    ASSERT_EQ(counted.size(), 3u);
    EXPECT_EQ(counted[0].Color, 0xFF00FF00u);
    EXPECT_EQ(counted[0].Count, 2);
    EXPECT_EQ(counted[1].Color, 0x80FF0000u);
    EXPECT_EQ(counted[1].Count, 2);
    EXPECT_EQ(counted[2].Color, 0xFF0000FFu);
    EXPECT_EQ(counted[2].Count, 1);
    for (const int32_t distinct : {300, 5000}) {
        TRgbaImage picture(100, 70);
        for (size_t i = 0; i < picture.Pixels.size(); ++i) {
            const uint32_t k = uint32_t(i * 7919) % uint32_t(distinct);
            picture.Pixels[i] = MakeAlphaColor(uint8_t(k * 37), uint8_t(k * 11 >> 3), uint8_t(k >> 4), k % 13 == 0 ? 90 : 255);
        }
        std::vector<TColorCount> counts = CountImageColors(picture, 128);
        int64_t pixels = 0;
        for (const TColorCount& entry : counts) pixels += entry.Count;
        EXPECT_EQ(pixels, std::count_if(picture.Pixels.begin(), picture.Pixels.end(),
                                        [](TAlphaColor c) { return AlphaOf(c) >= 128; }));
        EXPECT_EQ(MedianCut(counts, 255), QuantizeImageColors(picture, 255, 128)) << distinct << " colours";
    }
}
