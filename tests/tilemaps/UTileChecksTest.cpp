/*
 * Tests the terrain-coverage and sheet checks against hand-worked counts and small built
 * documents. RequiredCombinations enumerates the bit patterns a terrain set must cover, and
 * TerrainCoverage compares them with a tileset's tiles to list what is missing; both cap large
 * enumerations and raise a truncation flag. ApplyTileCombination turns one pattern into a tile
 * record, and CellPixelKey reduces a cell's visible pixels to a byte key. DuplicateTiles and
 * TilesWithoutTerrain walk a sheet's cells to flag copies and drawn cells that no valid set
 * claims.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tilegen/TerrainTestTilesets.h"
#include "tilemaps/UTileChecks.h"

namespace qm {
namespace {

using B = TPeeringBit;

// Corners expect (n+1)^4 - 1 combinations, e.g. 3^4 - 1 = 80 for two terrains, since the all-empty
// one is dropped. Sides expect n × (n+1)^4, e.g. 2 × 81 = 162. Past the limit the result is cut
// and flagged: eight corner terrains would give 6560 but yield 4095. A count of zero or below
// yields nothing, unflagged.
TEST(RequiredCombinations, CountsPerModeAndTerrainCount)
{
    struct TCase {
        TTerrainMode Mode;
        int32_t Terrains;
        int32_t Count;
        bool Truncated;
    };
    const TCase cases[] = {
        {TTerrainMode::Corners, 1, 15, false},           {TTerrainMode::Corners, 2, 80, false},
        {TTerrainMode::Corners, 3, 255, false},          {TTerrainMode::Corners, 4, 624, false},
        {TTerrainMode::Corners, 5, 1295, false},         {TTerrainMode::Corners, 8, 4095, true},
        {TTerrainMode::Sides, 1, 16, false},             {TTerrainMode::Sides, 2, 162, false},
        {TTerrainMode::Sides, 3, 768, false},            {TTerrainMode::Sides, 4, 2500, false},
        {TTerrainMode::Sides, 5, 4096, true},            {TTerrainMode::CornersAndSides, 1, 47, false},
        {TTerrainMode::CornersAndSides, 2, 514, false},  {TTerrainMode::CornersAndSides, 3, 2397, false},
        {TTerrainMode::CornersAndSides, 4, 4096, true},  {TTerrainMode::CornersAndSides, 5, 4096, true},
        {TTerrainMode::CornersAndSides, 0, 0, false},    {TTerrainMode::Sides, -3, 0, false},
    };
    for (const TCase& c : cases) {
        // Starting from the opposite of the expected flag proves that the call writes it on every
        // path, the empty ones included.
        bool truncated = !c.Truncated;
        const auto combinations = RequiredCombinations(c.Mode, c.Terrains, truncated);
        EXPECT_EQ(static_cast<int32_t>(combinations.size()), c.Count) << static_cast<int>(c.Mode) << "/" << c.Terrains;
        EXPECT_EQ(truncated, c.Truncated) << static_cast<int>(c.Mode) << "/" << c.Terrains;
    }
}

TEST(RequiredCombinations, EnumeratesInBitOrderWithUnusedBitsFree)
{
    bool truncated = true;
    const auto corners = RequiredCombinations(TTerrainMode::Corners, 1, truncated);
    // TopLeft is the outermost loop and BottomLeft the innermost; the all-empty one is gone.
    EXPECT_EQ(corners.front().Center, -1);
    // -2 marks a bit the mode leaves free, -1 an empty bit and 0 terrain 0. This is the second
    // pattern of the loop, after the dropped all-empty one, so it paints only the innermost
    // corner.
    EXPECT_EQ(corners.front().Bits, (TPeeringBits{-2, -1, -2, 0, -2, -1, -2, -1}));
    EXPECT_EQ(corners.back().Bits, (TPeeringBits{-2, 0, -2, 0, -2, 0, -2, 0}));

    const auto sides = RequiredCombinations(TTerrainMode::Sides, 1, truncated);
    // Sides keeps the all-empty pattern as its first entry, and the next one paints only the
    // innermost side, at index 6.
    EXPECT_EQ(sides.front().Bits, (TPeeringBits{-1, -2, -1, -2, -1, -2, -1, -2}));
    EXPECT_EQ(sides[1].Bits, (TPeeringBits{-1, -2, -1, -2, -1, -2, 0, -2}));

    const auto blob = RequiredCombinations(TTerrainMode::CornersAndSides, 1, truncated);
    // With empty sides every corner is free; with all sides continuing, each corner counts.
    EXPECT_EQ(blob.front().Bits, (TPeeringBits{-1, -2, -1, -2, -1, -2, -1, -2}));
    EXPECT_EQ(blob.back().Bits, (TPeeringBits{0, 0, 0, 0, 0, 0, 0, 0}));
    // Every blob combination carries terrain 0 as its centre, while the corners entry above had
    // -1.
    for (const auto& c : blob) EXPECT_EQ(c.Center, 0);
}

TEST(TerrainCoverage, ReportsTheCombinationsNoTileMatches)
{
    auto tileset = test::MakeTerrainTileset({TTerrainMode::CornersAndSides, TTerrainMode::Corners}, 1);
    // Set 0 is blob mode with one terrain, so 47 combinations are required and, with no tiles yet,
    // all of them are missing.
    TCoverageReport empty = TerrainCoverage(tileset.get(), 0);
    EXPECT_EQ(empty.Required, 47);
    EXPECT_EQ(empty.Missing.size(), 47u);
    EXPECT_FALSE(empty.Truncated);

    test::AddEveryCombination(*tileset, 0, 1);
    EXPECT_TRUE(TerrainCoverage(tileset.get(), 0).Missing.empty());
    // Remove the full tile (all eight bits 0): exactly its combination is missing.
    for (const TPoint& p : tileset->TilePositions())
        if (tileset->Tile(p.X, p.Y)->Bits == test::AllBits(0)) tileset->RemoveTile(p.X, p.Y);
    const TCoverageReport report = TerrainCoverage(tileset.get(), 0);
    ASSERT_EQ(report.Missing.size(), 1u);
    EXPECT_EQ(report.Missing[0].Center, 0);
    EXPECT_EQ(report.Missing[0].Bits, test::AllBits(0));

    // Set 1 is corners mode with one terrain, giving 2^4 - 1 = 15. Index 2 names no set yet, and a
    // null tileset requires nothing.
    EXPECT_EQ(TerrainCoverage(tileset.get(), 1).Required, 15);
    EXPECT_EQ(TerrainCoverage(tileset.get(), 2).Required, 0);
    EXPECT_EQ(TerrainCoverage(nullptr, 0).Required, 0);
    // Once a third set exists, index 2 is valid, but it still reports nothing required or missing.
    tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Sides));
    const TCoverageReport none = TerrainCoverage(tileset.get(), 2);
    EXPECT_EQ(none.Required, 0);
    EXPECT_TRUE(none.Missing.empty());

    auto many = test::MakeTerrainTileset({TTerrainMode::CornersAndSides}, 4);
    const TCoverageReport cut = TerrainCoverage(many.get(), 0);
    // Four blob terrains exceed the cap, so Required stops at 4096 and the report is flagged.
    EXPECT_TRUE(cut.Truncated);
    EXPECT_EQ(cut.Required, 4096);
}

TEST(ApplyTileCombination, TakesCentreBitsAndTheFirstPaintedCorner)
{
    TTileInfo info;
    info.Probability = 0.5;
    info.SetFrames(3, 50);
    TTileCombination combination;
    // Index 5 is the only painted bit, so with the default centre the terrain is taken from it: 2.
    // The probability and frames set before must survive the call.
    combination.Bits = {-2, -1, -2, -1, -2, 2, -2, -1};
    ApplyTileCombination(info, 4, combination);
    EXPECT_EQ(info.TerrainSet, 4);
    EXPECT_EQ(info.Terrain, 2);
    EXPECT_EQ(info.Bits, test::Bits({{B::TopLeft, 2}}));
    EXPECT_DOUBLE_EQ(info.Probability, 0.5);
    EXPECT_EQ(info.Frames, 3);

    // A centre that is set overrides the bits as the source of the terrain.
    combination.Center = 1;
    combination.Bits = test::AllBits(0);
    ApplyTileCombination(info, 0, combination);
    EXPECT_EQ(info.Terrain, 1);
    EXPECT_EQ(info.Bits, test::AllBits(0));
}

TEST(CellPixelKey, SeesOnlyVisiblePixels)
{
    TRgbaImage image(4, 1);
    // Alpha is the top byte: pixels 0 and 2 are transparent with different colours, while 1 and 3
    // are opaque and equal.
    image.Pixels = {0x00FF0000u, 0xFF102030u, 0x0000FF00u, 0xFF102030u};
    bool drawn = false;
    const std::string a = CellPixelKey(image, {0, 0, 2, 1}, drawn);
    EXPECT_TRUE(drawn);
    // Transparent pixels are normalised, so both halves key alike. Four bytes per pixel give a
    // size of 8.
    EXPECT_EQ(a, CellPixelKey(image, {2, 0, 4, 1}, drawn));
    EXPECT_EQ(a.size(), 8u);
    // A cell of only transparent pixels gives an empty key and clears drawn.
    EXPECT_TRUE(CellPixelKey(image, {0, 0, 1, 1}, drawn).empty());
    EXPECT_FALSE(drawn);
    // Beyond the picture counts as transparent.
    const std::string beyond = CellPixelKey(image, {3, 0, 5, 1}, drawn);
    EXPECT_TRUE(drawn);
    // The second pixel, at x = 4, lies past the 4-wide image and contributes four zero bytes.
    EXPECT_EQ(beyond.substr(4), std::string(4, '\0'));
}

// A 4 x 2 sheet of 2 x 2 cells; APaint fills cells with palette indices.
std::unique_ptr<TSpriteDocument> SheetDocument(bool ATileset)
{
    // 8 x 4 pixels with 2 x 2 cells gives 4 columns by 2 rows.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 4);
    document->Palette().Add(0xFFFF0000u, "");
    document->Palette().Add(0xFF00FF00u, "");
    document->SetSheet(TSheetLayout::Create(2, 2, 4, 2, 0, 0));
    if (ATileset) {
        auto tileset = test::MakeTerrainTileset({TTerrainMode::Sides}, 1);
        document->SetTileset(tileset.get());
    }
    return document;
}

TEST(DuplicateTiles, PairsEveryCopyWithItsFirstOccurrence)
{
    auto document = SheetDocument(false);
    TPixelBuffer& cel = document->Cel(0, 0);
    // Cells (0,0), (2,0) and (1,1) equal; (1,0) differs by one pixel; (3,0) and (0,1) empty.
    for (const TPoint& cell : {TPoint{0, 0}, TPoint{2, 0}, TPoint{1, 1}, TPoint{1, 0}})
        cel.FillRect(document->Sheet().CellRect(cell.X, cell.Y), 1);
    // Pixel (3, 1) lies in cell (1, 0), which spans x 2..3 and y 0..1, so that cell no longer
    // matches the others.
    cel.SetPixel(3, 1, 2);
    const auto pairs = DuplicateTiles(*document);
    // Copies pair with their first occurrence in row-major order; the two empty cells are not
    // paired even though they are alike.
    EXPECT_EQ(pairs, (std::vector<TTilePair>{{{0, 0}, {2, 0}}, {{0, 0}, {1, 1}}}));

    TSpriteDocument plain(TDocumentKind::Static, 8, 4);
    plain.Cel(0, 0).FillRect({0, 0, 8, 4}, 0);
    // A document filled only with index 0 yields no pairs.
    EXPECT_TRUE(DuplicateTiles(plain).empty());
}

TEST(TilesWithoutTerrain, ListsDrawnCellsOutsideEveryTerrainSet)
{
    auto document = SheetDocument(true);
    TPixelBuffer& cel = document->Cel(0, 0);
    // Marks one pixel in each of cells (0, 0), (1, 0) and (2, 0), at x 0, 2 and 4.
    for (int32_t column = 0; column < 3; ++column) cel.SetPixel(column * 2, 0, 1);
    // The tileset is cloned, edited and set back on the document rather than changed in place.
    auto tileset = document->Tileset()->Clone();
    test::AddTile(*tileset, 0, 0, 0, 0, test::AllBits(-1));   // valid set
    test::AddTile(*tileset, 1, 0, 7, 0, test::AllBits(-1));   // no such set
    test::AddTile(*tileset, 3, 1, -1, -1, test::AllBits(-1)); // undrawn
    tileset->EnsureTile(3, 1).Probability = 2.0;
    document->SetTileset(tileset.get());
    // (1, 0) points at a set that does not exist and (2, 0) has no record, so both are listed. (3,
    // 1) has a record but no pixels, so it is left out.
    EXPECT_EQ(TilesWithoutTerrain(*document), (std::vector<TPoint>{{1, 0}, {2, 0}}));
    // Without a tileset nothing is listed.
    EXPECT_TRUE(TilesWithoutTerrain(*SheetDocument(false)).empty());
}

} // namespace
} // namespace qm
