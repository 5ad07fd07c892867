/*
 * Checks the motion-family effects that RegisterBuiltinEffects adds to the registry: their order,
 * flags, parameter tables and inks, and the pixels they render frame by frame. The fixture
 * registers the builtin effects and adds five colours to a palette before each test. Each test
 * takes an effect's default settings with chosen values overwritten by index, turns text rows into
 * an input with SourceInput or BlankInput, and renders single frames with RenderFrame. It then
 * compares the output's Paint and Remove buffers and its Clipped flag against the source. Helpers
 * supply empty zones, a small test object and a check that a frame left the shape as it was.
 */
#include <gtest/gtest.h>

#include "EffectParamTable.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsSurface.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using namespace test;

// Every curve parameter uses this choice list. ChoiceRow compares it entry by entry, so a curve
// value is a position in it, and value 3 is the elastic curve used by the recoil test.
const std::vector<std::string> kEasing = {"Lineare", "Morbida", "Rimbalzo", "Elastica"};
// Shared by recoil and trail. Index 2 is the east entry: recoil's value 2 pushes the object to the
// right and trail's default 2 puts the copies to the west.
const std::vector<std::string> kDirections = {"Nord", "Nord-est", "Est",    "Sud-est",
                                              "Sud",  "Sud-ovest", "Ovest", "Nord-ovest"};

// Each test gets a fresh palette and looks effects up by id through the fixture.
class MotionEffects : public ::testing::Test {
protected:
    // gtest runs this before every test, so the registry is filled before any FindEffect call.
    void SetUp() override
    {
        RegisterBuiltinEffects();
        // Every SourceInput, BlankInput and ShadeStep call below receives this palette, so
        // expected indices and shades depend on these entries.
        for (TAlphaColor c : {0xFF101010u, 0xFF505050u, 0xFF909090u, 0xFFD0D0D0u, 0xFF8040C0u}) FPalette.Add(c, "");
    }

    // Records a non-fatal failure tagged with the id when the registry has no such effect, then
    // returns the found entry.
    const TEffect& Effect(const std::string& AId)
    {
        const TEffect* effect = FindEffect(AId);
        EXPECT_NE(effect, nullptr) << AId;
        return *effect;
    }

    // Default settings of AId with the given values replaced and AFrames frames.
    TEffectSettings Settings(const std::string& AId, std::vector<std::pair<int32_t, int32_t>> AValues,
                             int32_t AFrames)
    {
        // Values is indexed by the parameter's position in the effect's table as listed in
        // ParametersAsListed. For example, Settings("float", {{0, 3}, {1, 0}}, 12) sets amplitude
        // 3 and the first curve, and runs 12 frames.
        TEffectSettings s = Effect(AId).DefaultSettings();
        for (const auto& [index, value] : AValues) s.Values[size_t(index)] = value;
        s.Frames = AFrames;
        return s;
    }

    // The palette that SetUp filled. Test inputs map their digit characters to indices of it.
    TPalette FPalette;
};

// Rows are indexed [y][x]. '.' is an empty pixel and tests overwrite parts of rows with digit
// characters that become pixel indices.
std::vector<std::string> Blank(int32_t AWidth, int32_t AHeight)
{
    return std::vector<std::string>(size_t(AHeight), std::string(size_t(AWidth), '.'));
}

// Paint and Remove of a frame equal the source's shape pixels.
void ExpectUnchanged(const TEffectInput& AInput, const TEffectOutput& AOutput)
{
    // Visits every pixel of the zone. SCOPED_TRACE tags each failure with its x,y. Paint must
    // equal the source, and Remove must be set exactly where the input reports a shape pixel.
    for (int32_t y = 0; y < AInput.Height(); ++y)
        for (int32_t x = 0; x < AInput.Width(); ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(AOutput.Paint().GetPixel(x, y), AInput.Source().GetPixel(x, y));
            EXPECT_EQ(AOutput.Remove().GetPixel(x, y) != 0, AInput.InShape(x, y));
        }
    EXPECT_FALSE(AOutput.Clipped);
}

