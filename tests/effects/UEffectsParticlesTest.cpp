/*
 * Checks the particle-family effects: their registry order, the flag and parameter descriptions,
 * which point parameters each emitter uses, their ink ramps and the pixels they render. The ramps
 * are compared with a Python script run through RunPython. The other tests build blank or
 * row-based inputs through the EffectRows fixture, render frames and count, compare or locate
 * painted pixels. Several tests depend on rendering being fixed by the seed and the frame, so
 * equal settings must give the same buffers.
 */
#include "effects/UEffectsParticles.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "EffectRowInputs.h"
#include "EffectTestSupport.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using test::DescribeFlags;
using test::DescribeParams;

// Adds nothing; the tests use the Blank, Input, Render and Rows helpers from EffectRows.
class ParticleEffects : public test::EffectRows {};

// The eight light choices joined by ';', in the form DescribeParams prints choice labels.
const std::string kLights = "Nord;Nord-est;Est;Sud-est;Sud;Sud-ovest;Ovest;Nord-ovest";

// Collects the Particles-family ids in registry order, then compares each effect's flag line with
// a fixed string.
TEST_F(ParticleEffects, DescribeThemselvesAsSpecified)
{
    std::vector<std::string> order;
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (EffectAt(i).Family() == TEffectFamily::Particles) order.push_back(EffectAt(i).Id());
    EXPECT_EQ(order, (std::vector<std::string>{"smoke", "friction-sparks", "particles", "smoke-anim", "fire"}));

    EXPECT_EQ(DescribeFlags(*FindEffect("particles")), "Particelle|1|1100000|8|100");
    // The still variants, smoke and friction-sparks, show an all-zero flag field and 1 in the
    // fourth field; the animated ones show their own frame counts there.
    EXPECT_EQ(DescribeFlags(*FindEffect("smoke")), "Fumo|1|0000000|1|100");
    EXPECT_EQ(DescribeFlags(*FindEffect("smoke-anim")), "Fumo|1|1100000|12|100");
    EXPECT_EQ(DescribeFlags(*FindEffect("friction-sparks")), "Scintille da attrito|1|0000000|1|100");
    EXPECT_EQ(DescribeFlags(*FindEffect("fire")), "Fiamma|1|1100000|8|80");

    // Each entry reads id|label|kind|min..max=default, followed by choice labels, a colour or a
    // "@" tag naming the boolean a row depends on.
    EXPECT_EQ(DescribeParams(*FindEffect("particles")),
              (std::vector<std::string>{
                  "emitter|Emettitore|Choice|0..3=0|Punto;Linea;Zona;Bordo della forma",
                  "origin|Origine|Point|0..0=0",
                  "end|Fine della linea|Point|6..6=6",
                  "count|Particelle per ciclo|Int|1..200=24",
                  "life|Vita (frame)|Int|1..64=6",
                  "shape|Forma|Choice|0..4=0|Pixel;2 × 2;Croce;Scintilla;Cerchietto",
                  "speed|Velocità (px per frame)|Int|0..10=2",
                  "direction|Direzione (gradi)|Int|0..359=90",
                  "spread|Apertura (gradi)|Int|0..360=90",
                  "gravity|Gravità|Int|-10..10=0",
                  "sizeLife|Misura nel tempo|Choice|0..2=2|Costante;Cresce;Cala",
                  "tones|Toni|Int|1..4=3",
                  "start|Colore all'inizio|Color|0..0=0|#FFF4B0",
                  "finish|Colore alla fine|Color|0..0=0|#E0603A"}));
    // Shared by both smoke variants. "moment" is last so that the animated variant can be
    // described as this list without it.
    const std::vector<std::string> smoke = {
        "origin|Origine|Point|2..2=2",
        "direction|Direzione (gradi)|Int|0..359=90",
        "sway|Ondeggiamento (px)|Int|0..12=2",
        "puffs|Sbuffi|Int|1..24=5",
        "size|Misura iniziale (px)|Int|1..12=2",
        "growth|Crescita (px)|Int|0..16=3",
        "rise|Altezza raggiunta (px)|Int|2..128=18",
        "density|Densità|Choice|0..1=0|Pieno;Rado",
        "light|Luce da|Choice|0..7=7|" + kLights,
        "lightColor|Colore della luce|Color|0..0=0|#EDEDF0",
        "midColor|Colore centrale|Color|0..0=0|#B4B6C2",
        "darkColor|Colore dell'ombra|Color|0..0=0|#767A8C",
        "moment|Momento (%)|Int|0..100=50"};
    EXPECT_EQ(DescribeParams(*FindEffect("smoke")), smoke);
    // The animated smoke has every parameter but the moment; its phase comes from the frame.
    EXPECT_EQ(DescribeParams(*FindEffect("smoke-anim")), std::vector<std::string>(smoke.begin(), smoke.end() - 1));
    EXPECT_EQ(DescribeParams(*FindEffect("friction-sparks")),
              (std::vector<std::string>{"contact|Punto di contatto|Point|3..3=3",
                                        "direction|Direzione (gradi)|Int|0..359=135",
                                        "spread|Apertura (gradi)|Int|0..180=60",
                                        "count|Numero di scintille|Int|1..64=10",
                                        "length|Lunghezza dei tratti (px)|Int|1..16=4",
                                        "reach|Distanza (px)|Int|4..64=14",
                                        "gravity|Gravità|Int|-10..10=4",
                                        "embers|Braci|Int|0..32=4",
                                        "head|Colore della testa|Color|0..0=0|#FFFFE0",
                                        "middle|Colore centrale|Color|0..0=0|#FFC447",
                                        "tail|Colore della coda|Color|0..0=0|#E2552C"}));
    EXPECT_EQ(DescribeParams(*FindEffect("fire")),
              (std::vector<std::string>{"base|Base della fiamma|Point|2..2=2",
                                        "width|Larghezza (px)|Int|2..64=8",
                                        "height|Altezza (px)|Int|4..96=14",
                                        "wind|Vento|Int|-10..10=0",
                                        "turbulence|Turbolenza|Int|0..100=50",
                                        "style|Stile|Choice|0..1=0|Lingue morbide;A blocchi",
                                        "tones|Toni|Int|3..5=4",
                                        "embers|Braci|Int|0..16=3",
                                        "smoke|Fumo in cima|Bool|0..1=0",
                                        "smokePuffs|Sbuffi|Int|1..16=4|@smoke",
                                        "smokeRise|Altezza del fumo (px)|Int|2..128=18|@smoke",
                                        "smokeSize|Misura degli sbuffi (px)|Int|1..12=2|@smoke",
                                        "smokeDensity|Densità del fumo|Choice|0..1=1|@smoke|Pieno;Rado",
                                        "core|Colore del nucleo|Color|0..0=0|#FFF6C8",
                                        "middle|Colore centrale|Color|0..0=0|#FFB436",
                                        "outer|Colore esterno|Color|0..0=0|#D1452A",
                                        "smokeColor|Colore del fumo|Color|0..0=0|#5E5A66|@smoke",
                                        "smokeLight|Colore chiaro del fumo|Color|0..0=0|#9E9AA6|@smoke"}));
}

