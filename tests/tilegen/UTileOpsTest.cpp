/*
 * Exercises the tileset operations of `TTileOps` on small documents whose edits go through an undo
 * history. `DrawnTiles` and `CellIsFree` decide which cells count as used. `GenerateTiles` builds
 * a plan from the drawn pieces and writes each missing terrain combination into free cells,
 * growing the sheet by whole rows when needed. `CopyTransformed` turns a tile's pixels, bits and
 * collisions, and `CollisionsFromAlpha` traces collision outlines from opaque pixels. Each
 * successful change is a single undo step with an Italian description. A refused change throws
 * `ESpriteError` with a localized message and leaves the document and history as they were.
 */
#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "tilegen/TileGenTestDocs.h"
#include "tilegen/UTileGenerator.h"
#include "tilegen/UTileOps.h"
#include "tools/UTilesetOps.h"
#include "tools/TilesetTestDocs.h"

namespace qm {
namespace {

using namespace qm::test;

// Any other exception type escapes and fails the test, while returning normally is reported as a
// missing error.
void ExpectRefusal(const std::function<void()>& AAction, const std::string& AMessage)
{
    try {
        AAction();
        ADD_FAILURE() << "no error, expected: " << AMessage;
    } catch (const ESpriteError& AError) {
        EXPECT_EQ(std::string(AError.what()), AMessage);
    }
}

class TileOps : public testing::Test {
protected:
    // Every message and undo description below is compared in Italian.
    void SetUp() override { SetLanguage("it"); }
};

// --- DrawnTiles ---

TEST_F(TileOps, DrawnTilesSkipBlankCellsAndLaterAnimationFrames)
{
    // The sheet has 6 x 2 cells of 4 x 4 pixels. The fourth argument of Draw picks the layer, and
    // it defaults to layer 0.
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 6, 2);
    doc.Draw(0, 0, 1);
    doc.Draw(1, 0, 2);  // later frames of the animated tile at (0, 0), drawn all the same
    doc.Draw(2, 0, 3);
    doc.Draw(4, 1, 4, 0);
    doc.Draw(5, 0, 5);
    doc.Prepare([](TTileset& ATileset) {
        // Three frames make columns 1 and 2 part of the tile at (0, 0), so their pixels are not
        // tiles of their own.
        ATileset.EnsureTile(0, 0).SetFrames(3, 100);
        ATileset.EnsureTile(3, 1).Probability = 2;  // a tile info on a blank cell is not drawn
    });
    TTileOps ops(doc.Document, doc.History);
    // Results come in row-major order. (2, 0) is a frame and (3, 1) is blank, so neither is
    // listed.
    EXPECT_EQ(ops.DrawnTiles(), (std::vector<TPoint>{{0, 0}, {5, 0}, {4, 1}}));
    EXPECT_FALSE(ops.CellIsFree(0, 0));
    EXPECT_FALSE(ops.CellIsFree(1, 0));  // a later frame
    EXPECT_FALSE(ops.CellIsFree(3, 1));  // has a tile info
    EXPECT_FALSE(ops.CellIsFree(5, 0));  // drawn
    // A cell is free only when it is blank, has no tile info and is not a later frame.
    EXPECT_TRUE(ops.CellIsFree(3, 0));
}

TEST_F(TileOps, BlankLooksAtEveryLayerOfFrameZero)
{
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 2, 1);
    // The added layer is layer 1, and a pixel on it alone makes cell (1, 0) non-blank.
    doc.Document.AddLayer("Sopra", -1);
    doc.Draw(1, 0, 1, 1);
    EXPECT_TRUE(CellIsBlank(doc.Document, 0, 0));
    EXPECT_FALSE(CellIsBlank(doc.Document, 1, 0));
}

// --- GenerateTiles ---

