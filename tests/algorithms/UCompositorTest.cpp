/*
 * Tests the compositor that turns a document's layers of palette indices into RGBA pictures, and
 * checks it against a plain per-pixel rule. A fixture builds a 4 x 3 document whose bottom layer
 * is opaque grey. The fixture tests check replacement and blending, blend modes, palette variants,
 * area clipping and placement, override cels, reference and normals layers, the samplers and the
 * normal map. The property tests build random documents from a linear congruential generator. They
 * compare every pixel with PlainComposite and compare a parallel run with one limited to a single
 * thread through tbb::global_control.
 */
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <memory>

#include "algorithms/UCompositor.h"
#include "algorithms/UNormalMap.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"

using namespace qm;

namespace {

// Added in this order by the fixture, these become indices 1 to 5. kHalfGreen has alpha 128, and
// kClearBlue has alpha 0, so drawing it leaves the pixel below unchanged.
constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kHalfGreen = 0x8000FF00;
constexpr TAlphaColor kClearBlue = 0x000000FF;
constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kGrey = 0xFF808080;

// A 4 x 3 canvas; palette 1 red, 2 half green, 3 clear blue, 4 white, 5 grey. Layer 0 ("Livello
// 1") is filled with grey; further layers are added by the tests.
class CompositorTest : public ::testing::Test {
protected:
    // Clear(5) fills frame 0 of layer 0 with grey, so any pixel that no upper layer draws on reads
    // back as kGrey.
    CompositorTest() : Doc(TDocumentKind::Static, 4, 3)
    {
        for (TAlphaColor c : {kRed, kHalfGreen, kClearBlue, kWhite, kGrey})
            Doc.Palette().Add(c, "");
        Doc.Cel(0, 0).Clear(5);
    }

    // The tests reach the new layer's cel through TopCel, the last layer index, and reach its
    // settings through GetLayer(1) and later indices, so each added layer is expected to land on
    // top.
    TSpriteLayer& AddLayer(TLayerKind AKind = TLayerKind::Normal)
    {
        TSpriteLayer& layer = Doc.AddLayer("layer", -1);
        layer.SetKind(AKind);
        return layer;
    }
    TPixelBuffer& TopCel() { return Doc.Cel(Doc.LayerCount() - 1, 0); }
    // Each call renders the whole frame again, so it sees every setter called before it; on 12
    // pixels the cost does not matter.
    TAlphaColor At(int32_t X, int32_t Y) { return RenderFrame(Doc, 0).GetPixel(X, Y); }

    TSpriteDocument Doc;
};

} // namespace

TEST_F(CompositorTest, OpaqueColoursReplaceAndTransparentOnesDrawNothing)
{
    AddLayer();
    TopCel().SetPixel(0, 0, 1);
    TopCel().SetPixel(1, 0, 3);
    EXPECT_EQ(At(0, 0), kRed);
    // Index 3 is the clear blue, whose palette alpha is 0, so the grey of layer 0 shows through.
    EXPECT_EQ(At(1, 0), kGrey);  // palette alpha 0
    EXPECT_EQ(At(2, 0), kGrey);  // index 0

    // At opacity 0 even an opaque colour draws nothing, so the grey comes back.
    Doc.GetLayer(1).SetOpacity(0);
    EXPECT_EQ(At(0, 0), kGrey);
}

TEST_F(CompositorTest, TranslucentColourOverNothingKeepsItsColour)
{
    // Layer 0 is cleared to index 0, so pixel (0,0) has nothing below it and pixel (1,0) stays
    // empty.
    Doc.Cel(0, 0).Clear(0);
    Doc.Cel(0, 0).SetPixel(0, 0, 2);
    Doc.GetLayer(0).SetOpacity(128);
    // alpha 128 * 128 / 255 = 64.25 -> 64
    EXPECT_EQ(At(0, 0), 0x4000FF00u);
    // A pixel with no layer drawing on it is fully zero, colour channels included.
    EXPECT_EQ(At(1, 0), 0u);
}

