#include <gtest/gtest.h>

#include "DataToolTestUtils.h"
#include "model/ULocalization.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolTileProps.h"

using namespace qm;
using namespace qm::test;

namespace {

constexpr auto Secondary = TPointerButton::Secondary;

// The centre pixel of sheet cell (column, row).
TPoint CellPixel(int32_t AColumn, int32_t ARow) { return {AColumn * 16 + 8, ARow * 16 + 8}; }

enum TWhat { Probability, Data, Collisions, Animation, All };

class TilePropsTool : public ::testing::Test, public TTilesetDocFixture {
protected:
    TilePropsTool()
    {
        Context.SetDocument(&Document);
        // Source (0, 1): every property set, plus terrain that must never travel.
        Prepare([](TTileset& t) {
            auto& source = t.EnsureTile(0, 1);
            source.TerrainSet = 0;
            source.Terrain = 1;
            source.Probability = 0.25;
            source.Data = {"true", "7"};
            source.Collisions = {{0, {{0, 0}, {4, 0}, {4, 4}}}};
            source.SetFrames(6, 50);
            source.Durations = {10, 20, 30, 40, 50, 60};
            // Target (2, 0): its own terrain and different properties.
            auto& target = t.EnsureTile(2, 0);
            target.TerrainSet = 2;
            target.Terrain = 0;
            target.Bits[0] = 0;
            target.Probability = 3;
            target.Collisions = {{1, {{1, 1}, {2, 1}, {2, 2}}}};
        });
        PickSource(0, 1);
    }

    void PickSource(int32_t AColumn, int32_t ARow)
    {
        const TPoint p = CellPixel(AColumn, ARow);
        Tool.PointerDown(Ptr(p.X, p.Y, Secondary));
        Tool.PointerUp(Ptr(p.X, p.Y, Secondary));
    }
    void Paint(TWhat AWhat, std::initializer_list<TPoint> ACells)
    {
        Tool.GetOptions()[0]->SetValue(AWhat);
        std::vector<TPoint> path;
        for (const TPoint& cell : ACells) path.push_back(CellPixel(cell.X, cell.Y));
        Tool.PointerDown(Ptr(path[0].X, path[0].Y));
        for (size_t i = 1; i < path.size(); ++i) Tool.PointerMove(Ptr(path[i].X, path[i].Y));
        Tool.PointerUp(Ptr(path.back().X, path.back().Y));
    }

    TToolContext Context{&History};
    TTilePropsTool Tool{Context};
};

} // namespace

TEST_F(TilePropsTool, EachChoiceCopiesItsProperties)
{
    const struct {
        TWhat What;
        double Probability;
        std::vector<std::string> Data;
        size_t Collisions;
        int32_t Frames;
    } cases[] = {
        {Probability, 0.25, {}, 1, 1},
        {Data, 3, {"true", "7"}, 1, 1},
        {Collisions, 3, {}, 1, 1},
        {Animation, 3, {}, 1, 2},
        {All, 0.25, {"true", "7"}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.What));
        Paint(c.What, {{2, 0}});
        const TTileInfo& target = *Tileset().Tile(2, 0);
        EXPECT_EQ(target.Probability, c.Probability);
        EXPECT_EQ(target.Data, c.Data);
        ASSERT_EQ(target.Collisions.size(), c.Collisions);
        EXPECT_EQ(target.Collisions[0].Layer, c.What >= Collisions && c.What != Animation ? 0 : 1);
        // Two columns before the right edge: only two of the six frames fit.
        EXPECT_EQ(target.Frames, c.Frames);
        if (c.Frames == 2) {
            EXPECT_EQ(target.Durations, (std::vector<int32_t>{10, 20}));
        }
        // Terrain and peering bits never travel.
        EXPECT_EQ(target.TerrainSet, 2);
        EXPECT_EQ(target.Terrain, 0);
        EXPECT_EQ(target.Bits[0], 0);
        EXPECT_EQ(History.UndoDescription(), Translate("Pennello delle proprietà"));
        History.Undo();
    }
    EXPECT_EQ(UndoSteps(History), 0);
}

