/*
 * Tests the map terrain painting, filling and checking functions against small terrain tilesets
 * built by test helpers. Most tests paint cell lists with PaintMapTerrain, then read back either
 * the stored tile cells or the terrain values the map keeps per cell or vertex. Tile bits are
 * compared through InfoAt, which looks up the tileset entry of whatever tile a cell holds. Map
 * terrain values are asserted as set × 256 + terrain (for example, set 1 and terrain 2 give 258).
 * Further tests pin the seeded noise fill, the missing-tile check and the flood region.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "tilegen/TerrainTestTilesets.h"
#include "tilegen/UAutotiler.h"
#include "tilegen/UMapTerrain.h"
#include "tools/UTilesetOps.h"

namespace qm {
namespace {

using test::AddEveryCombination;
using test::AddTile;
using test::AllBits;
using test::MakeTerrainTileset;

// Half-open rectangle: right and bottom are excluded. Block(2, 2, 5, 5) gives the nine cells from
// (2,2) to (4,4), row by row.
std::vector<TPoint> Block(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
    std::vector<TPoint> cells;
    for (int32_t y = ATop; y < ABottom; ++y)
        for (int32_t x = ALeft; x < ARight; ++x) cells.push_back({x, y});
    return cells;
}

bool NoneMissing(const TTileMap& AMap, const TTileset& ATileset)
{
    // MissingTileCells gives one flag per map cell, so the map passes only if no flag is set.
    const auto missing = MissingTileCells(AMap, &ATileset);
    return std::none_of(missing.begin(), missing.end(), [](bool b) { return b; });
}

TTileInfo InfoAt(const TTileset& ATileset, const TTileMap& AMap, int32_t X, int32_t Y)
{
    const TMapCell cell = AMap.GetCell(X, Y);
    // An empty cell, or a tile the tileset has no info for, falls back to a default TTileInfo, so
    // the bit checks never dereference null.
    const TTileInfo* info = cell.IsEmpty() ? nullptr : ATileset.Tile(cell.X, cell.Y);
    return info ? *info : TTileInfo();
}

// A blob set (corners and sides, one terrain "T0") with a tile for every combination.
class MapTerrainTest : public ::testing::Test {
protected:
    // The fixture paints on an 8x8 map with one terrain. The 47 it expects is the number of tiles
    // AddEveryCombination reports for this mode.
    MapTerrainTest() : Tileset(MakeTerrainTileset({TTerrainMode::CornersAndSides}, 1)), Map(8, 8)
    {
        EXPECT_EQ(AddEveryCombination(*Tileset, 0, 1), 47);
    }
    std::unique_ptr<TTileset> Tileset;
    TTileMap Map;
};

TEST_F(MapTerrainTest, APaintedBlockGetsMatchingBorderTiles)
{
    // The last argument is false here, so the block joins its surroundings. The later test with
    // true shows the isolated form.
    PaintMapTerrain(Map, Tileset.get(), 0, 0, Block(2, 2, 5, 5), false);
    EXPECT_TRUE(NoneMissing(Map, *Tileset));
    // The centre cell (3,3) is surrounded by painted cells, so every peering bit is terrain 0.
    EXPECT_EQ(InfoAt(*Tileset, Map, 3, 3).Bits, AllBits(0));
    // The top-left cell has empty sides above and to the left.
    const TTileInfo corner = InfoAt(*Tileset, Map, 2, 2);
    EXPECT_EQ(corner.Bits[static_cast<size_t>(TPeeringBit::Top)], -1);
    EXPECT_EQ(corner.Bits[static_cast<size_t>(TPeeringBit::Left)], -1);
    EXPECT_EQ(corner.Bits[static_cast<size_t>(TPeeringBit::Right)], 0);
    EXPECT_EQ(corner.Bits[static_cast<size_t>(TPeeringBit::BottomRight)], 0);
    // (1,1) lies diagonally outside the block, and painting does not spill tiles onto it.
    EXPECT_TRUE(Map.GetCell(1, 1).IsEmpty());
    EXPECT_EQ(Map.GetCellTerrain(3, 3), 0);
}

TEST_F(MapTerrainTest, ErasingGivesTheNeighboursBordersAndSparesHandPlacedTiles)
{
    // Flags 1 on a cell with no painted terrain. It sits next to the block's left column, so any
    // retiling of neighbours would reach it.
    Map.SetCell(0, 3, TMapCell::Create(30, 5, 1));  // laid by hand, no terrain
    PaintMapTerrain(Map, Tileset.get(), 0, 0, Block(1, 2, 5, 5), false);
    // Painting terrain -1 erases. Erasing only (3,3) must retile its four sides so they show an
    // empty border toward it.
    PaintMapTerrain(Map, Tileset.get(), 0, -1, {{3, 3}}, false);
    EXPECT_TRUE(Map.GetCell(3, 3).IsEmpty());
    EXPECT_EQ(Map.GetCellTerrain(3, 3), -1);
    EXPECT_EQ(InfoAt(*Tileset, Map, 2, 3).Bits[static_cast<size_t>(TPeeringBit::Right)], -1);
    EXPECT_EQ(InfoAt(*Tileset, Map, 3, 2).Bits[static_cast<size_t>(TPeeringBit::Bottom)], -1);
    EXPECT_TRUE(NoneMissing(Map, *Tileset));
    EXPECT_EQ(Map.GetCell(0, 3), TMapCell::Create(30, 5, 1));
}

TEST_F(MapTerrainTest, AnIsolatedPathGetsItsOwnEdgesAndLeavesTheAreaAlone)
{
    PaintMapTerrain(Map, Tileset.get(), 0, 0, Block(0, 0, 8, 8), false);
    TTileMap before(1, 1);
    before.Assign(Map);
    // With true the row y = 4, x = 1..6 is tiled as its own region. Every cell outside that row
    // must stay exactly as the full fill left it.
    PaintMapTerrain(Map, Tileset.get(), 0, 0, Block(1, 4, 7, 5), true);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (y != 4 || x < 1 || x >= 7) {
                EXPECT_EQ(Map.GetCell(x, y), before.GetCell(x, y)) << x << "," << y;
            }
    // Only x = 2..5 are checked. The two end cells of the path would have extra empty sides.
    for (int32_t x = 2; x < 6; ++x) {
        const TTileInfo tile = InfoAt(*Tileset, Map, x, 4);
        // Above and below the path the map still holds terrain 0, yet an isolated paint gives the
        // path empty borders there.
        EXPECT_EQ(tile.Bits[static_cast<size_t>(TPeeringBit::Top)], -1);
        EXPECT_EQ(tile.Bits[static_cast<size_t>(TPeeringBit::Bottom)], -1);
        EXPECT_EQ(tile.Bits[static_cast<size_t>(TPeeringBit::Left)], 0);
        EXPECT_EQ(tile.Bits[static_cast<size_t>(TPeeringBit::Right)], 0);
    }
}

TEST(MapTerrain, TerrainsAreStoredWithTheirSet)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Sides, TTerrainMode::Sides}, 3);
    TTileMap map(4, 4);
    PaintMapTerrain(map, tileset.get(), 1, 2, {{1, 1}}, false);
    // Set 1, terrain 2 is stored as 1 × 256 + 2 = 258.
    EXPECT_EQ(map.GetCellTerrain(1, 1), 258);
    PaintMapTerrain(map, tileset.get(), 0, 1, {{2, 2}}, false);
    const TSetView view1 = MakeSetView(map, *tileset, 1);
    // A set view reads the map through one set: the terrain index for cells of that set, and -1
    // for cells of another set or outside the map.
    EXPECT_EQ(view1.CellTerrain(1, 1), 2);
    EXPECT_EQ(view1.CellTerrain(2, 2), -1);
    EXPECT_EQ(view1.CellTerrain(-1, 0), -1);
    EXPECT_EQ(MakeSetView(map, *tileset, 0).CellTerrain(2, 2), 1);
    // Only sets 0 and 1 exist, so asking for set 2 throws.
    EXPECT_THROW(MakeSetView(map, *tileset, 2), std::out_of_range);

    // Nothing happens for an invalid set, a null tileset or no cells.
    TTileMap before(1, 1);
    before.Assign(map);
    PaintMapTerrain(map, tileset.get(), 2, 0, {{0, 0}}, false);
    PaintMapTerrain(map, nullptr, 0, 0, {{0, 0}}, false);
    PaintMapTerrain(map, tileset.get(), 0, 0, {}, false);
    // Both cells lie outside the 4x4 map: (-1, 0) is left of it and (4, 4) is past its last index.
    PaintMapTerrain(map, tileset.get(), 0, 0, {{-1, 0}, {4, 4}}, false);
    EXPECT_TRUE(map.SameAs(&before));
}

TEST(MapTerrain, TerrainIndexesBeyondTheEncodingAreRefused)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Sides, TTerrainMode::Corners}, 1);
    TTileMap map(4, 4);
    // Terrain 256 does not fit beside the set in the value encoding, so painting throws before it
    // changes anything, as the check on the next lines confirms.
    EXPECT_THROW(PaintMapTerrain(map, tileset.get(), 0, 256, {{1, 1}}, false), ESpriteError);
    EXPECT_THROW(PaintMapTerrain(map, tileset.get(), 1, 300, {{1, 1}}, false), ESpriteError);
    EXPECT_TRUE(map.SameAs(TTileMap::Create(4, 4).get()));
    PaintMapTerrain(map, tileset.get(), 1, 255, {{1, 1}}, false);
    // In corner mode the value goes to the vertex: set 1, terrain 255 gives 256 + 255 = 511.
    EXPECT_EQ(map.GetVertexTerrain(1, 1), 511);
    // 3 × 256 + 255 = 1023. Any negative terrain gives -1 whatever the set.
    EXPECT_EQ(MapTerrainValue(3, 255), 1023);
    EXPECT_EQ(MapTerrainValue(3, -5), -1);

    // A set holding more terrains than a map can store is not used for a fill; the map stays.
    auto& terrains = tileset->TerrainSets()[0]->Terrains();
    // Grows set 0 to 257 terrains, one more than the encoding can hold.
    terrains.resize(257, TTerrain::Create("X", 0));
    TTileMap filled(4, 4);
    filled.SetCell(0, 0, TMapCell::Create(1, 1, 0));
    EXPECT_THROW(FillMapWithTerrains(filled, tileset.get(), 0, 9), ESpriteError);
    // The fill threw before it cleared anything, so the hand-placed cell is still there.
    EXPECT_EQ(filled.GetCell(0, 0), TMapCell::Create(1, 1, 0));
    terrains.resize(256);
    FillMapWithTerrains(filled, tileset.get(), 0, 9);
    // Once the set is back to 256 terrains the fill runs, and the map keeps the seed it was filled
    // with.
    EXPECT_EQ(filled.Seed(), 9u);
}

TEST(MapTerrain, AddingA257thTerrainToASetIsRefused)
{
    THistory history(int64_t{1} << 26);
    TSpriteDocument document(TDocumentKind::Static, 32, 32);
    document.SetSheet(TSheetLayout::Create(16, 16, 2, 2, 0, 0));
    auto tileset = MakeTerrainTileset({TTerrainMode::Sides}, 255);
    document.SetTileset(tileset.get());
    TTilesetOps ops(document, history);
    // The set starts with 255 terrains, so the new one gets index 255 and the set reaches 256.
    EXPECT_EQ(ops.AddTerrain(0, "ultimo", 1), 255);
    EXPECT_THROW(ops.AddTerrain(0, "troppi", 2), ESpriteError);
    EXPECT_EQ(document.Tileset()->TerrainSets()[0]->Terrains().size(), 256u);
    // There is no set 5, so AddTerrain returns -1 instead of throwing.
    EXPECT_EQ(ops.AddTerrain(5, "nessun set", 2), -1);
}

TEST(MapTerrain, CornerModePaintsVerticesAndRetilesTheFourCellsAround)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Corners}, 1);
    // Corner mode gets its own tile count from AddEveryCombination.
    EXPECT_EQ(AddEveryCombination(*tileset, 0, 1), 15);
    TTileMap map(4, 4);
    // Vertex (2,2) is the shared corner of cells (1,1), (2,1), (1,2) and (2,2), so exactly those
    // four receive tiles.
    PaintMapTerrain(map, tileset.get(), 0, 0, {{2, 2}}, true);
    EXPECT_EQ(map.GetVertexTerrain(2, 2), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(!map.GetCell(x, y).IsEmpty(), (x == 1 || x == 2) && (y == 1 || y == 2));
    EXPECT_EQ(InfoAt(*tileset, map, 1, 1).Bits[static_cast<size_t>(TPeeringBit::BottomRight)], 0);
    EXPECT_EQ(InfoAt(*tileset, map, 2, 2).Bits[static_cast<size_t>(TPeeringBit::TopLeft)], 0);
    EXPECT_TRUE(NoneMissing(map, *tileset));

    TTileMap corner(4, 4);
    // Vertex (0,0) is the top-left corner of the map, so only cell (0,0) lies around it inside the
    // map.
    PaintMapTerrain(corner, tileset.get(), 0, 0, {{0, 0}}, false);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(!corner.GetCell(x, y).IsEmpty(), x == 0 && y == 0);
    // Erasing the vertex empties the cells again.
    PaintMapTerrain(map, tileset.get(), 0, -1, {{2, 2}}, false);
    // With its only vertex erased, the map matches a fresh 4x4 map in every respect.
    EXPECT_TRUE(map.SameAs(TTileMap::Create(4, 4).get()));
}

TEST(MapTerrain, PaintedMapsOfCompleteSetsMissNoTile)
{
    for (TTerrainMode mode : {TTerrainMode::CornersAndSides, TTerrainMode::Sides, TTerrainMode::Corners}) {
        auto tileset = MakeTerrainTileset({mode}, 2);
        AddEveryCombination(*tileset, 0, 2);
        TTileMap map(12, 10);
        map.SetSeed(5);
        // In corner mode paints address vertices, which run one further than the cells on each
        // axis, so strokes may start one step further.
        const int32_t side = mode == TTerrainMode::Corners ? 1 : 0;
        for (int32_t stroke = 0; stroke < 30; ++stroke) {
            const int32_t x = static_cast<int32_t>(AutotileRandom(stroke, 0, 1) * (12 + side));
            const int32_t y = static_cast<int32_t>(AutotileRandom(stroke, 1, 1) * (10 + side));
            // Scaling by 3 and truncating gives 0, 1 or 2, so the terrain is -1 (erase), 0 or 1.
            // For example, a draw of 0.5 gives 1.5, which truncates to 1, so terrain 0.
            const int32_t terrain = static_cast<int32_t>(AutotileRandom(stroke, 2, 1) * 3) - 1;
            // Every third stroke is isolated. Strokes near the right or bottom reach past the map
            // and must be clipped.
            PaintMapTerrain(map, tileset.get(), 0, terrain, Block(x, y, x + 3, y + 2), stroke % 3 == 0);
        }
        if (mode == TTerrainMode::Corners) {
            EXPECT_TRUE(NoneMissing(map, *tileset)) << static_cast<int>(mode);
        } else {
            // Isolated strokes leave the neighbours they touch with old borders; a full
            // connected repaint brings every cell back to a match.
            for (int32_t y = 0; y < 10; ++y)
                for (int32_t x = 0; x < 12; ++x)
                    if (map.GetCellTerrain(x, y) >= 0) PaintMapTerrain(map, tileset.get(), 0, map.GetCellTerrain(x, y), {{x, y}}, false);
            EXPECT_TRUE(NoneMissing(map, *tileset)) << static_cast<int>(mode);
        }
        // The fill replaces everything painted before it and must also leave no cell missing.
        FillMapWithTerrains(map, tileset.get(), 0, 42);
        EXPECT_TRUE(NoneMissing(map, *tileset)) << static_cast<int>(mode);
    }
}

// An autotiler kept over many paints, as the import's test map keeps one per set, chooses what a
// paint that makes its own does: strokes on the edges and past them, isolated ones and erasing,
// in every mode.
TEST(MapTerrain, AKeptAutotilerPaintsWhatAFreshOneDoes)
{
    for (TTerrainMode mode : {TTerrainMode::CornersAndSides, TTerrainMode::Sides, TTerrainMode::Corners}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto tileset = MakeTerrainTileset({mode}, 2);
        AddEveryCombination(*tileset, 0, 2);
        TTileMap fresh(12, 10);
        fresh.SetSeed(3);
        TTileMap kept(12, 10);
        kept.SetSeed(3);
        TAutotiler autotiler(tileset.get(), 0);
        for (int32_t stroke = 0; stroke < 40; ++stroke) {
            // The range runs from -2 to 12, so strokes start off the map on either side and test
            // clipping.
            const int32_t x = static_cast<int32_t>(AutotileRandom(stroke, 0, 9) * 15) - 2;
            const int32_t y = static_cast<int32_t>(AutotileRandom(stroke, 1, 9) * 13) - 2;
            const int32_t terrain = static_cast<int32_t>(AutotileRandom(stroke, 2, 9) * 3) - 1;
            const std::vector<TPoint> cells = stroke % 2 == 0 ? std::vector<TPoint>{{x, y}} : Block(x, y, x + 3, y + 2);
            PaintMapTerrain(fresh, tileset.get(), 0, terrain, cells, stroke % 5 == 0);
            // The same paint with the long-lived autotiler passed in. ASSERT stops at the first
            // diverging stroke, so later strokes are not compared on a state that has already
            // differed.
            PaintMapTerrain(kept, tileset.get(), 0, terrain, cells, stroke % 5 == 0, autotiler);
            ASSERT_TRUE(kept.SameAs(&fresh)) << "stroke " << stroke;
        }
    }
}

TEST(MapTerrain, FillIsSmoothRandomAndDependsOnlyOnSeedAndSize)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::CornersAndSides}, 2);
    AddEveryCombination(*tileset, 0, 2);
    TTileMap a(20, 16), b(20, 16);
    // b starts with a tile and a vertex value that a would not have. Equality afterwards shows the
    // fill depends on size and seed, not on what the map held.
    b.SetCell(3, 3, TMapCell::Create(0, 0, 3));
    b.SetVertexTerrain(2, 2, 7);
    FillMapWithTerrains(a, tileset.get(), 0, 1234);
    FillMapWithTerrains(b, tileset.get(), 0, 1234);
    EXPECT_TRUE(a.SameAs(&b));
    EXPECT_EQ(a.Seed(), 1234u);
    bool bands[3] = {false, false, false};
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const int32_t value = a.GetCellTerrain(x, y);
            const double noise = FillNoise(x, y, 1234) * 3;
            // Noise times 3 picks a band: band 0 is left empty (-1), and bands 1 and 2 become
            // terrains 0 and 1. For example, noise 0.7 gives 2.1, band 2, terrain 1.
            EXPECT_EQ(value, static_cast<int32_t>(noise) == 0 ? -1 : static_cast<int32_t>(noise) - 1);
            bands[value + 1] = true;
        }
    // All three bands must occur on a 20x16 map with this seed, or the fill would not be shown to
    // be varied.
    EXPECT_TRUE(bands[0] && bands[1] && bands[2]);
    TTileMap c(20, 16);
    FillMapWithTerrains(c, tileset.get(), 0, 1235);
    // Changing the seed by one must change the map.
    EXPECT_FALSE(a.SameAs(&c));

    // A set without terrains leaves the map as it was, not even cleared.
    tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Sides));
    TTileMap untouched(1, 1);
    untouched.Assign(b);
    // Set 1 was just added with no terrains, set 2 does not exist, and the next call has no
    // tileset. All three leave b untouched.
    FillMapWithTerrains(b, tileset.get(), 1, 99);
    FillMapWithTerrains(b, tileset.get(), 2, 99);
    FillMapWithTerrains(b, nullptr, 0, 99);
    EXPECT_TRUE(b.SameAs(&untouched));
}

// Once a tile's frames cover the terrain tiles to its right, neither the random fill nor terrain
// painting places those cells: each would show one frame of the animation standing still.
TEST(MapTerrain, FillAndPaintNeverPlaceALaterAnimationFrame)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::CornersAndSides}, 2);
    AddEveryCombination(*tileset, 0, 2);
    // Counts the map cells that show any of the listed tile positions.
    const auto shows = [](const TTileMap& AMap, const std::vector<TPoint>& ATiles) {
        int32_t count = 0;
        for (const TMapCell& cell : AMap.CellData())
            if (!cell.IsEmpty() && std::find(ATiles.begin(), ATiles.end(), TPoint{cell.X, cell.Y}) != ATiles.end()) ++count;
        return count;
    };
    const std::vector<TPoint> frames = {{5, 0}, {6, 0}};
    TTileMap before(32, 24);
    FillMapWithTerrains(before, tileset.get(), 0, 77);
    // Before tile (4,0) becomes animated, the fill uses (5,0) and (6,0), so the later zero count
    // is meaningful.
    ASSERT_GT(shows(before, frames), 0) << "the fill must use the two tiles while they are tiles";

    // Three frames starting at (4,0) take over the two tiles to its right.
    tileset->Tile(4, 0)->SetFrames(3, 100);
    TTileMap filled(32, 24);
    FillMapWithTerrains(filled, tileset.get(), 0, 77);
    EXPECT_EQ(shows(filled, frames), 0);
    for (int32_t terrain : {0, 1}) {
        TTileMap painted(12, 12);
        PaintMapTerrain(painted, tileset.get(), 0, terrain, Block(0, 0, 12, 12), false);
        // A 3x6 patch of the other terrain inside the full block forces border tiles, so more tile
        // shapes are tried than in a plain fill.
        PaintMapTerrain(painted, tileset.get(), 0, 1 - terrain, Block(3, 3, 6, 9), false);
        EXPECT_EQ(shows(painted, frames), 0) << terrain;
    }
}

TEST(FillNoise, InterpolatesTheLatticeValues)
{
    for (int32_t y = -8; y <= 8; y += 4)
        for (int32_t x = -8; x <= 8; x += 4) EXPECT_DOUBLE_EQ(FillNoise(x, y, 3), AutotileRandom(x / 4, y / 4, 3));
    // Floor division: cell -1 lies in lattice square -1.
    const double expected = (AutotileRandom(-1, 0, 3) * (1 - 0.84375) + AutotileRandom(0, 0, 3) * 0.84375);
    EXPECT_DOUBLE_EQ(FillNoise(-1, 0, 3), expected);
    for (int32_t i = -50; i < 50; ++i) {
        // Across a spread of positive and negative cells the noise stays in [0, 1), which the band
        // arithmetic of the fill relies on.
        const double v = FillNoise(i * 3, i * 7, 77);
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}

TEST(MissingTileCells, JudgesTheStoredTileAgainstItsNeighbourhood)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Sides, TTerrainMode::Sides}, 1);
    AddTile(*tileset, 0, 0, 0, 0, AllBits(-1), 5.0);  // the one the autotiler prefers
    AddTile(*tileset, 1, 0, 0, 0, AllBits(-1), 0.0);  // exact too, never drawn
    AddTile(*tileset, 2, 0, 1, 0, AllBits(-1));       // another set's tile
    TTileMap map(4, 1);
    // Every cell first gets terrain -1, so each neighbourhood starts empty and a lone terrain-0
    // cell needs an all-empty-bits tile.
    for (int32_t x : {0, 1, 2, 3}) map.SetCellTerrain(x, 0, -1);
    map.SetCellTerrain(0, 0, 0);
    // Cell 0 holds the exact but zero-weight tile. The expected result treats it as present, so
    // the check tests fit, not which tile the autotiler would choose.
    map.SetCell(0, 0, TMapCell::Create(1, 0, 0));
    map.SetCellTerrain(2, 0, 0);
    // Tile (2,0) belongs to set 1 while the cell is painted with set 0, so it counts as missing.
    map.SetCell(2, 0, TMapCell::Create(2, 0, 0));
    map.SetCell(3, 0, TMapCell::Create(3, 3, 0));  // no terrain painted: never missing
    // Cell 1: terrain painted, cell empty.
    map.SetCellTerrain(1, 0, 256);
    const auto missing = MissingTileCells(map, tileset.get());
    EXPECT_EQ(missing, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(MissingTileCells(map, nullptr), std::vector<bool>(4, false));
    // Worked out again for some cells only, the others keep what they held.
    std::vector<bool> partial{false, false, false, true};
    // The rectangle is left, top, right, bottom with right excluded: cells 1 and 2 are recomputed,
    // and cell 3 keeps its stale true.
    UpdateMissingTileCells(map, tileset.get(), {1, 0, 3, 1}, partial);
    EXPECT_EQ(partial, (std::vector<bool>{false, true, true, true}));
    // A rectangle reaching far past the map is clipped, so the whole map is recomputed and matches
    // the full result.
    UpdateMissingTileCells(map, tileset.get(), {-5, -5, 50, 50}, partial);
    EXPECT_EQ(partial, missing);
    // A reference to a set that does not exist governs nothing.
    map.SetCellTerrain(1, 0, 5 * 256);
    EXPECT_FALSE(MissingTileCells(map, tileset.get())[1]);
}

TEST(MapFillRegion, FloodsEqualCellsOnly)
{
    TTileMap map(5, 3);
    // A wall of tiles splits the empty cells; one cell differs only by its flags.
    for (int32_t y = 0; y < 3; ++y) map.SetCell(2, y, TMapCell::Create(1, 1, 0));
    map.SetCell(4, 0, TMapCell::Create(1, 1, 1));
    const auto region = MapFillRegion(map, 0, 0, true);
    // With true the region is the contiguous run of equal cells, listed in the order the flood
    // visits them. The wall stops it at x = 2.
    EXPECT_EQ(region, (std::vector<TPoint>{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}}));
    // With false every equal cell anywhere on the map is taken. The wall cells happen to be all
    // the cells equal to (2,1).
    const auto all = MapFillRegion(map, 2, 1, false);
    EXPECT_EQ(all, (std::vector<TPoint>{{2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(MapFillRegion(map, 4, 0, true), (std::vector<TPoint>{{4, 0}}));
    // The map has 15 cells. Leaving out the three wall cells and the flagged (4,0) leaves 11 empty
    // cells on both sides of the wall.
    EXPECT_EQ(MapFillRegion(map, 3, 0, false).size(), 11u);
    // x = 5 is one past the last column, so the region is empty.
    EXPECT_TRUE(MapFillRegion(map, 5, 0, true).empty());
    EXPECT_TRUE(MapFillRegion(map, 0, -1, false).empty());
}

} // namespace
} // namespace qm
