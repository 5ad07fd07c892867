// The canvas's composite: changed areas, the stroke in progress, mirroring, onion skin, test
// light and colour checks, the premultiplied screen copy, whole frames in parallel bands, and
// what each notification recomposes.

#include <gtest/gtest.h>

#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/UHistory.h"
#include "tools/UToolContext.h"
#include "model/USpriteLayer.h"
#include "views/core/UOnionSkin.h"
#include "views/core/UPixelCanvasComposition.h"
#include "views/core/UViewFilters.h"

using namespace qm;

namespace {

// The fixture adds these to the palette in this order, so the tests paint them as pixel values 1
// and 2.
constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kHalfBlue = 0x800000FF;

class CanvasCompositionTest : public ::testing::Test {
protected:
    // A 6 x 4 animation. Rebuild sizes the composition's images to the document before any area is
    // composed.
    CanvasCompositionTest() : Doc(TDocumentKind::Animation, 6, 4)
    {
        Doc.Palette().Add(kRed, "");
        Doc.Palette().Add(kHalfBlue, "");
        Composition.Rebuild(&Doc);
    }
    TSpriteDocument Doc;
    TCanvasComposition Composition;
};

} // namespace

TEST_F(CanvasCompositionTest, ComposesOnlyTheChangedAreaAndPublishesItPremultiplied)
{
    Doc.Cel(0, 0).SetPixel(1, 1, 1);
    Doc.Cel(0, 0).SetPixel(4, 2, 2);
    TCanvasComposeOptions options;
    // ComposeArea returns the area it actually composed, clipped to the document.
    EXPECT_EQ(Composition.ComposeArea(Doc, {0, 0, 3, 3}, options), (TRect{0, 0, 3, 3}));
    EXPECT_EQ(Composition.Rgba().GetPixel(1, 1), kRed);
    // (4, 2) lies outside {0, 0, 3, 3}, so the blue pixel has not been composed yet.
    EXPECT_EQ(Composition.Rgba().GetPixel(4, 2), 0u);  // outside the area: untouched

    EXPECT_EQ(Composition.ComposeArea(Doc, {3, 2, 99, 99}, options), (TRect{3, 2, 6, 4}));  // clipped
    EXPECT_EQ(Composition.Rgba().GetPixel(4, 2), kHalfBlue);
    // An area lying wholly to the right of the 6-pixel width composes nothing.
    EXPECT_TRUE(Composition.ComposeArea(Doc, {7, 0, 9, 2}, options).IsEmpty());

    Composition.PublishArea({0, 0, 6, 4});
    EXPECT_EQ(Composition.Screen()[1 + 1 * 6], kRed);
    // Publishing premultiplies: blue becomes 255 * 128 / 255 = 128 at alpha 0x80.
    EXPECT_EQ(Composition.Screen()[4 + 2 * 6], 0x80000080u);  // 255 * 128 / 255 rounded
    EXPECT_EQ(PremultiplyColor(0x00FFFFFF), 0u);
    // Zero alpha clears every channel. Alpha 1 scales red 255 down to 1.
    EXPECT_EQ(PremultiplyColor(0x01FF0000), 0x01010000u);
}

TEST_F(CanvasCompositionTest, StrokeInProgressShowsFromTheWorkingCelOnItsFrameOnly)
{
    Doc.AddFrame(-1, 100);
    THistory history(64 << 20);
    TToolContext context(&history);
    context.SetDocument(&Doc);
    // BeginEdit must succeed before Plot. The plotted pixel lives in the context's working cel on
    // frame 0.
    ASSERT_TRUE(context.BeginEdit());
    context.Plot(2, 1, 1);

    // A frame of -1, or one past the document's frames, falls back to the edit's frame 0. A null
    // context gives 0.
    EXPECT_EQ(CanvasShownFrame(Doc, &context, -1), 0);
    EXPECT_EQ(CanvasShownFrame(Doc, &context, 1), 1);
    EXPECT_EQ(CanvasShownFrame(Doc, &context, 5), 0);  // beyond the frames: the context's
    EXPECT_EQ(CanvasShownFrame(Doc, nullptr, -1), 0);

    TCanvasComposeOptions options;
    // The override puts the working cel in place of layer 0 while frame 0 is composed.
    options.Override = CanvasEditOverride(&context, 0);
    EXPECT_EQ(options.Override.Layer, 0);
    Composition.ComposeArea(Doc, {0, 0, 6, 4}, options);
    EXPECT_EQ(Composition.Rgba().GetPixel(2, 1), kRed);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(2, 1), 0);  // the document is not touched

    // Frame 1 has no edit, so no cel is put in place.
    EXPECT_EQ(CanvasEditOverride(&context, 1).Cel, nullptr);  // another frame shows the document
    context.CancelEdit();
    EXPECT_EQ(CanvasEditOverride(&context, 0).Layer, -1);
}

