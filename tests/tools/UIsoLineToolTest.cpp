/*
 * Tests the isometric line tool on the fixture's grid, with ',' set as the decimal separator.
 * Vertex-to-vertex drags are rasterised, and the status reports the length in cells together with
 * the grid delta. Shift reduces the delta to its larger axis. On a vertical plane the line is
 * measured along z, and the plane is fixed at the press. Thickness stamps a round brush, and
 * Escape, a normals layer or inactive isometric mode leave the cel blank and the history empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "IsoToolFixture.h"
#include "tools/UDecimalText.h"
#include "tools/UIsoLineTool.h"

using namespace qm;
using namespace qm::test;

namespace {

// Maps grid corner (U, V) to a pointer offset from the grid origin. Each step in U moves 16 right
// and 8 down, each step in V 16 left and 8 down. For example, (3, 1) maps to (32, 32).
TPoint VertexPt(int32_t U, int32_t V) { return {16 * (U - V), 8 * (U + V)}; }

class IsoLineTool : public TIsoToolFixture {
protected:
    // The statuses below expect "1,00". The destructor clears the separator again so that it does
    // not leak into other tests.
    IsoLineTool() { SetDecimalSeparator(","); }
    ~IsoLineTool() override { SetDecimalSeparator(""); }
};

} // namespace

TEST_F(IsoLineTool, LineFromVertexToVertexOnTheGround)
{
    TIsoLineTool tool(Context);
    EXPECT_TRUE(tool.GetUsesIsoPlane());
    ASSERT_EQ(tool.GetKeyHints().size(), 1u);
    EXPECT_EQ(tool.GetKeyHints()[0].Keys, "Maiusc");
    EXPECT_EQ(tool.GetKeyHints()[0].Action, "solo lungo gli assi");

    // From vertex (0, 0) at screen (0, 0) to vertex (1, 0) at screen (16, 8).
    IsoDrag(tool, {{0, 0}, {9, 2}, {16, 8}});
    EXPECT_EQ(LastStatus(), "Lunghezza 1,00 celle (Δ 1, 0)");
    int32_t count = 0;
    // The expected pixels run from the origin to one pixel short of vertex (1, 0) at (16, 8). The
    // line must cover exactly these pixels and nothing else.
    RasterLine(OX, OY, OX + 15, OY + 7, [&](int32_t X, int32_t Y) {
        EXPECT_EQ(Cel().GetPixel(X, Y), 1);
        ++count;
    });
    EXPECT_EQ(CountOf(1), count);
    ExpectOneStepOnBlank("Linea isometrica");
}

TEST_F(IsoLineTool, ShiftKeepsToOnePlaneAxis)
{
    TIsoLineTool tool(Context);
    // With Shift the larger of the two deltas survives and the other becomes 0. On a tie, as at
    // (2, 2), gx wins. The sign is kept, as (−1, −2) gives Δ (0, −2).
    const struct {
        TPoint end;
        const char* status;
    } cases[] = {
        {VertexPt(3, 1), "Lunghezza 3,00 celle (Δ 3, 0)"},
        {VertexPt(2, 2), "Lunghezza 2,00 celle (Δ 2, 0)"},  // a tie keeps gx
        {VertexPt(1, 3), "Lunghezza 3,00 celle (Δ 0, 3)"},
        {VertexPt(-1, -2), "Lunghezza 2,00 celle (Δ 0, -2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        IsoDrag(tool, {{0, 0}, c.end}, TPointerButton::Primary, {TToolModifier::Shift});
        EXPECT_EQ(LastStatus(), c.status);
        // Each case is undone so that the next one starts on a blank cel.
        History.Undo();
    }
    // Without Shift the diagonal stays.
    IsoDrag(tool, {{0, 0}, VertexPt(3, 4)});
    // Without Shift the length is Euclidean: √(3² + 4²) = 5.
    EXPECT_EQ(LastStatus(), "Lunghezza 5,00 celle (Δ 3, 4)");
}

TEST_F(IsoLineTool, OnTheLeftPlaneALineRisesAlongZ)
{
    Context.SetIsoPlane(TIsoPlane::Left);
    Context.SetPrimaryIndex(4);
    TIsoLineTool tool(Context);
    // The press lies in cell (0, 0), so the plane is gy = 1; its vertex is (gx 1, z 0) at
    // screen (0, 16), and 32 pixels higher the line has risen two levels.
    tool.PointerDown(Ptr(0, 8));
    // Switching the plane mid-stroke does not change the plane chosen at the press.
    Context.SetIsoPlane(TIsoPlane::Top);  // the stroke keeps its plane
    tool.PointerMove(Ptr(0, -24));
    tool.PointerUp(Ptr(0, -24));
    EXPECT_EQ(LastStatus(), "Lunghezza 2,00 celle (Δ 0, 2)");
    // The line covers x = 0 from y = −16 to 15, which is 32 pixels in colour 4.
    EXPECT_EQ(CountOf(4), 32);
    for (int32_t y = -16; y < 16; ++y) EXPECT_EQ(PixelAt(0, y), 4) << y;
}

TEST_F(IsoLineTool, ThicknessStampsTheRoundBrush)
{
    TIsoLineTool tool(Context);
    ASSERT_EQ(tool.GetOptions().size(), 1u);
    TToolOption& thickness = *tool.GetOptions()[0];
    EXPECT_EQ(thickness.Id(), "thickness");
    EXPECT_EQ(thickness.MaxValue(), 16);
    EXPECT_EQ(tool.GetFootprint().Size, 1);

    // Pressing and releasing on the same spot still draws one pixel.
    IsoDrag(tool, {{0, 0}, {0, 0}});
    EXPECT_EQ(CountOf(1), 1);
    EXPECT_EQ(PixelAt(0, 0), 1);
    History.Undo();

    thickness.SetValue(3);
    EXPECT_EQ(tool.GetFootprint().Size, 3);
    IsoDrag(tool, {{0, 0}, {0, 0}});
    // Thickness 3 stamps a plus shape: the centre and its four neighbours, 5 pixels in all.
    EXPECT_EQ(CountOf(1), 5);
    for (const TPoint& p : {TPoint{0, 0}, TPoint{-1, 0}, TPoint{1, 0}, TPoint{0, -1}, TPoint{0, 1}})
        EXPECT_EQ(PixelAt(p.X, p.Y), 1);
}

TEST_F(IsoLineTool, EscapeAndRefusals)
{
    TIsoLineTool tool(Context);
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Escape, {})) << "idle";
    tool.PointerDown(Ptr(0, 0));
    tool.PointerMove(Ptr(48, 24));
    // Enter is not handled during a drag; only Escape is.
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Escape, {}));
    tool.PointerUp(Ptr(48, 24));
    EXPECT_FALSE(Context.IsEditing());

    Document->GetLayer(0).SetKind(TLayerKind::Normals);
    IsoDrag(tool, {{0, 0}, {48, 24}});
    EXPECT_EQ(LastStatus(), "Questo strumento usa la palette: non vale sul livello di normali");

    // With isometric mode off, the refusal status appears, and no edit and no undo step remain.
    SetIso(false);
    IsoDrag(tool, {{0, 0}, {48, 24}});
    EXPECT_EQ(LastStatus(), "Gli strumenti isometrici funzionano con la modalità isometrica attiva (menu Vista)");
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(CelIsBlank());
}
