// The colour and signal family: parameters, inks, the colour cycle's ramp and the renderings of
// the six effects on small fixtures.

#include "effects/UEffectsUi.h"

#include <gtest/gtest.h>

#include "EffectParamTable.h"
#include "EffectTestSupport.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsSurface.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using namespace test;

// Greys from dark to light: 1 black, 2 dark, 3 mid, 4 light, 5 white; 6 a red.
class UiEffects : public ::testing::Test {
protected:
    // Each test of the fixture looks effects up by id through FindEffect, so registration has to
    // happen first. The palette is then filled so that insertion order gives the colours the
    // indices 1 to 6, and the digit strings of the fixtures refer to them by those numbers.
    void SetUp() override
    {
        RegisterBuiltinEffects();
        // The five greys go in first so that index order and luma order agree for 1 to 5. The red
        // is added last so it takes index 6 and stays outside that run.
        for (TAlphaColor c : {0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFC0C0C0u, 0xFFFFFFFFu, 0xFFC02020u})
            FPalette.Add(c, "");
    }
    // gtest builds a new fixture for each test, so changes one test makes to the palette do not
    // reach another.
    TPalette FPalette;
};

// Checks each effect's parameter table, the flags shared by the family and the inks each effect
// adds to the palette.
TEST_F(UiEffects, ParametersFlagsAndInks)
{
    const TEffect& cycle = *FindEffect("color-cycle");
    const TEffect& shine = *FindEffect("shine-sweep");
    const TEffect& bubbles = *FindEffect("bubbles");
    const TEffect& drip = *FindEffect("drip");
    const TEffect& emote = *FindEffect("emote");
    const TEffect& outline = *FindEffect("outline-anim");
    // The rows are compared in order, and the tests below index s.Values, s.Colors and s.Points by
    // a row's position in the table. For shine, Values[2] is "mode" and Values[5] is "repeats".
    // For emote, Colors[4] is "color". Reordering rows would silently change what those indices
    // mean.
    ExpectParams(cycle, {IntRow("group", "Gruppo della palette (0 = automatico)", 0, 32, 0),
                         ChoiceRow("direction", "Verso", {"Verso i chiari", "Verso gli scuri"}, 0),
                         IntRow("step", "Passo per frame", 1, 4, 1),
                         IntRow("from", "Dal colore n.", 1, 64, 1),
                         IntRow("to", "Al colore n. (0 = l'ultimo)", 0, 64, 0)});
    ExpectParams(shine, {IntRow("angle", "Angolo (gradi)", 0, 180, 60),
                         IntRow("width", "Larghezza della banda (px)", 1, 8, 2),
                         ChoiceRow("mode", "Luce", {"Colore scelto", "Schiarimento lungo la rampa"}, 0),
                         ColorRow("color", "Colore della luce", 0xFFFFFFFFu),
                         IntRow("pass", "Passaggio (frame)", 2, 32, 6),
                         IntRow("repeats", "Passaggi per ciclo", 1, 3, 1)});
    ExpectParams(bubbles, {BoolRow("fromZone", "Da tutta la base della zona", false),
                           PointRow("origin", "Origine", TEffectAnchor::ShapeTop),
                           IntRow("count", "Numero", 1, 30, 6),
                           IntRow("size", "Misura (px)", 1, 3, 2),
                           IntRow("speed", "Velocità (px per frame)", 1, 4, 1),
                           IntRow("sway", "Oscillazione (px)", 0, 3, 1),
                           ColorRow("rim", "Colore del bordo", 0xFF9FD8F0u),
                           ColorRow("shine", "Colore del riflesso", 0xFFFFFFFFu)});
    ExpectParams(drip, {IntRow("count", "Punti di caduta", 1, 6, 2),
                        IntRow("distance", "Distanza di caduta (px)", 4, 32, 10),
                        ColorRow("color", "Colore delle gocce", 0xFF5FA8E0u),
                        ColorRow("shine", "Colore del riflesso", 0xFFE0F4FFu)});
    ExpectParams(emote, {ChoiceRow("kind", "Tipo", {"Cuori", "Zzz", "Punto esclamativo", "Goccia di sudore"}, 0),
                         ChoiceRow("scale", "Misura", {"1×", "2×"}, 0),
                         PointRow("point", "Posizione", TEffectAnchor::ShapeTop),
                         BoolRow("customColor", "Colore diverso", false),
                         ColorRow("color", "Colore", 0xFFE8455Au, "customColor"),
                         ColorRow("outline", "Colore del contorno", 0xFF1A1C2Cu)});
    ExpectParams(outline, {ChoiceRow("kind", "Tipo", {"Pulsante", "Tratteggio che scorre"}, 0),
                           IntRow("width", "Spessore (px)", 1, 2, 1),
                           IntRow("speed", "Velocità", 1, 4, 1),
                           ColorRow("color1", "Primo colore", 0xFFFFF27Au),
                           ColorRow("color2", "Secondo colore", 0xFFE8455Au)});

    // One expectation row per effect. The Takes column is checked against both MovesContent and
    // TakesPixels, so color-cycle is the only one expected to lift source pixels and repaint them.
    const struct {
        const TEffect* Effect;
        std::string Name;
        bool Takes;
        bool NeedsShape;
        int32_t Frames;
        int32_t Duration;
    } flags[] = {{&cycle, "Ciclo di colori", true, true, 6, 100},  {&shine, "Luccichio che attraversa", false, true, 12, 60},
                 {&bubbles, "Bolle", false, false, 16, 100},      {&drip, "Gocciolamento", false, true, 12, 70},
                 {&emote, "Emote", false, false, 8, 120},         {&outline, "Contorno animato", false, true, 8, 90}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.Effect->Id());
        EXPECT_EQ(f.Effect->Name(), f.Name);
        EXPECT_EQ(f.Effect->Family(), TEffectFamily::Ui);
        EXPECT_TRUE(f.Effect->Animated());
        EXPECT_TRUE(f.Effect->Cyclic());
        EXPECT_EQ(f.Effect->MovesContent(), f.Takes);
        // TakesPixels is evaluated on the default settings and has to agree with the static
        // MovesContent answer.
        EXPECT_EQ(f.Effect->TakesPixels(f.Effect->DefaultSettings()), f.Takes);
        EXPECT_EQ(f.Effect->NeedsShape(), f.NeedsShape);
        EXPECT_FALSE(f.Effect->PlaceBelow());
        EXPECT_EQ(f.Effect->DefaultFrames(), f.Frames);
        EXPECT_EQ(f.Effect->DefaultDuration(), f.Duration);
    }

    // The colour cycle only reuses palette entries already in the shape, so it contributes no
    // inks.
    EXPECT_TRUE(cycle.Inks(cycle.DefaultSettings()).empty());
    // With mode 0 (chosen colour) the shine's light colour is its only ink. Setting mode to 1
    // switches to lightening along the ramp, which draws from existing palette entries and adds
    // nothing.
    TEffectSettings s = shine.DefaultSettings();
    EXPECT_EQ(shine.Inks(s), std::vector<TAlphaColor>{0xFFFFFFFFu});
    s.Values[2] = 1;
    EXPECT_TRUE(shine.Inks(s).empty());
    EXPECT_EQ(bubbles.Inks(bubbles.DefaultSettings()), (std::vector<TAlphaColor>{0xFF9FD8F0u, 0xFFFFFFFFu}));
    EXPECT_EQ(drip.Inks(drip.DefaultSettings()), (std::vector<TAlphaColor>{0xFF5FA8E0u, 0xFFE0F4FFu}));
    EXPECT_EQ(outline.Inks(outline.DefaultSettings()), (std::vector<TAlphaColor>{0xFFFFF27Au, 0xFFE8455Au}));
    // The emote inks are the kind's fill, then the outline colour, then white. The fills array
    // follows the order of the "kind" choice row.
    s = emote.DefaultSettings();
    const TAlphaColor fills[] = {0xFFE8455Au, 0xFFE8EEF6u, 0xFFF2D24Eu, 0xFF7FC8FFu};
    for (int32_t kind = 0; kind < 4; ++kind) {
        s.Values[0] = kind;
        EXPECT_EQ(emote.Inks(s), (std::vector<TAlphaColor>{fills[kind], 0xFF1A1C2Cu, 0xFFFFFFFFu}));
    }
    // Turning customColor on makes the colour row's value replace the fill in the first ink slot.
    s.Values[3] = 1;
    s.Colors[4] = 0xFF123456u;
    EXPECT_EQ(emote.Inks(s)[0], 0xFF123456u);
}

