// The cells that commands writing a tile into a cell pick or are given: a later frame of an
// animated tile and a tile in use (pixels, terrain, properties, test-map cells) are never picked
// and are named, with what they hold, before they are written over; a free cell is taken unasked.

#include <gtest/gtest.h>

#include <functional>

#include "model/ULocalization.h"
#include "tilegen/TileGenTestDocs.h"
#include "tilegen/UTileCommandRules.h"
#include "tilegen/UTileGenerator.h"
#include "tilegen/UTileOps.h"
#include "tilemaps/UMapCommands.h"
#include "tools/UTilesetOps.h"

namespace qm {
namespace {

using namespace qm::test;

class TileTargetCells : public testing::Test {
protected:
    // Sides, 8 x 3 cells of 4 x 4. Row 0: a tile animated over three cells (0, 0), its frame 2
    // blank with a record left over holding the bits of a combination the pieces lack (1, 0), its
    // frame 3 drawn (2, 0), a drawn tile (3, 0), terrain bits alone (4, 0), a weight alone (5, 0),
    // a blank cell the test map shows (6, 0); (7, 0) is free. Row 1 holds the six pieces, the
    // rest is free.
    void SetUp() override
    {
        SetLanguage("it");
        Lacking = Lay(Doc);
    }

    // Lays the cells out in ADoc; the combination the pieces lack.
    static TPeeringBits Lay(TTileDoc& ADoc)
    {
        for (int32_t k = 0; k < 6; ++k) ADoc.DrawPiece(TTileTemplate::PiecesSides, k, k, 1);
        TGeneratorPlan plan;
        std::string error;
        EXPECT_TRUE(BuildGeneratorPlan(&ADoc.Tileset(), 0, 4, 4, plan, error)) << error;
        TPeeringBits lacking = EmptyPeeringBits();
        for (const TPeeringBits& target : plan.Targets) {
            bool piece = false;
            for (const TPoint& p : plan.Pieces) piece |= TileHasBits(ADoc.Tileset().Tile(p.X, p.Y), 0, TTerrainMode::Sides, target);
            if (!piece) lacking = target;
        }
        ADoc.Draw(0, 0, 1);
        ADoc.Draw(2, 0, 2);
        ADoc.Draw(3, 0, 3);
        ADoc.SetTile(1, 0, lacking);
        ADoc.Prepare([](TTileset& ATileset) {
            ATileset.EnsureTile(0, 0).SetFrames(3, 100);
            TTileInfo& terrain = ATileset.EnsureTile(4, 0);
            terrain.TerrainSet = 0;
            terrain.Terrain = 1;
            terrain.Bits[static_cast<size_t>(TPeeringBit::Top)] = 1;
            ATileset.EnsureTile(5, 0).Probability = 2;
            ATileset.Map().Resize(4, 4);
            ATileset.Map().SetCell(2, 3, TMapCell::Create(6, 0, 0));
        });
        return lacking;
    }

    // The first cell, row by row, whose pixels or record differ from those the cells are laid
    // out with.
    static TPoint FirstChangedCell(const TTileDoc& AAfter)
    {
        TTileDoc before(TTerrainMode::Sides, 4, 4, 8, 3);
        Lay(before);
        const TSheetLayout& sheet = before.Document.Sheet();
        for (int32_t r = 0; r < sheet.Rows; ++r)
            for (int32_t c = 0; c < sheet.Columns; ++c) {
                const TRect rect = sheet.CellRect(c, r);
                const TTileInfo* was = before.Tileset().Tile(c, r);
                const TTileInfo* now = AAfter.Tileset().Tile(c, r);
                const bool sameRecord = was && now ? was->SameAs(*now) : was == now;
                if (!sameRecord ||
                    !before.Document.Cel(0, 0).CopyRect(rect)->SameAs(AAfter.Document.Cel(0, 0).CopyRect(rect).get()))
                    return {c, r};
            }
        return {-1, -1};
    }

