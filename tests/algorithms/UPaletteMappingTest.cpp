/*
 * Checks palette mapping from the distance measure upward: the channel weights of ColorDistance,
 * the Bayer matrix and the dither thresholds built on it, nearest-index searches over a TPalette,
 * index maps between two palettes, and MapImageToPalette. MapImageToPalette must agree pixel for
 * pixel with NearestPaletteIndex once pixels under the alpha threshold are set aside. Palette
 * indices in these tests start at 1, and 0 is what an empty palette or a pixel under the alpha
 * threshold gives. Sizes and indices out of range must raise ESpriteError.
 */
#include <gtest/gtest.h>

#include <set>

#include "algorithms/UPaletteMapping.h"
#include "model/UPalette.h"

using namespace qm;

namespace {

// Adds the colours in the order given, with empty names, so the first colour gets index 1; the
// expected indices below count on that order.
std::unique_ptr<TPalette> PaletteOf(std::initializer_list<TAlphaColor> AColors)
{
    auto p = TPalette::Create();
    for (TAlphaColor c : AColors) p->Add(c, "");
    return p;
}

} // namespace

TEST(PaletteMapping, ColorDistanceWeights)
{
    // The expected value is a weighted sum of squared channel differences. Black against white
    // differs by 255 in each channel and has a mean red of 127.5, so red weighs 2 + 127.5/256,
    // green 4 and blue 2 + (255 - 127.5)/256, which is again 2 + 127.5/256.
    const double blackWhite = (2 + 127.5 / 256 + 4 + 2 + 127.5 / 256) * 255.0 * 255.0;
    EXPECT_DOUBLE_EQ(ColorDistance(0xFF000000, 0xFFFFFFFF), blackWhite);
    // Swapping the two colours must give the same distance.
    EXPECT_DOUBLE_EQ(ColorDistance(0xFFFFFFFF, 0xFF000000), blackWhite);
    EXPECT_DOUBLE_EQ(ColorDistance(0xFF123456, 0xFF123456), 0.0);
    // Transparent black is not opaque black: alpha weighs 3.
    EXPECT_DOUBLE_EQ(ColorDistance(0x00000000, 0xFF000000), 3.0 * 255 * 255);
    // Red differences weigh more in reds, blue differences more in dark colours.
    EXPECT_DOUBLE_EQ(ColorDistance(0xFFFF0000, 0xFFFE0000), 2 + 254.5 / 256);
    // With a mean red of 0, the blue weight is at its largest, 2 + 255/256. The red case above has
    // a mean red of 254.5 and puts the larger weight on red.
    EXPECT_DOUBLE_EQ(ColorDistance(0xFF000001, 0xFF000000), 2 + 255.0 / 256);
}

TEST(PaletteMapping, Bayer8IsAPermutationOfEachBlock)
{
    // Arguments are column then row; (7, 7) holds 21.
    EXPECT_EQ(Bayer8Value(0, 0), 0);
    EXPECT_EQ(Bayer8Value(1, 0), 2);
    EXPECT_EQ(Bayer8Value(2, 0), 32);
    EXPECT_EQ(Bayer8Value(1, 1), 1);
    EXPECT_EQ(Bayer8Value(7, 7), 4 * 5 + 1);
    // The offsets 0, -8 and 800 are all multiples of 8, so every shifted block must repeat the
    // block at the origin, negative rows included. 64 distinct values with 63 as the largest show
    // that each block holds every value from 0 to 63 exactly once.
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
    // Pattern n uses a matrix of side 2^n and the threshold (value + 0.5) / cells. Pattern 1 at
    // (0, 1) holds 3, giving 3.5/4. Pattern 2 at (1, 0) holds 8, giving 8.5/16. Pattern 3 at (2,
    // 0) holds 32, the same as Bayer8Value(2, 0). Pattern 0 gives the two checkerboard thresholds
    // 0.25 and 0.75.
    EXPECT_DOUBLE_EQ(DitherThreshold(0, 0, 0), 0.25);
    EXPECT_DOUBLE_EQ(DitherThreshold(0, 1, 0), 0.75);
    EXPECT_DOUBLE_EQ(DitherThreshold(1, 0, 1), 3.5 / 4);
    EXPECT_DOUBLE_EQ(DitherThreshold(2, 1, 0), 8.5 / 16);
    EXPECT_DOUBLE_EQ(DitherThreshold(3, 2, 0), 32.5 / 64);
    // Pattern 99 must act exactly as pattern 3.
    EXPECT_DOUBLE_EQ(DitherThreshold(99, 2, 0), 32.5 / 64);
    // Negative coordinates continue the tiling.
    EXPECT_DOUBLE_EQ(DitherThreshold(2, -1, 0), DitherThreshold(2, 3, 0));
    // Each pattern tiles with the side of its matrix: -1 ≡ 1 (mod 2), and -3 ≡ 5, -5 ≡ 3 (mod 8).
    EXPECT_DOUBLE_EQ(DitherThreshold(1, -1, -1), DitherThreshold(1, 1, 1));
    EXPECT_DOUBLE_EQ(DitherThreshold(3, -3, -5), DitherThreshold(3, 5, 3));
}