class GenerateTiles : public TileOps {
protected:
    // A 12 x 4 blob sheet of 4 x 4 cells with the five pieces drawn at (0..4, 0).
    void DrawBlobPieces(TTileDoc& ADoc)
    {
        // Piece k of the blob pieces template goes to cell (k, 0).
        for (int32_t k = 0; k < 5; ++k) ADoc.DrawPiece(TTileTemplate::PiecesBlob, k, k, 0);
    }
};

TEST_F(GenerateTiles, BlobFromFivePieces)
{
    TTileDoc doc(TTerrainMode::CornersAndSides, 4, 4, 12, 4);
    DrawBlobPieces(doc);
    doc.Document.AddLayer("Ombra", -1);
    // Only piece 4 has pixels on the second layer, so generated tiles must take that layer from
    // the pieces too.
    doc.Draw(4, 0, 6, 1);  // the inner-corner piece has a second layer
    TTileOps ops(doc.Document, doc.History);

    // Each of the 47 combinations exists once, with its terrain, and every tile that is not a
    // piece shows the pixels generated from the pieces as they are now, on both layers.
    auto expectGenerated = [&] {
        TGeneratorPlan plan;
        std::string error;
        ASSERT_TRUE(BuildGeneratorPlan(&doc.Tileset(), 0, 4, 4, plan, error));
        for (const TPeeringBits& target : plan.Targets) {
            int32_t found = 0;
            for (const TPoint& cell : doc.Tileset().TilePositions()) {
                const TTileInfo* info = doc.Tileset().Tile(cell.X, cell.Y);
                // A tile matches only with terrain 0 and the mode's bits.
                if (!TileHasBits(info, 0, TTerrainMode::CornersAndSides, target)) continue;
                ++found;
                EXPECT_EQ(info->Terrain, 0);
                // The pieces themselves are kept as drawn, so their pixels are not compared.
                if (cell.Y == 0 && cell.X < 5) continue;  // a piece
                for (int32_t layer = 0; layer < 2; ++layer) {
                    // Each layer is generated from its own cel, so the expectation is built per
                    // layer.
                    const auto expected = GenerateTileImage(doc.Document.Cel(layer, 0), doc.Document.Sheet(),
                                                            TTerrainMode::CornersAndSides, plan, target);
                    const auto actual =
                        doc.Document.Cel(layer, 0).CopyRect(doc.Document.Sheet().CellRect(cell.X, cell.Y));
                    EXPECT_TRUE(actual->SameAs(expected.get()));
                }
            }
            // Exactly one tile per target: generation must never duplicate a combination.
            EXPECT_EQ(found, 1);
        }
    };

    // Every piece's bits are one of the 47 targets, so 42 tiles are missing; 43 cells are free.
    EXPECT_EQ(ops.GenerateTiles(0, false), 42);
    // All 42 tiles form one undo step.
    EXPECT_EQ(UndoSteps(doc.History), 1);
    EXPECT_EQ(doc.History.UndoDescription(), "Genera le tile");
    EXPECT_EQ(doc.Document.Sheet().Rows, 4);
    EXPECT_EQ(doc.Document.Height(), 16);
    expectGenerated();
    // Free cells are used row by row after the pieces.
    EXPECT_NE(doc.Tileset().Tile(5, 0), nullptr);
    EXPECT_NE(doc.Tileset().Tile(10, 3), nullptr);
    EXPECT_EQ(doc.Tileset().Tile(11, 3), nullptr);

    // A second run has nothing to do and adds no step.
    EXPECT_EQ(ops.GenerateTiles(0, false), 0);
    EXPECT_EQ(UndoSteps(doc.History), 1);

    // With replace every generated tile is written again from the pieces as they are now, and
    // no piece is touched.
    doc.Draw(0, 0, 5);
    const auto piece = doc.Document.Cel(0, 0).CopyRect(doc.Document.Sheet().CellRect(0, 0));
    // Replace rewrites all 42 non-piece tiles, and this is the second undo step.
    EXPECT_EQ(ops.GenerateTiles(0, true), 42);
    EXPECT_EQ(UndoSteps(doc.History), 2);
    EXPECT_TRUE(doc.Document.Cel(0, 0).CopyRect(doc.Document.Sheet().CellRect(0, 0))->SameAs(piece.get()));
    expectGenerated();
}