// Writes each emitter kind into Values[0] and reads PointActive for points 0..2. Point keeps
// points 0 and 1 active, line adds point 2, and zone and shape edge keep only point 0.
TEST_F(ParticleEffects, PointsOfTheEmitterFollowItsKind)
{
    const TEffect& particles = *FindEffect("particles");
    TEffectSettings s = particles.DefaultSettings();
    const std::vector<std::pair<int32_t, std::string>> cases = {{0, "110"}, {1, "111"}, {2, "100"}, {3, "100"}};
    for (const auto& [emitter, active] : cases) {
        s.Values[0] = emitter;
        std::string got;
        for (int32_t p = 0; p < 3; ++p) got += particles.PointActive(s, p) ? '1' : '0';
        EXPECT_EQ(got, active) << emitter;
    }
}

// The ramps of the particles and the fire, recomputed by Python's own half-to-even round().
TEST_F(ParticleEffects, InkRampsMatchAnIndependentMix)
{
    const TEffect& particles = *FindEffect("particles");
    const TEffect& fire = *FindEffect("fire");
    TEffectSettings p = particles.DefaultSettings();
    p.Values[11] = 4;
    TEffectSettings f = fire.DefaultSettings();
    f.Values[6] = 5;
    f.Values[8] = 1;
    std::string mine;
    // The mask drops the alpha byte, and the trailing space after each entry matches the script's
    // final ' '.
    for (TAlphaColor c : particles.Inks(p)) mine += fmt::format("{:06X} ", c & 0xFFFFFFu);
    mine += "| ";
    for (TAlphaColor c : fire.Inks(f)) mine += fmt::format("{:06X} ", c & 0xFFFFFFu);
    // Particle tone i mixes start to finish at i/3. Fire tone i uses x = i/4: below 0.5 it mixes
    // outer to middle at 2x, above it middle to core. For example, i = 1 gives outer-to-middle at
    // 0.5. The smoke adds its colour, their midpoint and its light colour.
    const std::string script = R"(
def ch(c): return [(c >> s) & 255 for s in (16, 8, 0)]
def lerp(a, b, t):
    t = min(1.0, max(0.0, t))
    return ''.join('%02X' % round(x + (y - x) * t) for x, y in zip(ch(a), ch(b)))
start, finish = 0xFFF4B0, 0xE0603A
out = [lerp(start, finish, i / 3) for i in range(4)]
out.append('|')
core, middle, outer = 0xFFF6C8, 0xFFB436, 0xD1452A
for i in range(5):
    x = i / 4
    out.append(lerp(outer, middle, 2 * x) if x < 0.5 else lerp(middle, core, 2 * (x - 0.5)))
smoke, light = 0x5E5A66, 0x9E9AA6
out += ['%06X' % smoke, lerp(smoke, light, 0.5), '%06X' % light]
print(' '.join(out) + ' ', end='')
)";
    const test::TPythonResult python = test::RunPython(script, "");
    // A non-zero status means the script did not run, so comparing its output would mean nothing.
    ASSERT_EQ(python.Status, 0);
    EXPECT_EQ(mine, python.Output);
    // With one tone the ramp is only the start colour at full alpha.
    p.Values[11] = 1;
    EXPECT_EQ(particles.Inks(p), std::vector<TAlphaColor>{0xFFFFF4B0u});
    // With smoke off the fire keeps just its five flame tones.
    f.Values[8] = 0;
    EXPECT_EQ(fire.Inks(f).size(), 5u);
}