TEST_F(CompositorTest, TranslucentColourOnAnOpaqueLayerBlends)
{
    AddLayer();
    TopCel().SetPixel(0, 0, 2);
    // At opacity 255 a colour with alpha 128 still goes through BlendColor rather than replacing
    // the grey.
    EXPECT_EQ(At(0, 0), BlendColor(kGrey, kHalfGreen, 255, TBlendMode::Normal));
    EXPECT_EQ(At(0, 0), 0xFF40C040u);  // 128 * 127/255 = 63.75 and 255 * 128/255 + 63.75 = 191.75
}

TEST_F(CompositorTest, BlendModesOfLayers)
{
    TSpriteLayer& layer = AddLayer();
    TopCel().Clear(4);
    layer.SetBlendMode(TBlendMode::Multiply);
    // Multiply by white keeps each channel, so 0x80 stays 0x80.
    EXPECT_EQ(At(3, 2), kGrey);  // white multiplies to no change
    layer.SetBlendMode(TBlendMode::Screen);
    EXPECT_EQ(At(3, 2), kWhite);
    TopCel().Clear(1);
    layer.SetBlendMode(TBlendMode::Multiply);
    // Multiplying red over grey gives a red channel of 255 * 128 / 255 = 128, and green and blue
    // of 0 * 128 = 0.
    EXPECT_EQ(At(1, 1), 0xFF800000u);
}

TEST_F(CompositorTest, UsesTheActiveVariant)
{
    // Only index 5 is changed in the new variant, so once it is active the grey of layer 0
    // displays as the variant's colour.
    const int32_t variant = Doc.Palette().AddVariant("night", -1);
    Doc.Palette().SetVariantColor(variant, 5, 0xFF102030);
    Doc.Palette().SetActiveVariant(variant);
    EXPECT_EQ(At(0, 0), 0xFF102030u);
}

TEST_F(CompositorTest, AreaOutsideTheCanvasLeavesTheTargetAlone)
{
    TRgbaImage target(4, 3);
    std::fill(target.Pixels.begin(), target.Pixels.end(), 0x12345678u);
    // TRect reads as Left, Top, Right, Bottom. This area starts at x = 4 on a canvas 4 wide, and
    // the next one has Right below Left, so neither touches the canvas.
    CompositeFrameArea(Doc, 0, {4, 0, 9, 3}, target, -1, nullptr, false);
    CompositeFrameArea(Doc, 0, {2, 2, 1, 3}, target, -1, nullptr, false);
    EXPECT_EQ(target.Pixels, std::vector<TAlphaColor>(12, 0x12345678u));

    // Only the clipped area changes: cleared, then composited.
    Doc.Cel(0, 0).SetPixel(1, 1, 0);
    // Clipped to x 1..2 and y 1..2. Pixel (1,1) holds index 0 and comes out 0, not 0x12345678, so
    // the clipped area is cleared before it is composited.
    CompositeFrameArea(Doc, 0, {1, 1, 3, 9}, target, -1, nullptr, false);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool inside = x >= 1 && x < 3 && y >= 1;
            const TAlphaColor expected = !inside ? 0x12345678u : (x == 1 && y == 1 ? 0u : kGrey);
            EXPECT_EQ(target.GetPixel(x, y), expected);
        }

    // An area wholly off the canvas still yields a 3 x 2 picture (13 - 10 by 12 - 10) of zeros,
    // while an inverted area yields no pixels.
    const TRgbaImage outside = RenderFrameArea(Doc, 0, {10, 10, 13, 12}, -1, nullptr);
    EXPECT_EQ(outside.Width, 3);
    EXPECT_EQ(outside.Pixels, std::vector<TAlphaColor>(6, 0u));
    EXPECT_TRUE(RenderFrameArea(Doc, 0, {3, 3, 1, 1}, -1, nullptr).Pixels.empty());
}

TEST_F(CompositorTest, RenderFrameAreaPlacesTheAreaAtItsOrigin)
{
    Doc.Cel(0, 0).SetPixel(0, 0, 1);
    // The 3 x 2 area starts at (-1,-1), so canvas (0,0) lands at image (1,1), which is Pixels[1 +
    // 1 * 3] = 4. The top row and left column lie off the canvas and stay 0.
    const TRgbaImage image = RenderFrameArea(Doc, 0, {-1, -1, 2, 1}, -1, nullptr);
    ASSERT_EQ(image.Width, 3);
    ASSERT_EQ(image.Height, 2);
    EXPECT_EQ(image.Pixels, (std::vector<TAlphaColor>{0, 0, 0, 0, kRed, kGrey}));
}