TEST_F(CanvasCompositionTest, MirrorRecomposesTheWholeDocumentReversed)
{
    Doc.Cel(0, 0).SetPixel(0, 3, 1);
    TCanvasComposeOptions options;
    options.Mirror = true;
    // Mirror ignores the requested area and recomposes all 6 x 4 pixels with x reversed. The red
    // pixel at x = 0 lands at 6 - 1 - 0 = 5.
    EXPECT_EQ(Composition.ComposeArea(Doc, {5, 0, 6, 1}, options), (TRect{0, 0, 6, 4}));
    EXPECT_EQ(Composition.Rgba().GetPixel(5, 3), kRed);
    EXPECT_EQ(Composition.Rgba().GetPixel(0, 3), 0u);
    // Without a document the composition is empty and composes nothing.
    Composition.Rebuild(nullptr);
    EXPECT_TRUE(Composition.IsEmpty());
    EXPECT_TRUE(Composition.ComposeArea(Doc, {0, 0, 6, 4}, options).IsEmpty());
}

TEST(CanvasReaction, DocumentChanges)
{
    using K = TDocumentChangeKind;
    const TRect area{1, 2, 3, 4};
    // The change targets layer 0 and AFrame, and the canvas shows frame 2.
    auto react = [&](K AKind, int32_t AFrame, bool AOnion = false, bool AAutoFit = false) {
        return CanvasReactionToDocument(TDocumentChange::Create(AKind, 0, AFrame, area), 2, AOnion, AAutoFit);
    };
    // A pixel change on the shown frame, or on every frame (-1), composes just the changed area.
    EXPECT_EQ(react(K::Pixels, 2).ComposeArea, area);
    EXPECT_EQ(react(K::Pixels, -1).ComposeArea, area);
    const TCanvasReaction other = react(K::Pixels, 1);
    EXPECT_TRUE(other.ComposeArea.IsEmpty());
    EXPECT_FALSE(other.ComposeAll || other.Repaint);
    // With the onion skin on, another frame's pixels can appear in the onion picture, so the whole
    // frame is recomposed.
    const TCanvasReaction onion = react(K::Pixels, 1, true);
    EXPECT_TRUE(onion.ComposeAll && onion.InvalidateOnion);
    for (K kind : {K::Layers, K::Frames, K::Palette, K::Kind, K::Tags}) {
        const TCanvasReaction r = react(kind, -1);
        EXPECT_TRUE(r.ComposeAll && r.InvalidateOnion && !r.Repaint);
    }
    // Refit is set only when auto-fit is on.
    const TCanvasReaction size = react(K::Size, -1, false, true);
    EXPECT_TRUE(size.Rebuild && size.Refit && size.InvalidateEdges && size.InvalidateIsoEdges && size.Repaint);
    EXPECT_FALSE(react(K::Size, -1).Refit);
    EXPECT_TRUE(react(K::Selection, -1).InvalidateEdges);
    EXPECT_TRUE(react(K::Grids, -1).InvalidateIsoEdges);
    const TCanvasReaction sheet = react(K::Sheet, -1);
    EXPECT_TRUE(sheet.ClearSheetHover && sheet.ClearSeamMarks && sheet.Repaint);
    for (K kind : {K::Tileset, K::FrameData, K::NineSlice, K::Font}) EXPECT_TRUE(react(kind, -1).Repaint);
    const TCanvasReaction exports = react(K::ExportTargets, -1);
    // Export targets change nothing that is drawn.
    EXPECT_FALSE(exports.Repaint || exports.ComposeAll || !exports.ComposeArea.IsEmpty());
}

