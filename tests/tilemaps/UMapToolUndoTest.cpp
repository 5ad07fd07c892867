// Undo and redo of every map tool's stroke give back the whole document: the tileset with its
// terrains, tiles and export settings, and the map with its cells, cell terrains, vertex
// terrains and seed. The state is compared twice: as the project file writes the document
// (an independent reader of everything stored) and with TTileset::SameAs.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/UProjectFile.h"
#include "shell/UPreferences.h"
#include "tilegen/TerrainTestTilesets.h"
#include "tilemaps/MapToolFixture.h"
#include "tilemaps/UMapBrushTool.h"
#include "tilemaps/UMapTools.h"
#include "tools/UTilesetOps.h"

namespace qm {
namespace {

using test::TMapToolFixture;

TMapCell Tile(int16_t X, int16_t Y, uint8_t AFlags = 0) { return TMapCell::Create(X, Y, AFlags); }

struct TDocumentState {
    std::string Project;
    std::unique_ptr<TTileset> Tileset;
};

class MapToolUndoTest : public TMapToolFixture {
protected:
    MapToolUndoTest()
    {
        // Every tile of terrain set 0, painted terrains and vertices, a seed and export settings
        // of its own, so an undo that dropped any of them would show.
        Docs.Prepare([](TTileset& ATileset) {
            test::AddEveryCombination(ATileset, 0, 2);
            TTileMap& map = ATileset.Map();
            map.Resize(12, 8);
            map.SetSeed(77);
            for (int32_t x = 0; x < 12; ++x) {
                map.SetCell(x, 2, Tile(static_cast<int16_t>(x % 4), 1, static_cast<uint8_t>(x % 3)));
                map.SetCellTerrain(x, 2, x % 2);
            }
            map.SetCell(3, 5, Tile(2, 2, 4));
            map.SetVertexTerrain(4, 4, 1);
            map.SetVertexTerrain(0, 0, 0);
            ATileset.GodotExport.Folder = "/tmp/mappa";
            ATileset.GodotExport.Name = "livello";
            ATileset.GodotExport.Scale = 2;
        });
        TMapPattern pattern;
        pattern.Width = 2;
        pattern.Height = 1;
        pattern.Cells = {Tile(1, 0, 1), Tile(2, 1)};
        Map.SetBrush(pattern);
        Context.SetTerrainSet(0);
        Context.SetTerrain(1);
    }

    TDocumentState State() const
    {
        return {TProjectSerializer::SaveToText(Docs.Document, ""), Docs.Document.Tileset()->Clone()};
    }