// CycleRamp takes the group, from and to settings in the same order as the first, fourth and fifth
// rows of the cycle's table. from and to are 1-based positions in the ramp after the darkest
// colour is dropped.
TEST_F(UiEffects, CycleRampFromGroupsOrTheShapesColours)
{
    const TEffect& cycle = *FindEffect("color-cycle");
    const TEffectSettings s = cycle.DefaultSettings();
    // Out of index order on purpose: the ramp is sorted by luma, the darkest dropped.
    auto three = SourceInput(cycle, s, {"4231", "4231"}, FPalette);
    EXPECT_EQ(CycleRamp(*three, 0, 1, 0), (std::vector<uint8_t>{2, 3, 4}));
    EXPECT_EQ(CycleRamp(*three, 0, 2, 2), (std::vector<uint8_t>{3}));
    EXPECT_EQ(CycleRamp(*three, 0, 64, 0), (std::vector<uint8_t>{4})); // from beyond the end: the last
    EXPECT_EQ(CycleRamp(*three, 0, 2, 1), (std::vector<uint8_t>{3}));  // to before from: from alone
    // Here the result keeps both colours of a two-colour shape, so no darkest entry is removed in
    // this case.
    auto two = SourceInput(cycle, s, {"42"}, FPalette);
    EXPECT_EQ(CycleRamp(*two, 0, 1, 0), (std::vector<uint8_t>{2, 4}));
    // The reference weights in the script sum to 1, so white reaches 255 there as well.
    EXPECT_DOUBLE_EQ(RampLuma(0xFFFFFFFFu), 255.0);
    // An index beyond the palette is no colour of the ramp.
    auto beyond = SourceInput(cycle, s, {"9"}, FPalette);
    EXPECT_TRUE(CycleRamp(*beyond, 0, 1, 0).empty());

    // Groups: automatic picks the group most pixels belong to; a number above the group count
    // falls back to the shape's colours.
    TPalette grouped;
    // The groups are added on a copy of the fixture palette, which leaves FPalette ungrouped for
    // the other checks.
    grouped.Assign(FPalette);
    grouped.AddGroup("a", {6, 1});
    grouped.AddGroup("b", {5, 3, 2});
    // Pixels 2, 2, 3 and 6: three of them belong to group b and one to group a. Automatic picks b
    // and returns it in its listed order, 5, 3, 2, with nothing dropped.
    auto mixed = SourceInput(cycle, s, {"2236"}, grouped);
    EXPECT_EQ(CycleRamp(*mixed, 0, 1, 0), (std::vector<uint8_t>{5, 3, 2}));
    EXPECT_EQ(CycleRamp(*mixed, 1, 1, 0), (std::vector<uint8_t>{6, 1}));
    // Group 3 exceeds the two groups, so the shape's colours 2, 3 and 6 are used. Their luma is 64
    // for 2, about 66 for the red and 128 for 3. Dropping 2 leaves {6, 3}.
    EXPECT_EQ(CycleRamp(*mixed, 3, 1, 0), (std::vector<uint8_t>{6, 3})); // the red is darker than the mid grey
    // One pixel in each group: the tie resolves to group a, the group added first.
    auto tie = SourceInput(cycle, s, {"62"}, grouped);
    EXPECT_EQ(CycleRamp(*tie, 0, 1, 0), (std::vector<uint8_t>{6, 1}));
    // Index 4 is in no group, so the shape's single colour is returned on its own.
    auto none = SourceInput(cycle, s, {"44"}, grouped);
    EXPECT_EQ(CycleRamp(*none, 0, 1, 0), (std::vector<uint8_t>{4}));
}