// Collects the ids of Motion-family effects in registry order, skipping other families.
TEST_F(MotionEffects, RegisterInOrderWithTheirFlags)
{
    std::vector<std::string> order;
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (EffectAt(i).Family() == TEffectFamily::Motion) order.push_back(EffectAt(i).Id());
    EXPECT_EQ(order, (std::vector<std::string>{"coin-spin", "float", "breathe", "swing", "recoil", "flag",
                                               "distortion", "trail", "blink"}));
    // One expected row per effect: id, display name, default frame count and default duration.
    struct TRow {
        std::string Id, Name;
        int32_t Frames, Duration;
    };
    const std::vector<TRow> rows = {{"coin-spin", "Moneta che gira", 8, 90},
                                    {"float", "Fluttuare", 12, 80},
                                    {"breathe", "Respiro", 8, 120},
                                    {"swing", "Oscillazione", 12, 100},
                                    {"recoil", "Rinculo", 6, 60},
                                    {"flag", "Bandiera al vento", 8, 90},
                                    {"distortion", "Distorsione di calore o sott'acqua", 8, 90},
                                    {"trail", "Scia", 4, 60},
                                    {"blink", "Lampeggio d'invulnerabilità", 8, 60}};
    // Every motion effect is animated, cyclic and needs a shape but no composite. Trail is the one
    // exception on the last four flags: it leaves the content in place, takes no pixels, draws
    // below and reads the motion between frames.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Id);
        const TEffect& e = Effect(row.Id);
        const bool trail = row.Id == "trail";
        EXPECT_EQ(e.Name(), row.Name);
        EXPECT_TRUE(e.Animated());
        EXPECT_TRUE(e.Cyclic());
        EXPECT_TRUE(e.NeedsShape());
        EXPECT_FALSE(e.NeedsComposite());
        EXPECT_EQ(e.MovesContent(), !trail);
        EXPECT_EQ(e.TakesPixels(e.DefaultSettings()), !trail);
        EXPECT_EQ(e.PlaceBelow(), trail);
        EXPECT_EQ(e.UsesMotion(), trail);
        EXPECT_EQ(e.DefaultFrames(), row.Frames);
        EXPECT_EQ(e.DefaultDuration(), row.Duration);
    }
}

