/*
 * Tests for terrain-tile planning and colour ramps. `TTerrainGenParams::Default` supplies
 * per-style settings, and `BuildTerrainPlan` turns a generation tileset and an atlas size into one
 * job per tile cell, plus an optional outer tile and variant jobs. `ResolveRamps` maps each ramp's
 * colours to palette indices, adding colours only where the palette allows it. Atmosphere
 * recolouring is checked against a Python colorsys reference, so that test needs a Python
 * interpreter. Palette indices in the ramp tables are 1-based, and 0 is used as "no colour".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "effects/EffectTestSupport.h"
#include "effects/UEffectsSurface.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "tilegen/TerrainTestSupport.h"
#include "tilegen/UTerrainGen.h"

namespace qm {
namespace {

// Builds a plan for the Blob47 template on a 12 x 4 atlas with terrain set 0 and terrain 0. The
// template's 47 tiles leave exactly one cell of the 48 free.
TTerrainPlan Blob47Plan(const TTerrainGenParams& AParams)
{
    const auto tileset = GenerationTileset(TTileTemplate::Blob47, "Prato", nullptr);
    return BuildTerrainPlan(*tileset, 12, 4, 0, 0, AParams);
}

// Counts the jobs that render a variant; plain template tiles and the outer tile have `Variant` 0.
int32_t VariantJobs(const TTerrainPlan& APlan)
{
    int32_t n = 0;
    for (const TTerrainJob& job : APlan.Jobs) n += job.Variant > 0 ? 1 : 0;
    return n;
}

// Each style's defaults are copied from its `TStyleInfo`. `FrameCount` is the requested frame
// count, capped at 8, for animated inside materials, and 1 for every other material.
TEST(TerrainGenParams, DefaultsFollowTheStyle)
{
    const TTerrainGenParams arid = TTerrainGenParams::Default(TTerrainStyle::Arid);
    const TStyleInfo si = arid.Info();
    EXPECT_EQ(arid.BaseColor, MaterialColor(si.Material));
    EXPECT_EQ(arid.Extent, si.Extent);
    EXPECT_EQ(arid.Roughness, si.Roughness);
    EXPECT_EQ(arid.CurbWidth, 0);
    EXPECT_EQ(arid.Seed, 1u);
    EXPECT_EQ(arid.Light, TLightDirection::NorthWest);
    EXPECT_EQ(arid.OutsideColor, MaterialColor(si.Outside));
    EXPECT_EQ(arid.InsideNoise, (TSimpleNoise{true, 0xFF528F33, 4, 30}));

    EXPECT_EQ(TTerrainGenParams::Default(TTerrainStyle::Simple).CurbWidth, 1);
    EXPECT_TRUE(TTerrainGenParams::Default(TTerrainStyle::Simple).IsSimple());
    EXPECT_EQ(TTerrainGenParams::Default(TTerrainStyle::WallBrick).Wear, 25);
    EXPECT_EQ(TTerrainGenParams::Default(TTerrainStyle::PavingBricks).Wear, 25);
    EXPECT_EQ(TTerrainGenParams::Default(TTerrainStyle::Meadow).Wear, 0);

    // Only animated materials count their frames.
    for (int32_t s = 0; s < kTerrainStyleCount; ++s) {
        TTerrainGenParams p = TTerrainGenParams::Default(static_cast<TTerrainStyle>(s));
        p.Frames = 6;
        // Frames = 6 stays 6 on an animated material, while Frames = 40 is capped to 8 on the next
        // check.
        EXPECT_EQ(p.FrameCount(), MaterialInfo(p.InsideMaterial()).Animated ? 6 : 1) << s;
        p.Frames = 40;
        EXPECT_EQ(p.FrameCount(), MaterialInfo(p.InsideMaterial()).Animated ? 8 : 1) << s;
    }
    EXPECT_EQ(TemplateForMode(TTerrainMode::Corners), TTileTemplate::Corners16);
    EXPECT_EQ(TemplateForMode(TTerrainMode::Sides), TTileTemplate::Sides16);
    EXPECT_EQ(TemplateForMode(TTerrainMode::CornersAndSides), TTileTemplate::Blob47);
}

// For every template, the atlas size comes from `TemplateAtlasSize`, so the tiles fit without any
// extra row. The jobs must follow `TilePositions` order exactly and copy each tile's peering bits.
TEST(TerrainPlan, EveryTemplateTileGetsAJob)
{
    for (TTileTemplate t : {TTileTemplate::Blob47, TTileTemplate::Corners16, TTileTemplate::Sides16}) {
        int32_t columns = 0, rows = 0;
        TemplateAtlasSize(t, columns, rows);
        const auto tileset = GenerationTileset(t, "Prato", nullptr);
        const TTerrainPlan plan =
            BuildTerrainPlan(*tileset, columns, rows, 0, 0, TTerrainGenParams::Default(TTerrainStyle::Meadow));
        EXPECT_EQ(plan.Rows, rows);
        // With the default `Outside` setting no outer tile is planned, and (-1, -1) marks that
        // absence.
        EXPECT_EQ(plan.OuterTile, (TPoint{-1, -1}));
        std::vector<TPoint> jobCells;
        for (const TTerrainJob& job : plan.Jobs) {
            jobCells.push_back({job.Column, job.Row});
            EXPECT_EQ(job.Bits, tileset->Tile(job.Column, job.Row)->Bits);
        }
        EXPECT_EQ(jobCells, plan.Tileset->TilePositions());
    }
}

// Placement trace on the 12 x 4 atlas: the 47 tiles leave only cell (11, 3) free, so the outer
// tile takes that cell. The three variants no longer fit and open row 4 at columns 0 to 2, which
// raises `Rows` from 4 to 5.
TEST(TerrainPlan, OuterTileAndVariantsTakeFreeCellsThenNewRows)
{
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Meadow);
    p.Outside = TTerrainOutside::Fill;
    p.Variants = 3;
    const TTerrainPlan plan = Blob47Plan(p);
    ASSERT_EQ(plan.Jobs.size(), 47u + 4u);
    EXPECT_EQ(plan.OuterTile, (TPoint{11, 3}));
    const TTerrainJob& outer = plan.Jobs[47];
    EXPECT_TRUE(outer.Outer);
    // The outer tile gets a job with empty peering bits, but no tile is created for it in the
    // plan's tileset.
    EXPECT_EQ(outer.Bits, EmptyPeeringBits());
    EXPECT_EQ(plan.Tileset->Tile(11, 3), nullptr);
    for (int32_t j = 1; j <= 3; ++j) {
        const TTerrainJob& v = plan.Jobs[static_cast<size_t>(47 + j)];
        EXPECT_EQ(v.Variant, j);
        EXPECT_EQ((TPoint{v.Column, v.Row}), (TPoint{j - 1, 4}));
        const TTileInfo* info = plan.Tileset->Tile(v.Column, v.Row);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Bits, (TPeeringBits{0, 0, 0, 0, 0, 0, 0, 0}));
        // With three variants, each variant tile is added to the tileset with all-zero bits and
        // probability 0.25.
        EXPECT_DOUBLE_EQ(info->Probability, 0.25);
    }
    EXPECT_EQ(plan.Rows, 5);

    // The variant count is clamped to the range 0 to 8: 12 becomes 8, -2 becomes 0, and 8 and 0
    // stay as they are.
    const struct { int32_t variants; int32_t expected; } cases[] = {{12, 8}, {-2, 0}, {8, 8}, {0, 0}};
    for (const auto& c : cases) {
        p.Variants = c.variants;
        EXPECT_EQ(VariantJobs(Blob47Plan(p)), c.expected) << c.variants;
    }
    // The Simple style never produces variants, even when some are requested.
    TTerrainGenParams simple = TTerrainGenParams::Default(TTerrainStyle::Simple);
    simple.Variants = 4;
    EXPECT_EQ(VariantJobs(Blob47Plan(simple)), 0);
}

// A second terrain, index 1, is added so that tile (1, 0) can carry a bit that names a terrain
// other than the one being generated. The job keeps the original bits, but the plan's tileset
// stores -1 for that foreign side.
TEST(TerrainPlan, ForeignBitsAreClearedAndAnimationFramesSkipped)
{
    auto tileset = GenerationTileset(TTileTemplate::Sides16, "Prato", nullptr);
    tileset->TerrainSets()[0]->Terrains().push_back(TTerrain::Create("Sabbia", 1));
    // (1, 0) names terrain 1 on its right side; (2, 0) is the full tile, animated over (3, 0).
    TTileInfo* foreign = tileset->Tile(1, 0);
    const TPeeringBits before = foreign->Bits;
    foreign->Bits[static_cast<size_t>(TPeeringBit::Right)] = 1;
    const TPeeringBits withForeign = foreign->Bits;
    // Cells (3, 0) and (4, 0) are emptied, and tile (2, 0) becomes a three-frame animation. Its
    // later frames then sit where cells (3, 0) and (4, 0) were, so the plan must leave those cells
    // alone.
    tileset->RemoveTile(3, 0);
    tileset->RemoveTile(4, 0);
    tileset->Tile(2, 0)->Bits = {0, -1, 0, -1, 0, -1, 0, -1};
    tileset->Tile(2, 0)->SetFrames(3, 100);

    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Meadow);
    p.Variants = 1;
    const TTerrainPlan plan = BuildTerrainPlan(*tileset, 4, 4, 0, 0, p);
    const auto job = std::find_if(plan.Jobs.begin(), plan.Jobs.end(),
                                  [](const TTerrainJob& j) { return j.Column == 1 && j.Row == 0; });
    ASSERT_NE(job, plan.Jobs.end());
    EXPECT_EQ(job->Bits, withForeign);
    EXPECT_EQ(plan.Tileset->Tile(1, 0)->Bits[static_cast<size_t>(TPeeringBit::Right)], -1);
    EXPECT_NE(before, withForeign);
    for (const TTerrainJob& j : plan.Jobs)
        EXPECT_FALSE(j.Row == 0 && (j.Column == 3 || j.Column == 4)) << j.Column;
    // The variant of the full tile skips the animation's later frames.
    ASSERT_EQ(plan.Jobs.back().Variant, 1);
    EXPECT_FALSE(plan.Jobs.back().Row == 0 && plan.Jobs.back().Column == 3);
}

// Every tile whose bits 0, 2, 4 and 6 are all terrain 0 is removed, which takes away the full tile
// that variants are copied from. Five requested variants then yield none.
TEST(TerrainPlan, NoFullTileNoVariants)
{
    auto tileset = GenerationTileset(TTileTemplate::Sides16, "Prato", nullptr);
    for (const TPoint& at : tileset->TilePositions()) {
        TTileInfo* info = tileset->Tile(at.X, at.Y);
        if (info->Bits[0] == 0 && info->Bits[2] == 0 && info->Bits[4] == 0 && info->Bits[6] == 0)
            tileset->RemoveTile(at.X, at.Y);
    }
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Meadow);
    p.Variants = 5;
    EXPECT_EQ(VariantJobs(BuildTerrainPlan(*tileset, 4, 4, 0, 0, p)), 0);
}

// Either index out of range, whether too high or negative, makes `BuildTerrainPlan` refuse with
// the translated message. English is selected so the message text can be compared.
TEST(TerrainPlan, RefusesATerrainOutOfRangeWithATranslatedMessage)
{
    const auto tileset = GenerationTileset(TTileTemplate::Blob47, "Prato", nullptr);
    const TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Meadow);
    SetLanguage("en");
    for (const auto& c : std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(test::RefusalOf([&] { BuildTerrainPlan(*tileset, 12, 4, c.first, c.second, p); }),
                  "The chosen terrain does not exist in the tileset")
            << c.first << " " << c.second;
    // Switches the language back to "it", so that later tests, such as the atmosphere-variant
    // names, run in the same language as before.
    SetLanguage("it");
}

// The generated tileset takes the current tileset's map size, map seed and Godot export name. The
// painted cell at (1, 1) is not carried over: its X is negative afterwards, meaning the cell is
// empty.
TEST(TerrainPlan, GenerationTilesetKeepsMapSizeSeedAndExportSettings)
{
    auto current = TTileset::Create();
    current->Map().Resize(20, 9);
    current->Map().SetSeed(77);
    current->Map().SetCell(1, 1, TMapCell::Create(2, 0, 0));
    current->GodotExport.Name = "prato";
    const auto generated = GenerationTileset(TTileTemplate::Corners16, "Prato", current.get());
    EXPECT_EQ(generated->Map().Width(), 20);
    EXPECT_EQ(generated->Map().Height(), 9);
    EXPECT_EQ(generated->Map().Seed(), 77u);
    EXPECT_LT(generated->Map().GetCell(1, 1).X, 0);
    EXPECT_EQ(generated->GodotExport.Name, "prato");
    EXPECT_EQ(generated->TerrainSets()[0]->Terrains()[0].Name, "Prato");
}

// ---- Ramps ----

TEST(TerrainRamps, HslAndAtmospheresAgreeWithColorsys)
{
    // Reference implementation fed one "r g b" line per colour. For each colour it prints the HSL
    // values from colorsys, a hue/saturation/lightness-shifted colour and the Autumn, Night and
    // Horror atmosphere colours as hex. colorsys works in HLS order, so the script swaps lightness
    // and saturation around its calls.
    const char* script = R"(import colorsys, sys
def rgb(h, s, l):
    r, g, b = colorsys.hls_to_rgb((h % 360) / 360, max(0, min(1, l)), max(0, min(1, s)))
    return '%02X%02X%02X' % tuple(max(0, min(255, round(v * 255))) for v in (r, g, b))
for line in open(sys.argv[1]):
    r, g, b = map(int, line.split())
    h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
    h *= 360
    if s > 0.12 and 60 <= h <= 175:
        ah, as_ = (h - 60) * 0.15 + 38, min(1, s * 1.1)
    else:
        d = 35 - h
        d = d - 360 if d > 180 else d + 360 if d < -180 else d
        ah, as_ = h + 0.12 * d, s
    lum = 0.2126 * r + 0.7152 * g + 0.0722 * b
    night = [(0.7 * x + 0.3 * lum) * 0.55 * 0.75 + a for x, a in zip((r, g, b), (6.5, 9, 19.5))]
    horror = [(0.25 * x + 0.75 * lum) * 0.82 + a for x, a in zip((r, g, b), (-3, 5, -2))]
    hexes = lambda c: '%02X%02X%02X' % tuple(max(0, min(255, round(v))) for v in c)
    print('%.9f %.9f %.9f %s %s %s %s' % (h, s, l, rgb(h + 100, s * 0.7, l * 1.1), rgb(ah, as_, l),
                                          hexes(night), hexes(horror)))
)";
    const std::vector<TAlphaColor> colours = {0xFF8C8780, 0xFFC82828, 0xFF1EA03C, 0xFF283CDC, 0xFFFAF00A,
                                              0xFF808080, 0xFF0A0A0C, 0xFFFFFFFF, 0xFF5A1E8C, 0xFF00C8C8,
                                              0xFF4C9A2A, 0xFF000000};
    std::string input;
    for (TAlphaColor c : colours)
        input += std::to_string((c >> 16) & 0xFF) + " " + std::to_string((c >> 8) & 0xFF) + " " +
                 std::to_string(c & 0xFF) + "\n";
    const test::TPythonResult result = test::RunPython(script, input);
    ASSERT_EQ(result.Status, 0) << result.Output;
    std::istringstream lines(result.Output);
    // Formats the low 24 bits as six hex digits to match the script's output. It also checks that
    // alpha stays fully opaque, since the script knows nothing about alpha.
    const auto hex = [](TAlphaColor c) {
        char text[8];
        std::snprintf(text, sizeof text, "%06X", c & 0xFFFFFFu);
        EXPECT_EQ(c >> 24, 0xFFu);
        return std::string(text);
    };
    for (TAlphaColor c : colours) {
        double ph = 0, ps = 0, pl = 0;
        std::string shifted, autumn, night, horror;
        // Output lines are read in the same order as the colours were written, one token group per
        // colour.
        lines >> ph >> ps >> pl >> shifted >> autumn >> night >> horror;
        double h = 0, s = 0, l = 0;
        RgbToHsl(c, h, s, l);
        EXPECT_NEAR(h, ph, 1e-6) << std::hex << c;
        EXPECT_NEAR(s, ps, 1e-6) << std::hex << c;
        EXPECT_NEAR(l, pl, 1e-6) << std::hex << c;
        EXPECT_EQ(hex(HslToRgb(h + 100, s * 0.7, l * 1.1)), shifted) << std::hex << c;
        EXPECT_EQ(hex(AtmosphereColor(c, TTerrainAtmosphere::Autumn)), autumn) << std::hex << c;
        EXPECT_EQ(hex(AtmosphereColor(c, TTerrainAtmosphere::Night)), night) << std::hex << c;
        EXPECT_EQ(hex(AtmosphereColor(c, TTerrainAtmosphere::Horror)), horror) << std::hex << c;
    }
}

// Which ramp kinds are filled depends on the style. A wall has cap and wear ramps of five shades
// but no face ramp, and setting `Wear` to 0 drops the wear ramp.
TEST(TerrainRamps, KindsFollowTheStyle)
{
    TTerrainGenParams wall = TTerrainGenParams::Default(TTerrainStyle::WallBrick);
    EXPECT_EQ(RampColors(wall, TerrainRamp::Inside), ShadeRamp(wall.BaseColor, wall.Contrast, false));
    EXPECT_EQ(RampColors(wall, TerrainRamp::Cap).size(), 5u);
    EXPECT_EQ(RampColors(wall, TerrainRamp::Wear).size(), 5u);
    EXPECT_TRUE(RampColors(wall, TerrainRamp::Face).empty());
    wall.Wear = 0;
    EXPECT_TRUE(RampColors(wall, TerrainRamp::Wear).empty());

    TTerrainGenParams simple = TTerrainGenParams::Default(TTerrainStyle::Simple);
    simple.Outside = TTerrainOutside::Fill;
    // For the Simple style, the inside ramp is the base colour plus the inside noise colour, and
    // it shrinks to one entry once the noise is disabled. Every ramp from `Multicolor` up to
    // `Count` stays empty.
    EXPECT_EQ(RampColors(simple, TerrainRamp::Inside), (std::vector<TAlphaColor>{simple.BaseColor, 0xFF528F33}));
    simple.InsideNoise.Enabled = false;
    EXPECT_EQ(RampColors(simple, TerrainRamp::Inside), (std::vector<TAlphaColor>{simple.BaseColor}));
    EXPECT_EQ(RampColors(simple, TerrainRamp::Outside), (std::vector<TAlphaColor>{simple.OutsideColor, 0xFF8C663F}));
    for (int32_t k = TerrainRamp::Multicolor; k < TerrainRamp::Count; ++k) EXPECT_TRUE(RampColors(simple, k).empty());

    auto palette = TPalette::Create();
    // On an empty palette the colours are appended in ramp order, giving indices 1, 2 and 3.
    // Unused ramp slots stay 0.
    const TRampTable table = ResolveRamps(*palette, simple, true);
    EXPECT_EQ(palette->Count(), 3);  // base, outside and outside speckle
    EXPECT_EQ(RampOf(table, TerrainRamp::Inside), (TMaterialRamp{1, 0, 0, 0, 0}));
    EXPECT_EQ(RampOf(table, TerrainRamp::Outside), (TMaterialRamp{2, 3, 0, 0, 0}));
}

// Resolving twice reuses the colours already present, so the table is unchanged and no colours are
// added. With adding disabled, an empty palette gets an all-zero table.
TEST(TerrainRamps, ResolveAddsOnlyWherePaletteAllows)
{
    const TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Meadow);
    auto palette = TPalette::Create();
    const TRampTable added = ResolveRamps(*palette, p, true);
    EXPECT_GE(palette->Count(), 5);
    for (int32_t e = 0; e < 5; ++e)
        EXPECT_EQ(palette->GetColor(added[static_cast<size_t>(e)]), RampColors(p, 0)[static_cast<size_t>(e)]);
    // A second run finds every colour again.
    const int32_t count = palette->Count();
    EXPECT_EQ(ResolveRamps(*palette, p, true), added);
    EXPECT_EQ(palette->Count(), count);

    auto empty = TPalette::Create();
    EXPECT_EQ(ResolveRamps(*empty, p, false), TRampTable{});
    EXPECT_EQ(empty->Count(), 0);

    auto full = TPalette::Create();
    // The palette is already full at its two-colour limit, so every ramp entry falls back to the
    // nearest existing colour, index 1 or 2.
    full->SetMaxColors(2);
    full->Add(0xFF000000, "");
    full->Add(0xFFFFFFFF, "");
    const TRampTable nearest = ResolveRamps(*full, p, true);
    EXPECT_EQ(full->Count(), 2);
    for (uint8_t v : RampOf(nearest, 0)) EXPECT_TRUE(v == 1 || v == 2);

    // A locked palette gains no colours. `CanReplacePalette` refuses a locked palette, and it also
    // refuses when the parameters ask to use existing colours.
    auto locked = TPalette::Create();
    locked->Add(0xFF102030, "");
    locked->SetLocked(true);
    ResolveRamps(*locked, p, true);
    EXPECT_EQ(locked->Count(), 1);
    EXPECT_FALSE(CanReplacePalette(*locked, p));
    EXPECT_TRUE(CanReplacePalette(*palette, p));
    TTerrainGenParams existing = p;
    existing.UseExistingColors = true;
    EXPECT_FALSE(CanReplacePalette(*palette, existing));
}

// Variants are named in the current language and ordered Autunno, then Notte, even though Night
// was requested first. `VariantColor` takes a variant index and a 1-based palette index.
TEST(TerrainRamps, AtmosphereVariantsAreRefreshedNotDuplicated)
{
    auto palette = TPalette::Create();
    palette->Add(0xFF4C9A2A, "");
    palette->Add(0xFF806040, "");
    AddAtmosphereVariants(*palette, {TTerrainAtmosphere::Night, TTerrainAtmosphere::Autumn});
    ASSERT_EQ(palette->VariantCount(), 2);
    EXPECT_EQ(palette->GetVariantName(0), "Autunno");
    EXPECT_EQ(palette->GetVariantName(1), "Notte");
    EXPECT_EQ(palette->VariantColor(1, 2), AtmosphereColor(0xFF806040, TTerrainAtmosphere::Night));

    // After colour 1 changes, requesting Autumn again recomputes its colours instead of adding a
    // second Autumn variant. Horror is the only new variant, so the count goes from 2 to 3.
    palette->SetColor(1, 0xFF3060C0);
    AddAtmosphereVariants(*palette, {TTerrainAtmosphere::Autumn, TTerrainAtmosphere::Horror});
    ASSERT_EQ(palette->VariantCount(), 3);
    EXPECT_EQ(palette->VariantColor(0, 1), AtmosphereColor(0xFF3060C0, TTerrainAtmosphere::Autumn));
    EXPECT_EQ(palette->GetVariantName(2), "Horror");

    // Once the palette is locked, the Night variant keeps the colour computed from the old colour
    // 1 and is not refreshed.
    palette->SetLocked(true);
    AddAtmosphereVariants(*palette, {TTerrainAtmosphere::Night});
    EXPECT_EQ(palette->VariantColor(1, 1), AtmosphereColor(0xFF4C9A2A, TTerrainAtmosphere::Night));
}

} // namespace
} // namespace qm
