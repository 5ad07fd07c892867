/*
 * Checks the collision tool, which draws, moves and deletes collision shapes on the tiles of a
 * tileset document. The fixture connects one TToolContext to the document and builds the tool over
 * it. Click presses and releases at cell-local pixels of cell (1, 1), and Collisions returns a
 * tile's stored shapes, or an empty list when the tile has no entry. While a shape is in progress
 * it appears only in the context's preview tileset. It reaches the document as one undo step when
 * finished. Further tests cover the tool's refusals and what happens when the context switches
 * documents during a gesture.
 */
#include <gtest/gtest.h>

#include "DataToolTestUtils.h"
#include "model/ULocalization.h"
#include "tools/UToolCollision.h"

using namespace qm;
using namespace qm::test;

namespace {

constexpr auto Secondary = TPointerButton::Secondary;

// Cell (1, 1) covers the pixels (16, 16)..(31, 31).
constexpr int32_t kLeft = 16;
constexpr int32_t kTop = 16;

class CollisionTool : public ::testing::Test, public TTilesetDocFixture {
protected:
    // Context is declared before Tool and so is built first; the document is attached in the
    // constructor body, after both exist.
    CollisionTool() { Context.SetDocument(&Document); }
    // Choice 1 of the shape option is Poligono, as the choice list checked below shows.
    void UsePolygons() { Option("shape").SetValue(1); }
    TToolOption& Option(const std::string& AId) { return OptionOf(Tool, AId); }
    void Click(int32_t X, int32_t Y, TPointerButton AButton = TPointerButton::Primary)
    {
        Tool.PointerDown(Ptr(kLeft + X, kTop + Y, AButton));
        Tool.PointerUp(Ptr(kLeft + X, kTop + Y, AButton));
    }
    const std::vector<TTileCollision>& Collisions(int32_t AColumn = 1, int32_t ARow = 1) const
    {
        // The static empty vector lets the function return a reference even when the tile has no
        // entry.
        static const std::vector<TTileCollision> none;
        const TTileInfo* info = Tileset().Tile(AColumn, ARow);
        return info ? info->Collisions : none;
    }

    TToolContext Context{&History};
    TCollisionTool Tool{Context};
};

using TPoints = std::vector<TPoint>;

} // namespace

TEST_F(CollisionTool, OptionsAndIdentity)
{
    const auto& options = Tool.GetOptions();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0]->Id(), "shape");
    EXPECT_EQ(options[0]->Choices(), (std::vector<std::string>{"Rettangolo", "Poligono"}));
    EXPECT_EQ(options[1]->Id(), "layer");
    EXPECT_EQ(options[1]->MinValue(), 1);
    EXPECT_EQ(options[1]->MaxValue(), 32);
    EXPECT_EQ(Tool.GetId(), "collision");
    EXPECT_FALSE(Tool.GetWritesPixels());
}

TEST_F(CollisionTool, RectanglesCoverWholePixelsOfTheCell)
{
    const struct {
        const char* Name;
        TPoint From;
        TPoint To;  // cell-local pixels; may leave the cell
        TPoints Vertices;
    } cases[] = {
        {"dragged up and right", {2, 3}, {5, 1}, {{2, 1}, {6, 1}, {6, 4}, {2, 4}}},
        {"plain click: one pixel", {7, 7}, {7, 7}, {{7, 7}, {8, 7}, {8, 8}, {7, 8}}},
        {"clamped to the cell", {10, 12}, {40, -9}, {{10, 0}, {16, 0}, {16, 13}, {10, 13}}},
    };
    // Each case starts with a cleared history and no tile at (1, 1), so the step count and the
    // tile's creation are checked separately for each case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        History.Clear();
        Prepare([](TTileset& t) { t.RemoveTile(1, 1); });
        Tool.PointerDown(Ptr(kLeft + c.From.X, kTop + c.From.Y));
        Tool.PointerMove(Ptr(kLeft + c.To.X, kTop + c.To.Y));
        ASSERT_NE(Context.PreviewTileset(), nullptr);
        EXPECT_EQ(Context.PreviewTileset()->Tile(1, 1)->Collisions.size(), 1u);
        // During the drag only the preview holds the shape; the document tile is still absent.
        EXPECT_EQ(Tileset().Tile(1, 1), nullptr);
        Tool.PointerUp(Ptr(kLeft + c.To.X, kTop + c.To.Y));
        ASSERT_EQ(Collisions().size(), 1u);
        EXPECT_EQ(Collisions()[0].Layer, 0);
        // The corners span whole pixels. Dragging from (2, 3) to (5, 1) gives the minimum (2, 1)
        // and the maximum plus one (6, 4). In the clamped case x stops at 16 and y at 0, the edges
        // of the 16-pixel cell.
        EXPECT_EQ(Collisions()[0].Points, c.Vertices);
        EXPECT_EQ(UndoSteps(History), 1);
        EXPECT_EQ(History.UndoDescription(), Translate("Collisione"));
        EXPECT_EQ(Context.PreviewTileset(), nullptr);
    }
}

