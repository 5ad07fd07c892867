/*
 * Tests the pivot tool, which changes the document's grid settings and never pixels. A press sets
 * the pivot, snapping to an iso cell's corner or centre unless Shift is held or the iso grid is
 * off. Each change is one undo step, and Escape removes the pivot.
 */
#include <gtest/gtest.h>

#include "IsoToolFixture.h"
#include "tools/UPivotTool.h"

using namespace qm;
using namespace qm::test;

namespace {

class PivotTool : public TIsoToolFixture {
protected:
    // Pivot and HasPivot read the grid settings, where the tool stores its result.
    TPoint Pivot() const { return Document->Grids().Pivot; }
    bool HasPivot() const { return Document->Grids().HasPivot; }
};

} // namespace

TEST_F(PivotTool, ClicksSnapToCornersOrCentresUnlessShiftIsHeld)
{
    TPivotTool tool(Context);
    EXPECT_FALSE(tool.GetWritesPixels());
    ASSERT_EQ(tool.GetKeyHints().size(), 1u);
    EXPECT_EQ(tool.GetKeyHints()[0].Action, "senza agganciare al reticolo isometrico");
    // Relative to the grid origin; without snapping the pixel centre rounds (halves to even) to
    // its corner: the origin's offsets are even, so odd columns and rows round up.
    const struct {
        // The click and both expected points are relative to the grid origin; the check adds OX
        // and OY.
        TPoint click, snapped, free;
    } cases[] = {
        {{3, 3}, {0, 0}, {4, 4}},
        {{1, 6}, {0, 8}, {2, 6}},
        {{10, 3}, {16, 0}, {10, 4}},
        {{-9, 5}, {-16, 8}, {-8, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.click.X << ", " << c.click.Y);
        tool.PointerDown(Ptr(c.click.X, c.click.Y));
        EXPECT_TRUE(HasPivot());
        EXPECT_EQ(Pivot(), (TPoint{c.snapped.X + OX, c.snapped.Y + OY}));
        // The same point with Shift gives the unsnapped value.
        tool.PointerDown(Ptr(c.click.X, c.click.Y, TPointerButton::Primary, {TToolModifier::Shift}));
        EXPECT_EQ(Pivot(), (TPoint{c.free.X + OX, c.free.Y + OY}));
    }

    // Without the iso grid nothing snaps.
    SetIso(false);
    // With the iso grid off, (3, 3) rounds like the Shift case to (4, 4).
    tool.PointerDown(Ptr(3, 3));
    EXPECT_EQ(Pivot(), (TPoint{4 + OX, 4 + OY}));
}

TEST_F(PivotTool, OneUndoStepPerChange)
{
    TPivotTool tool(Context);
    // Locking the layer does not stop the tool, since it writes no pixels.
    Document->GetLayer(0).SetLocked(true);  // only the grid settings change
    tool.PointerDown(Ptr(3, 3));
    // (3, 3) snaps to the origin, so the status shows OX and OY themselves: 80 and 16.
    EXPECT_EQ(LastStatus(), "Pivot in 80, 16");
    // A press that gives the same pivot records no second step: one undo leaves the history empty.
    tool.PointerDown(Ptr(2, 2));  // the same corner
    ASSERT_TRUE(History.CanUndo());
    EXPECT_EQ(History.UndoDescription(), "Pivot");
    History.Undo();
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(HasPivot());
}

TEST_F(PivotTool, EscapeRemovesThePivotAndUndoRestoresIt)
{
    TPivotTool tool(Context);
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Escape, {})) << "no pivot";
    tool.PointerDown(Ptr(10, 3));
    tool.PointerDown(Ptr(1, 6));
    // The settings are saved before Escape so the first undo can be compared exactly.
    const auto before = Document->Grids().Clone();
    // Enter is not used by this tool.
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(HasPivot());
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Escape, {}));

    History.Undo();
    EXPECT_TRUE(Document->Grids().SameAs(before.get()));
    // The second undo goes back past the (1, 6) click to the (10, 3) one, which snapped to (16,
    // 0).
    History.Undo();
    EXPECT_EQ(Pivot(), (TPoint{16 + OX, 0 + OY})) << "the earlier pivot comes back exactly";
}
