// The backdrop family: parameters, inks and the renderings of the starry sky, the clouds, the
// sky gradient and the weather on small fixtures.

#include <gtest/gtest.h>

#include "EffectParamTable.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using namespace test;

// Registers the built-ins before each test, as FindEffect needs, and keeps a black and grey
// palette the inputs are built against.
class BackdropEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBuiltinEffects();
        FPalette.Add(0xFF000000u, "");
        FPalette.Add(0xFF808080u, "");
    }
    TPalette FPalette;
};

TEST_F(BackdropEffects, ParametersFlagsAndInks)
{
    const TEffect& stars = *FindEffect("starfield");
    const TEffect& clouds = *FindEffect("pixel-clouds");
    const TEffect& sky = *FindEffect("sky-gradient");
    const TEffect& weather = *FindEffect("weather");
    // Rows pin id, label, range and default; a colour row's trailing id refers to a switch row of
    // the same effect, and row order fixes the settings indices the later checks use.
    ExpectParams(stars, {IntRow("density", "Stelle ogni 1000 pixel", 1, 100, 12),
                         IntRow("crosses", "Stelle a croce (%)", 0, 100, 15),
                         IntRow("big", "Stelle grandi (%)", 0, 100, 20),
                         BoolRow("fill", "Colora il cielo", true),
                         ColorRow("star", "Colore delle stelle", 0xFFFFFFFFu),
                         ColorRow("dim", "Stelle deboli", 0xFF8FA0C8u),
                         ColorRow("sky", "Colore del cielo", 0xFF141A33u, "fill")});
    ExpectParams(clouds, {IntRow("coverage", "Copertura (%)", 0, 100, 45),
                          IntRow("size", "Misura (px)", 4, 64, 16),
                          ChoiceRow("light", "Luce da", LightDirectionNames(), 0),
                          IntRow("tones", "Toni", 2, 3, 3),
                          BoolRow("fill", "Colora il cielo", true),
                          ColorRow("lightColor", "Colore alla luce", 0xFFFFFFFFu),
                          ColorRow("midColor", "Colore di mezzo", 0xFFDDE4F2u),
                          ColorRow("shadowColor", "Colore in ombra", 0xFFAEBAD6u),
                          ColorRow("sky", "Colore del cielo", 0xFF6FA8E0u, "fill")});
    ExpectParams(sky, {IntRow("count", "Colori", 2, 5, 3),
                       ChoiceRow("dither", "Passaggio", {"Retinato (Bayer)", "A grappoli", "A bande"}, 0),
                       ColorRow("color1", "Colore 1 (in alto)", 0xFF1B2A5Cu),
                       ColorRow("color2", "Colore 2", 0xFF4A6FB5u),
                       ColorRow("color3", "Colore 3", 0xFFF2B279u),
                       ColorRow("color4", "Colore 4", 0xFFF27D52u),
                       ColorRow("color5", "Colore 5", 0xFF7A3B5Eu)});
    ExpectParams(weather, {ChoiceRow("kind", "Tipo", {"Pioggia", "Neve", "Foglie che cadono", "Lucciole"}, 0),
                           IntRow("density", "Densità (ogni 1000 pixel)", 1, 60, 10),
                           IntRow("wind", "Vento (px per frame)", -4, 4, 1),
                           IntRow("speed", "Velocità (px per frame)", 1, 8, 4),
                           BoolRow("splashes", "Schizzi a terra", true),
                           PointRow("ground", "Suolo", TEffectAnchor::ZoneBottom),
                           BoolRow("customColors", "Colori diversi", false),
                           ColorRow("color1", "Primo colore", 0xFF8FB8E8u, "customColors"),
                           ColorRow("color2", "Secondo colore", 0xFFE0F0FFu, "customColors")});

    // Three still backdrops and the animated weather; for these four the loop checks that cyclic
    // matches animated and that only the still ones are placed below.
    const struct {
        const TEffect* Effect;
        std::string Name;
        bool Animated;
        int32_t Frames;
        int32_t Duration;
    } flags[] = {{&stars, "Cielo stellato", false, 1, 100},
                 {&clouds, "Nuvole a pixel", false, 1, 100},
                 {&sky, "Gradiente del cielo", false, 1, 100},
                 {&weather, "Meteo", true, 8, 80}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.Effect->Id());
        EXPECT_EQ(f.Effect->Name(), f.Name);
        EXPECT_EQ(f.Effect->Family(), TEffectFamily::Backdrop);
        EXPECT_EQ(f.Effect->Animated(), f.Animated);
        EXPECT_EQ(f.Effect->Cyclic(), f.Animated);
        EXPECT_FALSE(f.Effect->NeedsShape());
        EXPECT_FALSE(f.Effect->TakesPixels(f.Effect->DefaultSettings()));
        EXPECT_EQ(f.Effect->PlaceBelow(), !f.Animated);
        EXPECT_EQ(f.Effect->DefaultFrames(), f.Frames);
        EXPECT_EQ(f.Effect->DefaultDuration(), f.Duration);
    }

    // Star inks are star, dim and sky in that order; fill off (index 3) drops the sky ink.
    TEffectSettings s = stars.DefaultSettings();
    EXPECT_EQ(stars.Inks(s), (std::vector<TAlphaColor>{0xFFFFFFFFu, 0xFF8FA0C8u, 0xFF141A33u}));
    s.Values[3] = 0;
    EXPECT_EQ(stars.Inks(s), (std::vector<TAlphaColor>{0xFFFFFFFFu, 0xFF8FA0C8u}));
    s = clouds.DefaultSettings();
    // Cloud inks run shadow, mid, light, then sky; two tones (index 3) drop the mid ink and fill
    // off (index 4) drops the sky.
    EXPECT_EQ(clouds.Inks(s), (std::vector<TAlphaColor>{0xFFAEBAD6u, 0xFFDDE4F2u, 0xFFFFFFFFu, 0xFF6FA8E0u}));
    s.Values[3] = 2;
    s.Values[4] = 0;
    EXPECT_EQ(clouds.Inks(s), (std::vector<TAlphaColor>{0xFFAEBAD6u, 0xFFFFFFFFu}));
    s = sky.DefaultSettings();
    // The sky takes its first count colours in row order: three by default, all five at count 5.
    EXPECT_EQ(sky.Inks(s), (std::vector<TAlphaColor>{0xFF1B2A5Cu, 0xFF4A6FB5u, 0xFFF2B279u}));
    s.Values[0] = 5;
    EXPECT_EQ(sky.Inks(s).size(), 5u);
    s = weather.DefaultSettings();
    // Built-in pairs for rain, snow, falling leaves and fireflies, in the order of the kind
    // choice.
    const std::vector<std::vector<TAlphaColor>> pairs = {{0xFF8FB8E8u, 0xFFE0F0FFu}, {0xFFFFFFFFu, 0xFFC8D6ECu},
                                                         {0xFFD9772Bu, 0xFFB8452Au}, {0xFFF6F08Au, 0xFF8C9A3Eu}};
    for (int32_t kind = 0; kind < 4; ++kind) {
        s.Values[0] = kind;
        EXPECT_EQ(weather.Inks(s), pairs[size_t(kind)]);
    }
    // The custom-colours switch (index 6) replaces the pair with the colours of rows 7 and 8;
    // Colors is indexed by row like Values.
    s.Values[6] = 1;
    s.Colors[7] = 0xFF010203u;
    s.Colors[8] = 0xFF040506u;
    EXPECT_EQ(weather.Inks(s), (std::vector<TAlphaColor>{0xFF010203u, 0xFF040506u}));

    // The ground point is active only for rain with splashes.
    s = weather.DefaultSettings();
    // Row 5 is the ground point: active for rain with splashes, inactive once splashes are off or
    // the kind is snow.
    EXPECT_TRUE(weather.PointActive(s, 5));
    s.Values[4] = 0;
    EXPECT_FALSE(weather.PointActive(s, 5));
    s.Values[4] = 1;
    s.Values[0] = 1;
    EXPECT_FALSE(weather.PointActive(s, 5));
    // Index 2 is the wind row, which PointActive still reports as active under the snow settings.
    EXPECT_TRUE(weather.PointActive(s, 2));
}