// Cross-checks the luma sort of the shape's colours against an independent sort run in a Python
// script.
TEST(UiRamp, ShapeColoursSortLikeAnIndependentLumaSort)
{
    // Colours with a tie (the same colour twice) in an order unrelated to their luma, each used
    // twice by the shape; Python sorts them by (luma, index) and drops the darkest.
    const std::vector<TAlphaColor> colors = {0xFF7F3F1Fu, 0xFF102030u, 0xFFFFFFFFu, 0xFF102030u, 0xFF00FF00u,
                                             0xFF808080u, 0xFFFF0000u, 0xFF0000FFu, 0xFF3A3A3Au, 0xFFAABBCCu,
                                             0xFF123456u, 0xFFFEDCBAu};
    TPalette palette;
    // The list holds each colour's decimal value, space separated. The script reads this list from
    // the file named by its first argument.
    std::string list;
    for (size_t i = 0; i < colors.size(); ++i) {
        palette.Add(colors[i], "");
        list += std::to_string(colors[i]) + (i + 1 < colors.size() ? " " : "");
    }
    // Row 0 holds indices 1 to 12 left to right and row 1 holds them right to left, so each index
    // appears exactly twice.
    auto source = TPixelBuffer::Create(static_cast<int32_t>(colors.size()), 2);
    for (int32_t x = 0; x < source->Width(); ++x) {
        source->SetPixel(x, 0, static_cast<uint8_t>(x + 1));
        source->SetPixel(x, 1, static_cast<uint8_t>(colors.size() - x));
    }
    const int32_t width = source->Width();
    auto area = TPixelBuffer::Create(width, 2);
    area->Clear(1);
    // The input is built directly because the palette is local to this test rather than the
    // fixture's.
    TEffectInput input(TRect::FromSize(0, 0, width, 2), std::move(area), std::move(source), palette, false);
    std::string mine;
    // A space follows every index so the string can match the script's output, which ends in a
    // space and no newline.
    for (uint8_t i : CycleRamp(input, 0, 1, 0)) mine += std::to_string(i) + " ";
    // Sorting by the pair (luma, index) settles the duplicated colour at indices 2 and 4 by index.
    // order[1:] drops the darkest.
    const std::string script = R"(import sys
colors = [int(v) for v in open(sys.argv[1]).read().split()]
def luma(c):
    return 0.2126 * ((c >> 16) & 255) + 0.7152 * ((c >> 8) & 255) + 0.0722 * (c & 255)
order = sorted(range(1, len(colors) + 1), key=lambda i: (luma(colors[i - 1]), i))
print(" ".join(str(i) for i in order[1:]) + " ", end="")
)";
    const TPythonResult python = RunPython(script, list);
    // A non-zero status stops the test and prints whatever the script wrote.
    ASSERT_EQ(python.Status, 0) << python.Output;
    EXPECT_EQ(mine, python.Output);
}

