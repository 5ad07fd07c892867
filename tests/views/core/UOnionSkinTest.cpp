/*
 * Checks the onion skin. BuildOnionImage composes the frames around the current one into a
 * separate picture. Each frame is mixed half-and-half with its direction's tint and blended with
 * an opacity that falls with distance. DrawOnionBehind then places that picture under the composed
 * canvas. The expected pixels are rebuilt here with the same BlendColor calls and tint mix, so the
 * tests fix the order of blending as well as the colours.
 */
#include <gtest/gtest.h>

#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "views/core/UOnionSkin.h"

using namespace qm;

namespace {

// A 2 x 1 animation of AFrames frames; frame f has palette colour f + 1 at pixel (0, 0), so each
// onion contribution can be told apart by its tint-mixed colour.
class OnionTest : public ::testing::Test {
protected:
    void Make(int32_t AFrames)
    {
        Doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 2, 1);
        for (int32_t f = 1; f < AFrames; ++f) Doc->AddFrame(-1, 100);
        for (int32_t f = 0; f < AFrames; ++f) {
            Doc->Palette().Add(0xFF000000u | static_cast<TAlphaColor>(f * 40), "");
            Doc->Cel(0, f).SetPixel(0, 0, static_cast<uint8_t>(f + 1));
        }
    }
    std::unique_ptr<TSpriteDocument> Doc;
};

TAlphaColor Tinted(TAlphaColor APixel, TAlphaColor ATint)
{
    // Averages each colour channel with the tint and makes the result opaque. This is the mix that
    // the onion picture is expected to apply.
    return MakeAlphaColor(static_cast<uint8_t>((RedOf(APixel) + RedOf(ATint)) / 2),
                          static_cast<uint8_t>((GreenOf(APixel) + GreenOf(ATint)) / 2),
                          static_cast<uint8_t>((BlueOf(APixel) + BlueOf(ATint)) / 2), 255);
}

} // namespace

TEST_F(OnionTest, DefaultsShowOnePreviousFrameInRedAtOpacity96)
{
    const TOnionSettings s = TOnionSettings::Default();
    EXPECT_FALSE(s.Enabled);
    EXPECT_EQ(s.Previous, 1);
    EXPECT_EQ(s.Next, 0);
    EXPECT_EQ(s.Opacity, 96);
    EXPECT_EQ(s.PreviousTint, 0xFFE04040u);
    EXPECT_EQ(s.NextTint, 0xFF4070E0u);

    Make(3);
    TOnionSettings on = s;
    // Settings copied from the defaults keep Enabled false, so nothing is drawn even though a
    // previous frame exists.
    EXPECT_EQ(BuildOnionImage(*Doc, 1, on, 0).GetPixel(0, 0), 0u) << "disabled skin stays transparent";
    on.Enabled = true;
    // Current frame 1 with one previous frame: frame 0's colour (index 1) is tinted with the
    // previous tint and blended over transparency at opacity 96.
    const TAlphaColor expected = BlendColor(0, Tinted(Doc->Palette().DisplayColor(1), 0xFFE04040), 96, TBlendMode::Normal);
    EXPECT_EQ(BuildOnionImage(*Doc, 1, on, 0).GetPixel(0, 0), expected);
    EXPECT_EQ(BuildOnionImage(*Doc, 1, on, 0).GetPixel(1, 0), 0u);
}

TEST_F(OnionTest, StrengthFallsWithDistanceAndNearerFramesEndOnTop)
{
    Make(7);
    TOnionSettings s;
    s.Enabled = true;
    s.Previous = 3;
    s.Next = 1;
    s.Opacity = 255;
    // Replays the documented order: distance 3, 2, 1, the following frame before the previous
    // one at each distance.
    TAlphaColor expected = 0;
    // With three previous frames, the strength at distance d is 1 - (d - 1) * 0.5 / 3. That gives
    // 1 at d = 1, then 5/6 at d = 2 (255 * 5/6 = 212.5, rounded half-even to 212), then 2/3 at d =
    // 3 (170).
    const double strengths[] = {1.0, 1.0 - 0.5 / 3, 1.0 - 1.0 / 3};
    for (int32_t d = 3; d >= 1; --d) {
        const auto opacity = static_cast<uint8_t>(RoundHalfEven(255 * strengths[d - 1]));
        // The current frame is 3. The previous frame at distance d is 3 - d, with colour 4 - d.
        // The single following frame is 4, with colour 5. It is blended before frame 2 at distance
        // 1, so the previous frame ends on top.
        if (d == 1) expected = BlendColor(expected, Tinted(Doc->Palette().DisplayColor(5), s.NextTint), opacity, TBlendMode::Normal);
        expected = BlendColor(expected, Tinted(Doc->Palette().DisplayColor(static_cast<uint8_t>(4 - d)), s.PreviousTint),
                              opacity, TBlendMode::Normal);
    }
    EXPECT_EQ(RoundHalfEven(255 * strengths[1]), 212);
    EXPECT_EQ(RoundHalfEven(255 * strengths[2]), 170);
    EXPECT_EQ(BuildOnionImage(*Doc, 3, s, 0).GetPixel(0, 0), expected);
}

