/*
 * Tests the rhombus selection tool. Presses and drags build a preview selection of whole cells,
 * which the release commits as one undo step. The mode option adds or subtracts. The iso level
 * raises the ground by 16 pixels per level, and Escape or inactive isometric mode leave no
 * selection and no undo step.
 */
#include <gtest/gtest.h>

#include "IsoToolFixture.h"
#include "model/USelection.h"
#include "tools/UIsoSelectTool.h"

using namespace qm;
using namespace qm::test;

namespace {

// Pointer offset of a pixel inside Top cell (U, V). CellPt(0, 0) is (0, 8).
TPoint CellPt(int32_t U, int32_t V) { return {16 * (U - V), 8 * (U + V + 1)}; }

class IsoSelectTool : public TIsoToolFixture {};

} // namespace

TEST_F(IsoSelectTool, SelectsWholeGroundCells)
{
    TIsoSelectTool tool(Context);
    EXPECT_FALSE(tool.GetWritesPixels());
    ASSERT_EQ(tool.GetOptions().size(), 1u);
    EXPECT_EQ(tool.GetOptions()[0]->Id(), "mode");

    tool.PointerDown(Ptr(CellPt(0, 0).X, CellPt(0, 0).Y));
    ASSERT_NE(Context.PreviewSelection(), nullptr);
    // One cell covers 256 pixels, and the 2 × 3 cells after the move cover 6 × 256.
    EXPECT_EQ(Context.PreviewSelection()->Count(), 256);
    tool.PointerMove(Ptr(CellPt(1, 2).X, CellPt(1, 2).Y));
    EXPECT_EQ(Context.PreviewSelection()->Count(), 6 * 256);
    // Dragging back to the first cell shrinks the preview to that cell alone.
    tool.PointerMove(Ptr(CellPt(0, 0).X, CellPt(0, 0).Y));
    tool.PointerUp(Ptr(CellPt(0, 0).X, CellPt(0, 0).Y));
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_EQ(Document->Selection().Count(), 256);
    // The bounds cover columns −15..14 and rows 0..15 from the origin, with the right and bottom
    // edges excluded.
    EXPECT_EQ(Document->Selection().Bounds(), (TRect{OX - 15, OY, OX + 15, OY + 16}));
    EXPECT_EQ(History.UndoDescription(), "Selezione a rombo");

    // Subtract removes the cell again, whatever the plane; the level lifts the ground.
    tool.GetOptions()[0]->SetValue(2);
    Context.SetIsoPlane(TIsoPlane::Right);
    // Subtract mode 2 clears the cell even with the Right plane chosen; the tool selects on the
    // ground.
    IsoDrag(tool, {CellPt(0, 0), CellPt(0, 0)});
    EXPECT_TRUE(Document->Selection().IsEmpty());
    tool.GetOptions()[0]->SetValue(0);
    Context.SetIsoLevel(1);
    // At level 1 the ground sits 16 pixels higher. Pointer y 8 − 16 hits the raised cell, and the
    // bounds move up by 16.
    IsoDrag(tool, {{0, 8 - 16}, {0, 8 - 16}});
    EXPECT_EQ(Document->Selection().Bounds(), (TRect{OX - 15, OY - 16, OX + 15, OY}));
}

TEST_F(IsoSelectTool, EscapeAndRefusal)
{
    TIsoSelectTool tool(Context);
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Escape, {}));
    tool.PointerDown(Ptr(CellPt(0, 0).X, CellPt(0, 0).Y));
    // Escape during the drag drops the preview, so the release commits nothing.
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    tool.PointerUp(Ptr(CellPt(0, 0).X, CellPt(0, 0).Y));
    EXPECT_FALSE(History.CanUndo());

    SetIso(false);
    IsoDrag(tool, {CellPt(0, 0), CellPt(1, 1)});
    EXPECT_EQ(LastStatus(), "La selezione a rombo funziona con la modalità isometrica attiva (menu Vista)");
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_FALSE(History.CanUndo());
}
