// The clone stamp: capture, the hover preview, strokes on a grid of brush cells, kinds of
// brush and layer.

#include "tools/UCloneStampTool.h"

#include "algorithms/URaster.h"
#include "ToolTestFixture.h"

namespace qm::test {
namespace {

class CloneStampTest : public TToolTest {
protected:
    // A 20 x 6 canvas leaves room for several 4-wide copies side by side in one row.
    CloneStampTest() { MakeDocument(20, 6); }

    // A brush made of the rows, set as from the stamp collection.
    void SetBrushRows(const std::vector<std::string>& ARows)
    {
        // The width is taken from the first row and the height from the row count.
        auto brush = TPixelBuffer::Create(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
        for (size_t y = 0; y < ARows.size(); ++y)
            for (size_t x = 0; x < ARows[y].size(); ++x)
                brush->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), PixelValue(ARows[y][x]));
        // The name given here shows up again in the stamp's status, as the stroke test checks.
        Stamp.SetBrush(std::move(brush), "mattone");
    }

    TCloneStampTool Stamp{Context};
};

TEST_F(CloneStampTest, DescribesItself)
{
    EXPECT_EQ(Stamp.GetId(), "clone-stamp");
    EXPECT_EQ(Stamp.GetName(), "Timbro");
    EXPECT_TRUE(Stamp.GetWritesPixels());
    EXPECT_TRUE(Stamp.GetOptions().empty());
    ASSERT_EQ(Stamp.GetKeyHints().size(), 1u);
    EXPECT_EQ(Stamp.GetKeyHints()[0].Keys, "Ctrl+clic sul pulsante");
    EXPECT_EQ(Stamp.GetKeyHints()[0].Action, "da tutti i livelli visibili");
}

// Without a brush, a click and a failed capture give the same hint; once a brush exists, a capture
// with nothing selected fails silently and keeps that brush.
TEST_F(CloneStampTest, WithoutABrushItExplainsWhatToDo)
{
    Click(Stamp, 3, 3);
    EXPECT_EQ(LastStatus(), "Timbro: seleziona una parte, poi scegli di nuovo il timbro");
    Events.clear();
    EXPECT_FALSE(Stamp.Capture(false));
    EXPECT_EQ(LastStatus(), "Timbro: seleziona una parte, poi scegli di nuovo il timbro");

    SetBrushRows({"3"});
    Events.clear();
    EXPECT_FALSE(Stamp.Capture(false));
    EXPECT_TRUE(Events.empty()) << "an empty selection keeps the brush quietly";
    ASSERT_NE(Stamp.Brush(), nullptr);
    EXPECT_EQ(Stamp.Brush()->GetPixel(0, 0), 3);
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(CloneStampTest, CapturesTheSelectedPixelsOfTheActiveCel)
{
    MakeDocument(6, 5);
    SetRows({"123456", "123456", "123456", "123456", "123456"});
    auto selection = TSelection::Create(6, 5);
    // The filled ellipse over columns 1..5 and rows 0..4 leaves the four corners unselected, and
    // these become transparent pixels of the 5 x 5 brush.
    RasterEllipseFilled(1, 0, 5, 4, [&](int32_t X, int32_t Y) { selection->SetPixel(X, Y, true); });
    Doc().SetSelection(*selection);
    EXPECT_TRUE(Stamp.Capture(false));
    EXPECT_EQ(LastStatus(), "Timbro: 5 × 5 pixel dal livello attivo (Ctrl+clic sul timbro: tutti i livelli)");
    EXPECT_EQ(RowsOf(*Stamp.Brush()), (std::vector<std::string>{".345.", "23456", "23456", "23456", ".345."}));
    EXPECT_FALSE(Stamp.BrushNormals());

    // Stamped with the selection still active: the transparent corners stay as they were and
    // the copy lands outside the selection too.
    SetRows({"999999", "999999", "999999", "999999", "999999"});
    // The brush is placed at the pointer minus half its size rounded down, (2, 2) here, so its
    // top-left lands at (0, 0).
    Click(Stamp, 2, 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"934599", "234569", "234569", "234569", "934599"}));
    EXPECT_EQ(History.UndoDescription(), "Timbro");
}