TEST_F(GenerateTiles, UndoAndRedoRestoreEverything)
{
    TTileDoc doc(TTerrainMode::CornersAndSides, 4, 4, 12, 4);
    DrawBlobPieces(doc);
    // The snapshots are taken before and after generation so that undo and redo can be compared
    // pixel by pixel and tile by tile.
    const auto pixels = doc.Document.Cel(0, 0).Clone();
    auto tiles = doc.Tileset().Clone();
    TTileOps ops(doc.Document, doc.History);
    ASSERT_GT(ops.GenerateTiles(0, false), 0);
    const auto generated = doc.Document.Cel(0, 0).Clone();
    auto generatedTiles = doc.Tileset().Clone();
    doc.History.Undo();
    EXPECT_TRUE(doc.Document.Cel(0, 0).SameAs(pixels.get()));
    EXPECT_TRUE(doc.Tileset().SameAs(tiles.get()));
    doc.History.Redo();
    EXPECT_TRUE(doc.Document.Cel(0, 0).SameAs(generated.get()));
    EXPECT_TRUE(doc.Tileset().SameAs(generatedTiles.get()));
}

TEST_F(GenerateTiles, BlankTileWithTheBitsIsAlwaysFilled)
{
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        TTileDoc doc(TTerrainMode::Sides, 4, 4, 4, 4);
        // The six pieces fill cells 0 to 5 of a 4-column sheet, row by row.
        for (int32_t k = 0; k < 6; ++k) doc.DrawPiece(TTileTemplate::PiecesSides, k, k % 4, k / 4);
        // Every other target drawn, except "Bottom" whose tile info sits on a blank cell and
        // "Top" whose tile is drawn.
        TGeneratorPlan plan;
        std::string error;
        ASSERT_TRUE(BuildGeneratorPlan(&doc.Tileset(), 0, 4, 4, plan, error));
        int32_t next = 6;
        for (const TPeeringBits& target : plan.Targets) {
            bool isPiece = false;
            for (const TPoint& p : plan.Pieces)
                isPiece |= TileHasBits(doc.Tileset().Tile(p.X, p.Y), 0, TTerrainMode::Sides, target);
            if (isPiece) continue;
            // The ten non-piece targets get cells 6 to 15, which fill the 4 x 4 sheet.
            const TPoint cell{next % 4, next / 4};
            ++next;
            doc.SetTile(cell.X, cell.Y, target);
            // Code 2 is Bottom, so only that target's cell stays blank while keeping its tile
            // info.
            if (target != TemplateBits(2, 0)) doc.Draw(cell.X, cell.Y, 20);
        }
        TTileOps ops(doc.Document, doc.History);
        const int32_t written = ops.GenerateTiles(0, replace);
        // Without replace only the blank cell is filled. With replace all 10 non-piece targets are
        // rewritten, and since every target already has a cell, no row is added.
        EXPECT_EQ(written, replace ? 10 : 1);
        EXPECT_EQ(doc.Document.Sheet().Rows, 4);
    }
}

