/*
 * Checks the terrain material painter through the Paint helpers, which return tiles of palette
 * slots rather than colours. Each test either covers every material, with sizes, contrasts,
 * lights, seeds and frames pushed to their edges, or rebuilds one feature from the same noise
 * calls and compares it pixel by pixel. Such features include dirt cracks, grass blades and water
 * sparkles. Slots 0 to 4 are the main ramp, 5 to 9 the accent ramp and 10 to 14 the secondary
 * ramp, with slot 2 as the flat base.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "algorithms/MaterialPaint.h"
#include "algorithms/UTerrainNoise.h"

using namespace qm;
using namespace qm::testing_materials;

namespace {

using M = TTerrainMaterial;

// Collects the distinct slots a tile uses, so tests can check which ramp entries appear without
// caring where.
std::set<uint8_t> SlotsOf(const TTile& t) { return {t.Pixels.begin(), t.Pixels.end()}; }

} // namespace

TEST(MaterialPainter, FlatAndUnknownMaterialsFillWithTheBase)
{
    // Values 200 and -3 fall outside the enumeration, so unknown materials must take the same flat
    // slot-2 fill as Flat.
    for (M m : {M::Flat, static_cast<M>(200), static_cast<M>(-3)}) {
        for (auto [w, h] : {std::pair{1, 1}, {16, 16}, {7, 3}}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(m) << " " << w << "x" << h);
            EXPECT_EQ(SlotsOf(Paint(m, w, h)), std::set<uint8_t>{2});
        }
    }
}

TEST(MaterialPainter, EmptyTilesPaintTheFlatFill)
{
    for (int32_t v = 0; v < kTerrainMaterialCount; ++v) {
        SCOPED_TRACE(v);
        // Zero or negative widths and heights give no tile to sample, and MaterialPixel must
        // return the base slot 2 instead of dividing by an empty size.
        for (auto [w, h] : {std::pair{0, 16}, {16, 0}, {-4, -4}})
            EXPECT_EQ(MaterialPixel(static_cast<M>(v), kR, kA, 50, TLightDirection::North, true, 0, 0, w, h, 1), 2);
    }
}

// Every material on every tile size (1 x 1 and single rows and columns included), any contrast
// (clamped), light and frame, answers with an entry of the ramps it is given; the accent ramp
// only for materials that declare TextureAccent, the secondary ramp only for Multicolor ones.
TEST(MaterialPainter, ResultsComeFromTheRampsTheMaterialDeclares)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {40, 1}, {1, 40}, {2, 3}, {7, 5}, {16, 16}, {33, 24}};
    // The variants push contrast below 0 and above 100 and use a negative seed and a zero frame
    // count, plus face shading, cracks, extras and another light, so every branch meets edge
    // input.
    TPaintArgs variants[4];
    variants[0] = {};
    variants[1].Contrast = 0;
    variants[1].Light = TLightDirection::SouthEast;
    variants[1].Cracks = true;
    variants[1].Extra = true;
    variants[1].Frame = 3;
    variants[1].FrameCount = 4;
    variants[2].Contrast = 300;
    variants[2].Seed = -99;
    variants[2].FaceRow = 2;
    variants[2].FaceHeight = 9;
    variants[2].Extra = true;
    variants[3].Contrast = -40;
    variants[3].Light = TLightDirection::East;
    variants[3].FrameCount = 0;
    for (int32_t v = 0; v < kTerrainMaterialCount; ++v) {
        const auto m = static_cast<M>(v);
        const auto info = MaterialInfo(m);
        SCOPED_TRACE(info.Name);
        for (const auto& [w, h] : sizes)
            for (const auto& args : variants) {
                SCOPED_TRACE(testing::Message() << w << "x" << h);
                for (uint8_t s : SlotsOf(Paint(m, w, h, args))) {
                    ASSERT_LE(s, 14);
                    if (s >= 5) {
                        ASSERT_TRUE(info.TextureAccent) << int(s);
                    }
                    if (s >= 10) {
                        ASSERT_TRUE(info.Multicolor && args.Extra) << int(s);
                    }
                    // Grass materials draw only from the main ramp, even when an accent or extra
                    // layer is requested.
                    if (info.Grassy) {
                        ASSERT_LT(s, 5);
                    }
                }
            }
    }
}

TEST(MaterialPainter, SameArgumentsSamePixelsOtherSeedOtherPixels)
{
    for (int32_t v = 0; v < kTerrainMaterialCount; ++v) {
        const auto m = static_cast<M>(v);
        SCOPED_TRACE(NameOf(m));
        TPaintArgs a;
        a.Seed = 1234;
        const TTile first = Paint(m, 32, 32, a);
        // Painting is a pure function of its arguments: two calls with the same seed must give
        // identical pixels.
        EXPECT_EQ(Paint(m, 32, 32, a).Pixels, first.Pixels);
    }
    // Noise-driven surfaces change with the seed.
    for (M m : {M::Dirt, M::Grass, M::Cobble, M::Water, M::Bricks, M::Planks, M::WallRubble}) {
        SCOPED_TRACE(NameOf(m));
        TPaintArgs a, b;
        a.Seed = 1;
        b.Seed = 2;
        EXPECT_NE(Paint(m, 32, 32, a).Pixels, Paint(m, 32, 32, b).Pixels);
    }
}

TEST(MaterialPainter, SlotsEachMaterialUses)
{
    // At full contrast and in two animation frames, each listed material may use only these slots.
    // A slot outside its set means a feature drew from a ramp entry it should not touch.
    const std::map<M, std::set<uint8_t>> allowed = {
        {M::Dirt, {1, 2, 3}},
        {M::Moss, {1, 2, 3, 4}},
        {M::Snow, {1, 2, 3, 4}},
        {M::Water, {1, 2, 3, 7, 9}},
        {M::Lava, {0, 1, 2, 3, 4, 7, 9}},
        {M::EarthBank, {1, 2, 3, 6}},
        {M::SandBank, {1, 2, 3}},
        {M::CaveFloor, {0, 1, 2, 3, 4}},
        {M::Volcanic, {0, 1, 2, 3, 7, 8}},
        {M::Wheat, {1, 2, 3, 7, 8}},
        {M::ForestFloor, {0, 1, 2, 3, 6, 7, 8}},
        {M::Sewer, {1, 2, 3, 6, 7, 8}},
        {M::LavaFlow, {0, 1, 2, 7, 8, 9}},
        {M::AlienGround, {1, 2, 3, 6, 7, 8}},
        {M::Mud, {0, 1, 2, 3, 6, 7, 8}},
    };
    for (const auto& [m, slots] : allowed) {
        SCOPED_TRACE(NameOf(m));
        for (int32_t frame : {0, 1}) {
            TPaintArgs a;
            a.Contrast = 100;
            a.Frame = frame;
            a.FrameCount = 4;
            for (uint8_t s : SlotsOf(Paint(m, 48, 32, a))) EXPECT_TRUE(slots.contains(s)) << int(s);
        }
    }
}

TEST(MaterialPainter, DirtCracksOnlyWhenAsked)
{
    for (int32_t contrast : {0, 60, 100}) {
        SCOPED_TRACE(contrast);
        TPaintArgs a;
        a.Contrast = contrast;
        const TTile plain = Paint(M::Dirt, 48, 48, a);
        // Without the Cracks flag, dirt never uses slot 0 or slot 4.
        EXPECT_EQ(SlotsOf(plain).count(0), 0u);
        EXPECT_EQ(SlotsOf(plain).count(4), 0u);
        a.Cracks = true;
        const TTile cracked = Paint(M::Dirt, 48, 48, a);
        // Contrast widens the cracks through k: 0 gives 0.4, 60 gives 1.12 and 100 gives 1.6.
        const double k = contrast / 100.0 * 1.2 + 0.4;
        // The noise cell size shrinks as contrast rises, with a floor of 4: 12 / 0.4 = 30, 12 /
        // 1.12 rounds to 11, and 12 / 1.6 = 7.5 rounds half-even to 8.
        const int32_t c2 = std::max(RoundHalfEven(12 / k), 4);
        int lines = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                // A pixel lies on a crack where the two-octave noise, sampled at the pixel centre
                // with seed + 5, is within 0.012 k of its midpoint 0.5.
                const bool onLine =
                    std::abs(TwoOctaveNoise(x + 0.5, y + 0.5, 48, 48, c2, a.Seed + 5) - 0.5) < 0.012 * k;
                lines += onLine;
                // Crack pixels become slot 0, and every other pixel must match uncracked dirt
                // exactly.
                EXPECT_EQ(cracked.At(x, y), onLine ? 0 : plain.At(x, y));
            }
        EXPECT_GT(lines, 0);
    }
}

// Blade tips are sparse dots of the given density; a blade is 2 pixels long (3 for tall grass)
// with a dark pixel under it, and a meadow blade carries a flower on its tip.
TEST(MaterialPainter, GrassBladesFollowTheirDots)
{
    // The densities listed fit base × (1 + contrast / 50): grass 0.05 at contrast 0 becomes 0.15
    // at contrast 100, and 0.10 at contrast 50.
    const struct { M m; int32_t contrast; double density; int32_t length; } cases[] = {
        {M::Grass, 0, 0.05, 2},     {M::Grass, 100, 0.15, 2},   {M::TallGrass, 0, 0.075, 3},
        {M::TallGrass, 100, 0.225, 3}, {M::Meadow, 50, 0.10, 2}, {M::DryGrass, 30, 0.08, 2}};
    const int32_t w = 32, h = 24, seed = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << NameOf(c.m) << " contrast " << c.contrast);
        TPaintArgs a;
        a.Contrast = c.contrast;
        const TTile t = Paint(c.m, w, h, a);
        // The painter's seed is left at its default here, and the rebuilt noise uses seed 7 with
        // channel 3, wrapped to the tile so blades cross the edges.
        auto unit = [&](int32_t x, int32_t y) { return NoiseUnit(WrapMod(x, w), WrapMod(y, h), seed, 3); };
        // A dot is a noise value under the density whose left, upper and upper-left neighbours are
        // not, so neighbouring low values give one blade instead of a clump.
        auto dot = [&](int32_t x, int32_t y) {
            return unit(x, y) < c.density && unit(x - 1, y) >= c.density && unit(x, y - 1) >= c.density &&
                   unit(x - 1, y - 1) >= c.density;
        };
        int blades = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                int32_t f = 0;
                // f is one more than the distance to the nearest dot at most length rows above, or
                // 0 if there is none; f = 1 is the blade tip itself.
                for (int32_t j = 0; j <= c.length && f == 0; ++j)
                    if (dot(x, y - j)) f = j + 1;
                blades += f == 1;
                // Blade pixels use slot 3, or slot 4 on a meadow tip. The pixel one below a blade
                // (f = length + 1) is slot 1, and all others stay within slots 1 to 3.
                if (f >= 1 && f <= c.length)
                    EXPECT_EQ(t.At(x, y), (c.m == M::Meadow && f == 1) ? 4 : 3) << x << "," << y;
                else if (f == c.length + 1)
                    EXPECT_EQ(t.At(x, y), 1) << x << "," << y;
                else
                    EXPECT_TRUE(t.At(x, y) >= 1 && t.At(x, y) <= 3) << x << "," << y;
            }
        EXPECT_GT(blades, 0);
    }
}

TEST(MaterialPainter, SparklesShowInOneFrameOfTheCycle)
{
    const int32_t w = 64, h = 48;
    TPaintArgs a;
    a.Contrast = 100;
    // The sparkle threshold is the base rate 0.007 scaled by the contrast factor 1.6 used for
    // contrast 100.
    const double limit = 0.007 * 1.6;
    // A sparkle covers the pixel where noise channel 98 falls under the limit and the pixel to its
    // right, with wrapping at the left edge.
    auto sparkles = [&](int32_t x, int32_t y) {
        return NoiseUnit(x, y, a.Seed, 98) < limit || NoiseUnit(WrapMod(x - 1, w), y, a.Seed, 98) < limit;
    };
    for (M m : {M::ShallowWater, M::DeepWater}) {
        SCOPED_TRACE(NameOf(m));
        const TTile still = Paint(m, w, h, a);
        std::vector<TTile> frames;
        for (int32_t f = 0; f < 4; ++f) {
            TPaintArgs b = a;
            b.Frame = f;
            b.FrameCount = 4;
            frames.push_back(Paint(m, w, h, b));
        }
        int count = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const bool s = sparkles(x, y);
                count += s;
                // In the still tile, slot 4 appears exactly on sparkle pixels.
                EXPECT_EQ(still.At(x, y) == 4, s) << x << "," << y;
                int shown = 0;
                for (const auto& f : frames) shown += f.At(x, y) == 4;
                // Across the four frames each sparkle pixel shows slot 4 in exactly one frame, and
                // no other pixel shows it in any frame.
                EXPECT_EQ(shown, s ? 1 : 0) << x << "," << y;
            }
        EXPECT_GT(count, 10);
    }
}

// Only animated materials look at the frame; the sci-fi panels and wall also run their light
// strip along the frame although the catalogue lists them as still.
TEST(MaterialPainter, FramesChangeOnlyAnimatedMaterials)
{
    for (int32_t v = 0; v < kTerrainMaterialCount; ++v) {
        const auto m = static_cast<M>(v);
        const auto info = MaterialInfo(m);
        SCOPED_TRACE(info.Name);
        TPaintArgs a, b;
        a.FrameCount = b.FrameCount = 4;
        a.Extra = b.Extra = true;
        a.Contrast = b.Contrast = 100;
        b.Frame = 1;
        const bool changes = Paint(m, 32, 32, a).Pixels != Paint(m, 32, 32, b).Pixels;
        // Animated materials must change between frames 0 and 1, and still ones must not; the two
        // sci-fi materials are the listed exceptions.
        EXPECT_EQ(changes, info.Animated || m == M::SciFiPanels || m == M::WallSciFi);
    }
}

TEST(MaterialPainter, FacesShadeTheirTopRows)
{
    const int32_t w = 32, h = 24;
    for (M m : {M::EarthBank, M::SandBank, M::HedgeFace}) {
        SCOPED_TRACE(NameOf(m));
        const TTile plain = Paint(m, w, h);
        TPaintArgs top;
        top.FaceRow = 1;
        top.FaceHeight = 9;  // row 1 lies in the top third
        const TTile face = Paint(m, w, h, top);
        TPaintArgs low = top;
        low.FaceRow = 3;
        // Row 3 of 9 is no longer in the top third, so the tile must equal the one painted without
        // face arguments.
        EXPECT_EQ(Paint(m, w, h, low).Pixels, plain.Pixels);
        for (size_t i = 0; i < plain.Pixels.size(); ++i) {
            const uint8_t p = plain.Pixels[i];
            // Top-row shading lowers main-ramp slots 1 to 4 by one with a floor of 1, while slot 0
            // and accent or secondary slots are kept.
            if (p >= 5 || p == 0)
                EXPECT_EQ(face.Pixels[i], p);
            else
                EXPECT_EQ(face.Pixels[i], std::max(p - 1, 1));
        }
    }
    // The cliff face is darker near its top and lighter at its foot.
    TPaintArgs top, foot;
    top.FaceRow = 0;
    top.FaceHeight = foot.FaceHeight = 10;
    foot.FaceRow = 9;
    // Rock at face row 0 must be no lighter than plain rock at any pixel, and rock at row 9 of 10
    // no darker, with a strict change in the total.
    const TTile plain = Paint(M::CliffRock, w, h), t = Paint(M::CliffRock, w, h, top),
                f = Paint(M::CliffRock, w, h, foot);
    int sumT = 0, sumF = 0, sumP = 0;
    for (size_t i = 0; i < plain.Pixels.size(); ++i) {
        EXPECT_LE(t.Pixels[i], plain.Pixels[i]);
        EXPECT_GE(f.Pixels[i], plain.Pixels[i]);
        sumT += t.Pixels[i];
        sumF += f.Pixels[i];
        sumP += plain.Pixels[i];
    }
    EXPECT_LT(sumT, sumP);
    EXPECT_GT(sumF, sumP);
}

TEST(MaterialPainter, LightDecidesTheLitRimOfCells)
{
    // Cobble stones are lighter on the side facing the light: turning the light around swaps
    // the lit and shaded rims, so the upper-left rims change from light to dark.
    TPaintArgs nw, se;
    nw.Light = TLightDirection::NorthWest;
    se.Light = TLightDirection::SouthEast;
    const TTile a = Paint(M::Cobble, 32, 32, nw), b = Paint(M::Cobble, 32, 32, se);
    int lighter = 0, darker = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i) {
        // Counting both directions shows that swapping the light moves some pixels lighter and
        // others darker, not just shifting the whole tile one way.
        lighter += a.Pixels[i] > b.Pixels[i];
        darker += a.Pixels[i] < b.Pixels[i];
    }
    EXPECT_GT(lighter, 0);
    EXPECT_GT(darker, 0);
}
