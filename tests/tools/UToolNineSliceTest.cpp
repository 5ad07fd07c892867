/*
 * Drives the nine-slice tool through a 3 x 2 sheet document and checks three things: the cuts it
 * leaves in the document, the undo steps it records and the values it pushes into its own options.
 * A press on a cell with no cut adds one. A press near a border line drags that line, with a live
 * preview that only the release records. A secondary press removes the cut. Option edits go
 * through the same document and history, and the fixture refills the options on every ToolOptions
 * event. Plain documents, tileset documents and document switches in mid-drag are covered too.
 */
#include <gtest/gtest.h>

#include "DataToolTestUtils.h"
#include "model/ULocalization.h"
#include "tools/UToolNineSlice.h"

using namespace qm;
using namespace qm::test;

namespace {

constexpr auto Secondary = TPointerButton::Secondary;

// A 48 x 32 sheet of 3 x 2 cells of 16 x 16 pixels; cell 4 covers (16, 16)..(31, 31). The test
// plays the options bar: on ToolOptions it lets the tool refill its options.
class NineSliceTool : public ::testing::Test {
protected:
    // The callback captures this, so the destructor must unsubscribe before the fixture's members
    // go away; the Borders() checks rely on the SyncOptions refill it triggers.
    NineSliceTool()
    {
        Document.SetSheet(TSheetLayout::Create(16, 16, 3, 2, 0, 0));
        Context.SetDocument(&Document);
        Context.Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) {
            if (AEvent.Kind == TToolContextEventKind::ToolOptions) Tool.SyncOptions();
        });
    }
    ~NineSliceTool() override { Context.Unsubscribe(this); }

    TToolOption& Option(const std::string& AId) { return OptionOf(Tool, AId); }
    // Reads the four borders as the options bar shows them, in the same left, top, right, bottom
    // order as the static overload, so the two arrays compare directly.
    std::array<int32_t, 4> Borders()
    {
        return {Option("left").Value(), Option("top").Value(), Option("right").Value(), Option("bottom").Value()};
    }
    static std::array<int32_t, 4> Borders(const TNineSlice& ASlice)
    {
        return {ASlice.Left, ASlice.Top, ASlice.Right, ASlice.Bottom};
    }
    // Throwing when the cell has no cut makes a test that expects one fail at once instead of
    // indexing the list with -1.
    const TNineSlice& Cut(int32_t ACell) const
    {
        const int32_t i = IndexOfNineSlice(Document.NineSlices(), ACell);
        if (i < 0) throw std::logic_error("no cut");
        return Document.NineSlices()[static_cast<size_t>(i)];
    }
    // Writes straight into the document without the history, so setup done with Put is never an
    // undo step that History.CanUndo could see.
    void Put(const TNineSlice& ASlice) { Document.SetNineSlices(WithNineSlice(Document.NineSlices(), ASlice)); }

    // Declaration order is construction order: History and Document must exist before Context
    // takes the history's address and Tool takes the context.
    THistory History{int64_t{1} << 30};
    TSpriteDocument Document{TDocumentKind::Static, 48, 32};
    TToolContext Context{&History};
    TNineSliceTool Tool{Context};
};

} // namespace

// Choice index 2 is what the edit test passes to "vertical" and reads back as TileFit. OptionCell
// stays -1 until a hover or press picks a cell.
TEST_F(NineSliceTool, OptionsInTheirOrder)
{
    std::vector<std::string> ids;
    for (const auto& option : Tool.GetOptions()) ids.push_back(option->Id());
    EXPECT_EQ(ids, (std::vector<std::string>{"enabled", "left", "top", "right", "bottom", "horizontal", "vertical"}));
    EXPECT_EQ(Option("left").MaxValue(), 4096);
    EXPECT_EQ(Option("vertical").Choices(), (std::vector<std::string>{"Allunga", "Ripeti", "Adatta"}));
    EXPECT_EQ(Tool.OptionCell(), -1);
    EXPECT_EQ(Tool.GetId(), "nine-slice");
    EXPECT_FALSE(Tool.GetWritesPixels());
}

