/*
 * Checks TTileMap: a grid of cells with a terrain value per cell, a terrain value per corner on a
 * grid one larger each way, and a seed. The tests cover size clamping, what Resize keeps, and
 * reads and writes outside the grid. They also cover which parts SameAs, Clone, Assign and Clear
 * touch, the MemorySize formula, and TMapCellChanges, which turns two same-size, same-seed maps
 * into an area of change that ApplyTo takes back or replays.
 */
#include <gtest/gtest.h>

#include "model/UTileMap.h"

using namespace qm;

namespace {

// Every cell, cell terrain and vertex terrain gets a value derived from its position, so a
// misplaced copy shows up as a wrong value, not only as a missing one.
void FillDistinct(TTileMap& AMap)
{
    // Cell terrain is 10*y+x and vertex terrain 100+10*y+x, so cell (2,1) holds 12 and vertex
    // (2,1) holds 112; the vertex loops include Width and Height because a W×H map has (W+1)×(H+1)
    // corners.
    for (int32_t y = 0; y < AMap.Height(); ++y)
        for (int32_t x = 0; x < AMap.Width(); ++x) {
            AMap.SetCell(x, y, TMapCell::Create(static_cast<int16_t>(x), static_cast<int16_t>(y), 2));
            AMap.SetCellTerrain(x, y, 10 * y + x);
        }
    for (int32_t y = 0; y <= AMap.Height(); ++y)
        for (int32_t x = 0; x <= AMap.Width(); ++x) AMap.SetVertexTerrain(x, y, 100 + 10 * y + x);
}

} // namespace

TEST(TileMap, SidesAreClampedAndANewMapIsBlank)
{
    // Sides are clamped to 1..256 here and in Resize: 0 becomes 1 and 300 becomes 256, giving 256
    // cells and 2×257 vertices.
    TTileMap map(0, 300);
    EXPECT_EQ(map.Width(), 1);
    EXPECT_EQ(map.Height(), 256);
    EXPECT_EQ(map.Seed(), 0u);
    ASSERT_EQ(map.CellData().size(), 256u);
    ASSERT_EQ(map.VertexTerrainData().size(), 2u * 257u);
    for (const auto& cell : map.CellData()) EXPECT_TRUE(cell.SameAs(TMapCell::Empty()));
    for (int32_t t : map.CellTerrainData()) EXPECT_EQ(t, -1);
    for (int32_t t : map.VertexTerrainData()) EXPECT_EQ(t, -1);
    map.Resize(500, 500);
    EXPECT_EQ(map.Width(), 256);
    EXPECT_EQ(map.Height(), 256);
    map.Resize(-4, 0);
    EXPECT_EQ(map.Width(), 1);
    EXPECT_EQ(map.Height(), 1);
}

TEST(TileMap, ResizeKeepsTheOverlapOfCellsAndCorners)
{
    TTileMap map(3, 2);
    map.SetSeed(77);
    FillDistinct(map);
    // Going from 3×2 to 2×3, cells keep columns 0..1 of rows 0..1 and the new row 2 is blank; the
    // vertex grid goes from 4×3 to 3×4 and keeps columns 0..2 of rows 0..2.
    map.Resize(2, 3);
    ASSERT_EQ(map.CellData().size(), 6u);
    ASSERT_EQ(map.VertexTerrainData().size(), 12u);
    EXPECT_EQ(map.Seed(), 77u);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            if (y <= 1) {
                EXPECT_EQ(map.GetCell(x, y), TMapCell::Create(static_cast<int16_t>(x), static_cast<int16_t>(y), 2));
                EXPECT_EQ(map.GetCellTerrain(x, y), 10 * y + x);
            } else {
                EXPECT_TRUE(map.GetCell(x, y).SameAs(TMapCell::Empty()));
                EXPECT_EQ(map.GetCellTerrain(x, y), -1);
            }
        }
    for (int32_t y = 0; y <= 3; ++y)
        for (int32_t x = 0; x <= 2; ++x) {
            SCOPED_TRACE(testing::Message() << "vertex " << x << "," << y);
            EXPECT_EQ(map.GetVertexTerrain(x, y), y <= 2 ? 100 + 10 * y + x : -1);
        }

    // Growing keeps the far corners of the old size too.
    TTileMap small(1, 1);
    FillDistinct(small);
    small.Resize(2, 2);
    // Old corner (1,1) held 100+10+1 = 111 and survives the growth; corner (2,2) and cell (1,1)
    // are new and read -1.
    EXPECT_EQ(small.GetVertexTerrain(1, 1), 111);
    EXPECT_EQ(small.GetVertexTerrain(2, 2), -1);
    EXPECT_EQ(small.GetCellTerrain(0, 0), 0);
    EXPECT_EQ(small.GetCellTerrain(1, 1), -1);
}

