// The terrain generator dialog's rules without a window: controls and parameters, enabling,
// the change of style, the proposals of the main window, and the preview, which must show the
// tiles that the generation then writes.

#include <gtest/gtest.h>

#include <atomic>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "tilegen/UAutotiler.h"
#include "tilegen/UTerrainGenDialog.h"
#include "tilegen/UTerrainGenOps.h"

namespace qm {
namespace {

// Preview colours: two checker tones drawn where a pixel is transparent and the surround drawn
// around atlas tiles; they are distinct, so a mismatch shows which was drawn.
constexpr TAlphaColor kCheckerA = 0xFF101010u, kCheckerB = 0xFF202020u, kSurround = 0xFF303030u;

class TerrainGenDialogRules : public ::testing::Test {
protected:
    // Every test starts in Italian because the expected messages are Italian; the tests that
    // switch to English switch back before ending.
    void SetUp() override { SetLanguage("it"); }
};

// ---- controls, enabling, style change ----

TEST_F(TerrainGenDialogRules, ControlsShowEveryParameterAndGiveItBack)
{
    // Every field survives the way into the controls and back, whatever the style.
    for (const TTerrainStyle style : {TTerrainStyle::GrassOnDirt, TTerrainStyle::Simple, TTerrainStyle::ShallowWater,
                                      TTerrainStyle::WallBrick, TTerrainStyle::PavingBricks}) {
        // Every field is given a non-default value, so a field lost in either conversion breaks
        // the equality.
        TTerrainGenParams p = TTerrainGenParams::Default(style);
        p.BaseColor = 0xFF123456u;
        p.Seed = 4321;
        p.Roughness = 17;
        p.Light = TLightDirection::SouthEast;
        p.Atmospheres = {TTerrainAtmosphere::Night, TTerrainAtmosphere::Horror};
        p.Outside = TTerrainOutside::Fill;
        p.OutsideMaterial = TTerrainMaterial::Sand;
        p.OutsideColor = 0xFF654321u;
        p.UseExistingColors = true;
        p.InsideNoise = {false, 0xFF010203u, 7, 55};
        p.OutsideNoise = {true, 0xFF030201u, 9, 12};
        p.CurbWidth = 3;
        p.PavingCurb = true;
        EXPECT_EQ(TerrainGenParamsFromControls(TerrainGenControlsFromParams(p)), p) << TerrainStyleName(style);
    }
}

TEST_F(TerrainGenDialogRules, TheFlatStyleTakesItsBorderFromItsOwnRows)
{
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Simple);
    p.Seed = 0;
    p.CurbWidth = 0;
    TTerrainGenControls c = TerrainGenControlsFromParams(p);
    EXPECT_EQ(c.Seed, 1);         // a seed of 0 shows as 1
    EXPECT_EQ(c.BorderWidth, 1);  // and no width as 1
    // In the Simple style the border controls decide the curb: ticking Border gives PavingCurb
    // true and CurbWidth 5, ignoring the texture group's 2 and false.
    c.Border = true;
    c.BorderWidth = 5;
    c.CurbWidth = 2;
    c.PavingCurb = false;
    TTerrainGenParams back = TerrainGenParamsFromControls(c);
    EXPECT_TRUE(back.PavingCurb);
    EXPECT_EQ(back.CurbWidth, 5);
    // Any other style reads the texture group's curb.
    c.Style = TTerrainStyle::DirtWithCurb;
    back = TerrainGenParamsFromControls(c);
    EXPECT_FALSE(back.PavingCurb);
    EXPECT_EQ(back.CurbWidth, 2);
}

TEST_F(TerrainGenDialogRules, ChangingTheStyleKeepsOnlySeedLightVariantsColoursAndAtmospheres)
{
    // Seed, light, variants, use of existing colours and atmospheres carry over; base colour,
    // roughness, outside and noise return to the new style's defaults, as expected shows.
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    p.Seed = 777;
    p.Light = TLightDirection::East;
    p.Variants = 4;
    p.UseExistingColors = true;
    p.Atmospheres = {TTerrainAtmosphere::Autumn};
    p.BaseColor = 0xFF010101u;
    p.Roughness = 99;
    p.Outside = TTerrainOutside::Fill;
    p.InsideNoise.Amount = 3;
    TTerrainGenParams expected = TTerrainGenParams::Default(TTerrainStyle::Snow);
    expected.Seed = 777;
    expected.Light = TLightDirection::East;
    expected.Variants = 4;
    expected.UseExistingColors = true;
    expected.Atmospheres = {TTerrainAtmosphere::Autumn};
    EXPECT_EQ(TerrainGenStyleChange(p, TTerrainStyle::Snow), expected);
}

TEST_F(TerrainGenDialogRules, EnablingFollowsStyleOutsideAndCheckBoxes)
{
    // Builds controls from a style's defaults, applies one edit and returns the enabling computed
    // from them.
    const auto enabled = [](TTerrainStyle AStyle, auto AEdit) {
        TTerrainGenControls c = TerrainGenControlsFromParams(TTerrainGenParams::Default(AStyle));
        AEdit(c);
        return TerrainGenEnabled(c);
    };
    const auto none = [](TTerrainGenControls&) {};

    // Outside item 0 leaves the outside colour and material off; item 1, below, turns both on.
    const TTerrainGenEnabled grass = enabled(TTerrainStyle::GrassOnDirt, [](TTerrainGenControls& c) { c.Outside = 0; });
    EXPECT_TRUE(grass.TextureGroup);
    EXPECT_FALSE(grass.SimpleGroup);
    EXPECT_FALSE(grass.OutsideColor);
    EXPECT_FALSE(grass.OutsideMaterial);
    EXPECT_FALSE(grass.NoiseOut);
    EXPECT_FALSE(grass.Frames);  // grass does not move
    EXPECT_FALSE(grass.FrameDuration);

    const TTerrainGenEnabled filled = enabled(TTerrainStyle::GrassOnDirt, [](TTerrainGenControls& c) { c.Outside = 1; });
    EXPECT_TRUE(filled.OutsideColor);
    EXPECT_TRUE(filled.OutsideMaterial);

    // The flat style: its own group; the outside material is never offered, the outside noise
    // only on a filled outside, its rows only while ticked.
    const TTerrainGenEnabled flat = enabled(TTerrainStyle::Simple, [](TTerrainGenControls& c) {
        c.Outside = 1;
        c.Border = false;
        c.InsideNoise.Enabled = true;
        c.OutsideNoise.Enabled = false;
    });
    EXPECT_FALSE(flat.TextureGroup);
    EXPECT_TRUE(flat.SimpleGroup);
    EXPECT_TRUE(flat.OutsideColor);
    EXPECT_FALSE(flat.OutsideMaterial);
    EXPECT_FALSE(flat.BorderRow);
    EXPECT_TRUE(flat.NoiseInRow);
    EXPECT_TRUE(flat.NoiseOut);
    EXPECT_FALSE(flat.NoiseOutRow);
    const TTerrainGenEnabled transparent = enabled(TTerrainStyle::Simple, [](TTerrainGenControls& c) {
        c.Outside = 0;
        c.OutsideNoise.Enabled = true;
    });
    EXPECT_FALSE(transparent.NoiseOut);
    EXPECT_FALSE(transparent.NoiseOutRow);

    // A moving material offers its frames, and their duration once there are two.
    EXPECT_TRUE(enabled(TTerrainStyle::ShallowWater, [](TTerrainGenControls& c) { c.Frames = 1; }).Frames);
    EXPECT_FALSE(enabled(TTerrainStyle::ShallowWater, [](TTerrainGenControls& c) { c.Frames = 1; }).FrameDuration);
    EXPECT_TRUE(enabled(TTerrainStyle::ShallowWater, [](TTerrainGenControls& c) { c.Frames = 3; }).FrameDuration);

    // The curb: only where the style has one; the paving option only where it is optional.
    EXPECT_TRUE(enabled(TTerrainStyle::DirtWithCurb, none).Curb);
    EXPECT_FALSE(enabled(TTerrainStyle::Desert, none).Curb);
    bool someOptional = false;
    // For every style the paving option is on exactly when the style's Info marks the curb
    // Optional, and at least one style must be Optional so the check is not empty.
    for (int32_t s = 0; s < kTerrainStyleCount; ++s) {
        const auto style = static_cast<TTerrainStyle>(s);
        const bool optional = TTerrainGenParams::Default(style).Info().Curb == TCurbUse::Optional;
        someOptional = someOptional || optional;
        EXPECT_EQ(enabled(style, none).PavingCurb, optional) << TerrainStyleName(style);
    }
    EXPECT_TRUE(someOptional);
}

TEST_F(TerrainGenDialogRules, TemplateNameStyleAndViewChoices)
{
    // Items 0, 1 and 2 map to Blob47, Corners16 and Sides16, items out of range fall back to
    // Blob47, and PiecesCorners maps back to item 0.
    EXPECT_EQ(TerrainGenTemplateOfItem(0), TTileTemplate::Blob47);
    EXPECT_EQ(TerrainGenTemplateOfItem(1), TTileTemplate::Corners16);
    EXPECT_EQ(TerrainGenTemplateOfItem(2), TTileTemplate::Sides16);
    EXPECT_EQ(TerrainGenTemplateOfItem(-1), TTileTemplate::Blob47);
    EXPECT_EQ(TerrainGenTemplateOfItem(3), TTileTemplate::Blob47);
    EXPECT_EQ(TerrainGenTemplateItem(TTileTemplate::PiecesCorners), 0);
    EXPECT_EQ(TerrainGenTemplateItem(TTileTemplate::Sides16), 2);

    // Names are trimmed, and a blank name falls back to the translated style name.
    EXPECT_EQ(TerrainGenName("  Prato  ", TTerrainStyle::Snow), "Prato");
    EXPECT_EQ(TerrainGenName(" \t", TTerrainStyle::Snow), Translate(TerrainStyleName(TTerrainStyle::Snow)));

    const std::vector<TTerrainStyle> styles = {TTerrainStyle::Snow, TTerrainStyle::Ice};
    // An index past the list falls back to its first style, an empty list to GrassOnDirt.
    EXPECT_EQ(TerrainGenSelectedStyle(styles, 1), TTerrainStyle::Ice);
    EXPECT_EQ(TerrainGenSelectedStyle(styles, 5), TTerrainStyle::Snow);
    EXPECT_EQ(TerrainGenSelectedStyle({}, 0), TTerrainStyle::GrassOnDirt);

    struct TCase {
        int32_t View;
        TTerrainAtmosphere Atmosphere;
        bool Checked;
        int32_t Expected;
    };
    // Checking an atmosphere opens its own view (Night 3, Horror 4); unchecking returns to the
    // test map only when that atmosphere's view was showing.
    const TCase cases[] = {
        {TerrainGenView::TestMap, TTerrainAtmosphere::Night, true, 3},
        {TerrainGenView::Atlas, TTerrainAtmosphere::Horror, true, 4},
        {3, TTerrainAtmosphere::Night, false, TerrainGenView::TestMap},    // its own view returns to the map
        {3, TTerrainAtmosphere::Autumn, false, 3},                         // another one leaves it alone
        {TerrainGenView::Atlas, TTerrainAtmosphere::Autumn, false, TerrainGenView::Atlas},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TerrainGenViewAfterAtmosphere(c.View, c.Atmosphere, c.Checked), c.Expected) << c.View;

    // Draws are shifted by one: 0 gives seed 1, 99998 gives 99999.
    EXPECT_EQ(TerrainGenSeedOfDraw(0), 1);
    EXPECT_EQ(TerrainGenSeedOfDraw(99998), 99999);
}

TEST_F(TerrainGenDialogRules, TheWindowProposesRememberedOrDefaultSettings)
{
    TSpriteDocument document(TDocumentKind::Static, 32, 32);
    TGridSettings grids = document.Grids();
    grids.Light = TLightDirection::South;
    document.SetGrids(grids);
    TTerrainGenParams remembered = TTerrainGenParams::Default(TTerrainStyle::Lava);
    remembered.Seed = 99;

    // With false the remembered params are ignored and GrassOnDirt defaults come back with the
    // document's grid light; with true the remembered params return unchanged.
    TTerrainGenParams first = InitialTerrainGenParams(false, remembered, document);
    TTerrainGenParams expected = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    expected.Light = TLightDirection::South;
    EXPECT_EQ(first, expected);
    EXPECT_EQ(InitialTerrainGenParams(true, remembered, document), remembered);

    // Without terrain sets: Blob 47 and the style's name.
    auto tileset = TTileset::Create();
    EXPECT_EQ(DefaultTerrainTemplate(nullptr), TTileTemplate::Blob47);
    EXPECT_EQ(DefaultTerrainTemplate(tileset.get()), TTileTemplate::Blob47);
    EXPECT_EQ(DefaultTerrainName(tileset.get(), first), Translate(TerrainStyleName(TTerrainStyle::GrassOnDirt)));
    // With sets: the first set's mode and first terrain.
    tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Corners));
    EXPECT_EQ(DefaultTerrainName(tileset.get(), first), Translate(TerrainStyleName(TTerrainStyle::GrassOnDirt)));
    tileset->TerrainSets()[0]->Terrains() = {TTerrain::Create("Roccia", 2), TTerrain::Create("Sabbia", 1)};
    tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Sides));
    // The template follows the first set's Corners mode while the second Sides set is ignored, and
    // the name is that set's first terrain.
    EXPECT_EQ(DefaultTerrainTemplate(tileset.get()), TTileTemplate::Corners16);
    EXPECT_EQ(DefaultTerrainName(tileset.get(), first), "Roccia");

    const std::string generated = "Terreno generato: " + TerrainStyleName(TTerrainStyle::GrassOnDirt) + ".";
    EXPECT_EQ(TerrainGeneratedStatus(first), generated);
    first.Atmospheres = {TTerrainAtmosphere::Night};
    EXPECT_EQ(TerrainGeneratedStatus(first),
              generated + " Le atmosfere sono varianti della palette: sceglile nel pannello Palette.");
}

