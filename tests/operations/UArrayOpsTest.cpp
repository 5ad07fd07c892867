/*
 * Drives the array operation on small painted canvases and checks where the repeated copies of the
 * selected piece land. The fixture builds a one-frame document from text rows, selects a rectangle
 * and runs RunArray on layer 0 of frame 0, so each test calls Build before Defaults. Defaults
 * sizes the options from the selection's bounds and the canvas. Results are read back as text rows
 * or single pixels, and undo checks show that a drawing run comes back in one step.
 */
#include <gtest/gtest.h>

#include "RenderOpsTestUtils.h"
#include "model/USelection.h"
#include "operations/UArrayOps.h"

using namespace qm;
using namespace qm::test;

namespace {

class ArrayOps : public ::testing::Test {
protected:
    // A canvas whose layer 0 holds ARows; the rectangle ASelected is selected.
    void Build(const std::vector<std::string>& ARows, const TRect& ASelected)
    {
        auto pixels = BufferFromRows(ARows);
        Document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, pixels->Width(), pixels->Height());
        Document->Cel(0, 0).Assign(*pixels);
        TSelection selection(pixels->Width(), pixels->Height());
        selection.SelectRect(ASelected);
        Document->SetSelection(selection);
    }

    // Returns what RunArray returns: the layer drawn on (0 here, 1 when a new layer is made), or
    // -1 when no copy lands on the canvas and nothing is recorded.
    int32_t Run(const TArrayOptions& AOptions)
    {
        return RunArray(*Document, History, 0, 0, AOptions, "Array", "Array");
    }

    TArrayOptions Defaults() const
    {
        const TRect bounds = Document->Selection().Bounds();
        return TArrayOptions::Default(bounds.Width(), bounds.Height(), Document->Width(), Document->Height());
    }

    THistory History{1 << 24};
    std::unique_ptr<TSpriteDocument> Document;
};

} // namespace

TEST(ArrayCounts, CopiesAnglesAndParity)
{
    // Default takes the piece's width as the step and the canvas size as the doubled centre, so
    // here the centre sits at (10, 5).
    TArrayOptions options = TArrayOptions::Default(4, 4, 20, 10);
    EXPECT_EQ(options.Mode, TArrayMode::Linear);
    EXPECT_EQ(options.StepX, 4);
    EXPECT_EQ(options.CenterX2, 20);
    EXPECT_EQ(options.CenterY2, 10);
    EXPECT_EQ(ArrayCopyCount(options), 3);
    // Copy counts are clamped: below zero gives none, and anything over 4096 gives 4096.
    options.Copies = -2;
    EXPECT_EQ(ArrayCopyCount(options), 0);
    options.Copies = 100000;
    EXPECT_EQ(ArrayCopyCount(options), 4096);
    // A grid counts its cells less the original; with zero columns and 3 rows it gives 2, as one
    // column of three would.
    options.Mode = TArrayMode::Grid;
    options.Columns = 0;
    options.Rows = 3;
    EXPECT_EQ(ArrayCopyCount(options), 2);
    options.Columns = 1 << 20;
    options.Rows = 1 << 20;
    EXPECT_EQ(ArrayCopyCount(options), 4096);
    // On a circle the original is one of the Copies, so 1 leaves nothing to draw; a full turn
    // divides 360 by Copies (90 and 270 for 4), while a partial arc divides by Copies - 1, so 180
    // / 3 = 60 and copy 3 lands on the arc's end at 180.
    options.Mode = TArrayMode::Circular;
    options.Copies = 1;
    EXPECT_EQ(ArrayCopyCount(options), 0);
    options.Copies = 4;
    EXPECT_EQ(ArrayAngle(options, 1), 90);
    EXPECT_EQ(ArrayAngle(options, 3), 270);
    options.TotalAngle = 180;
    EXPECT_EQ(ArrayAngle(options, 1), 60);
    EXPECT_EQ(ArrayAngle(options, 3), 180);

    // The nearest whole number with the parity of the second argument, ties going up: 4 to odd
    // gives 5, -3 to even gives -2, 5.2 to even gives 6.
    EXPECT_EQ(SnapToParity(4, 3), 5);
    EXPECT_EQ(SnapToParity(4, 2), 4);
    EXPECT_EQ(SnapToParity(5.2, 2), 6);
    EXPECT_EQ(SnapToParity(-3, 2), -2);
    EXPECT_EQ(SnapToParity(-3.2, 3), -3);
}

TEST_F(ArrayOps, DefaultRowTouchesTheOriginal)
{
    // Three copies step by the piece's width of 2, so at x = 2, 4 and 6 they touch the original
    // and each other.
    Build({"11..............", "12..............", "................"}, {0, 0, 2, 2});
    TArrayOptions options = Defaults();
    EXPECT_EQ(Run(options), 0);
    EXPECT_EQ(RowsOf(Document->Cel(0, 0)),
              (std::vector<std::string>{"11111111........", "12121212........", "................"}));
    EXPECT_EQ(History.UndoDescription(), "Array");
    History.Undo();
    EXPECT_EQ(RowsOf(Document->Cel(0, 0))[0], "11..............");
}