// 16 rows of 24 empty cells, used both as the blank document picture and as an area with no cell
// in it.
const std::vector<std::string> kBlank(16, std::string(24, '.'));
// An area that leaves a frame of two pixels free around it.
std::vector<std::string> InnerArea()
{
    std::vector<std::string> area(16, std::string(24, '.'));
    // Cells marked '#' are in the area: rows 2 to 13 and columns 2 to 21, 12 × 20 = 240 cells.
    for (size_t y = 2; y < 14; ++y)
        for (size_t x = 2; x < 22; ++x) area[y][x] = '#';
    return area;
}

TEST_F(BackdropEffects, EverythingStaysInsideTheAreaWithoutClipping)
{
    const std::vector<std::string> area = InnerArea();
    for (const char* id : {"starfield", "pixel-clouds", "sky-gradient", "weather"}) {
        SCOPED_TRACE(id);
        const TEffect& effect = *FindEffect(id);
        TEffectSettings s = effect.DefaultSettings();
        // The starfield runs at its highest density, 100 per 1000 pixels, so the 240-cell area
        // gets stars.
        if (s.Values.size() > 1 && std::string(id) == "starfield") s.Values[0] = 100;
        // The weather runs each of its four kinds at its highest density, 60; the other effects
        // run once.
        for (int32_t kind = 0; kind < (std::string(id) == "weather" ? 4 : 1); ++kind) {
            if (std::string(id) == "weather") {
                s.Values[0] = kind;
                s.Values[1] = 60;
            }
            // The last pair offsets the noise coordinates: pixel (x, y) reads the noise at (x + 5,
            // y + 3), as the starfield check with (7, 1) spells out.
            auto input = SourceInput(effect, s, kBlank, FPalette, area, {5, 3});
            int32_t painted = 0;
            for (int32_t frame = 0; frame < s.Frames; ++frame) {
                auto out = RenderFrame(effect, *input, frame);
                // Nothing may be cut off at the area's edge, and the pixel loop then requires each
                // painted pixel to lie inside it.
                EXPECT_FALSE(out->Clipped);
                for (int32_t y = 0; y < 16; ++y)
                    for (int32_t x = 0; x < 24; ++x)
                        if (out->Paint().GetPixel(x, y) != 0) {
                            EXPECT_TRUE(input->InArea(x, y)) << x << "," << y;
                            ++painted;
                        }
                // Deterministic: the same input renders the same pixels.
                EXPECT_TRUE(SamePixels(out->Paint(), RenderFrame(effect, *input, frame)->Paint()));
            }
            // Summed over all frames, so a weather frame with no drop in view does not fail.
            EXPECT_GT(painted, 0);
            // An empty area gives an empty picture.
            auto empty = SourceInput(effect, s, kBlank, FPalette, kBlank);
            EXPECT_EQ(CountPainted(RenderFrame(effect, *empty, 0)->Paint()), 0);
        }
    }
}