TEST_F(TerrainGenDialogRules, TheStatusNamesThePairThatWasMade)
{
    struct TCase {
        TTerrainStyle Style;
        TTerrainOutside Outside;
        TTerrainMaterial OutsideMaterial;
        bool Night;
        const char* Expected;
    };
    // The style's own outside keeps the style's name; another outside terrain, or an outside on
    // a style that has none of its own, names the two materials; every sentence ends.
    const TCase cases[] = {
        {TTerrainStyle::GrassOnDirt, TTerrainOutside::Fill, TTerrainMaterial::Dirt, false,
         "Terreno generato: Prato su terreno."},
        {TTerrainStyle::GrassOnDirt, TTerrainOutside::Fill, TTerrainMaterial::Sand, false,
         "Terreno generato: Erba su Sabbia."},
        {TTerrainStyle::GrassOnDirt, TTerrainOutside::Fill, TTerrainMaterial::Sand, true,
         "Terreno generato: Erba su Sabbia. Le atmosfere sono varianti della palette: sceglile nel pannello Palette."},
        {TTerrainStyle::Desert, TTerrainOutside::Fill, TTerrainMaterial::Dirt, false,
         "Terreno generato: Sabbia su Terra."},
        {TTerrainStyle::Desert, TTerrainOutside::Transparent, TTerrainMaterial::Grass, false,
         "Terreno generato: Deserto."},
        {TTerrainStyle::Simple, TTerrainOutside::Fill, TTerrainMaterial::Sand, false, nullptr},
    };
    for (const TCase& c : cases) {
        TTerrainGenParams p = TTerrainGenParams::Default(c.Style);
        p.Outside = c.Outside;
        p.OutsideMaterial = c.OutsideMaterial;
        if (c.Night) p.Atmospheres = {TTerrainAtmosphere::Night};
        // A null Expected stands for the style's name alone.
        const std::string expected =
            c.Expected ? std::string(c.Expected) : "Terreno generato: " + TerrainStyleName(c.Style) + ".";
        EXPECT_EQ(TerrainGeneratedStatus(p), expected) << TerrainStyleName(c.Style);
    }
    // Translated, the pair keeps its order.
    SetLanguage("en");
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    p.OutsideMaterial = TTerrainMaterial::Sand;
    EXPECT_EQ(TerrainGeneratedStatus(p), "Terrain generated: Grass on Sand.");
    SetLanguage("it");
}