TEST_F(CollisionTool, PolygonVerticesSnapToTheNearerCornerOfTheirPixel)
{
    UsePolygons();
    Click(7, 7);
    Click(8, 8);
    Click(8, 8);  // the same vertex again is not added
    Click(15, 15);
    Click(0, 15);
    // The clicks trace as follows: (7, 7) stays (7, 7), (8, 8) becomes (9, 9), (15, 15) becomes
    // (16, 16) and (0, 15) becomes (0, 16).
    EXPECT_EQ(Tool.PolygonPoints(), (TPoints{{7, 7}, {9, 9}, {16, 16}, {0, 16}}));
    // The preview shows the polygon so far; the document waits.
    ASSERT_NE(Context.PreviewTileset(), nullptr);
    EXPECT_EQ(Context.PreviewTileset()->Tile(1, 1)->Collisions[0].Points.size(), 4u);
    EXPECT_TRUE(Collisions().empty());
    // Clicking the first vertex's pixel again closes the polygon, commits it and leaves the tool
    // idle.
    Click(7, 7);  // the first vertex closes
    EXPECT_EQ(Tool.Mode(), TCollisionMode::Idle);
    ASSERT_EQ(Collisions().size(), 1u);
    EXPECT_EQ(Collisions()[0].Points, (TPoints{{7, 7}, {9, 9}, {16, 16}, {0, 16}}));
    EXPECT_EQ(UndoSteps(History), 1);
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
}

TEST_F(CollisionTool, ShortPolygonsAndKeys)
{
    UsePolygons();
    TContextLog log(Context);
    Click(2, 2);
    EXPECT_EQ(log.LastStatus(),
              Translate("Clic per aggiungere vertici · Invio o clic sul primo vertice chiude · Esc annulla"));
    Click(12, 2);
    Click(2, 2);  // only two vertices: the first one becomes the third
    EXPECT_EQ(Tool.PolygonPoints().size(), 3u);
    // Other keys are left unhandled. Escape answers true only while a polygon is in progress.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Left, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_EQ(log.LastStatus(), "");
    EXPECT_TRUE(Tool.PolygonPoints().empty());
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Escape, {}));  // idle

    Click(2, 2);
    Click(12, 2);
    // Enter with fewer than three vertices ends the polygon but stores nothing and records no
    // step.
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));  // two vertices: nothing is added
    EXPECT_TRUE(Collisions().empty());
    EXPECT_FALSE(History.CanUndo());

    Click(2, 2);
    Click(12, 2);
    Click(12, 12);
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Collisions().size(), 1u);
    EXPECT_EQ(UndoSteps(History), 1);
}

TEST_F(CollisionTool, AClickInAnotherCellAbandonsThePolygonAndStartsAnew)
{
    UsePolygons();
    Click(2, 2);
    Click(12, 2);
    Click(12, 12);
    // Pixel (40, 3) falls in cell (2, 0), local (8, 3), which snaps to (9, 3) as above. The old
    // polygon is dropped without being committed.
    Tool.PointerDown(Ptr(40, 3));  // cell (2, 0)
    Tool.PointerUp(Ptr(40, 3));
    EXPECT_EQ(Tool.Mode(), TCollisionMode::MakingPolygon);
    EXPECT_EQ(Tool.PolygonPoints(), (TPoints{{9, 3}}));
    Tool.Cancel();
    EXPECT_EQ(Tool.Mode(), TCollisionMode::Idle);
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    // Nothing was committed, so the tileset still has no tile entries at all.
    EXPECT_TRUE(Tileset().TilePositions().empty());
}

TEST_F(CollisionTool, VertexDragsMoveOneVertexOrChangeNothing)
{
    Prepare([](TTileset& t) {
        t.EnsureTile(1, 1).Collisions = {{1, {{2, 2}, {12, 2}, {12, 12}}}, {0, {{2, 2}, {6, 2}, {6, 6}}}};
    });
    // (2, 2) is a vertex of both; the layer option picks the second collision.
    Tool.PointerDown(Ptr(kLeft + 2, kTop + 2));
    // A press on an existing vertex starts a vertex drag instead of a new rectangle.
    EXPECT_EQ(Tool.Mode(), TCollisionMode::DraggingVertex);
    Tool.PointerMove(Ptr(kLeft + 0, kTop + 0));
    EXPECT_EQ(Context.PreviewTileset()->Tile(1, 1)->Collisions[1].Points[0], (TPoint{0, 0}));
    Tool.PointerMove(Ptr(kLeft + 2, kTop + 2));
    Tool.PointerUp(Ptr(kLeft + 2, kTop + 2));  // back where it was
    // A drag that ends where it began records no step.
    EXPECT_FALSE(History.CanUndo());

    // The layer option counts from 1, so its default picks the shapes stored with Layer 0. Only
    // that shape's vertex moves.
    Drag(Tool, {{kLeft + 6, kTop + 6}, {kLeft + 9, kTop + 3}});  // vertex (6, 6) to (10, 3)
    EXPECT_EQ(Collisions()[1].Points, (TPoints{{2, 2}, {6, 2}, {10, 3}}));
    EXPECT_EQ(Collisions()[0].Points, (TPoints{{2, 2}, {12, 2}, {12, 12}}));
    EXPECT_EQ(History.UndoDescription(), Translate("Sposta il vertice"));
    EXPECT_EQ(UndoSteps(History), 1);
}