TEST_F(UiEffects, ColorCycleShiftsAlongTheRamp)
{
    const TEffect& cycle = *FindEffect("color-cycle");
    TEffectSettings s = cycle.DefaultSettings();
    // The ramp is {2, 3, 4}, and the darkest index, 1, at column 0 is left in place.
    auto input = SourceInput(cycle, s, {"1234", "1234"}, FPalette);
    for (int32_t frame = 0; frame < 6; ++frame) {
        auto out = RenderFrame(cycle, *input, frame);
        // The darkest colour keeps its pixels; the others are taken and painted shifted.
        EXPECT_EQ(out->Remove().GetPixel(0, 0), 0);
        EXPECT_EQ(out->Paint().GetPixel(0, 0), 0);
        for (int32_t x = 1; x < 4; ++x) {
            // The Remove plane marks each lifted pixel with 1. Each remaining colour moves one
            // ramp step per frame: at frame 1, index 2 at x = 1 becomes 2 + (0 + 1) % 3 = 3, and 4
            // wraps back to 2.
            EXPECT_EQ(out->Remove().GetPixel(x, 1), 1);
            EXPECT_EQ(out->Paint().GetPixel(x, 1), 2 + (x - 1 + frame) % 3) << frame;
        }
    }
    // Towards the dark ones, two per frame.
    s.Values[1] = 1;
    s.Values[2] = 2;
    auto back = SourceInput(cycle, s, {"1234"}, FPalette);
    EXPECT_EQ(RenderFrame(cycle, *back, 1)->Paint().GetPixel(1, 0), 3); // position 0 - 2 wraps to 1
    // Three colours: the two lighter ones swap every frame.
    s = cycle.DefaultSettings();
    // Indices 1, 2, 3 give the ramp {2, 3}. Its length is 2, so the two entries alternate and
    // frame 2 matches frame 0.
    auto swap = SourceInput(cycle, s, {"123"}, FPalette);
    EXPECT_EQ(RenderFrame(cycle, *swap, 1)->Paint().GetPixel(1, 0), 3);
    EXPECT_EQ(RenderFrame(cycle, *swap, 1)->Paint().GetPixel(2, 0), 2);
    EXPECT_EQ(RenderFrame(cycle, *swap, 2)->Paint().GetPixel(1, 0), 2);
    // One colour: removed and painted back unchanged.
    auto single = SourceInput(cycle, s, {".3."}, FPalette);
    auto same = RenderFrame(cycle, *single, 3);
    EXPECT_EQ(same->Remove().GetPixel(1, 0), 1);
    EXPECT_EQ(same->Paint().GetPixel(1, 0), 3);
}

