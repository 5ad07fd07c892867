#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "model/ULocalization.h"
#include "tilegen/SampleTestSupport.h"
#include "tilegen/UOklab.h"
#include "tilegen/USampleClean.h"
#include "tilegen/USampleDialog.h"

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

// Smooth value noise on a lattice of ALattice pixels, in [0, 1).
double LatticeNoise(double X, double Y, double ALattice, uint32_t ASeed)
{
    const auto hash = [ASeed](int32_t AX, int32_t AY) {
        uint32_t h = static_cast<uint32_t>(AX) * 374761393u + static_cast<uint32_t>(AY) * 668265263u + ASeed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return (h ^ (h >> 16)) / 4294967296.0;
    };
    const double x = X / ALattice, y = Y / ALattice;
    const int32_t xi = static_cast<int32_t>(std::floor(x)), yi = static_cast<int32_t>(std::floor(y));
    double fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const double top = hash(xi, yi) * (1 - fx) + hash(xi + 1, yi) * fx;
    const double bottom = hash(xi, yi + 1) * (1 - fx) + hash(xi + 1, yi + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Pixel art as drawn, one screen pixel per art pixel: three greens in patches with ragged,
// one-pixel edges (value noise on a small lattice, thresholded) and ASpecks single-pixel specks
// of two earth colours. Five colours, hard pixels, no blur.
TRgbaImage SpeckledGrass(int32_t ASide, double ALattice, int32_t ASpecks, uint32_t ASeed)
{
    const TAlphaColor colors[5] = {0xFF3C7A2E, 0xFF2E5E24, 0xFF5A9A3C, 0xFF8A6A3A, 0xFFC8B060};
    TRgbaImage art(ASide, ASide);
    for (int32_t y = 0; y < ASide; ++y)
        for (int32_t x = 0; x < ASide; ++x) {
            const double n = LatticeNoise(x, y, ALattice, ASeed) * 0.7 + LatticeNoise(x, y, ALattice / 2, ASeed + 7) * 0.3;
            art.Row(y)[x] = n < 0.4 ? colors[1] : n < 0.62 ? colors[0] : colors[2];
        }
    uint32_t state = ASeed;
    for (int32_t k = 0; k < ASpecks; ++k) {
        const int32_t x = static_cast<int32_t>(Next(state) % static_cast<uint32_t>(ASide));
        const int32_t y = static_cast<int32_t>(Next(state) % static_cast<uint32_t>(ASide));
        art.Row(y)[x] = colors[3 + Next(state) % 2];
    }
    return art;
}

// AArt drawn at a pitch of AScale screen pixels per art pixel (any positive factor), each
// screen pixel taking the art pixel under its centre, as a nearest-neighbour enlargement does.
TRgbaImage EnlargedBy(const TRgbaImage& AArt, double AScale)
{
    const int32_t w = static_cast<int32_t>(std::lround(AArt.Width * AScale));
    const int32_t h = static_cast<int32_t>(std::lround(AArt.Height * AScale));
    TRgbaImage big(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            big.Row(y)[x] = AArt.GetPixel(std::min(AArt.Width - 1, static_cast<int32_t>((x + 0.5) / AScale)),
                                          std::min(AArt.Height - 1, static_cast<int32_t>((y + 0.5) / AScale)));
    return big;
}

TEST(SampleClean, OnePixelDetailsMeanPitchOne)
{
    // Drawn pixel art whose patches lie near a small lattice: the peaks of its edge profiles look
    // periodic at a pitch from 2 to 3, where the pixel checks measure little or nothing, and the
    // single-pixel specks and one-pixel steps show it was never enlarged.
    struct TCase {
        double Lattice;
        int32_t Specks;
        uint32_t Seed;
    };
    const TCase cases[] = {{2.5, 5, 1}, {2.3, 5, 3}, {2.7, 3, 4}, {2.5, 10, 5}, {3.0, 3, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("lattice " + std::to_string(c.Lattice) + " seed " + std::to_string(c.Seed));
        const TRgbaImage art = SpeckledGrass(64, c.Lattice, c.Specks, c.Seed);
        EXPECT_GT(ThinLineShare(art), 0.05);
        const TPixelPitch pitch = DetectPixelPitch(art);
        EXPECT_FALSE(pitch.Detected) << "pitch " << pitch.Pitch;
        const auto sample = CleanSample(art, TSampleCleanOptions::Default());
        EXPECT_EQ(sample->UsedPitch, 1);
        ASSERT_EQ(sample->Width(), 64);
        ASSERT_EQ(sample->Height(), 64);
        EXPECT_EQ(sample->Colors.size(), std::set<TAlphaColor>(art.Pixels.begin(), art.Pixels.end()).size());
        EXPECT_EQ(sample->Image.Pixels, art.Pixels) << "read as it was drawn";
        TSampleCleanOptions one;
        one.Pitch = 1;
        EXPECT_EQ(CleanSample(art, one)->Image.Pixels, sample->Image.Pixels);
    }
}

TEST(SampleClean, EnlargedArtWithSpecksKeepsItsPitch)
{
    // The same kind of art, specks and all, drawn at a pitch of 2, 3 and 2.5: every art pixel
    // is two screen pixels wide or more, so no one-pixel detail is left and the grid is found.
    const TRgbaImage art = SpeckledGrass(30, 2.5, 5, 1);
    for (const double scale : {2.0, 3.0, 2.5}) {
        SCOPED_TRACE(scale);
        const TRgbaImage big = EnlargedBy(art, scale);
        const TPixelPitch pitch = DetectPixelPitch(big);
        ASSERT_TRUE(pitch.Detected);
        EXPECT_NEAR(pitch.Pitch, scale, 0.011);
        const auto sample = CleanSample(big, TSampleCleanOptions::Default());
        EXPECT_EQ(sample->Width(), 30);
        EXPECT_EQ(sample->Height(), 30);
        EXPECT_EQ(sample->Image.Pixels, art.Pixels);
    }
    // Heavy noise leaves a few one-pixel marks among the edges, far fewer than drawn details.
    const TRgbaImage random = RandomArt(30, 30, {0xFF2E5E2A, 0xFF4F8F3A, 0xFF8FBF5A, 0xFF6A4A2A, 0xFFB08850}, 12);
    const TRgbaImage noisy = ThroughImageMagick(random, "-seed 7 -filter point -resize 300% -attenuate 2 +noise Gaussian");
    ASSERT_EQ(noisy.Width, 90) << "ImageMagick did not run";
    EXPECT_GT(ThinLineShare(noisy), 0.0);
    const TPixelPitch pitch = DetectPixelPitch(noisy);
    ASSERT_TRUE(pitch.Detected);
    EXPECT_EQ(pitch.Pitch, 3);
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

TEST(SampleClean, HardPixelPondIsReadAtItsOwnPixels)
{
    // Drawn at one screen pixel per art pixel: circles whose rows step by one or two pixels, and
    // single-pixel specks. No grid of any pitch holds its edges.
    const TRgbaImage pond = HardPixelPond();
    ASSERT_EQ(pond.Width, 64) << "ImageMagick did not run";
    const TPixelPitch pitch = DetectPixelPitch(pond);
    EXPECT_FALSE(pitch.Detected) << "pitch " << pitch.Pitch;
    const auto sample = CleanSample(pond, TSampleCleanOptions::Default());
    EXPECT_EQ(sample->UsedPitch, 1);
    EXPECT_EQ(sample->Colors.size(), 5u);
    EXPECT_EQ(sample->Image.Pixels, pond.Pixels);
}

// Pictures of shapes drawn by ImageMagick at one pixel per art pixel, with hard or anti-aliased
// edges and with or without single-pixel specks, enlarged 1 to 4 times, bare or in a uniform
// frame: the pitch read is the enlargement, and no pitch at all for the art as drawn.
TEST(SampleClean, PitchReadIsTheEnlargementOfDrawnShapes)
{
    struct TArt {
        const char* Name;
        std::string Draw;
    };
    const std::string specks = " -fill '#3c7a2e' -draw 'point 5,7 point 20,3 point 40,50 point 55,12 point 10,44 point 2,30'";
    const std::string circles = " -fill '#d8c48a' -draw 'circle 30,33 30,12' -fill '#2f5fa8' -draw 'circle 30,33 30,16'";
    const std::string boxes = " -fill '#8a6a3a' -draw 'rectangle 7,9 29,40' -fill '#c8b060' -draw 'rectangle 33,5 58,22'"
                              " -fill '#2f5fa8' -draw 'rectangle 36,31 54,56'";
    const std::string ground = "-size 64x64 xc:'#4a8f3a' ";
    const TArt arts[] = {
        {"hard circles", ground + "+antialias" + circles},
        {"hard circles, specks", ground + "+antialias" + specks + circles},
        {"hard boxes", ground + "+antialias" + boxes},
        {"hard boxes, specks", ground + "+antialias" + specks + boxes},
        {"smooth circles", ground + circles},
        {"smooth circles, specks", ground + "-antialias" + specks + circles},
        {"smooth ellipses", ground + "-fill '#8a6a3a' -draw 'ellipse 22,24 14,9 0,360' -fill '#2f5fa8' -draw 'ellipse 44,44 12,15 0,360'"},
    };
    for (const TArt& art : arts) {
        const TRgbaImage drawn = FromImageMagick(art.Draw);
        ASSERT_EQ(drawn.Width, 64) << "ImageMagick did not run";
        const bool hard = std::string(art.Name).starts_with("hard");
        for (const bool framed : {false, true}) {
            // A frame of one art pixel, which the clean-up trims.
            TRgbaImage art1 = drawn;
            if (framed) {
                art1 = TRgbaImage(66, 66);
                for (TAlphaColor& c : art1.Pixels) c = 0xFFE0D0C0;
                for (int32_t y = 0; y < 64; ++y) std::copy_n(drawn.Row(y), 64, art1.Row(y + 1) + 1);
            }
            for (int32_t scale = 1; scale <= 4; ++scale) {
                SCOPED_TRACE(std::string(art.Name) + (framed ? ", framed" : "") + ", x" + std::to_string(scale));
                const TRgbaImage picture = Enlarged(art1, scale);
                const TPixelPitch pitch = DetectPixelPitch(picture);
                if (scale == 1) {
                    EXPECT_FALSE(pitch.Detected) << "pitch " << pitch.Pitch;
                } else {
                    EXPECT_TRUE(pitch.Detected);
                    EXPECT_EQ(pitch.Pitch, scale);
                }
                const auto sample = CleanSample(picture, TSampleCleanOptions::Default());
                EXPECT_EQ(sample->UsedPitch, scale);
                EXPECT_EQ(sample->Width(), 64);
                EXPECT_EQ(sample->Height(), 64);
                if (hard && sample->Width() == 64) {
                    EXPECT_EQ(sample->Image.Pixels, drawn.Pixels);
                }
            }
        }
    }
}

// The art enlarged by a whole factor and cut to ASide x ASide, as a crop of a screenshot may
// end inside a block.
TRgbaImage EnlargedTo(const TRgbaImage& AArt, int32_t AScale, int32_t ASide)
{
    const TRgbaImage big = Enlarged(AArt, AScale);
    TRgbaImage cut(ASide, ASide);
    for (int32_t y = 0; y < ASide; ++y) std::copy_n(big.Row(y), ASide, cut.Row(y));
    return cut;
}

// APicture written as a JPEG of AQuality by ImageMagick and read back.
TRgbaImage AsJpeg(const TRgbaImage& APicture, int32_t AQuality)
{
    TSampleWorkFolder folder;
    const std::string jpeg = (folder.Path() / "art.jpg").string();
    ThroughImageMagick(APicture, "-quality " + std::to_string(AQuality) + " -write 'JPG:" + jpeg + "'");
    return FromImageMagick("'" + jpeg + "'");
}

// Hard-pixel art enlarged by a whole factor is read at that factor at any size the dialog takes,
// also where the factor is small beside the picture; the art as drawn, with or without
// single-pixel specks, and a JPEG of it, stay at their own pixels at every size.
TEST(SampleClean, WholeFactorIsReadAtEverySize)
{
    {
        SCOPED_TRACE("128-pixel art enlarged twice");
        SetLanguage("it");
        const TRgbaImage art = SpeckledGrass(128, 6, 40, 2);
        const TRgbaImage picture = Enlarged(art, 2);
        ASSERT_EQ(picture.Width, 256);
        const TPixelPitch pitch = DetectPixelPitch(picture);
        EXPECT_TRUE(pitch.Detected);
        EXPECT_EQ(pitch.Pitch, 2);
        const auto sample = CleanSample(picture, TSampleCleanOptions::Default());
        EXPECT_EQ(sample->UsedPitch, 2);
        EXPECT_EQ(sample->Image.Pixels, art.Pixels);
        // The dialog's reading line and its view of the cleaned sample.
        TSampleWorkbench bench(picture);
        TSamplePreviewRequest request;
        request.Mode = TSamplePreviewMode::Cleaned;
        const TSamplePreviewResult result = bench.Preview(request, {}, {});
        EXPECT_NE(result.Info.find("Campione: 128 × 128 px (passo dei pixel 2.00)"), std::string::npos) << result.Info;
        EXPECT_EQ(result.Picture.Width, 128);
        EXPECT_EQ(result.Picture.Height, 128);
    }

    // Sides from 200 pixels to the largest sample, factors 2 to 8; art in ragged patches, with
    // and without specks (a speck enlarged is a whole block).
    uint32_t seed = 1;
    for (const int32_t side : {200, 256, 300, 384, 512, 700, 768, 1024, kMaxSampleSide})
        for (int32_t scale = 2; scale <= 8; ++scale)
            for (const bool specks : {false, true}) {
                if (side == kMaxSampleSide && scale != 2 && scale != 8) continue;
                SCOPED_TRACE(std::to_string(side) + " px, x" + std::to_string(scale) + (specks ? ", specks" : ""));
                const int32_t artSide = (side + scale - 1) / scale;
                const TRgbaImage art = SpeckledGrass(artSide, 6, specks ? artSide * artSide / 100 : 0, ++seed);
                const TPixelPitch pitch = DetectPixelPitch(EnlargedTo(art, scale, side));
                EXPECT_TRUE(pitch.Detected);
                EXPECT_EQ(pitch.Pitch, scale);
                EXPECT_EQ(pitch.OffsetX, 0);
                EXPECT_EQ(pitch.OffsetY, 0);
            }
    // A JPEG of the enlargement has smooth colours, read by the period of its edges, which the
    // pixels confirm from a pitch of 3.3 up at any size.
    for (const int32_t side : {200, 512, 1024, kMaxSampleSide})
        for (const int32_t scale : {4, 6}) {
            SCOPED_TRACE(std::to_string(side) + " px, x" + std::to_string(scale) + ", as a JPEG");
            const int32_t artSide = (side + scale - 1) / scale;
            const TRgbaImage jpeg = AsJpeg(EnlargedTo(SpeckledGrass(artSide, 6, 0, ++seed), scale, side), 85);
            ASSERT_EQ(jpeg.Width, side) << "ImageMagick did not run";
            const TPixelPitch pitch = DetectPixelPitch(jpeg);
            EXPECT_TRUE(pitch.Detected);
            EXPECT_EQ(pitch.Pitch, scale);
        }
    {
        // Cleaned to the art itself, a block cut at the right and the bottom included.
        const TRgbaImage art = SpeckledGrass(143, 6, 200, 9);
        const auto sample = CleanSample(EnlargedTo(art, 7, 1000), TSampleCleanOptions::Default());
        EXPECT_EQ(sample->UsedPitch, 7);
        EXPECT_EQ(sample->Image.Pixels, art.Pixels);
    }

    // At one screen pixel per art pixel.
    for (const int32_t side : {200, 256, 512, 1024, kMaxSampleSide})
        for (const bool specks : {false, true}) {
            SCOPED_TRACE(std::to_string(side) + " px as drawn" + (specks ? ", specks" : ""));
            const TRgbaImage art = SpeckledGrass(side, 6, specks ? side * side / 100 : 0, ++seed);
            const TPixelPitch pitch = DetectPixelPitch(art);
            EXPECT_FALSE(pitch.Detected) << "pitch " << pitch.Pitch;
        }
    for (const int32_t side : {256, 1024, kMaxSampleSide}) {
        SCOPED_TRACE(std::to_string(side) + " px as drawn, as a JPEG");
        const TRgbaImage jpeg = AsJpeg(SpeckledGrass(side, 6, side * side / 100, ++seed), 85);
        ASSERT_EQ(jpeg.Width, side) << "ImageMagick did not run";
        const TPixelPitch pitch = DetectPixelPitch(jpeg);
        EXPECT_FALSE(pitch.Detected) << "pitch " << pitch.Pitch;
    }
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
