/*
 * Tests the Light family's helpers: direction names, tone picking, pulse curves, outside and edge
 * masks, outline stripping and sparkle drawing. It then tests the glow, sparkle, sparkle-anim,
 * rim-light, highlights and pulse effects. The LightEffects fixture registers the built-ins and
 * gives a three-grey palette. It turns text rows into a source buffer and wraps that, with a zone,
 * into a TEffectInput whose settings are normalized and whose inks map to palette indices. It then
 * renders one frame into a fresh output of the same size. Assertions read the result through
 * InShape, Distance and the Ink indices, with settings changed by position.
 */
#include "effects/UEffectsLight.h"

#include <set>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using test::MaskFromRows;

// A palette of black (1), mid grey (2), light grey (3) and the inks appended after them.
class LightEffects : public ::testing::Test {
protected:
    // Registration makes FindEffect work. The three greys take indices 1 to 3, so inks mapped
    // later come after them.
    void SetUp() override
    {
        RegisterBuiltinEffects();
        FPalette.Add(0xFF000000u, "");
        FPalette.Add(0xFF808080u, "");
        FPalette.Add(0xFFC0C0C0u, "");
    }

    // An input over source rows where '#' is index 2, 'o' index 1 (black), '+' index 3.
    std::unique_ptr<TEffectInput> Input(const TEffect& AEffect, const TEffectSettings& ASettings,
                                        const std::vector<std::string>& ARows, const TRect* AZone = nullptr)
    {
        // The source is sized by the first row's length and the row count; characters other than
        // '#', 'o' and '+' become 0.
        auto source = TPixelBuffer::Create(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
        for (size_t y = 0; y < ARows.size(); ++y)
            for (size_t x = 0; x < ARows[y].size(); ++x) {
                const char c = ARows[y][x];
                source->SetPixel(int32_t(x), int32_t(y), c == '#' ? 2 : c == 'o' ? 1 : c == '+' ? 3 : 0);
            }
        // An area buffer of the same size, filled with 1, is handed to the input along with the
        // source.
        auto area = TPixelBuffer::Create(source->Width(), source->Height());
        area->Clear(1);
        // Without a zone, the input starts at (0, 0). The glow veil test uses a zone at (5, 2) and
        // reads that origin as an offset on the Bayer pattern.
        const TRect zone = AZone ? *AZone : TRect::FromSize(0, 0, source->Width(), source->Height());
        auto input = std::make_unique<TEffectInput>(zone, std::move(area), std::move(source), FPalette, false);
        // Inks are computed from the normalized settings, so they agree with what Render reads.
        input->Settings = AEffect.Normalized(ASettings);
        input->Ink = ColorsToPaletteIndices(FPalette, AEffect.Inks(input->Settings), true);
        return input;
    }
    // Each call renders into a fresh, empty output, so nothing carries over between frames.
    static std::unique_ptr<TEffectOutput> Render(const TEffect& AEffect, const TEffectInput& AInput, int32_t AFrame = 0)
    {
        auto output = std::make_unique<TEffectOutput>(AInput.Width(), AInput.Height());
        AEffect.Render(AInput, AFrame, *output);
        return output;
    }
    static int32_t Count(const TPixelBuffer& ABuffer, uint8_t AIndex)
    {
        int32_t n = 0;
        for (size_t i = 0; i < ABuffer.ByteSize(); ++i) n += ABuffer.Data()[i] == AIndex ? 1 : 0;
        return n;
    }
    // Counts every non-zero byte.
    static int32_t CountSet(const TPixelBuffer& ABuffer) { return static_cast<int32_t>(ABuffer.ByteSize()) - Count(ABuffer, 0); }

    TPalette FPalette;
};

// A 4 x 4 block at columns 3 to 6 and rows 3 to 6 of a 10 x 10 zone.
const std::vector<std::string> kBox = {
    "..........", "..........", "..........", "...####...", "...####...",
    "...####...", "...####...", "..........", "..........", ".........."};

TEST(LightHelpers, DirectionNamesToneIndexAndCurves)
{
    EXPECT_EQ(LightDirectionNames().size(), 8u);
    EXPECT_EQ(LightDirectionNames()[7], "Nord-ovest");
    // With third argument 1: 0.1 × 4 tones gives 0, 1.0 × 3 gives 3, and 2.0 is capped at 3. With
    // 2: the small positive 0.01 already gives the top tone 3, and a negative value gives 0.
    EXPECT_EQ(ToneIndex(0.1, 4, 1, 0, 0), 0);
    EXPECT_EQ(ToneIndex(1.0, 3, 1, 0, 0), 3);
    EXPECT_EQ(ToneIndex(2.0, 3, 1, 0, 0), 3);
    EXPECT_EQ(ToneIndex(0.01, 3, 2, 0, 0), 3);
    EXPECT_EQ(ToneIndex(-0.5, 3, 2, 0, 0), 0);
    // Dithered: Bayer 0 at (0, 0) and 15 at (0, 3): floor(0.5 * 2 + 0.5 + b / 16 - 0.47).
    EXPECT_EQ(ToneIndex(0.5, 2, 0, 0, 0), 1);
    EXPECT_EQ(ToneIndex(0.5, 2, 0, 0, 3), 1);
    EXPECT_EQ(ToneIndex(0.25, 2, 0, 0, 0), 0);
    EXPECT_EQ(ToneIndex(0.25, 2, 0, 0, 3), 1);
    // PulseCurve with first argument 2 returns its input; with 0 it maps 0.5 to 1 and 0 to 0; with
    // 1 it already reaches 1 at 0.18.
    EXPECT_DOUBLE_EQ(PulseCurve(2, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(PulseCurve(0, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(PulseCurve(0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(PulseCurve(1, 0.18), 1.0);
}

TEST(LightHelpers, OutsideMaskAndEdges)
{
    auto ring = MaskFromRows({".....", ".###.", ".#.#.", ".###.", "....."});
    // The corner is outside, while the enclosed hole at (2, 2) and the shape pixel (1, 1) are not,
    // so only empty pixels reachable from the border are marked.
    auto out = OutsideMask(*ring);
    EXPECT_EQ(out->GetPixel(0, 0), 1);
    EXPECT_EQ(out->GetPixel(2, 2), 0); // the enclosed hole
    EXPECT_EQ(out->GetPixel(1, 1), 0);
    // A shape pixel next to an empty one, or on the buffer border as (0, 1) of the full square
    // shows, is an edge; the empty corner and the full square's centre are not.
    EXPECT_TRUE(IsShapeEdge(*ring, 1, 1));
    EXPECT_FALSE(IsShapeEdge(*ring, 0, 0));
    auto full = MaskFromRows({"###", "###", "###"});
    EXPECT_TRUE(IsShapeEdge(*full, 0, 1));
    EXPECT_FALSE(IsShapeEdge(*full, 1, 1));
}

TEST_F(LightEffects, ShapeInsideOutlineDropsADarkOutline)
{
    const TEffect& rim = *FindEffect("rim-light");
    auto outlined = Input(rim, rim.DefaultSettings(), {"......", ".oooo.", ".o##o.", ".o##o.", ".oooo.", "......"});
    // The black ring is dropped, leaving the four inner pixels marked 1.
    auto body = ShapeInsideOutline(*outlined);
    EXPECT_EQ(CountSet(*body), 4);
    EXPECT_EQ(body->GetPixel(2, 2), 1);
    // No dark edge: unchanged; only outline: the shape comes back whole.
    auto plain = Input(rim, rim.DefaultSettings(), kBox);
    // kBox has no dark ring, so all 16 pixels come back; a shape made only of black 'o' pixels
    // comes back whole, 6 pixels.
    EXPECT_EQ(CountSet(*ShapeInsideOutline(*plain)), 16);
    auto onlyOutline = Input(rim, rim.DefaultSettings(), {"ooo", "ooo"});
    EXPECT_EQ(CountSet(*ShapeInsideOutline(*onlyOutline)), 6);
}

TEST_F(LightEffects, GlowToneEdgeCases)
{
    const TEffect& glow = *FindEffect("glow");
    TEffectSettings s = glow.DefaultSettings();
    // Solid glow of radius 2 with two tones: every pixel outside the box within distance 2 (with a
    // small tolerance) takes Ink[1], and all others, the box included, stay 0.
    s.Values[1] = 2;      // tones
    s.Values[3] = 2;      // solid
    s.Values[0] = 2;      // radius
    auto input = Input(glow, s, kBox);
    auto output = Render(glow, *input);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool near = !input->InShape(x, y) && input->Distance(x, y) <= 2.01f;
            EXPECT_EQ(output->Paint().GetPixel(x, y), near ? input->Ink[1] : 0) << x << "," << y;
        }

    // At 10 % intensity, banded glow paints nothing for any tone count from 2 to 4.
    s.Values[2] = 10; // intensity 10 %
    s.Values[3] = 1;  // banded
    for (int32_t tones = 2; tones <= 4; ++tones) {
        s.Values[1] = tones;
        EXPECT_TRUE(Render(glow, *Input(glow, s, kBox))->Paint().IsEmpty());
    }
    s.Values[4] = 1; // veil: the shape pixels whose Bayer threshold is below 4
    // The zone starts at (5, 2), so the veil's Bayer threshold is tested at x + 5, y + 2: the
    // pattern follows the zone's origin, not the input's own (0, 0).
    const TRect zone{5, 2, 15, 12};
    auto veiled = Input(glow, s, kBox, &zone);
    auto veil = Render(glow, *veiled);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool expected = veiled->InShape(x, y) && Bayer4(x + 5, y + 2) < 4;
            EXPECT_EQ(veil->Paint().GetPixel(x, y) != 0, expected) << x << "," << y;
        }
    // With no shape, nothing is veiled.
    EXPECT_TRUE(Render(glow, *Input(glow, s, {"....", "...."}))->Paint().IsEmpty());
}

TEST_F(LightEffects, SparkleShapesAndPlacement)
{
    const TEffect& sparkle = *FindEffect("sparkle");
    TEffectSettings s = sparkle.DefaultSettings();
    auto input = Input(sparkle, s, std::vector<std::string>(9, "........."));
    const uint8_t core = input->Ink[0];
    const uint8_t ray = input->Ink[1];
    TEffectOutput cross(9, 9);
    // A cross of size 3 at (4, 4) has 1 + 4 × 3 = 13 pixels: core colour at the centre and next to
    // it, ray colour at (6, 4) and at the arm tip (4, 1).
    DrawSparkle(*input, cross, 4, 4, 3, 0, core, ray);
    EXPECT_EQ(CountSet(cross.Paint()), 13);
    EXPECT_EQ(cross.Paint().GetPixel(4, 4), core);
    EXPECT_EQ(cross.Paint().GetPixel(5, 4), core);
    EXPECT_EQ(cross.Paint().GetPixel(6, 4), ray);
    EXPECT_EQ(cross.Paint().GetPixel(4, 1), ray);
    TEffectOutput diamond(9, 9);
    // Shape 3 of size 3 gives 2 × 9 + 2 × 3 + 1 = 25 pixels, five of them core.
    DrawSparkle(*input, diamond, 4, 4, 3, 3, core, ray);
    EXPECT_EQ(CountSet(diamond.Paint()), 25);
    EXPECT_EQ(Count(diamond.Paint(), core), 5);
    TEffectOutput dot(9, 9);
    // Shape 1 of size 0 leaves one ray-colour pixel; shape 2 of size 4 gives 25.
    DrawSparkle(*input, dot, 4, 4, 0, 1, core, ray);
    EXPECT_EQ(CountSet(dot.Paint()), 1);
    EXPECT_EQ(dot.Paint().GetPixel(4, 4), ray);
    TEffectOutput star(9, 9);
    DrawSparkle(*input, star, 4, 4, 4, 2, core, ray);
    EXPECT_EQ(CountSet(star.Paint()), 1 + 16 + 8);

    // Anywhere in the zone, on an empty layer; the seed decides where.
    s.Values[4] = 2;
    // Placement 2 with count 5 and both size bounds 0 gives five one-pixel sparkles on an empty
    // layer; the same seed repeats them and seed 2 moves them.
    s.Values[0] = 5;
    s.Values[1] = s.Values[2] = 0;
    const std::vector<std::string> empty(20, "....................");
    auto first = Render(sparkle, *Input(sparkle, s, empty));
    EXPECT_EQ(CountSet(first->Paint()), 5);
    EXPECT_TRUE(first->Paint().SameAs(&Render(sparkle, *Input(sparkle, s, empty))->Paint()));
    s.Seed = 2;
    EXPECT_FALSE(first->Paint().SameAs(&Render(sparkle, *Input(sparkle, s, empty))->Paint()));

    // One colour: every shape pixel passes the lightness threshold; a 3 x 3 shape takes one star.
    s.Values[4] = 1;
    // Placement 1 with count 64 and Values[5] set to 4 still gives a 3 x 3 block a single
    // one-pixel sparkle.
    s.Values[0] = 64;
    s.Values[5] = 4;
    auto small = Render(sparkle, *Input(sparkle, s, {".......", "..###..", "..###..", "..###..", "......."}));
    EXPECT_EQ(CountSet(small->Paint()), 1);
    // Placement 0 on a zone with no shape leaves it blank.
    s.Values[4] = 0;
    EXPECT_TRUE(Render(sparkle, *Input(sparkle, s, {"....", "...."}))->Paint().IsEmpty());

    // Sizes between the two bounds, whichever is larger.
    s.Values[1] = 5;
    // Bounds 5 and 2 come in reversed order; diamonds of sizes 2 to 5 give 13, 25, 41 and 61
    // pixels.
    s.Values[2] = 2;
    s.Values[3] = 3; // diamonds: 2 n^2 + 2 n + 1 pixels
    s.Values[4] = 2;
    s.Values[0] = 1;
    s.Values[4] = 0;
    // A lone shape pixel at the middle of 21 x 21, so a size-5 diamond fits whole.
    std::vector<std::string> single(21, std::string(21, '.'));
    single[10][10] = '#';
    std::set<int32_t> sizes;
    // Forty seeds must produce only these four sizes, and every one of them.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        s.Seed = seed;
        const int32_t n = CountSet(Render(sparkle, *Input(sparkle, s, single))->Paint());
        EXPECT_TRUE(n == 13 || n == 25 || n == 41 || n == 61) << n;
        sizes.insert(n);
    }
    EXPECT_EQ(sizes.size(), 4u);
}

TEST_F(LightEffects, AnimatedSparklesLightUpInTurn)
{
    const TEffect& anim = *FindEffect("sparkle-anim");
    // Defaults pinned at a duration of 80 and 8 frames.
    EXPECT_EQ(anim.DefaultDuration(), 80);
    EXPECT_EQ(anim.DefaultFrames(), 8);
    TEffectSettings s = anim.DefaultSettings();
    s.Values[0] = 4;   // count
    s.Values[4] = 2;   // anywhere
    s.Values[5] = 6;
    s.Values[8] = 32;  // life: lit on every frame
    s.Frames = 8;
    const std::vector<std::string> empty(24, std::string(24, '.'));
    auto input = Input(anim, s, empty);
    // Each of the eight frames shows at least one lit sparkle.
    for (int32_t f = 0; f < 8; ++f) EXPECT_FALSE(Render(anim, *input, f)->Paint().IsEmpty()) << f;

    // In sequence: 4 stars of life 1 over 8 frames light at frames 0, 2, 4, 6 in order of x + y.
    s.Values[8] = 2;
    s.Values[9] = 1;
    s.Values[1] = s.Values[2] = 0; // one pixel each
    // In sequence mode with one-pixel stars, each frame shows exactly one lit star. Only even
    // frames record its x + y, and the four sums must come out ascending.
    auto sequence = Input(anim, s, empty);
    std::vector<int32_t> sums;
    for (int32_t f = 0; f < 8; ++f) {
        auto out = Render(anim, *sequence, f);
        ASSERT_EQ(CountSet(out->Paint()), 1) << f; // one star lit at a time
        if (f % 2 != 0) continue;
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
                if (out->Paint().GetPixel(x, y) != 0) sums.push_back(x + y);
    }
    ASSERT_EQ(sums.size(), 4u);
    EXPECT_TRUE(std::is_sorted(sums.begin(), sums.end()));
}

TEST_F(LightEffects, RimLightFacesTheLight)
{
    const TEffect& rim = *FindEffect("rim-light");
    TEffectSettings s = rim.DefaultSettings();
    // Light from the north on a 5 x 4 ring.
    s.Values[0] = static_cast<int32_t>(TLightDirection::North);
    const std::vector<std::string> ring = {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."};
    auto out = Render(rim, *Input(rim, s, ring));
    // 37 zeros out of 42 pixels leave exactly five painted.
    EXPECT_EQ(Count(out->Paint(), 0) + 5, 42); // only the top row of five
    EXPECT_EQ(out->Paint().GetPixel(2, 4), 0);
    s.Values[3] = 1; // inner edges too: the bottom row faces the hole
    auto inner = Render(rim, *Input(rim, s, ring));
    EXPECT_NE(inner->Paint().GetPixel(2, 4), 0);
    // The corner (1, 4) belongs to the left column and stays unlit even with inner edges on.
    EXPECT_EQ(inner->Paint().GetPixel(1, 4), 0);

    // Touching the zone's top edge: lit there.
    auto edge = Render(rim, *Input(rim, s, {"###", "###", "..."}));
    // Row 0 is lit and row 1 below it is not.
    EXPECT_NE(edge->Paint().GetPixel(1, 0), 0);
    EXPECT_EQ(edge->Paint().GetPixel(1, 1), 0);

    // Shadow on the opposite side, never on a lit pixel.
    s.Values[2] = 1;
    auto shaded = Input(rim, s, kBox);
    // Shadow adds a second ink: the top row at (4, 3) takes Ink[0], the bottom row at (4, 6) takes
    // Ink[1], and the interior (4, 4) takes nothing.
    ASSERT_EQ(shaded->Ink.size(), 2u);
    auto both = Render(rim, *shaded);
    EXPECT_EQ(both->Paint().GetPixel(4, 3), shaded->Ink[0]);
    EXPECT_EQ(both->Paint().GetPixel(4, 6), shaded->Ink[1]);
    EXPECT_EQ(both->Paint().GetPixel(4, 4), 0);

    // Inside a dark outline the band lies just within it.
    s.Values[2] = 0;
    auto outlined = Render(rim, *Input(rim, s, {"......", ".oooo.", ".o##o.", ".o##o.", ".oooo.", "......"}));
    // The band sits on the first '#' row at (2, 2), below the black outline row 1, and does not
    // reach row 3.
    EXPECT_NE(outlined->Paint().GetPixel(2, 2), 0);
    EXPECT_EQ(outlined->Paint().GetPixel(2, 1), 0);
    EXPECT_EQ(outlined->Paint().GetPixel(2, 3), 0);
}

TEST_F(LightEffects, HighlightsStayOnTheBody)
{
    const TEffect& highlights = *FindEffect("highlights");
    TEffectSettings s = highlights.DefaultSettings();
    const std::vector<std::string> blob = {"............", "...######...", "..########..", "..########..",
                                           "..########..", "..########..", "...######...", "............"};
    // Each of the three shape values must paint something, and only on shape pixels.
    for (int32_t shape = 0; shape < 3; ++shape) {
        s.Values[3] = shape;
        auto input = Input(highlights, s, blob);
        auto out = Render(highlights, *input);
        EXPECT_GT(CountSet(out->Paint()), 0) << shape;
        for (int32_t y = 0; y < input->Height(); ++y)
            for (int32_t x = 0; x < input->Width(); ++x)
                if (out->Paint().GetPixel(x, y) != 0) {
                    EXPECT_TRUE(input->InShape(x, y));
                }
        // Light from the north-west: the highlights sit in the upper left half.
        for (int32_t y = 0; y < input->Height(); ++y)
            for (int32_t x = 0; x < input->Width(); ++x)
                if (out->Paint().GetPixel(x, y) != 0) {
                    // With light from the north-west, every highlight has x + y below 12, in the
                    // upper-left part of the 12 x 8 blob.
                    EXPECT_LT(x + y, 12) << shape;
                }
    }
    // With no shape, nothing is drawn.
    EXPECT_TRUE(Render(highlights, *Input(highlights, s, {"...", "..."}))->Paint().IsEmpty());
    // A point whose first empty pixel towards the light is an enclosed hole plots one pixel.
    s.Values[0] = static_cast<int32_t>(TLightDirection::West);
    s.Values[1] = 1;
    s.Values[2] = 3;
    // Light from the west over a 5 x 3 block with a one-pixel hole; at least one pixel must still
    // be plotted.
    auto holed = Input(highlights, s, {"#####", "##.##", "#####"});
    auto single = Render(highlights, *holed);
    EXPECT_GE(CountSet(single->Paint()), 1);
}

TEST_F(LightEffects, PulseBrightensAndGrows)
{
    const TEffect& pulse = *FindEffect("pulse");
    TEffectSettings s = pulse.DefaultSettings();
    s.Values[0] = 1; // only the shape brightens
    s.Frames = 8;
    auto input = Input(pulse, s, kBox);
    // Across all eight frames, painted pixels must stay inside the box.
    for (int32_t f = 0; f < 8; ++f) {
        auto out = Render(pulse, *input, f);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x)
                if (out->Paint().GetPixel(x, y) != 0) {
                    EXPECT_TRUE(input->InShape(x, y));
                }
    }
    EXPECT_EQ(Render(pulse, *input, 4)->Paint().GetPixel(4, 4), 3); // grey towards the light yellow: light grey

    // Sawtooth: frame 0 has strength 0, the halo of the minimum radius and no brightening.
    s.Values[0] = 2;
    // Values[4] set to 2 with halo radii 1 to 4: frame 0 paints no box pixel and nothing beyond
    // distance 1, and frame 7 paints more than frame 0.
    s.Values[4] = 2;
    s.Values[1] = 1;
    s.Values[2] = 4;
    auto saw = Input(pulse, s, kBox);
    auto first = Render(pulse, *saw, 0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            if (saw->InShape(x, y)) {
                    EXPECT_EQ(first->Paint().GetPixel(x, y), 0);
                }
            if (saw->Distance(x, y) > 1.01f) {
                    EXPECT_EQ(first->Paint().GetPixel(x, y), 0);
                }
        }
    EXPECT_GT(CountSet(Render(pulse, *saw, 7)->Paint()), CountSet(first->Paint()));

    // Equal radii keep the halo's size.
    s.Values[1] = s.Values[2] = 3;
    // Equal radii of 3 with Values[0] set to 0 must give frames 1 and 5 the same paint.
    s.Values[0] = 0;
    auto steady = Input(pulse, s, kBox);
    EXPECT_TRUE(Render(pulse, *steady, 1)->Paint().SameAs(&Render(pulse, *steady, 5)->Paint()));
}

} // namespace
} // namespace qm
