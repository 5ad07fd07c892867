/*
 * Tests the four action effects (explosion, shockwave, teleport, slash) on the EffectRows fixture.
 * Each test builds an input with Blank or Input, renders single frames with Render, and checks the
 * painted or removed pixels against the run's progress p, the frame divided by the last frame
 * index. InksUsed turns a rendering into the positions of the inks it paints, so a test can say
 * which layer shows at which progress. The last test redraws the slash arc with the same rules in
 * a Python script and needs both drawings to match character for character.
 */
#include <array>
#include <numbers>

#include <gtest/gtest.h>

#include "EffectRowInputs.h"
#include "EffectTestSupport.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using test::DescribeFlags;
using test::DescribeParams;

class ActionEffects : public test::EffectRows {
protected:
    // Which of the inks a rendering uses, as a string of digits.
    static std::string InksUsed(const TEffectInput& AInput, const TEffectOutput& AOutput)
    {
        // Digit i stands for AInput.Ink[i], so a result such as "045" says inks 0, 4 and 5 appear
        // in the paint and the others do not.
        std::string used;
        for (size_t i = 0; i < AInput.Ink.size(); ++i)
            if (AOutput.Paint().UsesIndex(AInput.Ink[i])) used += char('0' + i);
        return used;
    }
};

TEST_F(ActionEffects, DescribeThemselvesAsSpecified)
{
    std::vector<std::string> order;
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (EffectAt(i).Family() == TEffectFamily::Action) order.push_back(EffectAt(i).Id());
    EXPECT_EQ(order, (std::vector<std::string>{"explosion", "shockwave", "teleport", "slash"}));
    EXPECT_EQ(DescribeFlags(*FindEffect("explosion")), "Esplosione|9|1000000|10|70");
    EXPECT_EQ(DescribeFlags(*FindEffect("shockwave")), "Onda d'urto e polvere|9|1000000|8|60");
    EXPECT_EQ(DescribeFlags(*FindEffect("teleport")), "Teletrasporto|9|1011001|10|60");
    EXPECT_EQ(DescribeFlags(*FindEffect("slash")), "Fendente|9|1000000|6|50");

    // Each row reads id, label, kind, then min..max=default, followed by the choice names or the
    // default colour; row order gives the settings indices the later tests poke, e.g. explosion
    // index 3 is the smoke switch.
    EXPECT_EQ(DescribeParams(*FindEffect("explosion")),
              (std::vector<std::string>{"center|Centro|Point|1..1=1", "radius|Raggio (px)|Int|4..32=10",
                                        "debris|Detriti|Int|0..30=10", "smoke|Fumo|Bool|0..1=1",
                                        "core|Colore del lampo|Color|0..0=0|#FFF4C2",
                                        "flame|Colore della fiamma|Color|0..0=0|#F2782E",
                                        "smokeColor|Colore del fumo|Color|0..0=0|#6B6577"}));
    EXPECT_EQ(DescribeParams(*FindEffect("shockwave")),
              (std::vector<std::string>{"center|Centro|Point|3..3=3", "radius|Raggio finale (px)|Int|4..48=16",
                                        "thickness|Spessore (px)|Int|1..4=2", "dust|Polvere a terra|Bool|0..1=1",
                                        "dustAmount|Quantità di polvere (%)|Int|0..100=50|@dust",
                                        "ring|Colore dell'onda|Color|0..0=0|#E8F0FF",
                                        "dustColor|Colore della polvere|Color|0..0=0|#B8A58A|@dust"}));
    EXPECT_EQ(DescribeParams(*FindEffect("teleport")),
              (std::vector<std::string>{"way|Verso|Choice|0..1=0|Sparisce;Compare",
                                        "columns|Colonne|Choice|0..1=0|Verso l'alto;Verso il basso",
                                        "flash|Lampo|Bool|0..1=1", "flashColor|Colore del lampo|Color|0..0=0|#FFFFFF",
                                        "energy|Colore dell'energia|Color|0..0=0|#7FE8FF"}));
    EXPECT_EQ(DescribeParams(*FindEffect("slash")),
              (std::vector<std::string>{"center|Centro|Point|1..1=1", "radius|Raggio (px)|Int|4..48=12",
                                        "start|Angolo d'inizio (gradi)|Int|-180..180=135",
                                        "end|Angolo di fine (gradi)|Int|-180..180=-30",
                                        "thickness|Spessore (px)|Int|1..6=3",
                                        "sparks|Scintille alla fine|Bool|0..1=1",
                                        "core|Colore del nucleo|Color|0..0=0|#FFFFFF",
                                        "edge|Colore del bordo|Color|0..0=0|#7FC8FF"}));
}

