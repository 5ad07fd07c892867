/*
 * Tests the flat isometric plane tools and the polygon tool against predicates built from the
 * grid. A cell diamond covers 256 pixels and its outline 60. Rectangle, ellipse and tile modes
 * pick between the two button colours, and vertical planes take their fixed coordinate from the
 * cell under the press. Block hover previews reuse the last drag size, either in the working copy
 * or as a preview selection. Polygons close on the first vertex, commit an open polyline on Enter,
 * and start over when their edit is cancelled from outside.
 */
#include <gtest/gtest.h>

#include <memory>

#include "IsoToolFixture.h"
#include "model/USelection.h"
#include "tools/UIsoPlaneTools.h"
#include "tools/UIsoPolygonTool.h"
#include "tools/UIsoSolidTools.h"

using namespace qm;
using namespace qm::test;

namespace {

// Pointer offsets (relative to the grid origin) of a pixel inside Top cell (U, V) at level 0,
// and of the pixel at the grid corner (U, V).
TPoint CellPt(int32_t U, int32_t V) { return {16 * (U - V), 8 * (U + V + 1)}; }
// CellPt lies 8 pixels below VertexPt, so CellPt(0, 0) = (0, 8) sits inside Top cell (0, 0) rather
// than on its corner.
TPoint VertexPt(int32_t U, int32_t V) { return {16 * (U - V), 8 * (U + V)}; }

class IsoPlaneTools : public TIsoToolFixture {
protected:
    // Distinct primary (5) and secondary (3) indices let the tests tell the fill from the outline
    // by pixel value.
    IsoPlaneTools()
    {
        Context.SetPrimaryIndex(5);
        Context.SetSecondaryIndex(3);
    }