TEST_F(CompositorTest, OverrideCelStandsInForItsLayerOnly)
{
    AddLayer();
    TopCel().Clear(1);
    TPixelBuffer working(4, 3);
    working.SetPixel(2, 1, 4);
    // Layer 1 is overridden by working, which holds white at (2,1) and index 0 elsewhere, so its
    // own red never shows.
    const TRgbaImage image = RenderFrameArea(Doc, 0, Doc.Bounds(), 1, &working);
    EXPECT_EQ(image.GetPixel(2, 1), kWhite);
    EXPECT_EQ(image.GetPixel(0, 0), kGrey);  // layer 1's own red is not read

    // A hidden layer stays hidden even while it is being edited.
    Doc.GetLayer(1).SetVisible(false);
    // Even with the override passed in, the hidden layer contributes nothing.
    EXPECT_EQ(RenderFrameArea(Doc, 0, Doc.Bounds(), 1, &working).GetPixel(2, 1), kGrey);
}

TEST_F(CompositorTest, ReferenceAndNormalsLayersOnlyOnRequest)
{
    TSpriteLayer& reference = AddLayer(TLayerKind::Reference);
    reference.SetReference(TReferenceImage::Create(1, 1, {kRed}));
    TSpriteLayer& normals = AddLayer(TLayerKind::Normals);
    TopCel().SetPixel(3, 2, kFlatNormal);
    // The normals layer draws in Normal mode whatever blend mode it carries, as PlainComposite
    // below also does.
    normals.SetBlendMode(TBlendMode::Multiply);  // not used for normals

    EXPECT_EQ(At(0, 0), kGrey);
    EXPECT_EQ(At(3, 2), kGrey);
    TRgbaImage target(4, 3);
    // The final true asks for reference and normals layers to be drawn. RenderFrame, as At uses
    // it, shows neither.
    CompositeFrameArea(Doc, 0, Doc.Bounds(), target, -1, nullptr, true);
    EXPECT_EQ(target.GetPixel(0, 0), kRed);
    // The reference picture is 1 x 1 and covers only canvas (0,0).
    EXPECT_EQ(target.GetPixel(1, 1), kGrey);  // the picture covers one pixel
    EXPECT_EQ(target.GetPixel(3, 2), NormalToColor(kFlatNormal, false));
}

TEST_F(CompositorTest, SamplersSkipOtherKindsAndHiddenLayers)
{
    TSpriteLayer& reference = AddLayer(TLayerKind::Reference);
    reference.SetReference(TReferenceImage::Create(1, 1, {kRed}));
    AddLayer(TLayerKind::Normals);
    // Layers are now 0 grey, 1 reference, 2 normals and 3 a hidden red layer.
    TopCel().SetPixel(1, 0, NormalIndexOf(0, 3));
    TSpriteLayer& hidden = AddLayer();
    TopCel().Clear(1);
    hidden.SetVisible(false);

    // The hidden red and the reference layer are passed over, so the index of layer 0 comes back.
    // Coordinates off the canvas give 0.
    EXPECT_EQ(SampleVisibleIndex(Doc, 0, 0, 0), 5);
    EXPECT_EQ(SampleVisibleIndex(Doc, 0, -1, 0), 0);
    EXPECT_EQ(SampleVisibleIndex(Doc, 0, 4, 0), 0);
    EXPECT_EQ(SampleVisibleNormal(Doc, 0, 1, 0), NormalIndexOf(0, 3));
    // No normal is painted at (0,0), so the sampler gives 0.
    EXPECT_EQ(SampleVisibleNormal(Doc, 0, 0, 0), 0);
    EXPECT_TRUE(HasNormalsLayer(Doc));
    Doc.GetLayer(2).SetVisible(false);
    // HasNormalsLayer still finds the hidden normals layer, but sampling a hidden layer gives 0.
    EXPECT_TRUE(HasNormalsLayer(Doc));
    EXPECT_EQ(SampleVisibleNormal(Doc, 0, 1, 0), 0);
}