TEST_F(GenerateTiles, SheetGrowsByWholeRows)
{
    // Sides, 4 columns: 6 pieces, 7 more targets drawn, 2 drawn cells without tile info and one
    // free cell (3, 3); the 3 missing targets take (3, 3), then (0, 4) and (1, 4).
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 4, 4);
    for (int32_t k = 0; k < 6; ++k) doc.DrawPiece(TTileTemplate::PiecesSides, k, k % 4, k / 4);
    TGeneratorPlan plan;
    std::string error;
    ASSERT_TRUE(BuildGeneratorPlan(&doc.Tileset(), 0, 4, 4, plan, error));
    std::vector<TPeeringBits> others;
    for (const TPeeringBits& target : plan.Targets) {
        bool isPiece = false;
        for (const TPoint& p : plan.Pieces) isPiece |= TileHasBits(doc.Tileset().Tile(p.X, p.Y), 0, TTerrainMode::Sides, target);
        if (!isPiece) others.push_back(target);
    }
    // 16 Sides targets minus the 6 pieces leave 10.
    ASSERT_EQ(others.size(), 10u);
    // Seven targets go to cells 6 to 12, that is (2, 1) to (0, 3), and are drawn.
    for (int32_t i = 0; i < 7; ++i) {
        doc.SetTile((6 + i) % 4, (6 + i) / 4, others[static_cast<size_t>(i)]);
        doc.Draw((6 + i) % 4, (6 + i) / 4, 20 + i);
    }
    // (1, 3) and (2, 3) are drawn without tile info, so they are not free. Only (3, 3) remains.
    doc.Draw(1, 3, 30);
    doc.Draw(2, 3, 31);
    TTileOps ops(doc.Document, doc.History);
    // The first missing target takes (3, 3) and the other two need a new row.
    ASSERT_EQ(ops.GenerateTiles(0, false), 3);
    // One full row is added: 5 rows, 20 pixels high, while the width stays 16.
    EXPECT_EQ(doc.Document.Sheet().Rows, 5);
    EXPECT_EQ(doc.Document.Sheet().Columns, 4);
    EXPECT_EQ(doc.Document.Height(), 20);
    EXPECT_EQ(doc.Document.Width(), 16);
    for (size_t i = 0; i < 3; ++i) {
        const TPoint cell = std::vector<TPoint>{{3, 3}, {0, 4}, {1, 4}}[i];
        const TTileInfo* info = doc.Tileset().Tile(cell.X, cell.Y);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Bits, others[7 + i]);
        EXPECT_FALSE(CellIsBlank(doc.Document, cell.X, cell.Y));
    }
    // The third new tile ends at (1, 4), so (2, 4) stays empty.
    EXPECT_EQ(doc.Tileset().Tile(2, 4), nullptr);
    // The old pixels stay where they were.
    EXPECT_EQ(doc.Document.Cel(0, 0).GetPixel(4 * 2, 4 * 3), TileMark(31, 0, 0));
    // A single undo removes the added row along with the tiles.
    doc.History.Undo();
    EXPECT_EQ(doc.Document.Sheet().Rows, 4);
    EXPECT_EQ(doc.Document.Height(), 16);
    EXPECT_EQ(doc.Tileset().Tile(3, 3), nullptr);
}

TEST_F(GenerateTiles, Refusals)
{
    // No tileset.
    TSpriteDocument plain(TDocumentKind::Static, 16, 16);
    THistory history(1 << 20);
    // A plain static document has no tileset to generate into.
    ExpectRefusal([&] { TTileOps(plain, history).GenerateTiles(0, false); }, "Il documento non è un tileset");

    // A plan error passes on.
    TTileDoc odd(TTerrainMode::CornersAndSides, 4, 3, 12, 4);
    ExpectRefusal([&] { TTileOps(odd.Document, odd.History).GenerateTiles(0, false); },
                  "Il generatore del blob vuole tile di larghezza e altezza pari");
    // Set 3 does not exist, and that message comes before the size check.
    ExpectRefusal([&] { TTileOps(odd.Document, odd.History).GenerateTiles(3, false); }, "Scegli un terrain set");

    // 16-pixel cells filling 4096 pixels of height: one more row would be too high.
    TTileDoc full(TTerrainMode::Sides, 16, 16, 6, 256);
    full.Document.Cel(0, 0).Clear(7);
    for (int32_t k = 0; k < 6; ++k) full.DrawPiece(TTileTemplate::PiecesSides, k, k, 0);
    const auto before = full.Document.Cel(0, 0).Clone();
    ExpectRefusal([&] { TTileOps(full.Document, full.History).GenerateTiles(0, false); },
                  "Non c'è spazio per le tile da generare: il tileset sarebbe troppo alto");
    // The refusal leaves no undo step, the same pixels and the same height.
    EXPECT_FALSE(full.History.CanUndo());
    EXPECT_TRUE(full.Document.Cel(0, 0).SameAs(before.get()));
    EXPECT_EQ(full.Document.Height(), 4096);
}

