#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "tilegen/SampleTestSupport.h"
#include "tilegen/UOklab.h"
#include "tilegen/USampleClean.h"

namespace qm {
namespace {

using namespace qm::test;

// A fixed pseudo-random sequence, so the pictures are the same on every run.
uint32_t Next(uint32_t& AState)
{
    AState = AState * 1664525u + 1013904223u;
    return AState >> 8;
}

// AArt enlarged by AScale with every pixel a block.
TRgbaImage Enlarged(const TRgbaImage& AArt, int32_t AScale)
{
    TRgbaImage big(AArt.Width * AScale, AArt.Height * AScale);
    for (int32_t y = 0; y < big.Height; ++y)
        for (int32_t x = 0; x < big.Width; ++x) big.Row(y)[x] = AArt.GetPixel(x / AScale, y / AScale);
    return big;
}

TRgbaImage RandomArt(int32_t AWidth, int32_t AHeight, const std::vector<TAlphaColor>& AColors, uint32_t ASeed)
{
    TRgbaImage art(AWidth, AHeight);
    for (TAlphaColor& c : art.Pixels) c = AColors[Next(ASeed) % AColors.size()];
    return art;
}

void ExpectConsistent(const std::vector<TAlphaColor>& AColors, const TPixelBuffer& AIndices, const TColorRamps& ARamps,
                      const TRgbaImage* AImage = nullptr)
{
    std::vector<uint8_t> listed;
    for (const auto& ramp : ARamps) listed.insert(listed.end(), ramp.begin(), ramp.end());
    ASSERT_EQ(listed.size(), AColors.size());
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i], i + 1) << "ramps list every index once, in order";
    for (int32_t y = 0; y < AIndices.Height(); ++y)
        for (int32_t x = 0; x < AIndices.Width(); ++x) {
            const uint8_t v = AIndices.GetPixel(x, y);
            ASSERT_LE(v, AColors.size());
            if (AImage) {
                ASSERT_EQ(AImage->GetPixel(x, y), v ? AColors[v - 1u] : 0u);
            }
        }
}

TEST(SamplePalette, SmallPalettesAreCarriedOverUnchanged)
{
    std::vector<TAlphaColor> colors;
    for (uint32_t i = 0; i < 20; ++i) colors.push_back(0xFF000000u | (i * 12 << 16) | (200 - i * 9) << 8 | (i * 5));
    // Two colours that Oklab puts very close together still both stay when nothing is reduced.
    colors.push_back(0xFF808081);
    colors.push_back(0xFF808080);
    TRgbaImage picture(22, 3);
    for (int32_t x = 0; x < 22; ++x) {
        picture.Row(0)[x] = colors[static_cast<size_t>(x)];
        picture.Row(1)[x] = colors[static_cast<size_t>(x)] & 0x90FFFFFFu;  // alpha 144 counts as opaque
        picture.Row(2)[x] = colors[static_cast<size_t>(x)] & 0x7FFFFFFFu;  // alpha 127 does not
    }
    std::vector<TAlphaColor> out;
    std::unique_ptr<TPixelBuffer> indices;
    TColorRamps ramps;
    QuantizeSample(picture, 0, out, indices, ramps);
    EXPECT_EQ(std::set<TAlphaColor>(out.begin(), out.end()), std::set<TAlphaColor>(colors.begin(), colors.end()));
    ExpectConsistent(out, *indices, ramps);
    for (int32_t x = 0; x < 22; ++x) {
        EXPECT_EQ(out[indices->GetPixel(x, 0) - 1u], colors[static_cast<size_t>(x)]);
        EXPECT_EQ(indices->GetPixel(x, 1), indices->GetPixel(x, 0));
        EXPECT_EQ(indices->GetPixel(x, 2), 0);
    }
}

TEST(SamplePalette, ReductionLimits)
{
    uint32_t seed = 7;
    TRgbaImage picture(40, 40);
    for (TAlphaColor& c : picture.Pixels) c = 0xFF000000u | (Next(seed) & 0xFFFFFF);
    std::vector<TAlphaColor> out;
    std::unique_ptr<TPixelBuffer> indices;
    TColorRamps ramps;
    const struct {
        int32_t Asked;
        size_t AtMost;
    } cases[] = {{1, 2}, {2, 2}, {5, 5}, {100, 64}, {0, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Asked);
        QuantizeSample(picture, c.Asked, out, indices, ramps);
        EXPECT_GE(out.size(), 1u);
        EXPECT_LE(out.size(), c.AtMost);
        ExpectConsistent(out, *indices, ramps);
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t j = i + 1; j < out.size(); ++j)
                EXPECT_GE(TOklab::FromColor(out[i]).Distance(TOklab::FromColor(out[j])), 0.0299) << "merged";
    }
}