TEST_F(CompositorTest, NormalMapTakesTheCompositesAlpha)
{
    Doc.Cel(0, 0).SetPixel(3, 0, 0);            // nothing drawn: stays 0
    Doc.Cel(0, 0).SetPixel(2, 0, 2);            // half-green: alpha 128
    AddLayer(TLayerKind::Normals);
    TopCel().SetPixel(1, 0, NormalIndexOf(0, 4));
    TopCel().SetPixel(3, 0, NormalIndexOf(0, 4));  // no colour below: stays 0

    // Each map pixel takes the alpha of the colour composite: flat 0x8080FF with alpha 255 over
    // grey, alpha 128 over the half green at (2,0), and 0 where nothing is drawn.
    const TRgbaImage map = RenderNormalMap(Doc, 0, false);
    EXPECT_EQ(map.GetPixel(0, 0), 0xFF8080FFu);  // flat where no normal is painted
    EXPECT_EQ(map.GetPixel(2, 0), 0x808080FFu);
    EXPECT_EQ(map.GetPixel(1, 0), NormalToColor(NormalIndexOf(0, 4), false));
    EXPECT_EQ(map.GetPixel(3, 0), 0u);
    // The boolean is passed on to NormalToColor, and the map pixel equals what NormalToColor gives
    // with it.
    EXPECT_EQ(RenderNormalMap(Doc, 0, true).GetPixel(1, 0), NormalToColor(NormalIndexOf(0, 4), true));
}

// The straightforward reading of the compositing rule, pixel by pixel and layer by layer:
// the optimised compositor (rows outside, runs of transparent indices skipped, blends reused)
// must give exactly the same pictures on a random document.
TEST(Compositor, MatchesThePlainRuleOnARandomDocument)
{
    // The odd sizes keep the rows from lining up with any power-of-two width.
    constexpr int32_t kWidth = 37, kHeight = 23;
    TSpriteDocument doc(TDocumentKind::Static, kWidth, kHeight);
    uint32_t state = 12345;
    const auto next = [&](uint32_t ARange) {
        // Linear congruential step. Dropping the low 8 bits before the modulo avoids the short
        // cycles of the low bits of a power-of-two-modulus generator.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % ARange;
    };
    for (int i = 0; i < 40; ++i) {
        // Opaque in two of five picks; otherwise half-transparent, clear, or alpha 0x1F, combined
        // with a random 24-bit colour.
        const TAlphaColor alphas[] = {0xFF000000, 0xFF000000, 0x80000000, 0x00000000, 0x1F000000};
        doc.Palette().Add(alphas[next(5)] | (next(0x1000000)), "");
    }
    for (int i = 1; i < 6; ++i)
        doc.AddLayer("layer", -1);
    for (int32_t l = 0; l < doc.LayerCount(); ++l) {
        TSpriteLayer& layer = doc.GetLayer(l);
        const uint8_t opacities[] = {255, 255, 128, 0, 77};
        layer.SetOpacity(opacities[next(5)]);
        // Picks one of the first three TBlendMode enumerators.
        layer.SetBlendMode(TBlendMode(next(3)));
        layer.SetVisible(next(6) != 0);
        TPixelBuffer& cel = doc.Cel(l, 0);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth;) {
                // Runs of one index, a third of them transparent.
                const uint8_t index = next(3) == 0 ? 0 : uint8_t(1 + next(42));
                for (uint32_t run = 1 + next(12); run > 0 && x < kWidth; --run, ++x)
                    cel.SetPixel(x, y, index);
            }
    }
    // A random override cel, about a quarter index 0, that will stand in for one layer.
    TPixelBuffer working(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            working.SetPixel(x, y, uint8_t(next(4) == 0 ? 0 : 1 + next(42)));

    // The rule stated directly: every visible layer from the bottom, index 0 skipped, and layer
    // kinds not consulted.
    const auto plain = [&](int32_t AOverride, const TPixelBuffer* ACel) {
        std::vector<TAlphaColor> pixels(kWidth * kHeight, 0);
        for (int32_t l = 0; l < doc.LayerCount(); ++l) {
            const TSpriteLayer& layer = doc.GetLayer(l);
            if (!layer.Visible()) continue;
            const TPixelBuffer& cel = l == AOverride && ACel ? *ACel : doc.Cel(l, 0);
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    const uint8_t index = cel.GetPixel(x, y);
                    if (index == 0) continue;
                    const TAlphaColor color = doc.Palette().DisplayColor(index);
                    TAlphaColor& target = pixels[x + y * kWidth];
                    // Only an opaque colour on a layer at full opacity in Normal mode replaces the
                    // pixel; anything else blends over what is below.
                    if (layer.Opacity() == 255 && layer.BlendMode() == TBlendMode::Normal && color >> 24 == 255)
                        target = color;
                    else
                        target = BlendColor(target, color, layer.Opacity(), layer.BlendMode());
                }
        }
        return pixels;
    };

    EXPECT_EQ(RenderFrame(doc, 0).Pixels, plain(-1, nullptr));
    for (int32_t layer : {0, 3, 5}) {
        SCOPED_TRACE(layer);
        const auto expected = plain(layer, &working);
        TRgbaImage target(kWidth, kHeight);
        // The third area reaches past the left and right edges; only its clipped part is compared.
        // target is reused, so pixels outside the current area keep earlier results and are not
        // checked.
        for (const TRect& area : {TRect{0, 0, kWidth, kHeight}, TRect{3, 2, 30, 21}, TRect{-5, 9, 50, 10}}) {
            CompositeFrameArea(doc, 0, area, target, layer, &working, false);
            const TRect clipped = area.Intersect(doc.Bounds());
            for (int32_t y = clipped.Top; y < clipped.Bottom; ++y)
                for (int32_t x = clipped.Left; x < clipped.Right; ++x)
                    ASSERT_EQ(target.GetPixel(x, y), expected[x + y * kWidth]) << x << "," << y;
        }
    }
}