TEST_F(NineSliceTool, PressesAddDragAndRemoveCuts)
{
    TContextLog log(Context);
    // A secondary drag removes a cut only where one exists; on cell 4, still without a cut, it
    // adds nothing and records no step.
    Drag(Tool, {{20, 20}}, Secondary);  // no cut: nothing
    EXPECT_FALSE(History.CanUndo());

    // Cell 4 has no cut, so the press creates the default 5-pixel cut at once and, with no line to
    // hold, opens no drag.
    Tool.PointerDown(Ptr(20, 20));  // a new cut, no drag
    EXPECT_FALSE(Tool.Dragging());
    Tool.PointerUp(Ptr(20, 20));
    EXPECT_EQ(Borders(Cut(4)), (std::array<int32_t, 4>{5, 5, 5, 5}));
    EXPECT_EQ(History.UndoDescription(), Translate("Nuovo nine-slice"));
    EXPECT_EQ(log.LastStatus(), TranslateFmt("Nine-slice: sinistra %d, sopra %d, destra %d, sotto %d", 5, 5, 5, 5));
    EXPECT_EQ(Tool.OptionCell(), 4);
    EXPECT_TRUE(Option("enabled").AsBoolean());

    // Left line at x = 21, right at 27, top at y = 21, bottom at 27. Pixel 21 touches the left
    // line; the drag moves it, and the document shows the cut live.
    Tool.PointerDown(Ptr(21, 24));
    EXPECT_TRUE(Tool.Dragging());
    // Moving to x = 31 sets left to 31 - 16 = 15. Right drops from 5 to 0 so that left plus right
    // stays at most 15, one under the cell's 16 pixels; the last case of TheNearestLineIsGrabbed
    // hits the same limit.
    Tool.PointerMove(Ptr(31, 24));
    EXPECT_EQ(Borders(Cut(4)), (std::array<int32_t, 4>{15, 5, 0, 5}));  // the right border gives way
    EXPECT_EQ(Borders(), (std::array<int32_t, 4>{15, 5, 0, 5}));
    EXPECT_EQ(History.UndoDescription(), Translate("Nuovo nine-slice"));  // the preview is not in the history
    Tool.PointerUp(Ptr(40, 24));      // beyond the cell: clamped
    EXPECT_EQ(Borders(Cut(4)), (std::array<int32_t, 4>{15, 5, 0, 5}));
    EXPECT_EQ(History.UndoDescription(), Translate("Sposta il taglio"));
    // The creation and the move are separate steps, so Undo takes back only the move.
    EXPECT_EQ(UndoSteps(History), 2);
    History.Undo();
    EXPECT_EQ(Borders(Cut(4)), (std::array<int32_t, 4>{5, 5, 5, 5}));

    // (30, 17) is still inside cell 4, so the secondary drag removes its cut as one step.
    Drag(Tool, {{30, 17}}, Secondary);
    EXPECT_EQ(IndexOfNineSlice(Document.NineSlices(), 4), -1);
    EXPECT_EQ(History.UndoDescription(), Translate("Togli il nine-slice"));
}

