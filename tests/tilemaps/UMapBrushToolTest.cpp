/*
 * Tests for the map brush and eraser tools, driven through the shared map fixture. Dragging lays
 * the brush pattern anchored at the pressed cell, and moves are joined into unbroken cell lines.
 * Scatter, random, flip and transpose options change what each cell receives. The secondary button
 * or the eraser empties cells and their terrain. Each stroke that changes the map commits exactly
 * one history step, and strokes that change nothing or are dropped commit none.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "model/ULocalization.h"
#include "tilemaps/MapToolFixture.h"
#include "tilemaps/UMapBrushTool.h"
#include "tilemaps/UMapToolBase.h"

namespace qm {
namespace {

using test::TMapToolFixture;

// Builds a cell from tile column, tile row and flag bits, so expected cells read compactly.
TMapCell Tile(int16_t X, int16_t Y, uint8_t AFlags = 0) { return TMapCell::Create(X, Y, AFlags); }

TEST(LineCells, StepsFromTheFirstCellToTheLast)
{
    // One cell per step along the longer axis, ordered from start to end: (0,0) to (3,1) visits
    // four columns and climbs one row halfway, and swapping the ends reverses the list.
    EXPECT_EQ(LineCells({0, 0}, {3, 1}), (std::vector<TPoint>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(LineCells({3, 1}, {0, 0}), (std::vector<TPoint>{{3, 1}, {2, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(LineCells({2, 2}, {2, -1}), (std::vector<TPoint>{{2, 2}, {2, 1}, {2, 0}, {2, -1}}));
    EXPECT_EQ(LineCells({-1, -1}, {1, 1}), (std::vector<TPoint>{{-1, -1}, {0, 0}, {1, 1}}));
    EXPECT_EQ(LineCells({5, 5}, {5, 5}), (std::vector<TPoint>{{5, 5}}));
    // The span is half-open, with the far edges one past the larger coordinates: (5,5) and (2,3)
    // give 2,3 to 6,6, and a single cell still spans 1 by 1.
    EXPECT_EQ(SpanRect({5, 5}, {2, 3}), (TRect{2, 3, 6, 6}));
    EXPECT_EQ(SpanRect({1, 1}, {1, 1}), (TRect{1, 1, 2, 2}));
}

// Both tools share the fixture's Context and Map, so a brush or option set on Map is seen by
// either.
class MapBrushToolTest : public TMapToolFixture {
protected:
    TMapBrushTool Brush{Context, Map};
    TMapEraserTool Eraser{Context, Map};
};

TEST_F(MapBrushToolTest, IdentityAndOptions)
{
    EXPECT_EQ(Brush.GetId(), "map-brush");
    EXPECT_EQ(Brush.GetName(), Translate("Pennello della mappa"));
    EXPECT_FALSE(Brush.GetWritesPixels());
    std::vector<std::string> ids;
    for (const auto& option : Brush.GetOptions()) ids.push_back(option->Id());
    EXPECT_EQ(ids, (std::vector<std::string>{"random", "scatter", "flip-h", "flip-v", "transpose"}));
    // Scatter runs from 0, which leaves out nothing, up to 90.
    EXPECT_EQ(Option(Brush, "scatter")->MaxValue(), 90);
    EXPECT_EQ(Option(Brush, "scatter")->Value(), 0);
    EXPECT_EQ(Eraser.GetId(), "map-eraser");
    EXPECT_EQ(Eraser.GetName(), Translate("Gomma della mappa"));
    EXPECT_TRUE(Eraser.GetOptions().empty());
}

TEST_F(MapBrushToolTest, ADragLaysThePatternFromTheFirstCell)
{
    TMapPattern pattern;
    pattern.Width = 2;
    pattern.Height = 2;
    pattern.Cells = {Tile(0, 0), Tile(1, 0), Tile(0, 1), Tile(1, 1)};
    Map.SetBrush(pattern);
    // A fast move from column 3 to 7 leaves no gap.
    Drag(Brush, {{3, 4}, {7, 4}});
    for (int32_t x = 3; x <= 7; ++x) EXPECT_EQ(DocMap().GetCell(x, 4), Tile((x - 3) % 2, 0)) << x;
    EXPECT_TRUE(DocMap().GetCell(8, 4).IsEmpty());
    EXPECT_EQ(Docs.History.UndoDescription(), Translate("Pennello della mappa"));
    // The whole drag, press to release, is a single undo step.
    EXPECT_EQ(Steps(), 1);
}

// A brush picked before its second tile became a later frame of the first, animated one lays
// the animated tile and leaves the frame's cells as they were.
TEST_F(MapBrushToolTest, ALaterAnimationFrameInTheBrushIsNotLaid)
{
    TMapPattern pattern;
    pattern.Width = 2;
    pattern.Height = 1;
    pattern.Cells = {Tile(0, 0), Tile(1, 0)};
    Map.SetBrush(pattern);
    // Tile (0,0) is made animated with two frames after the brush was picked, which turns brush
    // tile (1,0) into its second frame.
    Docs.Prepare([](TTileset& ATileset) { ATileset.EnsureTile(0, 0).SetFrames(2, 100); });
    Drag(Brush, {{3, 4}, {6, 4}});
    for (int32_t x = 3; x <= 6; ++x) {
        // Odd columns sit at even offsets from 3 and take (0,0); the others would take the frame
        // tile and stay empty.
        if (x % 2 == 1) EXPECT_EQ(DocMap().GetCell(x, 4), Tile(0, 0)) << x;
        else EXPECT_TRUE(DocMap().GetCell(x, 4).IsEmpty()) << x;
    }
}

TEST_F(MapBrushToolTest, ScatterLeavesOutCellsTheSameWayWithinAStroke)
{
    Map.SetBrush(TMapPattern::Single(Tile(2, 2)));
    // At 90 about nine cells in ten are left out.
    Option(Brush, "scatter")->SetValue(90);
    // Back-and-forth sweeps cover the whole 32 by 24 area, 768 cells.
    Brush.PointerDown(At(0, 0));
    for (int32_t y = 0; y < 24; ++y) {
        Brush.PointerMove(At(31, y));
        Brush.PointerMove(At(0, y));
    }
    TTileMap first(1, 1);
    first.Assign(*Map.Working());
    // Over the same cells again: exactly the same cells are painted.
    for (int32_t y = 23; y >= 0; --y) Brush.PointerMove(At(y % 2 ? 0 : 31, y));
    EXPECT_TRUE(Map.Working()->SameAs(&first));
    Brush.PointerUp(At(0, 0));
    int32_t painted = 0;
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 32; ++x) painted += DocMap().GetCell(x, y).IsEmpty() ? 0 : 1;
    // About 10% painted, allowing 6% to 14%, that is roughly 46 to 107 of the 768 cells.
    EXPECT_NEAR(painted / 768.0, 0.10, 0.04);
    // The next stroke scatters differently.
    PrepareMap([](TTileMap& AMap) { AMap.Clear(); });
    Brush.PointerDown(At(0, 0));
    for (int32_t y = 0; y < 24; ++y) {
        Brush.PointerMove(At(31, y));
        Brush.PointerMove(At(0, y));
    }
    // A new stroke over the same cleared map gives a different skip pattern.
    EXPECT_FALSE(Map.Working()->SameAs(&first));
    // Cancel drops the open stroke without a step.
    Brush.Cancel();
}

TEST_F(MapBrushToolTest, RandomPicksAmongTheNonEmptyBrushCells)
{
    TMapPattern pattern;
    pattern.Width = 5;
    pattern.Height = 1;
    // Brush positions 0 and 2 are empty, so random may choose only among the three tiles,
    // including the flagged one unchanged.
    pattern.Cells = {TMapCell::Empty(), Tile(1, 0), TMapCell::Empty(), Tile(2, 0, 2), Tile(3, 1)};
    Map.SetBrush(pattern);
    PrepareMap([](TTileMap& AMap) {
        // Row 0 is filled first, so a cell left unpainted would show as (0,2) and fail the check
        // below.
        for (int32_t x = 0; x < 32; ++x) AMap.SetCell(x, 0, Tile(0, 2));
    });
    Option(Brush, "random")->SetAsBoolean(true);
    Drag(Brush, {{0, 0}, {31, 0}});
    std::set<std::pair<int, int>> seen;
    for (int32_t x = 0; x < 32; ++x) {
        const TMapCell cell = DocMap().GetCell(x, 0);
        EXPECT_TRUE(cell == Tile(1, 0) || cell == Tile(2, 0, 2) || cell == Tile(3, 1)) << x;
        seen.insert({cell.X, cell.Y});
    }
    // Over 32 cells, each of the three tiles is chosen at least once.
    EXPECT_EQ(seen.size(), 3u);

    // Without random the empty brush cells do not paint: the old tiles stay under them.
    Option(Brush, "random")->SetAsBoolean(false);
    Drag(Brush, {{0, 1}, {4, 1}});
    // Offset 0 from the press falls on an empty brush cell, which paints nothing.
    EXPECT_TRUE(DocMap().GetCell(0, 1).IsEmpty());
    EXPECT_EQ(DocMap().GetCell(1, 1), Tile(1, 0));
    EXPECT_TRUE(DocMap().GetCell(2, 1).IsEmpty());
}

TEST_F(MapBrushToolTest, FlipOptionsToggleTheCellFlags)
{
    Map.SetBrush(TMapPattern::Single(Tile(1, 1, TMapCell::kFlipHorizontal)));
    Option(Brush, "flip-h")->SetAsBoolean(true);
    Drag(Brush, {{0, 0}});
    // Flip-h toggles the horizontal flag already on the brush tile, clearing it to 0.
    EXPECT_EQ(DocMap().GetCell(0, 0), Tile(1, 1, 0));
    Option(Brush, "flip-v")->SetAsBoolean(true);
    Option(Brush, "transpose")->SetAsBoolean(true);
    Drag(Brush, {{1, 0}});
    // With all three options on, the horizontal flag is toggled off and the other two are set,
    // giving 6.
    EXPECT_EQ(DocMap().GetCell(1, 0), Tile(1, 1, 6));
}

TEST_F(MapBrushToolTest, TheSecondaryButtonAndTheEraserEmptyCellsAndTheirTerrain)
{
    PrepareMap([](TTileMap& AMap) {
        for (int32_t x = 0; x < 4; ++x) {
            AMap.SetCell(x, 0, Tile(1, 1));
            AMap.SetCellTerrain(x, 0, 1);
        }
    });
    // The secondary button turns the brush into an eraser: the cell empties and its terrain
    // becomes -1, under the eraser's undo label.
    Drag(Brush, {{0, 0}}, TPointerButton::Secondary);
    EXPECT_TRUE(DocMap().GetCell(0, 0).IsEmpty());
    EXPECT_EQ(DocMap().GetCellTerrain(0, 0), -1);
    EXPECT_EQ(Docs.History.UndoDescription(), Translate("Cancella dalla mappa"));
    Drag(Eraser, {{1, 0}, {2, 0}});
    EXPECT_TRUE(DocMap().GetCell(2, 0).IsEmpty());
    EXPECT_EQ(DocMap().GetCellTerrain(1, 0), -1);
    EXPECT_EQ(Docs.History.UndoDescription(), Translate("Cancella dalla mappa"));
    // Painting over a painted terrain drops it too.
    Drag(Brush, {{3, 0}});
    // The brush still holds the default single tile (0,0).
    EXPECT_EQ(DocMap().GetCell(3, 0), Tile(0, 0));
    EXPECT_EQ(DocMap().GetCellTerrain(3, 0), -1);
    // Brush erase, eraser drag and the paint: three strokes, three steps.
    EXPECT_EQ(Steps(), 3);
}

TEST_F(MapBrushToolTest, StrokesThatChangeNothingOrAreDroppedLeaveNoStep)
{
    // Outside the map until the release.
    Brush.PointerDown(TToolPointer::Create(-20, -20, TPointerButton::Primary, {}));
    Brush.PointerMove(TToolPointer::Create(-40, 5, TPointerButton::Primary, {}));
    Brush.PointerUp(TToolPointer::Create(-40, 5, TPointerButton::Primary, {}));
    // The same tile on a cell that already holds it.
    PrepareMap([](TTileMap& AMap) { AMap.SetCell(0, 0, Tile(0, 0)); });
    Drag(Brush, {{0, 0}});
    EXPECT_EQ(Steps(), 0);

    Brush.PointerDown(At(5, 5));
    // Escape drops an open stroke and reports the key as handled; with no stroke it is not
    // handled.
    EXPECT_TRUE(Brush.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Brush.KeyDown(ToolKeys::Escape, {}));
    // After Escape, moves and release paint nothing until the next press.
    Brush.PointerMove(At(6, 5));
    Brush.PointerUp(At(6, 5));
    Brush.PointerDown(At(5, 5));
    Brush.Cancel();
    // Cancel removes the working tileset from the preview.
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    EXPECT_TRUE(DocMap().GetCell(5, 5).IsEmpty());
    EXPECT_EQ(Steps(), 0);
    EXPECT_FALSE(Brush.KeyDown(ToolKeys::Enter, {}));
}

TEST_F(MapBrushToolTest, NothingHappensOutsideATilesetDocument)
{
    TSpriteDocument plain(TDocumentKind::Static, 32, 32);
    Context.SetDocument(&plain);
    Drag(Brush, {{0, 0}, {1, 1}});
    EXPECT_FALSE(Map.InStroke());
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    EXPECT_FALSE(Docs.History.CanUndo());
    // The sprite document is local to this test, so the context is reset before it goes out of
    // scope.
    Context.SetDocument(nullptr);
}

} // namespace
} // namespace qm