// The order of each list fixes the Values indices the other tests write. For example, coin-spin
// index 3 is "back" and float index 2 is "shadow".
TEST_F(MotionEffects, ParametersAsListed)
{
    ExpectParams(Effect("coin-spin"),
                 {ChoiceRow("axis", "Asse", {"Verticale", "Orizzontale"}, 0),
                  IntRow("turns", "Giri per ciclo", 1, 3, 1), IntRow("edge", "Spessore di taglio (px)", 1, 3, 1),
                  ChoiceRow("back", "Faccia di dietro", {"Più scura", "Colore scelto", "Specchiata"}, 0),
                  ColorRow("backColor", "Colore della faccia di dietro", 0xFFB07A2Au)});
    // The extra "shadow" argument of the colour row names the boolean row that comes before it.
    ExpectParams(Effect("float"), {IntRow("amplitude", "Ampiezza (px)", 1, 16, 3), ChoiceRow("curve", "Curva", kEasing, 1),
                                   BoolRow("shadow", "Ombra a terra che respira", true),
                                   ColorRow("shadowColor", "Colore dell'ombra", 0xFF2A2438u, "shadow")});
    ExpectParams(Effect("breathe"), {IntRow("amount", "Quantità (%)", 1, 20, 6),
                                     ChoiceRow("axis", "Asse", {"Verticale", "Tutti e due"}, 1),
                                     ChoiceRow("curve", "Curva", kEasing, 1)});
    ExpectParams(Effect("swing"), {IntRow("angle", "Angolo massimo (gradi)", 1, 45, 12),
                                   IntRow("damping", "Smorzamento (%)", 0, 100, 0),
                                   PointRow("pivot", "Perno", TEffectAnchor::ShapeTop)});
    ExpectParams(Effect("recoil"), {ChoiceRow("direction", "Spinta verso", kDirections, 6),
                                    IntRow("distance", "Distanza (px)", 1, 8, 3), IntRow("push", "Frame di spinta", 1, 4, 1),
                                    IntRow("squash", "Schiacciamento (%)", 0, 30, 10),
                                    ChoiceRow("curve", "Curva del ritorno", kEasing, 1)});
    ExpectParams(Effect("flag"), {ChoiceRow("side", "Lato fisso", {"Sinistra", "Destra", "In alto", "In basso"}, 0),
                                  IntRow("amplitude", "Ampiezza (px)", 1, 8, 2),
                                  IntRow("wavelength", "Lunghezza d'onda (px)", 4, 64, 16),
                                  BoolRow("shading", "Ombreggiatura delle pieghe", true)});
    ExpectParams(Effect("distortion"),
                 {ChoiceRow("kind", "Tipo", {"Calore (più forte in alto)", "Sott'acqua (uniforme)"}, 0),
                  IntRow("amplitude", "Ampiezza (px)", 1, 4, 1), IntRow("wavelength", "Lunghezza d'onda (px)", 4, 32, 8),
                  ChoiceRow("direction", "Ondeggiano", {"Le righe", "Le colonne"}, 0)});
    ExpectParams(Effect("trail"), {ChoiceRow("direction", "La forma va verso", kDirections, 2),
                                   IntRow("copies", "Copie", 1, 5, 3), IntRow("distance", "Distanza tra le copie (px)", 1, 8, 3),
                                   IntRow("fade", "Sbiadimento (%)", 0, 100, 60),
                                   ChoiceRow("tint", "Colore delle copie", {"Colore scelto", "Originale"}, 0),
                                   ColorRow("color", "Colore", 0xFF7FC8FFu),
                                   BoolRow("follow", "Segue lo spostamento tra i frame", true)});
    ExpectParams(Effect("blink"), {IntRow("rhythm", "Ritmo (frame accesi e spenti)", 1, 4, 1),
                                   ChoiceRow("mode", "Quando è spenta", {"Sparisce", "Retinata", "Colorata"}, 0),
                                   ColorRow("color", "Colore", 0xFFFFFFFFu)});
}

// Checks that an effect reports an extra ink only when its settings paint a chosen colour. The
// other choices, and the effects with no colour parameter, report none.
TEST_F(MotionEffects, InksOnlyWhenAChosenColourIsPainted)
{
    // Param is the Values index to set, Value what to put there, and Inks the expected list.
    struct TRow {
        std::string Id;
        int32_t Param, Value;
        std::vector<TAlphaColor> Inks;
    };
    // For example, coin-spin parameter 3 set to 1 picks the chosen back colour, so the list holds
    // its default 0xFFB07A2A. Values 0 and 2 shade or mirror the source instead and need no ink.
    const std::vector<TRow> rows = {
        {"coin-spin", 3, 0, {}},           {"coin-spin", 3, 1, {0xFFB07A2Au}}, {"coin-spin", 3, 2, {}},
        {"float", 2, 1, {0xFF2A2438u}},    {"float", 2, 0, {}},                {"trail", 4, 0, {0xFF7FC8FFu}},
        {"trail", 4, 1, {}},               {"blink", 1, 2, {0xFFFFFFFFu}},     {"blink", 1, 1, {}},
        {"breathe", 0, 6, {}},             {"swing", 0, 12, {}},               {"recoil", 0, 6, {}},
        {"flag", 0, 0, {}},                {"distortion", 0, 0, {}}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Id + " " + std::to_string(row.Value));
        // Every case runs with 8 frames; only the overwritten parameter differs from the defaults.
        EXPECT_EQ(Effect(row.Id).Inks(Settings(row.Id, {{row.Param, row.Value}}, 8)), row.Inks);
    }
}

// A small asymmetric object of several indices away from the zone's edges.
std::vector<std::string> ObjectRows()
{
    // The object spans columns 5..11 and rows 3..7, with holes in row 6. No row or column of it is
    // uniform, so a flip or shift would show.
    return {"................", "................", "................", ".....1222........",
            ".....23333.......", ".....344441......", ".....4.55.1......", ".....1111111.....",
            "................", "................", "................", "................"};
}