TEST_F(CollisionTool, SecondaryClicksDeleteTheLastShapeOfTheLayerUnderThePointer)
{
    Prepare([](TTileset& t) {
        t.EnsureTile(1, 1).Collisions = {{0, {{0, 0}, {8, 0}, {8, 8}, {0, 8}}},
                                         {0, {{4, 4}, {12, 4}, {12, 12}, {4, 12}}},
                                         {1, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}}};
        t.EnsureTile(2, 0).Collisions = {{0, {{0, 0}, {4, 0}, {4, 4}}}};
    });
    Click(5, 5, Secondary);  // inside both shapes of layer 0: the later one goes
    ASSERT_EQ(Collisions().size(), 2u);
    EXPECT_EQ(Collisions()[0].Points[1], (TPoint{8, 0}));
    EXPECT_EQ(Collisions()[1].Layer, 1);
    EXPECT_EQ(History.UndoDescription(), Translate("Elimina la collisione"));
    // (14, 14) lies only inside the layer-1 square. With layer 0 selected nothing is deleted and
    // no step is added.
    Click(14, 14, Secondary);  // only layer 1 there: nothing
    EXPECT_EQ(Collisions().size(), 2u);
    EXPECT_EQ(UndoSteps(History), 1);
    // A secondary press alone deletes. Removing the last shape of a tile that holds nothing else
    // removes the tile's entry.
    Tool.PointerDown(Ptr(35, 1, Secondary));  // the only shape of a plain tile: the entry goes
    EXPECT_EQ(Tileset().Tile(2, 0), nullptr);
}

TEST_F(CollisionTool, RefusalsAndClicksBesideTheCells)
{
    TContextLog log(Context);
    // Option value 3 asks for a third physics layer that this tileset lacks. Both buttons are
    // refused with the same status.
    Option("layer").SetValue(3);  // two physics layers only
    Click(3, 3);
    EXPECT_EQ(log.LastStatus(), Translate("Crea prima un livello fisico (menu Tileset)"));
    Click(3, 3, Secondary);
    EXPECT_EQ(log.LastStatus(), Translate("Crea prima un livello fisico (menu Tileset)"));
    Option("layer").SetValue(2);
    log.Clear();
    // A point outside the canvas raises no event at all, not even a status.
    Tool.PointerDown(Ptr(-1, 70));
    Tool.PointerUp(Ptr(-1, 70));
    EXPECT_TRUE(log.Events.empty());

    TSpriteDocument plain(TDocumentKind::Static, 16, 16);
    Context.SetDocument(&plain);
    Click(3, 3);
    EXPECT_EQ(log.LastStatus(), Translate("Le collisioni si disegnano nei documenti tileset"));
    Context.SetDocument(&Document);
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(CollisionTool, AShapeNeverLandsInAnotherDocument)
{
    TSpriteDocument other(TDocumentKind::Static, 64, 48);
    other.SetSheet(Document.Sheet());
    other.SetTileset(Document.Tileset());
    UsePolygons();
    Click(2, 2);
    Click(12, 2);
    Click(12, 12);
    // The tool notices the document change at its next input. Enter then drops the polygon instead
    // of committing it to the other document, and answers false.
    Context.SetDocument(&other);  // a tab switch without the tool being told
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Tool.Mode(), TCollisionMode::Idle);
    EXPECT_EQ(Context.PreviewTileset(), nullptr);

    // A click there starts a polygon of that document's own.
    UsePolygons();
    Click(2, 2);
    EXPECT_EQ(Tool.PolygonPoints(), (TPoints{{2, 2}}));
    Tool.Cancel();

    // Neither does a rectangle drag that began in the first document.
    Option("shape").SetValue(0);
    Context.SetDocument(&Document);
    Tool.PointerDown(Ptr(kLeft + 2, kTop + 2));
    Context.SetDocument(&other);
    // The rectangle began in the first document, so moving in the other shows no preview, and the
    // release commits nothing to either document.
    Tool.PointerMove(Ptr(kLeft + 8, kTop + 8));
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    Tool.PointerUp(Ptr(kLeft + 8, kTop + 8));
    EXPECT_EQ(Tool.Mode(), TCollisionMode::Idle);
    EXPECT_TRUE(other.Tileset()->TilePositions().empty());
    EXPECT_FALSE(History.CanUndo());
    Context.SetDocument(&Document);
}