TEST_F(TilePropsTool, ADragCopiesOncePerCellAndSkipsTheSource)
{
    TContextLog log(Context);
    Tool.GetOptions()[0]->SetValue(Probability);
    const TPoint a = CellPixel(1, 0);
    const TPoint b = CellPixel(3, 2);
    const TPoint source = CellPixel(0, 1);
    Tool.PointerDown(Ptr(a.X, a.Y));
    Tool.PointerMove(Ptr(a.X + 3, a.Y));  // the same cell again
    Tool.PointerMove(Ptr(source.X, source.Y));
    Tool.PointerMove(Ptr(b.X, b.Y));
    EXPECT_EQ(log.Count(TToolContextEventKind::Overlay), 2);  // one preview per handled cell
    ASSERT_NE(Context.PreviewTileset(), nullptr);
    EXPECT_EQ(Context.PreviewTileset()->Tile(3, 2)->Probability, 0.25);
    EXPECT_EQ(Tileset().Tile(3, 2), nullptr);
    Tool.PointerUp(Ptr(b.X, b.Y));
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    EXPECT_EQ(Tileset().Tile(1, 0)->Probability, 0.25);
    EXPECT_EQ(Tileset().Tile(3, 2)->Probability, 0.25);
    EXPECT_EQ(Tileset().Tile(0, 1)->Frames, 6);
    EXPECT_EQ(UndoSteps(History), 1);
}