// ---- the preview ----

// A tileset document of 8 x 8 cells, one colour, no terrain sets.
std::unique_ptr<TSpriteDocument> SmallTileset(int32_t ACell = 8)
{
    // A 32 x 32 static document with a 4 x 4 sheet of 8-pixel cells, one palette colour and an
    // empty tileset attached.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, ACell * 4, ACell * 4);
    document->Palette().Add(0xFF336699u, "");
    document->SetSheet(TSheetLayout::Create(ACell, ACell, 4, 4, 0, 0));
    auto tileset = TTileset::Create();
    document->SetTileset(tileset.get());
    return document;
}

TTerrainPreviewInput InputFor(const TSpriteDocument& ADocument, const TTerrainGenParams& AParams,
                              TTileTemplate ATemplate, int32_t AView)
{
    // Preview input as the dialog gives it: tileset and palette are cloned into shared pointers,
    // so the preview works on copies of the document's.
    TTerrainPreviewInput input;
    input.Params = AParams;
    input.Template = ATemplate;
    input.TerrainName = "Prato";
    input.Tileset = std::shared_ptr<const TTileset>(ADocument.Tileset()->Clone());
    input.Palette = std::shared_ptr<const TPalette>(ADocument.Palette().Clone());
    input.CellWidth = ADocument.Sheet().CellWidth;
    input.CellHeight = ADocument.Sheet().CellHeight;
    input.View = AView;
    input.CheckerA = kCheckerA;
    input.CheckerB = kCheckerB;
    input.Surround = kSurround;
    return input;
}