TEST(SamplePalette, AutomaticSizeStopsAtTheFirstFittingPalette)
{
    // 40 colours in two tight clusters: two entries already fit.
    TRgbaImage picture(40, 1);
    for (int32_t i = 0; i < 20; ++i) {
        picture.Row(0)[i] = MakeAlphaColor(static_cast<uint8_t>(200 + i % 3), 40, static_cast<uint8_t>(40 + i / 3), 255);
        picture.Row(0)[20 + i] = MakeAlphaColor(30, static_cast<uint8_t>(60 + i / 3), static_cast<uint8_t>(200 + i % 3), 255);
    }
    std::vector<TAlphaColor> out;
    std::unique_ptr<TPixelBuffer> indices;
    TColorRamps ramps;
    QuantizeSample(picture, 0, out, indices, ramps);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_NE(indices->GetPixel(0, 0), indices->GetPixel(39, 0));
}

TEST(SamplePalette, RampsGroupHuesAndPutGreysLast)
{
    const TAlphaColor darkGrey = 0xFF404040, lightGrey = 0xFFC0C0C0, red = 0xFFD02020, orange = 0xFFE08020,
                      blue = 0xFF2040D0, darkRed = 0xFF801010;
    const std::vector<TAlphaColor> colors{lightGrey, red, blue, darkGrey, orange, darkRed};
    const TColorRamps ramps = GroupRamps(colors);
    const double hueGap = TOklab::FromColor(orange).Hue() - TOklab::FromColor(red).Hue();
    ASSERT_GT(hueGap, 0);
    const bool shared = hueGap <= 0.45;
    ASSERT_EQ(ramps.size(), shared ? 3u : 4u);
    EXPECT_EQ(ramps.back(), (std::vector<uint8_t>{4, 1}));  // the greys, dark to light
    std::vector<std::vector<uint8_t>> chromatic(ramps.begin(), ramps.end() - 1);
    EXPECT_NE(std::find(chromatic.begin(), chromatic.end(), std::vector<uint8_t>{3}), chromatic.end());
    if (shared) {
        EXPECT_NE(std::find(chromatic.begin(), chromatic.end(), std::vector<uint8_t>{6, 2, 5}), chromatic.end());
    }
    EXPECT_TRUE(GroupRamps({}).empty());
}

TEST(SamplePalette, NoOpaquePixels)
{
    TRgbaImage picture(3, 2);
    for (TAlphaColor& c : picture.Pixels) c = 0x7FFF0000;
    std::vector<TAlphaColor> out{1};
    std::unique_ptr<TPixelBuffer> indices;
    TColorRamps ramps{{1}};
    QuantizeSample(picture, 0, out, indices, ramps);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(ramps.empty());
    EXPECT_TRUE(indices->IsEmpty());
    EXPECT_THROW(QuantizeSample(TRgbaImage(0, 4), 0, out, indices, ramps), ESpriteError);
}

TEST(SampleClean, SmallPicturesKeepTheirSize)
{
    const TRgbaImage art = RandomArt(20, 20, {0xFF336699, 0xFF99CC33, 0xFFCC3366}, 3);
    const auto sample = CleanSample(art, TSampleCleanOptions::Default());
    EXPECT_FALSE(sample->PitchInfo.Detected);
    EXPECT_EQ(sample->UsedPitch, 1);
    EXPECT_EQ(sample->Width(), 20);
    EXPECT_EQ(sample->Height(), 20);
    EXPECT_EQ(sample->Colors.size(), 3u);
    EXPECT_EQ(sample->Image.Pixels, art.Pixels);
    ExpectConsistent(sample->Colors, *sample->Indices, sample->Ramps, &sample->Image);
}

TEST(SampleClean, UndetectedLargePicturesShrinkToThirtyTwoArtPixels)
{
    uint32_t seed = 11;
    TRgbaImage noise(200, 100);
    for (TAlphaColor& c : noise.Pixels) c = 0xFF000000u | (Next(seed) & 0xFFFFFF);
    const auto sample = CleanSample(noise, TSampleCleanOptions::Default());
    EXPECT_FALSE(sample->PitchInfo.Detected);
    EXPECT_DOUBLE_EQ(sample->UsedPitch, 6.25);
    EXPECT_EQ(sample->Width(), 32);
    EXPECT_EQ(sample->Height(), 16);
    TSampleCleanOptions options;
    options.ArtSide = 50;
    EXPECT_EQ(CleanSample(noise, options)->Width(), 50);
}

TEST(SampleClean, BlocksAreDetectedAndAveraged)
{
    uint32_t seed = 5;
    TRgbaImage art(24, 24);
    for (TAlphaColor& c : art.Pixels) c = 0xFF000000u | (Next(seed) & 0xFFFFFF);
    const TRgbaImage big = Enlarged(art, 4);
    const TPixelPitch pitch = DetectPixelPitch(big);
    ASSERT_TRUE(pitch.Detected);
    EXPECT_EQ(pitch.Pitch, 4);
    // Offsets are phases modulo the pitch: 4 - 1e-15 is the grid line at 0.
    for (double offset : {pitch.OffsetX, pitch.OffsetY}) EXPECT_NEAR(std::min(offset, 4 - offset), 0, 1e-6);
    const TRgbaImage reduced = DownsampleToGrid(big, pitch, 0.5);
    EXPECT_EQ(reduced.Width, 24);
    EXPECT_EQ(reduced.Height, 24);
    EXPECT_EQ(reduced.Pixels, art.Pixels);
}