// ---- The compositor against the plain rule, and in parallel against one thread ----

namespace {

// The composite of one pixel as the rule states it: every visible layer from the bottom up,
// each index that is not 0 drawn with BlendColor, opaque colours of opaque Normal layers stored.
TAlphaColor PlainComposite(const TSpriteDocument& ADoc, int32_t X, int32_t Y, bool ANormals, int32_t AOverrideLayer,
                           const TPixelBuffer* AOverride)
{
    // Starts from fully transparent. Reference layers are always skipped, and normals layers only
    // count when ANormals is set.
    TAlphaColor result = 0;
    for (int32_t i = 0; i < ADoc.LayerCount(); ++i) {
        const TSpriteLayer& layer = ADoc.GetLayer(i);
        if (!layer.Visible()) continue;
        const bool normals = layer.Kind() == TLayerKind::Normals;
        if (layer.Kind() == TLayerKind::Reference || (normals && !ANormals)) continue;
        const TPixelBuffer& cel = i == AOverrideLayer && AOverride ? *AOverride : ADoc.Cel(i, 0);
        const uint8_t index = cel.GetPixel(X, Y);
        if (index == 0) continue;
        // Normals draw their index through NormalToColor in Normal mode, yet the layer's opacity
        // still applies.
        const TAlphaColor color = normals ? NormalToColor(index, false) : ADoc.Palette().DisplayColor(index);
        const TBlendMode mode = normals ? TBlendMode::Normal : layer.BlendMode();
        if (layer.Opacity() == 255 && mode == TBlendMode::Normal && AlphaOf(color) == 255)
            result = color;
        else
            result = BlendColor(result, color, layer.Opacity(), mode);
    }
    return result;
}

// Random documents with runs, gaps, translucent and clear colours, hidden layers, opacities,
// blend modes and a normals layer: large enough that the compositor shares out the rows.
std::unique_ptr<TSpriteDocument> RandomDocument(uint32_t ASeed, int32_t AWidth, int32_t AHeight)
{
    uint32_t state = ASeed;
    auto next = [&state](uint32_t AModulo) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % AModulo;
    };
    // The seed fixes the sequence, so each seed names one document.
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, AWidth, AHeight);
    for (int i = 0; i < 40; ++i) {
        const uint32_t alphas[] = {255, 255, 255, 0, 128, next(256)};
        doc->Palette().Add((alphas[next(6)] << 24) | (next(0x1000000)), "");
    }
    // Three to eight layers.
    const int32_t layers = 3 + static_cast<int32_t>(next(6));
    for (int32_t i = 1; i < layers; ++i) doc->AddLayer("layer", -1);
    for (int32_t l = 0; l < layers; ++l) {
        TSpriteLayer& layer = doc->GetLayer(l);
        layer.SetVisible(next(8) != 0);
        const uint8_t opacities[] = {255, 255, 255, 180, 0, 77};
        layer.SetOpacity(opacities[next(6)]);
        layer.SetBlendMode(static_cast<TBlendMode>(next(5) < 3 ? 0 : next(3)));
        // Only layers above the bottom can become normals layers, about one in seven.
        if (l > 0 && next(7) == 0) layer.SetKind(TLayerKind::Normals);
        TPixelBuffer& cel = doc->Cel(l, 0);
        // A run is painted when next(4) < coverage, so coverage 0 leaves the cel empty and 3
        // paints about three runs in four.
        const uint32_t coverage = next(4);
        for (int32_t y = 0; y < AHeight; ++y) {
            // Writes the row through RowData rather than SetPixel, one run of up to 24 pixels at a
            // time.
            uint8_t* row = cel.RowData(y);
            for (int32_t x = 0; x < AWidth;) {
                const int32_t run = 1 + static_cast<int32_t>(next(24));
                const uint8_t value = next(4) < coverage ? static_cast<uint8_t>(1 + next(42)) : 0;
                for (int32_t k = 0; k < run && x < AWidth; ++k, ++x) row[x] = value;
            }
        }
    }
    return doc;
}

} // namespace