    // Every canvas pixel holds AIndex where the predicate holds and 0 elsewhere.
    void ExpectRegion(const TPixelPredicate& AInside, uint8_t AIndex)
    {
        // Mismatches are counted rather than asserted per pixel, so a failure reports once instead
        // of once per pixel.
        int32_t wrong = 0;
        for (int32_t y = 0; y < Cel().Height(); ++y)
            for (int32_t x = 0; x < Cel().Width(); ++x)
                wrong += Cel().GetPixel(x, y) != (AInside(x, y) ? AIndex : 0) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
    // The predicate of one Top cell at level 0, in canvas pixels.
    TPixelPredicate CellPredicate(int32_t U, int32_t V) const
    {
        // A Top-plane region at level 0 covering the cell range [U, U+1) × [V, V+1).
        return PlaneRectPredicate(Grid(), TIsoPlane::Top, 0, U, V, U + 1, V + 1);
    }
};

} // namespace

TEST_F(IsoPlaneTools, RectangleModesOnOneCell)
{
    TIsoRectTool tool(Context);
    ASSERT_EQ(tool.GetOptions().size(), 1u);
    EXPECT_EQ(tool.GetOptions()[0]->Id(), "mode");
    EXPECT_EQ(tool.GetOptions()[0]->Choices().size(), 3u);
    EXPECT_TRUE(tool.GetUsesIsoPlane());

    // Filled: the 256 pixels whose centres lie in cell (0, 0): columns -15..14, rows 0..15.
    tool.GetOptions()[0]->SetValue(1);
    // Pressing and releasing in the same cell gives a 1 × 1 rectangle. The diamond is 32 wide and
    // 16 tall, so its area is 32 × 16 / 2 = 256 pixels.
    IsoDrag(tool, {CellPt(0, 0), CellPt(0, 0)});
    EXPECT_EQ(CountOf(5), 256);
    EXPECT_EQ(PixelAt(-15, 7), 5);
    EXPECT_EQ(PixelAt(14, 8), 5);
    EXPECT_EQ(PixelAt(0, 0), 5);
    EXPECT_EQ(PixelAt(-1, 15), 5);
    // Columns −16 and 15 lie just outside the diamond's widest row.
    EXPECT_EQ(PixelAt(-16, 7), 0);
    EXPECT_EQ(PixelAt(15, 7), 0);
    EXPECT_EQ(LastStatus(), "1 × 1 celle");
    ExpectOneStepOnBlank("Rettangolo isometrico");

    // Outline: 60 of them.
    tool.GetOptions()[0]->SetValue(0);
    IsoDrag(tool, {CellPt(0, 0), CellPt(0, 0)});
    EXPECT_EQ(CountOf(5), 60);
    ExpectOneStepOnBlank("Rettangolo isometrico");
}

TEST_F(IsoPlaneTools, OutlineAndFillUsesBothButtonColours)
{
    TIsoRectTool tool(Context);
    // Mode 2 draws both the outline and the fill.
    tool.GetOptions()[0]->SetValue(2);
    const struct {
        TPointerButton button;
        uint8_t border, inside;
    } cases[] = {{TPointerButton::Primary, 5, 3}, {TPointerButton::Secondary, 3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        // The secondary button swaps the border and inside colours.
        IsoDrag(tool, {CellPt(0, 0), CellPt(1, 2)}, c.button);
        EXPECT_EQ(LastStatus(), "2 × 3 celle");
        // Cells (0, 0) to (1, 2) make 2 × 3 = 6 cells, each of 256 pixels, split between the two
        // colours.
        EXPECT_EQ(CountOf(c.border) + CountOf(c.inside), 6 * 256);
        EXPECT_EQ(PixelAt(0, 0), c.border) << "top corner of the rectangle";
        // Vertex (0, 3) is at (−48, 24), so column −47 is the first one inside the left corner.
        EXPECT_EQ(PixelAt(-47, 24), c.border) << "left corner";
        EXPECT_EQ(PixelAt(0, 24), c.inside) << "a pixel inside";
        ExpectOneStepOnBlank("Rettangolo isometrico");
    }
}

TEST_F(IsoPlaneTools, EllipseRadiiFollowTheDragAndShift)
{
    TIsoEllipseTool tool(Context);
    ASSERT_EQ(tool.GetKeyHints().size(), 1u);
    EXPECT_EQ(tool.GetKeyHints()[0].Keys, "Maiusc");
    EXPECT_EQ(tool.GetKeyHints()[0].Action, "cerchio");
    tool.GetOptions()[0]->SetValue(1);

    // A 4 x 2 cell drag: centre (2, 1), radii 2 and 1; with Shift both radii 2.
    IsoDrag(tool, {CellPt(0, 0), CellPt(3, 1)});
    EXPECT_EQ(LastStatus(), "4 × 2 celle");
    ExpectRegion(PlaneEllipsePredicate(Grid(), TIsoPlane::Top, 0, 2, 1, 2, 1), 5);
    ExpectOneStepOnBlank("Ellisse isometrica");

    IsoDrag(tool, {CellPt(0, 0), CellPt(3, 1)}, TPointerButton::Primary, {TToolModifier::Shift});
    ExpectRegion(PlaneEllipsePredicate(Grid(), TIsoPlane::Top, 0, 2, 1, 2, 2), 5);
}

TEST_F(IsoPlaneTools, TileOutlineGoesOverItsFillInTheOtherColour)
{
    TIsoTileTool tool(Context);
    ASSERT_EQ(tool.GetOptions().size(), 1u);
    EXPECT_EQ(tool.GetOptions()[0]->Id(), "outline");
    IsoDrag(tool, {CellPt(0, 0), CellPt(0, 0)});
    ExpectRegion(CellPredicate(0, 0), 5);
    ExpectOneStepOnBlank("Tile base");

    tool.GetOptions()[0]->SetAsBoolean(true);
    IsoDrag(tool, {CellPt(0, 0), CellPt(0, 0)});
    // The outline's 60 pixels take the secondary colour 3 over the fill. That leaves 256 − 60 =
    // 196 pixels in primary 5.
    EXPECT_EQ(CountOf(3), 60);
    EXPECT_EQ(CountOf(5), 196);
}

TEST_F(IsoPlaneTools, KeysDuringAFlatDrag)
{
    TIsoRectTool tool(Context);
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Escape, {})) << "no drag";
    tool.PointerDown(Ptr(CellPt(0, 0).X, CellPt(0, 0).Y));
    tool.PointerMove(Ptr(CellPt(2, 0).X, CellPt(2, 0).Y));
    // Up and Down fall through because this tool has no height option to change.
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Up, {})) << "no height option";
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Down, {}));
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Context.IsEditing());
    tool.PointerUp(Ptr(CellPt(2, 0).X, CellPt(2, 0).Y));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(CelIsBlank());
}

TEST_F(IsoPlaneTools, RefusedWithoutTheIsoGridOrOnAHiddenLayer)
{
    TIsoRectTool tool(Context);
    SetIso(false);
    IsoDrag(tool, {CellPt(0, 0), CellPt(1, 1)});
    EXPECT_EQ(LastStatus(), "Gli strumenti isometrici funzionano con la modalità isometrica attiva (menu Vista)");
    EXPECT_FALSE(Context.IsEditing());

    SetIso(true);
    Document->GetLayer(0).SetVisible(false);
    IsoDrag(tool, {CellPt(0, 0), CellPt(1, 1)});
    // Only the word "nascosto" is checked, not the full status.
    EXPECT_NE(LastStatus().find("nascosto"), std::string::npos);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(CelIsBlank());
}