// Lines sit at 21 left, 27 right, 21 top, 27 bottom. Left and top are measured to the released
// pixel, left = x - 16. Right and bottom are measured to the pixel after it, right = 32 - (x + 1),
// so a release at 29 gives right 2 and at y = 25 gives bottom 6. Distances use the same mapping: a
// press at x = 27 is 1 from the right line and 6 from the left. At (23, 23) left and top are both
// 2 away; at (24, 24) right and bottom both are. In the last case, 32 - 17 = 15 is cut to 10
// because left stays 5.
TEST_F(NineSliceTool, TheNearestLineIsGrabbed)
{
    const struct {
        const char* Name;
        TPoint Press;
        TPoint Release;
        std::array<int32_t, 4> Expected;
    } cases[] = {
        {"left", {19, 24}, {18, 24}, {2, 5, 5, 5}},
        {"right", {27, 24}, {29, 24}, {5, 5, 2, 5}},
        {"top", {24, 20}, {24, 16}, {5, 0, 5, 5}},
        {"bottom", {24, 27}, {24, 25}, {5, 5, 5, 6}},
        {"a tie of left and top goes to the left line", {23, 23}, {22, 23}, {6, 5, 5, 5}},
        {"a tie of right and bottom goes to the right line", {24, 24}, {24, 24}, {5, 5, 7, 5}},
        {"right line dragged past the left one stops", {27, 24}, {16, 24}, {5, 5, 10, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case restarts from the same cut and an empty history, set directly so the setup is
        // no step.
        Document.SetNineSlices({TNineSlice::Create(4, 5, 5, 5, 5)});
        History.Clear();
        Drag(Tool, {c.Press, c.Release});
        EXPECT_EQ(Borders(Cut(4)), c.Expected);
        EXPECT_EQ(UndoSteps(History), 1);
    }
}

// A drag records a step only if the borders at the release differ from those at the press. Escape
// and Cancel both restore the press-time borders and end the drag; Enter is never taken, and
// Escape with no drag returns false.
TEST_F(NineSliceTool, DragsThatEndWhereTheyBeganOrAreCancelledLeaveNoStep)
{
    Put(TNineSlice::Create(4, 5, 5, 5, 5));
    Drag(Tool, {{21, 24}});
    Drag(Tool, {{21, 24}, {25, 24}, {21, 24}});
    EXPECT_FALSE(History.CanUndo());
    Tool.PointerDown(Ptr(21, 24));
    Tool.PointerMove(Ptr(28, 24));
    // 21 to 28 moves the left line by 7, from 5 to 12, visible in the document before any key.
    EXPECT_EQ(Cut(4).Left, 12);
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Tool.Dragging());
    EXPECT_EQ(Cut(4).Left, 5);
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Escape, {}));
    // After Escape there is no drag, so this release records nothing.
    Tool.PointerUp(Ptr(28, 24));
    Tool.PointerDown(Ptr(21, 24));
    Tool.PointerMove(Ptr(28, 24));
    Tool.Cancel();
    EXPECT_EQ(Cut(4).Left, 5);
    EXPECT_FALSE(History.CanUndo());
}

// Hovering picks the cell the options edit whether or not it has a cut; enabled then mirrors
// whether one exists.
TEST_F(NineSliceTool, OptionsEditTheCutOfTheirCell)
{
    Tool.PointerHover(Ptr(20, 20));
    EXPECT_EQ(Tool.OptionCell(), 4);
    EXPECT_FALSE(Option("enabled").AsBoolean());
    Option("left").SetValue(3);  // no cut: nothing to edit
    EXPECT_EQ(Option("left").Value(), 3);
    EXPECT_FALSE(History.CanUndo());

    // Enabling adds the default 5-pixel cut rather than the 3 left in the option, and the refill
    // shows 5 again.
    Option("enabled").SetAsBoolean(true);
    EXPECT_EQ(Borders(Cut(4)), (std::array<int32_t, 4>{5, 5, 5, 5}));
    EXPECT_EQ(Borders(), (std::array<int32_t, 4>{5, 5, 5, 5}));

    Option("left").SetValue(100);  // clamped to the 16-pixel cell
    EXPECT_EQ(Borders(Cut(4)), (std::array<int32_t, 4>{15, 5, 0, 5}));
    EXPECT_EQ(Borders(), (std::array<int32_t, 4>{15, 5, 0, 5}));
    EXPECT_EQ(History.UndoDescription(), Translate("Modifica il nine-slice"));
    EXPECT_EQ(UndoSteps(History), 2);

    Option("right").SetValue(4);  // clamps back to the present cut: nothing
    EXPECT_EQ(Option("right").Value(), 0);
    EXPECT_EQ(UndoSteps(History), 2);

    Option("vertical").SetValue(2);
    EXPECT_EQ(Cut(4).Vertical, TNineSliceMode::TileFit);
    Option("enabled").SetAsBoolean(false);
    EXPECT_EQ(IndexOfNineSlice(Document.NineSlices(), 4), -1);
    EXPECT_EQ(History.UndoDescription(), Translate("Togli il nine-slice"));
    // Four steps: enable, the left edit, the vertical mode and the removal; the right edit that
    // clamped to the present value added none.
    EXPECT_EQ(UndoSteps(History), 4);

    // Hovering over another cell brings that cell's cut.
    Put(TNineSlice::Create(1, 1, 2, 3, 4));
    // (20, 4) is column 1, row 0 of the 3-column sheet, which is cell 1.
    Tool.PointerHover(Ptr(20, 4));
    EXPECT_EQ(Tool.OptionCell(), 1);
    EXPECT_TRUE(Option("enabled").AsBoolean());
    EXPECT_EQ(Borders(), (std::array<int32_t, 4>{1, 2, 3, 4}));
    Tool.PointerHover(Ptr(100, 4));  // outside every cell: the bar stays
    EXPECT_EQ(Tool.OptionCell(), 1);
}