TEST(CompositorProperties, AllCoresGiveThePlainRuleAndTheSingleThreadedResult)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Widths 302 to 307 with height 180.
        const auto doc = RandomDocument(seed, 301 + static_cast<int32_t>(seed), 180);
        const bool normals = seed % 2 == 0;
        // An override cel on some runs: it must stand in for the layer's own cel everywhere.
        std::unique_ptr<TPixelBuffer> override;
        // Seeds 3 and 6 override layer 1 with a clone of its own cel, altered by a rectangle of
        // index 7 so that the two cels differ.
        const int32_t overrideLayer = seed % 3 == 0 ? 1 : -1;
        if (overrideLayer >= 0) {
            override = doc->Cel(overrideLayer, 0).Clone();
            override->FillRect({20, 30, 200, 90}, 7);
        }
        TRgbaImage parallel(doc->Width(), doc->Height());
        CompositeFrameArea(*doc, 0, doc->Bounds(), parallel, overrideLayer, override.get(), normals);
        TRgbaImage single(doc->Width(), doc->Height());
        {
            // global_control limits TBB to one thread until the end of this block, giving the
            // single-threaded reference.
            tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            CompositeFrameArea(*doc, 0, doc->Bounds(), single, overrideLayer, override.get(), normals);
        }
        // Parallel and single-threaded runs must match pixel for pixel before both are checked
        // against the plain rule.
        ASSERT_EQ(parallel.Pixels, single.Pixels) << "seed " << seed;
        for (int32_t y = 0; y < doc->Height(); ++y)
            for (int32_t x = 0; x < doc->Width(); ++x)
                ASSERT_EQ(parallel.GetPixel(x, y), PlainComposite(*doc, x, y, normals, overrideLayer, override.get()))
                    << "seed " << seed << " at " << x << ", " << y;

        // An area laid out at its own origin, partly off the canvas, and the reused picture.
        const TRect area{-13, 7, doc->Width() - 5, doc->Height() + 20};
        const TRgbaImage part = RenderFrameArea(*doc, 0, area, overrideLayer, override.get());
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x) {
                // RenderFrameArea draws no normals, so the plain rule is asked with ANormals
                // false; pixels off the canvas must be 0.
                const TAlphaColor expected =
                    doc->Bounds().Contains(x, y) ? PlainComposite(*doc, x, y, false, overrideLayer, override.get()) : 0;
                ASSERT_EQ(part.GetPixel(x - area.Left, y - area.Top), expected) << "seed " << seed;
            }
        TRgbaImage reused(doc->Width(), doc->Height());
        // A non-zero fill shows any pixel that RenderFrame into an existing picture fails to
        // overwrite or blends over.
        std::fill(reused.Pixels.begin(), reused.Pixels.end(), 0xDEADBEEFu);
        RenderFrame(*doc, 0, reused);
        EXPECT_EQ(reused.Pixels, RenderFrame(*doc, 0).Pixels);
    }
}