// 4-pixel checker squares: (0..3, 0..3) is A, (4..7, 0..3) is B.
TAlphaColor Checker(int32_t X, int32_t Y) { return (X / 4 + Y / 4) % 2 == 0 ? kCheckerA : kCheckerB; }

// The colour the generated document shows at a sheet pixel: its palette colour, or the checker
// of the picture position (PX, PY) where it is transparent.
TAlphaColor ShownColor(const TSpriteDocument& AGenerated, int32_t SX, int32_t SY, int32_t PX, int32_t PY)
{
    const uint8_t index = AGenerated.Cel(0, 0).GetPixel(SX, SY);
    // The palette colour is forced opaque; index 0 shows the checker of the picture position
    // rather than the sheet position, matching the checker the preview draws.
    return index > 0 ? AGenerated.Palette().GetColor(index) | 0xFF000000u : Checker(PX, PY);
}

// The test map painted with the tiles of a generated document: the cells of the pattern are
// terrain (on the vertices in corner mode), each cell shows the tile the autotiler picks, an
// empty choice the tile the generation put on the whole map.
TRgbaImage TestMapOf(const TSpriteDocument& AGenerated, uint32_t ASeed)
{
    const TTileset& tileset = *AGenerated.Tileset();
    // Corner mode reads the pattern on vertices, so the terrain grid is 16 x 11 for 15 x 10 cells,
    // with the extra last row and column set to -1.
    const bool corners = tileset.TerrainSets()[0]->Mode() == TTerrainMode::Corners;
    const std::vector<std::string>& pattern = TerrainTestMapPattern();
    std::vector<int32_t> terrains;
    for (int32_t y = 0; y < (corners ? 11 : 10); ++y)
        for (int32_t x = 0; x < (corners ? 16 : 15); ++x)
            terrains.push_back(x < 15 && y < 10 && pattern[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 0 : -1);
    // Autotiler for terrain set 0; ChooseTileGrid picks one tile per cell using the same seed as
    // the preview.
    TAutotiler autotiler(&tileset, 0);
    const std::vector<TAutotileChoice> choices = ChooseTileGrid(autotiler, 15, 10, terrains, ASeed);
    // Cell (0, 0) of the written map holds the outer tile the generation spread over the map, and
    // cells with no choice show it.
    const TMapCell outer = tileset.Map().GetCell(0, 0);
    const int32_t cw = AGenerated.Sheet().CellWidth, ch = AGenerated.Sheet().CellHeight;
    TRgbaImage picture(15 * cw, 10 * ch);
    for (int32_t y = 0; y < picture.Height; ++y)
        for (int32_t x = 0; x < picture.Width; ++x) {
            const TAutotileChoice& choice = choices[static_cast<size_t>((y / ch) * 15 + x / cw)];
            TPoint tile = choice.Tile;
            if (choice.IsEmpty()) tile = {outer.X, outer.Y};
            // A negative X, an empty outer tile, shows the checker.
            picture.Row(y)[x] = tile.X < 0 ? Checker(x, y)
                                           : ShownColor(AGenerated, tile.X * cw + x % cw, tile.Y * ch + y % ch, x, y);
        }
    return picture;
}

// The first pixel where two pictures differ, as text ("" when equal).
std::string FirstDifference(const TRgbaImage& A, const TRgbaImage& B)
{
    // A size mismatch is reported before any pixel is compared.
    if (A.Width != B.Width || A.Height != B.Height)
        return "size " + std::to_string(A.Width) + "x" + std::to_string(A.Height) + " vs " + std::to_string(B.Width) +
               "x" + std::to_string(B.Height);
    for (int32_t y = 0; y < A.Height; ++y)
        for (int32_t x = 0; x < A.Width; ++x)
            if (A.GetPixel(x, y) != B.GetPixel(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST_F(TerrainGenDialogRules, TheTestMapShowsTheTilesTheGenerationWrites)
{
    struct TCase {
        TTerrainStyle Style;
        TTileTemplate Template;
        bool Fill;
    };
    // Corner mode reads the pattern on the vertices, the others on the cells; a filled outside
    // shows its tile where no terrain tile is chosen.
    const TCase cases[] = {
        {TTerrainStyle::GrassOnDirt, TTileTemplate::Blob47, false},
        {TTerrainStyle::GrassOnDirt, TTileTemplate::Corners16, false},
        {TTerrainStyle::PavingCobble, TTileTemplate::Sides16, true},
        {TTerrainStyle::Simple, TTileTemplate::Blob47, true},
    };
    for (const TCase& c : cases) {
        TTerrainGenParams params = TTerrainGenParams::Default(c.Style);
        params.Outside = c.Fill ? TTerrainOutside::Fill : TTerrainOutside::Transparent;
        params.Seed = 4242;
        params.Variants = 2;
        const auto document = SmallTileset();
        // These styles and default frames give one picture and an interval of 0.
        const TTerrainPreview preview =
            RenderTerrainPreview(InputFor(*document, params, c.Template, TerrainGenView::TestMap));
        ASSERT_EQ(preview.Pictures.size(), 1u) << preview.Info;
        EXPECT_EQ(preview.Interval, 0);

        const auto generated = SmallTileset();
        WriteGeneratedTerrain(*generated, 0, c.Template, "Prato", params);
        // The preview must equal, pixel for pixel, the test map drawn from the written document
        // with the same seed.
        EXPECT_EQ(FirstDifference(preview.Pictures[0], TestMapOf(*generated, params.Seed)), "")
            << TerrainStyleName(c.Style) << " template " << static_cast<int>(c.Template);
        if (c.Fill) {
            // A filled outside puts a real outer tile on the map.
            EXPECT_GE(generated->Tileset()->Map().GetCell(0, 0).X, 0);
        }
    }
}

// The generated document's own map as a picture of its top left AColumns x ARows cells, each
// showing the sheet tile it holds (frame 0 of an animated tile), transparent cells as checker.
TRgbaImage MapPictureOf(const TSpriteDocument& AGenerated, int32_t AColumns, int32_t ARows)
{
    const TTileMap& map = AGenerated.Tileset()->Map();
    const int32_t cw = AGenerated.Sheet().CellWidth, ch = AGenerated.Sheet().CellHeight;
    TRgbaImage picture(AColumns * cw, ARows * ch);
    for (int32_t y = 0; y < picture.Height; ++y)
        for (int32_t x = 0; x < picture.Width; ++x) {
            // x / cw and y / ch pick the map cell, x % cw and y % ch the pixel inside its sheet
            // tile.
            const TMapCell cell = map.GetCell(x / cw, y / ch);
            picture.Row(y)[x] = cell.IsEmpty() ? Checker(x, y)
                                               : ShownColor(AGenerated, cell.X * cw + x % cw, cell.Y * ch + y % ch, x, y);
        }
    return picture;
}

// The part of APicture left of AWidth and above AHeight.
TRgbaImage Cropped(const TRgbaImage& APicture, int32_t AWidth, int32_t AHeight)
{
    TRgbaImage part(AWidth, AHeight);
    // Copies AWidth pixels per row, so APicture must be at least AWidth wide and AHeight high.
    for (int32_t y = 0; y < AHeight; ++y) std::copy_n(APicture.Row(y), AWidth, part.Row(y));
    return part;
}

TEST_F(TerrainGenDialogRules, TheGeneratedMapShowsTheIslandOfThePreview)
{
    struct TCase {
        TTerrainStyle Style;
        TTileTemplate Template;
        bool Fill;
        int32_t MapWidth, MapHeight;
    };
    // A filled outside with a second terrain, each template's mode, a moving material whose tiles
    // spread over frames, and maps larger and smaller than the test map.
    const TCase cases[] = {
        {TTerrainStyle::GrassOnDirt, TTileTemplate::Blob47, true, 32, 24},
        {TTerrainStyle::GrassOnDirt, TTileTemplate::Corners16, true, 20, 12},
        {TTerrainStyle::PavingCobble, TTileTemplate::Sides16, false, 15, 10},
        {TTerrainStyle::Simple, TTileTemplate::Blob47, true, 9, 6},
        {TTerrainStyle::ShallowWater, TTileTemplate::Sides16, true, 16, 11},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(TerrainStyleName(c.Style) + " template " + std::to_string(static_cast<int>(c.Template)));
        TTerrainGenParams params = TTerrainGenParams::Default(c.Style);
        params.Outside = c.Fill ? TTerrainOutside::Fill : TTerrainOutside::Transparent;
        // Sand as outside material, 3 frames, seed 77 and two variants for every case; only the
        // style, template, fill and map size vary.
        params.OutsideMaterial = TTerrainMaterial::Sand;
        params.Frames = 3;
        params.Seed = 77;
        params.Variants = 2;
        const auto document = SmallTileset();
        auto tileset = document->Tileset()->Clone();
        // The map is resized on a clone that is then set on the document, and the checks below
        // show the generation keeps that size.
        tileset->Map().Resize(c.MapWidth, c.MapHeight);
        document->SetTileset(tileset.get());
        const TTerrainPreview preview = RenderTerrainPreview(InputFor(*document, params, c.Template, TerrainGenView::TestMap));
        ASSERT_FALSE(preview.Pictures.empty()) << preview.Info;

        WriteGeneratedTerrain(*document, 0, c.Template, "Prato", params);
        const TTileMap& map = document->Tileset()->Map();
        ASSERT_EQ(map.Width(), c.MapWidth);
        ASSERT_EQ(map.Height(), c.MapHeight);
        // Only cells inside both the 15 x 10 test map and the map are compared, 8 pixels per cell;
        // e.g. a 9 x 6 map compares 72 x 48 pixels.
        const int32_t columns = std::min(15, c.MapWidth), rows = std::min(10, c.MapHeight);
        EXPECT_EQ(FirstDifference(MapPictureOf(*document, columns, rows),
                                  Cropped(preview.Pictures[0], columns * 8, rows * 8)),
                  "");
        // The pattern's terrain is painted where the autotiler reads it; beyond the pattern the
        // map shows the outside alone.
        const bool corners = document->Tileset()->TerrainSets()[0]->Mode() == TTerrainMode::Corners;
        // Cell or vertex (2, 2) lies on the pattern's terrain, (0, 0) outside it.
        EXPECT_EQ(corners ? map.GetVertexTerrain(2, 2) : map.GetCellTerrain(2, 2), 0);
        EXPECT_EQ(corners ? map.GetVertexTerrain(0, 0) : map.GetCellTerrain(0, 0), -1);
        const TMapCell outside = map.GetCell(0, 0);
        EXPECT_EQ(outside.IsEmpty(), !c.Fill);
        EXPECT_NE(map.GetCell(2, 2), outside);
        // Every cell beyond the 15 x 10 pattern equals the outer cell, whether filled or empty.
        for (int32_t y = 0; y < c.MapHeight; ++y)
            for (int32_t x = 0; x < c.MapWidth; ++x)
                if (x >= 15 || y >= 10) {
                    ASSERT_EQ(map.GetCell(x, y), outside) << x << "," << y;
                }
    }
}

TEST_F(TerrainGenDialogRules, TheAtlasShowsEveryTileApartAndAnAtmosphereRecoloursTheMap)
{
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::Meadow);
    params.Variants = 3;
    params.Outside = TTerrainOutside::Fill;
    const auto document = SmallTileset();
    const TTerrainPreview atlas = RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Sides16, TerrainGenView::Atlas));
    ASSERT_EQ(atlas.Pictures.size(), 1u) << atlas.Info;
    const auto generated = SmallTileset();
    WriteGeneratedTerrain(*generated, 0, TTileTemplate::Sides16, "Prato", params);
    const int32_t columns = generated->Sheet().Columns, rows = generated->Sheet().Rows;
    const TRgbaImage& picture = atlas.Pictures[0];
    // Each 8-pixel tile is followed by a 1-pixel line except the last, so n cells take n * 9 - 1
    // pixels; 4 columns give 35.
    ASSERT_EQ(picture.Width, columns * 9 - 1);
    ASSERT_EQ(picture.Height, rows * 9 - 1);
    for (int32_t y = 0; y < picture.Height; ++y)
        for (int32_t x = 0; x < picture.Width; ++x) {
            const int32_t c = x / 9, r = y / 9, tx = x % 9, ty = y % 9;
            const bool line = tx == 8 || ty == 8;
            const TMapCell outer = generated->Tileset()->Map().GetCell(0, 0);
            // A cell counts as a tile when the tileset has one there or it is the outer tile's
            // cell; other cells and all lines show the surround colour.
            const bool tile = generated->Tileset()->Tile(c, r) != nullptr || (outer.X == c && outer.Y == r);
            const TAlphaColor expected = line || !tile ? kSurround : ShownColor(*generated, c * 8 + tx, r * 8 + ty, x, y);
            ASSERT_EQ(picture.GetPixel(x, y), expected) << x << "," << y;
        }

    // The night test map: every coloured pixel of the plain map through the night.
    const TTerrainPreview plain = RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Sides16, TerrainGenView::TestMap));
    // View 3 is the Night view, as the atmosphere cases above show.
    const TTerrainPreview night = RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Sides16, 3));
    ASSERT_EQ(night.Pictures.size(), 1u);
    int32_t coloured = 0;
    for (int32_t y = 0; y < plain.Pictures[0].Height; ++y)
        for (int32_t x = 0; x < plain.Pictures[0].Width; ++x) {
            const TAlphaColor base = plain.Pictures[0].GetPixel(x, y);
            // Pixels equal to the checker are transparent in the plain map and skipped; more than
            // 100 coloured pixels must be compared.
            if (base == Checker(x, y)) continue;
            ++coloured;
            ASSERT_EQ(night.Pictures[0].GetPixel(x, y), AtmosphereColor(base, TTerrainAtmosphere::Night) | 0xFF000000u);
        }
    EXPECT_GT(coloured, 100);
}