// For each density, frame t of the 4-frame animated smoke must equal the still smoke with moment t
// * 25%, with the same seed, origin and 24 x 28 zone.
TEST_F(ParticleEffects, AnimatedSmokeIsTheStillSmokeAtThePhaseOfTheFrame)
{
    const TEffect& still = *FindEffect("smoke");
    const TEffect& anim = *FindEffect("smoke-anim");
    for (int32_t density = 0; density <= 1; ++density) {
        TEffectSettings a = anim.DefaultSettings();
        a.Frames = 4;
        a.Seed = 99;
        a.Values[7] = density;
        a.Points[0] = {12, 26};
        TEffectSettings s = still.DefaultSettings();
        s.Seed = 99;
        s.Values[7] = density;
        s.Points[0] = {12, 26};
        for (int32_t t = 0; t < 4; ++t) {
            // Frames 0..3 map to moments 0, 25, 50 and 75.
            s.Values[12] = t * 25;
            const auto fromStill = Render(still, *Blank(still, s, 24, 28));
            const auto fromAnim = Render(anim, *Blank(anim, a, 24, 28), t);
            EXPECT_TRUE(fromStill->Paint().SameAs(&fromAnim->Paint())) << "density " << density << " frame " << t;
            EXPECT_FALSE(fromAnim->Paint().IsEmpty());
        }
    }
}

