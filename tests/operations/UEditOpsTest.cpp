/*
 * Checks TEditOps on frame 1 of layer 0 in an 8 x 6 animation: selection steps, copying, clearing,
 * flips, turns, scaling and wrapped scrolling. Each test paints digits into the cel with Draw,
 * selects with Select, runs one operation and reads the cel back with Rows. It then checks the
 * undo description and the selection; where no step may be recorded, it checks that the history or
 * its memory use stays unchanged.
 */
#include <gtest/gtest.h>

#include "OperationTestUtils.h"
#include "model/USelection.h"
#include "operations/UEditOps.h"

using namespace qm;
using namespace qm::test;

namespace {

struct EditOpsTest : testing::Test {
    std::unique_ptr<TSpriteDocument> Document = MakeAnimation(2, 2, 8, 6);
    THistory History{1 << 22};
    // Declared after Document and History, so both exist when Ops is built from them.
    TEditOps Ops{*Document, History};

    void Select(const TRect& ARect)
    {
        auto selection = TSelection::Create(Document->Width(), Document->Height());
        selection->SelectRect(ARect);
        Document->SetSelection(*selection);
    }
    TPixelBuffer& Cel() { return Document->Cel(0, 1); }
    // The cel's rows as text, '.' for 0.
    std::vector<std::string> Rows(const TPixelBuffer& ABuffer) const
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < ABuffer.Height(); ++y) {
            std::string row;
            for (int32_t x = 0; x < ABuffer.Width(); ++x) {
                const uint8_t v = ABuffer.GetPixel(x, y);
                row += v == 0 ? '.' : static_cast<char>('0' + v);
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Skips '.', so it paints over what is there without clearing it.
    void Draw(const std::vector<std::string>& ARows, int32_t ALeft, int32_t ATop)
    {
        for (size_t y = 0; y < ARows.size(); ++y)
            for (size_t x = 0; x < ARows[y].size(); ++x)
                if (ARows[y][x] != '.')
                    Cel().SetPixel(ALeft + static_cast<int32_t>(x), ATop + static_cast<int32_t>(y),
                                   static_cast<uint8_t>(ARows[y][x] - '0'));
    }
};

} // namespace

TEST_F(EditOpsTest, SelectionStepsRecordOnlyChanges)
{
    // Deselecting with nothing selected records no step; a second Select all on a full selection
    // adds none either, since one Undo then empties the history.
    Ops.Deselect();
    EXPECT_FALSE(History.CanUndo());
    Ops.SelectAll();
    EXPECT_EQ(Document->Selection().Count(), 48);
    EXPECT_EQ(History.UndoDescription(), "Seleziona tutto");
    Ops.SelectAll();
    EXPECT_EQ(History.UndoDescription(), "Seleziona tutto");
    History.Undo();
    EXPECT_FALSE(History.CanUndo());

    // Rectangles exclude their right and bottom edges: {1, 1, 3, 4} is 2 x 3 = 6 pixels, so
    // inverting leaves 42 of 48.
    Ops.SelectRect({1, 1, 3, 4}, "Cella del foglio");
    EXPECT_EQ(History.UndoDescription(), "Cella del foglio");
    EXPECT_EQ(Document->Selection().Bounds().Right, 3);
    Ops.InvertSelection();
    EXPECT_EQ(Document->Selection().Count(), 48 - 6);
    EXPECT_FALSE(Document->Selection().Contains(1, 1));
    EXPECT_EQ(History.UndoDescription(), "Inverti la selezione");
    Ops.Deselect();
    EXPECT_TRUE(Document->Selection().IsEmpty());
    EXPECT_EQ(History.UndoDescription(), "Deseleziona");
    History.Undo();
    EXPECT_EQ(Document->Selection().Count(), 42);
}

TEST_F(EditOpsTest, CopyContentTakesSelectedPixelsOfAnyLayer)
{
    TPoint origin{-1, -1};
    Select({2, 1, 5, 3});
    // Selected pixels that are all transparent give no copy, yet the origin is still set to the
    // selection's corner.
    EXPECT_EQ(Ops.CopyContent(0, 1, origin), nullptr);
    EXPECT_EQ(origin.X, 2);
    EXPECT_EQ(origin.Y, 1);

    Draw({"1234"}, 1, 1);
    // Copying works on a locked layer; "1234" drawn from x = 1 gives "234" inside the 3 x 2
    // selection.
    Document->GetLayer(0).SetLocked(true);
    auto copy = Ops.CopyContent(0, 1, origin);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Rows(*copy), (std::vector<std::string>{"234", "..."}));

    // With no selection the whole 8-wide cel is copied from (0, 0).
    Ops.Deselect();
    copy = Ops.CopyContent(0, 1, origin);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Width(), 8);
    EXPECT_EQ(origin.X, 0);
}

