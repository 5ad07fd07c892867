// The move tool: lifted selections moved and committed with the selection, content kept
// floating outside the canvas, wrap-around scrolling, copies, nudges and reference pictures.

#include "tools/UMoveTool.h"

#include "model/UGridSettings.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

constexpr TToolModifiers kShift{TToolModifier::Shift};
constexpr TToolModifiers kCtrl{TToolModifier::Ctrl};

// Fixture that owns a move tool bound to the fixture's context, with helpers that set its two
// options by index.
class MoveToolTest : public TToolTest {
protected:
    // Wrap choices by value: 0 none, 1 horizontal, 2 vertical, 3 both.
    void SetWrap(int32_t AValue) { Tool.GetOptions()[0]->SetValue(AValue); }
    // The keep toggle: moved content stays floating instead of committing on release or nudge.
    void SetKeep(bool AValue) { Tool.GetOptions()[1]->SetAsBoolean(AValue); }
    TRect SelectionBounds() const { return Document->Selection().Bounds(); }

    TMoveTool Tool{Context};
};

TEST_F(MoveToolTest, DescribesItself)
{
    EXPECT_EQ(Tool.GetId(), "move");
    EXPECT_EQ(Tool.GetName(), "Sposta");
    EXPECT_TRUE(Tool.GetWritesPixels());
    EXPECT_FALSE(Tool.GetSnapsToGuides());
    // Exactly two options; the helpers above rely on their indices.
    ASSERT_EQ(Tool.GetOptions().size(), 2u);
    const TToolOption& wrap = *Tool.GetOptions()[0];
    EXPECT_EQ(wrap.Id(), "wrap");
    EXPECT_EQ(wrap.Caption(), "Avvolgi");
    EXPECT_EQ(wrap.Choices(), (std::vector<std::string>{"No", "Orizzontale", "Verticale", "Entrambi"}));
    EXPECT_EQ(wrap.Value(), 0);
    const TToolOption& keep = *Tool.GetOptions()[1];
    EXPECT_EQ(keep.Id(), "keep");
    EXPECT_EQ(keep.Caption(), "Conserva fuori dalla tela");
    EXPECT_EQ(keep.Kind(), TToolOptionKind::Toggle);
    EXPECT_FALSE(keep.AsBoolean());
    const auto hints = Tool.GetKeyHints();
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0].Keys, "Ctrl");
    EXPECT_EQ(hints[0].Action, "copia invece di spostare");
    EXPECT_EQ(hints[1].Keys, "Maiusc+frecce");
    EXPECT_EQ(hints[1].Action, "10 pixel");
}

TEST_F(MoveToolTest, DragOffTheCanvasLosesTheOutsidePart)
{
    SetRows({"1234....", "5678...."});
    Select({0, 0, 4, 2});
    // The press lifts the selected pixels into floating content.
    Tool.PointerDown(At(1, 0));
    EXPECT_TRUE(Context.IsFloating());
    // The move from column 1 to 7 shifts by 6, so the 4-wide block covers columns 6..9 and only 6
    // and 7 land on the 8-wide canvas.
    Tool.PointerMove(At(7, 0));
    EXPECT_EQ(ShownRows()[0], "......12");
    // The release commits, drops the pixels beyond the edge and clips the selection to columns
    // 6..8.
    Tool.PointerUp(At(7, 0));
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_EQ(Rows()[0], "......12");
    EXPECT_EQ(Rows()[1], "......56");
    EXPECT_EQ(SelectionBounds(), (TRect{6, 0, 8, 2}));
    EXPECT_EQ(History.UndoDescription(), "Sposta");
    // One step brings back both the pixels and the selection.
    EXPECT_EQ(UndoAll(), 1);
    EXPECT_EQ(Rows()[0], "1234....");
    EXPECT_EQ(Rows()[1], "5678....");
    EXPECT_EQ(SelectionBounds(), (TRect{0, 0, 4, 2}));
}