// At frame 0 each case must leave the shape untouched, and frame 8 of an 8-frame loop must match
// frame 0.
TEST_F(MotionEffects, FrameZeroReproducesTheShape)
{
    struct TRow {
        std::string Id;
        std::vector<std::pair<int32_t, int32_t>> Values;
    };
    // The cases push each effect to an extreme: float with its shadow off under each of the four
    // curves, swing at 45 degrees, recoil squash 30, coin-spin edge 3 and the second axis, breathe
    // at 20.
    const std::vector<TRow> rows = {{"float", {{2, 0}, {1, 0}}}, {"float", {{2, 0}, {1, 1}}}, {"float", {{2, 0}, {1, 2}}},
                                    {"float", {{2, 0}, {1, 3}}}, {"swing", {{0, 45}}},        {"recoil", {{3, 30}}},
                                    {"coin-spin", {{2, 3}}},     {"coin-spin", {{0, 1}}},     {"breathe", {{0, 20}}}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Id);
        const TEffect& effect = Effect(row.Id);
        // The input pairs the effect and settings with the object rows and the palette. Frame 0 is
        // rendered from it next.
        auto input = SourceInput(effect, Settings(row.Id, row.Values, 8), ObjectRows(), FPalette);
        auto output = RenderFrame(effect, *input, 0);
        ExpectUnchanged(*input, *output);
        // The loop closes on itself.
        EXPECT_TRUE(SamePixels(RenderFrame(effect, *input, 8)->Paint(), output->Paint()));
    }
}

// A 12-frame float with amplitude 3, a linear curve and the default shadow on: at frame 0 the bar
// stays put and only the shadow is added.
TEST_F(MotionEffects, FloatShadowAndLift)
{
    // A 10 px wide bar at columns 3..12, rows 4..5.
    std::vector<std::string> rows = Blank(16, 12);
    rows[4].replace(3, 10, "2222222222");
    rows[5].replace(3, 10, "2222222222");
    const TEffect& effect = Effect("float");
    auto input = SourceInput(effect, Settings("float", {{0, 3}, {1, 0}}, 12), rows, FPalette);
    // Ink holds the palette indices chosen for the effect's inks; entry 0 is the shadow colour
    // here.
    const uint8_t ink = input->Ink.at(0);
    auto output = RenderFrame(effect, *input, 0);
    // Half-width 0.4 * 10 = 4 around the centre 7.5 on the row just below the shape.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool shadow = y == 6 && x >= 4 && x <= 11;
            // Rows 4..5 keep the source bar, row 6 columns 4..11 hold the shadow, and every other
            // pixel stays empty.
            const uint8_t want = y == 4 || y == 5 ? input->Source().GetPixel(x, y) : shadow ? ink : 0;
            EXPECT_EQ(output->Paint().GetPixel(x, y), want) << x << "," << y;
        }
    // Half a loop later the object is lifted by the full amplitude and the shadow shrank.
    auto top = RenderFrame(effect, *input, 6);
    // Frame 6 of 12: all 20 bar pixels survive and sit on rows 1..2, three rows up.
    EXPECT_EQ(CountIndex(top->Paint(), 2), 20);
    for (int32_t x = 3; x < 13; ++x) {
        EXPECT_EQ(top->Paint().GetPixel(x, 1), 2);
        EXPECT_EQ(top->Paint().GetPixel(x, 2), 2);
    }
    EXPECT_LT(CountIndex(top->Paint(), ink), CountIndex(output->Paint(), ink));
    EXPECT_GT(CountIndex(top->Paint(), ink), 0);
}

