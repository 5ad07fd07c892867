/*
 * Tests the plain records attached to layers. The reference picture gets most of the attention:
 * its emptiness rule, FitTo placement, and SampleAt, which picks nearest, area-averaged or
 * bilinear sampling by scale. Parallax defaults and SameAs for effects and pictures are checked
 * field by field. Scale is a percentage, and X and Y offset the shown picture in screen pixels.
 */
#include <gtest/gtest.h>

#include "model/ULayerRecords.h"

using namespace qm;

namespace {

constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;

// Builds a picture filled with a single colour, sized to hold exactly width × height pixels.
TReferenceImage Picture(int32_t AWidth, int32_t AHeight, TAlphaColor AFill = kRed)
{
    return TReferenceImage::Create(AWidth, AHeight, std::vector<TAlphaColor>(size_t(AWidth) * AHeight, AFill));
}

} // namespace

TEST(ReferenceImage, EmptyPicturesShowNothing)
{
    // A zero side makes the picture empty even though its pixel list matches the size.
    auto noSide = TReferenceImage::Create(0, 5, {});
    // Fifteen pixels for a 4×4 picture fall one short, and too few pixels also count as empty.
    auto shortPixels = TReferenceImage::Create(4, 4, std::vector<TAlphaColor>(15, kRed));
    for (auto* image : {&noSide, &shortPixels}) {
        EXPECT_TRUE(image->IsEmpty());
        EXPECT_EQ(image->SampleAt(0, 0), 0u);
        // FitTo on an empty picture leaves Scale at 100 and the offsets at 0.
        image->FitTo(2, 2);
        EXPECT_EQ(image->Scale, 100);
        EXPECT_EQ(image->X, 0);
    }
    EXPECT_FALSE(Picture(1, 1).IsEmpty());
    EXPECT_EQ(Picture(3, 3).Scale, 100);
}

TEST(ReferenceImage, FitToShrinksAndCentresButNeverEnlarges)
{
    // Scale is the largest whole percentage at which the picture fits, capped at 100, and the
    // offsets centre it. For 200×100 in 64×64 the scale is 64·100/200 = 32, giving a 64×32 image
    // at y = (64−32)/2 = 16. For 10000×1 the scale clamps to 1, so the 100-pixel-wide result sits
    // at x = (1−100)/2 = −49.
    const struct { int pw, ph, cw, ch, scale, x, y; } cases[] = {
        {32, 16, 64, 64, 100, 16, 24},
        {200, 100, 64, 64, 32, 0, 16},
        // 29 / 100 * 100 computed in doubles is 28.999..., the exact floor is 29.
        {100, 100, 29, 29, 29, 0, 0},
        {10000, 1, 1, 1, 1, -49, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.cw << "x" << c.ch);
        auto image = Picture(c.pw, c.ph);
        image.FitTo(c.cw, c.ch);
        EXPECT_EQ(image.Scale, c.scale);
        EXPECT_EQ(image.X, c.x);
        EXPECT_EQ(image.Y, c.y);
    }
}

TEST(ReferenceImage, SampleAtNearestPixelForWholeScales)
{
    auto image = TReferenceImage::Create(2, 1, {kRed, kBlue});
    // At scale 200 each picture pixel covers two screen pixels: 0 and 1 are red, 2 and 3 are blue,
    // and 4 is past the edge.
    image.Scale = 200;
    EXPECT_EQ(image.SampleAt(0, 0), kRed);
    EXPECT_EQ(image.SampleAt(1, 0), kRed);
    EXPECT_EQ(image.SampleAt(2, 0), kBlue);
    // Sampling outside the shown area returns transparent 0, both past the width and past the
    // shown height of 2.
    EXPECT_EQ(image.SampleAt(4, 0), 0u);
    EXPECT_EQ(image.SampleAt(0, 2), 0u);

    // X shifts the picture right, so screen pixel 3 now shows picture pixel 0.
    image.Scale = 100;
    image.X = 3;
    EXPECT_EQ(image.SampleAt(2, 0), 0u);
    EXPECT_EQ(image.SampleAt(3, 0), kRed);
    EXPECT_EQ(image.SampleAt(4, 0), kBlue);
}

