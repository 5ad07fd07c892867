// The curve tool: three drags shape a cubic curve inside one open edit; Enter commits it as
// one undo step, Escape abandons it, releases commit nothing.

#include "tools/UCurveTool.h"

#include "algorithms/URasterPolygon.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

// Runs on a 10 x 8 document with one curve tool bound to the fixture's context. Each test drives
// the tool with drags and keys, then compares the shown preview or the committed cel with a raster
// built independently by CurveRows.
class CurveToolTest : public TToolTest {
protected:
    // The size must match the 10 x 8 buffer in CurveRows, or the row vectors could never compare
    // equal.
    CurveToolTest() { MakeDocument(10, 8); }

    // The rows of a 10 x 8 cel holding the curve through the four points, stamped with AMask.
    static std::vector<std::string> CurveRows(TPoint P0, TPoint P1, TPoint P2, TPoint P3, const TBrushMask& AMask)
    {
        // The expected raster is a fresh buffer where every stamped pixel holds index 1, so the
        // tests also expect a primary drag to paint with index 1.
        TPixelBuffer buffer(10, 8);
        const TPlotProc plot = [&buffer](int32_t X, int32_t Y) { buffer.SetPixel(X, Y, 1); };
        // Each raster point of the cubic is widened by stamping AMask centred there, the footprint
        // the tool is expected to use for its thickness.
        RasterCubicBezier(P0, P1, P2, P3, [&](int32_t X, int32_t Y) { StampBrushMask(X, Y, AMask, plot); });
        return RowsOf(buffer);
    }

    // Context is a member of the base fixture, so it already exists when the tool is built from
    // it.
    TCurveTool Tool{Context};
};

TEST_F(CurveToolTest, DescribesItself)
{
    EXPECT_EQ(Tool.GetId(), "curve");
    EXPECT_EQ(Tool.GetName(), "Curva");
    EXPECT_TRUE(Tool.GetSnapsToGuides());
    EXPECT_TRUE(Tool.GetKeyHints().empty());
    ASSERT_EQ(Tool.GetOptions().size(), 1u);
    TToolOption& thickness = *Tool.GetOptions()[0];
    EXPECT_EQ(thickness.Id(), "thickness");
    EXPECT_EQ(thickness.Caption(), "Spessore");
    EXPECT_EQ(thickness.MinValue(), 1);
    EXPECT_EQ(thickness.MaxValue(), 32);
    EXPECT_EQ(thickness.Value(), 1);
    // Once the thickness is 5, the footprint the tool reports must match a round mask of size 5 in
    // size and in every bit.
    thickness.SetValue(5);
    const TBrushMask round = BuildBrushMask(5, true);
    EXPECT_EQ(Tool.GetFootprint().Size, 5);
    EXPECT_EQ(Tool.GetFootprint().Bits, round.Bits);
}

TEST_F(CurveToolTest, DragsSetEndsThenBothHandlesThenTheSecond)
{
    const TBrushMask pixel = BuildBrushMask(1, true);
    // The press and release points become the two ends, with both handles on the ends, so the
    // expected curve is row 4 from x 0 to 9.
    Drag(Tool, {{0, 4}, {5, 4}, {9, 4}});
    EXPECT_EQ(ShownRows(), CurveRows({0, 4}, {0, 4}, {9, 4}, {9, 4}, pixel)) << "the first drag is a straight line";
    EXPECT_EQ(LastStatus(), "Trascina per piegare la curva · Invio conferma, Esc annulla");
    // Only the release point matters here: (3, 0) becomes both handles, so P1 and P2 are equal.
    Drag(Tool, {{4, 4}, {3, 0}});
    EXPECT_EQ(ShownRows(), CurveRows({0, 4}, {3, 0}, {3, 0}, {9, 4}, pixel));
    // From the third drag on, only P2 follows the release point, (5, 7), while P1 stays at (3, 0).
    Drag(Tool, {{3, 0}, {5, 7}});
    EXPECT_EQ(ShownRows(), CurveRows({0, 4}, {3, 0}, {5, 7}, {9, 4}, pixel));
    Drag(Tool, {{5, 7}, {7, 0}});
    EXPECT_EQ(ShownRows(), CurveRows({0, 4}, {3, 0}, {7, 0}, {9, 4}, pixel)) << "a fourth drag moves the second handle";

    // While the curve is open, the cel itself stays empty and only ShownRows carries the curve.
    EXPECT_FALSE(History.CanUndo()) << "releases commit nothing";
    EXPECT_EQ(Rows(), std::vector<std::string>(8, ".........."));
    // Up is not consumed during an open curve; Enter is consumed and writes the preview into the
    // cel.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Up, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Rows(), CurveRows({0, 4}, {3, 0}, {7, 0}, {9, 4}, pixel));
    EXPECT_EQ(LastStatus(), "");
    EXPECT_EQ(History.UndoDescription(), "Curva");
    // Four drags plus Enter undo in a single step.
    EXPECT_EQ(UndoAll(), 1);
    EXPECT_EQ(Rows(), std::vector<std::string>(8, ".........."));
}