TEST_F(UiEffects, ShineSweepCrossesInPassFrames)
{
    const TEffect& shine = *FindEffect("shine-sweep");
    TEffectSettings s = shine.DefaultSettings();
    // A band one pixel wide at angle 0 covers one column per frame. The default pass of 6 frames
    // crosses the 6 columns, and the band is gone for frames 6 to 11 of the 12-frame loop.
    s.Values[0] = 0; // a vertical band moving from left to right
    s.Values[1] = 1;
    const std::vector<std::string> bar = {"333333", "333333"};
    auto input = SourceInput(shine, s, bar, FPalette);
    std::vector<int32_t> columns;
    for (int32_t frame = 0; frame < 12; ++frame) {
        auto out = RenderFrame(shine, *input, frame);
        if (frame >= 6) {
            EXPECT_EQ(CountPainted(out->Paint()), 0) << frame;
            continue;
        }
        // Two pixels painted means exactly one column of the two-row bar.
        ASSERT_EQ(CountPainted(out->Paint()), 2) << frame;
        for (int32_t x = 0; x < 6; ++x)
            if (out->Paint().GetPixel(x, 0) != 0) {
                // In chosen-colour mode the band is painted with Ink[0], the light colour.
                EXPECT_EQ(out->Paint().GetPixel(x, 1), input->Ink[0]);
                columns.push_back(x);
            }
    }
    EXPECT_EQ(columns, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // Twice per loop, and lightening along the ramp instead of a chosen colour.
    s.Values[5] = 2;
    s.Values[2] = 1;
    TPalette grouped;
    grouped.Assign(FPalette);
    grouped.AddGroup("greys", {1, 2, 3, 4, 5});
    auto twice = SourceInput(shine, s, bar, grouped);
    for (int32_t frame = 0; frame < 12; ++frame) {
        auto out = RenderFrame(shine, *twice, frame);
        EXPECT_EQ(CountPainted(out->Paint()), 2) << frame;
        EXPECT_EQ(CountIndex(out->Paint(), 5), 2) << frame;
    }
    // Nothing without a shape.
    auto empty = SourceInput(shine, s, {"...."}, FPalette);
    EXPECT_EQ(CountPainted(RenderFrame(shine, *empty, 0)->Paint()), 0);
}

TEST_F(UiEffects, BubblesRiseAndPop)
{
    const TEffect& bubbles = *FindEffect("bubbles");
    TEffectSettings s = bubbles.DefaultSettings();
    // Two frames, one bubble, no sway, origin at (10, 10). For each size, exactly one of the two
    // frames is the pop: four glint pixels and no rim.
    s.Frames = 2;
    s.Values[2] = 1;
    s.Values[5] = 0;
    s.Points[1] = {10, 10};
    for (int32_t size : {1, 2}) {
        s.Values[3] = size;
        auto input = BlankInput(bubbles, s, 20, 20, FPalette);
        int32_t pops = 0;
        for (int32_t frame = 0; frame < 2; ++frame) {
            auto out = RenderFrame(bubbles, *input, frame);
            const int32_t glints = CountIndex(out->Paint(), input->Ink[1]);
            const int32_t rims = CountIndex(out->Paint(), input->Ink[0]);
            if (rims == 0) {
                EXPECT_EQ(glints, 4);
                ++pops;
            } else if (size == 1) {
                EXPECT_EQ(rims, 1); // radius 0.6: a single pixel
                EXPECT_EQ(glints, 0);
            } else {
                EXPECT_GT(rims, 4); // radius 1.2: a ring with its glint
                EXPECT_EQ(glints, 1);
            }
        }
        EXPECT_EQ(pops, 1);
    }
    // From the bottom of the area: every bubble starts on its lowest row and rises.
    s = bubbles.DefaultSettings();
    s.Values[0] = 1;
    s.Values[3] = 1;
    s.Values[2] = 30;
    auto zone = BlankInput(bubbles, s, 30, 40, FPalette);
    auto first = RenderFrame(bubbles, *zone, 0);
    EXPECT_GT(CountPainted(first->Paint()), 0);
}

TEST_F(UiEffects, DripsFallFromTheUnderside)
{
    const TEffect& drip = *FindEffect("drip");
    TEffectSettings s = drip.DefaultSettings();
    // The count is 1 here and 2 for the second input. Both inputs use the same two-pixel column at
    // x = 2, whose underside pixel is (2, 1).
    s.Values[0] = 1;
    const std::vector<std::string> rows = {"..3..", "..3..", ".....", ".....", ".....", ".....", ".....",
                                           ".....", ".....", ".....", ".....", ".....", ".....", "....."};
    auto one = SourceInput(drip, s, rows, FPalette);
    s.Values[0] = 2;
    auto two = SourceInput(drip, s, rows, FPalette);
    for (int32_t frame = 0; frame < 12; ++frame) {
        auto single = RenderFrame(drip, *one, frame);
        auto later = RenderFrame(drip, *one, (frame + 6) % 12);
        auto both = RenderFrame(drip, *two, frame);
        // The only drip point is (2, 1); the second drop is half a loop behind the first.
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                // Two drops paint the union of the one-drop frame and the one-drop frame six
                // frames later, half of the 12-frame loop. Rows 0 and 1, the shape itself, are
                // never painted.
                const bool expected = single->Paint().GetPixel(x, y) != 0 || later->Paint().GetPixel(x, y) != 0;
                EXPECT_EQ(both->Paint().GetPixel(x, y) != 0, expected) << frame << ":" << x << "," << y;
                if (y < 2) {
                    EXPECT_EQ(both->Paint().GetPixel(x, y), 0);
                }
            }
    }
    // The forming phase draws nothing, the hanging drop sits under the drip point, the splash
    // lands "distance" rows below it.
    EXPECT_EQ(CountPainted(RenderFrame(drip, *one, 0)->Paint()), 0);
    auto hanging = RenderFrame(drip, *one, 2);
    EXPECT_EQ(hanging->Paint().GetPixel(2, 2), one->Ink[0]);
    auto splash = RenderFrame(drip, *one, 10);
    EXPECT_EQ(splash->Paint().GetPixel(2, 11), one->Ink[1]);
    EXPECT_EQ(splash->Paint().GetPixel(1, 10), one->Ink[0]);
    // A shape with no pixels has no underside, so no drip point exists.
    auto empty = SourceInput(drip, s, {"....."}, FPalette);
    EXPECT_EQ(CountPainted(RenderFrame(drip, *empty, 3)->Paint()), 0);
}