TEST(SampleClean, ThinLinesAreNotAGrid)
{
    // One-pixel dark lines every fourth row and column on a light ground.
    TRgbaImage lines(96, 96);
    for (int32_t y = 0; y < 96; ++y)
        for (int32_t x = 0; x < 96; ++x) lines.Row(y)[x] = (x % 4 == 0 || y % 4 == 0) ? 0xFF202020 : 0xFFE0E0E0;
    EXPECT_GT(ThinLineShare(lines), 0.15);
    EXPECT_FALSE(DetectPixelPitch(lines).Detected);
}

TEST(SampleClean, ImageMagickEnlargedArtWithNoiseAndBorder)
{
    const std::vector<TAlphaColor> palette{0xFF2E5E2A, 0xFF4F8F3A, 0xFF8FBF5A, 0xFF6A4A2A, 0xFFB08850, 0xFF3A6AAA};
    const TRgbaImage art = RandomArt(24, 24, palette, 9);
    const TRgbaImage big =
        ThroughImageMagick(art, "-filter point -resize 400% -bordercolor '#E0D0C0' -border 4 -attenuate 0.15 +noise Uniform");
    ASSERT_EQ(big.Width, 104) << "ImageMagick did not run";
    const auto sample = CleanSample(big, TSampleCleanOptions::Default());
    ASSERT_TRUE(sample->PitchInfo.Detected);
    EXPECT_EQ(sample->PitchInfo.Pitch, 4);
    EXPECT_EQ(sample->Trimmed.Left, 1);
    EXPECT_EQ(sample->Trimmed.Bottom, 1);
    EXPECT_EQ(sample->Width(), 24);
    EXPECT_EQ(sample->Height(), 24);
    EXPECT_EQ(sample->Colors.size(), palette.size());
    ExpectConsistent(sample->Colors, *sample->Indices, sample->Ramps, &sample->Image);
    // Pixels of one art colour share one index, and different art colours keep different ones.
    std::map<TAlphaColor, uint8_t> indexOf;
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const uint8_t v = sample->Indices->GetPixel(x, y);
            ASSERT_NE(v, 0);
            const auto [it, added] = indexOf.try_emplace(art.GetPixel(x, y), v);
            ASSERT_EQ(it->second, v);
        }
    EXPECT_EQ(indexOf.size(), palette.size());
}

TEST(SampleClean, FrameTrimming)
{
    const TRgbaImage inside = RandomArt(12, 10, {0xFF336699, 0xFF99CC33, 0xFFCC3366, 0xFF111111}, 4);
    TRgbaImage framed(14, 12);
    for (TAlphaColor& c : framed.Pixels) c = 0xFFF0E0D0;
    for (int32_t y = 0; y < 10; ++y) std::copy_n(inside.Row(y), 12, framed.Row(y + 1) + 1);
    EXPECT_EQ(DetectFrame(framed, 2), 1);
    const auto sample = CleanSample(framed, TSampleCleanOptions::Default());
    EXPECT_EQ(sample->Trimmed.Left, 1);
    EXPECT_EQ(sample->Trimmed.Top, 1);
    EXPECT_EQ(sample->Trimmed.Right, 1);
    EXPECT_EQ(sample->Trimmed.Bottom, 1);
    EXPECT_EQ(sample->Image.Pixels, inside.Pixels);

    // The border colour running on into the picture is no frame.
    TRgbaImage continued = framed;
    for (int32_t x = 1; x < 13; ++x) continued.Row(1)[x] = continued.Row(2)[x] = continued.Row(9)[x] = continued.Row(10)[x] = 0xFFF0E0D0;
    for (int32_t y = 1; y < 11; ++y) continued.Row(y)[1] = continued.Row(y)[2] = continued.Row(y)[11] = continued.Row(y)[12] = 0xFFF0E0D0;
    EXPECT_EQ(DetectFrame(continued, 2), 0);

    TRgbaImage narrow(7, 20);
    for (TAlphaColor& c : narrow.Pixels) c = 0xFF101010;
    narrow.Row(10)[3] = 0xFFFFFFFF;
    EXPECT_EQ(DetectFrame(narrow, 2), 0);
    TSampleCleanOptions noTrim;
    noTrim.TrimFrame = false;
    EXPECT_EQ(CleanSample(framed, noTrim)->Width(), 14);
}

TEST(SampleClean, TransparentAndEmptyPictures)
{
    TRgbaImage clear(30, 30);
    for (TAlphaColor& c : clear.Pixels) c = 0x7F00FF00;
    const auto sample = CleanSample(clear, TSampleCleanOptions::Default());
    EXPECT_TRUE(sample->Colors.empty());
    EXPECT_TRUE(sample->Ramps.empty());
    EXPECT_TRUE(sample->Indices->IsEmpty());
    EXPECT_THROW(CleanSample(TRgbaImage(0, 0), TSampleCleanOptions::Default()), ESpriteError);
    TSampleCleanOptions manual;
    manual.Pitch = 1;
    EXPECT_THROW(CleanSample(TRgbaImage(4097, 2), manual), ESpriteError);
}

} // namespace
} // namespace qm