// With no sheet the tool works on the whole canvas as cell -1. The expected borders match a third
// of each side rounded down, as cell 4's default does: 30 / 3 = 10, 12 / 3 = 4, 16 / 3 = 5.
TEST_F(NineSliceTool, APlainDocumentHasOneCutForTheWholeCanvas)
{
    TSpriteDocument plain(TDocumentKind::Static, 30, 12);
    Context.SetDocument(&plain);
    Tool.PointerHover(Ptr(3, 3));
    Tool.SyncOptions();
    EXPECT_EQ(Tool.OptionCell(), -1);
    Drag(Tool, {{3, 3}});
    ASSERT_EQ(plain.NineSlices().size(), 1u);
    EXPECT_EQ(plain.NineSlices()[0], TNineSlice::Create(-1, 10, 4, 10, 4));
    Drag(Tool, {{35, 3}});  // outside the canvas: nothing
    EXPECT_EQ(UndoSteps(History), 1);
    // Points the context back at the fixture's document so it holds no pointer to plain once plain
    // leaves scope.
    Context.SetDocument(&Document);
}

// Once the document has a tileset, presses and option edits alike leave the cut list empty and
// record nothing.
TEST_F(NineSliceTool, TilesetsAndFontsTakeNoCuts)
{
    auto tileset = TTileset::Create();
    Document.SetTileset(tileset.get());
    Tool.PointerHover(Ptr(20, 20));
    Drag(Tool, {{20, 20}});
    Option("enabled").SetAsBoolean(true);
    Option("left").SetValue(3);
    EXPECT_TRUE(Document.NineSlices().empty());
    EXPECT_FALSE(History.CanUndo());
}

// The tool is not told of the switch. Cancel must end the drag without writing the borders it
// saved from the first document into the second one's list.
TEST_F(NineSliceTool, ADragNeverRestoresIntoAnotherDocument)
{
    Put(TNineSlice::Create(4, 5, 5, 5, 5));
    TSpriteDocument other(TDocumentKind::Static, 48, 32);
    other.SetSheet(Document.Sheet());
    const TNineSlices theirs = {TNineSlice::Create(0, 1, 1, 1, 1)};
    other.SetNineSlices(theirs);
    Tool.PointerDown(Ptr(21, 24));
    Tool.PointerMove(Ptr(25, 24));
    Context.SetDocument(&other);
    Tool.Cancel();
    EXPECT_TRUE(SameNineSlices(other.NineSlices(), theirs));
    EXPECT_FALSE(Tool.Dragging());
    Context.SetDocument(&Document);
    EXPECT_FALSE(History.CanUndo());
}