TEST_F(TerrainGenDialogRules, TheInfoTellsWhatHappensToThePalette)
{
    const std::string rebuilt = "Il tileset si ricrea da zero: pixel, bit, terreni, collisioni, dati e mappa di prova di "
                                "adesso si cancellano. ";
    const TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    const auto document = SmallTileset();
    const TTerrainPreview replaced = RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Blob47, 0));
    // rfind at position 0 checks that the Info starts with the rebuild sentence followed by the
    // palette restart phrase.
    ASSERT_EQ(replaced.Info.rfind(rebuilt + "La palette riparte da zero: ", 0), 0u) << replaced.Info;

    // A locked or linked palette is never restarted, nor does it take colours.
    document->Palette().SetLocked(true);
    const TTerrainPreview locked = RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Blob47, 0));
    EXPECT_EQ(locked.Info, rebuilt + "Nessun colore nuovo: ogni tono usa il colore più vicino della palette.");
    document->Palette().SetLocked(false);
    document->Palette().SetLinkPath("/tmp/linked.gpl");
    const TTerrainPreview linked = RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Blob47, 0));
    EXPECT_EQ(linked.Info, rebuilt + "Nessun colore nuovo: ogni tono usa il colore più vicino della palette.");
    document->Palette().SetLinkPath("");

    // A palette kept and grown counts its new colours.
    EXPECT_EQ(TerrainPreviewInfo(false, false, 40, 12, false), rebuilt + "Colori nuovi nella palette: 12.");

    TTerrainGenParams existing = params;
    existing.UseExistingColors = true;
    const TTerrainPreview only = RenderTerrainPreview(InputFor(*document, existing, TTileTemplate::Blob47, 0));
    EXPECT_EQ(only.Info, rebuilt + "Nessun colore nuovo: ogni tono usa il colore più vicino della palette.");

    EXPECT_EQ(TerrainPreviewInfo(false, false, 256, 5, true),
              rebuilt + "Colori nuovi nella palette: 5. La palette è piena: i toni mancanti usano il colore più vicino.");
    EXPECT_EQ(TerrainPreviewInfo(false, true, 256, 0, true),
              rebuilt + "Nessun colore nuovo: ogni tono usa il colore più vicino della palette.");
}

