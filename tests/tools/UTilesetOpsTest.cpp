/*
 * Checks the tileset editing operations and the command that swaps whole tilesets. Each edit
 * through TTilesetOps should become exactly one undo step with a translated description. Edits
 * that change nothing, or that name a set or terrain that does not exist, should add no step. Undo
 * should bring back the earlier tileset exactly, and a failed edit should leave both document and
 * history untouched. The last tests check the helpers that list the tiles a growing animation
 * would cover as frames, and the question they build for the user.
 */
#include <gtest/gtest.h>

#include "TilesetTestDocs.h"
#include "model/ULocalization.h"
#include "tools/UTilesetOps.h"

using namespace qm;
using namespace qm::test;

namespace {

class TilesetOps : public ::testing::Test, public TTilesetDocFixture {
protected:
    // Ops is initialised as a member, after the TTilesetDocFixture base has been constructed, so
    // the Document and History it binds to already exist.
    TTilesetOps Ops{Document, History};
};

} // namespace

TEST_F(TilesetOps, AddTerrainSetAnswersItsIndexAndUndoes)
{
    // The fixture's tileset holds three terrain sets (the count goes from 3 to 4 and back), so the
    // new set takes index 3. It is created holding one terrain with the given name and colour slot
    // 0.
    EXPECT_EQ(Ops.AddTerrainSet(TTerrainMode::Sides, "Lava"), 3);
    ASSERT_EQ(Tileset().TerrainSets().size(), 4u);
    const TTerrainSet& set = *Tileset().TerrainSets()[3];
    EXPECT_EQ(set.Mode(), TTerrainMode::Sides);
    ASSERT_EQ(set.Terrains().size(), 1u);
    EXPECT_EQ(set.Terrains()[0], TTerrain::Create("Lava", 0));
    // The description goes through Translate, so the comparison holds in whichever interface
    // language is active.
    EXPECT_EQ(History.UndoDescription(), Translate("Nuovo terrain set"));
    History.Undo();
    EXPECT_EQ(Tileset().TerrainSets().size(), 3u);
}