TEST(TileMap, AccessOutsideTheMapIsAnsweredAndIgnored)
{
    TTileMap map(4, 3);
    // Vertex (4,3) is the last corner of a 4×3 map, so it is writable even though cell column 4
    // and cell row 3 lie outside.
    map.SetVertexTerrain(4, 3, 9);
    EXPECT_EQ(map.GetVertexTerrain(4, 3), 9);
    EXPECT_EQ(map.GetVertexTerrain(5, 3), -1);
    EXPECT_EQ(map.GetVertexTerrain(-1, 0), -1);
    EXPECT_TRUE(map.GetCell(4, 0).SameAs(TMapCell::Empty()));
    EXPECT_EQ(map.GetCellTerrain(0, 3), -1);

    const TTileMap before = map;
    map.SetCellTerrain(-1, 0, 3);
    map.SetCell(4, 0, TMapCell::Create(1, 1, 0));
    map.SetVertexTerrain(0, 4, 3);
    EXPECT_TRUE(map.SameAs(&before));
    // InBounds speaks of cells, so column 4 is outside a 4-wide map.
    EXPECT_FALSE(map.InBounds(4, 0));
    EXPECT_TRUE(map.InBounds(3, 2));
}

TEST(TileMap, CellsAreStoredAsGiven)
{
    // Create turns a negative column into the empty cell, while braced initialisation stores
    // whatever values it is given.
    EXPECT_EQ(TMapCell::Create(-3, 5, 4), TMapCell::Empty());
    EXPECT_EQ(TMapCell::Create(2, 5, 4).Tile(), (TPoint{2, 5}));

    TTileMap map(2, 2);
    const TMapCell odd{-2, 7, 0};
    map.SetCell(1, 1, odd);
    EXPECT_EQ(map.GetCell(1, 1), odd);
    // IsEmpty is true for this cell, yet SameAs still tells it apart from TMapCell::Empty(), so
    // the two checks are not interchangeable.
    EXPECT_TRUE(map.GetCell(1, 1).IsEmpty());
    EXPECT_FALSE(map.GetCell(1, 1).SameAs(TMapCell::Empty()));
}

