/*
 * Tests the isometric face fill tool on the isometric fixture. A press floods the 4-connected
 * region under the pointer on the active layer. With auto-shade on, the region takes the current
 * plane's face colour; with it off, it takes the colour of the pressed button. Each fill is one
 * undo step. The tolerance widens which indices count as the same, and presses outside the canvas
 * or with isometric mode off change nothing.
 */
#include <gtest/gtest.h>

#include "IsoToolFixture.h"
#include "tools/UFaceFillTool.h"

using namespace qm;
using namespace qm::test;

namespace {

class FaceFillTool : public TIsoToolFixture {
protected:
    // The three palette entries appended here become indices 9, 10 and 11. The button colours and
    // the three face colours are all different, so the index a fill paints shows which source it
    // came from.
    FaceFillTool()
    {
        Document->Palette().Add(0xFF808000u, "");  // 9
        Document->Palette().Add(0xFF808000u, "");  // 10, the same colour as 9
        Document->Palette().Add(0xFF000000u, "");  // 11, opaque black
        Context.SetPrimaryIndex(5);
        Context.SetSecondaryIndex(3);
        Context.SetFaceColor(TIsoPlane::Top, 2);
        Context.SetFaceColor(TIsoPlane::Left, 6);
        Context.SetFaceColor(TIsoPlane::Right, 7);
    }
};

} // namespace

TEST_F(FaceFillTool, PaintsTheRegionWithThePlaneColour)
{
    TFaceFillTool tool(Context);
    EXPECT_TRUE(tool.GetUsesIsoPlane());
    ASSERT_EQ(tool.GetOptions().size(), 2u);
    EXPECT_EQ(tool.GetOptions()[0]->Id(), "tolerance");
    EXPECT_EQ(tool.GetOptions()[1]->Id(), "auto-shade");
    EXPECT_TRUE(tool.GetOptions()[1]->AsBoolean());
    Context.SetIsoPlane(TIsoPlane::Left);

    const struct {
        bool autoShade;
        TPointerButton button;
        uint8_t paint;
    } cases[] = {{true, TPointerButton::Primary, 6},
                 {true, TPointerButton::Secondary, 6},
                 {false, TPointerButton::Primary, 5},
                 {false, TPointerButton::Secondary, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoShade << " " << static_cast<int>(c.button));
        // The rectangles are end-exclusive: (20 - 10) x (15 - 10) = 50 pixels in the region, plus
        // (32 - 30) x 5 = 10 in the detached block and 1 diagonal pixel. That makes 11 pixels that
        // must stay 9, and 61 in all once the fill is undone.
        FillRect(10, 10, 20, 15, 9);
        FillRect(30, 10, 32, 15, 9);  // not connected
        Cel().SetPixel(20, 15, 9);    // touches only diagonally
        // Clearing the history means the CanUndo checks see only this case's press.
        History.Clear();
        tool.GetOptions()[1]->SetAsBoolean(c.autoShade);
        // With auto-shade on, both buttons paint the Left face colour 6; with it off, the primary
        // paints 5 and the secondary 3.
        tool.PointerDown(At(12, 12, c.button));
        EXPECT_EQ(CountOf(c.paint), 50);
        EXPECT_EQ(CountOf(9), 11);
        EXPECT_EQ(Cel().GetPixel(20, 15), 9);
        ASSERT_TRUE(History.CanUndo());
        EXPECT_EQ(History.UndoDescription(), "Riempimento di faccia");
        History.Undo();
        EXPECT_FALSE(History.CanUndo());
        EXPECT_EQ(CountOf(9), 61);
    }
}

TEST_F(FaceFillTool, Tolerance)
{
    TFaceFillTool tool(Context);
    // 9 and 10 share a colour; 11 is opaque black, exactly 50 from transparent.
    FillRect(10, 10, 12, 12, 9);
    FillRect(12, 10, 14, 12, 10);
    FillRect(40, 40, 42, 42, 11);
    const struct {
        int32_t tolerance;
        TPoint click;
        int32_t painted;
    } cases[] = {
        {0, {10, 10}, 4},
        {1, {10, 10}, 8},
        {49, {40, 40}, 4},
        {50, {40, 40}, 160 * 112},  // transparent is 50 from black, 9 and 10 about 35
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerance);
        tool.GetOptions()[0]->SetValue(c.tolerance);
        tool.PointerDown(At(c.click.X, c.click.Y));
        // Index 2 is the Top face colour, so these fills use the Top plane.
        EXPECT_EQ(CountOf(2), c.painted);
        History.Undo();
    }
}

TEST_F(FaceFillTool, OnTransparentAndRefusals)
{
    TFaceFillTool tool(Context);
    // A closed wall of 9 around a transparent hole of 3 x 3.
    FillRect(10, 10, 15, 15, 9);
    FillRect(11, 11, 14, 14, 0);
    tool.PointerDown(At(12, 12));
    EXPECT_EQ(CountOf(2), 9);
    History.Undo();

    // x -1 and x 160 both lie just outside the 160-pixel-wide canvas.
    tool.PointerDown(At(-1, 12));
    tool.PointerDown(At(160, 12));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(Context.IsEditing());

    SetIso(false);
    tool.PointerDown(At(12, 12));
    EXPECT_EQ(LastStatus(), "Gli strumenti isometrici funzionano con la modalità isometrica attiva (menu Vista)");
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(CountOf(2), 0);
}