TEST_F(CloneStampTest, StrokesLayCopiesOnAGridAnchoredAtTheFirstStamp)
{
    SetBrushRows({"1112", "3334", "5556"});
    EXPECT_EQ(LastStatus(), "Timbro \"mattone\": 4 × 3 pixel");
    // The first press fixes the grid: cells start at column 8 and step by the brush width, 4.
    Stamp.PointerDown(At(10, 3));
    EXPECT_EQ(ShownRows()[2], "........1112........") << "the origin is the pointer minus (2, 1)";
    Stamp.PointerMove(At(11, 3));
    EXPECT_EQ(ShownRows()[2], "........1112........") << "still the first cell";
    // Pointer 12 puts the brush at column 10, which is 2 of 4 into the next cell, so the copy goes
    // to the cell at column 12.
    Stamp.PointerMove(At(12, 3));
    EXPECT_EQ(ShownRows()[2], "........11121112....") << "halfway rounds up to the next cell";
    Stamp.PointerMove(At(13, 3));
    EXPECT_EQ(ShownRows()[2], "........11121112....");
    Stamp.PointerMove(At(18, 3));
    EXPECT_EQ(ShownRows()[2], "........111211121112");
    // Pointer 3 means column 1, 7 before column 8, which rounds to the cell at column 0; the cell
    // at column 4 is skipped.
    Stamp.PointerMove(At(3, 3));
    EXPECT_EQ(ShownRows()[2], "1112....111211121112") << "cells jumped over get no stamp";
    // Moves change only the working copy; the history gains its step at release.
    EXPECT_FALSE(History.CanUndo());
    Stamp.PointerUp(At(3, 3));
    EXPECT_EQ(Rows()[3], "3334....333433343334");
    EXPECT_EQ(History.UndoDescription(), "Timbro");
    EXPECT_EQ(UndoAll(), 1);
    EXPECT_EQ(Rows()[3], "....................");
}

TEST_F(CloneStampTest, TheBrushFollowsTheHoveringPointerWithoutChangingTheDocument)
{
    SetBrushRows({"77"});
    // Hovering opens an edit and draws the preview into the working copy, while the cel itself
    // stays blank.
    Stamp.PointerHover(At(4, 0));
    EXPECT_TRUE(Context.IsEditing());
    EXPECT_EQ(ShownRows()[0], "...77...............");
    Stamp.PointerHover(At(8, 0));
    EXPECT_EQ(ShownRows()[0], ".......77...........") << "the previous preview is gone";
    EXPECT_EQ(Rows()[0], "....................");

    // The 2 x 1 brush is offset by (1, 0), so a click at (1, 1) paints columns 0 and 1 of row 1.
    Click(Stamp, 1, 1);
    EXPECT_EQ(Rows()[0], "....................") << "the press removes the preview";
    EXPECT_EQ(Rows()[1], "77..................");
    EXPECT_TRUE(Context.IsEditing()) << "the release opens the preview again";
    // Cancel drops the reopened preview; the stamped step stays in the history.
    Stamp.Cancel();
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(UndoAll(), 1);
    EXPECT_EQ(Rows()[1], "....................");
}

TEST_F(CloneStampTest, HiddenLayersShowNoPreviewAndRefuseThePress)
{
    SetBrushRows({"7"});
    Doc().GetLayer(0).SetVisible(false);
    Events.clear();
    // On a hidden layer, hovering neither previews nor explains; only the press reports why it is
    // refused.
    Stamp.PointerHover(At(2, 2));
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_TRUE(LastStatus().empty());
    Click(Stamp, 2, 2);
    EXPECT_NE(LastStatus().find("nascosto"), std::string::npos);
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(CloneStampTest, BrushesAndLayersMustBeOfOneKind)
{
    const char* mismatch = "Timbro: il pennello e il livello attivo sono di tipo diverso (colori o normali)";
    MakeDocument(4, 1);
    Doc().AddLayer("normali", -1);
    Doc().GetLayer(1).SetKind(TLayerKind::Normals);
    SetRows({"12.."}, 0);
    SetRows({"9..."}, 1);
    Select({0, 0, 2, 1});

    Context.SetLayerIndex(1);
    // Capturing from all visible layers takes the colour layer only, so the brush is a colour
    // brush even though the active layer holds normals.
    EXPECT_TRUE(Stamp.Capture(true));
    EXPECT_EQ(LastStatus(), "Timbro: 2 × 1 pixel da tutti i livelli visibili");
    EXPECT_EQ(RowsOf(*Stamp.Brush()), (std::vector<std::string>{"12"})) << "visible colour layers only";
    EXPECT_FALSE(Stamp.BrushNormals());
    Events.clear();
    Stamp.PointerHover(At(2, 0));
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_TRUE(Events.empty()) << "hovering explains nothing";
    Click(Stamp, 2, 0);
    EXPECT_EQ(LastStatus(), mismatch);

    // Capturing from the active normals layer gives a normals brush "9.", which, offset by (1, 0),
    // lands at columns 2 and 3.
    EXPECT_TRUE(Stamp.Capture(false));
    EXPECT_TRUE(Stamp.BrushNormals());
    Click(Stamp, 3, 0);
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"9.9."}));
    Context.SetLayerIndex(0);
    Click(Stamp, 3, 0);
    EXPECT_EQ(LastStatus(), mismatch);

    // Setting a brush from the collection replaces the captured normals brush and clears the
    // normals flag.
    SetBrushRows({"5"});
    EXPECT_FALSE(Stamp.BrushNormals()) << "a brush of the collection is a colour brush";
    Click(Stamp, 3, 0);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"12.5"}));
}

} // namespace
} // namespace qm::test
