/*
 * Tests for brush patterns and the map tool context. Patterns repeat in both directions and can be
 * copied from any rectangle of a map. The context converts pixels to cells and vertices, notifies
 * its subscribers on every set, and runs strokes on a working copy. That copy is shown as the
 * preview tileset and committed as one undo step only when it differs from the document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ULocalization.h"
#include "tilemaps/MapToolFixture.h"
#include "tilemaps/UMapToolContext.h"

namespace qm {
namespace {

using test::TMapToolFixture;

TMapCell Tile(int16_t X, int16_t Y, uint8_t AFlags = 0) { return TMapCell::Create(X, Y, AFlags); }

TEST(TMapPattern, RepeatsInBothDirections)
{
    TMapPattern pattern;
    pattern.Width = 3;
    pattern.Height = 2;
    pattern.Cells = {Tile(0, 0), Tile(1, 0), Tile(2, 0), Tile(0, 1), Tile(1, 1), Tile(2, 1)};
    // At wraps each coordinate into the pattern, negatives included: (-4, 5) on 3 by 2 gives
    // column 2 and row 1, and (4, 3) gives column 1 and row 1.
    EXPECT_EQ(pattern.At(3, 0), Tile(0, 0));
    EXPECT_EQ(pattern.At(-1, -1), Tile(2, 1));
    EXPECT_EQ(pattern.At(-4, 5), Tile(2, 1));
    EXPECT_EQ(pattern.At(-1, 0), Tile(2, 0));
    EXPECT_EQ(pattern.At(4, 3), Tile(1, 1));
    TMapPattern empty;
    empty.Cells.clear();
    EXPECT_TRUE(empty.IsEmpty());
    // A pattern with no cells yields an empty cell at any position.
    EXPECT_TRUE(empty.At(0, 0).IsEmpty());
    EXPECT_EQ(TMapPattern::Single(Tile(3, 2, 5)).At(7, -9), Tile(3, 2, 5));
}

TEST(TMapPattern, CopiesFromTheMapWithEmptyCellsOutside)
{
    TTileMap map(3, 2);
    map.SetCell(1, 0, Tile(4, 4, 1));
    map.SetCell(2, 1, Tile(5, 5));
    // The rectangle is half-open, so 1..5 by 0..2 is 4 by 2; columns 3 and 4 lie beyond the 3-wide
    // map and come back empty.
    const TMapPattern pattern = TMapPattern::FromMap(map, {1, 0, 5, 2});
    EXPECT_EQ(pattern.Width, 4);
    EXPECT_EQ(pattern.Height, 2);
    // Cells are stored row by row: row 0 holds (1,0) to (4,0), then row 1.
    EXPECT_EQ(pattern.Cells, (std::vector<TMapCell>{Tile(4, 4, 1), TMapCell::Empty(), TMapCell::Empty(),
                                                    TMapCell::Empty(), TMapCell::Empty(), Tile(5, 5),
                                                    TMapCell::Empty(), TMapCell::Empty()}));
    // NonEmpty keeps the row-major order and drops the empty cells.
    EXPECT_EQ(pattern.NonEmpty(), (std::vector<TMapCell>{Tile(4, 4, 1), Tile(5, 5)}));
    // A rectangle of zero size still yields the single cell at its corner.
    const TMapPattern single = TMapPattern::FromMap(map, {2, 1, 2, 1});
    EXPECT_EQ(single.Width, 1);
    EXPECT_EQ(single.Height, 1);
    EXPECT_EQ(single.Cells, std::vector<TMapCell>{Tile(5, 5)});
}

using MapToolContextTest = TMapToolFixture;

TEST_F(MapToolContextTest, StartsWithTheFirstTileAsBrushAndConvertsPositions)
{
    EXPECT_TRUE(Map.Brush().SameAs(TMapPattern::Single(Tile(0, 0))));
    EXPECT_TRUE(Map.Selection().IsEmpty());
    EXPECT_TRUE(Map.PickRect().IsEmpty());
    EXPECT_EQ(Map.StrokeCount(), 0u);
    EXPECT_TRUE(Map.HasMap());
    EXPECT_EQ(Map.TileWidth(), 16);
    // CellAt floors pixel over tile width: pixel -1 lands in cell -1, and 31 and 16 both land in
    // cell 1.
    EXPECT_EQ(Map.CellAt(TToolPointer::Create(-1, -1, TPointerButton::Primary, {})), (TPoint{-1, -1}));
    EXPECT_EQ(Map.CellAt(TToolPointer::Create(31, 16, TPointerButton::Primary, {})), (TPoint{1, 1}));
    EXPECT_EQ(Map.VertexAt(TToolPointer::Create(8, 24, TPointerButton::Primary, {})), (TPoint{0, 2}));
    EXPECT_EQ(Map.VertexAt(TToolPointer::Create(25, -8, TPointerButton::Primary, {})), (TPoint{2, 0}));
    EXPECT_EQ(Map.CurrentMap(), &DocMap());

    // With no document there is no map, no stroke can begin, the stroke counter stays, and tile
    // width falls back to 1.
    Context.SetDocument(nullptr);
    EXPECT_FALSE(Map.HasMap());
    EXPECT_EQ(Map.CurrentMap(), nullptr);
    EXPECT_FALSE(Map.BeginStroke());
    EXPECT_EQ(Map.StrokeCount(), 0u);
    EXPECT_EQ(Map.TileWidth(), 1);
}

TEST_F(MapToolContextTest, NotifiesEveryEntryOnEverySet)
{
    std::vector<std::string> calls;
    int owner = 0;
    // Handlers are keyed by owner; one owner may hold several, called in subscription order.
    Map.Subscribe(&owner, [&](TMapToolContext& ASender) {
        EXPECT_EQ(&ASender, &Map);
        calls.push_back("a");
    });
    Map.Subscribe(&owner, [&](TMapToolContext&) { calls.push_back("b"); });
    // Every set notifies, even when the value is unchanged.
    Map.SetSelection({});  // unchanged value: still a notification
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    Map.SetPickRect({0, 0, 1, 1});
    Map.SetBrush(TMapPattern::Single(Tile(1, 1)));
    // Three sets times two handlers make six calls.
    EXPECT_EQ(calls.size(), 6u);
    // Unsubscribing by owner removes both handlers at once.
    Map.Unsubscribe(&owner);
    Map.SetSelection({1, 1, 2, 2});
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(Map.Selection(), (TRect{1, 1, 2, 2}));

    // A handler may unsubscribe itself while the list runs.
    int other = 0;
    int runs = 0;
    // The handler removes itself during dispatch, so it runs on the first set only.
    Map.Subscribe(&other, [&](TMapToolContext& ASender) {
        ++runs;
        ASender.Unsubscribe(&other);
    });
    Map.SetSelection({});
    Map.SetSelection({});
    EXPECT_EQ(runs, 1);

    std::string requested;
    // Sent before any handler is attached, the request has no effect here.
    Map.RequestTool("map-brush");
    Map.SetOnRequestTool([&](const std::string& AId) { requested = AId; });
    Map.RequestTool("map-brush");
    EXPECT_EQ(requested, "map-brush");
}

TEST_F(MapToolContextTest, AStrokeEditsAWorkingCopyAndCommitsOneStep)
{
    // Beginning a stroke copies the map, bumps the stroke counter, puts the working tileset on the
    // preview, and makes CurrentMap return the copy.
    ASSERT_TRUE(Map.BeginStroke());
    EXPECT_TRUE(Map.InStroke());
    EXPECT_EQ(Map.StrokeCount(), 1u);
    EXPECT_EQ(Context.PreviewTileset(), Map.WorkingTileset());
    EXPECT_EQ(Map.CurrentMap(), Map.Working());
    Map.Working()->SetCell(2, 2, Tile(1, 1));
    // Edits to the working copy leave the document untouched until the stroke ends.
    EXPECT_TRUE(DocMap().GetCell(2, 2).IsEmpty());
    // RestoreWorking resets the copy to the document's map, dropping this stroke's edits so far.
    Map.RestoreWorking();
    EXPECT_TRUE(Map.Working()->GetCell(2, 2).IsEmpty());
    Map.Working()->SetCell(3, 3, Tile(2, 1));

    // The preview is gone before the command reaches the document.
    bool previewCleared = false;
    // Records, at the tileset change, whether the preview had already been removed.
    Docs.Document.Subscribe(this, [&](TSpriteDocument&, const TDocumentChange& AChange) {
        if (AChange.Kind == TDocumentChangeKind::Tileset) previewCleared = Context.PreviewTileset() == nullptr;
    });
    // Committing a changed copy makes one step with the given description.
    Map.EndStroke(true, "Prova");
    Docs.Document.Unsubscribe(this);
    EXPECT_TRUE(previewCleared);
    EXPECT_FALSE(Map.InStroke());
    EXPECT_EQ(DocMap().GetCell(3, 3), Tile(2, 1));
    EXPECT_EQ(Docs.History.UndoDescription(), "Prova");
    EXPECT_EQ(Steps(), 1);
    Docs.History.Undo();
    EXPECT_TRUE(DocMap().GetCell(3, 3).IsEmpty());
}

TEST_F(MapToolContextTest, UnchangedOrDroppedStrokesLeaveNoStep)
{
    ASSERT_TRUE(Map.BeginStroke());
    // A commit with no change adds no step.
    Map.EndStroke(true, "Niente");
    EXPECT_EQ(Steps(), 0);

    // A new stroke drops the open one's changes.
    ASSERT_TRUE(Map.BeginStroke());
    Map.Working()->SetCell(0, 0, Tile(1, 0));
    // Beginning again drops the open stroke's edits; the count is 3 because every begin increments
    // it.
    ASSERT_TRUE(Map.BeginStroke());
    EXPECT_TRUE(Map.Working()->GetCell(0, 0).IsEmpty());
    EXPECT_EQ(Map.StrokeCount(), 3u);
    Map.EndStroke(true, "Niente");
    EXPECT_EQ(Steps(), 0);

    ASSERT_TRUE(Map.BeginStroke());
    Map.Working()->SetCell(0, 0, Tile(1, 0));
    // Ending with false discards the edits and clears the preview.
    Map.EndStroke(false, "Scartato");
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    // Ending when no stroke is open does nothing.
    Map.EndStroke(true, "fuori da un tratto");
    EXPECT_EQ(Steps(), 0);
}

TEST_F(MapToolContextTest, AContextFreedDuringAStrokeTakesItsCopyOffThePreview)
{
    {
        // A second context on the same tool context; destroying it mid-stroke removes its preview
        // and commits nothing.
        TMapToolContext other(Context);
        ASSERT_TRUE(other.BeginStroke());
        EXPECT_NE(Context.PreviewTileset(), nullptr);
    }
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    EXPECT_EQ(Steps(), 0);
}

} // namespace
} // namespace qm