TEST_F(IsoPlaneTools, VerticalPlaneRectangleStandsOnTheCellUnderThePress)
{
    // On plane Left the fixed gy is that of the cell under the press plus 1: the rectangle lies
    // on the front face of that cell, towards +gy.
    Context.SetIsoPlane(TIsoPlane::Left);
    TIsoRectTool tool(Context);
    tool.GetOptions()[0]->SetValue(1);
    const TPoint press = CellPt(0, 0);
    IsoDrag(tool, {press, press});
    // The expected cell is computed the same way the tool must find it. The press pixel is mapped
    // to Left-plane coordinates with fixed gy 1, then floored.
    const TPointF uv = Grid().PixelPlaneCoords(TIsoPlane::Left, 1, press.X + OX, press.Y + OY);
    const int32_t u = FloorInt(uv.X);
    const int32_t v = FloorInt(uv.Y);
    ExpectRegion(PlaneRectPredicate(Grid(), TIsoPlane::Left, 1, u, v, u + 1, v + 1), 5);
}

TEST_F(IsoPlaneTools, HoverPreviewShowsTheLastDragSize)
{
    Context.SetFaceColor(TIsoPlane::Top, 5);
    Context.SetFaceColor(TIsoPlane::Left, 6);
    Context.SetFaceColor(TIsoPlane::Right, 7);
    TIsoBlockTool tool(Context);
    // This drag spans 3 × 2 cells, and the hover previews below reuse that size.
    IsoDrag(tool, {CellPt(0, 0), CellPt(2, 1)});  // 3 x 2 cells
    const TPoint hover = CellPt(1, 3);

    // None: nothing under the pointer.
    tool.PointerHover(Ptr(hover.X, hover.Y));
    EXPECT_FALSE(Context.IsEditing());

    // Colors: the 3 x 2 block drawn in the working copy, never committed; a drag at the same
    // place continues in that edit and commits exactly what was shown.
    Context.SetIsoSolidPreview(TIsoSolidPreview::Colors);
    tool.PointerHover(Ptr(hover.X, hover.Y));
    ASSERT_TRUE(Context.IsEditing());
    // A copy of the previewed working copy, to compare with the cel after the drag commits.
    const std::unique_ptr<TPixelBuffer> shown = Context.Working()->Clone();
    EXPECT_EQ(History.UndoDescription(), "Blocco");
    // The drag from hover cell (1, 3) to (3, 4) is again 3 × 2, so it commits the same block the
    // preview showed.
    IsoDrag(tool, {hover, CellPt(3, 4)});
    EXPECT_TRUE(Cel().SameAs(shown.get()));
    History.Undo();
    // Two undos remove the first block and the block committed after the hover. A third step left
    // in the history would mean the hover had recorded its own step.
    History.Undo();
    EXPECT_FALSE(History.CanUndo()) << "the hover preview added an undo step";

    // Off the canvas the preview disappears, as it does when the pointer leaves.
    tool.PointerHover(Ptr(hover.X, hover.Y));
    EXPECT_TRUE(Context.IsEditing());
    // x = −1 lies off the canvas, which ends the preview edit.
    tool.PointerHover(TToolPointer::Create(-1, 5, TPointerButton::Primary, {}));
    EXPECT_FALSE(Context.IsEditing());
    tool.PointerHover(Ptr(hover.X, hover.Y));
    tool.PointerLeave();
    EXPECT_FALSE(Context.IsEditing());

    // Outline: the block's silhouette as the preview selection.
    Context.SetIsoSolidPreview(TIsoSolidPreview::Outline);
    tool.PointerHover(Ptr(hover.X, hover.Y));
    EXPECT_FALSE(Context.IsEditing());
    ASSERT_NE(Context.PreviewSelection(), nullptr);
    // The expected block runs from gx 1 to 4 and from gy 3 to 5: 3 × 2 cells starting at the hover
    // cell, matching the drag size.
    const std::vector<TIsoSolid> block{TIsoSolid::Box(1, 3, 0, 4, 5, 1)};
    int32_t wrong = 0;
    for (int32_t y = 0; y < Cel().Height(); ++y)
        for (int32_t x = 0; x < Cel().Width(); ++x) {
            TIsoVec normal;
            // A pixel belongs to the preview selection exactly when some face of the block covers
            // it.
            wrong += Context.PreviewSelection()->Contains(x, y) !=
                     (SolidFaceAt(Grid(), block, x, y, normal) != TIsoFace::None);
        }
    EXPECT_EQ(wrong, 0);
    tool.PointerLeave();
    EXPECT_EQ(Context.PreviewSelection(), nullptr);

    // Flat tools never preview.
    Context.SetIsoSolidPreview(TIsoSolidPreview::Colors);
    TIsoRectTool rect(Context);
    // The flat rectangle tool ignores hover even with Colors preview on.
    rect.PointerHover(Ptr(hover.X, hover.Y));
    EXPECT_FALSE(Context.IsEditing());
}