TEST_F(BackdropEffects, StarfieldStarsAndSky)
{
    const TEffect& stars = *FindEffect("starfield");
    TEffectSettings s = stars.DefaultSettings();
    s.Values[0] = 100;
    auto filled = SourceInput(stars, s, kBlank, FPalette, InnerArea(), {7, 1});
    auto sky = RenderFrame(stars, *filled);
    // With the sky filled, every one of the 240 area cells is painted.
    EXPECT_EQ(CountPainted(sky->Paint()), 12 * 20);
    s.Values[3] = 0;
    auto bare = SourceInput(stars, s, kBlank, FPalette, InnerArea(), {7, 1});
    auto only = RenderFrame(stars, *bare);
    // Without the sky only star pixels are painted, and each is one of the star inks at the
    // same place as over the sky.
    int32_t starPixels = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const uint8_t v = only->Paint().GetPixel(x, y);
            if (v == 0) continue;
            ++starPixels;
            // Each bare pixel is a star ink and matches the filled picture, so filling the sky
            // leaves the stars where they were.
            EXPECT_TRUE(v == bare->Ink[0] || v == bare->Ink[1]);
            EXPECT_EQ(sky->Paint().GetPixel(x, y), v);
        }
    EXPECT_GT(starPixels, 0);
    // At least one star pixel and fewer than 240, so the stars alone do not cover the area.
    EXPECT_LT(starPixels, 12 * 20);
    // Every star centre chosen by the noise is drawn (its centre ink may be overwritten by a
    // later star's arm, never left empty).
    for (int32_t y = 2; y < 14; ++y)
        for (int32_t x = 2; x < 22; ++x)
            if (NoiseUnit(7 + x, 1 + y, 1, 201) < 0.1) {
                EXPECT_NE(only->Paint().GetPixel(x, y), 0);
            }
}