    void ExpectState(const TDocumentState& AState, const char* AWhen) const
    {
        SCOPED_TRACE(AWhen);
        EXPECT_TRUE(TProjectSerializer::SaveToText(Docs.Document, "") == AState.Project);
        EXPECT_TRUE(Docs.Document.Tileset()->SameAs(AState.Tileset.get()));
    }
};

TEST_F(MapToolUndoTest, EveryToolsStrokeIsUndoneAndRedoneExactly)
{
    TMapShapeTool line(Context, Map, TMapShapeKind::Line);
    TMapShapeTool rect(Context, Map, TMapShapeKind::Rectangle);
    TMapBrushTool brush(Context, Map);
    TMapBucketTool bucket(Context, Map);
    TMapTerrainTool terrain(Context, Map);
    Option(bucket, "contiguous")->SetAsBoolean(false);
    const struct {
        const char* name;
        std::function<void()> stroke;
    } cases[] = {
        {"line", [&] { Drag(line, {{0, 0}, {9, 6}, {11, 3}}); }},
        {"rectangle", [&] { Drag(rect, {{1, 1}, {6, 6}, {4, 3}}); }},
        {"erasing rectangle", [&] { Drag(rect, {{2, 1}, {5, 3}}, TPointerButton::Secondary); }},
        {"brush stroke", [&] { Drag(brush, {{0, 1}, {6, 3}, {10, 2}}); }},
        {"bucket fill", [&] { Drag(bucket, {{0, 0}}); }},
        {"erasing bucket", [&] { Drag(bucket, {{1, 2}}, TPointerButton::Secondary); }},
        {"terrain stroke", [&] { Drag(terrain, {{1, 1}, {5, 1}, {5, 5}}); }},
        {"erasing terrain stroke", [&] { Drag(terrain, {{0, 2}, {6, 2}}, TPointerButton::Secondary); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TDocumentState before = State();
        const int32_t steps = Steps();
        c.stroke();
        ASSERT_EQ(Steps(), steps + 1);
        const TDocumentState after = State();
        EXPECT_FALSE(after.Tileset->Map().SameAs(&before.Tileset->Map()));
        Docs.History.Undo();
        ExpectState(before, "undone");
        Docs.History.Redo();
        ExpectState(after, "redone");
        Docs.History.Undo();
        ExpectState(before, "undone again");
        Docs.History.Redo();
    }
}

// A one-cell stroke costs the history as much on the largest map as on a small one, so with the
// default budget two hundred of them on a 256 x 256 map all stay, and undo and redo walk them
// exactly.
TEST_F(MapToolUndoTest, OneCellStrokesCostTheSameOnAnyMapAndTwoHundredStayOnTheLargest)
{
    Docs.History.SetMemoryLimit(int64_t{TPreferences().UndoMemoryMB} << 20);
    TMapBrushTool brush(Context, Map);
    int64_t smallMapCost = 0;
    for (const int32_t side : {16, TTileMap::kMaxSide}) {
        SCOPED_TRACE(side);
        Docs.History.Clear();
        PrepareMap([side](TTileMap& AMap) {
            AMap.Resize(side, side);
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x) AMap.SetCell(x, y, Tile(static_cast<int16_t>((x + y) % 4), 0));
        });
        const std::vector<TMapCell> start = DocMap().CellData();
        constexpr int32_t kStrokes = 200;
        for (int32_t i = 0; i < kStrokes; ++i) {
            // A cell met again (every 16 strokes on the small map) gets the next tile.
            Map.SetBrush(TMapPattern::Single(Tile(static_cast<int16_t>((i / 16) % 4), 2)));
            Drag(brush, {{(i * 7) % side, (i * 3) % side}});
            if (i != 0) continue;
            if (side == 16) smallMapCost = Docs.History.MemoryUsed();
            else EXPECT_EQ(Docs.History.MemoryUsed(), smallMapCost);
        }
        const std::vector<TMapCell> painted = DocMap().CellData();
        ASSERT_EQ(Steps(), kStrokes);
        for (int32_t i = 0; i < kStrokes; ++i) Docs.History.Undo();
        EXPECT_EQ(DocMap().CellData(), start);
        for (int32_t i = 0; i < kStrokes; ++i) Docs.History.Redo();
        EXPECT_EQ(DocMap().CellData(), painted);
    }
}

TEST_F(MapToolUndoTest, AnEditOfTheExportSettingsAloneIsOneStep)
{
    TTilesetOps ops(Docs.Document, Docs.History);
    const TDocumentState before = State();
    EXPECT_TRUE(ops.Edit("Impostazioni", [](TTileset& ATileset) {
        ATileset.GodotExport.Folder = "/tmp/altrove";
        ATileset.GodotExport.Occluders = TOccluderSource::Alpha;
        ATileset.GodotExport.OccluderTolerance = 2;
    }));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Docs.Document.Tileset()->GodotExport.Folder, "/tmp/altrove");
    const TDocumentState after = State();
    EXPECT_NE(after.Project, before.Project);
    Docs.History.Undo();
    ExpectState(before, "undone");
    EXPECT_EQ(Docs.Document.Tileset()->GodotExport.Occluders, TOccluderSource::None);
    Docs.History.Redo();
    ExpectState(after, "redone");
    // Setting the same values again is no edit.
    EXPECT_FALSE(ops.Edit("Impostazioni", [](TTileset& ATileset) { ATileset.GodotExport.Folder = "/tmp/altrove"; }));
    EXPECT_EQ(Steps(), 1);
}

} // namespace
} // namespace qm
