/*
 * Tests how RPG-style tile sheets become tilesets: sheet and block sizes, the autotile tables,
 * peering configurations, which quarter cells each configuration uses, drawing a tile from four
 * quarters, blank and scale detection, terrain naming, and the full BuildRpgTileset conversion.
 * Sheets come from support helpers such as FullSheet, and atlas pixels are compared with
 * PositionColor of a source pixel, so a copied pixel can be traced back to where it was read. A
 * local pixel-by-pixel drawer serves as the reference for DrawAutotileTile. Several tests call
 * SetLanguage, and the translated names they expect depend on the language set when the names are
 * built.
 */
#include <gtest/gtest.h>

#include <array>

#include "RpgSheetSupport.h"
#include "model/ULocalization.h"
#include "tilemaps/URpgMakerSheets.h"

namespace qm {
namespace {

using namespace qm::test;

// Turns a peering bit into its index in a TPeeringBits array.
constexpr size_t B(TPeeringBit ABit) { return static_cast<size_t>(ABit); }

// Sets every slot to 0, the terrain index PeeringFromSides writes for a present side (unset slots
// hold -1), so this is a tile matching terrain 0 on every side and corner.
TPeeringBits AllNeighbours()
{
    TPeeringBits bits;
    bits.fill(0);
    return bits;
}

// Counts placed tiles through TilePositions, cast so it compares directly with int32_t
// expectations.
int32_t TileCount(const TTileset& ATileset) { return static_cast<int32_t>(ATileset.TilePositions().size()); }

// Sheet sizes are in cells; an unknown type gives (0, 0). Block sizes are in cells too: a floor
// autotile spans 2 x 3 cells, a wall 2 x 2, a waterfall 2 x 1.
TEST(RpgLayouts, SheetAndBlockSizes)
{
    EXPECT_EQ(RpgSheetSize(TRpgTileType::A1), (TPoint{16, 12}));
    EXPECT_EQ(RpgSheetSize(TRpgTileType::A3), (TPoint{16, 8}));
    EXPECT_EQ(RpgSheetSize(TRpgTileType::A4), (TPoint{16, 15}));
    EXPECT_EQ(RpgSheetSize(TRpgTileType::A5), (TPoint{8, 16}));
    EXPECT_EQ(RpgSheetSize(TRpgTileType::BE), (TPoint{16, 16}));
    EXPECT_EQ(RpgSheetSize(TRpgTileType::Unknown), (TPoint{0, 0}));
    EXPECT_EQ(RpgBlockSize(TRpgAutotileKind::Floor), (TPoint{2, 3}));
    EXPECT_EQ(RpgBlockSize(TRpgAutotileKind::Wall), (TPoint{2, 2}));
    EXPECT_EQ(RpgBlockSize(TRpgAutotileKind::Waterfall), (TPoint{2, 1}));
}

// Checks all 16 A1 autotiles against a table and samples the other types, so any change to the
// sheet tables shows up here.
TEST(RpgLayouts, AutotileListsFollowTheSheetTables)
{
    const std::vector<TRpgAutotile> a1 = RpgAutotiles(TRpgTileType::A1);
    ASSERT_EQ(a1.size(), 16u);
    // One expected A1 entry: kind, part and the top-left cell of each animation frame's block.
    struct TRow {
        TRpgAutotileKind Kind;
        TRpgPart Part;
        std::vector<TPoint> Frames;
    };
    // Water frames step two columns (0, 2, 4, 2) so the sequence returns through the middle frame;
    // waterfalls step one row per frame; decorations have one frame.
    const TRow rows[16] = {
        {TRpgAutotileKind::Floor, TRpgPart::Water, {{0, 0}, {2, 0}, {4, 0}, {2, 0}}},
        {TRpgAutotileKind::Floor, TRpgPart::Water, {{0, 3}, {2, 3}, {4, 3}, {2, 3}}},
        {TRpgAutotileKind::Floor, TRpgPart::Decoration, {{6, 0}}},
        {TRpgAutotileKind::Floor, TRpgPart::Decoration, {{6, 3}}},
        {TRpgAutotileKind::Floor, TRpgPart::Water, {{8, 0}, {10, 0}, {12, 0}, {10, 0}}},
        {TRpgAutotileKind::Waterfall, TRpgPart::Waterfall, {{14, 0}, {14, 1}, {14, 2}}},
        {TRpgAutotileKind::Floor, TRpgPart::Water, {{8, 3}, {10, 3}, {12, 3}, {10, 3}}},
        {TRpgAutotileKind::Waterfall, TRpgPart::Waterfall, {{14, 3}, {14, 4}, {14, 5}}},
        {TRpgAutotileKind::Floor, TRpgPart::Water, {{0, 6}, {2, 6}, {4, 6}, {2, 6}}},
        {TRpgAutotileKind::Waterfall, TRpgPart::Waterfall, {{6, 6}, {6, 7}, {6, 8}}},
        {TRpgAutotileKind::Floor, TRpgPart::Water, {{0, 9}, {2, 9}, {4, 9}, {2, 9}}},
        {TRpgAutotileKind::Waterfall, TRpgPart::Waterfall, {{6, 9}, {6, 10}, {6, 11}}},
        {TRpgAutotileKind::Floor, TRpgPart::Water, {{8, 6}, {10, 6}, {12, 6}, {10, 6}}},
        {TRpgAutotileKind::Waterfall, TRpgPart::Waterfall, {{14, 6}, {14, 7}, {14, 8}}},
        {TRpgAutotileKind::Floor, TRpgPart::Water, {{8, 9}, {10, 9}, {12, 9}, {10, 9}}},
        {TRpgAutotileKind::Waterfall, TRpgPart::Waterfall, {{14, 9}, {14, 10}, {14, 11}}},
    };
    // Number is 1-based, so entry n carries n + 1.
    for (int32_t n = 0; n < 16; ++n) {
        EXPECT_EQ(a1[n].Number, n + 1);
        EXPECT_EQ(a1[n].Kind, rows[n].Kind) << n;
        EXPECT_EQ(a1[n].Part, rows[n].Part) << n;
        EXPECT_EQ(a1[n].Frames, rows[n].Frames) << n;
    }
    // A2 entry 9 starts at cell (2, 3): with eight 2 x 3 blocks per 16-cell row, column 9 % 8 = 1
    // gives x 2 and row 9 / 8 = 1 gives y 3.
    const auto a2 = RpgAutotiles(TRpgTileType::A2);
    ASSERT_EQ(a2.size(), 32u);
    EXPECT_EQ(a2[9].Frames, (std::vector<TPoint>{{2, 3}}));
    // A3 blocks are 2 x 2, so entry 9 sits at (2, 2); the checked parts show row 0 as roof, row 1
    // as wall and row 2 as roof again.
    const auto a3 = RpgAutotiles(TRpgTileType::A3);
    ASSERT_EQ(a3.size(), 32u);
    EXPECT_EQ(a3[9].Frames, (std::vector<TPoint>{{2, 2}}));
    EXPECT_EQ(a3[7].Part, TRpgPart::Roof);
    EXPECT_EQ(a3[8].Part, TRpgPart::Wall);
    EXPECT_EQ(a3[16].Part, TRpgPart::Roof);
    // A4 has six rows of eight autotiles, alternating floor-kind roofs and wall-kind walls.
    const auto a4 = RpgAutotiles(TRpgTileType::A4);
    ASSERT_EQ(a4.size(), 48u);
    // Row starts in cells: floor rows are 3 high and wall rows 2, so 0, 0 + 3, 3 + 2, 5 + 3, 8 +
    // 2, 10 + 3.
    const int32_t starts[6] = {0, 3, 5, 8, 10, 13};
    for (int32_t r = 0; r < 6; ++r) {
        // Column 3 of each row begins at x = 3 * 2 = 6.
        EXPECT_EQ(a4[r * 8 + 3].Frames, (std::vector<TPoint>{{6, starts[r]}}));
        EXPECT_EQ(a4[r * 8].Kind, r % 2 == 0 ? TRpgAutotileKind::Floor : TRpgAutotileKind::Wall);
        EXPECT_EQ(a4[r * 8].Part, r % 2 == 0 ? TRpgPart::Roof : TRpgPart::Wall);
    }
    // A5 and BE are plain sheets with no autotiles.
    EXPECT_TRUE(RpgAutotiles(TRpgTileType::A5).empty());
    EXPECT_TRUE(RpgAutotiles(TRpgTileType::BE).empty());
}

// The sides-only list has 16 entries, one per 4-bit side mask; mask 8 sets just Top, leaving the
// other seven slots at -1.
TEST(RpgLayouts, PeeringConfigurations)
{
    const std::vector<TPeeringBits> sides = RpgPeeringSets(true);
    ASSERT_EQ(sides.size(), 16u);
    for (int32_t s = 0; s < 16; ++s) EXPECT_EQ(sides[s], PeeringFromSides(s));
    const TPeeringBits top = PeeringFromSides(8);
    EXPECT_EQ(top[B(TPeeringBit::Top)], 0);
    EXPECT_EQ(std::count(top.begin(), top.end(), -1), 7);

    const std::vector<TPeeringBits> all = RpgPeeringSets(false);
    ASSERT_EQ(all.size(), 47u);
    // The corners-and-sides list has 47 entries; its first four equal side masks 0 to 3.
    for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(all[s], PeeringFromSides(s));
    // Entry 4 is mask 3 with the bottom-right corner added.
    TPeeringBits fifth = PeeringFromSides(3);
    fifth[B(TPeeringBit::BottomRight)] = 0;
    EXPECT_EQ(all[4], fifth);
    EXPECT_EQ(all[8][B(TPeeringBit::BottomLeft)], 0);  // (6, 2)
    EXPECT_EQ(all.back(), AllNeighbours());
    // The last 16 are the four sides with every corner mask.
    for (size_t i = all.size() - 16; i < all.size(); ++i) EXPECT_EQ(all[i][B(TPeeringBit::Top)], 0);
}

// Quarters come back in the order top-left, top-right, bottom-left, bottom-right, in half-cell
// units inside the block, so a floor block's 2 x 3 cells give x 0 to 3 and y 0 to 5.
TEST(RpgLayouts, QuarterSelection)
{
    using Q = std::array<TPoint, 4>;
    // With no neighbours the four outer corners of the lower 2 x 2 cells are used; with every
    // neighbour the inner quarters; with four sides but no corners the top cell of the block.
    EXPECT_EQ(AutotileQuarters(TRpgAutotileKind::Floor, EmptyPeeringBits()), (Q{{{0, 2}, {3, 2}, {0, 5}, {3, 5}}}));
    EXPECT_EQ(AutotileQuarters(TRpgAutotileKind::Floor, AllNeighbours()), (Q{{{2, 4}, {1, 4}, {2, 3}, {1, 3}}}));
    EXPECT_EQ(AutotileQuarters(TRpgAutotileKind::Floor, PeeringFromSides(15)), (Q{{{2, 0}, {3, 0}, {2, 1}, {3, 1}}}));
    // Top only: the top quarters see V, the bottom ones nothing.
    EXPECT_EQ(AutotileQuarters(TRpgAutotileKind::Floor, PeeringFromSides(8)), (Q{{{0, 4}, {3, 4}, {0, 5}, {3, 5}}}));
    // Left only.
    EXPECT_EQ(AutotileQuarters(TRpgAutotileKind::Floor, PeeringFromSides(4)), (Q{{{2, 2}, {3, 2}, {2, 5}, {3, 5}}}));
    // A wall block is only 4 x 4 quarters, so its empty case uses the block's four outer corners.
    EXPECT_EQ(AutotileQuarters(TRpgAutotileKind::Wall, EmptyPeeringBits()), (Q{{{0, 0}, {3, 0}, {0, 3}, {3, 3}}}));
    EXPECT_EQ(AutotileQuarters(TRpgAutotileKind::Wall, AllNeighbours()), (Q{{{2, 2}, {1, 2}, {2, 1}, {1, 1}}}));
    // Adding 2, 8 or both to mask 5 changes nothing: a waterfall's quarters depend only on the
    // other side bits.
    for (const int32_t vertical : {0, 2, 8, 10})
        EXPECT_EQ(AutotileQuarters(TRpgAutotileKind::Waterfall, PeeringFromSides(5 | vertical)),
                  (Q{{{2, 0}, {1, 0}, {2, 1}, {1, 1}}}));
}

// Checks where copied pixels land and that pixels with no source are left alone.
TEST(RpgLayouts, DrawingCopiesQuartersAndSkipsWhatLiesOutside)
{
    const TRgbaImage source = FullSheet(TRpgTileType::A2, 16);
    TRgbaImage atlas(16, 16);
    // The tile goes to atlas (0, 0); with 16-pixel cells each quarter is 8 x 8.
    DrawAutotileTile(source, 16, {2, 3}, TRpgAutotileKind::Floor, EmptyPeeringBits(), atlas, 0, 0);
    // Quarter 3 of the tile comes from quarter (3, 5) of the block at cell (2, 3).
    EXPECT_EQ(atlas.GetPixel(8, 8), PositionColor(2 * 16 + 3 * 8, 3 * 16 + 5 * 8));
    // The last pixel of quarter 3 is 7 pixels further on in both directions.
    EXPECT_EQ(atlas.GetPixel(15, 15), PositionColor(2 * 16 + 3 * 8 + 7, 3 * 16 + 5 * 8 + 7));
    // Quarter 0 comes from block quarter (0, 2): x = 2 * 16 + 0 = 32, y = 3 * 16 + 2 * 8 = 64.
    EXPECT_EQ(atlas.GetPixel(0, 0), PositionColor(32, 48 + 16));

    // Origin (2, 2) with 16-pixel cells starts at pixel 32, past the 20-pixel source, so no
    // quarter can be copied.
    TRgbaImage small(20, 20);
    TRgbaImage target(16, 16);
    target.Row(0)[0] = 0x12345678u;
    small.Row(0)[0] = 0xFF00FF00u;
    DrawAutotileTile(small, 16, {2, 2}, TRpgAutotileKind::Wall, EmptyPeeringBits(), target, 0, 0);
    EXPECT_EQ(target.GetPixel(0, 0), 0x12345678u);  // its source lies outside the picture
}

// The drawing pixel by pixel, each pixel checked against both pictures: what the drawing a row
// at a time must give.
void DrawTilePixelByPixel(const TRgbaImage& ASource, int32_t ACell, TPoint AOrigin, TRpgAutotileKind AKind,
                          const TPeeringBits& ABits, TRgbaImage& AAtlas, int32_t X, int32_t Y)
{
    const int32_t half = ACell / 2;
    const std::array<TPoint, 4> quarters = AutotileQuarters(AKind, ABits);
    for (int32_t k = 0; k < 4; ++k) {
        // The source position is computed in 64 bits, so large or negative origins times the cell
        // size cannot overflow before the bounds test.
        const int64_t sx = static_cast<int64_t>(AOrigin.X) * ACell + quarters[k].X * half;
        const int64_t sy = static_cast<int64_t>(AOrigin.Y) * ACell + quarters[k].Y * half;
        for (int32_t y = 0; y < half; ++y)
            for (int32_t x = 0; x < half; ++x) {
                const int64_t fx = sx + x, fy = sy + y;
                // k % 2 moves the quarter to the tile's right half, k / 2 to its bottom half.
                const int32_t tx = X + (k % 2) * half + x, ty = Y + (k / 2) * half + y;
                // Each pixel is copied only if it lies inside both pictures, so tiles partly off
                // either edge are clipped rather than skipped.
                if (fx >= 0 && fx < ASource.Width && fy >= 0 && fy < ASource.Height && tx >= 0 && tx < AAtlas.Width &&
                    ty >= 0 && ty < AAtlas.Height)
                    AAtlas.Row(ty)[tx] = ASource.Row(static_cast<int32_t>(fy))[fx];
            }
    }
}

// Runs every case against all three kinds and all 47 configurations, requiring identical pixels
// from both drawers.
TEST(RpgLayouts, DrawingARowAtATimeGivesWhatThePixelByPixelDrawingGives)
{
    const TRgbaImage source = FullSheet(TRpgTileType::A2, 16);
    struct TCase {
        int32_t Cell;
        TPoint Origin;
        TPoint At;  // the tile's place in the 40 x 24 atlas
    };
    // Inside both pictures; the source's edges and past them; the atlas's edges and past them.
    const TCase cases[] = {{16, {2, 3}, {8, 4}},   {16, {15, 10}, {0, 0}}, {16, {-1, -1}, {4, 4}}, {16, {16, 12}, {4, 4}},
                           {16, {3, 2}, {-8, -5}}, {16, {3, 2}, {30, 17}}, {16, {3, 2}, {40, 24}}, {32, {7, 5}, {-20, 3}},
                           {8, {31, 23}, {33, 19}}, {2, {5, 5}, {39, 23}}};
    // Cell sizes 32, 8 and 2 as well as 16 check that the clipping does not assume a 16-pixel
    // cell.
    for (const TCase& c : cases)
        for (const TRpgAutotileKind kind : {TRpgAutotileKind::Floor, TRpgAutotileKind::Wall, TRpgAutotileKind::Waterfall})
            for (const TPeeringBits& bits : RpgPeeringSets(false)) {
                TRgbaImage drawn(40, 24), expected(40, 24);
                // A marker at (0, 0) in both pictures makes an unexpected write there show up as a
                // difference.
                drawn.Row(0)[0] = expected.Row(0)[0] = 0x12345678u;
                DrawAutotileTile(source, c.Cell, c.Origin, kind, bits, drawn, c.At.X, c.At.Y);
                DrawTilePixelByPixel(source, c.Cell, c.Origin, kind, bits, expected, c.At.X, c.At.Y);
                // ASSERT stops at the first mismatch; the message names the case.
                ASSERT_EQ(drawn.Pixels, expected.Pixels) << c.Cell << " " << c.Origin.X << "," << c.Origin.Y << " at "
                                                         << c.At.X << "," << c.At.Y;
            }
}

// Rectangles are {left, top, right, bottom} with right and bottom excluded: {0, 0, 6, 8} misses
// the pixel at (6, 5) and {6, 5, 7, 6} holds it.
TEST(RpgLayouts, BlankScaledShrunk)
{
    TRgbaImage image(8, 8);
    // Only the top byte is set; this value still counts as not blank.
    image.Row(5)[6] = 0x01000000u;
    EXPECT_TRUE(IsBlankRect(image, {0, 0, 6, 8}));
    EXPECT_FALSE(IsBlankRect(image, {6, 5, 7, 6}));
    // A rectangle wholly outside the image is blank; one larger than the image still covers the
    // set pixel.
    EXPECT_TRUE(IsBlankRect(image, {20, 20, 30, 30}));
    EXPECT_FALSE(IsBlankRect(image, {-5, -5, 100, 100}));

    const TRgbaImage art = FullSheet(TRpgTileType::A5, 16);
    TRgbaImage twice = Enlarged(art, 2);
    EXPECT_TRUE(IsScaledBy(twice, 2));
    EXPECT_FALSE(IsScaledBy(twice, 3));
    // DetectArtScale takes the picture and its cell size and returns the factor the art was
    // enlarged by.
    EXPECT_EQ(DetectArtScale(twice, 32), 2);
    EXPECT_EQ(DetectArtScale(Enlarged(art, 3), 48), 3);
    // ShrinkImage undoes Enlarged, and a factor of 1 returns the picture unchanged.
    EXPECT_EQ(ShrinkImage(Enlarged(art, 3), 3).Pixels, art.Pixels);
    EXPECT_EQ(ShrinkImage(art, 1).Pixels, art.Pixels);
    // Flipping one bit breaks the 2 x 2 block holding (1, 1), so the picture no longer reads as
    // scaled.
    twice.Row(1)[1] ^= 1;  // one stray pixel
    EXPECT_FALSE(IsScaledBy(twice, 2));
    EXPECT_EQ(DetectArtScale(twice, 32), 1);

    TRgbaImage clear(4, 4);
    // The only non-zero pixel has alpha 0 yet the block still counts as uniform, so colour
    // channels of transparent pixels are not compared.
    clear.Row(1)[1] = 0x00FFFFFFu;  // transparent, other channels
    EXPECT_TRUE(IsScaledBy(clear, 2));
    EXPECT_EQ(DetectArtScale(clear, 8), 1);  // cells under 16 are never scaled
    // A 16-pixel cell tests only 2: art enlarged four times reads as 2.
    EXPECT_EQ(DetectArtScale(Enlarged(FullSheet(TRpgTileType::A5, 4), 4), 16), 2);
}

TEST(RpgLayouts, TerrainNamesPlainAndTranslated)
{
    // Default names do not follow the language; TranslatedRpgNames gives names in the language set
    // when it is called.
    SetLanguage("it");
    const auto a4 = RpgAutotiles(TRpgTileType::A4);
    // Default names join the part with the autotile's Number; A1 parts also carry the sheet
    // prefix.
    EXPECT_EQ(RpgTerrainName(TRpgNames::Default(), a4[0]), "roof 1");
    EXPECT_EQ(RpgTerrainName(TRpgNames::Default(), a4[8]), "wall 9");
    EXPECT_EQ(RpgTerrainName(TranslatedRpgNames(), a4[8]), "Muro 9");
    const auto a1 = RpgAutotiles(TRpgTileType::A1);
    EXPECT_EQ(RpgTerrainName(TRpgNames::Default(), a1[2]), "A1 decoration 3");
    EXPECT_EQ(RpgTerrainName(TRpgNames::Default(), a1[5]), "A1 waterfall 6");
    SetLanguage("en");
    EXPECT_EQ(RpgTerrainName(TranslatedRpgNames(), a1[0]), "Water 1");
    // Returns to Italian, the language the other tests set.
    SetLanguage("it");
}

// Tile counts are terrains times configurations, 47 per corners-and-sides terrain and 16 per sides
// terrain: A1 gives 10 * 47 + 6 * 16 = 566, A4 24 * 47 + 24 * 16 = 1512.
TEST(RpgConversion, CompleteSheetsGiveTheirTileCountsAndAtlasSizes)
{
    SetLanguage("it");
    struct TCase {
        TRpgTileType Type;
        int32_t Cell;
        int32_t Tiles;
        TPoint AtlasCells;
        std::vector<TTerrainMode> Sets;
        std::vector<size_t> Terrains;
    };
    const TCase cases[] = {
        {TRpgTileType::A1, 48, 566, {64, 42}, {TTerrainMode::CornersAndSides, TTerrainMode::Sides}, {10, 6}},
        {TRpgTileType::A2, 48, 1504, {64, 24}, {TTerrainMode::CornersAndSides}, {32}},
        {TRpgTileType::A3, 32, 512, {64, 8}, {TTerrainMode::Sides}, {32}},
        {TRpgTileType::A4, 16, 1512, {64, 28}, {TTerrainMode::CornersAndSides, TTerrainMode::Sides}, {24, 24}},
    };
    for (const TCase& c : cases) {
        // Different cell sizes show the counts do not depend on the cell size, while atlas sizes
        // scale with it.
        const TRpgTileset result = BuildRpgTileset(FullSheet(c.Type, c.Cell), c.Type, c.Cell, TranslatedRpgNames());
        EXPECT_EQ(TileCount(*result.Tileset), c.Tiles);
        EXPECT_EQ(result.Atlas.Width, c.AtlasCells.X * c.Cell);
        EXPECT_EQ(result.Atlas.Height, c.AtlasCells.Y * c.Cell);
        ASSERT_EQ(result.Tileset->TerrainSets().size(), c.Sets.size());
        for (size_t s = 0; s < c.Sets.size(); ++s) {
            EXPECT_EQ(result.Tileset->TerrainSets()[s]->Mode(), c.Sets[s]);
            EXPECT_EQ(result.Tileset->TerrainSets()[s]->Terrains().size(), c.Terrains[s]);
        }
    }
    const TRpgTileset a2 = BuildRpgTileset(FullSheet(TRpgTileType::A2, 16), TRpgTileType::A2, 16, TranslatedRpgNames());
    const auto& terrains = a2.Tileset->TerrainSets()[0]->Terrains();
    // Translated floor names use the autotile's Number, so index 31 is "Pavimento 32".
    EXPECT_EQ(terrains[0].Name, "Pavimento 1");
    EXPECT_EQ(terrains[31].Name, "Pavimento 32");
    EXPECT_EQ(terrains[9].Color, 1);
}

// An animated water tile is stored once, with its frames laid out to its right in the atlas.
TEST(RpgConversion, WaterTilesAnimateOneTwoThreeTwo)
{
    const int32_t cell = 16;
    const TRgbaImage sheet = FullSheet(TRpgTileType::A1, cell);
    const TRpgTileset result = BuildRpgTileset(sheet, TRpgTileType::A1, cell, TRpgNames::Default());
    const TTileset& tileset = *result.Tileset;
    const TTileInfo* first = tileset.Tile(0, 0);
    ASSERT_NE(first, nullptr);
    // Four frames of 500 each, in the 0, 2, 4, 2 column order of the A1 table.
    EXPECT_EQ(first->Frames, 4);
    EXPECT_EQ(first->Durations, (std::vector<int32_t>{500, 500, 500, 500}));
    EXPECT_EQ(first->TerrainSet, 0);
    EXPECT_EQ(first->Terrain, 0);
    EXPECT_EQ(first->Bits, EmptyPeeringBits());
    // The cells taken by frames 2 to 4 hold no tile of their own.
    for (int32_t c = 1; c < 4; ++c) EXPECT_EQ(tileset.Tile(c, 0), nullptr);
    // Configuration 0 takes quarter (0, 2) first: from blocks at columns 0, 2, 4, 2.
    const int32_t frameColumns[4] = {0, 2, 4, 2};
    for (int32_t f = 0; f < 4; ++f)
        EXPECT_EQ(result.Atlas.GetPixel(f * cell, 0), PositionColor(frameColumns[f] * cell, 2 * cell / 2)) << f;
    // Configuration 1 (Right) of the second water tile.
    const TTileInfo* second = tileset.Tile(4, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Bits[B(TPeeringBit::Right)], 0);
    // Set 1 holds the sides-only waterfall terrains.
    EXPECT_EQ(tileset.TerrainSets()[1]->Terrains()[0].Name, "A1 waterfall 6");
    EXPECT_EQ(tileset.TerrainSets()[1]->Terrains()[0].Color, 5);
    EXPECT_EQ(tileset.TerrainSets()[0]->Terrains()[4].Name, "A1 water 5");
    // Water index 5 is autotile 7 because autotile 6 is a waterfall and goes to the other set.
    EXPECT_EQ(tileset.TerrainSets()[0]->Terrains()[5].Name, "A1 water 7");
}

// A fully transparent block yields no terrain, and the terrains after it take the freed indices.
TEST(RpgConversion, BlankBlocksAreSkippedAndLaterTerrainsMoveDown)
{
    const int32_t cell = 16;
    TRgbaImage sheet = FullSheet(TRpgTileType::A3, cell);
    // Block 9 (n = 8) lies at cells (0, 2) to (1, 3).
    for (int32_t y = 2 * cell; y < 4 * cell; ++y)
        for (int32_t x = 0; x < 2 * cell; ++x) sheet.Row(y)[x] = 0x00FFFFFFu;
    const TRpgTileset result = BuildRpgTileset(sheet, TRpgTileType::A3, cell, TRpgNames::Default());
    const auto& terrains = result.Tileset->TerrainSets()[0]->Terrains();
    // 31 terrains of 16 configurations each remain.
    ASSERT_EQ(terrains.size(), 31u);
    EXPECT_EQ(terrains[7].Name, "roof 8");
    EXPECT_EQ(terrains[8].Name, "wall 10");
    EXPECT_EQ(terrains[8].Color, 0);
    EXPECT_EQ(TileCount(*result.Tileset), 31 * 16);

    // An all-transparent sheet gives a one-cell atlas, no terrain sets and no tiles.
    const TRpgTileset empty = BuildRpgTileset(TRgbaImage(16 * cell, 8 * cell), TRpgTileType::A3, cell, {});
    EXPECT_EQ(empty.Atlas.Width, cell);
    EXPECT_EQ(empty.Atlas.Height, cell);
    EXPECT_TRUE(empty.Tileset->TerrainSets().empty());
    EXPECT_EQ(TileCount(*empty.Tileset), 0);
}

// A5 is copied as it stands; only cells with some non-blank pixel get a tile.
TEST(RpgConversion, PlainSheetsKeepTheirPictureAndMarkDrawnCells)
{
    TRgbaImage sheet(8 * 16, 16 * 16);
    sheet.Row(20)[40] = 0xFF112233u;
    sheet.Row(255)[127] = 0x80112233u;
    const TRpgTileset result = BuildRpgTileset(sheet, TRpgTileType::A5, 16, TRpgNames::Default());
    EXPECT_EQ(result.Atlas.Pixels, sheet.Pixels);
    // Pixel (40, 20) lies in cell (2, 1) and (127, 255) in cell (7, 15); alpha 0x80 is enough to
    // mark a cell.
    EXPECT_EQ(result.Tileset->TilePositions(), (std::vector<TPoint>{{2, 1}, {7, 15}}));
    EXPECT_TRUE(result.Tileset->TerrainSets().empty());
    EXPECT_EQ(result.Tileset->Map().Width(), 32);
}

// Zero and odd cell sizes are refused with a message naming the size; so is an atlas over the size
// limit.
TEST(RpgConversion, RefusesOddCellsAndOversizedAtlases)
{
    const TRgbaImage sheet = FullSheet(TRpgTileType::A2, 16);
    for (const int32_t cell : {15, 0, 1}) {
        try {
            BuildRpgTileset(sheet, TRpgTileType::A2, cell, {});
            ADD_FAILURE() << cell;
        } catch (const ESpriteError& error) {
            EXPECT_EQ(error.what(), "Cell " + std::to_string(cell));
        }
    }
    // One water block at 130-pixel cells needs 32 columns: 4160 pixels.
    TRgbaImage big(2 * 130, 3 * 130);
    // One opaque pixel keeps the block from being skipped as blank, so the atlas is sized and
    // refused.
    big.Row(0)[0] = 0xFF000000u;
    try {
        BuildRpgTileset(big, TRpgTileType::A1, 130, {});
        ADD_FAILURE();
    } catch (const ESpriteError& error) {
        EXPECT_STREQ(error.what(), "Atlas 4160 x 780");
    }
}

} // namespace
} // namespace qm