TEST_F(TerrainGenDialogRules, AMovingMaterialGivesOnePicturePerFrameAtItsClampedDuration)
{
    const auto document = SmallTileset();
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::ShallowWater);
    struct TCase {
        int32_t Frames, Duration, Pictures, Interval;
    };
    // The duration is clamped: 10 rises to 50, 5000 falls to 2000, 300 stays; a single frame gives
    // one picture and an interval of 0.
    const TCase cases[] = {{3, 10, 3, 50}, {2, 5000, 2, 2000}, {4, 300, 4, 300}, {1, 300, 1, 0}};
    for (const TCase& c : cases) {
        params.Frames = c.Frames;
        params.FrameDuration = c.Duration;
        const TTerrainPreview preview = RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Sides16, 0));
        EXPECT_EQ(static_cast<int32_t>(preview.Pictures.size()), c.Pictures) << c.Frames;
        EXPECT_EQ(preview.Interval, c.Interval) << c.Frames;
    }
    params.Frames = 3;
    const TTerrainPreview moving = RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Sides16, 0));
    ASSERT_EQ(moving.Pictures.size(), 3u);
    // Consecutive frames of a moving material must differ.
    EXPECT_NE(FirstDifference(moving.Pictures[0], moving.Pictures[1]), "");
}

TEST_F(TerrainGenDialogRules, ACancelStopsTheRender)
{
    const auto document = SmallTileset();
    const TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    std::atomic<int> asked{0};
    const TTerrainPreview stopped =
        RenderTerrainPreview(InputFor(*document, params, TTileTemplate::Blob47, 0), [&] { return ++asked > 3; });
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_TRUE(stopped.Pictures.empty());
}

} // namespace
} // namespace qm