TEST_F(CurveToolTest, ClicksAndThickness)
{
    const struct {
        const char* name;
        int32_t thickness;
        std::vector<TPoint> drag;
    } cases[] = {
        {"a click is one pixel", 1, {{4, 4}}},
        {"a click is one round stamp", 3, {{4, 4}}},
        {"thickness 2 stamps a square", 2, {{1, 1}, {7, 5}}},
        {"thickness 4 stamps round", 4, {{1, 2}, {8, 3}}},
    };
    for (const auto& c : cases) {
        // A one-point drag makes all four control points equal, so the expected curve is a single
        // stamp of the mask.
        SCOPED_TRACE(c.name);
        // A fresh document per case keeps one case's commit from leaking into the next case's
        // rows.
        MakeDocument(10, 8);
        Tool.GetOptions()[0]->SetValue(c.thickness);
        Drag(Tool, c.drag, TPointerButton::Primary);
        EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
        EXPECT_EQ(Rows(), CurveRows(c.drag.front(), c.drag.front(), c.drag.back(), c.drag.back(),
                                    BuildBrushMask(c.thickness, true)));
        EXPECT_EQ(UndoAll(), 1);
    }
    const TBrushMask two = BuildBrushMask(2, true);
    // With both sizes 1 and 2 as full squares, the round flag only shapes masks from size 3 up.
    EXPECT_EQ(two.Bits, std::vector<bool>(4, true)) << "sizes 1 and 2 are full squares";
}

TEST_F(CurveToolTest, ColourOfTheFirstPress)
{
    // The first drag uses the secondary button and sets the colour; the later primary drag only
    // bends the curve. Every painted pixel must then be index 2.
    Drag(Tool, {{0, 0}, {4, 0}}, TPointerButton::Secondary);
    Drag(Tool, {{2, 0}, {2, 3}}, TPointerButton::Primary);
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    for (const std::string& row : Rows())
        for (char c : row) EXPECT_TRUE(c == '.' || c == '2');
}

TEST_F(CurveToolTest, EscapeRestoresTheCel)
{
    // Before any press there is no curve, so neither key is consumed.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {})) << "idle: keys are not used";
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Escape, {}));
    // Only the first three rows hold index 3; the remaining rows stay transparent.
    SetRows({"3333333333", "3333333333", "3333333333"});
    const auto before = Rows();
    Drag(Tool, {{0, 0}, {9, 5}});
    Drag(Tool, {{5, 3}, {1, 7}});
    Drag(Tool, {{1, 7}, {8, 0}});
    EXPECT_NE(ShownRows(), before);
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    // Escape closes the context's edit as well as dropping the preview, so the cel shows exactly
    // the rows from before the first drag.
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(ShownRows(), before);
    EXPECT_FALSE(History.CanUndo());
    // After Escape no curve is left, so Enter is not consumed.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {}));
}

TEST_F(CurveToolTest, RefusedLayersAndEndedEdits)
{
    Doc().GetLayer(0).SetVisible(false);
    // On the hidden layer the press is refused: only the context's status text appears, no edit
    // opens, and Enter then finds no curve.
    Drag(Tool, {{0, 0}, {4, 4}});
    EXPECT_EQ(LastStatus(), "Il livello «Livello 1» è nascosto: mostralo per disegnarci");
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {}));

    Doc().GetLayer(0).SetVisible(true);
    Drag(Tool, {{0, 0}, {4, 4}});
    // Ending the edit from outside must drop the tool's open curve. Otherwise the next press would
    // bend the old curve instead of starting anew.
    Context.CancelEdit(); // as undo or a layer switch would
    Drag(Tool, {{2, 6}});
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Rows(), CurveRows({2, 6}, {2, 6}, {2, 6}, {2, 6}, BuildBrushMask(1, true)))
        << "the press after the ended edit starts a new curve";
}

} // namespace
} // namespace qm::test