// --- CopyTransformed ---

TEST_F(TileOps, CopyTransformedTurnsPixelsBitsAndCollisions)
{
    using B = TPeeringBit;
    TTileDoc doc(TTerrainMode::CornersAndSides, 4, 4, 3, 2);
    doc.Document.AddLayer("Sopra", -1);
    doc.Draw(0, 0, 1);
    doc.Draw(0, 0, 2, 1);
    TPeeringBits bits = EmptyPeeringBits();
    // Top is set to terrain 1 and TopLeft to terrain 0, so the test can check that each bit keeps
    // its terrain when turned.
    bits[static_cast<size_t>(B::Top)] = 1;
    bits[static_cast<size_t>(B::TopLeft)] = 0;
    doc.Prepare([&](TTileset& ATileset) {
        TTileInfo& info = ATileset.EnsureTile(0, 0);
        info.TerrainSet = 0;
        info.Terrain = 1;
        info.Bits = bits;
        info.Probability = 0.25;
        info.Data = {"7"};
        info.Collisions = {{1, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}}};
        info.SetFrames(4, 250);
    });
    TTileOps ops(doc.Document, doc.History);
    // The tile at (0, 0) is copied to (2, 1) turned a quarter turn clockwise.
    ops.CopyTransformed({0, 0}, {2, 1}, TTileTransform::Rotate90);
    EXPECT_EQ(UndoSteps(doc.History), 1);
    EXPECT_EQ(doc.History.UndoDescription(), "Copia trasformata");

    for (int32_t layer = 0; layer < 2; ++layer) {
        const auto source = doc.Document.Cel(layer, 0).CopyRect(doc.Document.Sheet().CellRect(0, 0));
        const auto target = doc.Document.Cel(layer, 0).CopyRect(doc.Document.Sheet().CellRect(2, 1));
        // Both layers are turned, not only the first.
        EXPECT_TRUE(target->SameAs(TransformTileBuffer(*source, TTileTransform::Rotate90).get()));
    }
    const TTileInfo* copy = doc.Tileset().Tile(2, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Bits, TransformPeeringBits(bits, TTileTransform::Rotate90));
    // Top with terrain 1 turns into Right with terrain 1.
    EXPECT_EQ(copy->Bits[static_cast<size_t>(B::Right)], 1);
    EXPECT_EQ(copy->Collisions[0].Layer, 1);
    // A quarter turn maps (x, y) to (4 - y, x) in a 4-pixel tile. For example (0, 0) goes to (4,
    // 0) and (2, 1) goes to (3, 2).
    EXPECT_EQ(copy->Collisions[0].Points, (std::vector<TPoint>{{4, 0}, {4, 2}, {3, 2}, {3, 0}}));
    EXPECT_EQ(copy->TerrainSet, 0);
    EXPECT_EQ(copy->Terrain, 1);
    EXPECT_EQ(copy->Probability, 0.25);
    EXPECT_EQ(copy->Data, (std::vector<std::string>{"7"}));
    // The animation becomes one frame of 100 ms.
    EXPECT_EQ(copy->Frames, 1);
    EXPECT_EQ(copy->Durations, (std::vector<int32_t>{100}));
    // The source keeps its four frames.
    EXPECT_EQ(doc.Tileset().Tile(0, 0)->Frames, 4);

    // Undo removes both the new tile info and the copied pixels.
    doc.History.Undo();
    EXPECT_EQ(doc.Tileset().Tile(2, 1), nullptr);
    EXPECT_TRUE(CellIsBlank(doc.Document, 2, 1));
}