// Large areas blend over opaque pixels by tables made from BlendColor over greys: every
// channel of a result must depend on that channel of the pixel below alone. Opaque pixels of
// every colour under colours of every alpha, at many opacities and in every mode, against
// BlendColor pixel by pixel.
TEST(CompositorProperties, TableBlendsOverOpaquePixelsAreBlendColorsOwn)
{
    uint32_t state = 99;
    auto next = [&state](uint32_t AModulo) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % AModulo;
    };
    for (int round = 0; round < 3; ++round) {
        TSpriteDocument doc(TDocumentKind::Static, 200, 120);
        // Colours 1..127 opaque and varied for the bottom layer, 128..255 of every alpha.
        for (int i = 1; i < 256; ++i) {
            // Colours 1 to 127 are opaque, and 128 to 255 take alpha 1, alpha 254 or a random
            // alpha from 1 to 254, so the extremes are always present.
            const uint32_t alpha = i < 128 ? 255 : (i == 128 ? 1 : i == 129 ? 254 : 1 + next(254));
            doc.Palette().Add((alpha << 24) | next(0x1000000), "");
        }
        for (int i = 1; i < 5; ++i) doc.AddLayer("layer", -1);
        for (int32_t l = 0; l < doc.LayerCount(); ++l) {
            TSpriteLayer& layer = doc.GetLayer(l);
            if (l > 0) {
                // Opacities include the extremes 1 and 254, as well as 128 and a random one.
                const uint8_t opacities[] = {255, 1, 254, 128, uint8_t(next(256))};
                layer.SetOpacity(opacities[next(5)]);
                layer.SetBlendMode(static_cast<TBlendMode>(next(3)));
            }
            TPixelBuffer& cel = doc.Cel(l, 0);
            for (int32_t y = 0; y < doc.Height(); ++y)
                for (int32_t x = 0; x < doc.Width();) {
                    // Every pixel of layer 0 gets an opaque colour, so upper layers always blend
                    // over opaque pixels; upper layers leave about a third of their runs at index
                    // 0.
                    const uint8_t index = l == 0 ? uint8_t(1 + next(127)) : next(3) == 0 ? 0 : uint8_t(128 + next(128));
                    for (uint32_t run = 1 + next(l == 0 ? 3 : 9); run > 0 && x < doc.Width(); --run, ++x)
                        cel.SetPixel(x, y, index);
                }
        }
        const TRgbaImage image = RenderFrame(doc, 0);
        for (int32_t y = 0; y < doc.Height(); ++y)
            for (int32_t x = 0; x < doc.Width(); ++x)
                ASSERT_EQ(image.GetPixel(x, y), PlainComposite(doc, x, y, false, -1, nullptr))
                    << "round " << round << " at " << x << ", " << y;
    }
}

// What the tables rest on, asked of BlendColor directly: over an opaque pixel each channel of
// the result is the one it gives over the grey of that channel, and the alpha is the same.
TEST(CompositorProperties, BlendOverOpaquePixelsGoesChannelByChannel)
{
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    auto grey = [](uint8_t AValue) { return MakeAlphaColor(AValue, AValue, AValue, 255); };
    // Two million random colours over random opaque pixels; every seventh uses opacity 255, and
    // the mode cycles through the first three enumerators.
    for (int i = 0; i < 2000000; ++i) {
        const TAlphaColor color = next();
        const TAlphaColor below = next() | 0xFF000000u;
        const uint8_t opacity = uint8_t(i % 7 == 0 ? 255 : next() >> 24);
        const TBlendMode mode = static_cast<TBlendMode>(i % 3);
        const TAlphaColor blended = BlendColor(below, color, opacity, mode);
        const TAlphaColor red = BlendColor(grey(RedOf(below)), color, opacity, mode);
        const TAlphaColor green = BlendColor(grey(GreenOf(below)), color, opacity, mode);
        const TAlphaColor blue = BlendColor(grey(BlueOf(below)), color, opacity, mode);
        // Red comes from the blend over the grey of the red channel, green and blue likewise, and
        // alpha from the red result, since it is the same for all three.
        ASSERT_EQ(blended, MakeAlphaColor(RedOf(red), GreenOf(green), BlueOf(blue), AlphaOf(red)))
            << std::hex << color << " over " << below << " at " << std::dec << int(opacity) << " mode " << i % 3;
    }
}