TEST_F(MoveToolTest, KeepOutsideFloatsUntilEnter)
{
    SetKeep(true);
    SetRows({"1234....", "5678...."});
    Select({0, 0, 4, 2});
    // With keep on, the release leaves the content floating and records nothing.
    Drag(Tool, {{1, 0}, {7, 0}});
    EXPECT_TRUE(Context.IsFloating());
    EXPECT_FALSE(History.CanUndo());
    // The block was offset by 6; moving back by 4 leaves it at columns 2..5, shown after Enter.
    Drag(Tool, {{7, 0}, {3, 0}}); // the floating content comes back whole
    EXPECT_TRUE(Context.IsFloating());
    // Enter commits the floating content as one step.
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_EQ(Rows()[0], "..1234..");
    EXPECT_EQ(Rows()[1], "..5678..");
    EXPECT_EQ(UndoAll(), 1);
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {})) << "nothing floats";

    Drag(Tool, {{1, 0}, {7, 0}});
    // Escape drops the float, puts the pixels and selection back and records nothing.
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_EQ(ShownRows()[0], "1234....");
    EXPECT_EQ(SelectionBounds(), (TRect{0, 0, 4, 2}));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Escape, {})) << "nothing floats and no drag";
}

TEST_F(MoveToolTest, WrapScrollsTheWholeCel)
{
    // Without a selection a wrapping move scrolls the whole cel.
    SetWrap(1);
    SetRows({"12345678", "a......b"});
    Tool.PointerDown(At(0, 0));
    Tool.PointerMove(At(5, 3));
    // Only the horizontal shift of 5 counts: each pixel goes to (x + 5) mod 8, so '1' at 0 lands
    // at 5 and '4' at 3 lands at 0.
    EXPECT_EQ(ShownRows()[0], "45678123") << "live, measured from the cel before the drag";
    Tool.PointerUp(At(5, 3));
    EXPECT_EQ(Rows()[0], "45678123");
    // 'a' at 0 goes to 5 and 'b' at 7 goes to 4.
    EXPECT_EQ(Rows()[1], "....ba..");
    EXPECT_EQ(Rows()[3], "........") << "the vertical movement is ignored";
    EXPECT_EQ(History.UndoDescription(), "Scorri");
    // A wrap scroll leaves no selection.
    EXPECT_TRUE(Document->Selection().IsEmpty());
    EXPECT_EQ(UndoAll(), 1);

    SetWrap(2);
    // With vertical wrap each Down scrolls one row and commits a step; Right is consumed although
    // it changes nothing.
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Down, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Down, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Right, {}));
    EXPECT_EQ(Rows()[0], "........");
    EXPECT_EQ(Rows()[2], "12345678") << "two rows down; right is ignored";
    EXPECT_EQ(UndoAll(), 2) << "one step per key that changed the cel";
}

TEST_F(MoveToolTest, WrappedSelectionMovesAroundBothEdges)
{
    // Both axes wrap, so pixels leaving one edge come back at the opposite one.
    SetWrap(3);
    SetKeep(true); // no effect while an axis wraps
    SetRows({"12......", "34......"});
    Select({0, 0, 2, 2});
    // The drag offset is (-1, -1): '1' at (0, 0) goes to (7, 7), '4' at (1, 1) to (0, 0), '3' at
    // (0, 1) to (7, 0).
    Drag(Tool, {{3, 3}, {2, 2}});
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_EQ(Rows()[0], "4......3");
    EXPECT_EQ(Rows()[7], "2......1");
    // The selection wraps as well, split into four single pixels in the corners.
    EXPECT_EQ(Document->Selection().Count(), 4);
    EXPECT_TRUE(Document->Selection().Contains(7, 7));
    EXPECT_EQ(UndoAll(), 1);
}

TEST_F(MoveToolTest, CtrlDragCopies)
{
    SetRows({"12......"});
    Select({0, 0, 2, 1});
    // Ctrl leaves the source in place and moves a copy by (3, 2); the selection follows the copy.
    Drag(Tool, {{0, 0}, {3, 2}}, TPointerButton::Primary, kCtrl);
    EXPECT_EQ(Rows()[0], "12......");
    EXPECT_EQ(Rows()[2], "...12...");
    EXPECT_EQ(SelectionBounds(), (TRect{3, 2, 5, 3}));
    EXPECT_EQ(History.UndoDescription(), "Copia e sposta");
}