TEST_F(TilesetOps, EditsThatChangeNothingLeaveNoUndoStep)
{
    Ops.SetTerrainSetMode(1, TTerrainMode::Corners);      // the mode it has
    // Indices past the end, or negative as below, are ignored rather than thrown. AddTerrain
    // reports the refusal by returning -1.
    Ops.SetTerrainSetMode(7, TTerrainMode::Sides);        // no such set
    Ops.EditTerrain(0, 1, "Terra", 1);                    // the same terrain
    Ops.EditTerrain(0, 5, "X", 2);                        // no such terrain
    Ops.DeleteTerrain(0, 9);
    Ops.DeleteTerrainSet(-1);
    EXPECT_EQ(Ops.AddTerrain(5, "X", 0), -1);
    EXPECT_EQ(Ops.AddTerrain(-1, "X", 0), -1);
    // An export setting the project file does not store is no change of the document.
    EXPECT_FALSE(Ops.Edit("x", [](TTileset& ATileset) { ATileset.GodotExport.NormalMap = true; }));
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(TilesetOps, TerrainEditsChangeTheDocumentOneStepEach)
{
    // AddTerrain returns the new terrain's index within its set. Set 2 holds one terrain
    // beforehand, so the answer is 1.
    EXPECT_EQ(Ops.AddTerrain(2, "", 5), 1);  // any name, the empty one too
    EXPECT_EQ(Tileset().TerrainSets()[2]->Terrains()[1], TTerrain::Create("", 5));
    Ops.EditTerrain(2, 1, "Mattoni", 6);
    EXPECT_EQ(Tileset().TerrainSets()[2]->Terrains()[1], TTerrain::Create("Mattoni", 6));
    Ops.SetTerrainSetMode(2, TTerrainMode::CornersAndSides);
    EXPECT_EQ(Tileset().TerrainSets()[2]->Mode(), TTerrainMode::CornersAndSides);
    EXPECT_EQ(History.UndoDescription(), Translate("Modalità del terrain set"));
    // Add, edit and mode change each leave their own step; consecutive edits to the same set are
    // not merged.
    EXPECT_EQ(UndoSteps(History), 3);
}

TEST_F(TilesetOps, UndoOfADeletionRestoresEveryTileExactly)
{
    Prepare([](TTileset& ATileset) {
        auto& a = ATileset.EnsureTile(0, 0);  // only terrain: compacted away by the deletion
        a.TerrainSet = 0;
        a.Terrain = 1;
        a.Bits[0] = 1;
        auto& b = ATileset.EnsureTile(1, 0);
        b.TerrainSet = 0;
        b.Terrain = 0;
        b.Bits = {1, 0, 1, -1, -1, -1, -1, 1};
        b.Probability = 0.5;
    });
    auto before = Tileset().Clone();
    // Deleting terrain 1 of set 0 clears every reference to it rather than renumbering. Tile (0,
    // 0) loses its own terrain, and in tile (1, 0) the bits that named 1 (positions 0, 2 and 7)
    // become -1, while the 0 at position 1 survives.
    Ops.DeleteTerrain(0, 1);
    EXPECT_EQ(Tileset().Tile(0, 0)->Terrain, -1);
    EXPECT_EQ(Tileset().Tile(1, 0)->Bits, (TPeeringBits{-1, 0, -1, -1, -1, -1, -1, -1}));
    History.Undo();
    // SameAs compares against the clone taken before the deletion. Undo therefore has to restore
    // the tiles' bits and terrain values, not only the terrain list.
    EXPECT_TRUE(Tileset().SameAs(before.get()));
    Ops.DeleteTerrainSet(0);  // (0, 0) keeps nothing and is compacted away
    // Removing one of three sets leaves two. Tile (1, 0) keeps its entry but its set reference
    // drops to -1.
    EXPECT_EQ(Tileset().TerrainSets().size(), 2u);
    EXPECT_EQ(Tileset().Tile(0, 0), nullptr);
    EXPECT_EQ(Tileset().Tile(1, 0)->TerrainSet, -1);
    History.Undo();
    EXPECT_TRUE(Tileset().SameAs(before.get()));
}

TEST_F(TilesetOps, NextTerrainColorTakesTheLowestFreeSlot)
{
    Prepare([](TTileset& ATileset) {
        auto& terrains = ATileset.TerrainSets()[0]->Terrains();
        terrains = {TTerrain::Create("a", 0), TTerrain::Create("b", 1), TTerrain::Create("c", 3),
                    TTerrain::Create("d", 11)};
        auto& full = ATileset.TerrainSets()[1]->Terrains();
        full.clear();
        for (int32_t i = 0; i < 9; ++i) full.push_back(TTerrain::Create("t", i % 8));
    });
    // Set 0 uses colour slots 0, 1, 3 and 11, so the lowest unused slot is 2.
    EXPECT_EQ(Ops.NextTerrainColor(0), 2);
    // Set 1 has nine terrains with slots 0..7 and then 0 again. With every slot taken, the answer
    // is the terrain count modulo 8: 9 % 8 = 1.
    EXPECT_EQ(Ops.NextTerrainColor(1), 1);  // all slots used: 9 mod 8
    // A negative index, or index 3 when only three sets exist, answers 0 instead of failing.
    EXPECT_EQ(Ops.NextTerrainColor(-1), 0);
    EXPECT_EQ(Ops.NextTerrainColor(3), 0);
}

TEST_F(TilesetOps, ADocumentThatIsNoTilesetIsRefused)
{
    TSpriteDocument plain(TDocumentKind::Static, 16, 16);
    // Construction accepts a document that is not a tileset; the refusal only comes when an
    // operation runs.
    TTilesetOps ops(plain, History);
    bool called = false;
    try {
        // The kind check happens before the lambda is called, which is why called stays false.
        ops.Edit("x", [&](TTileset&) { called = true; });
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_EQ(std::string(e.what()), Translate("Il documento non è un tileset"));
    }
    EXPECT_FALSE(called);
    // AddTerrainSet throws like Edit, while AddTerrain and NextTerrainColor return their refusal
    // values, -1 and 0.
    EXPECT_THROW(ops.AddTerrainSet(TTerrainMode::Corners, "a"), ESpriteError);
    EXPECT_EQ(ops.AddTerrain(0, "a", 0), -1);
    EXPECT_EQ(ops.NextTerrainColor(0), 0);
}

TEST_F(TilesetOps, AFailingEditLeavesDocumentAndHistoryAlone)
{
    auto before = Tileset().Clone();
    // The lambda clears the terrain sets and then throws. The exception reaches the caller, the
    // document still matches its clone, and no step is recorded.
    EXPECT_THROW(Ops.Edit("x",
                          [](TTileset& ATileset) {
                              ATileset.TerrainSets().clear();
                              throw ESpriteError("stop");
                          }),
                 ESpriteError);
    EXPECT_TRUE(Tileset().SameAs(before.get()));
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(TilesetOps, CommandInstallsBothStatesAnyNumberOfTimes)
{
    auto after = Tileset().Clone();
    after->EnsureTile(2, 1).Probability = 3;
    after->EnsureTile(0, 2).Probability = 2;
    // The command takes ownership of the after state and captures the document's current tileset
    // as its before state.
    TTilesetCommand command(Document, std::move(after), "d");
    // The size is 1024, plus the map size of each of the two held tilesets, plus 128 for each of
    // the two tiles the after state added.
    EXPECT_EQ(command.MemorySize(), 1024 + 2 * Tileset().Map().MemorySize() + 2 * 128);
    // Execute and Undo run twice, which shows that each can follow the other again without using
    // up the stored states.
    for (int i = 0; i < 2; ++i) {
        command.Execute();
        EXPECT_EQ(Tileset().Tile(2, 1)->Probability, 3);
        command.Undo();
        EXPECT_EQ(Tileset().Tile(2, 1), nullptr);
    }
    EXPECT_EQ(command.Description(), "d");
}

TEST(TilesetCommand, UndoingTheFirstTilesetMakesTheDocumentPlainAgain)
{
    TSpriteDocument document(TDocumentKind::Static, 32, 16);
    document.SetSheet(TSheetLayout::Create(16, 16, 2, 1, 0, 0));
    TTilesetCommand command(document, TTileset::Create(), "d");
    // The document has no tileset yet, so there is no before state, and the size counts only the
    // after tileset's map.
    EXPECT_EQ(command.Before(), nullptr);
    EXPECT_EQ(command.MemorySize(), 1024 + TTileset().Map().MemorySize());
    command.Execute();
    EXPECT_TRUE(document.IsTileset());
    // Undo puts back the absence of a tileset, so the document is a plain sprite again.
    command.Undo();
    EXPECT_FALSE(document.IsTileset());
}

// Frames are the cells to a tile's right: each cell they newly cover that holds pixels, terrain,
// other properties or test-map cells is named with what it holds; empty cells, cells the tile
// covers already and growths that add no frame go through unasked.
TEST_F(TilesetOps, TheFramesQuestionNamesEachCoveredTileInUseAndWhatItHolds)
{
    Document.Cel(0, 0).SetPixel(20, 5, 1);  // drawn by hand: cell (1, 0)
    Prepare([](TTileset& t) {
        t.EnsureTile(2, 0).TerrainSet = 0;  // terrain bits only
        t.Tile(2, 0)->Bits[0] = 1;
        t.EnsureTile(3, 0).Probability = 2;
        t.Map().SetCell(0, 0, TMapCell::Create(3, 0, 0));
        t.Map().SetCell(4, 2, TMapCell::Create(3, 0, 0));
        t.EnsureTile(0, 2).SetFrames(2, 100);  // already covers (1, 2)
        t.Map().SetCell(1, 1, TMapCell::Create(1, 2, 0));
    });
    Document.Cel(0, 0).SetPixel(40, 40, 1);  // cell (2, 2): past the frames asked for below
    // Tile (0, 0) growing to 4 frames covers columns 1 to 3 of row 0. Each covered cell that holds
    // something is reported with (0, 0) as its owner.
    const std::vector<TCoveredTile> covered = TilesCoveredByFrames(Document, {TFramesGrowth{{0, 0}, 4}});
    ASSERT_EQ(covered.size(), 3u);
    const struct {
        TPoint Cell;
        bool Pixels, Terrain, Properties;
        int32_t MapCells;
    } expected[] = {{{1, 0}, true, false, false, 0}, {{2, 0}, false, true, false, 0}, {{3, 0}, false, false, true, 2}};
    for (size_t i = 0; i < covered.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(covered[i].Cell, expected[i].Cell);
        EXPECT_EQ(covered[i].Owner, (TPoint{0, 0}));
        EXPECT_EQ(covered[i].Pixels, expected[i].Pixels);
        EXPECT_EQ(covered[i].Terrain, expected[i].Terrain);
        EXPECT_EQ(covered[i].Properties, expected[i].Properties);
        EXPECT_EQ(covered[i].MapCells, expected[i].MapCells);
    }
    EXPECT_EQ(FramesSwallowQuestion(Document, {TFramesGrowth{{0, 0}, 4}}),
              "Con 4 frame la tile 0, 0 copre le tile alla sua destra fino alla colonna 3, che diventano suoi frame e non "
              "saranno più tile: 1, 0 (pixel); 2, 0 (terreno); 3, 0 (proprietà, 2 celle della mappa di prova). Continuare?");
    // With 2 frames only column 1 is covered, so only (1, 0) is named.
    EXPECT_EQ(FramesSwallowQuestion(Document, {TFramesGrowth{{0, 0}, 2}}),
              "Con 2 frame la tile 0, 0 copre le tile alla sua destra fino alla colonna 1, che diventano suoi frame e non "
              "saranno più tile: 1, 0 (pixel). Continuare?");
    // Two growing tiles that cover tiles in use: counted together, each covered cell once.
    EXPECT_EQ(FramesSwallowQuestion(Document, {TFramesGrowth{{1, 0}, 2}, TFramesGrowth{{0, 0}, 3}, TFramesGrowth{{1, 2}, 2}}),
              "Con l'animazione copiata 3 tile coprono le tile alla loro destra, che diventano loro frame e non saranno "
              "più tile: 2, 0 (terreno); 1, 0 (pixel); 2, 2 (pixel). Continuare?");

    // In the combined question above, (1, 0) covers (2, 0), and (0, 0) covers (1, 0) and (2, 0)
    // again. (1, 2) covers (2, 2), where the pixel at (40, 40) lies. (2, 0) is named once, in the
    // order first met.
    const struct {
        const char* Name;
        std::vector<TFramesGrowth> Growths;
    } unasked[] = {
        {"empty cells", {TFramesGrowth{{0, 1}, 4}}},
        {"a cell the tile covers already", {TFramesGrowth{{0, 2}, 2}}},
        {"fewer frames", {TFramesGrowth{{0, 2}, 1}}},
        {"no growth", {}},
    };
    // Row 1 holds nothing in columns 1 to 4. Tile (0, 2) already spans (1, 2) with its 2 frames,
    // so asking 2 or 1 adds no cell. An empty list asks nothing. Each case gives an empty list and
    // an empty string.
    for (const auto& c : unasked) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(TilesCoveredByFrames(Document, c.Growths).empty());
        EXPECT_EQ(FramesSwallowQuestion(Document, c.Growths), "");
    }
}