TEST_F(TileOps, CopyTransformedInPlaceAndWithoutTileInfo)
{
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 2, 1);
    doc.Draw(0, 0, 1);
    const auto original = doc.Document.Cel(0, 0).CopyRect(doc.Document.Sheet().CellRect(0, 0));
    doc.SetTile(0, 0, TemplateBits(1, 0));
    TTileOps ops(doc.Document, doc.History);
    ops.CopyTransformed({0, 0}, {0, 0}, TTileTransform::FlipH);
    EXPECT_TRUE(doc.Document.Cel(0, 0)
                    .CopyRect(doc.Document.Sheet().CellRect(0, 0))
                    ->SameAs(TransformTileBuffer(*original, TTileTransform::FlipH).get()));
    // FlipH turns code 1 (Right) into code 4 (Left).
    EXPECT_EQ(doc.Tileset().Tile(0, 0)->Bits, TemplateBits(4, 0));

    // A source without tile info removes the target's.
    doc.SetTile(1, 0, TemplateBits(15, 0));
    // Once (0, 0) has no tile info, copying it clears the info of target (1, 0).
    doc.Prepare([](TTileset& ATileset) { ATileset.RemoveTile(0, 0); });
    ops.CopyTransformed({0, 0}, {1, 0}, TTileTransform::FlipV);
    EXPECT_EQ(doc.Tileset().Tile(1, 0), nullptr);
}

// A tile turned in place stays the tile it was: an animated one keeps its frames and their
// durations, and every frame's cell is turned with it, up to the sheet's right edge; the cell
// after the frames and the tiles of other rows stay as they were, and one undo gives all back.
TEST_F(TileOps, CopyTransformedInPlaceTurnsEveryFrameAndKeepsTheAnimation)
{
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 6, 2);
    doc.Document.AddLayer("Sopra", -1);
    // Columns 1 to 5 are drawn, alternating layers: odd columns on layer 1, even ones on layer 0.
    for (int32_t column = 1; column <= 5; ++column) doc.Draw(column, 0, column, column % 2);
    doc.Draw(4, 1, 7);
    doc.Draw(5, 1, 8);
    doc.SetTile(1, 0, TemplateBits(1, 0));
    doc.Prepare([](TTileset& ATileset) {
        TTileInfo& info = ATileset.EnsureTile(1, 0);
        info.SetFrames(3, 100);
        info.Durations = {120, 80, 200};
        // Four frames from column 4 would reach columns 4 to 7, but the sheet ends at column 5.
        ATileset.EnsureTile(4, 1).SetFrames(4, 50);  // two of its frames lie past the sheet
    });
    const TSheetLayout sheet = doc.Document.Sheet();
    const auto cellOf = [&](const TPixelBuffer& ACel, int32_t AColumn, int32_t ARow) {
        return ACel.CopyRect(sheet.CellRect(AColumn, ARow));
    };
    std::vector<std::unique_ptr<TPixelBuffer>> cels;
    for (int32_t layer = 0; layer < 2; ++layer) cels.push_back(doc.Document.Cel(layer, 0).Clone());
    const auto tilesBefore = doc.Tileset().Clone();
    TTileOps ops(doc.Document, doc.History);
    ops.CopyTransformed({1, 0}, {1, 0}, TTileTransform::FlipH);
    const TTileInfo* tile = doc.Tileset().Tile(1, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Frames, 3);
    EXPECT_EQ(tile->Durations, (std::vector<int32_t>{120, 80, 200}));
    EXPECT_EQ(tile->Bits, TemplateBits(4, 0));
    for (int32_t layer = 0; layer < 2; ++layer)
        for (int32_t column = 0; column < 6; ++column) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << ", column " << column);
            const auto was = cellOf(*cels[static_cast<size_t>(layer)], column, 0);
            // Only the three frame cells 1 to 3 are flipped. Column 0 and columns 4 and 5 of row 0
            // must stay untouched.
            const bool turned = column >= 1 && column <= 3;
            EXPECT_TRUE(cellOf(doc.Document.Cel(layer, 0), column, 0)
                            ->SameAs(turned ? TransformTileBuffer(*was, TTileTransform::FlipH).get() : was.get()));
        }
    EXPECT_EQ(UndoSteps(doc.History), 1);

    // Only the two frames inside the sheet, columns 4 and 5, are turned, and the tile keeps its 4
    // frames.
    ops.CopyTransformed({4, 1}, {4, 1}, TTileTransform::Rotate180);
    EXPECT_EQ(doc.Tileset().Tile(4, 1)->Frames, 4);
    for (int32_t column : {4, 5})
        EXPECT_TRUE(cellOf(doc.Document.Cel(0, 0), column, 1)
                        ->SameAs(TransformTileBuffer(*cellOf(*cels[0], column, 1), TTileTransform::Rotate180).get()));

    // Two undos, one per copy, restore every layer and the tile infos.
    doc.History.Undo();
    doc.History.Undo();
    for (int32_t layer = 0; layer < 2; ++layer) EXPECT_TRUE(doc.Document.Cel(layer, 0).SameAs(cels[static_cast<size_t>(layer)].get()));
    EXPECT_TRUE(doc.Tileset().SameAs(tilesBefore.get()));
}