// A 16-wide shape at columns 2..17 on rows 1..2, with edge 1 and a mirrored back. Over 8 frames
// with one turn, the width follows cos(2*pi*frame/8).
TEST_F(MotionEffects, CoinShowsRimEdgeOnAndMirrorsItsBack)
{
    // A 16 px wide shape: the rim shows only where |cos| < 1/16.
    std::vector<std::string> rows = Blank(20, 4);
    rows[1] = "..1111222233334444..";
    rows[2] = "..2222222222222222..";
    const TEffect& effect = Effect("coin-spin");
    // Index 2 is edge and index 3 is back, so this means edge 1 and the mirrored back face.
    auto input = SourceInput(effect, Settings("coin-spin", {{2, 1}, {3, 2}}, 8), rows, FPalette);
    for (int32_t frame = 0; frame < 8; ++frame) {
        auto output = RenderFrame(effect, *input, frame);
        // Frames 2 and 6 are the quarter and three-quarter turns where cos is 0, so only the rim
        // shows. At frame 1 cos is about 0.71 and the face is still about 11 px wide.
        const bool rim = frame == 2 || frame == 6;
        SCOPED_TRACE(frame);
        for (int32_t y = 1; y <= 2; ++y) {
            int32_t count = 0;
            for (int32_t x = 0; x < 20; ++x) count += output->Paint().GetPixel(x, y) != 0 ? 1 : 0;
            if (rim) {
                // Centre 9.5 rounds to 10 (halves to even); the rim is the centre pixel two shades darker.
                EXPECT_EQ(count, 1);
                EXPECT_EQ(output->Paint().GetPixel(10, y), ShadeStep(FPalette, input->Source().GetPixel(10, y), -2));
            } else {
                EXPECT_GT(count, 1);
            }
        }
    }
    // k = -1: the back face, mirrored about the centre column, colours kept.
    auto back = RenderFrame(effect, *input, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 20; ++x)
            EXPECT_EQ(back->Paint().GetPixel(x, y), input->Source().GetPixel(19 - x, y)) << x << "," << y;
    // "Più scura" darkens the back face by one shade.
    auto dark = SourceInput(effect, Settings("coin-spin", {{3, 0}}, 8), rows, FPalette);
    auto darkBack = RenderFrame(effect, *dark, 4);
    EXPECT_EQ(darkBack->Paint().GetPixel(2, 1), ShadeStep(FPalette, dark->Source().GetPixel(17, 1), -1));
}

// A 2 x 2 block at columns 2..3, rows 2..3, pushed east and tracked by its leftmost painted
// column.
TEST_F(MotionEffects, RecoilPushesOutThenReturns)
{
    std::vector<std::string> rows = Blank(20, 6);
    rows[2].replace(2, 2, "33");
    rows[3].replace(2, 2, "33");
    const TEffect& effect = Effect("recoil");
    // East, distance 8, push 4, no squash, linear return, 6 frames.
    auto input = SourceInput(effect, Settings("recoil", {{0, 2}, {1, 8}, {2, 4}, {3, 0}, {4, 0}}, 6), rows, FPalette);
    // Scans columns first, so the first hit is the smallest x; returns -1 for an empty frame.
    const auto leftmost = [](const TPixelBuffer& APaint) {
        for (int32_t x = 0; x < APaint.Width(); ++x)
            for (int32_t y = 0; y < APaint.Height(); ++y)
                if (APaint.GetPixel(x, y) != 0) return x;
        return -1;
    };
    // Push of 4 frames over 8 px moves 2 px a frame (frames 1..4 give 4, 6, 8, 10). The linear
    // return from frame 4 back to frame 6, which is frame 0 again, is halfway at frame 5: 10 - 4 =
    // 6.
    const std::vector<int32_t> want = {2, 4, 6, 8, 10, 6};
    for (int32_t frame = 0; frame < 6; ++frame) {
        auto output = RenderFrame(effect, *input, frame);
        EXPECT_EQ(leftmost(output->Paint()), want[size_t(frame)]) << frame;
        // With squash 0 the block keeps all four pixels in every frame.
        EXPECT_EQ(CountIndex(output->Paint(), 3), 4) << frame;
    }
    // With 2 frames the push is limited to one frame: frame 1 is the full push.
    auto two = SourceInput(effect, Settings("recoil", {{0, 2}, {1, 8}, {2, 4}, {3, 0}}, 2), rows, FPalette);
    EXPECT_EQ(leftmost(RenderFrame(effect, *two, 1)->Paint()), 10);
    // The elastic return overshoots: the object passes its rest position for a moment.
    auto elastic = SourceInput(effect, Settings("recoil", {{0, 2}, {1, 8}, {2, 1}, {3, 0}, {4, 3}}, 8), rows, FPalette);
    bool overshoot = false;
    for (int32_t frame = 2; frame < 8; ++frame) overshoot |= leftmost(RenderFrame(effect, *elastic, frame)->Paint()) < 2;
    EXPECT_TRUE(overshoot);
}

