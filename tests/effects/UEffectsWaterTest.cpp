// The water and energy family: parameters, inks and the renderings of flowing water, the
// fountain and the lightning bolt on small fixtures.

#include <gtest/gtest.h>

#include "EffectParamTable.h"
#include "algorithms/UPaletteMapping.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using namespace test;

class WaterEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBuiltinEffects();
        FPalette.Add(0xFF000000u, "");
        FPalette.Add(0xFF808080u, "");
        FPalette.Add(0xFFC0C0C0u, "");
    }
    TPalette FPalette;
};

TEST_F(WaterEffects, ParametersFlagsAndInks)
{
    const TEffect& water = *FindEffect("flowing-water");
    const TEffect& fountain = *FindEffect("fountain");
    const TEffect& lightning = *FindEffect("lightning");
    ExpectParams(water, {ChoiceRow("direction", "Direzione", LightDirectionNames(), 4),
                         IntRow("speed", "Velocità (px per frame)", 1, 8, 1),
                         ChoiceRow("where", "Dove", {"In tutta la zona", "Sulla forma"}, 0),
                         IntRow("tones", "Toni", 2, 4, 3),
                         IntRow("stripeWidth", "Larghezza delle strisce (px)", 1, 8, 2),
                         IntRow("stripeLength", "Lunghezza delle strisce (px)", 2, 32, 6),
                         BoolRow("foam", "Schiuma ai bordi", true),
                         IntRow("ripples", "Increspature (%)", 0, 100, 20),
                         ColorRow("deep", "Colore dell'acqua profonda", 0xFF1F4E8Cu),
                         ColorRow("light", "Colore delle strisce", 0xFF6FB4E8u),
                         ColorRow("foamColor", "Colore della schiuma", 0xFFE8F6FFu, "foam")});
    ExpectParams(fountain, {PointRow("exit", "Uscita", TEffectAnchor::ShapeTop),
                            PointRow("landing", "Atterraggio", TEffectAnchor::ZoneBottomRight),
                            IntRow("apex", "Altezza dell'arco (px)", 0, 64, 8),
                            IntRow("jets", "Getti", 1, 5, 1),
                            IntRow("spacing", "Distanza tra gli atterraggi (px)", 0, 32, 5),
                            IntRow("thickness", "Spessore", 1, 3, 1),
                            ChoiceRow("style", "Getto", {"Continuo", "A gocce"}, 0),
                            BoolRow("splash", "Spruzzo", true),
                            BoolRow("rings", "Onde all'atterraggio", true),
                            ColorRow("dark", "Colore scuro", 0xFF2A5A9Au),
                            ColorRow("water", "Colore dell'acqua", 0xFF4A90D8u),
                            ColorRow("light", "Colore chiaro", 0xFFCDEBFFu)});
    ExpectParams(lightning, {PointRow("start", "Inizio", TEffectAnchor::ZoneTop),
                             PointRow("end", "Fine", TEffectAnchor::ShapeTop),
                             IntRow("roughness", "Irregolarità", 0, 100, 55),
                             IntRow("branches", "Ramificazioni", 0, 8, 3),
                             IntRow("branchLength", "Lunghezza dei rami (%)", 10, 80, 35),
                             IntRow("core", "Spessore del nucleo (px)", 1, 3, 1),
                             IntRow("glow", "Alone (px)", 0, 3, 1),
                             IntRow("strikes", "Scariche", 1, 4, 2),
                             BoolRow("newShape", "Forma nuova a ogni scarica", true),
                             BoolRow("flash", "Lampo sulla forma", false),
                             ColorRow("coreColor", "Colore del nucleo", 0xFFFFFFFFu),
                             ColorRow("glowColor", "Colore dell'alone", 0xFF8FD0FFu)});

    const struct {
        const TEffect* Effect;
        std::string Name;
        bool Cyclic;
        int32_t Duration;
    } flags[] = {{&water, "Acqua che scorre", true, 90}, {&fountain, "Fontanella", true, 80},
                 {&lightning, "Fulmine", false, 60}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.Effect->Id());
        EXPECT_EQ(f.Effect->Name(), f.Name);
        EXPECT_EQ(f.Effect->Family(), TEffectFamily::Water);
        EXPECT_TRUE(f.Effect->Animated());
        EXPECT_EQ(f.Effect->Cyclic(), f.Cyclic);
        EXPECT_FALSE(f.Effect->NeedsShape());
        EXPECT_FALSE(f.Effect->MovesContent());
        EXPECT_FALSE(f.Effect->TakesPixels(f.Effect->DefaultSettings()));
        EXPECT_FALSE(f.Effect->PlaceBelow());
        EXPECT_FALSE(f.Effect->NeedsComposite());
        EXPECT_EQ(f.Effect->DefaultFrames(), 8);
        EXPECT_EQ(f.Effect->DefaultDuration(), f.Duration);
    }

    // The foam colour is always the last ink, after the ramp from deep to light.
    TEffectSettings s = water.DefaultSettings();
    s.Values[3] = 4;
    s.Values[6] = 0;
    s = water.Normalized(s);
    EXPECT_EQ(water.Inks(s), (std::vector<TAlphaColor>{0xFF1F4E8Cu, LerpColor(0xFF1F4E8Cu, 0xFF6FB4E8u, 1.0 / 3),
                                                      LerpColor(0xFF1F4E8Cu, 0xFF6FB4E8u, 2.0 / 3), 0xFF6FB4E8u,
                                                      0xFFE8F6FFu}));
    EXPECT_EQ(fountain.Inks(fountain.DefaultSettings()),
              (std::vector<TAlphaColor>{0xFF2A5A9Au, 0xFF4A90D8u, 0xFFCDEBFFu}));
    EXPECT_EQ(lightning.Inks(lightning.DefaultSettings()), (std::vector<TAlphaColor>{0xFFFFFFFFu, 0xFF8FD0FFu}));
}