TEST_F(EditOpsTest, EditabilityRefusalsComeInOrder)
{
    TSpriteLayer& layer = Document->GetLayer(0);
    layer.SetName("Sfondo");
    layer.SetLocked(true);
    // The refusal order is reference layer, then hidden, then locked: each new setting keeps the
    // earlier ones and still changes the message.
    EXPECT_EQ(RefusalOf([&] { Ops.ClearContent(0, 0, "Elimina"); }),
              "Il livello «Sfondo» è bloccato: sbloccalo per modificarlo");
    layer.SetVisible(false);
    EXPECT_EQ(RefusalOf([&] { Ops.ScrollWrapped(0, 0, 1, 0); }),
              "Il livello «Sfondo» è nascosto: mostralo per modificarlo");
    layer.SetKind(TLayerKind::Reference);
    EXPECT_EQ(RefusalOf([&] { Ops.Transform(0, 0, TTransformKind::Rotate180, 1, 1, TScaleMethod::Nearest); }),
              "Livello di riferimento: scegli un altro livello per disegnare");
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(EditOpsTest, ClearContentEmptiesTheSelectionOnly)
{
    Draw({"11111111", "22222222"}, 0, 0);
    // Without a selection the whole cel is cleared.
    Ops.ClearContent(0, 1, "Elimina");
    EXPECT_TRUE(Cel().IsEmpty());
    EXPECT_EQ(History.UndoDescription(), "Elimina");
    History.Undo();
    Select({2, 0, 4, 1});
    const auto before = DocumentPicture(*Document);
    Ops.ClearContent(0, 1, "Taglia");
    EXPECT_EQ(Rows(Cel())[0], "11..1111");
    EXPECT_EQ(Rows(Cel())[1], "22222222");
    ExpectUndoRedoExact(*Document, History, before);
    const int64_t used = History.MemoryUsed();
    // Clearing the same pixels again, now blank, leaves the history's memory use unchanged.
    Ops.ClearContent(0, 1, "Taglia");
    EXPECT_EQ(History.MemoryUsed(), used);
}

TEST_F(EditOpsTest, QuarterTurnOfASelectionMovesItAndItsSelection)
{
    // The 9 at (3, 1) lies outside the selection; the turned 2 x 3 piece placed at (2, 1) covers
    // it with its 1, and the part of the old 3 x 2 area outside the new one is blanked.
    Draw({"123", "456"}, 2, 2);
    Draw({"9"}, 3, 1);
    Select({2, 2, 5, 4});
    const auto before = DocumentPicture(*Document);
    Ops.Transform(0, 1, TTransformKind::RotateClockwise, 1, 1, TScaleMethod::Auto);
    EXPECT_EQ(Rows(Cel()), (std::vector<std::string>{"........", "..41....", "..52....", "..63....", "........",
                                                     "........"}));
    const TRect bounds = Document->Selection().Bounds();
    EXPECT_EQ(bounds.Left, 2);
    EXPECT_EQ(bounds.Top, 1);
    EXPECT_EQ(bounds.Width(), 2);
    EXPECT_EQ(bounds.Height(), 3);
    EXPECT_EQ(History.UndoDescription(), "Ruota di 90° in senso orario");
    ExpectUndoRedoExact(*Document, History, before);
    History.Undo();
    EXPECT_EQ(Document->Selection().Bounds().Width(), 3);
}

TEST_F(EditOpsTest, TurningTheWholeCanvasKeepsItsSizeAndRecordsNoSelection)
{
    // The 6 x 8 turn is centred on the 8 x 6 canvas: placed at (1, -1), so the corners fall off.
    Draw({"1......2", ".1......", "........", "........", "......2.", "3......4"}, 0, 0);
    Ops.Transform(0, 1, TTransformKind::RotateCounterClockwise, 1, 1, TScaleMethod::Auto);
    EXPECT_EQ(Cel().Width(), 8);
    EXPECT_EQ(Cel().Height(), 6);
    EXPECT_EQ(Rows(Cel()), (std::vector<std::string>{".....2..", "........", "........", "........",
                                                     "........", "..1....."}));
    // Turning with no selection keeps the selection empty, both before and after undo.
    EXPECT_TRUE(Document->Selection().IsEmpty());
    EXPECT_EQ(History.UndoDescription(), "Ruota di 90° in senso antiorario");
    History.Undo();
    EXPECT_TRUE(Document->Selection().IsEmpty());
    EXPECT_EQ(Cel().GetPixel(7, 5), 4);
}

TEST_F(EditOpsTest, FlipsAndHalfTurnRewriteNormalsAndSkipSymmetricContent)
{
    Draw({"121"}, 0, 0);
    Select({0, 0, 3, 1});
    // "121" reads the same flipped or half turned, so neither changes the cel and no step is
    // recorded.
    Ops.Transform(0, 1, TTransformKind::FlipHorizontal, 1, 1, TScaleMethod::Auto);
    EXPECT_FALSE(History.CanUndo());
    Ops.Transform(0, 1, TTransformKind::Rotate180, 1, 1, TScaleMethod::Auto);
    EXPECT_FALSE(History.CanUndo());

    Document->GetLayer(0).SetKind(TLayerKind::Normals);
    Ops.Deselect();
    History.Clear();
    Cel().Clear(0);
    Cel().SetPixel(0, 0, 2);
    // On a normals layer each flip rewrites the index as well as moving it: 2 becomes 10 at the
    // far corner, stays 10 after the vertical flip, and the half turn brings back 2 at (0, 0).
    Ops.Transform(0, 1, TTransformKind::FlipHorizontal, 1, 1, TScaleMethod::Auto);
    EXPECT_EQ(Cel().GetPixel(7, 0), 10);
    EXPECT_EQ(History.UndoDescription(), "Ribalta orizzontalmente");
    Ops.Transform(0, 1, TTransformKind::FlipVertical, 1, 1, TScaleMethod::Auto);
    EXPECT_EQ(Cel().GetPixel(7, 5), 10);
    EXPECT_EQ(History.UndoDescription(), "Ribalta verticalmente");
    Ops.Transform(0, 1, TTransformKind::Rotate180, 1, 1, TScaleMethod::Auto);
    EXPECT_EQ(Cel().GetPixel(0, 0), 2);
    EXPECT_EQ(History.UndoDescription(), "Ruota di 180°");
}

TEST_F(EditOpsTest, ScaleNeverShrinksToNothingAndNamesItsFactor)
{
    Draw({"12", "34"}, 4, 2);
    Select({4, 2, 6, 4});
    // Nearest scaling of the 2 x 2 piece by 1/3 keeps one pixel, the 4, at (4, 2), and the
    // selection shrinks to that pixel.
    Ops.Transform(0, 1, TTransformKind::Scale, 1, 3, TScaleMethod::Nearest);
    EXPECT_EQ(History.UndoDescription(), "Scala 1/3");
    EXPECT_EQ(Cel().GetPixel(4, 2), 4);
    EXPECT_EQ(Cel().GetPixel(5, 2), 0);
    EXPECT_EQ(Document->Selection().Count(), 1);
    EXPECT_TRUE(Document->Selection().Contains(4, 2));
    History.Undo();

    // Doubling makes each pixel 2 x 2, so the piece fills x = 4 to 7 and y = 2 to 5.
    Ops.Transform(0, 1, TTransformKind::Scale, 2, 1, TScaleMethod::Nearest);
    EXPECT_EQ(History.UndoDescription(), "Scala ×2");
    EXPECT_EQ(Rows(Cel())[2], "....1122");
    EXPECT_EQ(Rows(Cel())[5], "....3344");
    EXPECT_EQ(Document->Selection().Bounds().Width(), 4);

    const auto before = DocumentPicture(*Document);
    // Refused factors leave the document exactly as it was.
    EXPECT_EQ(RefusalOf([&] { Ops.Transform(0, 1, TTransformKind::Scale, 1, 0, TScaleMethod::Nearest); }),
              "Fattore di scala non valido: 1/0");
    EXPECT_EQ(RefusalOf([&] { Ops.Transform(0, 1, TTransformKind::Scale, 3, 1, TScaleMethod::Mmpx); }),
              "Vale solo per ingrandire ×2 o ×4 con le stesse proporzioni.");
    EXPECT_EQ(DocumentPicture(*Document), before);
}

TEST_F(EditOpsTest, TransparentSelectedPixelsTravelWithTheContent)
{
    Draw({"55555555", "55555555", "55555555"}, 0, 0);
    // The transparent (0, 0) is selected, so the flip carries it to (1, 0) and blanks the 5 there.
    Cel().SetPixel(0, 0, 0);
    Select({0, 0, 2, 1});
    Ops.Transform(0, 1, TTransformKind::FlipHorizontal, 1, 1, TScaleMethod::Auto);
    EXPECT_EQ(Rows(Cel())[0], "5.555555");
}

TEST_F(EditOpsTest, ScrollWrappedTurnsTheBoundingRectangleOnly)
{
    Draw({"123456", "777777"}, 1, 0);
    // The selected 2345 at x = 2 to 5 wraps one step right inside that rectangle, giving 5234; x =
    // 1, x = 6 and row 1 are left alone.
    Select({2, 0, 6, 1});
    const auto before = DocumentPicture(*Document);
    Ops.ScrollWrapped(0, 1, 1, 0);
    EXPECT_EQ(Rows(Cel())[0], ".152346.");
    EXPECT_EQ(Rows(Cel())[1], ".777777.");
    EXPECT_EQ(History.UndoDescription(), "Scorri");
    ExpectUndoRedoExact(*Document, History, before);
    const int64_t used = History.MemoryUsed();
    // A shift of 4 in a 4-wide rectangle changes nothing and adds no memory.
    Ops.ScrollWrapped(0, 1, 4, 0);
    EXPECT_EQ(History.MemoryUsed(), used);
    EXPECT_EQ(Rows(Cel())[0], ".152346.");
}