TEST(PaletteMapping, DensityPaintsItsShareOfEveryBlock)
{
    // Each pattern is paired with its block side, 2^pattern.
    const struct { int pattern, block; } cases[] = {{1, 2}, {2, 4}, {3, 8}};
    for (const auto& c : cases)
        for (double density : {0.0, 0.25, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " density " << density);
            // Counts the block at the origin and the block just above it, so negative rows must
            // tile in the same way.
            for (int oy : {0, -c.block}) {
                int on = 0;
                for (int y = oy; y < oy + c.block; ++y)
                    for (int x = 0; x < c.block; ++x) on += DitherPixelOn(c.pattern, density, x, y);
                // The expected count is density × block² with the fraction cut off: 0.25 of an 8 ×
                // 8 block is 16 pixels, and 0.25 of a 2 × 2 block is 1.
                EXPECT_EQ(on, static_cast<int>(density * c.block * c.block));
            }
        }
    // The checkerboard ignores the density.
    for (double density : {0.0, 1.0}) {
        // Pattern 0 lights the pixels where x + y is odd: (1, 0) and (-1, 0) are on, (0, 0) and
        // (-1, -1) are off.
        EXPECT_FALSE(DitherPixelOn(0, density, 0, 0));
        EXPECT_TRUE(DitherPixelOn(0, density, 1, 0));
        EXPECT_TRUE(DitherPixelOn(0, density, -1, 0));
        EXPECT_FALSE(DitherPixelOn(0, density, -1, -1));
    }
}

TEST(PaletteMapping, NearestIndexPrefersTheLowerIndex)
{
    // An empty palette has no entry to match, so the result is 0.
    const TPalette empty;
    EXPECT_EQ(NearestPaletteIndex(empty, 0xFF102030), 0);

    const auto palette = PaletteOf({0xFF000000, 0xFFFF0000, 0xFF000000, 0xFF00FF00, 0xFF0000FF});
    const TPalette& p = *palette;
    // Black sits at 1 and at 3, both at distance 0; the result must be 1.
    EXPECT_EQ(NearestPaletteIndex(p, 0xFF000000), 1);  // present twice
    EXPECT_EQ(NearestPaletteIndex(p, 0xFFF00000), 2);
    // A blue of 0x10 is nearer to black at index 1 than to full blue at index 5.
    EXPECT_EQ(NearestPaletteIndex(p, 0xFF000010), 1);
    // Transparent black is nearest to opaque black but no exact match: alpha weighs in.
    EXPECT_EQ(NearestPaletteIndex(p, 0x00000000), 1);

    // Equidistant from two entries: the lower index wins.
    const auto tiePalette = PaletteOf({0xFF000000, 0xFF000020, 0xFF000010});
    // 0x18 lies 8 from 0x10 (index 3) and 8 from 0x20 (index 2), so index 2 wins. 0x08 lies 8 from
    // black (index 1) and 8 from 0x10 (index 3), so index 1 wins.
    EXPECT_EQ(NearestPaletteIndex(*tiePalette, 0xFF000018), 2);
    EXPECT_EQ(NearestPaletteIndex(*tiePalette, 0xFF000008), 1);
}

TEST(PaletteMapping, NearestOtherIndexSkipsItself)
{
    const auto palette = PaletteOf({0xFF000000, 0xFF101010, 0xFF000000, 0xFF808080});
    // Entry 1 finds its duplicate at 3 at distance 0, and 3 finds 1 in the same way. Entry 4
    // (0x808080) is nearer to 0x101010 at index 2 than to either black.
    EXPECT_EQ(NearestOtherIndex(*palette, 1), 3);
    EXPECT_EQ(NearestOtherIndex(*palette, 3), 1);
    EXPECT_EQ(NearestOtherIndex(*palette, 4), 2);
    // A palette of one entry has no other entry, so the result is 0.
    EXPECT_EQ(NearestOtherIndex(*PaletteOf({0xFF123456}), 1), 0);
    EXPECT_EQ(NearestOtherIndex(*palette, 0), 1);
    // Index 9 lies past the four entries and must raise ESpriteError.
    EXPECT_THROW(NearestOtherIndex(*palette, 9), ESpriteError);
}