TEST_F(WaterEffects, FlowingWaterFillsTheAreaOrTheShape)
{
    const TEffect& water = *FindEffect("flowing-water");
    TEffectSettings s = water.DefaultSettings();
    auto whole = BlankInput(water, s, 12, 9, FPalette);
    EXPECT_EQ(CountPainted(RenderFrame(water, *whole, 3)->Paint()), 12 * 9);
    s.Values[2] = 1;
    auto onShape = BlankInput(water, s, 12, 9, FPalette);
    EXPECT_EQ(CountPainted(RenderFrame(water, *onShape, 3)->Paint()), 0);
    // On a shape only the shape's pixels take water.
    auto shaped = SourceInput(water, s, {"......", ".1111.", ".1111.", "......"}, FPalette);
    auto out = RenderFrame(water, *shaped);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(out->Paint().GetPixel(x, y) != 0, shaped->InShape(x, y));
}

TEST_F(WaterEffects, FlowingWaterStripesTravelAlongTheFlow)
{
    const TEffect& water = *FindEffect("flowing-water");
    TEffectSettings s = water.DefaultSettings();
    s.Values[0] = static_cast<int32_t>(TLightDirection::East);
    s.Values[3] = 2;   // two tones: everything is tone 0 apart from the stripes
    s.Values[4] = 1;   // one lane per row
    s.Values[6] = 0;   // no foam
    s.Values[7] = 0;   // no ripples
    s.Values[1] = 2;   // 2 px per frame over 8 frames: period 16 >= 2 * 6
    const int32_t w = 40;
    auto input = BlankInput(water, s, w, 6, FPalette, {3, 5});
    const uint8_t stripe = input->Ink[1];
    const uint8_t still = input->Ink[0];
    ASSERT_NE(stripe, still);
    auto f0 = RenderFrame(water, *input, 0);
    auto f1 = RenderFrame(water, *input, 1);
    for (int32_t y = 0; y < 6; ++y) {
        // Each lane carries one stripe of 6 pixels per period of 16.
        for (int32_t x = 0; x + 16 < w; ++x)
            EXPECT_EQ(f0->Paint().GetPixel(x, y), f0->Paint().GetPixel(x + 16, y));
        int32_t inStripe = 0;
        for (int32_t x = 0; x < 16; ++x) {
            const uint8_t v = f0->Paint().GetPixel(x, y);
            EXPECT_TRUE(v == stripe || v == still);
            inStripe += v == stripe;
        }
        EXPECT_EQ(inStripe, 6);
        // The next frame is this one moved two pixels east.
        for (int32_t x = 0; x + 2 < w; ++x) EXPECT_EQ(f1->Paint().GetPixel(x + 2, y), f0->Paint().GetPixel(x, y));
    }
    // The loop closes: frame F shows frame 0 again.
    EXPECT_TRUE(SamePixels(RenderFrame(water, *input, 8)->Paint(), f0->Paint()));
}