// One puff of radius 6 with no growth or sway, at moment 0, centred in a 21 x 21 zone, shaded from
// the default last light choice.
TEST_F(ParticleEffects, SmokeShadesAwayFromTheLight)
{
    const TEffect& smoke = *FindEffect("smoke");
    TEffectSettings s = smoke.DefaultSettings();
    s.Values[3] = 1;  // one puff
    s.Values[4] = 6;  // radius 6
    s.Values[5] = 0;  // no growth
    s.Values[2] = 0;  // no sway
    s.Values[6] = 2;  // rises at most 1.2 px before it starts to fade
    s.Values[12] = 0;
    s.Points[0] = {10, 10};
    auto input = Blank(smoke, s, 21, 21);
    const auto out = Render(smoke, *input);
    // A full disc of radius 6 a little above (10, 10): light from the north-west at the upper left.
    EXPECT_GT(CountSet(out->Paint()), 100);
    EXPECT_LT(CountSet(out->Paint()), 130);
    // The corner toward the light, the opposite corner and the centre each take a different one of
    // the three smoke inks.
    EXPECT_EQ(out->Paint().GetPixel(6, 6), input->Ink[2]);
    EXPECT_EQ(out->Paint().GetPixel(13, 13), input->Ink[0]);
    EXPECT_EQ(out->Paint().GetPixel(10, 10), input->Ink[1]);
    EXPECT_FALSE(out->Clipped);
}

// Particles placed exactly: no speed, no gravity, one emitting point.
TEST_F(ParticleEffects, ParticlesWithoutSpeedStayAtTheirStart)
{
    // Speed 0 and constant size keep every particle on origin point 1 at (5, 5).
    const TEffect& particles = *FindEffect("particles");
    TEffectSettings s = particles.DefaultSettings();
    s.Values[6] = 0; // speed
    s.Values[10] = 0; // constant size
    s.Points[1] = {5, 5};
    s.Frames = 4;
    for (int32_t shape : {0, 3}) { // a pixel, and a spark that has no trail without speed
        s.Values[5] = shape;
        for (int32_t f = 0; f < 4; ++f) {
            const auto out = Render(particles, *Blank(particles, s, 11, 11), f);
            // All particles overlap, so at most one pixel is set, and only at (5, 5).
            EXPECT_LE(CountSet(out->Paint()), 1) << shape;
            for (int32_t y = 0; y < 11; ++y)
                for (int32_t x = 0; x < 11; ++x)
                    if (x != 5 || y != 5) {
                        EXPECT_EQ(out->Paint().GetPixel(x, y), 0);
                    }
        }
    }
    // A ring clears its centre even where another particle painted it.
    s.Values[5] = 4;
    // Two particles with a life of 64 frames and the ring shape: the plus outline around (5, 5)
    // must stay open in the middle.
    s.Values[3] = 2;
    s.Values[4] = 64;
    s.Values[11] = 1; // one tone: every particle in palette index 6
    const auto ring = Render(particles, *Blank(particles, s, 11, 11), 0);
    EXPECT_EQ(test::EffectRows::Rows(ring->Paint())[4], ".....6.....");
    EXPECT_EQ(test::EffectRows::Rows(ring->Paint())[5], "....6.6....");
    EXPECT_EQ(test::EffectRows::Rows(ring->Paint())[6], ".....6.....");
    // With gravity only, the particles fall straight down from the point.
    s.Values[5] = 0;
    // Gravity 10 with speed 0: every painted pixel stays in column 5 and never above row 5, in a
    // zone 40 rows tall.
    s.Values[9] = 10;
    for (int32_t f = 0; f < 4; ++f) {
        const auto out = Render(particles, *Blank(particles, s, 11, 40), f);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 11; ++x)
                if (out->Paint().GetPixel(x, y) != 0) {
                    EXPECT_EQ(x, 5);
                    EXPECT_GE(y, 5);
                }
    }
}