TEST(TileMap, SameAsLooksAtEveryPartAndClonesAreIndependent)
{
    TTileMap map(3, 2);
    FillDistinct(map);
    map.SetSeed(5);
    const auto copy = map.Clone();
    EXPECT_TRUE(map.SameAs(copy.get()));
    EXPECT_FALSE(map.SameAs(nullptr));

    // Each case changes one part of a clone and is checked in both directions, so no part may be
    // compared from one side only.
    const struct { const char* name; void (*change)(TTileMap&); } cases[] = {
        {"seed", [](TTileMap& m) { m.SetSeed(6); }},
        {"cell flags", [](TTileMap& m) { m.SetCell(0, 0, TMapCell::Create(0, 0, 1)); }},
        {"cell terrain", [](TTileMap& m) { m.SetCellTerrain(2, 1, -1); }},
        {"vertex terrain", [](TTileMap& m) { m.SetVertexTerrain(3, 2, 0); }},
        {"size", [](TTileMap& m) { m.Resize(3, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = map.Clone();
        c.change(*changed);
        EXPECT_FALSE(map.SameAs(changed.get()));
        EXPECT_FALSE(changed->SameAs(&map));
    }

    TTileMap target(1, 1);
    // Assign takes size and contents as a separate copy, and assigning a map to itself keeps its
    // values.
    target.Assign(map);
    target.SetCellTerrain(0, 0, 42);
    EXPECT_EQ(map.GetCellTerrain(0, 0), 0);
    target.Assign(target);
    EXPECT_EQ(target.GetCellTerrain(0, 0), 42);
}

TEST(TileMap, ClearKeepsSizeAndSeed)
{
    TTileMap map(3, 2);
    FillDistinct(map);
    map.SetSeed(9);
    // Cells and terrains go blank, and the comparison map needs seed 9 set before it matches.
    map.Clear();
    TTileMap blank(3, 2);
    blank.SetSeed(9);
    EXPECT_TRUE(map.SameAs(&blank));
}

TEST(TileMap, MemorySizeCountsCellsAndVertices)
{
    // The expected value counts 10 bytes per cell and 4 per vertex: 32×24 = 768 cells and 33×25 =
    // 825 vertices.
    EXPECT_EQ(TTileMap(32, 24).MemorySize(), 10 * 768 + 4 * 825);
    EXPECT_EQ(TTileMap(256, 256).MemorySize(), 10LL * 65536 + 4LL * 257 * 257);
}

TEST(TileMap, CellChangesTakeBackAndReplayAnEditAndNameTheCellsTouched)
{
    TTileMap before(6, 5);
    FillDistinct(before);
    const struct {
        const char* name;
        void (*edit)(TTileMap&);
        // The area is left, top, then one past right and bottom: cell (2,3) alone gives {2,3,3,4}.
        TRect area;
    } cases[] = {
        {"one cell", [](TTileMap& AMap) { AMap.SetCell(2, 3, TMapCell::Empty()); }, {2, 3, 3, 4}},
        {"a cell terrain", [](TTileMap& AMap) { AMap.SetCellTerrain(5, 0, -1); }, {5, 0, 6, 1}},
        {"an inner corner: its four cells", [](TTileMap& AMap) { AMap.SetVertexTerrain(3, 2, 7); }, {2, 1, 4, 3}},
        {"the last corner: one cell", [](TTileMap& AMap) { AMap.SetVertexTerrain(6, 5, 7); }, {5, 4, 6, 5}},
        {"two apart", [](TTileMap& AMap) {
             AMap.SetCell(0, 0, TMapCell::Empty());
             AMap.SetCell(4, 2, TMapCell::Create(1, 1, 1));
         }, {0, 0, 5, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTileMap after(1, 1);
        after.Assign(before);
        c.edit(after);
        TMapCellChanges changes;
        ASSERT_TRUE(TMapCellChanges::Between(before, after, changes));
        EXPECT_EQ(changes.Area(), c.area);
        TTileMap map(1, 1);
        map.Assign(after);
        // Passing false takes the edit back to before, then passing true replays it to after, both
        // on the same map.
        changes.ApplyTo(map, false);
        EXPECT_TRUE(map.SameAs(&before));
        changes.ApplyTo(map, true);
        EXPECT_TRUE(map.SameAs(&after));
    }
    // Maps of another size or seed are no cell edit of each other.
    TMapCellChanges changes;
    TTileMap other(1, 1);
    other.Assign(before);
    other.SetSeed(3);
    EXPECT_FALSE(TMapCellChanges::Between(before, other, changes));
    EXPECT_FALSE(TMapCellChanges::Between(before, TTileMap(6, 6), changes));
    // A refused comparison leaves the change set empty.
    EXPECT_TRUE(changes.IsEmpty());
    // The same map: nothing changed.
    EXPECT_TRUE(TMapCellChanges::Between(before, before, changes));
    EXPECT_TRUE(changes.IsEmpty());
}