TEST(CanvasReaction, ToolContextEvents)
{
    using K = TToolContextEventKind;
    const TRect area{0, 0, 2, 2};
    auto react = [&](K AKind, bool AOnionLayerOnly = false, int32_t AOverride = -1) {
        return CanvasReactionToContext({AKind, area, {}}, true, AOnionLayerOnly, AOverride);
    };
    EXPECT_EQ(react(K::Preview).ComposeArea, area);
    EXPECT_TRUE(react(K::Overlay).InvalidateEdges);
    EXPECT_FALSE(react(K::Layer).ComposeAll);
    // A layer switch recomposes everything only when the onion is limited to the active layer.
    EXPECT_TRUE(react(K::Layer, true).ComposeAll);
    EXPECT_TRUE(react(K::Frame).ComposeAll);
    // While a frame is forced (3), a frame change in the context leaves the shown picture as it
    // is.
    const TCanvasReaction overridden = react(K::Frame, false, 3);
    EXPECT_FALSE(overridden.ComposeAll || overridden.InvalidateOnion);
    EXPECT_TRUE(react(K::Iso).InvalidateIsoEdges);
    EXPECT_TRUE(react(K::FrameData).Repaint);
    // None of these events asks for a compose or a repaint.
    for (K kind : {K::Colors, K::Status, K::EditEnded, K::Terrain, K::ToolOptions}) {
        const TCanvasReaction r = react(kind);
        EXPECT_FALSE(r.Repaint || r.ComposeAll || !r.ComposeArea.IsEmpty());
    }
}

TEST_F(CanvasCompositionTest, FiltersRunInOrderOverTheAreaAndReachTheScreen)
{
    Doc.AddFrame(-1, 100);
    Doc.Cel(0, 0).SetPixel(1, 1, 1);  // red in frame 0
    Doc.Cel(0, 1).SetPixel(2, 1, 1);  // red in frame 1

    // The onion picture lies behind the composite: where the frame is empty it shows through.
    TOnionSettings onion;
    onion.Enabled = true;
    onion.Previous = 1;
    // Current frame 1 with one previous frame: the picture holds frame 0's red at (1, 1), tinted.
    const TRgbaImage picture = BuildOnionImage(Doc, 1, onion, 0);
    TCanvasComposeOptions options;
    options.Frame = 1;
    options.Onion = &picture;
    Composition.ComposeArea(Doc, {0, 0, 6, 4}, options);
    EXPECT_EQ(Composition.Rgba().GetPixel(2, 1), kRed);
    // Frame 1 is empty at (1, 1), so the onion picture shows through unchanged.
    EXPECT_EQ(Composition.Rgba().GetPixel(1, 1), picture.GetPixel(1, 1));
    EXPECT_NE(picture.GetPixel(1, 1), 0u);

    // The colour check filters after mirroring, and the screen copy follows.
    options.Onion = nullptr;
    options.Mirror = true;
    options.CheckView = TCheckView::Silhouette;
    options.Silhouette = 0xFF102030;
    // Mirroring recomposes the whole frame, so frame 1's red at x = 2 lands at x = 3 and is then
    // turned into the silhouette colour. The screen copy holds the premultiplied result.
    Composition.ComposeArea(Doc, {0, 0, 1, 1}, options);
    EXPECT_EQ(Composition.Rgba().GetPixel(3, 1), CheckViewColor(kRed, TCheckView::Silhouette, 0xFF102030));
    EXPECT_EQ(Composition.Screen()[3 + 1 * 6], PremultiplyColor(Composition.Rgba().GetPixel(3, 1)));
    EXPECT_EQ(Composition.Rgba().GetPixel(2, 1), 0u);

    // The test light shades the composite (no normals: the flat normal).
    TCanvasComposeOptions lit;
    // lit leaves the frame at its default, which shows frame 0's red at (1, 1). The expected image
    // replays ApplyTestLight on that single pixel.
    lit.TestLight = static_cast<int32_t>(TLightDirection::North);
    Composition.ComposeArea(Doc, {0, 0, 6, 4}, lit);
    TRgbaImage expected(6, 4);
    expected.Pixels[1 + 1 * 6] = kRed;
    ApplyTestLight(expected, Doc, 0, {0, 0, 6, 4}, lit.TestLight);
    EXPECT_EQ(Composition.Rgba().GetPixel(1, 1), expected.GetPixel(1, 1));
}