TEST_F(TilePropsTool, AnEmptySourceResetsAndDefaultTargetsLoseTheirEntries)
{
    PickSource(3, 0);
    Paint(Collisions, {{2, 0}, {0, 1}});
    EXPECT_TRUE(Tileset().Tile(2, 0)->Collisions.empty());
    EXPECT_TRUE(Tileset().Tile(0, 1)->Collisions.empty());
    Prepare([](TTileset& t) {
        auto& plain = t.EnsureTile(1, 2);
        plain.Collisions = {{0, {{0, 0}, {1, 0}, {1, 1}}}};
    });
    Paint(All, {{1, 2}});
    EXPECT_EQ(Tileset().Tile(1, 2), nullptr);
    // Values the targets already have: no step.
    History.Clear();
    Paint(Collisions, {{2, 0}, {1, 2}});
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(TilePropsTool, SourcesAndRefusals)
{
    TContextLog log(Context);
    TTilePropsTool fresh(Context);
    EXPECT_EQ(fresh.Source(), (TPoint{-1, -1}));
    const TPoint p = CellPixel(1, 1);
    fresh.PointerDown(Ptr(p.X, p.Y));
    fresh.PointerUp(Ptr(p.X, p.Y));
    EXPECT_EQ(log.LastStatus(), Translate("Tasto destro su una tile per sceglierla come sorgente"));
    fresh.PointerDown(Ptr(p.X, p.Y, Secondary));
    EXPECT_EQ(log.LastStatus(), TranslateFmt("Sorgente delle proprietà: tile %d, %d", 1, 1));
    EXPECT_EQ(fresh.Source(), (TPoint{1, 1}));
    fresh.PointerDown(Ptr(-5, 3, Secondary));  // outside every cell: the source stays
    EXPECT_EQ(fresh.Source(), (TPoint{1, 1}));
    fresh.SetSource({4, 0});  // beyond the sheet's columns
    fresh.PointerDown(Ptr(p.X, p.Y));
    EXPECT_EQ(log.LastStatus(), Translate("Tasto destro su una tile per sceglierla come sorgente"));

    TSpriteDocument plain(TDocumentKind::Static, 16, 16);
    Context.SetDocument(&plain);
    Tool.PointerDown(Ptr(3, 3));
    EXPECT_EQ(log.LastStatus(), Translate("Le proprietà delle tile si copiano nei documenti tileset"));
    Context.SetDocument(&Document);
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(TilePropsTool, CancelDropsTheDrag)
{
    const TPoint a = CellPixel(1, 0);
    Tool.PointerDown(Ptr(a.X, a.Y));
    EXPECT_NE(Context.PreviewTileset(), nullptr);
    Tool.Cancel();
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    Tool.PointerUp(Ptr(a.X, a.Y));
    EXPECT_EQ(Tileset().Tile(1, 0), nullptr);
    EXPECT_FALSE(History.CanUndo());
}

// Copied frames hide the cells to a tile's right: where the test map shows them or they have
// properties of their own, the drag is kept only on a yes to the tile panel's own question.
TEST_F(TilePropsTool, FramesThatHideCellsInUseAreAskedAbout)
{
    Prepare([](TTileset& t) {
        t.RemoveTile(2, 0);
        t.Map().SetCell(4, 4, TMapCell::Create(2, 0, 0));
        t.EnsureTile(3, 0).Probability = 2;
        t.EnsureTile(2, 2).Probability = 3;
    });
    std::vector<std::string> asked;
    bool answer = false;
    Context.SetQuestion([&](const std::string& ATitle, const std::string& AText) {
        EXPECT_EQ(ATitle, Translate("Frame dell'animazione"));
        asked.push_back(AText);
        return answer;
    });
    Paint(Animation, {{1, 0}});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], FramesSwallowQuestion(Document, {TFramesGrowth{{1, 0}, 3}}));
    EXPECT_EQ(asked[0], "Con 3 frame la tile 1, 0 copre le tile alla sua destra fino alla colonna 3, che diventano suoi "
                        "frame e non saranno più tile: 2, 0 (1 cella della mappa di prova); 3, 0 (proprietà). Continuare?");
    EXPECT_EQ(Tileset().Tile(1, 0), nullptr);
    EXPECT_EQ(Context.PreviewTileset(), nullptr);
    EXPECT_FALSE(History.CanUndo());

    // Two tiles each covering something: one question naming what both cover.
    asked.clear();
    answer = true;
    Paint(Animation, {{1, 0}, {1, 2}});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Con l'animazione copiata 2 tile coprono le tile alla loro destra, che diventano loro frame e non "
                        "saranno più tile: 2, 0 (1 cella della mappa di prova); 3, 0 (proprietà); 2, 2 (proprietà). Continuare?");
    EXPECT_EQ(Tileset().Tile(1, 0)->Frames, 3);
    EXPECT_EQ(Tileset().Tile(1, 2)->Frames, 3);
    EXPECT_EQ(UndoSteps(History), 1);

    // Frames over free cells, and copies that add no frames, ask nothing.
    asked.clear();
    History.Undo();
    Paint(Animation, {{2, 2}});
    Paint(Probability, {{1, 0}});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(UndoSteps(History), 2);
}

// A later frame of an animated tile shows its tile's picture, and exports and the autotiler read
// no record there: the brush writes none and the status line says why, in the same drag as a
// tile it does write; a frame made by the drag itself is passed over the same way.
TEST_F(TilePropsTool, AFrameOfAnAnimatedTileTakesNoPropertiesAndTheStatusSaysWhy)
{
    TContextLog log(Context);
    Prepare([](TTileset& t) { t.EnsureTile(0, 0).SetFrames(3, 100); });
    Paint(Probability, {{2, 0}, {3, 0}});
    EXPECT_EQ(log.LastStatus(), "La cella 2, 0 è il frame 3 della tile animata 0, 0: un frame non ha proprietà proprie");
    EXPECT_EQ(Tileset().Tile(2, 0)->Probability, 3);
    EXPECT_EQ(Tileset().Tile(3, 0)->Probability, 0.25);
    EXPECT_EQ(UndoSteps(History), 1);

    Paint(Animation, {{0, 2}, {1, 2}});
    EXPECT_EQ(log.LastStatus(), "La cella 1, 2 è il frame 2 della tile animata 0, 2: un frame non ha proprietà proprie");
    EXPECT_EQ(Tileset().Tile(0, 2)->Frames, 4);
    EXPECT_EQ(Tileset().Tile(1, 2), nullptr);
}