    TTileDoc Doc{TTerrainMode::Sides, 4, 4, 8, 3};
    TPeeringBits Lacking = EmptyPeeringBits();
};

// Each road that chooses the cell a tile goes to passes over every frame and tile in use and
// takes (7, 0); the cells passed over keep their pixels and records.
TEST_F(TileTargetCells, NoRoadPicksAFrameOrATileInUse)
{
    const struct {
        const char* Name;
        std::function<TPoint(TTileDoc&)> Written;
    } roads[] = {
        {"Copia trasformata: the proposed target",
         [](TTileDoc& ADoc) {
             TTileOps(ADoc.Document, ADoc.History)
                 .CopyTransformed({0, 0}, TransformedCopyTarget(ADoc.Document, {0, 0}), TTileTransform::FlipH);
             return FirstChangedCell(ADoc);
         }},
        {"Copia trasformata from a tile right of the frames",
         [](TTileDoc& ADoc) { return TransformedCopyTarget(ADoc.Document, {3, 0}); }},
        {"Crea of the coverage report: FindFreeTileCell",
         [](TTileDoc& ADoc) {
             TPoint cell{-1, -1};
             EXPECT_TRUE(FindFreeTileCell(ADoc.Document, cell));
             return cell;
         }},
        {"Tile dai pezzi",
         [](TTileDoc& ADoc) {
             EXPECT_GT(TTileOps(ADoc.Document, ADoc.History).GenerateTiles(0, false), 0);
             return FirstChangedCell(ADoc);
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        TTileDoc doc(TTerrainMode::Sides, 4, 4, 8, 3);
        Lay(doc);
        EXPECT_EQ(road.Written(doc), (TPoint{7, 0}));
    }
}

// What each cell of row 0 holds is named before a tile is written there; the free cell asks
// nothing.
TEST_F(TileTargetCells, ATargetInUseIsNamedWithWhatItHolds)
{
    const struct {
        TPoint Cell;
        const char* Question;
    } cells[] = {
        {{0, 0}, "La tile 0, 0 (pixel, proprietà) è in uso: la nuova tile la sostituisce. Continuare?"},
        {{1, 0}, "La cella 1, 0 (terreno) è il frame 2 della tile animata 0, 0: la nuova tile ne prende il posto. Continuare?"},
        {{2, 0}, "La cella 2, 0 (pixel) è il frame 3 della tile animata 0, 0: la nuova tile ne prende il posto. Continuare?"},
        {{3, 0}, "La tile 3, 0 (pixel) è in uso: la nuova tile la sostituisce. Continuare?"},
        {{4, 0}, "La tile 4, 0 (terreno) è in uso: la nuova tile la sostituisce. Continuare?"},
        {{5, 0}, "La tile 5, 0 (proprietà) è in uso: la nuova tile la sostituisce. Continuare?"},
        {{6, 0}, "La tile 6, 0 (1 cella della mappa di prova) è in uso: la nuova tile la sostituisce. Continuare?"},
        {{7, 0}, ""},
    };
    const TTileCellUses uses(Doc.Document);
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << c.Cell.X << ", " << c.Cell.Y);
        EXPECT_EQ(TileTargetQuestion(Doc.Document, c.Cell), c.Question);
        EXPECT_EQ(uses.IsFree(c.Cell), std::string(c.Question).empty());
        EXPECT_EQ(TTileOps(Doc.Document, Doc.History).CellIsFree(c.Cell.X, c.Cell.Y), uses.IsFree(c.Cell));
    }
    // A blank frame with no record is still a frame.
    Doc.Prepare([](TTileset& ATileset) { ATileset.RemoveTile(1, 0); });
    EXPECT_EQ(TileTargetQuestion(Doc.Document, {1, 0}),
              "La cella 1, 0 è il frame 2 della tile animata 0, 0: la nuova tile ne prende il posto. Continuare?");
}

// With no free cell the copy proposes the source itself, turned in place, which asks nothing and
// drops nothing: never a tile in use (which would ask) nor a frame. The proposal of every
// laid-out sheet is free or the source.
TEST_F(TileTargetCells, AFullSheetProposesTheSourceItself)
{
    TTileDoc full(TTerrainMode::Sides, 4, 4, 3, 1);
    full.Draw(0, 0, 1);
    full.Draw(2, 0, 2);
    full.Prepare([](TTileset& ATileset) { ATileset.EnsureTile(0, 0).SetFrames(2, 100); });
    EXPECT_EQ(TransformedCopyTarget(full.Document, {0, 0}), (TPoint{0, 0}));
    EXPECT_EQ(TransformedCopyTarget(full.Document, {2, 0}), (TPoint{2, 0}));
    full.Prepare([](TTileset& ATileset) { ATileset.EnsureTile(0, 0).SetFrames(3, 100); });
    EXPECT_EQ(TransformedCopyTarget(full.Document, {0, 0}), (TPoint{0, 0}));

    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 8; ++column) {
            const TPoint source{column, row};
            const TPoint target = TransformedCopyTarget(Doc.Document, source);
            EXPECT_TRUE(target == source || TileTargetQuestion(Doc.Document, target).empty()) << column << ", " << row;
        }
}

} // namespace
} // namespace qm