// The shape-edge emitter with no shape must render exactly like the point emitter at the same seed
// and frame.
TEST_F(ParticleEffects, ShapeEdgeWithoutShapeEmitsFromTheOrigin)
{
    const TEffect& particles = *FindEffect("particles");
    TEffectSettings s = particles.DefaultSettings();
    s.Seed = 4242;
    s.Points[1] = {8, 6};
    s.Values[0] = 3;
    const auto edge = Render(particles, *Blank(particles, s, 20, 16), 3);
    s.Values[0] = 0;
    const auto point = Render(particles, *Blank(particles, s, 20, 16), 3);
    EXPECT_TRUE(edge->Paint().SameAs(&point->Paint()));
    EXPECT_FALSE(edge->Paint().IsEmpty());
    // With a shape, they start on its edge instead.
    s.Values[0] = 3;
    // With speed 0 the particles stay where they start. Across 8 frames every painted pixel must
    // then lie on the border of the 6 x 4 box: columns 1 or 6, rows 1 or 4.
    s.Values[6] = 0;
    const std::vector<std::string> box = {"........", ".222222.", ".222222.", ".222222.", ".222222.", "........"};
    for (int32_t f = 0; f < 8; ++f) {
        auto input = Input(particles, s, box);
        const auto out = Render(particles, *input, f);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                if (out->Paint().GetPixel(x, y) != 0) {
                    EXPECT_TRUE(x == 1 || x == 6 || y == 1 || y == 4) << x << "," << y;
                }
    }
}

// Twelve particles a cycle over the zone, each living one frame of the six. Summed over the loop,
// each shows about once as a single pixel in the first ink.
TEST_F(ParticleEffects, ShortAndLongLives)
{
    const TEffect& particles = *FindEffect("particles");
    TEffectSettings s = particles.DefaultSettings();
    s.Frames = 6;
    s.Values[0] = 2;  // spread over the zone
    s.Values[4] = 1;  // life of one frame
    s.Values[10] = 1; // grows, but never reaches half its life
    s.Values[5] = 2;  // a cross when large
    s.Values[3] = 12;
    int32_t total = 0;
    for (int32_t f = 0; f < 6; ++f) {
        auto input = Blank(particles, s, 40, 40);
        const auto out = Render(particles, *input, f);
        total += CountSet(out->Paint());
        // Every painted pixel uses Ink[0]; no other tone appears.
        EXPECT_EQ(CountSet(out->Paint()), CountValue(out->Paint(), input->Ink[0]));
    }
    EXPECT_LE(total, 12);
    EXPECT_GE(total, 9); // a few may share a pixel

    // One particle that lives three cycles of two frames shows three times in every frame.
    s.Frames = 2;
    s.Values[0] = 0;
    s.Points[1] = {1, 3};
    s.Values[3] = 1;
    s.Values[4] = 6;
    s.Values[5] = 0;
    s.Values[6] = 2;
    s.Values[7] = 0;
    s.Values[8] = 0;
    for (int32_t f = 0; f < 2; ++f) {
        const auto out = Render(particles, *Blank(particles, s, 24, 7), f);
        EXPECT_EQ(CountSet(out->Paint()), 3) << f;
        const std::string row = test::EffectRows::Rows(out->Paint())[3];
        EXPECT_EQ(std::count_if(row.begin(), row.end(), [](char c) { return c != '.'; }), 3) << f;
    }
}

// Same seed and frame give the same buffer. Frame 10 wraps to frame 2 in the default 8-frame loop,
// and seed 8 must change the result.
TEST_F(ParticleEffects, RenderingDependsOnlyOnSeedAndFrame)
{
    const TEffect& particles = *FindEffect("particles");
    TEffectSettings s = particles.DefaultSettings();
    s.Seed = 7;
    s.Values[0] = 2;
    const auto a = Render(particles, *Blank(particles, s, 30, 30), 2);
    const auto b = Render(particles, *Blank(particles, s, 30, 30), 2);
    const auto later = Render(particles, *Blank(particles, s, 30, 30), 10);
    EXPECT_TRUE(a->Paint().SameAs(&b->Paint()));
    EXPECT_TRUE(a->Paint().SameAs(&later->Paint())); // a loop of eight frames
    s.Seed = 8;
    const auto other = Render(particles, *Blank(particles, s, 30, 30), 2);
    EXPECT_FALSE(a->Paint().SameAs(&other->Paint()));
}