TEST_F(UiEffects, EmoteGlyphs)
{
    const TEffect& emote = *FindEffect("emote");
    TEffectSettings s = emote.DefaultSettings();
    // Kind 2, the exclamation mark, at the point (10, 12).
    s.Values[0] = 2;
    s.Points[2] = {10, 12};
    auto input = BlankInput(emote, s, 20, 20, FPalette);
    // After the two hops the exclamation mark rests with its bottom row just above the point.
    auto rest = RenderFrame(emote, *input, 4);
    // In the 3 × 7 glyph, '#' is painted with Ink[0], the fill, and 'o' with Ink[1], the outline.
    // Its top-left corner at (9, 5) centres it on x = 10 and puts its bottom row at 11, one above
    // the point's row.
    const std::vector<std::string> glyph = {"ooo", "o#o", "o#o", "o#o", "ooo", "o#o", "ooo"};
    EXPECT_EQ(CountPainted(rest->Paint()), 21);
    for (int32_t m = 0; m < 7; ++m)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(rest->Paint().GetPixel(9 + k, 5 + m), input->Ink[glyph[size_t(m)][size_t(k)] == '#' ? 0 : 1]);
    // At frame 1 the glyph's top-left outline pixel is at row 2, three rows above its resting row
    // of 5.
    auto hop = RenderFrame(emote, *input, 1); // |sin(pi / 2)| = 1: three pixels up
    EXPECT_EQ(hop->Paint().GetPixel(9, 2), input->Ink[1]);

    // Hearts at 2x: every glyph character is a 2 x 2 block; in the last frame the first heart's
    // phase is above 0.85 and only the second one shows.
    s.Values[0] = 0;
    s.Points[2] = {20, 30};
    auto small = BlankInput(emote, s, 40, 40, FPalette);
    // At 1× the last frame shows 27 pixels. At 2× each pixel becomes a 2 × 2 block, so the count
    // quadruples to 108, and the white third ink grows from one pixel to four.
    EXPECT_EQ(CountPainted(RenderFrame(emote, *small, 7)->Paint()), 27);
    s.Values[1] = 1;
    auto big = BlankInput(emote, s, 40, 40, FPalette);
    auto bigOut = RenderFrame(emote, *big, 7);
    EXPECT_EQ(CountPainted(bigOut->Paint()), 4 * 27);
    EXPECT_EQ(CountIndex(bigOut->Paint(), big->Ink[2]), 4);

    // Zzz: the glyphs appear one by one.
    s = emote.DefaultSettings();
    s.Values[0] = 1;
    s.Points[2] = {10, 30};
    auto sleep = BlankInput(emote, s, 40, 40, FPalette);
    // Each Zzz glyph is 25 pixels, and frames 0, 2 and 4 show one, two and three of them.
    EXPECT_EQ(CountPainted(RenderFrame(emote, *sleep, 0)->Paint()), 25);
    EXPECT_EQ(CountPainted(RenderFrame(emote, *sleep, 2)->Paint()), 50);
    EXPECT_EQ(CountPainted(RenderFrame(emote, *sleep, 4)->Paint()), 75);
    // The sweat drop beside the point; clipped when it leaves the zone.
    s.Values[0] = 3;
    s.Points[2] = {2, 2};
    // In a 10 × 10 zone, the drop at (2, 2) fits with all 18 pixels. At (2, 6), by frame 7 it
    // crosses the zone edge and the output is flagged as clipped.
    auto sweat = BlankInput(emote, s, 10, 10, FPalette);
    auto drop = RenderFrame(emote, *sweat, 0);
    EXPECT_EQ(CountPainted(drop->Paint()), 18);
    EXPECT_FALSE(drop->Clipped);
    s.Points[2] = {2, 6};
    auto low = BlankInput(emote, s, 10, 10, FPalette);
    EXPECT_TRUE(RenderFrame(emote, *low, 7)->Clipped);
}