TEST_F(OnionTest, EndsWrapOnlyWithLoopAndTheCurrentFrameIsSkipped)
{
    Make(2);
    TOnionSettings s;
    s.Enabled = true;
    s.Opacity = 255;
    // Without looping, frame 0 has no previous frame to show.
    EXPECT_EQ(BuildOnionImage(*Doc, 0, s, 0).GetPixel(0, 0), 0u) << "no frame before the first";
    s.Loop = true;
    // At full opacity the tinted colour lands unchanged on the transparent picture.
    EXPECT_EQ(BuildOnionImage(*Doc, 0, s, 0).GetPixel(0, 0), Tinted(Doc->Palette().DisplayColor(2), s.PreviousTint));
    // Distance 2 wraps onto frame 0 itself and is skipped; distance 1 still shows frame 1.
    s.Previous = 2;
    EXPECT_EQ(BuildOnionImage(*Doc, 0, s, 0).GetPixel(0, 0), Tinted(Doc->Palette().DisplayColor(2), s.PreviousTint));
    Make(1);
    EXPECT_EQ(BuildOnionImage(*Doc, 0, s, 0).GetPixel(0, 0), 0u) << "one frame: nothing to show";
}

TEST_F(OnionTest, HalfTransparentPixelsScaleByStrengthAndActiveLayerIgnoresVisibility)
{
    Make(2);
    Doc->Palette().SetColor(1, 0x80FF0000);
    TOnionSettings s;
    s.Enabled = true;
    s.Opacity = 128;
    // Pixel alpha 0x80 scales the opacity, 128 * 128 / 255 rounding to 64, while the tinted colour
    // itself stays opaque.
    const uint8_t opacity = static_cast<uint8_t>(RoundHalfEven(0x80 * (128 / 255.0)));
    EXPECT_EQ(BuildOnionImage(*Doc, 1, s, 0).GetPixel(0, 0),
              BlendColor(0, Tinted(0x80FF0000, s.PreviousTint), opacity, TBlendMode::Normal));

    Doc->GetLayer(0).SetVisible(false);
    // With the only layer hidden, the whole-frame onion shows nothing.
    EXPECT_EQ(BuildOnionImage(*Doc, 1, s, 0).GetPixel(0, 0), 0u) << "the whole frame hides the hidden layer";
    s.ActiveLayerOnly = true;
    // In active-layer mode the layer is drawn even though its visibility flag is off.
    EXPECT_NE(BuildOnionImage(*Doc, 1, s, 0).GetPixel(0, 0), 0u) << "the active layer shows even when hidden";
}

TEST(OnionBehindTest, ComposedPixelsLieOverTheOnionInsideTheAreaOnly)
{
    TRgbaImage target(3, 1), onion(3, 1);
    target.Pixels = {0x80FFFFFF, 0x00000000, 0x80FFFFFF};
    onion.Pixels = {0xFF0000FF, 0xFF00FF00, 0xFF0000FF};
    // The area {0, 0, 2, 1} covers only the first two pixels. The third is left alone even though
    // the onion has colour there.
    DrawOnionBehind(target, onion, {0, 0, 2, 1});
    // The half-transparent white of the target is blended over the onion, not under it.
    EXPECT_EQ(target.GetPixel(0, 0), BlendColor(0xFF0000FF, 0x80FFFFFF, 255, TBlendMode::Normal));
    EXPECT_EQ(target.GetPixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(2, 0), 0x80FFFFFFu) << "outside the area";
    TRgbaImage clear(1, 1), transparentOnion(1, 1);
    clear.Pixels = {0x12345678};
    // A fully transparent onion leaves every byte of the target as it was.
    DrawOnionBehind(clear, transparentOnion, {0, 0, 1, 1});
    EXPECT_EQ(clear.GetPixel(0, 0), 0x12345678u);
}