TEST_F(ActionEffects, InksFollowTheSwitches)
{
    // Default explosion inks: flash, the half blend of flash and flame, flame, flame darkened 40 %
    // toward black, smoke, and smoke lightened 30 % toward white.
    const TEffect& explosion = *FindEffect("explosion");
    TEffectSettings e = explosion.DefaultSettings();
    EXPECT_EQ(explosion.Inks(e),
              (std::vector<TAlphaColor>{0xFFFFF4C2u, LerpColor(0xFFFFF4C2u, 0xFFF2782Eu, 0.5), 0xFFF2782Eu,
                                        LerpColor(0xFFF2782Eu, 0xFF000000u, 0.4), 0xFF6B6577u,
                                        LerpColor(0xFF6B6577u, 0xFFFFFFFFu, 0.3)}));
    // Smoke off drops the two smoke inks, leaving four.
    e.Values[3] = 0;
    EXPECT_EQ(explosion.Inks(e).size(), 4u);
    const TEffect& shockwave = *FindEffect("shockwave");
    TEffectSettings s = shockwave.DefaultSettings();
    // The ring's second ink blends toward a fixed blue that is no parameter; the last two are the
    // dust and its 30 % darker shade, which go when the dust switch (index 3) is off.
    EXPECT_EQ(shockwave.Inks(s),
              (std::vector<TAlphaColor>{0xFFE8F0FFu, LerpColor(0xFFE8F0FFu, 0xFF5A78B0u, 0.5), 0xFFB8A58Au,
                                        LerpColor(0xFFB8A58Au, 0xFF000000u, 0.3)}));
    s.Values[3] = 0;
    EXPECT_EQ(shockwave.Inks(s).size(), 2u);
}

TEST_F(ActionEffects, ExplosionLayersComeAndGo)
{
    const TEffect& explosion = *FindEffect("explosion");
    TEffectSettings s = explosion.DefaultSettings();
    s.Points[0] = {30, 30};
    std::string phases;
    // Ten frames give p = f / 9: the p > 0.6 branch holds for frames 6 to 9, p >= 0.9 only for
    // frame 9, and p < 0.3 for frames 0 to 2.
    for (int32_t f = 0; f < 10; ++f) {
        auto input = Blank(explosion, s, 61, 61);
        const auto out = Render(explosion, *input, f);
        const std::string used = InksUsed(*input, *out);
        SCOPED_TRACE(f);
        const double p = f / 9.0;
        if (p > 0.6) {
            EXPECT_EQ(used.find_first_of("01"), std::string::npos) << used; // no fireball
        } else {
            EXPECT_NE(out->Paint().GetPixel(30, 30), 0); // the fireball covers the centre
        }
        if (f == 0) {
            EXPECT_NE(used.find('0'), std::string::npos) << used;
        }
        if (p >= 0.9) {
            EXPECT_EQ(used.find_first_of("0123"), std::string::npos) << used; // smoke only
        }
        // Frame 8 (p ≈ 0.89) falls after the fireball but before the smoke-only frame, and must
        // already show smoke.
        if (f == 8) {
            EXPECT_NE(used.find_first_of("45"), std::string::npos) << used;
        }
        if (p < 0.3) {
            EXPECT_EQ(used.find_first_of("45"), std::string::npos) << used;
        }
    }
    // Without debris and smoke, the frames after the fireball are empty.
    s.Values[2] = 0;
    s.Values[3] = 0;
    // Index 2 zeroed the debris and index 3 turned smoke off, so frames 0 to 5 (p up to 0.56)
    // paint and frames 6 to 9 are empty.
    for (int32_t f = 0; f < 10; ++f) {
        const auto out = Render(explosion, *Blank(explosion, s, 61, 61), f);
        EXPECT_EQ(out->Paint().IsEmpty(), f / 9.0 > 0.6) << f;
    }
}