TEST(CanvasComposition, WholeFrameInBandsMatchesSmallAreasAndExactPremultiplication)
{
    // Large enough to be composed in parallel bands.
    TSpriteDocument doc(TDocumentKind::Static, 300, 200);
    // These are 255 colours whose alpha equals their index, so the blending meets every nonzero
    // alpha level.
    for (uint32_t i = 1; i <= 255; ++i) doc.Palette().Add((i << 24) | (i * 0x010307u & 0xFFFFFFu), "");
    doc.AddLayer("top", -1);
    // A top layer at opacity 180 in Multiply, over a checker of 5 x 3 blocks, puts opacity and
    // blend mode to work in every band.
    doc.GetLayer(1).SetOpacity(180);
    doc.GetLayer(1).SetBlendMode(TBlendMode::Multiply);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            doc.Cel(0, 0).SetPixel(x, y, static_cast<uint8_t>(1 + (x + y * 7) % 255));
            if ((x / 5 + y / 3) % 2) doc.Cel(1, 0).SetPixel(x, y, static_cast<uint8_t>(1 + (x * 3 + y) % 255));
        }
    TCanvasComposition whole, pieces;
    whole.Rebuild(&doc);
    pieces.Rebuild(&doc);
    const TCanvasComposeOptions options;
    whole.ComposeArea(doc, {0, 0, 300, 200}, options);
    for (int32_t y = 0; y < 200; y += 20)
        for (int32_t x = 0; x < 300; x += 30) pieces.ComposeArea(doc, TRect::FromSize(x, y, 30, 20), options);
    EXPECT_EQ(whole.Rgba().Pixels, pieces.Rgba().Pixels);
    EXPECT_EQ(whole.Screen(), pieces.Screen());
    // Compares every 97th pixel of the screen copy with PremultiplyColor of the same pixel.
    for (size_t i = 0; i < whole.Screen().size(); i += 97)
        ASSERT_EQ(whole.Screen()[i], PremultiplyColor(whole.Rgba().Pixels[i])) << i;
}

TEST(CanvasComposition, ScreenCopyIsExactForEveryColourAndAlpha)
{
    // 256 x 256 pixels: channel value x at alpha y, in all three channels at once and in each
    // alone, and in rows whose length leaves a remainder after whole groups of pixels.
    TSpriteDocument doc(TDocumentKind::Static, 257, 256);
    TCanvasComposition composition;
    composition.Rebuild(&doc);
    for (int32_t pass = 0; pass < 4; ++pass) {
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 257; ++x) {
                const uint32_t c = static_cast<uint32_t>(x % 256);
                // Pass 0 puts x in all three channels. Passes 1 to 3 put it alone in the byte at
                // 0, 8 or 16 bits. x % 256 covers every value, and the 257th column repeats 0.
                const uint32_t rgb = pass == 0 ? c * 0x010101u : c << (8 * (pass - 1));
                // Writes the straight-alpha image directly without composing, so only PublishArea
                // is checked.
                composition.Rgba().Pixels[static_cast<size_t>(y) * 257 + x] = (static_cast<uint32_t>(y) << 24) | rgb;
            }
        composition.PublishArea({0, 0, 257, 256});
        for (size_t i = 0; i < composition.Screen().size(); ++i)
            ASSERT_EQ(composition.Screen()[i], PremultiplyColor(composition.Rgba().Pixels[i])) << pass << " " << i;
    }
}