TEST_F(ArrayOps, GridShiftsOddRowsAndCutsWhatLeavesTheCanvas)
{
    // Grid rows step down by 2, and every odd row shifts one pixel right; that row's last copy
    // starts at x = 7, so only its left column stays on the 8-pixel canvas.
    Build({"1.......", "........", "........", "........", "........", "........", "........"}, {0, 0, 2, 2});
    TArrayOptions options = Defaults();
    options.Mode = TArrayMode::Grid;
    options.StepX = 2;
    options.StepY = 2;
    options.RowShift = 1;
    options.Columns = 4;
    EXPECT_EQ(Run(options), 0);
    EXPECT_EQ(RowsOf(Document->Cel(0, 0)),
              (std::vector<std::string>{"1.1.1.1.", "........", ".1.1.1.1", "........", "1.1.1.1.", "........",
                                        "........"}));
}

TEST_F(ArrayOps, CircleCopiesTurnAboutTheCentre)
{
    std::vector<std::string> rows(16, std::string(16, '.'));
    rows[7].replace(10, 2, "12");
    rows[8].replace(10, 2, "34");
    Build(rows, {10, 7, 12, 9});
    TArrayOptions options = Defaults();
    options.Mode = TArrayMode::Circular;
    options.Copies = 4;
    options.RotateCopies = false;
    // CenterX2 16 puts the centre at (8, 8); four unturned copies at quarter steps paint 16
    // pixels, four per copy.
    ASSERT_EQ(options.CenterX2, 16);
    Run(options);
    const TPixelBuffer& cel = Document->Cel(0, 0);
    // The piece's centre (11, 8) goes to (8, 11), (5, 8) and (8, 5).
    EXPECT_EQ(cel.GetPixel(7, 10), 1);
    EXPECT_EQ(cel.GetPixel(8, 11), 4);
    EXPECT_EQ(cel.GetPixel(4, 7), 1);
    EXPECT_EQ(cel.GetPixel(7, 4), 1);
    EXPECT_EQ(CountNonZero(cel), 16);

    // Turned copies: the quarter turn clockwise puts the piece's left column on top.
    History.Undo();
    // With two copies the only copy lands half a turn away, centred on (5, 8), and the piece
    // turned with it reads 43 over 21.
    options.RotateCopies = true;
    options.Copies = 2;
    Run(options);
    EXPECT_EQ(RowsOf(*Document->Cel(0, 0).CopyRect({4, 7, 6, 9})), (std::vector<std::string>{"43", "21"}));
}

TEST_F(ArrayOps, HalfArcsSpreadCopiesToTheEnds)
{
    std::vector<std::string> rows(9, std::string(9, '.'));
    rows[4][7] = '5';
    Build(rows, {7, 4, 8, 5});
    TArrayOptions options = Defaults();
    options.Mode = TArrayMode::Circular;
    // Three copies over 180 degrees sit at 0, 90 and 180, so the original and two copies are the
    // three painted pixels.
    options.Copies = 3;
    options.TotalAngle = 180;
    Run(options);
    // Centre (4.5, 4.5): the pixel 3 to the right turns to 3 below, then 3 to the left.
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(4, 7), 5);
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(1, 4), 5);
    EXPECT_EQ(CountNonZero(Document->Cel(0, 0)), 3);
}

TEST_F(ArrayOps, OddPieceOnABorderCentreIsMovedToWholePixels)
{
    std::vector<std::string> rows(8, std::string(8, '.'));
    rows[0].replace(0, 3, "123");
    Build(rows, {0, 0, 3, 1});
    TArrayOptions options = Defaults();
    options.Mode = TArrayMode::Circular;
    options.Copies = 2;
    options.RotateCopies = false;
    // Centre on the border between pixels 3 and 4: the copy's centre lands on x = 6 (doubled
    // 6), a border, and moves half a pixel to the right.
    options.CenterX2 = 6;
    options.CenterY2 = 1;
    Run(options);
    EXPECT_EQ(RowsOf(Document->Cel(0, 0))[0], "123123..");
}

TEST_F(ArrayOps, NothingDrawnRecordsNoStep)
{
    Build({"1...", "...."}, {0, 0, 1, 1});
    TArrayOptions options = Defaults();
    options.Mode = TArrayMode::Circular;
    options.Copies = 1;
    // One circular copy means none is drawn, so RunArray returns -1 and the history stays empty.
    EXPECT_EQ(Run(options), -1);
    EXPECT_FALSE(History.CanUndo());
    // Transparent selected pixels never erase what lies under a copy.
    Build({"1.2.", "...."}, {0, 0, 2, 1});
    options = Defaults();
    options.Copies = 1;
    // One copy one pixel right: the 1 lands on x = 1, while the selected blank lands on x = 2 and
    // leaves the 2 there.
    options.StepX = 1;
    EXPECT_EQ(Run(options), 0);
    EXPECT_EQ(RowsOf(Document->Cel(0, 0))[0], "112.");
}