TEST_F(MoveToolTest, PastedContentStaysFloating)
{
    auto content = TPixelBuffer::Create(2, 1);
    content->SetPixel(0, 0, 5);
    content->SetPixel(1, 0, 6);
    auto mask = TPixelBuffer::Create(2, 1);
    mask->Clear(1);
    // Pasted content enters with a fully set mask and its own undo description.
    ASSERT_TRUE(Context.BeginFloating(std::move(content), std::move(mask), {0, 0}, nullptr, true, "Incolla"));
    // Pasted content stays floating after a drag even with keep off.
    Drag(Tool, {{0, 0}, {4, 3}});
    EXPECT_TRUE(Context.IsFloating());
    EXPECT_EQ(Context.FloatingPos(), (TPoint{4, 3}));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Rows()[3], "....56..");
    // Enter commits under the paste's description.
    EXPECT_EQ(History.UndoDescription(), "Incolla");
}

TEST_F(MoveToolTest, ArrowKeysNudge)
{
    // A 16-wide canvas gives room for the 10-pixel Shift nudge.
    MakeDocument(16, 2);
    SetRows({"12.............."});
    Select({0, 0, 2, 1});
    // With keep off each nudge commits at once: Shift moves 10 pixels, a plain arrow 1.
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Right, kShift));
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_EQ(Rows()[0], "..........12....");
    EXPECT_EQ(SelectionBounds(), (TRect{10, 0, 12, 1}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Left, {}));
    EXPECT_EQ(Rows()[0], ".........12.....");
    EXPECT_EQ(UndoAll(), 2) << "one step per key";

    SetKeep(true);
    // With keep on the nudges float: +10, then Down and Up cancel out, so the content is at (10,
    // 0).
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Right, kShift));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Down, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Up, {}));
    EXPECT_TRUE(Context.IsFloating()) << "keep leaves the nudged content floating";
    EXPECT_EQ(Context.FloatingPos(), (TPoint{10, 0}));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(Tool.KeyDown(65, {})) << "other keys are not used";
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Rows()[0], "..........12....");
    // The three floating nudges and Enter make one step.
    EXPECT_EQ(UndoAll(), 1);
}

TEST_F(MoveToolTest, KeysDuringADrag)
{
    SetRows({"12......"});
    Select({0, 0, 2, 1});
    Tool.PointerDown(At(0, 0));
    Tool.PointerMove(At(2, 0));
    // Arrow keys are refused during a drag and do not move the content.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Right, {}));
    EXPECT_EQ(Context.FloatingPos(), (TPoint{2, 0}));
    // Escape ends the drag, so the release at (3, 0) commits nothing.
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    Tool.PointerUp(At(3, 0));
    EXPECT_EQ(Rows()[0], "12......");
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(MoveToolTest, FloatingEdgesSnapToGuides)
{
    TGridSettings grids = Doc().Grids();
    // A vertical guide at x = 6 and a horizontal one at y = 3, both within a snap distance of 1.
    grids.Guides = {TGuide::Create(true, 6), TGuide::Create(false, 3)};
    Doc().SetGrids(grids);
    Context.SetGuideSnap(true);
    Context.SetGuideSnapDistance(1);
    SetRows({"12......"});
    Select({0, 0, 2, 1});
    Tool.PointerDown(At(0, 0));
    Tool.PointerMove(At(3, 1));
    // Unsnapped the block is at (3, 1) with right edge 5 and bottom 2; each is 1 from a guide, so
    // they snap to 6 and 3, giving (4, 2).
    EXPECT_EQ(Context.FloatingPos(), (TPoint{4, 2})) << "right edge to the vertical guide, bottom to the horizontal";
    Tool.PointerMove(At(1, 5));
    // At (1, 5) the right edge is 3 and the bottom 6, both 3 away from the guides.
    EXPECT_EQ(Context.FloatingPos(), (TPoint{1, 5})) << "out of reach";
    // Cancel drops the float without committing.
    Tool.Cancel();
}

TEST_F(MoveToolTest, RefusedLayers)
{
    // A hidden layer refuses the move, reports why, and neither lifts nor records anything.
    Doc().GetLayer(0).SetVisible(false);
    Drag(Tool, {{0, 0}, {3, 0}});
    EXPECT_EQ(LastStatus(), "Il livello «Livello 1» è nascosto: mostralo per disegnarci");
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_FALSE(History.CanUndo());
}

// Turns layer 0 into a reference layer holding a 2 × 2 picture placed at (1, 1), so the move tool
// moves the picture instead of pixels.
class MoveReferenceTest : public MoveToolTest {
protected:
    MoveReferenceTest()
    {
        TSpriteLayer& layer = Doc().GetLayer(0);
        layer.SetKind(TLayerKind::Reference);
        TReferenceImage picture = TReferenceImage::Create(2, 2, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF});
        picture.X = 1;
        picture.Y = 1;
        layer.SetReference(picture);
    }
    TPoint Placement() const
    {
        const TReferenceImage& picture = Document->GetLayer(0).Reference();
        return {picture.X, picture.Y};
    }
};