TEST_F(IsoPlaneTools, PolygonClosesOnTheFirstVertex)
{
    TIsoPolygonTool tool(Context);
    tool.GetOptions()[0]->SetValue(1);
    EXPECT_TRUE(tool.GetUsesIsoPlane());
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Enter, {})) << "no vertex yet";
    // Three press-release pairs add the vertices without closing, so no undo step exists yet.
    for (const TPoint& v : {VertexPt(0, 0), VertexPt(4, 0), VertexPt(0, 4)}) {
        tool.PointerDown(Ptr(v.X, v.Y));
        tool.PointerUp(Ptr(v.X, v.Y));
    }
    EXPECT_FALSE(History.CanUndo());
    // Pressing the first vertex again closes the triangle and commits on the press itself, with no
    // release needed.
    tool.PointerDown(Ptr(VertexPt(0, 0).X, VertexPt(0, 0).Y));
    EXPECT_FALSE(Context.IsEditing());
    ExpectRegion(PlanePolygonPredicate(Grid(), TIsoPlane::Top, 0, {{0, 0}, {4, 0}, {0, 4}}), 5);
    ExpectOneStepOnBlank("Poligono isometrico");
}

TEST_F(IsoPlaneTools, PolygonRepeatedVertexEnterAndEscape)
{
    TIsoPolygonTool tool(Context);
    // The same vertex clicked again is not added, so four clicks on it never close anything.
    for (int i = 0; i < 4; ++i) tool.PointerDown(Ptr(0, 0));
    EXPECT_TRUE(Context.IsEditing());
    EXPECT_FALSE(History.CanUndo());

    // Enter with two vertices commits the open polyline between them.
    tool.PointerDown(Ptr(VertexPt(2, 0).X, VertexPt(2, 0).Y));
    tool.PointerMove(Ptr(VertexPt(2, 3).X, VertexPt(2, 3).Y));  // the cursor is not committed
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_FALSE(Context.IsEditing());
    int32_t expected = 0;
    // The expected polyline runs from vertex (0, 0) to vertex (2, 0) at (32, 16). The hovered
    // vertex (2, 3) is not part of it.
    RasterLineF({OX, OY}, {OX + 32.0f, OY + 16.0f}, [&](int32_t X, int32_t Y) {
        EXPECT_EQ(Cel().GetPixel(X, Y), 5);
        ++expected;
    });
    EXPECT_EQ(CountOf(5), expected);
    ExpectOneStepOnBlank("Poligono isometrico");

    // Escape discards everything.
    tool.PointerDown(Ptr(0, 0));
    tool.PointerDown(Ptr(VertexPt(3, 0).X, VertexPt(3, 0).Y));
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Context.IsEditing());
    // Once discarded there is nothing left to cancel, so Escape falls through.
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(CelIsBlank());
}

TEST_F(IsoPlaneTools, PolygonWhoseEditEndedElsewhereStartsAnew)
{
    TIsoPolygonTool tool(Context);
    tool.GetOptions()[0]->SetValue(1);
    tool.PointerDown(Ptr(0, 0));
    tool.PointerDown(Ptr(VertexPt(3, 0).X, VertexPt(3, 0).Y));
    // An edit cancelled from outside drops the open polygon. The next presses begin a fresh one.
    Context.CancelEdit();  // as a layer or document switch does
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Enter, {})) << "no polygon is open any more";

    for (const TPoint& v : {VertexPt(0, 0), VertexPt(4, 0), VertexPt(0, 4), VertexPt(0, 0)})
        tool.PointerDown(Ptr(v.X, v.Y));
    EXPECT_FALSE(Context.IsEditing());
    ExpectRegion(PlanePolygonPredicate(Grid(), TIsoPlane::Top, 0, {{0, 0}, {4, 0}, {0, 4}}), 5);
    ExpectOneStepOnBlank("Poligono isometrico");
}