TEST_F(TileOps, CopyTransformedRefusals)
{
    // Cells of 16 x 24 pixels are not square.
    TTileDoc tall(TTerrainMode::Sides, 16, 24, 2, 2);
    tall.Draw(0, 0, 1);
    TTileOps ops(tall.Document, tall.History);
    ExpectRefusal([&] { ops.CopyTransformed({0, 0}, {1, 0}, TTileTransform::Rotate90); },
                  "Le rotazioni di 90° vogliono tile quadrate");
    ExpectRefusal([&] { ops.CopyTransformed({0, 0}, {1, 0}, TTileTransform::Rotate270); },
                  "Le rotazioni di 90° vogliono tile quadrate");
    // Column 2, row 2 and column -1 all lie outside the 2 x 2 sheet.
    for (TPoint outside : {TPoint{2, 0}, TPoint{0, 2}, TPoint{-1, 0}})
        ExpectRefusal([&] { ops.CopyTransformed({0, 0}, outside, TTileTransform::FlipH); }, "La tile è fuori dal tileset");
    // A source outside the sheet is refused the same way.
    ExpectRefusal([&] { ops.CopyTransformed({0, -1}, {1, 1}, TTileTransform::FlipH); }, "La tile è fuori dal tileset");
    // None of the refusals added a step.
    EXPECT_FALSE(tall.History.CanUndo());
    // Flips need no square cells.
    ops.CopyTransformed({0, 0}, {1, 1}, TTileTransform::FlipH);
    EXPECT_FALSE(CellIsBlank(tall.Document, 1, 1));

    TSpriteDocument plain(TDocumentKind::Static, 16, 16);
    THistory history(1 << 20);
    ExpectRefusal([&] { TTileOps(plain, history).CopyTransformed({0, 0}, {0, 0}, TTileTransform::FlipH); },
                  "Il documento non è un tileset");
}

// --- CollisionsFromAlpha ---