TEST_F(ArrayOps, RemovedOriginalIsClearedBeforeTheCopies)
{
    Build({"123....."}, {0, 0, 3, 1});
    TArrayOptions options = Defaults();
    options.KeepOriginal = false;
    options.StepX = 2;
    // The copy at x = 2 overlaps the original's last pixel; because the original is cleared first,
    // that pixel shows 1 and not blank.
    options.Copies = 1;
    Run(options);
    EXPECT_EQ(RowsOf(Document->Cel(0, 0))[0], "..123...");
}

TEST_F(ArrayOps, NewLayerGoesAboveAndTakesTheOriginalWhenKept)
{
    Build({"12......", "........"}, {0, 0, 2, 1});
    Document->AddLayer("top", -1);
    TArrayOptions options = Defaults();
    options.NewLayer = true;
    options.Copies = 1;
    // The new layer, named after the step, goes in at index 1 right above the source, and RunArray
    // returns that index; with the original kept it holds piece and copy, and layer 0 is left
    // alone.
    EXPECT_EQ(Run(options), 1);
    ASSERT_EQ(Document->LayerCount(), 3);
    EXPECT_EQ(Document->GetLayer(1).Name(), "Array");
    EXPECT_EQ(RowsOf(Document->Cel(1, 0))[0], "1212....");
    EXPECT_EQ(RowsOf(Document->Cel(0, 0))[0], "12......");
    History.Undo();

    // Without the original, the new layer holds only the copy and the piece is cleared from layer
    // 0.
    options.KeepOriginal = false;
    EXPECT_EQ(Run(options), 1);
    EXPECT_EQ(RowsOf(Document->Cel(1, 0))[0], "..12....");
    EXPECT_EQ(RowsOf(Document->Cel(0, 0))[0], "........");
}

TEST_F(ArrayOps, FarAwayCopiesAreCutOff)
{
    Build({"1...", "...."}, {0, 0, 1, 1});
    TArrayOptions options = Defaults();
    // Steps near the int32 limits put every copy far off the canvas, so nothing is drawn.
    options.StepX = 2000000000;
    options.StepY = -2000000000;
    EXPECT_EQ(Run(options), -1);
    options = Defaults();
    options.Mode = TArrayMode::Circular;
    options.CenterX2 = 2147483647;
    options.CenterY2 = -2147483647;
    options.Copies = 8;
    EXPECT_EQ(Run(options), -1);
    options.Mode = TArrayMode::Grid;
    options.StepX = 3;
    options.StepY = 1;
    options.Columns = 1 << 20;
    options.Rows = 1 << 20;
    // The copies stop at 4096, row by row: all of them fall in the first row.
    EXPECT_EQ(Run(options), 0);
    EXPECT_EQ(RowsOf(Document->Cel(0, 0)), (std::vector<std::string>{"1..1", "...."}));
}

TEST_F(ArrayOps, TargetChecksComeInOrder)
{
    Build({"1...", "...."}, {0, 0, 1, 1});
    // Layer 1 does not exist in a one-layer document. The checks then run hidden, locked, empty
    // selection, layer kind: at the end a normals layer with no selection gets the selection
    // message.
    EXPECT_EQ(CheckArrayTarget(*Document, 1), "Nessun livello attivo");
    Document->GetLayer(0).SetName("Sfondo");
    Document->GetLayer(0).SetVisible(false);
    EXPECT_EQ(CheckArrayTarget(*Document, 0), "Il livello «Sfondo» è nascosto: mostralo per modificarlo");
    Document->GetLayer(0).SetVisible(true);
    Document->GetLayer(0).SetLocked(true);
    EXPECT_EQ(CheckArrayTarget(*Document, 0), "Il livello «Sfondo» è bloccato: sbloccalo per modificarlo");
    Document->GetLayer(0).SetLocked(false);
    Document->GetLayer(0).SetKind(TLayerKind::Normals);
    EXPECT_EQ(CheckArrayTarget(*Document, 0), "L'array funziona sui livelli di colore");
    // RunArray refuses with the same text by throwing ESpriteError and records nothing.
    try {
        Run(Defaults());
        ADD_FAILURE();
    } catch (const ESpriteError& e) {
        EXPECT_EQ(std::string(e.what()), "L'array funziona sui livelli di colore");
    }
    Document->SetSelection(TSelection(4, 2));
    EXPECT_EQ(CheckArrayTarget(*Document, 0), "Seleziona prima la parte da ripetere");
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(ArrayOps, RememberedOptionsComeBackFirst)
{
    Build({"........", "........"}, {1, 0, 4, 2});
    // A 3-wide selection on an 8-wide canvas gives a step of 3 and a doubled centre of 8; once
    // options are remembered, InitialArrayOptions hands back their Copies.
    TArrayOptions initial = InitialArrayOptions(*Document);
    EXPECT_EQ(initial.StepX, 3);
    EXPECT_EQ(initial.CenterX2, 8);
    initial.Copies = 7;
    RememberArrayOptions(initial);
    EXPECT_EQ(InitialArrayOptions(*Document).Copies, 7);
}
