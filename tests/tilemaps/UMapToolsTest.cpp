/*
 * Tests for the shape, bucket, picker, select and terrain map tools, and for the registry that
 * lists all eight map tools. Each tool works on the fixture's map through the shared map context.
 * A drag or click builds a working copy that is committed as one undo step, and the secondary
 * button erases. Picker and select only change the context's brush, pick rectangle or selection,
 * with select's clearing key making the one edit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/ULocalization.h"
#include "tilegen/TerrainTestTilesets.h"
#include "tilegen/UMapTerrain.h"
#include "tilemaps/MapToolFixture.h"
#include "tilemaps/UMapTools.h"
#include "tools/UToolRegistry.h"

namespace qm {
namespace {

using test::TMapToolFixture;

TMapCell Tile(int16_t X, int16_t Y, uint8_t AFlags = 0) { return TMapCell::Create(X, Y, AFlags); }

// A 2 by 2 pattern with four distinct tiles, so the anchor cell and the wrap are visible in the
// results.
TMapPattern Checker()
{
    TMapPattern pattern;
    pattern.Width = 2;
    pattern.Height = 2;
    pattern.Cells = {Tile(0, 0), Tile(1, 0), Tile(0, 1), Tile(1, 1)};
    return pattern;
}

// Option ids in the order the tool lists them.
std::vector<std::string> OptionIds(const ITool& ATool)
{
    std::vector<std::string> ids;
    for (const auto& option : ATool.GetOptions()) ids.push_back(option->Id());
    return ids;
}

using MapShapeToolTest = TMapToolFixture;

TEST_F(MapShapeToolTest, ARectangleIsFilledAndLaidFromThePress)
{
    TMapShapeTool rect(Context, Map, TMapShapeKind::Rectangle);
    EXPECT_EQ(rect.GetId(), "map-rect");
    EXPECT_EQ(OptionIds(rect), (std::vector<std::string>{"random", "scatter"}));
    Map.SetBrush(Checker());
    // The rectangle spans the press (5,5) to the last point (2,3), that is columns 2 to 5 and rows
    // 3 to 5. The pattern stays anchored at the press, so column x takes (x - 5) mod 2, which
    // equals (x + 1) % 2.
    Drag(rect, {{5, 5}, {9, 9}, {2, 3}});
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 5;
            const TMapCell expected = inside ? Tile(static_cast<int16_t>((x + 1) % 2), static_cast<int16_t>((y + 1) % 2))
                                             : TMapCell::Empty();
            EXPECT_EQ(DocMap().GetCell(x, y), expected) << x << "," << y;
        }
    // Cells covered only by the intermediate rectangle toward (9,9) are restored.
    EXPECT_TRUE(DocMap().GetCell(9, 9).IsEmpty());
    EXPECT_EQ(Docs.History.UndoDescription(), Translate("Rettangolo della mappa"));
    EXPECT_EQ(Steps(), 1);

    // The secondary button erases the rectangle.
    Drag(rect, {{2, 3}, {3, 3}}, TPointerButton::Secondary);
    EXPECT_TRUE(DocMap().GetCell(2, 3).IsEmpty());
    EXPECT_EQ(DocMap().GetCell(4, 3), Tile(1, 0));
}

TEST_F(MapShapeToolTest, ALineDraggedBackShrinksAndRestoresTheCellsItLeaves)
{
    TMapShapeTool line(Context, Map, TMapShapeKind::Line);
    EXPECT_EQ(line.GetId(), "map-line");
    PrepareMap([](TTileMap& AMap) { AMap.SetCell(4, 1, Tile(3, 2)); });
    Map.SetBrush(TMapPattern::Single(Tile(1, 1)));
    // The line is rebuilt from the press on each move, so the cells it leaves get their document
    // contents back.
    line.PointerDown(At(0, 1));
    line.PointerMove(At(6, 1));
    EXPECT_EQ(Map.Working()->GetCell(4, 1), Tile(1, 1));
    line.PointerMove(At(2, 1));
    // (4,1) returns to its earlier tile and (5,1) to empty once the line stops at column 2.
    EXPECT_EQ(Map.Working()->GetCell(4, 1), Tile(3, 2));
    EXPECT_TRUE(Map.Working()->GetCell(5, 1).IsEmpty());
    line.PointerUp(At(2, 1));
    for (int32_t x = 0; x <= 2; ++x) EXPECT_EQ(DocMap().GetCell(x, 1), Tile(1, 1));
    EXPECT_TRUE(DocMap().GetCell(3, 1).IsEmpty());
    EXPECT_EQ(Docs.History.UndoDescription(), Translate("Linea della mappa"));
}

using MapBucketToolTest = TMapToolFixture;

TEST_F(MapBucketToolTest, FillsTheRegionWithTheBrushOrEmptiesIt)
{
    TMapBucketTool bucket(Context, Map);
    // Contiguous is on by default.
    EXPECT_EQ(OptionIds(bucket), (std::vector<std::string>{"contiguous", "random", "scatter"}));
    EXPECT_TRUE(Option(bucket, "contiguous")->AsBoolean());
    // A 6 by 3 map split by a column of (3,0) tiles at x = 2, plus (3,0) with flag 1 at (5,0).
    PrepareMap([](TTileMap& AMap) {
        AMap.Resize(6, 3);
        for (int32_t y = 0; y < 3; ++y) AMap.SetCell(2, y, Tile(3, 0));
        AMap.SetCell(5, 0, Tile(3, 0, 1));
    });
    Map.SetBrush(Checker());
    bucket.PointerDown(At(1, 1));
    bucket.PointerUp(At(1, 1));
    // The fill is anchored at the click (1,1): (0,1) is one column left and wraps to pattern
    // column 1, giving (1,0), and (0,0) gives (1,1).
    EXPECT_EQ(DocMap().GetCell(1, 1), Tile(0, 0));
    EXPECT_EQ(DocMap().GetCell(0, 1), Tile(1, 0));
    EXPECT_EQ(DocMap().GetCell(0, 0), Tile(1, 1));
    // The wall at column 2 stops the fill, so (3,0) stays empty.
    EXPECT_TRUE(DocMap().GetCell(3, 0).IsEmpty());
    EXPECT_EQ(Docs.History.UndoDescription(), Translate("Secchiello della mappa"));
    Docs.History.Undo();

    // Not contiguous: every empty cell of the map.
    Option(bucket, "contiguous")->SetAsBoolean(false);
    Map.SetBrush(TMapPattern::Single(Tile(1, 2)));
    // Non-contiguous fill reaches every cell equal to the clicked empty one, on both sides of the
    // wall.
    bucket.PointerDown(At(0, 0));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            if (x != 2 && !(x == 5 && y == 0)) {
                EXPECT_EQ(DocMap().GetCell(x, y), Tile(1, 2)) << x << "," << y;
            }

    // The secondary button empties every cell equal to the clicked one, flags included.
    bucket.PointerDown(At(2, 2, TPointerButton::Secondary));
    for (int32_t y = 0; y < 3; ++y) EXPECT_TRUE(DocMap().GetCell(2, y).IsEmpty());
    EXPECT_EQ(DocMap().GetCell(5, 0), Tile(3, 0, 1));
    // The first fill was undone, so the second fill and this erase make the two steps.
    EXPECT_EQ(Steps(), 2);
    // A click outside the map fills nothing and leaves no step.
    bucket.PointerDown(At(-3, 1));
    EXPECT_EQ(Steps(), 2);
}

using MapPickerToolTest = TMapToolFixture;

TEST_F(MapPickerToolTest, APickedRectangleBecomesTheBrush)
{
    TMapPickerTool picker(Context, Map);
    EXPECT_TRUE(picker.GetOptions().empty());
    std::string requested;
    Map.SetOnRequestTool([&](const std::string& AId) { requested = AId; });
    PrepareMap([](TTileMap& AMap) {
        AMap.SetCell(30, 22, Tile(1, 1));
        AMap.SetCell(31, 23, Tile(2, 2, 3));
    });
    // Pressing starts a one-cell half-open pick rectangle.
    picker.PointerDown(At(30, 22));
    EXPECT_EQ(Map.PickRect(), (TRect{30, 22, 31, 23}));
    picker.PointerMove(At(35, 30));
    EXPECT_EQ(Map.PickRect(), (TRect{30, 22, 36, 31}));
    // On release the rectangle is clipped to the 32 by 24 map, leaving columns 30 to 31 and rows
    // 22 to 23 as the 2 by 2 brush, and the brush tool is requested.
    picker.PointerUp(At(35, 30));
    EXPECT_TRUE(Map.PickRect().IsEmpty());
    EXPECT_EQ(Map.Brush().Width, 2);
    EXPECT_EQ(Map.Brush().Height, 2);
    EXPECT_EQ(Map.Brush().Cells, (std::vector<TMapCell>{Tile(1, 1), TMapCell::Empty(), TMapCell::Empty(), Tile(2, 2, 3)}));
    EXPECT_EQ(requested, "map-brush");
    ASSERT_FALSE(Statuses.empty());
    EXPECT_EQ(Statuses.back(), TranslateFmt("Pennello: %d × %d celle", 2, 2));

    // Entirely outside: the brush stays and so does the tool.
    requested.clear();
    // A pick wholly outside the map changes neither brush nor tool.
    picker.PointerDown(At(-5, -5));
    picker.PointerUp(At(-2, -1));
    EXPECT_EQ(Map.Brush().Width, 2);
    EXPECT_TRUE(requested.empty());

    picker.PointerDown(At(1, 1));
    // Cancel clears the pick, so the later release has nothing to apply.
    picker.Cancel();
    EXPECT_TRUE(Map.PickRect().IsEmpty());
    picker.PointerUp(At(1, 1));
    EXPECT_EQ(Map.Brush().Width, 2);
}

using MapSelectToolTest = TMapToolFixture;

TEST_F(MapSelectToolTest, SelectsClipsAndClears)
{
    TMapSelectTool select(Context, Map);
    // Escape is handled only when there is a selection to clear.
    EXPECT_FALSE(select.KeyDown(ToolKeys::Escape, {}));
    select.PointerDown(At(29, 20));
    select.PointerMove(At(40, 30));
    // While dragging the selection is not clipped; the release clips it to the map.
    EXPECT_EQ(Map.Selection(), (TRect{29, 20, 41, 31}));
    select.PointerUp(At(40, 30));
    EXPECT_EQ(Map.Selection(), (TRect{29, 20, 32, 24}));
    EXPECT_TRUE(select.KeyDown(ToolKeys::Escape, {}));
    EXPECT_TRUE(Map.Selection().IsEmpty());
    // Key 46 is not handled while nothing is selected.
    EXPECT_FALSE(select.KeyDown(46, {}));

    PrepareMap([](TTileMap& AMap) {
        for (int32_t x = 0; x < 4; ++x) {
            AMap.SetCell(x, 0, Tile(1, 1));
            AMap.SetCellTerrain(x, 0, 0);
        }
        AMap.SetVertexTerrain(1, 0, 256);
    });
    Drag(select, {{1, 0}, {2, 0}});
    EXPECT_FALSE(select.KeyDown(ToolKeys::Enter, {}));
    // Key 46 empties the selected cells and their cell terrains; vertex terrains and cells outside
    // are kept, as one step.
    EXPECT_TRUE(select.KeyDown(46, {}));
    EXPECT_EQ(DocMap().GetCell(0, 0), Tile(1, 1));
    EXPECT_TRUE(DocMap().GetCell(1, 0).IsEmpty());
    EXPECT_TRUE(DocMap().GetCell(2, 0).IsEmpty());
    EXPECT_EQ(DocMap().GetCellTerrain(2, 0), -1);
    EXPECT_EQ(DocMap().GetCellTerrain(3, 0), 0);
    EXPECT_EQ(DocMap().GetVertexTerrain(1, 0), 256);
    EXPECT_EQ(Docs.History.UndoDescription(), Translate("Svuota la selezione della mappa"));
    EXPECT_EQ(Steps(), 1);

    // Clearing cells that are already empty, or with no selection, adds no step.
    ClearMapSelection(Map, "Taglia");  // the cells are empty already
    EXPECT_EQ(Steps(), 1);
    Map.SetSelection({});
    ClearMapSelection(Map, "Taglia");
    EXPECT_EQ(Steps(), 1);
}

class MapTerrainToolTest : public TMapToolFixture {
protected:
    MapTerrainToolTest()
    {
        // Set 0 (corners and sides, Erba and Terra) and set 1 (corners, Acqua) get every tile.
        Docs.Prepare([](TTileset& ATileset) {
            test::AddEveryCombination(ATileset, 0, 2);
            test::AddEveryCombination(ATileset, 1, 1, 20);
        });
    }
    TMapTerrainTool Tool{Context, Map};
};

TEST_F(MapTerrainToolTest, WithoutATerrainNoStrokeBegins)
{
    // The single mode option offers two choices; index 1 is the path mode.
    EXPECT_EQ(OptionIds(Tool), (std::vector<std::string>{"mode"}));
    EXPECT_EQ(Option(Tool, "mode")->Choices(), (std::vector<std::string>{"Connetti", "Percorso"}));
    // With no terrain sets, validation resets the set to -1 and a press reports a status instead
    // of beginning a stroke.
    Docs.Prepare([](TTileset& ATileset) { ATileset.TerrainSets().clear(); });
    Context.ValidateTerrain();
    ASSERT_EQ(Context.TerrainSet(), -1);
    Tool.PointerDown(At(1, 1));
    EXPECT_FALSE(Map.InStroke());
    ASSERT_FALSE(Statuses.empty());
    EXPECT_EQ(Statuses.back(), Translate("Crea prima un terreno nel pannello Terreni"));
}

TEST_F(MapTerrainToolTest, AStrokePaintsEachCellOnceInTheOrderReached)
{
    Context.SetTerrainSet(0);
    Context.SetTerrain(1);
    Tool.PointerDown(At(1, 1));
    Tool.PointerMove(At(4, 1));
    // Cells already reached in this stroke are not painted again.
    Tool.PointerMove(At(2, 1));  // back over cells of the stroke: nothing new
    // The jump from (2,1) to (2,3) also reaches (2,2), checked after the release.
    Tool.PointerMove(At(2, 3));
    for (int32_t x = 1; x <= 4; ++x) EXPECT_EQ(Map.Working()->GetCellTerrain(x, 1), 1) << x;
    EXPECT_EQ(Map.Working()->GetCellTerrain(2, 3), 1);
    Tool.PointerUp(At(2, 3));
    EXPECT_EQ(DocMap().GetCellTerrain(2, 2), 1);
    // Every painted cell received a tile matching its terrain.
    const std::vector<bool> missing = MissingTileCells(DocMap(), Docs.Document.Tileset());
    EXPECT_TRUE(std::none_of(missing.begin(), missing.end(), [](bool b) { return b; }));
    EXPECT_EQ(Docs.History.UndoDescription(), Translate("Pennello di terreno"));
    EXPECT_EQ(Steps(), 1);

    // The secondary button erases.
    Drag(Tool, {{2, 1}}, TPointerButton::Secondary);
    EXPECT_EQ(DocMap().GetCellTerrain(2, 1), -1);
    EXPECT_TRUE(DocMap().GetCell(2, 1).IsEmpty());
    EXPECT_EQ(Steps(), 2);
}

TEST_F(MapTerrainToolTest, PathModeTilesTheStrokeApartFromItsSurroundings)
{
    Context.SetTerrainSet(0);
    Context.SetTerrain(0);
    Docs.Prepare([](TTileset& ATileset) {
        std::vector<TPoint> area;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 11; ++x) area.push_back({x, y});
        // Fills an 11 by 7 area with terrain 0 so the path has surroundings to stay apart from.
        PaintMapTerrain(ATileset.Map(), &ATileset, 0, 0, area, false);
    });
    TTileMap before(1, 1);
    before.Assign(DocMap());
    Option(Tool, "mode")->SetValue(1);
    Drag(Tool, {{3, 3}, {6, 3}});
    for (int32_t x = 4; x <= 5; ++x) {
        const TMapCell cell = DocMap().GetCell(x, 3);
        const TTileInfo* info = Docs.Document.Tileset()->Tile(cell.X, cell.Y);
        ASSERT_NE(info, nullptr);
        // The inner path cells take tiles with no top or bottom peering, and the cells above and
        // below keep their tiles.
        EXPECT_EQ(info->Bits[static_cast<size_t>(TPeeringBit::Top)], -1);
        EXPECT_EQ(info->Bits[static_cast<size_t>(TPeeringBit::Bottom)], -1);
    }
    EXPECT_EQ(DocMap().GetCell(4, 2), before.GetCell(4, 2));
    EXPECT_EQ(DocMap().GetCell(4, 4), before.GetCell(4, 4));
}

TEST_F(MapTerrainToolTest, CornerSetsPaintTheNearestVertices)
{
    Context.SetTerrainSet(1);
    Context.SetTerrain(0);
    // Pixel (30, 34) lies nearest to vertex (2, 2).
    Tool.PointerDown(TToolPointer::Create(30, 34, TPointerButton::Primary, {}));
    Tool.PointerUp(TToolPointer::Create(30, 34, TPointerButton::Primary, {}));
    EXPECT_EQ(DocMap().GetVertexTerrain(2, 2), 256);
    EXPECT_EQ(DocMap().GetCellTerrain(1, 1), -1);
    // The four cells sharing the vertex get tiles, while (0,0) away from it does not.
    for (const TPoint& cell : {TPoint{1, 1}, TPoint{2, 1}, TPoint{1, 2}, TPoint{2, 2}})
        EXPECT_FALSE(DocMap().GetCell(cell.X, cell.Y).IsEmpty());
    EXPECT_TRUE(DocMap().GetCell(0, 0).IsEmpty());
}

TEST_F(MapTerrainToolTest, ATerrainBeyondTheStorableRangeDropsTheStroke)
{
    // The set is given 300 terrains, more than can be stored, so terrain 280 can be chosen but not
    // painted.
    Docs.Prepare([](TTileset& ATileset) { ATileset.TerrainSets()[0]->Terrains().resize(300, TTerrain::Create("X", 0)); });
    Context.SetTerrainSet(0);
    Context.SetTerrain(280);
    ASSERT_EQ(Context.Terrain(), 280);
    Drag(Tool, {{1, 1}, {2, 1}});
    // The stroke is dropped before any preview or step, with a status giving the 256 limit.
    EXPECT_FALSE(Map.InStroke());
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    ASSERT_FALSE(Statuses.empty());
    EXPECT_EQ(Statuses.back(), TranslateFmt("Un set di terreni può avere al massimo %d terreni", 256));
    EXPECT_EQ(Steps(), 0);
}

TEST(MapToolRegistry, ListsTheEightToolsInToolboxOrder)
{
    test::TTilesetDocFixture docs;
    TToolContext context(&docs.History);
    TMapToolContext map(context);
    // Builds the registry over a fresh document and context.
    const auto registry = CreateMapToolRegistry(context, map);
    struct TRow {
        const char* Id;
        int32_t Group;
        const char* Icon;
        char16_t Shortcut;
    };
    const TRow rows[] = {{"map-brush", 0, "pencil", u'B'},       {"map-eraser", 0, "eraser", u'E'},
                         {"map-bucket", 0, "bucket", u'G'},      {"map-picker", 0, "eyedropper", u'I'},
                         {"map-line", 1, "line", u'L'},          {"map-rect", 1, "rectangle", u'R'},
                         {"map-select", 2, "select-rect", u'M'}, {"map-terrain", 3, "panel-terrains", u'T'}};
    // Eight entries in toolbox order with group, icon and shortcut; none has a flyout and none
    // writes pixels.
    ASSERT_EQ(registry->Count(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        const TToolEntry entry = registry->GetEntry(i);
        EXPECT_EQ(entry.Tool->GetId(), rows[i].Id);
        EXPECT_EQ(entry.Group, rows[i].Group);
        EXPECT_EQ(entry.IconName, rows[i].Icon);
        EXPECT_EQ(entry.Shortcut, rows[i].Shortcut);
        EXPECT_TRUE(entry.Flyout.empty());
        EXPECT_FALSE(entry.Tool->GetWritesPixels());
    }
}

} // namespace
} // namespace qm