TEST_F(TileOps, CollisionsFromAlpha)
{
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 3, 1);
    TPixelBuffer& cel = doc.Document.Cel(0, 0);
    doc.Document.Palette().Add(0xFF102030, "");
    // Cell 0: a 3 x 3 ring with its centre clear at (0, 0)..(3, 3); cell 1: a 2 x 1 bar.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            if (x != 1 || y != 1) cel.SetPixel(x, y, 1);
    // The bar covers local pixels (1, 2) and (2, 2) of cell 1, so its outline is the rectangle (1,
    // 2) to (3, 3).
    cel.SetPixel(5, 2, 1);
    cel.SetPixel(6, 2, 1);
    // Cell 2 is transparent but had a polygon on layer 0.
    doc.Prepare([](TTileset& ATileset) {
        // Tile 0 has a layer 1 polygon, which must survive, and a layer 0 polygon, which the trace
        // replaces.
        ATileset.EnsureTile(0, 0).Collisions = {{1, {{0, 0}, {1, 0}, {1, 1}}}, {0, {{9, 9}, {9, 8}, {8, 8}}}};
        ATileset.EnsureTile(2, 0).Collisions = {{0, {{0, 0}, {4, 0}, {4, 4}}}};
    });
    TTileOps ops(doc.Document, doc.History);
    // The tracing runs for physics layer 0 on all three cells.
    ops.CollisionsFromAlpha({{0, 0}, {1, 0}, {2, 0}}, 0);
    EXPECT_EQ(UndoSteps(doc.History), 1);
    EXPECT_EQ(doc.History.UndoDescription(), "Collisioni dalla trasparenza");

    // Other layers' polygons stay first, in order; the traced outline follows. The shared
    // contour tracer fills holes, so the ring gives its outer outline only.
    const TTileInfo* ring = doc.Tileset().Tile(0, 0);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->Collisions.size(), 2u);
    EXPECT_EQ(ring->Collisions[0].Layer, 1);
    EXPECT_EQ(ring->Collisions[1].Layer, 0);
    // Outline points lie on pixel corners, so the 3 x 3 ring gives a square from (0, 0) to (3, 3).
    EXPECT_EQ(ring->Collisions[1].Points, (std::vector<TPoint>{{0, 0}, {3, 0}, {3, 3}, {0, 3}}));
    const TTileInfo* bar = doc.Tileset().Tile(1, 0);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Collisions.size(), 1u);
    EXPECT_EQ(bar->Collisions[0].Points, (std::vector<TPoint>{{1, 2}, {3, 2}, {3, 3}, {1, 3}}));
    // The transparent tile lost its polygon and, holding nothing else, its tile info.
    EXPECT_EQ(doc.Tileset().Tile(2, 0), nullptr);

    // The same pass again changes nothing and adds no step.
    ops.CollisionsFromAlpha({{0, 0}, {1, 0}, {2, 0}}, 0);
    // Because the result is identical, the second pass records nothing.
    EXPECT_EQ(UndoSteps(doc.History), 1);
}

TEST_F(TileOps, CollisionsFromAlphaSkipHiddenLayers)
{
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 1, 1);
    doc.Document.Palette().Add(0xFF102030, "");
    doc.Document.AddLayer("Nascosto", -1);
    doc.Document.Cel(1, 0).SetPixel(1, 1, 1);
    // The only opaque pixel is on a hidden layer, so nothing is traced.
    doc.Document.GetLayer(1).SetVisible(false);
    TTileOps ops(doc.Document, doc.History);
    ops.CollisionsFromAlpha({{0, 0}}, 1);
    // No outline means no tile info is created and no undo step is added.
    EXPECT_EQ(doc.Tileset().Tile(0, 0), nullptr);
    EXPECT_FALSE(doc.History.CanUndo());
}

TEST_F(TileOps, CollisionsFromAlphaNeedAPhysicsLayer)
{
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 1, 1);
    TTileOps ops(doc.Document, doc.History);
    // Physics layer indices 2 and -1 are refused.
    ExpectRefusal([&] { ops.CollisionsFromAlpha({{0, 0}}, 2); }, "Crea prima un livello fisico");
    ExpectRefusal([&] { ops.CollisionsFromAlpha({{0, 0}}, -1); }, "Crea prima un livello fisico");
    TSpriteDocument plain(TDocumentKind::Static, 16, 16);
    // A document that is not a tileset gets the same physics layer message.
    ExpectRefusal([&] { TTileOps(plain, doc.History).CollisionsFromAlpha({{0, 0}}, 0); }, "Crea prima un livello fisico");
    EXPECT_FALSE(doc.History.CanUndo());
}

} // namespace
} // namespace qm