TEST_F(BackdropEffects, CloudsFollowTheNoiseAndRepeatEvery256Pixels)
{
    const TEffect& clouds = *FindEffect("pixel-clouds");
    // Coverage 0 and 100, the two ends, checked against thresholds of 0.75 and 0.25.
    for (int32_t coverage : {0, 100}) {
        TEffectSettings s = clouds.DefaultSettings();
        s.Values[0] = coverage;
        s.Seed = 9;
        const std::vector<std::string> rows(3, std::string(270, '.'));
        // Three rows of 270 columns, wider than one 256-pixel period, read from offset (−4, 10).
        auto input = SourceInput(clouds, s, rows, FPalette, {}, {-4, 10});
        auto out = RenderFrame(clouds, *input);
        const double threshold = coverage == 0 ? 0.75 : 0.25;
        const uint8_t skyInk = input->Ink[3];
        int32_t cloudPixels = 0;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 270; ++x) {
                // Both coordinates wrap into 0..255, so the pattern tiles every 256 pixels; a cell
                // is sky exactly when the noise is at or below the threshold.
                const double v = TwoOctaveNoise(WrapMod(x - 4, 256), WrapMod(y + 10, 256), 256, 256, 16, 9 + 211);
                EXPECT_EQ(out->Paint().GetPixel(x, y) == skyInk, v <= threshold) << x << "," << y;
                cloudPixels += v > threshold;
                // Only the first 14 columns have a partner 256 to the right within the 270.
                if (x + 256 < 270) {
                    EXPECT_EQ(out->Paint().GetPixel(x, y), out->Paint().GetPixel(x + 256, y));
                }
            }
        // At coverage 0 no cloud pixel is required.
        if (coverage == 100) {
            EXPECT_GT(cloudPixels, 0);
        }
    }
}

TEST_F(BackdropEffects, SkyGradientBands)
{
    const TEffect& sky = *FindEffect("sky-gradient");
    TEffectSettings s = sky.DefaultSettings();
    // Two colours in bands (dither 2): of 8 rows the top four take ink 0 and the bottom four ink
    // 1, with no mixing.
    s.Values[0] = 2;
    s.Values[1] = 2;
    auto input = BlankInput(sky, s, 6, 8, FPalette);
    auto out = RenderFrame(sky, *input);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(out->Paint().GetPixel(x, y), input->Ink[y < 4 ? 0 : 1]) << y;

    // Five dithered colours: each row mixes at most two neighbouring colours, from the first at
    // the top to the last at the bottom.
    s.Values[0] = 5;
    for (int32_t dither : {0, 1}) {
        s.Values[1] = dither;
        auto five = BlankInput(sky, s, 16, 20, FPalette, {3, 2});
        auto picture = RenderFrame(sky, *five);
        std::vector<int32_t> seen(5, 0);
        for (int32_t y = 0; y < 20; ++y) {
            // Each row centre maps to g in 0..4 and k is its band, capped at 3 so the last rows
            // pair inks 3 and 4; for y = 7, g = 7.5 / 20 × 4 = 1.5, so only inks 1 and 2 may
            // appear.
            const double g = (y + 0.5) / 20 * 4;
            const int32_t k = std::min(static_cast<int32_t>(g), 3);
            for (int32_t x = 0; x < 16; ++x) {
                const uint8_t v = picture->Paint().GetPixel(x, y);
                EXPECT_TRUE(v == five->Ink[size_t(k)] || v == five->Ink[size_t(k + 1)]) << x << "," << y;
                for (size_t i = 0; i < 5; ++i) seen[i] += v == five->Ink[i];
                // With offset x = 3, columns where 3 + x is even start a pair in document
                // coordinates, so x = 1, 3, 5 … must match their right neighbour.
                if (dither == 1 && (3 + x) % 2 == 0 && x + 1 < 16) {
                    // Clusters of two: the document column pair shares its threshold.
                    EXPECT_EQ(v, picture->Paint().GetPixel(x + 1, y)) << x << "," << y;
                }
            }
        }
        for (int32_t n : seen) EXPECT_GT(n, 0);
    }
}