// A 4 x 4 block in a 6 x 6 zone blinking with rhythm 2: frames 0, 1, 4 and 5 are on and the rest
// are off.
TEST_F(MotionEffects, BlinkRhythmAndModes)
{
    std::vector<std::string> rows = Blank(6, 6);
    for (int32_t y = 1; y < 5; ++y) rows[size_t(y)].replace(1, 4, "2222");
    const TEffect& effect = Effect("blink");
    // The zone starts at an odd column, so the checkerboard follows the document.
    auto dither = SourceInput(effect, Settings("blink", {{0, 2}, {1, 1}}, 8), rows, FPalette, {}, {3, 0});
    for (int32_t frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        auto output = RenderFrame(effect, *dither, frame);
        const bool on = frame == 0 || frame == 1 || frame == 4 || frame == 5;
        // Remove covers all 16 shape pixels in every frame, whether the blink is on or off.
        EXPECT_EQ(CountIndex(output->Remove(), 0), 36 - 16);
        for (int32_t y = 1; y < 5; ++y)
            for (int32_t x = 1; x < 5; ++x)
                EXPECT_EQ(output->Paint().GetPixel(x, y), on || (3 + x + y) % 2 == 0 ? 2 : 0) << x << "," << y;
    }
    // Mode 0 on the off frame 2 leaves nothing painted.
    auto gone = SourceInput(effect, Settings("blink", {{0, 2}, {1, 0}}, 8), rows, FPalette);
    EXPECT_EQ(CountPainted(RenderFrame(effect, *gone, 2)->Paint()), 0);
    // Mode 2 on the off frame 3 paints all 16 shape pixels in the chosen colour's ink.
    auto tinted = SourceInput(effect, Settings("blink", {{0, 2}, {1, 2}}, 8), rows, FPalette);
    EXPECT_EQ(CountIndex(RenderFrame(effect, *tinted, 3)->Paint(), tinted->Ink.at(0)), 16);
}

// A 4 x 4 object with four colours at columns 10..13, rows 2..5.
TEST_F(MotionEffects, TrailCopiesBehindTheObject)
{
    std::vector<std::string> rows = Blank(20, 8);
    for (int32_t y = 2; y < 6; ++y) rows[size_t(y)].replace(10, 4, "1234");
    const TEffect& effect = Effect("trail");
    // Fade 0: every copy pixel off the shape is drawn; east travel puts the copy to the west.
    auto input = SourceInput(effect, Settings("trail", {{0, 2}, {1, 1}, {2, 3}, {3, 0}, {4, 1}}, 4), rows, FPalette);
    auto output = RenderFrame(effect, *input, 0);
    // Trail leaves the source in place, so nothing is removed.
    EXPECT_EQ(CountPainted(output->Remove()), 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            // The copy sits 3 px west at columns 7..12. Columns 10..12 lie under the shape, so
            // only 7..9 are drawn, each with the colour of the source pixel 3 columns to its
            // right.
            const bool copy = y >= 2 && y < 6 && x >= 7 && x < 10;
            EXPECT_EQ(output->Paint().GetPixel(x, y), copy ? input->Source().GetPixel(x + 3, y) : 0) << x << "," << y;
        }
    // "follow" with no movement between frames keeps the chosen direction; a movement wins.
    input->HasMotion = true;
    input->Motion = {0, 0};
    EXPECT_TRUE(SamePixels(RenderFrame(effect, *input, 0)->Paint(), output->Paint()));
    // A move of 5 rows south puts the copy 3 rows north, on rows -1..2. Row 2 is under the shape,
    // so rows 0..1 give 4 x 2 = 8 pixels, and row -1 falls outside the zone, which sets Clipped.
    input->Motion = {0, 5};
    auto south = RenderFrame(effect, *input, 0);
    EXPECT_EQ(CountPainted(south->Paint()), 8);
    EXPECT_NE(south->Paint().GetPixel(10, 0), 0);
    EXPECT_TRUE(south->Clipped);

    // One copy at full fade keeps the Bayer thresholds below 8: half of a 4 x 4 copy.
    auto faded = SourceInput(effect, Settings("trail", {{0, 2}, {1, 1}, {2, 8}, {3, 100}, {4, 0}}, 4), rows, FPalette);
    for (int32_t frame = 0; frame < 4; ++frame) {
        auto f = RenderFrame(effect, *faded, frame);
        EXPECT_EQ(CountIndex(f->Paint(), faded->Ink.at(0)), 8) << frame;
        for (int32_t y = 2; y < 6; ++y)
            for (int32_t x = 2; x < 6; ++x)
                EXPECT_EQ(f->Paint().GetPixel(x, y) != 0, Bayer4(x + frame, y) < 8) << x << "," << y;
    }
}