TEST_F(UiEffects, OutlineAnimDashesAndPulse)
{
    const TEffect& outline = *FindEffect("outline-anim");
    TEffectSettings s = outline.DefaultSettings();
    // Kind 1, dashes, around a single pixel at (3, 3). Width 1 paints its four side neighbours.
    s.Values[0] = 1;
    const std::vector<std::string> dot = {".......", ".......", ".......", "...3...", ".......", ".......", "......."};
    auto thin = SourceInput(outline, s, dot, FPalette);
    EXPECT_EQ(CountPainted(RenderFrame(outline, *thin, 0)->Paint()), 4);
    s.Values[1] = 2;
    auto wide = SourceInput(outline, s, dot, FPalette);
    auto wideOut = RenderFrame(outline, *wide, 0);
    // Width 2 paints the cells within two steps counted along rows and columns: 4 + 8 = 12. (3, 1)
    // and (2, 2) are two steps away, and (2, 1) is three, so it stays empty.
    EXPECT_EQ(CountPainted(wideOut->Paint()), 12);
    EXPECT_NE(wideOut->Paint().GetPixel(3, 1), 0);
    EXPECT_NE(wideOut->Paint().GetPixel(2, 2), 0);
    EXPECT_EQ(wideOut->Paint().GetPixel(2, 1), 0);
    // Stripes fixed on the canvas: an even speed keeps them, an odd one swaps the colours.
    for (int32_t speed : {1, 2, 3, 4}) {
        s.Values[2] = speed;
        // In the expected colour, 5 is added to x and 8 to y. For the pixel (3, 1): 5 + 3 + 8 + 1
        // = 17, halved to 8, which is even, so it takes the first colour. The stripes are two
        // pixels wide along diagonals, so a shift of one step per unit of speed swaps the colours
        // for odd speeds only.
        auto input = SourceInput(outline, s, dot, FPalette, {}, {5, 8});
        auto f0 = RenderFrame(outline, *input, 0);
        auto f1 = RenderFrame(outline, *input, 1);
        EXPECT_EQ(SamePixels(f0->Paint(), f1->Paint()), speed % 2 == 0) << speed;
        EXPECT_EQ(f0->Paint().GetPixel(3, 1), input->Ink[((5 + 3 + 8 + 1) / 2) % 2 == 1 ? 1 : 0]);
    }
    // Pulse: one more step of distance while the pulse is high, its inner ring in the first colour.
    s = outline.DefaultSettings();
    // The default is the pulse, width 1. At frame 0 only the four neighbours are painted, all in
    // the second colour. At frame 4 the ring reaches 12 cells, and its inner four take the first
    // colour.
    auto pulse = SourceInput(outline, s, dot, FPalette);
    auto low = RenderFrame(outline, *pulse, 0);
    EXPECT_EQ(CountPainted(low->Paint()), 4);
    EXPECT_EQ(CountIndex(low->Paint(), pulse->Ink[1]), 4);
    auto high = RenderFrame(outline, *pulse, 4);
    EXPECT_EQ(CountPainted(high->Paint()), 12);
    EXPECT_EQ(CountIndex(high->Paint(), pulse->Ink[0]), 4);
}

} // namespace
} // namespace qm