TEST_F(BackdropEffects, RainStopsAtTheGround)
{
    const TEffect& weather = *FindEffect("weather");
    TEffectSettings s = weather.DefaultSettings();
    // Rain (kind 0) at density 60 with the ground point on row 9.
    s.Values[1] = 60;
    s.Points[5] = {0, 9};
    auto input = BlankInput(weather, s, 24, 16, FPalette);
    int32_t splashes = 0;
    for (int32_t frame = 0; frame < 8; ++frame) {
        auto out = RenderFrame(weather, *input, frame);
        // Rows 10 to 15, below the ground, stay empty in every frame, while splashes are counted
        // as ink 1 on row 8.
        for (int32_t y = 10; y < 16; ++y)
            for (int32_t x = 0; x < 24; ++x) EXPECT_EQ(out->Paint().GetPixel(x, y), 0) << frame;
        for (int32_t x = 0; x < 24; ++x) splashes += out->Paint().GetPixel(x, 8) == input->Ink[1];
    }
    EXPECT_GT(splashes, 0);
    // Without splashes the drops leave through the bottom of the area and never take ink 1.
    s.Values[4] = 0;
    auto plain = BlankInput(weather, s, 24, 16, FPalette);
    int32_t low = 0;
    for (int32_t frame = 0; frame < 8; ++frame) {
        auto out = RenderFrame(weather, *plain, frame);
        EXPECT_EQ(CountIndex(out->Paint(), plain->Ink[1]), 0);
        // Drops must reach the bottom row 15 in at least one frame.
        for (int32_t x = 0; x < 24; ++x) low += out->Paint().GetPixel(x, 15) != 0;
    }
    EXPECT_GT(low, 0);
}

TEST_F(BackdropEffects, FirefliesIgnoreSpeedAndWindWhileSnowFalls)
{
    const TEffect& weather = *FindEffect("weather");
    TEffectSettings s = weather.DefaultSettings();
    // Fireflies (kind 3) at density 20; the second input changes only wind to −4 and speed to 8,
    // and all eight frames must come out the same.
    s.Values[0] = 3;
    s.Values[1] = 20;
    auto calm = BlankInput(weather, s, 20, 20, FPalette);
    s.Values[2] = -4;
    s.Values[3] = 8;
    auto windy = BlankInput(weather, s, 20, 20, FPalette);
    for (int32_t frame = 0; frame < 8; ++frame)
        EXPECT_TRUE(SamePixels(RenderFrame(weather, *calm, frame)->Paint(), RenderFrame(weather, *windy, frame)->Paint()));

    // Snow over a loop that closes exactly (8 frames at speed 3 div 3 = 1 px, 20 + 4 rows
    // = 3 x 8): the pictures change from frame to frame and come back after the loop.
    s = weather.DefaultSettings();
    s.Values[0] = 1;
    s.Values[2] = 0;
    s.Values[3] = 3;
    auto snow = BlankInput(weather, s, 20, 20, FPalette);
    EXPECT_FALSE(SamePixels(RenderFrame(weather, *snow, 0)->Paint(), RenderFrame(weather, *snow, 1)->Paint()));
    // Frame 8 wraps round to frame 0's picture.
    EXPECT_TRUE(SamePixels(RenderFrame(weather, *snow, 0)->Paint(), RenderFrame(weather, *snow, 8)->Paint()));
}

} // namespace
} // namespace qm