TEST_F(WaterEffects, FlowingWaterToneAndFoamEdgeCases)
{
    const TEffect& water = *FindEffect("flowing-water");
    TEffectSettings s = water.DefaultSettings();
    s.Values[3] = 4;
    s.Values[6] = 0;
    auto input = BlankInput(water, s, 24, 24, FPalette);
    ASSERT_EQ(input->Ink.size(), 5u);
    // With four tones the third ramp colour is an ink that no pixel takes.
    for (int32_t frame = 0; frame < 8; ++frame) {
        auto out = RenderFrame(water, *input, frame);
        EXPECT_EQ(CountIndex(out->Paint(), input->Ink[2]), 0);
        EXPECT_GT(CountIndex(out->Paint(), input->Ink[3]), 0);
    }
    // Foam whose ink could not be placed leaves its pixels empty instead of colouring them as
    // water; every border pixel of the zone counts as an edge.
    s.Values[6] = 1;
    s.Values[3] = 3;
    auto foamy = BlankInput(water, s, 8, 8, FPalette, {1, 2});
    foamy->Ink[3] = 0;
    auto out = RenderFrame(water, *foamy, 2);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool border = x == 0 || y == 0 || x == 7 || y == 7;
            const bool foamHere = border && (Bayer4(1 + x, 2 + y) + 10) % 16 < 10;
            EXPECT_EQ(out->Paint().GetPixel(x, y) == 0, foamHere) << x << "," << y;
        }
}

TEST_F(WaterEffects, FountainArcsDropsAndLanding)
{
    const TEffect& fountain = *FindEffect("fountain");
    TEffectSettings s = fountain.DefaultSettings();
    s.Values[2] = 0; // no arc: a straight jet
    s.Values[7] = 0;
    s.Values[8] = 0;
    s.Points[0] = {1, 5};
    s.Points[1] = {18, 5};
    auto input = BlankInput(fountain, s, 20, 11, FPalette);
    auto straight = RenderFrame(fountain, *input, 0);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 20; ++x)
            EXPECT_EQ(straight->Paint().GetPixel(x, y) != 0, y == 5 && x >= 1 && x <= 18) << x << "," << y;
    // One jet lands exactly on the landing point.
    EXPECT_NE(straight->Paint().GetPixel(18, 5), 0);

    // In drops with thickness 3 the skipped samples leave gaps through all three rows.
    s.Values[5] = 3;
    s.Values[6] = 1;
    auto drops = BlankInput(fountain, s, 20, 11, FPalette);
    for (int32_t frame = 0; frame < 8; ++frame) {
        auto out = RenderFrame(fountain, *drops, frame);
        int32_t gaps = 0;
        for (int32_t x = 1; x <= 18; ++x) {
            const bool painted = out->Paint().GetPixel(x, 5) != 0;
            EXPECT_EQ(out->Paint().GetPixel(x, 4) != 0, painted);
            EXPECT_EQ(out->Paint().GetPixel(x, 6), painted ? drops->Ink[0] : 0);
            gaps += painted ? 0 : 1;
        }
        EXPECT_GT(gaps, 0);
    }

    // An arc rises above the straight line, and the rings and the splash only add pixels near the
    // landing point.
    s = fountain.DefaultSettings();
    s.Points[0] = {2, 10};
    s.Points[1] = {17, 10};
    auto arc = BlankInput(fountain, s, 20, 14, FPalette);
    auto arcOut = RenderFrame(fountain, *arc, 1);
    EXPECT_NE(arcOut->Paint().GetPixel(10, 2), 0); // the arc's top, 8 px above the line
    EXPECT_EQ(arcOut->Paint().GetPixel(10, 10), 0);
    // Several jets spread their landings around the landing point.
    s.Values[3] = 3;
    s.Values[7] = 0;
    s.Values[8] = 0;
    s.Values[2] = 0;
    auto jets = BlankInput(fountain, s, 26, 14, FPalette);
    auto jetsOut = RenderFrame(fountain, *jets, 0);
    EXPECT_NE(jetsOut->Paint().GetPixel(12, 10), 0);
    EXPECT_NE(jetsOut->Paint().GetPixel(17, 10), 0);
    EXPECT_NE(jetsOut->Paint().GetPixel(22, 10), 0);
}