TEST_F(ActionEffects, ShockwaveDustNeedsEnoughOfIt)
{
    const TEffect& shockwave = *FindEffect("shockwave");
    TEffectSettings s = shockwave.DefaultSettings();
    s.Points[0] = {30, 20};
    // Sets the dust amount (index 4), renders all eight frames, fails on any dust ink below row
    // 20, and returns whether ink 2 or 3 showed in any frame; it writes into s, so the amount
    // stays at 100 afterwards.
    const auto dust = [&](int32_t AAmount) {
        s.Values[4] = AAmount;
        std::string used;
        for (int32_t f = 0; f < 8; ++f) {
            auto input = Blank(shockwave, s, 61, 30);
            const auto out = Render(shockwave, *input, f);
            for (int32_t y = 21; y < 30; ++y)
                for (int32_t x = 0; x < 61; ++x)
                    if (out->Paint().GetPixel(x, y) == input->Ink[2] || out->Paint().GetPixel(x, y) == input->Ink[3])
                        ADD_FAILURE() << "dust below the ground row at " << x << "," << y;
            used += InksUsed(*input, *out);
        }
        return used.find_first_of("23") != std::string::npos;
    };
    // The cut-off lies between 12 % and 13 %: 12 paints no dust over the whole run, 13 already
    // does.
    EXPECT_FALSE(dust(12));
    EXPECT_TRUE(dust(13));
    EXPECT_TRUE(dust(100));
    // The ring is twice as wide as tall, its outer half in ink 0.
    s.Values[3] = 0;
    s.Frames = 2;
    auto input = Blank(shockwave, s, 61, 30);
    const auto last = Render(shockwave, *input, 1); // p = 1: radius 16, and nothing passes the dither
    EXPECT_TRUE(last->Paint().IsEmpty());
    s.Frames = 5;
    input = Blank(shockwave, s, 61, 30);
    const auto mid = Render(shockwave, *input, 2); // p = 0.5: radius 12
    // The box starts inverted so the first painted pixel sets all four sides; an empty picture
    // leaves them far outside the tolerance below.
    int32_t left = 61, right = -1, top = 30, bottom = -1;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 61; ++x)
            if (mid->Paint().GetPixel(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // About 13 px either side of x = 30 but only 6.5 above and below y = 20, each within a pixel.
    EXPECT_NEAR(right - 30, 13, 1);
    EXPECT_NEAR(30 - left, 13, 1);
    EXPECT_NEAR(20 - top, 6.5, 1);
    EXPECT_NEAR(bottom - 20, 6.5, 1);
}

TEST_F(ActionEffects, TeleportVanishesAndAppears)
{
    const TEffect& teleport = *FindEffect("teleport");
    TEffectSettings s = teleport.DefaultSettings();
    // A 10 x 24 picture with a 4 x 6 block in rows 14 to 19, columns 3 to 6, its columns holding
    // indices 2, 3, 4 and 5.
    std::vector<std::string> sprite(24, std::string(10, '.'));
    for (int32_t y = 14; y < 20; ++y) sprite[size_t(y)].replace(3, 4, "2345");
    auto input = Input(teleport, s, sprite);
    const char flash = char('0' + input->Ink[0]);
    std::vector<std::string> flashed = sprite;
    for (std::string& row : flashed)
        for (char& c : row)
            if (c != '.') c = flash;
    // Vanishing (way 0): frame 0 is the untouched sprite and frame 1 its silhouette in the flash
    // ink.
    EXPECT_EQ(Rows(Render(teleport, *input, 0)->Paint()), sprite);
    EXPECT_EQ(Rows(Render(teleport, *input, 1)->Paint()), flashed);
    // The remove mask holds 24 pixels, the size of the block, in every frame.
    for (int32_t f = 0; f < 10; ++f) EXPECT_EQ(CountSet(Render(teleport, *input, f)->Remove()), 24) << f;
    // The columns stream upwards: nothing below the sprite.
    for (int32_t f = 2; f < 10; ++f) {
        const auto rows = Rows(Render(teleport, *input, f)->Paint());
        for (int32_t y = 20; y < 24; ++y) EXPECT_EQ(rows[size_t(y)], std::string(10, '.')) << f;
    }
    // Way 1 appears: empty at frame 0, the flash silhouette at frame 8 and the whole sprite at
    // frame 9.
    s.Values[0] = 1;
    input = Input(teleport, s, sprite);
    EXPECT_TRUE(Render(teleport, *input, 0)->Paint().IsEmpty());
    EXPECT_EQ(Rows(Render(teleport, *input, 8)->Paint()), flashed);
    EXPECT_EQ(Rows(Render(teleport, *input, 9)->Paint()), sprite);
    // Without the flash, frame 1 already streams.
    s.Values[0] = 0;
    s.Values[2] = 0;
    input = Input(teleport, s, sprite);
    EXPECT_NE(Rows(Render(teleport, *input, 1)->Paint()), flashed);
    // Downwards: nothing above the sprite.
    s.Values[1] = 1;
    input = Input(teleport, s, sprite);
    for (int32_t f = 0; f < 10; ++f) {
        const auto rows = Rows(Render(teleport, *input, f)->Paint());
        for (int32_t y = 0; y < 14; ++y) EXPECT_EQ(rows[size_t(y)], std::string(10, '.')) << f;
    }
}

TEST_F(ActionEffects, SlashSweepsItsArc)
{
    const TEffect& slash = *FindEffect("slash");
    TEffectSettings s = slash.DefaultSettings();
    s.Values[5] = 0;
    s.Points[0] = {20, 20};
    // Reads the pixel on the radius-12 circle round (20, 20) at an angle counterclockwise from the
    // right; y is subtracted because picture rows grow downward.
    const auto at = [&](const TEffectOutput& AOut, double ADegrees) {
        const double a = ADegrees * std::numbers::pi / 180;
        return AOut.Paint().GetPixel(20 + RoundHalfEven(12 * std::cos(a)), 20 - RoundHalfEven(12 * std::sin(a))) != 0;
    };
    // A fifth into the run the head has covered 64 % of the arc: clockwise from 135 degrees.
    const auto forward = Render(slash, *Blank(slash, s, 41, 41), 1);
    // Frame 1 of the run is p = 0.2 (f / 5, as in the spark loop); by the script below the head is
    // min(1, 2p) = 0.4 eased to 1 − 0.6² = 0.64, and 0.64 of the 165-degree sweep from 135 puts it
    // near 29 degrees, so 120 and 90 are drawn, 0 and −20 not yet, 180 lies outside.
    EXPECT_TRUE(at(*forward, 120));
    EXPECT_TRUE(at(*forward, 90));
    EXPECT_FALSE(at(*forward, 0));
    EXPECT_FALSE(at(*forward, -20));
    EXPECT_FALSE(at(*forward, 180));
    // Swapped, the same arc is swept the other way.
    std::swap(s.Values[2], s.Values[3]);
    const auto backward = Render(slash, *Blank(slash, s, 41, 41), 1);
    // From −30 the head reaches about −30 + 0.64 × 165 ≈ 76 degrees: −20 and 0 drawn, 120 not yet,
    // 180 and −90 outside.
    EXPECT_TRUE(at(*backward, -20));
    EXPECT_TRUE(at(*backward, 0));
    EXPECT_FALSE(at(*backward, 120));
    EXPECT_FALSE(at(*backward, 180));
    EXPECT_FALSE(at(*backward, -90));
    // Equal angles: no arc, but sparks from 40 % of the run on.
    s.Values[2] = s.Values[3] = 45;
    s.Values[5] = 1;
    for (int32_t f = 0; f < 6; ++f) {
        const auto out = Render(slash, *Blank(slash, s, 41, 41), f);
        const double p = f / 5.0;
        // Start and end both 45 with sparks back on: frames 2 to 4 (p 0.4 to 0.8) show one to six
        // pixels, frames 0, 1 and 5 none.
        if (p >= 0.4 && p < 1) {
            EXPECT_GE(CountSet(out->Paint()), 1) << f;
            EXPECT_LE(CountSet(out->Paint()), 6) << f;
        } else {
            EXPECT_TRUE(out->Paint().IsEmpty()) << f;
        }
    }
}

// The whole arc half-way through the run (no dithering yet), against the same rules written in
// Python with NumPy's single-precision angles.
TEST_F(ActionEffects, SlashArcMatchesAnIndependentDrawing)
{
    const TEffect& slash = *FindEffect("slash");
    TEffectSettings s = slash.DefaultSettings();
    s.Values[5] = 0;
    s.Points[0] = {20, 20};
    s.Frames = 11;
    std::string mine;
    std::string inputs;
    // The default arc both ways at p = 0.5 (whole arc, no tail yet), a 340-degree arc at thickness
    // 6 at p = 0.3, and a 90-degree arc at thickness 1 at p = 0.2; eleven frames make frame / 10
    // the p passed to the script.
    for (const auto& [start, end, thickness, frame] :
         std::vector<std::array<int32_t, 4>>{{135, -30, 3, 5}, {-30, 135, 3, 5}, {-170, 170, 6, 3}, {10, 100, 1, 2}}) {
        s.Values[2] = start;
        s.Values[3] = end;
        s.Values[4] = thickness;
        auto input = Blank(slash, s, 41, 41);
        const auto rows = Rows(Render(slash, *input, frame)->Paint());
        for (const std::string& row : rows)
            for (char c : row) mine += c == '.' ? '.' : c == char('0' + input->Ink[0]) ? 'c' : 'e';
        mine += "\n";
        inputs += fmt::format("{} {} {} {}\n", start, end, thickness, frame / 10.0);
    }
    // The script eases the head to 1 − (1 − h)², starts the tail after p = 0.5, takes each pixel's
    // float32 angle from the start, wraps it by 2π onto the sweep's side and divides by the span;
    // pixels between tail and head within half the width of radius 12 are drawn, the width growing
    // from 35 % of the thickness at the tail to all of it at the head, and those within a quarter
    // width are core.
    const std::string script = R"(
import sys, math
import numpy as np
f32 = np.float32
out = []
for line in open(sys.argv[1]):
    start, end, T, p = line.split()
    T = int(T); p = float(p)
    cx = cy = 20; Rd = 12.0
    h = min(1.0, 2 * p); tl = max(0.0, 2 * p - 1); hp = 1 - (1 - h) ** 2
    a0 = f32(int(start) * math.pi / 180); a1 = f32(int(end) * math.pi / 180)
    D = f32(a1 - a0)
    grid = [['.'] * 41 for _ in range(41)]
    reach = math.ceil(Rd + T) + 1
    for y in range(cy - reach, cy + reach + 1):
        for x in range(cx - reach, cx + reach + 1):
            r = math.sqrt((x - cx) ** 2 + (y - cy) ** 2)
            th = np.arctan2(f32(cy - y), f32(x - cx))
            v = f32(th - a0)
            if D > 0 and v < 0: v = f32(v + f32(2 * math.pi))
            if D < 0 and v > 0: v = f32(v - f32(2 * math.pi))
            v = float(f32(v / D))
            if v < 0 or v > 1 or v > hp or v < tl: continue
            wd = T * (0.65 * min(1.0, max(0.0, (v - tl) / max(0.01, hp - tl))) + 0.35)
            if r > Rd + wd / 2 or r < Rd - wd / 2: continue
            if 0 <= x < 41 and 0 <= y < 41:
                grid[y][x] = 'c' if abs(r - Rd) <= wd / 4 else 'e'
    out.append(''.join(''.join(row) for row in grid))
print('\n'.join(out) + '\n', end='')
)";
    // The script reads its cases from the file named by its first argument; its printed grids must
    // equal mine exactly, newlines included.
    const test::TPythonResult python = test::RunPython(script, inputs);
    ASSERT_EQ(python.Status, 0);
    EXPECT_EQ(mine, python.Output);
    // Both inks must appear more than 40 times, so two empty drawings cannot match by accident.
    EXPECT_GT(std::count(mine.begin(), mine.end(), 'c'), 40);
    EXPECT_GT(std::count(mine.begin(), mine.end(), 'e'), 40);
}

} // namespace
} // namespace qm