TEST_F(MoveReferenceTest, DragMovesThePictureAsOneStep)
{
    Tool.PointerDown(At(2, 2));
    Tool.PointerMove(At(5, 4));
    // The pointer moved by (3, 2), so the picture is at (4, 3) while the drag lasts, with nothing
    // recorded yet.
    EXPECT_EQ(Placement(), (TPoint{4, 3})) << "live";
    EXPECT_FALSE(History.CanUndo());
    Tool.PointerUp(At(6, 4));
    // The release at (6, 4) makes the total offset (4, 2).
    EXPECT_EQ(Placement(), (TPoint{5, 3}));
    EXPECT_EQ(History.UndoDescription(), "Sposta il riferimento");
    EXPECT_EQ(UndoAll(), 1);
    EXPECT_EQ(Placement(), (TPoint{1, 1}));
    // Moving a picture leaves no edit open on the context.
    EXPECT_FALSE(Context.IsEditing());

    Drag(Tool, {{2, 2}, {5, 5}, {2, 2}});
    EXPECT_FALSE(History.CanUndo()) << "released where it started";

    Tool.PointerDown(At(2, 2));
    Tool.PointerMove(At(0, 0));
    // Escape mid-drag puts the picture back; the release that follows records nothing.
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_EQ(Placement(), (TPoint{1, 1}));
    Tool.PointerUp(At(0, 0));
    EXPECT_FALSE(History.CanUndo());

    // Shift+Left moves 10 pixels: 1 - 10 = -9, so the picture may leave the canvas.
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Left, kShift));
    EXPECT_EQ(Placement(), (TPoint{-9, 1}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Down, {}));
    EXPECT_EQ(Placement(), (TPoint{-9, 2}));
    EXPECT_EQ(UndoAll(), 2) << "one step per key";
}

TEST_F(MoveReferenceTest, LockedReferenceLayerRefuses)
{
    Doc().GetLayer(0).SetLocked(true);
    Drag(Tool, {{2, 2}, {5, 5}});
    // A locked reference layer refuses both drags and arrow keys, and records nothing.
    EXPECT_EQ(LastStatus(), "Il livello di riferimento è bloccato");
    EXPECT_EQ(Placement(), (TPoint{1, 1}));
    Tool.KeyDown(ToolKeys::Right, {});
    EXPECT_EQ(Placement(), (TPoint{1, 1}));
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(MoveReferenceTest, FloatingContentWinsOverThePicture)
{
    // Content floats on the layer, which becomes a reference layer afterwards.
    Doc().GetLayer(0).SetKind(TLayerKind::Normal);
    auto content = TPixelBuffer::Create(1, 1);
    content->SetPixel(0, 0, 3);
    auto mask = TPixelBuffer::Create(1, 1);
    mask->Clear(1);
    ASSERT_TRUE(Context.BeginFloating(std::move(content), std::move(mask), {0, 0}, nullptr, true, "Incolla"));
    Doc().GetLayer(0).SetKind(TLayerKind::Reference);
    Drag(Tool, {{0, 0}, {2, 1}});
    // The drag moves the floating content and leaves the picture at (1, 1).
    EXPECT_EQ(Context.FloatingPos(), (TPoint{2, 1}));
    EXPECT_EQ(Placement(), (TPoint{1, 1}));
    Tool.Cancel();
}

} // namespace
} // namespace qm::test