TEST_F(WaterEffects, LightningStrikesInPairsOfFrames)
{
    const TEffect& lightning = *FindEffect("lightning");
    TEffectSettings s = lightning.DefaultSettings();
    s.Points[0] = {4, 0};
    s.Points[1] = {12, 15};
    auto input = BlankInput(lightning, s, 20, 16, FPalette);
    std::vector<std::unique_ptr<TEffectOutput>> frames;
    for (int32_t f = 0; f < 8; ++f) frames.push_back(RenderFrame(lightning, *input, f));
    for (int32_t f = 0; f < 8; ++f) EXPECT_EQ(CountPainted(frames[size_t(f)]->Paint()) > 0, f < 4) << f;
    EXPECT_EQ(CountPainted(RenderFrame(lightning, *input, -1)->Paint()), 0);
    // The faded frame has no glow, fewer pixels and its core inside the full strike's.
    EXPECT_GT(CountIndex(frames[0]->Paint(), input->Ink[1]), 0);
    EXPECT_EQ(CountIndex(frames[1]->Paint(), input->Ink[1]), 0);
    // Each strike of a new shape differs; without it they repeat.
    EXPECT_FALSE(SamePixels(frames[0]->Paint(), frames[2]->Paint()));
    s.Values[8] = 0;
    auto same = BlankInput(lightning, s, 20, 16, FPalette);
    EXPECT_TRUE(SamePixels(RenderFrame(lightning, *same, 0)->Paint(), RenderFrame(lightning, *same, 2)->Paint()));
    // The bolt touches both ends.
    EXPECT_EQ(frames[0]->Paint().GetPixel(4, 0), input->Ink[0]);
    EXPECT_EQ(frames[0]->Paint().GetPixel(12, 15), input->Ink[0]);

    // One branch on the full frame, none on the faded one (half of one rounds down to none).
    s = lightning.DefaultSettings();
    s.Values[3] = 1;
    s.Values[6] = 0;
    s.Points[0] = {2, 8};
    s.Points[1] = {17, 8};
    auto one = BlankInput(lightning, s, 20, 16, FPalette);
    s.Values[3] = 0;
    auto none = BlankInput(lightning, s, 20, 16, FPalette);
    EXPECT_TRUE(SamePixels(RenderFrame(lightning, *one, 1)->Paint(), RenderFrame(lightning, *none, 1)->Paint()));
    EXPECT_GT(CountPainted(RenderFrame(lightning, *one, 0)->Paint()),
              CountPainted(RenderFrame(lightning, *none, 0)->Paint()));
    // A thicker core thins by one pixel on the faded frame.
    s.Values[5] = 2;
    auto thick = BlankInput(lightning, s, 20, 16, FPalette);
    EXPECT_TRUE(SamePixels(RenderFrame(lightning, *thick, 1)->Paint(), RenderFrame(lightning, *none, 1)->Paint()));
    EXPECT_GT(CountPainted(RenderFrame(lightning, *thick, 0)->Paint()),
              CountPainted(RenderFrame(lightning, *none, 0)->Paint()));
}

TEST_F(WaterEffects, LightningOnOnePixelAndItsFlash)
{
    const TEffect& lightning = *FindEffect("lightning");
    TEffectSettings s = lightning.DefaultSettings();
    s.Points[0] = {6, 6};
    s.Points[1] = {6, 6};
    s.Values[5] = 3;
    s.Values[6] = 0;
    auto stamp = BlankInput(lightning, s, 12, 12, FPalette);
    auto out = RenderFrame(lightning, *stamp, 0);
    EXPECT_EQ(CountPainted(out->Paint()), 9);
    for (int32_t y = 5; y <= 7; ++y)
        for (int32_t x = 5; x <= 7; ++x) EXPECT_EQ(out->Paint().GetPixel(x, y), stamp->Ink[0]);
    s.Values[5] = 1;
    auto dot = BlankInput(lightning, s, 12, 12, FPalette);
    EXPECT_EQ(CountPainted(RenderFrame(lightning, *dot, 0)->Paint()), 1);

    // The flash lights the shape's pixels the bolt leaves free, on full frames only.
    s = lightning.DefaultSettings();
    s.Values[9] = 1;
    s.Values[3] = 0;
    s.Values[6] = 0;
    s.Points[0] = {0, 0};
    s.Points[1] = {0, 1};
    auto lit = SourceInput(lightning, s, {"......", "......", "..11..", "..11..", "......"}, FPalette);
    auto flash = RenderFrame(lightning, *lit, 0);
    const uint8_t expected =
        NearestPaletteIndex(FPalette, LerpColor(FPalette.DisplayColor(1), 0xFF8FD0FFu, 0.45));
    ASSERT_NE(expected, 1);
    EXPECT_EQ(flash->Paint().GetPixel(2, 2), expected);
    EXPECT_EQ(flash->Paint().GetPixel(3, 3), expected);
    EXPECT_EQ(RenderFrame(lightning, *lit, 1)->Paint().GetPixel(2, 2), 0);
}

} // namespace
} // namespace qm