TEST_F(ParticleEffects, FrictionSparksStartAtTheContactWhenTheyAreLongerThanTheirReach)
{
    const TEffect& sparks = *FindEffect("friction-sparks");
    TEffectSettings s = sparks.DefaultSettings();
    // Three sparks with 16 px streaks and a reach of only 4, and no embers: a streak longer than
    // its reach must cover the contact point, drawn in the first ink.
    s.Values[3] = 3;
    s.Values[4] = 16;
    s.Values[5] = 4;
    s.Values[7] = 0;
    s.Points[0] = {10, 10};
    auto input = Blank(sparks, s, 21, 21);
    const auto out = Render(sparks, *input);
    EXPECT_EQ(out->Paint().GetPixel(10, 10), input->Ink[0]);
    // Without gravity and spread, a spark runs straight along its direction: 0 degrees, to the right.
    s.Values[1] = 0;
    s.Values[2] = 0;
    s.Values[6] = 0;
    s.Values[4] = 2;
    s.Values[5] = 10;
    const auto straight = Render(sparks, *Blank(sparks, s, 21, 21));
    const std::vector<std::string> rows = test::EffectRows::Rows(straight->Paint());
    for (int32_t y = 0; y < 21; ++y)
        if (y != 10) {
            EXPECT_EQ(rows[size_t(y)], std::string(21, '.'));
        }
    // Columns 0..11 stay empty, so all streaks lie to the right of the contact at column 10.
    EXPECT_EQ(rows[10].substr(0, 12), std::string(12, '.')); // streaks start 1.5 px or more away
    EXPECT_NE(rows[10].find_first_not_of('.'), std::string::npos);
}

TEST_F(ParticleEffects, FireStaysInItsBandAndLeansWithTheWind)
{
    const TEffect& fire = *FindEffect("fire");
    TEffectSettings s = fire.DefaultSettings();
    s.Values[7] = 0; // no embers
    s.Points[0] = {20, 30};
    // Index 0 collects pixels with no wind and index 1 with wind -10. The high sums only count
    // pixels more than 7 rows, half the height, above the base.
    double sumX[2] = {0, 0};
    double count[2] = {0, 0};
    double highX[2] = {0, 0};
    double highCount[2] = {0, 0};
    for (int32_t wind : {0, -10})
        for (int32_t f = 0; f < 8; ++f) {
            s.Values[3] = wind;
            const auto out = Render(fire, *Blank(fire, s, 40, 40), f);
            const int32_t i = wind == 0 ? 0 : 1;
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 40; ++x) {
                    if (out->Paint().GetPixel(x, y) == 0) continue;
                    EXPECT_LE(y, 30);
                    EXPECT_GE(y, 30 - 1.6 * 14);
                    sumX[i] += x;
                    count[i] += 1;
                    if (y < 30 - 7) {
                        highX[i] += x;
                        highCount[i] += 1;
                    }
                }
        }
    ASSERT_GT(highCount[0], 0);
    ASSERT_GT(highCount[1], 0);
    EXPECT_NEAR(sumX[0] / count[0], 20, 1.0);        // upright about the base
    EXPECT_LT(sumX[1] / count[1], sumX[0] / count[0] - 1); // leaning left
    // With wind -10 the mean x drops over 1 px below the upright mean, and in the upper half below
    // 17.
    EXPECT_LT(highX[1] / highCount[1], 20 - 3);       // the upper half most of all
    // The smoke rises above the flame with its own three inks.
    s.Values[3] = 0;
    // Smoke on: the 4 flame tones plus the 3 smoke inks make 7 inks. At least one frame must use
    // Ink[4..6].
    s.Values[8] = 1;
    auto input = Blank(fire, s, 40, 40);
    ASSERT_EQ(input->Ink.size(), 7u);
    bool smoke = false;
    for (int32_t f = 0; f < 8; ++f) {
        const auto out = Render(fire, *input, f);
        for (size_t i = 4; i < 7; ++i) smoke = smoke || out->Paint().UsesIndex(input->Ink[i]);
    }
    EXPECT_TRUE(smoke);
}

} // namespace
} // namespace qm