// A horizontal line of 8 pixels at row 10, columns 1..8, bent by heat with amplitude 4 and
// wavelength 4 along the columns.
TEST_F(MotionEffects, HeatDistortionFadesAcrossTheColumns)
{
    std::vector<std::string> rows = Blank(12, 20);
    rows[10].replace(1, 8, "22222222");
    const TEffect& effect = Effect("distortion");
    // Kind 0 is heat and direction 1 moves the columns. Each column moves only up or down, so the
    // line keeps its pixel count.
    auto input = SourceInput(effect, Settings("distortion", {{0, 0}, {1, 4}, {2, 4}, {3, 1}}, 1), rows, FPalette);
    auto output = RenderFrame(effect, *input, 0);
    // Column 1: full strength, sin(pi/2) = 1; column 5: 3/7 strength; column 8: none.
    EXPECT_EQ(output->Paint().GetPixel(1, 14), 2);
    // Column 5 gets 3/7 of 4 px, about 1.7, which rounds to 2 rows: row 12.
    EXPECT_EQ(output->Paint().GetPixel(5, 12), 2);
    EXPECT_EQ(output->Paint().GetPixel(8, 10), 2);
    EXPECT_EQ(CountIndex(output->Paint(), 2), 8);
    // Underwater rows: every row moves the same way at the same document row.
    auto water = SourceInput(effect, Settings("distortion", {{0, 1}, {1, 2}, {2, 8}, {3, 0}}, 8), rows, FPalette);
    EXPECT_EQ(CountIndex(RenderFrame(effect, *water, 3)->Paint(), 2), 8);
}

// A 12 x 4 flag at columns 2..13, rows 4..7, fixed on the left, with amplitude 3 and wavelength 8.
TEST_F(MotionEffects, FlagKeepsItsFixedSide)
{
    std::vector<std::string> rows = Blank(16, 12);
    for (int32_t y = 4; y < 8; ++y) rows[size_t(y)].replace(2, 12, "222222222222");
    const TEffect& effect = Effect("flag");
    auto input = SourceInput(effect, Settings("flag", {{0, 0}, {1, 3}, {2, 8}, {3, 0}}, 8), rows, FPalette);
    for (int32_t frame = 0; frame < 8; ++frame) {
        auto output = RenderFrame(effect, *input, frame);
        // The fixed left column stays on rows 4..7 in every frame. A 3 px wave stays within the 12
        // rows, so nothing is clipped.
        for (int32_t y = 4; y < 8; ++y) EXPECT_EQ(output->Paint().GetPixel(2, y), 2) << frame;
        EXPECT_FALSE(output->Clipped);
    }
    // Shading lights crests and darkens troughs with shades of the source index.
    auto shaded = SourceInput(effect, Settings("flag", {{0, 0}, {1, 3}, {2, 8}, {3, 1}}, 8), rows, FPalette);
    auto output = RenderFrame(effect, *shaded, 0);
    EXPECT_GT(CountIndex(output->Paint(), ShadeStep(FPalette, 2, 1)), 0);
    EXPECT_GT(CountIndex(output->Paint(), ShadeStep(FPalette, 2, -1)), 0);
}

