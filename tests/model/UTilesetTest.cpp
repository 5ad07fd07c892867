/*
 * Checks the tileset model: peering bits and terrain modes, the default TTileset and its export
 * settings, and TTileInfo defaultness, frames, durations, collisions and data values. It also
 * checks TTileset operations that delete terrains, terrain sets and layers, find the owner of an
 * animation frame, list, crop and remove tiles, and compare, clone and assign. RichTileset builds
 * one tileset that touches every stored part. The deletion tests check renumbering on it, and the
 * comparison test changes one part of a clone at a time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/UTileset.h"

using namespace qm;

namespace {

// Starts from EmptyPeeringBits, which is all -1, and overwrites only the first entries, so
// Bits({1,2}) leaves every later bit at -1.
TPeeringBits Bits(std::initializer_list<int32_t> AValues)
{
    TPeeringBits bits = EmptyPeeringBits();
    std::copy(AValues.begin(), AValues.end(), bits.begin());
    return bits;
}

TTileCollision Collision(int32_t ALayer, std::vector<TPoint> APoints) { return {ALayer, std::move(APoints)}; }

// Two terrain sets, three physics layers, two data layers and a few tiles using all of them.
std::unique_ptr<TTileset> RichTileset()
{
    auto tileset = TTileset::Create();
    auto grass = TTerrainSet::Create(TTerrainMode::Corners);
    grass->Terrains() = {TTerrain::Create("Erba", 0), TTerrain::Create("Terra", 7), TTerrain::Create("Acqua", 1)};
    tileset->TerrainSets().push_back(std::move(grass));
    auto walls = TTerrainSet::Create(TTerrainMode::Sides);
    walls->Terrains() = {TTerrain::Create("Muro", 3)};
    tileset->TerrainSets().push_back(std::move(walls));
    tileset->PhysicsLayers() = {TPhysicsLayer::Create("terra", 1, 1), TPhysicsLayer::Create("acqua", 2, 3),
                                TPhysicsLayer::Create("nemici", 4, 5)};
    tileset->DataLayers() = {TDataLayer::Create("solido", TDataKind::Bool), TDataLayer::Create("costo", TDataKind::Int)};

    // Tile (0,0) uses terrain 1 of set 0 in its bits, physics layers 0 and 2, and data layer 1, so
    // each deletion test below has something to renumber or drop.
    auto& a = tileset->EnsureTile(0, 0);
    a.TerrainSet = 0;
    a.Terrain = 1;
    a.Bits = Bits({1, 2, 0, -1});
    a.Collisions = {Collision(0, {{0, 0}, {16, 0}, {16, 16}}), Collision(2, {{1, 1}, {2, 2}, {1, 2}})};
    a.SetDataValue(1, "3");
    auto& b = tileset->EnsureTile(1, 0);
    b.TerrainSet = 1;
    b.Terrain = 0;
    // Tile (1,0) belongs to the Sides set and animates over 3 frames, each with duration 80.
    b.SetFrames(3, 80);
    tileset->Map().SetCell(2, 2, TMapCell::Create(1, 0, 1));
    return tileset;
}

} // namespace

TEST(Tileset, PeeringBitsAndModes)
{
    const TPeeringBit corners[] = {TPeeringBit::BottomRight, TPeeringBit::BottomLeft, TPeeringBit::TopLeft,
                                   TPeeringBit::TopRight};
    const TPeeringBit sides[] = {TPeeringBit::Right, TPeeringBit::Bottom, TPeeringBit::Left, TPeeringBit::Top};
    // Corner bits are used by Corners and CornersAndSides, and side bits by Sides and
    // CornersAndSides.
    for (auto bit : corners) {
        SCOPED_TRACE(static_cast<int>(bit));
        EXPECT_TRUE(IsCornerBit(bit));
        EXPECT_TRUE(TerrainModeUsesBit(TTerrainMode::Corners, bit));
        EXPECT_FALSE(TerrainModeUsesBit(TTerrainMode::Sides, bit));
        EXPECT_TRUE(TerrainModeUsesBit(TTerrainMode::CornersAndSides, bit));
    }
    for (auto bit : sides) {
        SCOPED_TRACE(static_cast<int>(bit));
        EXPECT_FALSE(IsCornerBit(bit));
        EXPECT_FALSE(TerrainModeUsesBit(TTerrainMode::Corners, bit));
        EXPECT_TRUE(TerrainModeUsesBit(TTerrainMode::Sides, bit));
        EXPECT_TRUE(TerrainModeUsesBit(TTerrainMode::CornersAndSides, bit));
    }
    for (int32_t v : EmptyPeeringBits()) EXPECT_EQ(v, -1);
    EXPECT_EQ(SlotColors[0], 0xFF4CAF50u);
    EXPECT_EQ(SlotColors[7], 0xFFA08060u);
}

TEST(Tileset, NewTilesetAndDefaultExportSettings)
{
    TTileset tileset;
    EXPECT_TRUE(tileset.TerrainSets().empty());
    EXPECT_TRUE(tileset.TilePositions().empty());
    EXPECT_EQ(tileset.Map().Width(), 32);
    EXPECT_EQ(tileset.Map().Height(), 24);
    const auto& godot = tileset.GodotExport;
    EXPECT_TRUE(godot.Folder.empty() && godot.Name.empty() && godot.Material.empty());
    EXPECT_EQ(godot.Scale, 1);
    EXPECT_TRUE(godot.Scene);
    EXPECT_FALSE(godot.NormalMap || godot.NormalYDown);
    EXPECT_EQ(godot.Occluders, TOccluderSource::None);
    EXPECT_EQ(godot.OccluderTolerance, 0);
}

TEST(TileInfo, DefaultnessAndCompaction)
{
    TTileset tileset;
    // EnsureTile creates an entry even when nothing is set on it, and Compact then drops it
    // because it is default.
    tileset.EnsureTile(4, 2);
    ASSERT_NE(tileset.Tile(4, 2), nullptr);
    EXPECT_TRUE(tileset.Tile(4, 2)->IsDefault());
    tileset.Compact();
    EXPECT_EQ(tileset.Tile(4, 2), nullptr);

    // The duration of a single frame is not part of the state; the durations of an animation are.
    auto& single = tileset.EnsureTile(0, 0);
    single.Durations = {50};
    EXPECT_TRUE(single.IsDefault());
    auto& animated = tileset.EnsureTile(1, 0);
    animated.SetFrames(2, 100);
    EXPECT_FALSE(animated.IsDefault());
    tileset.Compact();
    EXPECT_EQ(tileset.Tile(0, 0), nullptr);
    EXPECT_NE(tileset.Tile(1, 0), nullptr);

    // Each case changes a single field of a fresh tile, a NaN probability and an empty collision
    // included, and each must make the tile non-default.
    const struct { const char* name; void (*change)(TTileInfo&); } differences[] = {
        {"terrain set", [](TTileInfo& t) { t.TerrainSet = 0; }},
        {"terrain", [](TTileInfo& t) { t.Terrain = 2; }},
        {"probability", [](TTileInfo& t) { t.Probability = 0.5; }},
        {"NaN probability", [](TTileInfo& t) { t.Probability = std::numeric_limits<double>::quiet_NaN(); }},
        {"peering bit", [](TTileInfo& t) { t.Bits[7] = 0; }},
        {"collision", [](TTileInfo& t) { t.Collisions.push_back({}); }},
        {"data", [](TTileInfo& t) { t.SetDataValue(0, "true"); }},
        {"frames", [](TTileInfo& t) { t.SetFrames(2, 100); }},
    };
    for (const auto& d : differences) {
        SCOPED_TRACE(d.name);
        TTileInfo info;
        d.change(info);
        EXPECT_FALSE(info.IsDefault());
    }
}

TEST(TileInfo, CollisionsCompareByLayerAndPointsInOrder)
{
    TTileInfo a;
    a.Collisions = {Collision(1, {{0, 0}, {4, 0}, {4, 4}})};
    auto b = a.Clone();
    EXPECT_TRUE(a.SameAs(*b));
    // Moving one point, changing the layer, or swapping two points each makes the collision
    // differ, so the order of the points counts.
    b->Collisions[0].Points[2] = {4, 5};
    EXPECT_FALSE(a.SameAs(*b));
    b = a.Clone();
    b->Collisions[0].Layer = 0;
    EXPECT_FALSE(a.SameAs(*b));
    b = a.Clone();
    std::swap(b->Collisions[0].Points[0], b->Collisions[0].Points[1]);
    EXPECT_FALSE(a.SameAs(*b));
    // A clone owns its own arrays.
    b = a.Clone();
    b->Collisions[0].Points.push_back({0, 4});
    EXPECT_EQ(a.Collisions[0].Points.size(), 3u);
}

TEST(TileInfo, SetFramesKeepsDurationsInStep)
{
    TTileInfo info;
    // Frame counts are clamped to 1..16: 20 gives 16 frames and 16 durations, and 0 gives 1 frame.
    info.SetFrames(20, 100);
    EXPECT_EQ(info.Frames, 16);
    EXPECT_EQ(info.Durations.size(), 16u);
    info.SetFrames(0, 100);
    EXPECT_EQ(info.Frames, 1);
    EXPECT_EQ(info.Durations, std::vector<int32_t>{100});

    info.SetFrames(4, 10);
    info.Durations = {10, 20, 30, 40};
    // Shrinking keeps the first durations and ignores the new one, while growing appends it:
    // {10,20,30,40} → SetFrames(2,99) → {10,20} → SetFrames(4,70) → {10,20,70,70}.
    info.SetFrames(2, 99);
    EXPECT_EQ(info.Durations, (std::vector<int32_t>{10, 20}));
    info.SetFrames(4, 70);
    EXPECT_EQ(info.Durations, (std::vector<int32_t>{10, 20, 70, 70}));
    EXPECT_EQ(info.Frames, 4);
}

TEST(TileInfo, FrameAtWalksTheLoop)
{
    TTileInfo info;
    info.SetFrames(3, 0);
    info.Durations = {100, 0, 50};
    // The expected frames fit a loop in which the zero duration counts as 1. Frame 0 covers 0..99,
    // frame 1 covers time 100 and frame 2 covers 101..150, so 151 wraps to frame 0 and 251 =
    // 151+100 lands on frame 1. Negative times give frame 0.
    const struct { int64_t time; int32_t frame; } cases[] = {
        {0, 0}, {99, 0}, {100, 1}, {101, 2}, {150, 2}, {151, 0}, {251, 1}, {-5, 0}, {-151, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(info.FrameAt(c.time), c.frame);
    }
    TTileInfo still;
    // A single frame with duration 0 stays on frame 0 at any time.
    still.Durations = {0};
    EXPECT_EQ(still.FrameAt(12345), 0);
    // A tile whose frame count was written directly, past SetFrames, still answers safely.
    TTileInfo broken;
    broken.Frames = 3;
    EXPECT_EQ(broken.FrameAt(100), 1);
}

TEST(TileInfo, DataValuesGrowAndShrink)
{
    TTileInfo info;
    // Writing index 3 pads the list with empty strings. Reads outside the list, negative indices
    // included, give an empty string, and a negative write is ignored.
    info.SetDataValue(3, "7");
    EXPECT_EQ(info.Data, (std::vector<std::string>{"", "", "", "7"}));
    EXPECT_EQ(info.DataValue(3), "7");
    EXPECT_EQ(info.DataValue(0), "");
    EXPECT_EQ(info.DataValue(4), "");
    EXPECT_EQ(info.DataValue(-1), "");
    info.SetDataValue(-1, "x");
    EXPECT_EQ(info.Data.size(), 4u);
    // Clearing the last value trims every trailing empty string, so {"","","","7"} becomes empty,
    // and later {"true","","1.5"} with index 2 cleared becomes {"true"}.
    info.SetDataValue(3, "");
    EXPECT_TRUE(info.Data.empty());
    info.SetDataValue(0, "true");
    info.SetDataValue(2, "1.5");
    info.SetDataValue(2, "");
    EXPECT_EQ(info.Data, std::vector<std::string>{"true"});
}

TEST(Tileset, DeleteTerrainRenumbersTilesOfThatSet)
{
    auto tileset = RichTileset();
    // Tile (2,0) belongs to set 1, so its bits must not be renumbered by a deletion in set 0, even
    // though they use the same numbers.
    auto& other = tileset->EnsureTile(2, 0);
    other.TerrainSet = 1;
    other.Bits = Bits({1, 2, 0});
    // Deleting terrain 1 of set 0 clears the tile's terrain and every bit equal to 1, and shifts
    // higher numbers down: {1,2,0,-1} becomes {-1,1,0,-1}.
    tileset->DeleteTerrain(0, 1);
    ASSERT_EQ(tileset->TerrainSets()[0]->Terrains().size(), 2u);
    EXPECT_EQ(tileset->TerrainSets()[0]->Terrains()[1].Name, "Acqua");
    const TTileInfo* a = tileset->Tile(0, 0);
    EXPECT_EQ(a->Terrain, -1);
    EXPECT_EQ(a->Bits, Bits({-1, 1, 0, -1}));
    EXPECT_EQ(tileset->Tile(2, 0)->Bits, Bits({1, 2, 0}));

    const auto before = tileset->Clone();
    // Set 0 now has two terrains, so terrain index 2, set 2 and set -1 are all out of range, and
    // each deletion must change nothing.
    tileset->DeleteTerrain(0, 2);
    tileset->DeleteTerrain(2, 0);
    tileset->DeleteTerrain(-1, 0);
    EXPECT_TRUE(tileset->SameAs(before.get()));
}

TEST(Tileset, DeleteTerrainSetDetachesAndRenumbers)
{
    auto tileset = RichTileset();
    auto& plain = tileset->EnsureTile(3, 1);
    plain.TerrainSet = 0;
    plain.Terrain = 0;
    // Deleting set 0 detaches its tiles, putting set, terrain and all bits back to -1, and moves
    // tiles of set 1 down to set 0.
    tileset->DeleteTerrainSet(0);
    ASSERT_EQ(tileset->TerrainSets().size(), 1u);
    EXPECT_EQ(tileset->TerrainSets()[0]->Mode(), TTerrainMode::Sides);
    EXPECT_EQ(tileset->Tile(3, 1), nullptr) << "a tile left with nothing set is compacted away";
    const TTileInfo* a = tileset->Tile(0, 0);
    ASSERT_NE(a, nullptr) << "it keeps its collisions";
    EXPECT_EQ(a->TerrainSet, -1);
    EXPECT_EQ(a->Terrain, -1);
    EXPECT_EQ(a->Bits, EmptyPeeringBits());
    EXPECT_EQ(tileset->Tile(1, 0)->TerrainSet, 0);
    EXPECT_EQ(tileset->Tile(1, 0)->Terrain, 0);
    EXPECT_EQ(tileset->TerrainSetOf(tileset->Tile(1, 0)), tileset->TerrainSets()[0].get());
}

TEST(Tileset, DeleteLayersRenumbersCollisionsAndData)
{
    auto tileset = RichTileset();
    auto& c = tileset->EnsureTile(0, 1);
    c.Collisions = {Collision(2, {{0, 0}}), Collision(1, {{1, 1}}), Collision(0, {{2, 2}}), Collision(2, {{3, 3}})};
    // Collisions on layer 1 are dropped, those on layer 2 become layer 1, and the rest keep their
    // order: layers 2,1,0,2 become 1,0,1.
    tileset->DeletePhysicsLayer(1);
    ASSERT_EQ(tileset->PhysicsLayers().size(), 2u);
    EXPECT_EQ(tileset->PhysicsLayers()[1].Name, "nemici");
    const auto& kept = tileset->Tile(0, 1)->Collisions;
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_TRUE(kept[0].SameAs(Collision(1, {{0, 0}})));
    EXPECT_TRUE(kept[1].SameAs(Collision(0, {{2, 2}})));
    EXPECT_TRUE(kept[2].SameAs(Collision(1, {{3, 3}})));

    auto& d = tileset->EnsureTile(5, 5);
    // Tile (5,5) ends with data {"","4"}. Removing layer 1 leaves only an empty string, which is
    // trimmed, so the tile becomes default and is compacted. Tile (0,0) loses its value "3" the
    // same way.
    d.SetDataValue(0, "");
    d.SetDataValue(1, "4");
    tileset->DeleteDataLayer(1);
    EXPECT_EQ(tileset->Tile(5, 5), nullptr) << "only the deleted value was set";
    EXPECT_TRUE(tileset->Tile(0, 0)->Data.empty());

    auto& e = tileset->EnsureTile(6, 0);
    e.SetDataValue(1, "9");
    // Removing layer 0 shifts tile (6,0)'s value from index 1 to 0, and the tile keeps it although
    // no data layer is left.
    tileset->DeleteDataLayer(0);
    EXPECT_EQ(tileset->Tile(6, 0)->Data, std::vector<std::string>{"9"});
    EXPECT_TRUE(tileset->DataLayers().empty());
    const auto before = tileset->Clone();
    // With no data layers and only two physics layers left, both deletions are out of range and
    // change nothing.
    tileset->DeleteDataLayer(0);
    tileset->DeletePhysicsLayer(5);
    EXPECT_TRUE(tileset->SameAs(before.get()));
}

TEST(Tileset, FrameOwnerLooksBackFifteenColumns)
{
    TTileset tileset;
    // Tile (3,0) with 3 frames owns columns 4 and 5 of its row. Its own column, column 6, another
    // row and columns to its left have no owner.
    tileset.EnsureTile(3, 0).SetFrames(3, 100);
    EXPECT_EQ(tileset.FrameOwner(5, 0), (TPoint{3, 0}));
    EXPECT_EQ(tileset.FrameOwner(4, 0), (TPoint{3, 0}));
    EXPECT_EQ(tileset.FrameOwner(6, 0), (TPoint{-1, -1}));
    EXPECT_EQ(tileset.FrameOwner(3, 0), (TPoint{-1, -1}));
    EXPECT_EQ(tileset.FrameOwner(5, 1), (TPoint{-1, -1}));
    EXPECT_EQ(tileset.FrameOwner(0, 0), (TPoint{-1, -1}));

    TTileset moved;
    moved.EnsureTile(2, 0).SetFrames(3, 100);
    // Three frames from column 2 reach only columns 3 and 4, so column 5 has no owner.
    EXPECT_EQ(moved.FrameOwner(5, 0), (TPoint{-1, -1}));

    TTileset longest;
    longest.EnsureTile(0, 2).SetFrames(16, 100);
    // Sixteen frames, the most SetFrames allows, reach 15 columns past the owner, and column 16 is
    // beyond them.
    for (int32_t column = 1; column <= 15; ++column) EXPECT_EQ(longest.FrameOwner(column, 2), (TPoint{0, 2}));
    EXPECT_EQ(longest.FrameOwner(16, 2), (TPoint{-1, -1}));

    // The nearest animation wins.
    TTileset nested;
    nested.EnsureTile(0, 0).SetFrames(8, 100);
    nested.EnsureTile(2, 0).SetFrames(3, 100);
    // Column 3 lies in the animations of both (0,0) and (2,0) and goes to (2,0). Column 6 is past
    // (2,0)'s frames, which end at 4, so it goes to (0,0).
    EXPECT_EQ(nested.FrameOwner(3, 0), (TPoint{2, 0}));
    EXPECT_EQ(nested.FrameOwner(6, 0), (TPoint{0, 0}));

    // Plain entries between, an animation at the end of the row above, one at the start of the
    // row below, and one in a column left of zero, which no cell's frames reach.
    TTileset crowded;
    for (int32_t column = 0; column < 40; ++column) crowded.EnsureTile(column, 1).Terrain = 0;
    crowded.EnsureTile(5, 1).SetFrames(4, 100);
    crowded.EnsureTile(39, 0).SetFrames(16, 100);
    crowded.EnsureTile(0, 2).SetFrames(2, 100);
    crowded.EnsureTile(-1, 1).SetFrames(16, 100);
    for (int32_t column = 0; column < 40; ++column)
        EXPECT_EQ(crowded.FrameOwner(column, 1), (column >= 6 && column <= 8 ? TPoint{5, 1} : TPoint{-1, -1})) << column;
    EXPECT_EQ(crowded.FrameOwner(1, 2), (TPoint{0, 2}));
    EXPECT_EQ(crowded.FrameOwner(41, 0), (TPoint{39, 0}));
}

TEST(Tileset, PositionsCropAndRemoval)
{
    TTileset tileset;
    tileset.EnsureTile(2, 0);
    tileset.EnsureTile(0, 1);
    tileset.EnsureTile(1, 0);
    // Positions come back sorted by row, then column, whatever order the tiles were added in.
    EXPECT_EQ(tileset.TilePositions(), (std::vector<TPoint>{{1, 0}, {2, 0}, {0, 1}}));
    // Removing a tile that is absent does nothing.
    tileset.RemoveTile(7, 7);
    tileset.RemoveTile(2, 0);
    EXPECT_EQ(tileset.TilePositions(), (std::vector<TPoint>{{1, 0}, {0, 1}}));
    tileset.EnsureTile(3, 3);
    // Crop(2,1) keeps only tiles with column below 2 and row below 1: (1,0) stays, while (0,1) and
    // (3,3) go.
    tileset.Crop(2, 1);
    EXPECT_EQ(tileset.TilePositions(), (std::vector<TPoint>{{1, 0}}));
}

TEST(Tileset, TerrainSetOfChecksTheIndex)
{
    auto tileset = RichTileset();
    // A null tile, a set index past the end, and -1 all give nullptr.
    EXPECT_EQ(tileset->TerrainSetOf(nullptr), nullptr);
    TTileInfo info;
    info.TerrainSet = 5;
    EXPECT_EQ(tileset->TerrainSetOf(&info), nullptr);
    info.TerrainSet = -1;
    EXPECT_EQ(tileset->TerrainSetOf(&info), nullptr);
    info.TerrainSet = 1;
    EXPECT_EQ(tileset->TerrainSetOf(&info), tileset->TerrainSets()[1].get());
}

TEST(Tileset, CloneIsDeepAndSameAsSeesEveryStoredPart)
{
    const auto original = RichTileset();
    original->GodotExport.Folder = "/tmp/out";
    auto copy = original->Clone();
    EXPECT_TRUE(original->SameAs(copy.get()));
    EXPECT_FALSE(original->SameAs(nullptr));
    EXPECT_EQ(copy->GodotExport.Folder, "/tmp/out");
    // What the project file does not store is filled in by each export run.
    copy->GodotExport.NormalMap = true;
    copy->GodotExport.NormalYDown = true;
    copy->GodotExport.Material = "tiles_material.tres";
    EXPECT_TRUE(original->SameAs(copy.get()));

    // Each case changes one stored part of a clone. Terrain names and the export folder compare
    // case-sensitively, and a tile moved to another position with the same contents counts as a
    // difference.
    const struct { const char* name; void (*change)(TTileset&); } cases[] = {
        {"terrain name case", [](TTileset& t) { t.TerrainSets()[0]->Terrains()[0].Name = "erba"; }},
        {"terrain colour", [](TTileset& t) { t.TerrainSets()[1]->Terrains()[0].Color = 4; }},
        {"terrain mode", [](TTileset& t) { t.TerrainSets()[0]->SetMode(TTerrainMode::Sides); }},
        {"extra terrain set", [](TTileset& t) { t.TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Corners)); }},
        {"map", [](TTileset& t) { t.Map().SetSeed(1); }},
        {"physics mask", [](TTileset& t) { t.PhysicsLayers()[2].Mask = 0; }},
        {"data kind", [](TTileset& t) { t.DataLayers()[1].Kind = TDataKind::Float; }},
        {"tile moved", [](TTileset& t) {
             auto info = t.Tile(1, 0)->Clone();
             t.RemoveTile(1, 0);
             t.EnsureTile(1, 1).Assign(*info);
         }},
        {"extra tile", [](TTileset& t) { t.EnsureTile(9, 9); }},
        {"tile duration", [](TTileset& t) { t.Tile(1, 0)->Durations[2] = 81; }},
        {"export folder", [](TTileset& t) { t.GodotExport.Folder = "/tmp/Out"; }},
        {"export name", [](TTileset& t) { t.GodotExport.Name = "tiles"; }},
        {"export scale", [](TTileset& t) { t.GodotExport.Scale = 4; }},
        {"export scene", [](TTileset& t) { t.GodotExport.Scene = false; }},
        {"export occluders", [](TTileset& t) { t.GodotExport.Occluders = TOccluderSource::Alpha; }},
        {"export occluder tolerance", [](TTileset& t) { t.GodotExport.OccluderTolerance = 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = original->Clone();
        c.change(*changed);
        EXPECT_FALSE(original->SameAs(changed.get()));
        EXPECT_FALSE(changed->SameAs(original.get()));
        // The original is untouched by changes of its clone.
        auto pristine = RichTileset();
        pristine->GodotExport.Folder = "/tmp/out";
        EXPECT_TRUE(original->SameAs(pristine.get()));
    }

    TTileset target;
    target.EnsureTile(8, 8);
    // Assign replaces everything, so the target's own tile (8,8) is gone, and assigning the target
    // to itself leaves it equal to the original.
    target.Assign(*original);
    EXPECT_TRUE(target.SameAs(original.get()));
    EXPECT_EQ(target.Tile(8, 8), nullptr);
    target.Assign(target);
    EXPECT_TRUE(target.SameAs(original.get()));
}