TEST(PaletteMapping, IndexMapsBetweenPalettes)
{
    std::vector<TAlphaColor> colors;
    // Ten opaque greys, 0x1A1A1A apart. The palette shrunk keeps the first six, and reversed holds
    // all ten in reverse order.
    for (int i = 0; i < 10; ++i) colors.push_back(0xFF000000u | static_cast<TAlphaColor>(i * 0x1A1A1A));
    TPalette source, shrunk, reversed;
    for (TAlphaColor c : colors) source.Add(c, "");
    for (int i = 0; i < 6; ++i) shrunk.Add(colors[static_cast<size_t>(i)], "");
    for (int i = 9; i >= 0; --i) reversed.Add(colors[static_cast<size_t>(i)], "");

    // Source indices that the smaller palette also has (1 to 6) stay as they are. The four past it
    // (7 to 10) fall to its last index, 6. Index 0 and indices 11 to 255 are left unchanged.
    const TIndexMap overflow = BuildOverflowIndexMap(source, shrunk);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(overflow[static_cast<size_t>(i)], (i >= 7 && i <= 10) ? 6 : i);
    }

    // Each source colour finds its own copy in the reversed palette, so source i goes to 11 - i (1
    // goes to 10). Index 0 and indices past the source palette are left as they are.
    const TIndexMap nearest = BuildNearestIndexMap(source, reversed);
    EXPECT_EQ(nearest[0], 0);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(nearest[static_cast<size_t>(i)], 11 - i);
    for (int i = 11; i < 256; ++i) EXPECT_EQ(nearest[static_cast<size_t>(i)], i);
}

TEST(PaletteMapping, MapImageToPaletteHonoursTheAlphaThreshold)
{
    const auto palette = PaletteOf({0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    TRgbaImage picture(3, 2);
    // Row by row, alpha 0x7F falls under 128 and gives 0, while alpha 0x80 reaches the threshold
    // and gives blue, 3. The reddish pixel gives 1, the transparent one 0, the greenish one 2 and
    // the last reddish one 1.
    picture.Pixels = {0x7F0000FF, 0x800000FF, 0xFFF01010, 0x00000000, 0xFF10E010, 0xFFF01010};
    const auto buffer = MapImageToPalette(picture, *palette, 128);
    ASSERT_EQ(buffer->Width(), 3);
    ASSERT_EQ(buffer->Height(), 2);
    const std::vector<uint8_t> expected{0, 3, 1, 0, 2, 1};
    EXPECT_EQ(std::vector<uint8_t>(buffer->Data(), buffer->Data() + buffer->ByteSize()), expected);

    // Threshold 0 maps even fully transparent pixels; an empty palette maps everything to 0.
    EXPECT_EQ(MapImageToPalette(picture, *palette, 0)->GetPixel(0, 1), 1);
    // With no entries, every pixel stays 0, and the buffer reports itself empty.
    EXPECT_TRUE(MapImageToPalette(picture, *PaletteOf({}), 0)->IsEmpty());
}

TEST(PaletteMapping, MapImageToPaletteGivesEachPixelItsNearestIndex)
{
    // Runs of one colour and single pixels, of some hundred colours (many share a slot of the
    // table of recent colours), every alpha; each pixel must map as it would alone.
    const auto palette = PaletteOf({});
    // Forty opaque colours, a fixed step apart.
    for (uint32_t i = 0; i < 40; ++i) palette->Add(0xFF000000u | (i * 0x0A1B2Cu), "");
    TRgbaImage picture(97, 61);
    uint32_t state = 12345;
    // A linear congruential step with a fixed seed, so the picture is the same on every run.
    const auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (size_t i = 0; i < picture.Pixels.size();) {
        // Roughly one pick in four takes a random top byte in place of 0xFF. Each colour then
        // fills a run of 1 to 9 pixels, and the last run is cut at the end of the picture.
        const TAlphaColor colour = (next() >> 8) % 300 * 0x00355D3Bu + ((next() >> 4) % 4 == 0 ? (next() >> 24) << 24 : 0xFF000000u);
        const size_t run = 1 + (next() >> 28) % 9;
        for (size_t k = 0; k < run && i < picture.Pixels.size(); ++k, ++i) picture.Pixels[i] = colour;
    }
    // 0 drops nothing, 1 drops only alpha 0, and 255 keeps only fully opaque pixels.
    for (const uint8_t threshold : {0, 1, 128, 255}) {
        const auto buffer = MapImageToPalette(picture, *palette, threshold);
        for (int32_t y = 0; y < picture.Height; ++y)
            for (int32_t x = 0; x < picture.Width; ++x) {
                const TAlphaColor c = picture.GetPixel(x, y);
                // The reference is the direct search for each pixel, so any shortcut inside
                // MapImageToPalette must arrive at the same index.
                ASSERT_EQ(buffer->GetPixel(x, y), AlphaOf(c) < threshold ? 0 : NearestPaletteIndex(*palette, c))
                    << x << "," << y << " threshold " << int(threshold);
            }
    }
}

TEST(PaletteMapping, MapImageToPaletteRefusesBufferSizesOutOfRange)
{
    const auto palette = PaletteOf({0xFF000000});
    // Neither 4097 columns nor 0 columns is accepted as a buffer size.
    for (auto [w, h] : {std::pair{4097, 1}, std::pair{0, 5}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        TRgbaImage picture(w, h);
        try {
            MapImageToPalette(picture, *palette, 0);
            FAIL() << "accepted";
        } catch (const ESpriteError& e) {
            // The message gives the width and height exactly as they were requested.
            EXPECT_EQ(std::string(e.what()), "Dimensione non valida: " + std::to_string(w) + " x " + std::to_string(h));
        }
    }
}
