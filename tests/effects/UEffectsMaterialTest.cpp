/*
 * Tests five surface effects from the built-in registry: material-fill, wear, accumulation, ice
 * and grass-tufts. The tests check their parameter tables, the ink lists built from ShadeRamp, and
 * what each effect paints on small pixel grids. A final test checks ShadeRamp against an
 * independent Python computation. Each test looks an effect up by id and overrides some of its
 * defaults with With. It then builds an input with BlankInput (no shape) or SourceInput (a shape
 * drawn from row strings), calls RenderFrame, and reads the palette indices in the Paint and
 * Remove buffers, where 0 means nothing was painted. SetUp registers the effects before any lookup
 * happens.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "EffectParamTable.h"
#include "EffectTestSupport.h"
#include "algorithms/UPaletteMapping.h"
#include "algorithms/UTerrainMaterials.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "effects/UEffectsSurface.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using namespace qm::test;

// Palette: a grey ramp group 1..5 (dark to light) and a dark outline colour 6.
class MaterialEffects : public ::testing::Test {
protected:
    // Runs before every test, so the registry and a fresh palette exist before Effect or any input
    // builder is called. The six colours take indices 1 to 6 in the order they are added. So '3'
    // in a row string is the middle grey 0xFF808080 and '6' is the black outline.
    void SetUp() override
    {
        RegisterBuiltinEffects();
        for (TAlphaColor c : {0xFF303030u, 0xFF505050u, 0xFF808080u, 0xFFB0B0B0u, 0xFFE0E0E0u, 0xFF000000u})
            FPalette.Add(c, "");
        // The wear test relies on this group: the shades it paints on a body of index 3 must stay
        // within indices 1..5.
        FPalette.AddGroup("grey", {1, 2, 3, 4, 5});
    }
    // Looks an effect up by id and names the id in the failure message, so a misspelt id shows up
    // in the test output.
    static TEffect& Effect(const char* AId)
    {
        TEffect* effect = FindEffect(AId);
        EXPECT_NE(effect, nullptr) << AId;
        return *effect;
    }
    // Starts from the effect's defaults and overwrites only the listed values, using ParamIndex to
    // find each value's slot. The seed defaults to 7. Booleans and choices are passed as ints. For
    // example, With(fill, {{"material", 13}}) selects the fourteenth material and keeps contrast
    // at its default of 50.
    static TEffectSettings With(const TEffect& AEffect, std::vector<std::pair<const char*, int32_t>> AValues,
                                uint32_t ASeed = 7)
    {
        TEffectSettings s = AEffect.DefaultSettings();
        for (const auto& [id, value] : AValues) s.Values[size_t(AEffect.ParamIndex(id))] = value;
        s.Seed = ASeed;
        return s;
    }
    static std::vector<std::string> Rows(const TPixelBuffer& ABuffer) { return test::PixelRows(ABuffer, 'B'); }

    // Rebuilt by SetUp for each test and passed to every input builder, which maps ink colours to
    // its indices.
    TPalette FPalette;
};

// A 10x10 grid with an empty border, a ring of outline index 6 and a 6x6 body of index 3 at x and
// y 2..7.
const std::vector<std::string> kBlock = {
    "..........", ".66666666.", ".63333336.", ".63333336.", ".63333336.",
    ".63333336.", ".63333336.", ".63333336.", ".66666666.", "..........",
};

// Each row helper takes an id, a label, its range or choices, and a default. A choice default is a
// position, so material default 5 is "Ciottolato". The material list has 34 entries, which is why
// later loops run m from 0 to 33. The later tests read light index 0 as north, 7 as north-west and
// from index 6 as west. Edge index 0 means none, 1 shadow and 2 contour.
TEST_F(MaterialEffects, ParametersAndPropertiesMatchTheTables)
{
    const std::vector<std::string> materials = {
        "Terra", "Sabbia", "Erba", "Erba scura", "Mattoni", "Ciottolato", "Lastre", "Neve", "Ghiaccio", "Acqua",
        "Lava", "Fango", "Palude", "Roccia", "Ghiaia", "Prato fiorito", "Sottobosco", "Erba d'autunno",
        "Campo arato", "Grano", "Muschio", "Asfalto", "Marciapiede", "Spina di pesce", "Mattoni a cesto",
        "Esagonelle", "Assi di legno", "Cotto", "Marmo", "Scacchiera", "Lastricato irregolare", "Lamiera",
        "Cemento", "Sampietrini"};
    EXPECT_EQ(MaterialFillChoices(), materials);
    const std::vector<std::string> light = LightDirectionNames();
    ExpectParams(Effect("material-fill"),
                 {ChoiceRow("material", "Materiale", materials, 5), BoolRow("customColor", "Colore di base diverso", false),
                  ColorRow("base", "Colore di base", 0xFF8C8780u, "customColor"),
                  IntRow("contrast", "Contrasto (%)", 0, 100, 50), IntRow("detail", "Dettaglio (%)", 0, 100, 50),
                  ChoiceRow("light", "Luce da", light, 7),
                  ChoiceRow("edge", "Bordo", {"Nessuno", "Ombra", "Contorno"}, 1)});
    ExpectParams(Effect("wear"),
                 {IntRow("scratches", "Graffi (%)", 0, 100, 30), IntRow("cracks", "Crepe (%)", 0, 100, 20),
                  IntRow("stains", "Macchie (%)", 0, 100, 20), IntRow("rust", "Ruggine (%)", 0, 100, 0),
                  IntRow("chips", "Bordi scheggiati (%)", 0, 100, 30), IntRow("size", "Misura", 1, 3, 1),
                  ChoiceRow("light", "Luce da", light, 7), ColorRow("rustColor", "Colore della ruggine", 0xFF9C4A1Eu)});
    ExpectParams(Effect("accumulation"),
                 {ChoiceRow("material", "Materiale", {"Neve", "Muschio", "Sabbia", "Rugiada"}, 0),
                  ChoiceRow("from", "Dal lato", light, 0), IntRow("thickness", "Spessore (px)", 1, 4, 2),
                  IntRow("irregular", "Irregolarità (%)", 0, 100, 50), BoolRow("drips", "Gocce che scendono", true),
                  BoolRow("customColor", "Colore diverso", false),
                  ColorRow("color", "Colore", 0xFFE8EEF6u, "customColor")});
    ExpectParams(Effect("ice"),
                 {IntRow("tint", "Tinta (%)", 0, 100, 50), IntRow("reflections", "Riflessi", 0, 5, 2),
                  ChoiceRow("direction", "Direzione dei riflessi", {"Salgono verso destra", "Scendono verso destra"}, 0),
                  IntRow("crystals", "Cristalli", 0, 20, 6), IntRow("crystalSize", "Misura dei cristalli", 1, 3, 2),
                  ColorRow("color", "Colore del ghiaccio", 0xFF9ED8F0u)});
    ExpectParams(Effect("grass-tufts"),
                 {IntRow("density", "Densità (%)", 0, 100, 50), IntRow("height", "Altezza (px)", 1, 8, 3),
                  BoolRow("blades", "Fili d'erba", true), BoolRow("tufts", "Ciuffi", true),
                  BoolRow("flowers", "Fiorellini", true), ChoiceRow("light", "Luce da", light, 7),
                  ColorRow("dark", "Erba in ombra", 0xFF3B6B2Eu), ColorRow("bright", "Erba alla luce", 0xFF7CC24Au),
                  ColorRow("flower", "Colore dei fiori", 0xFFF2D24Eu)});
    // Checks the properties all five effects share. Only material-fill works without a shape,
    // which matches the later tests where the other four paint nothing on a blank input.
    const std::vector<std::pair<const char*, const char*>> names = {
        {"material-fill", "Riempi con un materiale"}, {"wear", "Usura"}, {"accumulation", "Accumulo"},
        {"ice", "Ghiaccio"}, {"grass-tufts", "Ciuffi d'erba sul bordo"}};
    for (const auto& [id, name] : names) {
        const TEffect& e = Effect(id);
        SCOPED_TRACE(id);
        EXPECT_EQ(e.Name(), name);
        EXPECT_EQ(e.Family(), TEffectFamily::Surface);
        EXPECT_FALSE(e.Animated());
        EXPECT_FALSE(e.MovesContent());
        EXPECT_FALSE(e.PlaceBelow());
        EXPECT_EQ(e.NeedsShape(), std::string(id) != "material-fill");
    }
}

// ShadeRamp(base, contrast, keep) returns five colours ordered dark to light, with the base colour
// in slot 2.
TEST_F(MaterialEffects, ShadeRampAndInks)
{
    // A grey keeps its colour in the middle and grows darker to lighter; contrast is clamped.
    const std::vector<TAlphaColor> grey = ShadeRamp(0xFF808080u, 50, false);
    ASSERT_EQ(grey.size(), 5u);
    EXPECT_EQ(grey[2], 0xFF808080u);
    for (size_t i = 1; i < 5; ++i) EXPECT_GT(grey[i] & 0xFFu, grey[i - 1] & 0xFFu);
    // A contrast of 250 gives the same ramp as 100, so contrast is clamped at 100.
    EXPECT_EQ(ShadeRamp(0xFF8C8780u, 250, false), ShadeRamp(0xFF8C8780u, 100, false));
    EXPECT_EQ(ShadeRamp(0xFF8C8780u, 50, false)[2], 0xFF8C8780u);
    // Even a fully transparent base yields opaque ramp colours.
    for (TAlphaColor c : ShadeRamp(0x00FF0000u, 50, true)) EXPECT_EQ(c >> 24, 0xFFu);

    const TEffect& fill = Effect("material-fill");
    // For each of the 34 materials, the first five inks are the material colour's ramp at the
    // default contrast of 50. A material with TextureAccent adds five more inks, for ten in all.
    for (int32_t m = 0; m < 34; ++m) {
        const TMaterialInfo info = MaterialInfo(static_cast<TTerrainMaterial>(m));
        const std::vector<TAlphaColor> inks = fill.Inks(With(fill, {{"material", m}}));
        EXPECT_EQ(inks.size(), info.TextureAccent ? 10u : 5u) << m;
        EXPECT_EQ(std::vector<TAlphaColor>(inks.begin(), inks.begin() + 5), ShadeRamp(info.Color, 50, false));
    }
    // Colors[2] lines up with the base row, the third parameter. With customColor on, that colour
    // replaces the material colour, and the chosen contrast of 80 is passed through to ShadeRamp.
    TEffectSettings custom = With(fill, {{"customColor", 1}, {"contrast", 80}});
    custom.Colors[2] = 0xFF336699u;
    const std::vector<TAlphaColor> customInks = fill.Inks(custom);
    EXPECT_EQ(std::vector<TAlphaColor>(customInks.begin(), customInks.begin() + 5), ShadeRamp(0xFF336699u, 80, false));

    // Wear paints with the body's own palette shades, so it has no inks until rust is above 0.
    // Then it has two: the rust colour and that colour moved 35% toward black.
    const TEffect& wear = Effect("wear");
    EXPECT_TRUE(wear.Inks(wear.DefaultSettings()).empty());
    EXPECT_EQ(wear.Inks(With(wear, {{"rust", 40}})),
              (std::vector<TAlphaColor>{0xFF9C4A1Eu, LerpColor(0xFF9C4A1Eu, 0xFF000000u, 0.35)}));

    // Accumulation inks come three per material, in the order deep, middle, surface, as the
    // layering test reads them. Material 1 and material 3 use fixed colours. With customColor, the
    // inks are shades 1, 2 and 4 of the default colour's ramp at contrast 50.
    const TEffect& acc = Effect("accumulation");
    EXPECT_EQ(acc.Inks(With(acc, {{"material", 1}})),
              (std::vector<TAlphaColor>{0xFF3F6B2Au, 0xFF5E8F35u, 0xFF8DBA4Eu}));
    EXPECT_EQ(acc.Inks(With(acc, {{"material", 3}})),
              (std::vector<TAlphaColor>{0xFF7FB4E0u, 0xFFCFE8FAu, 0xFFFFFFFFu}));
    const std::vector<TAlphaColor> snowRamp = ShadeRamp(0xFFE8EEF6u, 50, false);
    EXPECT_EQ(acc.Inks(With(acc, {{"customColor", 1}})),
              (std::vector<TAlphaColor>{snowRamp[1], snowRamp[2], snowRamp[4]}));

    // Ice inks are the ice colour, white for the reflection lines, and a 55% blend toward white
    // for the light tint beside them.
    const TEffect& ice = Effect("ice");
    EXPECT_EQ(ice.Inks(ice.DefaultSettings()),
              (std::vector<TAlphaColor>{0xFF9ED8F0u, 0xFFFFFFFFu, LerpColor(0xFF9ED8F0u, 0xFFFFFFFFu, 0.55)}));
    // Grass inks are dark, bright and flower. Turning flowers off drops the third ink.
    const TEffect& grass = Effect("grass-tufts");
    EXPECT_EQ(grass.Inks(grass.DefaultSettings()).size(), 3u);
    EXPECT_EQ(grass.Inks(With(grass, {{"flowers", 0}})), (std::vector<TAlphaColor>{0xFF3B6B2Eu, 0xFF7CC24Au}));
}

// Materials 0, 5, 13 and 26 are each rendered with the edge off, so every pixel of the zone takes
// a texture ink.
TEST_F(MaterialEffects, MaterialFillCoversTheAreaAndLinesUpAcrossZones)
{
    const TEffect& fill = Effect("material-fill");
    for (int32_t material : {0, 5, 13, 26}) {
        SCOPED_TRACE(material);
        const TEffectSettings s = With(fill, {{"material", material}, {"edge", 0}});
        // A 12x12 blank zone with no shape: material-fill treats the whole zone as its area.
        const auto whole = BlankInput(fill, s, 12, 12, FPalette);
        const auto big = RenderFrame(fill, *whole);
        EXPECT_EQ(CountPainted(big->Paint()), 144);  // an empty layer is filled all over
        EXPECT_EQ(CountPainted(big->Remove()), 0);
        // A zone further into the document paints the same pixels as the matching part of the larger zone.
        const auto part = BlankInput(fill, s, 5, 5, FPalette, {4, 6});
        const auto small = RenderFrame(fill, *part);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(small->Paint().GetPixel(x, y), big->Paint().GetPixel(x + 4, y + 6));
        // Only the effect's inks are painted.
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                EXPECT_NE(std::find(whole->Ink.begin(), whole->Ink.end(), big->Paint().GetPixel(x, y)),
                          whole->Ink.end());
        // The same seed gives the same picture.
        EXPECT_TRUE(SamePixels(RenderFrame(fill, *whole)->Paint(), big->Paint()));
    }
}

// The shape fills x 1..4 and y 1..3, so only (2,2) and (3,2) have no neighbour outside.
TEST_F(MaterialEffects, MaterialFillEdgesAndShape)
{
    const TEffect& fill = Effect("material-fill");
    const std::vector<std::string> rows = {"......", ".3333.", ".3333.", ".3333.", "......"};
    // Contour: every pixel of the shape with a neighbour outside takes the darkest ink.
    const auto input = SourceInput(fill, With(fill, {{"edge", 2}}), rows, FPalette);
    const auto out = RenderFrame(fill, *input);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool in = rows[size_t(y)][size_t(x)] != '.';
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            if (!in)
                EXPECT_EQ(out->Paint().GetPixel(x, y), 0);
            else if (x == 1 || x == 4 || y == 1 || y == 3)
                EXPECT_EQ(out->Paint().GetPixel(x, y), input->Ink[0]);
            else
                EXPECT_NE(out->Paint().GetPixel(x, y), 0);
        }
    // Shadow with light from the north-west: the pixels whose south-east neighbour is outside step
    // one darker than without an edge (never below ink 0), the others stay.
    const auto plain = RenderFrame(fill, *SourceInput(fill, With(fill, {{"edge", 0}}), rows, FPalette));
    const auto shadowInput = SourceInput(fill, With(fill, {{"edge", 1}}), rows, FPalette);
    const auto shadow = RenderFrame(fill, *shadowInput);
    // Gives the position in Ink of a painted palette index. An index that is not an ink gives
    // Ink.size().
    const auto inkOf = [&](uint8_t index) {
        return int32_t(std::find(shadowInput->Ink.begin(), shadowInput->Ink.end(), index) - shadowInput->Ink.begin());
    };
    // Each shape pixel's ink position in the shadow render is compared with the same pixel's
    // position in the plain render. For this rectangle, x == 4 or y == 3 is exactly the set of
    // pixels whose south-east neighbour is outside. For example, (4,1) has (5,2) outside, while
    // (3,2) has (4,3) inside.
    for (int32_t y = 1; y < 4; ++y)
        for (int32_t x = 1; x < 5; ++x) {
            const int32_t g = inkOf(plain->Paint().GetPixel(x, y));
            const bool exposed = x == 4 || y == 3;
            // Positions 5 and up are accent inks, which step down within their own five and stop
            // at 5. The base ramp steps down and stops at 0. For example, g = 7 becomes 6, g = 5
            // stays 5, and g = 0 stays 0.
            const int32_t expected = !exposed ? g : g >= 5 ? std::max(g - 1, 5) : std::max(g - 1, 0);
            EXPECT_EQ(inkOf(shadow->Paint().GetPixel(x, y)), expected) << x << "," << y;
        }
}

// Even at the highest detail, a material without an accent uses only its five ramp inks and still
// covers all 256 pixels of a 16x16 zone.
TEST_F(MaterialEffects, MaterialWithoutAccentStaysWithinFiveInks)
{
    const TEffect& fill = Effect("material-fill");
    for (int32_t m = 0; m < 34; ++m) {
        if (MaterialInfo(static_cast<TTerrainMaterial>(m)).TextureAccent) continue;
        const auto input = BlankInput(fill, With(fill, {{"material", m}, {"detail", 100}}), 16, 16, FPalette);
        ASSERT_EQ(input->Ink.size(), 5u);
        const auto out = RenderFrame(fill, *input);
        EXPECT_EQ(CountPainted(out->Paint()), 256) << m;
    }
}

TEST_F(MaterialEffects, WearShadesTheBodyAndSparesTheOutline)
{
    const TEffect& wear = Effect("wear");
    // All four damage kinds are at 100 with the largest-but-one size, over three seeds. Without
    // rust the effect has no inks, so anything it paints comes from the palette.
    for (uint32_t seed : {1u, 2u, 3u}) {
        const auto input = SourceInput(wear, With(wear, {{"scratches", 100}, {"cracks", 100}, {"stains", 100},
                                                         {"chips", 100}, {"size", 2}}, seed),
                                       kBlock, FPalette);
        EXPECT_TRUE(input->Ink.empty());
        const auto out = RenderFrame(wear, *input);
        EXPECT_GT(CountPainted(out->Paint()), 0);
        EXPECT_EQ(CountPainted(out->Remove()), 0);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const uint8_t v = out->Paint().GetPixel(x, y);
                // Only body pixels (index 3) may change. The border and the index 6 outline must
                // stay 0 in Paint. Body pixels that change must take an index in the grey group
                // 1..5.
                if (kBlock[size_t(y)][size_t(x)] != '3') {
                    EXPECT_EQ(v, 0) << x << "," << y;  // the dark outline keeps its colours
                } else if (v != 0) {
                    EXPECT_GE(v, 1);  // a shade of the body's grey ramp
                    EXPECT_LE(v, 5);
                }
            }
        // Rendering the same input again gives identical pixels, so the output depends only on the
        // settings and the seed.
        EXPECT_TRUE(SamePixels(RenderFrame(wear, *input)->Paint(), out->Paint()));
    }
    // Rust paints its two inks on a large enough body.
    const auto rusty = SourceInput(wear, With(wear, {{"rust", 100}, {"scratches", 0}, {"cracks", 0}, {"stains", 0},
                                                     {"chips", 0}}),
                                   kBlock, FPalette);
    ASSERT_EQ(rusty->Ink.size(), 2u);
    const auto out = RenderFrame(wear, *rusty);
    EXPECT_GT(CountIndex(out->Paint(), rusty->Ink[0]) + CountIndex(out->Paint(), rusty->Ink[1]), 0);
    // Nothing without a shape, and one body pixel gets no scratch, crack or chip.
    EXPECT_EQ(CountPainted(RenderFrame(wear, *BlankInput(wear, wear.DefaultSettings(), 4, 4, FPalette))->Paint()), 0);
    // Stains are turned off. The default scratches, cracks and chips stay on and must still leave
    // a lone body pixel unpainted.
    const auto single = SourceInput(wear, With(wear, {{"stains", 0}}), {"...", ".3.", "..."}, FPalette);
    EXPECT_EQ(CountPainted(RenderFrame(wear, *single)->Paint()), 0);
}

TEST_F(MaterialEffects, AccumulationLayersFromTheNorth)
{
    const TEffect& acc = Effect("accumulation");
    // The shape fills x 1..4 and y 1..5, five rows deep. The default direction, index 0, lays the
    // material from the north.
    const std::vector<std::string> rows = {"......", ".3333.", ".3333.", ".3333.", ".3333.", ".3333.", "......"};
    // Thickness 4 without irregularity or drips: surface, two middle rows, then the deep layer.
    const auto input = SourceInput(acc, With(acc, {{"thickness", 4}, {"irregular", 0}, {"drips", 0}}), rows, FPalette);
    const auto out = RenderFrame(acc, *input);
    const uint8_t deep = input->Ink[0];
    const uint8_t middle = input->Ink[1];
    const uint8_t surface = input->Ink[2];
    // Expected Paint index per row y. Row 1 is the surface, rows 2 and 3 are middle, row 4 is
    // deep, and row 5, the fifth shape row, is untouched because the thickness is 4.
    const std::vector<uint8_t> expected = {0, surface, middle, middle, deep, 0, 0};
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 1; x < 5; ++x) EXPECT_EQ(out->Paint().GetPixel(x, y), expected[size_t(y)]) << x << "," << y;
    EXPECT_EQ(CountPainted(out->Remove()), 0);
    // Thickness 1 and 2 never reach the deep ink, whatever the irregularity and drips.
    for (int32_t t : {1, 2})
        for (uint32_t seed : {1u, 5u, 9u}) {
            const auto in2 = SourceInput(acc, With(acc, {{"thickness", t}, {"irregular", 100}}, seed), rows, FPalette);
            const auto o2 = RenderFrame(acc, *in2);
            EXPECT_GT(CountPainted(o2->Paint()), 0);
            EXPECT_EQ(CountIndex(o2->Paint(), in2->Ink[0]), 0);
        }
    // From the west the left column is the surface.
    const auto west = RenderFrame(acc, *SourceInput(acc, With(acc, {{"from", 6}, {"thickness", 1}, {"irregular", 0},
                                                                    {"drips", 0}}),
                                                    rows, FPalette));
    for (int32_t y = 1; y < 6; ++y) {
        EXPECT_EQ(west->Paint().GetPixel(1, y), surface);
        EXPECT_EQ(west->Paint().GetPixel(2, y), 0);
    }
    // Dew: scattered single surface pixels on the top row only.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        const auto dewIn = SourceInput(acc, With(acc, {{"material", 3}, {"thickness", 4}}, seed), rows, FPalette);
        const auto dew = RenderFrame(acc, *dewIn);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const uint8_t v = dew->Paint().GetPixel(x, y);
                if (y != 1) EXPECT_EQ(v, 0);
                else EXPECT_TRUE(v == 0 || v == dewIn->Ink[2]);
            }
    }
    EXPECT_EQ(CountPainted(RenderFrame(acc, *BlankInput(acc, acc.DefaultSettings(), 4, 4, FPalette))->Paint()), 0);
}

TEST_F(MaterialEffects, IceTintsReflectsAndSparkles)
{
    const TEffect& ice = Effect("ice");
    // The shape fills x 1..6 and y 1..4, all of source index 3.
    const std::vector<std::string> rows = {"........", ".333333.", ".333333.", ".333333.", ".333333.", "........"};
    // Reflections 0 and no crystals: only the tint, one mapped index for the one source colour.
    const auto tinted = SourceInput(ice, With(ice, {{"reflections", 0}, {"crystals", 0}, {"tint", 60}}), rows, FPalette);
    // The expected index is the palette entry nearest to index 3's colour blended 60% toward the
    // default ice colour. If that nearest entry is index 3 itself, the test expects nothing
    // painted, because the pixel would not change.
    const uint8_t mapped =
        NearestPaletteIndex(FPalette, LerpColor(FPalette.DisplayColor(3), 0xFF9ED8F0u, 0.6));
    const auto t = RenderFrame(ice, *tinted);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(t->Paint().GetPixel(x, y), rows[size_t(y)][size_t(x)] == '3' && mapped != 3 ? mapped : 0);
    // Tint 0: only white lines, the light tint beside them and crystals.
    for (uint32_t seed : {1u, 2u, 3u}) {
        const auto input = SourceInput(ice, With(ice, {{"tint", 0}, {"reflections", 1}}, seed), rows, FPalette);
        const auto out = RenderFrame(ice, *input);
        EXPECT_GT(CountIndex(out->Paint(), input->Ink[1]), 0);
        EXPECT_EQ(CountPainted(out->Paint()),
                  CountIndex(out->Paint(), input->Ink[1]) + CountIndex(out->Paint(), input->Ink[2]));
    }
    // One reflection without crystals: the white pixels lie on one diagonal x + y.
    const auto one = SourceInput(ice, With(ice, {{"tint", 0}, {"reflections", 1}, {"crystals", 0}}), rows, FPalette);
    const auto line = RenderFrame(ice, *one);
    // Set to the x + y of the first white pixel found. Every later white pixel must share it, so
    // with the default direction the line rises toward the right as x grows and y falls. Inside
    // the shape, x + y runs from 2 at (1,1) to 10 at (6,4).
    int32_t diagonal = -1;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (line->Paint().GetPixel(x, y) == one->Ink[1]) {
                if (diagonal < 0) diagonal = x + y;
                EXPECT_EQ(x + y, diagonal);
            }
    EXPECT_GE(diagonal, 2);
    EXPECT_LE(diagonal, 11);
    EXPECT_EQ(CountPainted(RenderFrame(ice, *BlankInput(ice, ice.DefaultSettings(), 4, 4, FPalette))->Paint()), 0);
}

TEST_F(MaterialEffects, GrassTuftsGrowAboveTopEdges)
{
    const TEffect& grass = Effect("grass-tufts");
    // The ground fills the bottom two rows, 10 and 11, so its top edge has ten empty rows above it
    // for growth.
    const std::vector<std::string> ground = {"............", "............", "............", "............",
                                             "............", "............", "............", "............",
                                             "............", "............", "333333333333", "333333333333"};
    // With blades, tufts and flowers all off, even full density paints nothing.
    EXPECT_EQ(CountPainted(RenderFrame(grass, *SourceInput(grass, With(grass, {{"blades", 0}, {"tufts", 0},
                                                                                {"flowers", 0}, {"density", 100}}),
                                                            ground, FPalette))
                               ->Paint()),
              0);
    for (uint32_t seed : {1u, 2u, 3u}) {
        const auto input = SourceInput(grass, With(grass, {{"density", 100}, {"height", 8}}, seed), ground, FPalette);
        const auto out = RenderFrame(grass, *input);
        EXPECT_GT(CountPainted(out->Paint()), 0);
        // At full density and height 8, the grass grows only into empty pixels above the ground.
        for (int32_t x = 0; x < 12; ++x) {  // the shape itself is never painted
            EXPECT_EQ(out->Paint().GetPixel(x, 10), 0);
            EXPECT_EQ(out->Paint().GetPixel(x, 11), 0);
        }
    }
    // One ground pixel: a flower's head is one pixel up to height 3 and a plus sign above.
    const std::vector<std::string> dot = {".......", ".......", ".......", ".......", ".......",
                                          ".......", ".......", ".......", ".......", "...3..."};
    for (int32_t height : {2, 3, 4, 8}) {
        int32_t seen = 0;
        // Tries seeds until three renders paint something. Renders that paint nothing are skipped
        // and not counted, and at least one per height must paint.
        for (uint32_t seed = 1; seed < 60 && seen < 3; ++seed) {
            const auto input = SourceInput(grass, With(grass, {{"density", 100}, {"height", height}, {"blades", 0},
                                                               {"tufts", 0}}, seed),
                                           dot, FPalette);
            const auto out = RenderFrame(grass, *input);
            // Counts the pixels in the flower ink, Ink[2].
            const int32_t heads = CountIndex(out->Paint(), input->Ink[2]);
            if (CountPainted(out->Paint()) == 0) continue;
            ++seen;
            // Above height 3 the head has four petals around the stem's tip: a plus of five pixels.
            EXPECT_EQ(heads, height <= 3 ? 1 : 4) << height;
        }
        EXPECT_GT(seen, 0);
    }
    // Light from the north: a leaning blade is all dark; a straight one is bright only in its upper half.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        const auto input = SourceInput(grass, With(grass, {{"density", 100}, {"height", 6}, {"tufts", 0},
                                                           {"flowers", 0}, {"light", 0}}, seed),
                                       dot, FPalette);
        const auto out = RenderFrame(grass, *input);
        const uint8_t dark = input->Ink[0];
        const uint8_t bright = input->Ink[1];
        bool leaning = false;
        int32_t lowestBright = 99;
        int32_t highestDark = -1;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 7; ++x) {
                const uint8_t v = out->Paint().GetPixel(x, y);
                if (v != 0 && x != 3) leaning = true;
                if (v == bright) lowestBright = std::min(lowestBright, 9 - y);
                if (v == dark) highestDark = std::max(highestDark, 9 - y);
            }
        if (leaning) {
            EXPECT_EQ(CountIndex(out->Paint(), bright), 0) << seed;
        } else if (lowestBright != 99 && highestDark >= 0) {
            EXPECT_GT(lowestBright, highestDark) << seed;
        }
    }
}


// The ramp is plain HSL arithmetic: Python's colorsys, with round() rounding halves to even as
// RoundHalfEven does, computes it independently.
TEST(ShadeRampCrossCheck, AgreesWithColorsys)
{
    // Reads lines of r g b contrast keep and prints each ramp as five hex colours. It converts to
    // HLS and clamps contrast to 0..100. Unless keep is set, it compresses saturation above 0.4.
    // For each step k with saturation factor f, it pulls the hue toward 235 for darker steps and
    // toward 55 for lighter ones, by at most 20 degrees scaled by |k|/2.5. It moves lightness by
    // (c*0.09/100 + 0.055)*k. At contrast 50 that step is 0.1, so k = -2.5 darkens by 0.25 and k =
    // 1.8 lightens by 0.18. Step 0 leaves the colour as it was.
    const char* script = R"(import colorsys, sys
for line in open(sys.argv[1]):
    r, g, b, c, keep = map(int, line.split())
    h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
    h *= 360
    c = max(0, min(100, c))
    if not keep and s > 0.4:
        s = 0.4 + (s - 0.4) * 0.35
    out = []
    for k, f in zip([-2.5, -1, 0, 0.85, 1.8], [0.82, 0.95, 1.0, 0.92, 0.78]):
        d = ((235 if k < 0 else 55) - h) % 360
        if d > 180:
            d -= 360
        d = max(-20, min(20, d)) * min(1, abs(k) / 2.5)
        hh = (h + d) % 360
        ss = max(0, min(1, s * f))
        ll = max(0, min(1, l + (c * 0.09 / 100 + 0.055) * k))
        rgb = colorsys.hls_to_rgb(hh / 360, ll, ss)
        out.append('%02X%02X%02X' % tuple(max(0, min(255, round(v * 255))) for v in rgb))
    print(' '.join(out))
)";
    // Each case is r, g, b, contrast and keep. They include a neutral grey, contrasts 150 and -5
    // to exercise the clamp, and both keep settings.
    const std::vector<std::array<int, 5>> cases = {
        {140, 135, 128, 50, 0}, {200, 40, 40, 80, 0}, {30, 160, 60, 20, 1}, {40, 60, 220, 100, 0},
        {250, 240, 10, 0, 1},   {128, 128, 128, 60, 0}, {10, 10, 12, 150, 0}, {255, 255, 255, -5, 1},
        {90, 30, 140, 35, 0},   {0, 200, 200, 70, 1}};
    // One line per case, fields separated by spaces, in the order the script splits them.
    std::string input;
    for (const auto& c : cases)
        input += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " +
                 std::to_string(c[3]) + " " + std::to_string(c[4]) + "\n";
    // A non-zero exit status stops the test and shows the script's output.
    const TPythonResult result = RunPython(script, input);
    ASSERT_EQ(result.Status, 0) << result.Output;
    std::istringstream lines(result.Output);
    for (const auto& c : cases) {
        // Builds an opaque base from the case's r, g and b. The raw contrast, even when out of
        // range, and the keep flag go straight to ShadeRamp.
        const TAlphaColor base = 0xFF000000u | static_cast<TAlphaColor>(c[0] << 16 | c[1] << 8 | c[2]);
        std::string expected;
        for (const TAlphaColor colour : ShadeRamp(base, c[3], c[4] != 0)) {
            char text[8];
            // The mask drops alpha so each colour prints as the six hex digits the script writes.
            std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFFu);
            expected += (expected.empty() ? "" : " ") + std::string(text);
        }
        std::string line;
        // The script prints lines in case order, so each getline pairs with the same case. A
        // missing line reads as empty and fails the comparison.
        std::getline(lines, line);
        EXPECT_EQ(line, expected) << c[0] << " " << c[1] << " " << c[2] << " contrast " << c[3];
    }
}

} // namespace
} // namespace qm