// A 3 x 2 bar on the top two rows. Frame 6 of 12 lifts it 3 rows to rows -3..-2, wholly outside
// the zone.
TEST_F(MotionEffects, MovementAcrossTheZoneEdgeIsClipped)
{
    std::vector<std::string> rows = Blank(8, 8);
    rows[0].replace(2, 3, "222");
    rows[1].replace(2, 3, "222");
    const TEffect& effect = Effect("float");
    // Index 2 turns the shadow off, so nothing else is painted.
    auto input = SourceInput(effect, Settings("float", {{0, 3}, {2, 0}}, 12), rows, FPalette);
    auto output = RenderFrame(effect, *input, 6);
    EXPECT_TRUE(output->Clipped);
    EXPECT_EQ(CountPainted(output->Paint()), 0);
    // Remove still clears the 6 source pixels even though the moved bar is not drawn.
    EXPECT_EQ(CountPainted(output->Remove()), 6);
}

// With a blank 8 x 8 input, every motion effect paints nothing, removes nothing and reports no
// clipping in frames 0..2.
TEST_F(MotionEffects, NoShapeDrawsNothing)
{
    for (const std::string id : {"coin-spin", "float", "breathe", "swing", "recoil", "flag", "distortion", "trail", "blink"}) {
        const TEffect& effect = Effect(id);
        auto input = BlankInput(effect, effect.DefaultSettings(), 8, 8, FPalette);
        for (int32_t frame = 0; frame < 3; ++frame) {
            auto output = RenderFrame(effect, *input, frame);
            EXPECT_EQ(CountPainted(output->Paint()), 0) << id;
            EXPECT_EQ(CountPainted(output->Remove()), 0) << id;
            EXPECT_FALSE(output->Clipped) << id;
        }
    }
}

// A 3 x 12 column at columns 10..12, rows 4..15, swung by 30 degrees over 12 frames about the
// default top pivot.
TEST_F(MotionEffects, SwingAndBreatheKeepThePivotAndTheBase)
{
    std::vector<std::string> rows = Blank(24, 24);
    for (int32_t y = 4; y < 16; ++y) rows[size_t(y)].replace(10, 3, "333");
    const TEffect& swing = Effect("swing");
    auto input = SourceInput(swing, Settings("swing", {{0, 30}}, 12), rows, FPalette);
    // Frame 3 of 12 is a quarter loop, where the swing reaches its full angle.
    auto output = RenderFrame(swing, *input, 3);
    // A quarter loop: full angle; the top near the pivot stays, the bottom moves sideways.
    EXPECT_EQ(output->Paint().GetPixel(11, 4), 3);
    EXPECT_EQ(output->Paint().GetPixel(11, 15), 0);
    // The rotated column keeps most of its 36 pixels.
    EXPECT_GT(CountPainted(output->Paint()), 20);
    const TEffect& breathe = Effect("breathe");
    // Breathe by 20% on the first axis only. Frame 4 of 8 is the deepest squash, and about 12 x
    // 0.8 = 9.6 rows remain.
    auto b = SourceInput(breathe, Settings("breathe", {{0, 20}, {1, 0}}, 8), rows, FPalette);
    auto squashed = RenderFrame(breathe, *b, 4);
    // The lowest row stays; the object gets shorter by a fifth.
    for (int32_t x = 10; x < 13; ++x) EXPECT_EQ(squashed->Paint().GetPixel(x, 15), 3);
    EXPECT_LT(CountPainted(squashed->Paint()), 36);
    // The squash pulls the top down, so row 4 empties while row 15 holds.
    EXPECT_EQ(squashed->Paint().GetPixel(11, 4), 0);
}

} // namespace
} // namespace qm
