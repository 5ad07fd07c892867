/*
 * Tests the path from a drawn sample to a tileset. TSampleAnalysis::Create reads a synthetic RGBA
 * picture into cleaned colours and a kind reading. TTileSource builds tiles from that analysis,
 * either from textures or from pieces cut out of the sample. GenerateSampleTileset turns analysis
 * plus options into a sprite document with a sheet, palette, tileset and map. Samples are drawn
 * from SpatialHash, so every run sees the same pixels. Error messages and group names are compared
 * as localized text, so tests set the global language first, and the one that switches to English
 * switches back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilegen/UMapTerrain.h"
#include "tilegen/USampleTileset.h"

namespace qm {
namespace {

// Four opaque colours: 0 and 1 are the two grass greens and 2 and 3 the two earth browns, and
// SquareSample picks within each pair with Blob.
const std::vector<TAlphaColor> kPalette{0xFF305020, 0xFF4A7030, 0xFF907050, 0xFFA88860};

// Returns 0 or 1 from a hash of the 2 x 2 block holding (X, Y), so neighbouring pixels share a
// value and the sample shows small blobs rather than single-pixel noise; different ASalt values
// give grass and earth unrelated patterns.
uint32_t Blob(int32_t X, int32_t Y, uint32_t ASalt) { return SpatialHash(ASalt, static_cast<uint32_t>(X / 2), static_cast<uint32_t>(Y / 2)) % 2; }

// 48 x 48: a square of earth (two browns) on grass (two greens); AClearOutside leaves the
// grass out, AHole makes the square transparent inside the earth.
TRgbaImage SquareSample(bool AClearOutside, bool AHole)
{
    // Pixels the loop does not write keep the image's initial value, which the AClearOutside and
    // AHole cases use as their empty area.
    TRgbaImage picture(48, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            // The square covers columns and rows 12 to 35, a 24-pixel block centred in the
            // 48-pixel picture with a 12-pixel margin on each side.
            const bool square = x >= 12 && x < 36 && y >= 12 && y < 36;
            // With AHole earth covers everything outside the square and the grass branch below is
            // skipped, so the square itself is never written.
            const bool earth = AHole ? !square : square;
            if (earth)
                picture.Row(y)[x] = kPalette[2 + Blob(x, y, 7)];
            else if (!AClearOutside && !AHole)
                picture.Row(y)[x] = kPalette[Blob(x, y, 9)];
        }
    return picture;
}

// Options shared by every analysis here: Pitch 1 and TrimFrame off, so colour counts and regions
// are judged on the 48 x 48 picture as drawn.
TSampleCleanOptions AsItStands()
{
    TSampleCleanOptions options;
    options.Pitch = 1;
    options.TrimFrame = false;
    return options;
}

TEST(SampleTileset, AnalysisAndKinds)
{
    // The square sample holds exactly the four palette colours, so the cleaned sample keeps 4;
    // earth surrounded by grass reads as an Island, and the test expects no stored textures.
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    EXPECT_EQ(analysis->Clean->Colors.size(), 4u);
    EXPECT_EQ(analysis->Reading->Kind, TSampleKind::Island);
    EXPECT_EQ(analysis->Textures->Count(), 0);
    // Shows lists the kinds this sample can also serve: the island serves Fill and Wall as well,
    // but not Hole or PlatformTop.
    EXPECT_TRUE(analysis->Shows(TSampleKind::Fill));
    EXPECT_TRUE(analysis->Shows(TSampleKind::Wall));
    EXPECT_TRUE(analysis->Shows(TSampleKind::Island));
    EXPECT_FALSE(analysis->Shows(TSampleKind::Hole));
    EXPECT_FALSE(analysis->Shows(TSampleKind::PlatformTop));
    // Kinds and edge styles are separate questions: Hole counts as an edge kind while PlatformTop
    // does not, yet PlatformTop still maps to the Platform edge style.
    EXPECT_TRUE(IsEdgeSampleKind(TSampleKind::Hole));
    EXPECT_FALSE(IsEdgeSampleKind(TSampleKind::PlatformTop));
    EXPECT_EQ(EdgeStyleForKind(TSampleKind::PlatformTop), TSampleEdgeStyle::Platform);
    EXPECT_EQ(EdgeStyleForKind(TSampleKind::Wall), TSampleEdgeStyle::Wall);
    EXPECT_EQ(EdgeStyleForKind(TSampleKind::Island), TSampleEdgeStyle::Ground);
    // The defaults are pinned because later tests start from them, for example the Color-outside
    // test looks up 0xFF3A3A3A in the generated palette.
    const TSampleTilesetOptions defaults = TSampleTilesetOptions::Default();
    EXPECT_EQ(defaults.TileSize, 16);
    EXPECT_EQ(defaults.OutsideColor, 0xFF3A3A3Au);
    EXPECT_EQ(defaults.Variants, 2);
    EXPECT_EQ(defaults.Edge.Extent, 40);
}

TEST(SampleTileset, TexturesOfAnIslandAndOfAFill)
{
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    // Default-constructed options rather than Default(); only Kind and Variants are set before the
    // build.
    TSampleTilesetOptions options;
    options.Kind = TSampleKind::Island;
    // Seven variants are asked for, yet the test expects Extra to hold at most 4 buffers.
    options.Variants = 7;
    TTileSource source;
    // An 8-pixel tile gives 8 x 8 = 64 indices in Interior and Outside, the count the loop below
    // walks.
    source.Size = 8;
    std::string error;
    // The cleaned colours serve as the palette; on failure error receives the message, which the
    // assert prints.
    ASSERT_TRUE(source.BuildFromTextures(*analysis, nullptr, options, analysis->Clean->Colors, error)) << error;
    ASSERT_NE(source.Interior, nullptr);
    EXPECT_LE(source.Extra.size(), 4u);
    ASSERT_NE(source.Outside, nullptr);
    // Interior from the earth, outside from the grass (palette order follows the ramps, so
    // compare colours).
    auto colourOf = [&](uint8_t AIndex) { return analysis->Clean->Colors[AIndex - 1u]; };
    // Tile pixels are 1-based palette indices, hence colourOf subtracts 1 before looking up the
    // cleaned colour.
    for (int32_t i = 0; i < 64; ++i) {
        EXPECT_TRUE(colourOf(source.Interior->Data()[i]) == kPalette[2] || colourOf(source.Interior->Data()[i]) == kPalette[3]);
        EXPECT_TRUE(colourOf(source.Outside->Data()[i]) == kPalette[0] || colourOf(source.Outside->Data()[i]) == kPalette[1]);
    }
    // Built from textures, FullInterior is the Interior buffer itself; the pieces test below shows
    // it returning Pieces->Interior instead.
    EXPECT_TRUE(source.HasOpaqueOutside());
    EXPECT_EQ(source.FullInterior(), source.Interior.get());

    // A Fill never uses the regions; its outside can only come from a second sample.
    options.Kind = TSampleKind::Fill;
    TTileSource fill;
    fill.Size = 8;
    ASSERT_TRUE(fill.BuildFromTextures(*analysis, nullptr, options, analysis->Clean->Colors, error));
    EXPECT_EQ(fill.Outside, nullptr);
    EXPECT_FALSE(fill.HasOpaqueOutside());
    // With no Outside texture the outer tile is empty, and setting OutsideColor to the nonzero
    // index 3 is enough for the source to report an opaque outside.
    EXPECT_TRUE(fill.OuterTile()->IsEmpty());
    fill.OutsideColor = 3;
    EXPECT_TRUE(fill.HasOpaqueOutside());

    // Outside mode Color drops the outside texture.
    options.Kind = TSampleKind::Island;
    // Same analysis and Island kind as the first source, so the Color outside mode is the only
    // difference.
    options.Outside = TSampleOutsideMode::Color;
    TTileSource coloured;
    coloured.Size = 8;
    ASSERT_TRUE(coloured.BuildFromTextures(*analysis, nullptr, options, analysis->Clean->Colors, error));
    EXPECT_EQ(coloured.Outside, nullptr);
}

TEST(SampleTileset, TooSmallForATile)
{
    // Italian is selected so the refusal can be compared with its exact text.
    SetLanguage("it");
    // Too short to repeat or to hold a patch of 2 with its overlap. (A small picture full of
    // changes counts as wrapping cleanly, so it would repeat as a whole.)
    TRgbaImage tiny(6, 2);
    // Fills all 12 pixels of the 6 x 2 picture with hashed picks among the four colours, so the
    // colour changes at almost every pixel.
    for (int32_t i = 0; i < 12; ++i) tiny.Pixels[static_cast<size_t>(i)] = kPalette[SpatialHash(5, static_cast<uint32_t>(i), 1) % 4];
    const auto analysis = TSampleAnalysis::Create(tiny, AsItStands());
    TTileSource source;
    // A 16-pixel tile asked from a picture only 6 wide and 2 high.
    source.Size = 16;
    std::string error;
    // Default options; the message checked below shows the refusal is about size.
    EXPECT_FALSE(source.BuildFromTextures(*analysis, nullptr, TSampleTilesetOptions::Default(), analysis->Clean->Colors, error));
    EXPECT_EQ(error, "Il campione è troppo piccolo per una tile piena.");
}

TEST(SampleTileset, PiecesOfAnIslandIsolatedFromItsSurroundings)
{
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    TSampleTilesetOptions options;
    // Pieces cut from the sample's own edges, with a transparent outside and a single variant, the
    // isolated case.
    options.Kind = TSampleKind::Island;
    options.Edges = TSampleEdgeMode::FromSample;
    options.Outside = TSampleOutsideMode::Transparent;
    options.Variants = 1;
    TTileSource source;
    source.Size = 16;
    std::string error;
    // Both pointer arguments before the options are null, as in every BuildFromPieces call in this
    // file.
    ASSERT_TRUE(source.BuildFromPieces(*analysis, nullptr, nullptr, options, analysis->Clean->Colors, error)) << error;
    ASSERT_NE(source.Pieces, nullptr);
    EXPECT_EQ(source.FullInterior(), source.Pieces->Interior.get());
    // Isolated: the strips show transparency, not grass, outside the terrain.
    EXPECT_EQ(source.Pieces->Strips[0]->GetPixel(8, 0), 0);
    EXPECT_TRUE(source.Pieces->Outside->IsEmpty());
    EXPECT_FALSE(source.HasOpaqueOutside());
    EXPECT_LE(source.Extra.size(), 1u);

    // With the surroundings: grass along the strip's edge and an outside tile.
    options.Outside = TSampleOutsideMode::FromSample;
    TTileSource withGrass;
    withGrass.Size = 16;
    ASSERT_TRUE(withGrass.BuildFromPieces(*analysis, nullptr, nullptr, options, analysis->Clean->Colors, error)) << error;
    EXPECT_NE(withGrass.Pieces->Strips[0]->GetPixel(8, 0), 0);
    EXPECT_TRUE(withGrass.HasOpaqueOutside());
}

TEST(SampleTileset, TerrainMaskRefinement)
{
    // Colour 2 lies mostly in the other region, colour 1 mostly in the terrain.
    auto picture = TPixelBuffer::Create(4, 1);
    auto terrain = TPixelBuffer::Create(4, 1);
    auto other = TPixelBuffer::Create(4, 1);
    const uint8_t indices[4] = {1, 1, 2, 2};
    const uint8_t inTerrain[4] = {1, 1, 1, 0};
    for (int32_t x = 0; x < 4; ++x) {
        picture->SetPixel(x, 0, indices[x]);
        terrain->SetPixel(x, 0, inTerrain[x]);
        // other is set at x = 0 and x = 3, so each colour has one of its two pixels in the other
        // region.
        other->SetPixel(x, 0, static_cast<uint8_t>(x == 3 || x == 0));
    }
    // RefineTerrainMask judges each colour by how many of its picture pixels fall in the other
    // region; with one of two, both colours keep their terrain pixels.
    const auto refined = RefineTerrainMask(*terrain, *other, *picture);
    EXPECT_EQ(refined->GetPixel(0, 0), 1);  // colour 1: 2 pixels, 1 in the other region: kept
    EXPECT_EQ(refined->GetPixel(1, 0), 1);
    EXPECT_EQ(refined->GetPixel(2, 0), 1);  // colour 2: 2 pixels, 1 in the other: 2 < 2 is false
    // Now both pixels of colour 2 lie in the other region, and its terrain pixel at x = 2 is
    // dropped.
    other->SetPixel(2, 0, 1);
    EXPECT_EQ(RefineTerrainMask(*terrain, *other, *picture)->GetPixel(2, 0), 0);
    // Terrain 1,1,1,0 united with other 1,0,0,1 covers all four pixels, so index 0 no longer
    // appears.
    const auto united = UniteMasks(*terrain, other.get());
    EXPECT_FALSE(united->UsesIndex(0));
    // Without a second mask the union equals the terrain mask.
    EXPECT_TRUE(UniteMasks(*terrain, nullptr)->SameAs(terrain.get()));
    // KeepMasked keeps picture indices where the mask is set: x = 3 lies outside the terrain and
    // becomes 0, while x = 2 keeps index 2.
    const auto kept = KeepMasked(*picture, *terrain);
    EXPECT_EQ(kept->GetPixel(3, 0), 0);
    EXPECT_EQ(kept->GetPixel(2, 0), 2);
}

TEST(SampleTileset, SecondSampleMerging)
{
    SetLanguage("it");
    TCleanSample second;
    second.Colors = {0xFF000010, 0xFF000020, 0xFF000030};
    second.Ramps = {{1, 2}, {3}};
    second.Indices = TPixelBuffer::Create(3, 1);
    for (int32_t x = 0; x < 3; ++x) second.Indices->SetPixel(x, 0, static_cast<uint8_t>(3 - x));
    std::vector<TAlphaColor> colors{0xFF000020, 0xFF000010};
    TColorRamps ramps{{2, 1}};
    // Second-sample indices map to merged indices by colour: 1 (0xFF000010) becomes 2, 2
    // (0xFF000020) becomes 1, and the new 0xFF000030 is appended as 3, so pixels 3,2,1 read 3,1,2.
    const auto mapped = MergeSecondSample(colors, ramps, second);
    EXPECT_EQ(colors, (std::vector<TAlphaColor>{0xFF000020, 0xFF000010, 0xFF000030}));
    // The first ramp is covered already; the second adds index 3.
    EXPECT_EQ(ramps, (TColorRamps{{2, 1}, {3}}));
    EXPECT_EQ(mapped->GetPixel(0, 0), 3);
    EXPECT_EQ(mapped->GetPixel(1, 0), 1);
    EXPECT_EQ(mapped->GetPixel(2, 0), 2);
    // Repeating itself adds nothing.
    MergeSecondSample(colors, ramps, second);
    // The second merge found every colour and both ramps already present.
    EXPECT_EQ(colors.size(), 3u);
    EXPECT_EQ(ramps.size(), 2u);

    std::vector<TAlphaColor> full;
    // None of the second sample's three colours is among these 255, so merging needs 258 colours;
    // the test expects an ESpriteError with the localized message.
    for (uint32_t i = 0; i < 255; ++i) full.push_back(0xFF100000u + i);
    TColorRamps fullRamps;
    try {
        MergeSecondSample(full, fullRamps, second);
        // Reached only if no exception was thrown.
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "I due campioni insieme hanno troppi colori.");
    }
}

TEST(SampleTileset, BlendedVariantsKeepTheirBorder)
{
    // Distance table over the four palette colours, in the 256 x 256 layout tested in
    // USeamlessTextureTest.
    const std::vector<double> dist = ColorDistanceTable(kPalette);
    auto a = TPixelBuffer::Create(8, 8);
    auto b = TPixelBuffer::Create(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // a is a checkerboard of indices 1 and 2; doubling the coordinates makes Blob hash
            // each pixel on its own, so b is per-pixel noise of indices 3 and 4.
            a->SetPixel(x, y, static_cast<uint8_t>(1 + (x + y) % 2));
            b->SetPixel(x, y, static_cast<uint8_t>(3 + Blob(x * 2, y * 2, 3)));
        }
    // Set to -1 so the checks below prove BlendVariant writes it.
    double quality = -1;
    // Blending a with itself gives back a's pixels with quality 0.
    const auto self = BlendVariant(*a, *a, dist, quality);
    EXPECT_TRUE(self->SameAs(a.get()));
    EXPECT_EQ(quality, 0);
    const auto blended = BlendVariant(*a, *b, dist, quality);
    // Rows 0, 1 and 7 and columns 0, 1 and 7 of the 8 x 8 result must stay those of a, while the
    // middle pixel (3, 3) is expected to come from b.
    for (int32_t i = 0; i < 8; ++i) {
        for (const TPoint p : {TPoint{i, 0}, TPoint{i, 7}, TPoint{0, i}, TPoint{7, i}, TPoint{i, 1}, TPoint{1, i}})
            EXPECT_EQ(blended->GetPixel(p.X, p.Y), a->GetPixel(p.X, p.Y));
    }
    EXPECT_EQ(blended->GetPixel(3, 3), b->GetPixel(3, 3));
    // The quality of a real blend stays within 0 to 1.
    EXPECT_GE(quality, 0);
    EXPECT_LE(quality, 1);
}


// 48 x 48 of grass only: read as a plain fill.
TRgbaImage FillSample()
{
    TRgbaImage picture(48, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x) picture.Row(y)[x] = kPalette[Blob(x, y, 9)];
    return picture;
}

// Calls GenerateSampleTileset with the second argument null, as every generation test here needs;
// it returns null and fills AError on refusal.
std::unique_ptr<TSpriteDocument> Generate(const TSampleAnalysis& AAnalysis, const TSampleTilesetOptions& AOptions,
                                          std::string& AError)
{
    return GenerateSampleTileset(AAnalysis, nullptr, AOptions, AError);
}

TEST(SampleTileset, GenerationRefusesSizesAndKinds)
{
    SetLanguage("it");
    const auto fill = TSampleAnalysis::Create(FillSample(), AsItStands());
    ASSERT_EQ(fill->Reading->Kind, TSampleKind::Fill);
    TSampleTilesetOptions options = TSampleTilesetOptions::Default();
    options.Template = TTileTemplate::Sides16;
    // The two localized refusals: one for odd sides or sides below 8, one for sides above 64.
    const std::string even = "La tile deve avere un lato pari di almeno 8 pixel.";
    const std::string largest = "La tile può avere un lato di al massimo 64 pixel.";
    // 66 and 128 are even but above 64; 65 is odd and above 64 and gets the maximum message, so
    // that rule is the one reported; 63 and 7 are odd, while 6 and 0 are even but below 8.
    const std::vector<std::pair<int32_t, std::string>> cases = {{66, largest}, {65, largest}, {128, largest},
                                                                {63, even},    {7, even},     {6, even}, {0, even}};
    // A fresh error string for each case, so a message left from a previous case cannot satisfy
    // the check.
    for (const auto& [size, text] : cases) {
        options.TileSize = size;
        std::string error;
        EXPECT_EQ(Generate(*fill, options, error), nullptr) << size;
        EXPECT_EQ(error, text) << size;
    }
    SetLanguage("en");
    // 72 in English checks the translation of the same maximum rule.
    options.TileSize = 72;
    std::string error;
    EXPECT_EQ(Generate(*fill, options, error), nullptr);
    EXPECT_EQ(error, "A tile side can be at most 64 pixels.");
    SetLanguage("it");

    // This error string still holds the English refusal, so the empty result shows that a success
    // clears it; 8 is the smallest side accepted.
    options.TileSize = 8;
    EXPECT_NE(Generate(*fill, options, error), nullptr) << error;
    EXPECT_EQ(error, "");
    // A 64-pixel tile passes the size check (the 48-pixel sample may then be too small).
    options.TileSize = 64;
    // The result is ignored: the test only checks that neither size message appears.
    Generate(*fill, options, error);
    EXPECT_NE(error, even);
    EXPECT_NE(error, largest);

    options.TileSize = 16;
    // A plain fill does not show Island, so that kind is refused, while Wall is accepted from the
    // same fill.
    options.Kind = TSampleKind::Island;
    EXPECT_EQ(Generate(*fill, options, error), nullptr);
    EXPECT_EQ(error, "Il campione non mostra questo tipo: scegline un altro.");
    options.Kind = TSampleKind::Wall;
    EXPECT_NE(Generate(*fill, options, error), nullptr) << error;
}

TEST(SampleTileset, GeneratedDocumentHoldsSheetPaletteTilesetAndMap)
{
    SetLanguage("it");
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    TSampleTilesetOptions options = TSampleTilesetOptions::Default();
    options.Kind = TSampleKind::Island;
    std::string error;
    const auto doc = Generate(*analysis, options, error);
    ASSERT_NE(doc, nullptr) << error;
    EXPECT_EQ(error, "");
    const TSheetLayout& sheet = doc->Sheet();
    // Default 16-pixel tiles on the Blob 47 sheet: 12 columns of cells and at least the template's
    // 4 rows.
    EXPECT_EQ(sheet.CellWidth, 16);
    EXPECT_EQ(sheet.CellHeight, 16);
    EXPECT_EQ(sheet.Columns, 12);
    EXPECT_GE(sheet.Rows, 4);
    EXPECT_EQ(doc->Width(), 12 * 16);
    EXPECT_EQ(doc->Height(), sheet.Rows * 16);
    EXPECT_EQ(doc->LayerCount(), 1);
    EXPECT_EQ(doc->FrameCount(), 1);

    const TPalette& palette = doc->Palette();
    ASSERT_GE(palette.Count(), 4);
    EXPECT_LE(palette.Count(), 255);
    // Palette indices 1 to 4 hold the four cleaned colours in order, and each ramp becomes a group
    // named Rampa n with more than one index.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(palette.GetColor(i + 1), analysis->Clean->Colors[static_cast<size_t>(i)]);
    for (int32_t g = 0; g < palette.GroupCount(); ++g) {
        EXPECT_EQ(palette.GetGroup(g).Name, "Rampa " + std::to_string(g + 1));
        EXPECT_GT(palette.GetGroup(g).Indices.size(), 1u);
    }

    const TTileset* tileset = doc->Tileset();
    ASSERT_NE(tileset, nullptr);
    ASSERT_EQ(tileset->TerrainSets().size(), 1u);
    EXPECT_EQ(tileset->TerrainSets()[0]->Mode(), TTerrainMode::CornersAndSides);
    ASSERT_EQ(tileset->TerrainSets()[0]->Terrains().size(), 1u);
    EXPECT_EQ(tileset->TerrainSets()[0]->Terrains()[0].Name, "Terreno 1");
    // Counts the painted cells and checks that each one refers to a cell inside the sheet.
    int32_t filled = 0;
    for (int32_t y = 0; y < tileset->Map().Height(); ++y)
        for (int32_t x = 0; x < tileset->Map().Width(); ++x) {
            const TMapCell cell = tileset->Map().GetCell(x, y);
            if (cell.IsEmpty()) continue;
            ++filled;
            EXPECT_LT(cell.X, sheet.Columns);
            EXPECT_LT(cell.Y, sheet.Rows);
        }
    EXPECT_GT(filled, 0);
    // The full-terrain tile of the Blob 47 sheet is painted.
    EXPECT_FALSE(doc->Cel(0, 0).IsEmpty());

    // The same options give the same document.
    const auto again = Generate(*analysis, options, error);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->Cel(0, 0).SameAs(&doc->Cel(0, 0)));
    EXPECT_EQ(again->Palette().Count(), palette.Count());
}

TEST(SampleTileset, TemplatesVariantsNamesAndOutsideColour)
{
    SetLanguage("it");
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    TSampleTilesetOptions options = TSampleTilesetOptions::Default();
    options.Kind = TSampleKind::Island;
    // The Empty template still yields the Blob 47 layout: 12 columns and CornersAndSides mode.
    options.Template = TTileTemplate::Empty;
    std::string error;
    const auto blob = Generate(*analysis, options, error);
    ASSERT_NE(blob, nullptr) << error;
    EXPECT_EQ(blob->Sheet().Columns, 12);
    EXPECT_EQ(blob->Tileset()->TerrainSets()[0]->Mode(), TTerrainMode::CornersAndSides);

    // Corners16 gives 4 columns and Corners mode, and TerrainName replaces the default Terreno 1.
    options.Template = TTileTemplate::Corners16;
    options.TerrainName = "Prato";
    options.Variants = 7;
    const auto seven = Generate(*analysis, options, error);
    ASSERT_NE(seven, nullptr) << error;
    EXPECT_EQ(seven->Sheet().Columns, 4);
    EXPECT_EQ(seven->Tileset()->TerrainSets()[0]->Mode(), TTerrainMode::Corners);
    EXPECT_EQ(seven->Tileset()->TerrainSets()[0]->Terrains()[0].Name, "Prato");
    // Four and seven variants produce identical cels.
    options.Variants = 4;
    const auto four = Generate(*analysis, options, error);
    ASSERT_NE(four, nullptr) << error;
    EXPECT_TRUE(four->Cel(0, 0).SameAs(&seven->Cel(0, 0)));

    // The Color mode paints every transparent pixel and fills the map's empty cells.
    options.Outside = TSampleOutsideMode::Color;
    // Color outside mode with no variants; the grey is the default OutsideColor, which must have
    // reached the palette.
    options.Variants = 0;
    const auto coloured = Generate(*analysis, options, error);
    ASSERT_NE(coloured, nullptr) << error;
    const int32_t grey = coloured->Palette().IndexOf(0xFF3A3A3A);
    ASSERT_GT(grey, 0);
    const TPixelBuffer& cel = coloured->Cel(0, 0);
    // Only the first 4 * 16 rows, the template's rows, are required to hold no transparent pixel.
    for (int32_t y = 0; y < 4 * 16; ++y)
        for (int32_t x = 0; x < cel.Width(); ++x) ASSERT_NE(cel.GetPixel(x, y), 0) << x << "," << y;
    const TTileMap& map = coloured->Tileset()->Map();
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) ASSERT_FALSE(map.GetCell(x, y).IsEmpty()) << x << "," << y;

    // Fill with borders asked from the sample still paints generated borders.
    const auto fill = TSampleAnalysis::Create(FillSample(), AsItStands());
    TSampleTilesetOptions plain = TSampleTilesetOptions::Default();
    const auto generated = Generate(*fill, plain, error);
    plain.Edges = TSampleEdgeMode::FromSample;
    const auto asked = Generate(*fill, plain, error);
    ASSERT_NE(generated, nullptr);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->Cel(0, 0).SameAs(&generated->Cel(0, 0)));

    // Transparent surroundings: no outer tile, so the sheet keeps the template's rows and the
    // map keeps empty cells.
    const auto bare = TSampleAnalysis::Create(SquareSample(true, false), AsItStands());
    TSampleTilesetOptions clear = TSampleTilesetOptions::Default();
    clear.Outside = TSampleOutsideMode::Transparent;
    clear.Variants = 0;
    const auto open = Generate(*bare, clear, error);
    ASSERT_NE(open, nullptr) << error;
    // Exactly the template's 4 rows, against at least 4 in the opaque case.
    EXPECT_EQ(open->Sheet().Rows, 4);
    const TTileMap& openMap = open->Tileset()->Map();
    bool someEmpty = false;
    for (int32_t y = 0; y < openMap.Height(); ++y)
        for (int32_t x = 0; x < openMap.Width(); ++x) someEmpty = someEmpty || openMap.GetCell(x, y).IsEmpty();
    EXPECT_TRUE(someEmpty);
}

TEST(SampleTileset, PieceTilesAndSuggestedOptions)
{
    TTileSource source;
    source.Size = 8;
    // Empty pieces: a tile asked with no peering bits and a variant buffer comes back equal to
    // that variant.
    source.Pieces = std::make_unique<TSamplePieces>();
    auto variant = TPixelBuffer::Create(8, 8);
    variant->SetPixel(3, 4, 2);
    EXPECT_TRUE(source.Tile(EmptyPeeringBits(), variant.get())->SameAs(variant.get()));

    const auto fill = TSampleAnalysis::Create(FillSample(), AsItStands());
    TSampleTilesetOptions base = TSampleTilesetOptions::Default();
    // The base asks for a Wall edge style; for a fill the suggestion resets it to Ground, with
    // Fill kind, generated edges, Blob 47 and 32-pixel tiles.
    base.Edge = TSampleEdgeParams::Default(TSampleEdgeStyle::Wall);
    const TSampleTilesetOptions fitted = SuggestSampleOptions(*fill, base);
    EXPECT_EQ(fitted.Kind, TSampleKind::Fill);
    EXPECT_EQ(fitted.Edges, TSampleEdgeMode::Generated);
    EXPECT_EQ(fitted.Edge.Style, TSampleEdgeStyle::Ground);
    EXPECT_EQ(fitted.Template, TTileTemplate::Blob47);
    EXPECT_EQ(fitted.TileSize, 32);

    // An island: borders cut from the sample when a trial generation succeeds, else generated.
    const auto island = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    // For the island the test accepts a 32- or 16-pixel suggestion, then checks that it generates
    // with no variants.
    const TSampleTilesetOptions suggested = SuggestSampleOptions(*island, TSampleTilesetOptions::Default());
    EXPECT_EQ(suggested.Kind, TSampleKind::Island);
    EXPECT_TRUE(suggested.TileSize == 32 || suggested.TileSize == 16);
    std::string error;
    TSampleTilesetOptions trial = suggested;
    trial.Variants = 0;
    EXPECT_NE(Generate(*island, trial, error), nullptr) << error;
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// A Blob 47 tileset made from a sample covers every combination: a map whose cells are painted
// with its terrain at random (every neighbourhood shape turns up) shows no missing tile.
TEST(SampleTileset, GeneratedTilesetAutotilesATestMapWithoutMissingTiles)
{
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    TSampleTilesetOptions options = TSampleTilesetOptions::Default();
    options.Kind = TSampleKind::Island;
    std::string error;
    const auto doc = Generate(*analysis, options, error);
    ASSERT_NE(doc, nullptr) << error;
    const TTileset* tileset = doc->Tileset();
    ASSERT_NE(tileset, nullptr);
    // Three seeds give three 24 x 24 maps in which a cell is terrain when its hash mod 3 is
    // nonzero, about two thirds of the cells.
    for (const uint32_t seed : {1u, 7u, 1234u}) {
        TTileMap map(24, 24);
        std::vector<TPoint> cells;
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
                if (SpatialHash(seed, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 3 != 0) cells.push_back({x, y});
        // Paints the listed cells with terrain 0 of terrain set 0, letting the autotiler choose
        // each tile.
        PaintMapTerrain(map, tileset, 0, 0, cells, false);
        std::set<std::pair<int32_t, int32_t>> used;
        for (const TPoint& cell : cells) used.insert({map.GetCell(cell.X, cell.Y).X, map.GetCell(cell.X, cell.Y).Y});
        // At least 30 distinct sheet tiles must appear, so the random map reaches many
        // neighbourhood shapes.
        EXPECT_GE(used.size(), 30u) << "seed " << seed;
        // One flag per map cell; no cell may be flagged as lacking a tile.
        const std::vector<bool> missing = MissingTileCells(map, tileset);
        EXPECT_EQ(std::count(missing.begin(), missing.end(), true), 0) << "seed " << seed;
    }
}

} // namespace
} // namespace qm