TEST(ReferenceImage, SampleAtAveragesByAlphaWhenShownSmaller)
{
    auto image = TReferenceImage::Create(2, 2, {kRed, 0, 0, 0x00FFFFFF});
    // At scale 50 each screen pixel covers a 2×2 block, averaged with alpha as the weight, so
    // fully transparent pixels add no colour.
    image.Scale = 50;
    // One opaque red pixel of four: alpha 255 / 4 rounds to 64, the colour stays pure red.
    EXPECT_EQ(image.SampleAt(0, 0), 0x40FF0000u);
    // Screen x = 1 is past the shown width of 1 pixel, so it is transparent.
    EXPECT_EQ(image.SampleAt(1, 0), 0u);

    // Black and white columns average to 127.5 per channel, and the sum stays opaque.
    auto grey = TReferenceImage::Create(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF});
    grey.Scale = 50;
    EXPECT_EQ(grey.SampleAt(0, 0), 0xFF808080u); // 127.5 rounds to even 128
}

TEST(ReferenceImage, SampleAtBilinearClampsAtTheBorder)
{
    auto image = TReferenceImage::Create(2, 1, {kRed, kBlue});
    // Scale 150 is neither whole nor below 100, so sampling is bilinear between pixel centres.
    image.Scale = 150;
    // Picture coordinates (0.33, 0.33): the neighbours are clamped copies of pixel 0, never
    // transparency outside the picture.
    EXPECT_EQ(image.SampleAt(0, 0), kRed);
    // u = 1.5 * 100 / 150 = 1.0: halfway between the two pixels.
    EXPECT_EQ(image.SampleAt(1, 0), 0xFF800080u);
    // Here u = 2.5 / 1.5 ≈ 1.67 lies past the last pixel centre, so the border clamp yields pure
    // blue.
    EXPECT_EQ(image.SampleAt(2, 0), kBlue);
}

// A default parallax has FactorX 100, and any non-default field such as AutoY makes IsDefault
// false.
TEST(LayerRecords, SameAsAndDefaults)
{
    auto parallax = TLayerParallax::Default();
    EXPECT_TRUE(parallax.IsDefault());
    EXPECT_EQ(parallax.FactorX, 100);
    parallax.AutoY = 1;
    EXPECT_FALSE(parallax.IsDefault());

    TLayerEffect a;
    a.Values = "{}";
    a.FrameIds = {1, 2};
    // Emptiness of an effect depends only on EffectId; values and frame ids do not count.
    EXPECT_TRUE(a.IsEmpty());
    a.EffectId = "outline";
    EXPECT_FALSE(a.IsEmpty());
    TLayerEffect b = a;
    EXPECT_TRUE(a.SameAs(b));
    // SameAs also compares HandEdited.
    b.HandEdited = true;
    EXPECT_FALSE(a.SameAs(b));
    b = a;
    // Removed entries are compared, including their pixel lists, so a differing second pixel (3 vs
    // 4) keeps the effects apart until it matches.
    b.Removed.push_back({1, 2, {0, 3}});
    EXPECT_FALSE(a.SameAs(b));
    a.Removed.push_back({1, 2, {0, 4}});
    EXPECT_FALSE(a.SameAs(b));
    a.Removed[0].Pixels[1] = 3;
    EXPECT_TRUE(a.SameAs(b));

    auto p = Picture(2, 2);
    auto q = p;
    EXPECT_TRUE(p.SameAs(q));
    // Picture comparison includes every pixel, not only the size and placement.
    q.Pixels[3] = kBlue;
    EXPECT_FALSE(p.SameAs(q));
}
