// The shape tools: line, rectangle and ellipse over the shared drag, with their constraints,
// modes, thickness and live preview.

#include "tools/UEllipseTool.h"
#include "tools/ULineTool.h"
#include "tools/URectangleTool.h"

#include <set>
#include <utility>

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

class ShapeTest : public TToolTest {
protected:
    // Coordinates of every cel pixel holding AIndex, kept in a set so the filled ellipse can be
    // compared with the rasteriser's output regardless of order.
    std::set<std::pair<int32_t, int32_t>> Painted(uint8_t AIndex)
    {
        std::set<std::pair<int32_t, int32_t>> result;
        for (int32_t y = 0; y < Doc().Height(); ++y)
            for (int32_t x = 0; x < Doc().Width(); ++x)
                if (Cel().GetPixel(x, y) == AIndex) result.insert({x, y});
        return result;
    }

    TLineTool Line{Context};
    TRectangleTool Rectangle{Context};
    TEllipseTool Ellipse{Context};
};

TEST_F(ShapeTest, DescribeThemselves)
{
    EXPECT_EQ(Line.GetId(), "line");
    EXPECT_EQ(Line.GetName(), "Linea");
    EXPECT_EQ(Rectangle.GetId(), "rectangle");
    EXPECT_EQ(Rectangle.GetName(), "Rettangolo");
    EXPECT_EQ(Ellipse.GetId(), "ellipse");
    EXPECT_EQ(Ellipse.GetName(), "Ellisse");
    for (ITool* tool : std::initializer_list<ITool*>{&Line, &Rectangle, &Ellipse}) EXPECT_TRUE(tool->GetSnapsToGuides());

    ASSERT_EQ(Line.GetOptions().size(), 1u);
    EXPECT_EQ(Line.GetOptions()[0]->Id(), "thickness");
    EXPECT_EQ(Line.GetKeyHints().size(), 1u);
    EXPECT_EQ(Line.GetKeyHints()[0].Action, "angoli di 45°");
    // Thickness 4 gives a footprint of size 4 that covers (0,0).
    SetOption(Line, "thickness", 4);
    EXPECT_EQ(Line.GetFootprint().Size, 4);
    EXPECT_TRUE(Line.GetFootprint().Contains(0, 0)) << "a square footprint";

    ASSERT_EQ(Ellipse.GetOptions().size(), 2u);
    EXPECT_EQ(Ellipse.GetOptions()[0]->Id(), "mode");
    EXPECT_EQ(Ellipse.GetOptions()[0]->Choices(),
              (std::vector<std::string>{"Contorno", "Pieno", "Contorno e riempimento"}));
    EXPECT_EQ(Ellipse.GetOptions()[1]->Id(), "thickness");
    ASSERT_EQ(Rectangle.GetKeyHints().size(), 2u);
    EXPECT_EQ(Rectangle.GetKeyHints()[0].Keys, "Maiusc");
    EXPECT_EQ(Rectangle.GetKeyHints()[0].Action, "quadrato o cerchio");
    EXPECT_EQ(Rectangle.GetKeyHints()[1].Keys, "Ctrl");
    EXPECT_EQ(Rectangle.GetKeyHints()[1].Action, "dal centro");
}

TEST_F(ShapeTest, DragsDrawTheirShapeAsOneStep)
{
    // Mode 0 draws the outline, 1 fills and 2 does both, in Choices order. The primary button
    // draws the outline in 1 and fills in 2; the secondary swaps them. A thickness-3 line click
    // stamps 3 by 3 around (2,2), while rectangle and ellipse clicks give one pixel whatever the
    // thickness. A 5 by 5 box with thickness 2 leaves only the centre for the fill, and at 4 by 4
    // the bands meet and leave none. Shift turns the (5,3) end into (5,5).
    const struct {
        const char* name;
        ITool* tool;
        int32_t mode;
        int32_t thickness;
        std::vector<TPoint> points;
        TPointerButton button;
        TToolModifiers modifiers;
        std::vector<std::string> expected;
    } cases[] = {
        {"a line click is one stamp of the thickness", &Line, 0, 3, {{2, 2}}, TPointerButton::Primary, {},
         {"......", ".111..", ".111..", ".111..", "......", "......"}},
        {"a rectangle click is one pixel", &Rectangle, 2, 3, {{2, 2}}, TPointerButton::Primary, {},
         {"......", "......", "..1...", "......", "......", "......"}},
        {"an ellipse click is one pixel", &Ellipse, 0, 5, {{4, 1}}, TPointerButton::Primary, {},
         {"......", "....1.", "......", "......", "......", "......"}},
        {"a line follows the drag", &Line, 0, 1, {{0, 0}, {3, 3}, {5, 2}}, TPointerButton::Secondary, {},
         {"22....", "..22..", "....22", "......", "......", "......"}},
        {"Shift snaps a line to 45 degrees", &Line, 0, 1, {{0, 0}, {5, 3}}, TPointerButton::Primary,
         {TToolModifier::Shift}, {"1.....", ".1....", "..1...", "...1..", "....1.", ".....1"}},
        {"rectangle outline", &Rectangle, 0, 1, {{1, 1}, {4, 3}}, TPointerButton::Primary, {},
         {"......", ".1111.", ".1..1.", ".1111.", "......", "......"}},
        {"5 x 5 thickness 2 outline and fill", &Rectangle, 2, 2, {{0, 0}, {4, 4}}, TPointerButton::Primary, {},
         {"11111.", "11111.", "11211.", "11111.", "11111.", "......"}},
        {"4 x 4 thickness 2 is all band", &Rectangle, 2, 2, {{0, 0}, {3, 3}}, TPointerButton::Primary, {},
         {"1111..", "1111..", "1111..", "1111..", "......", "......"}},
        {"the secondary button swaps outline and fill", &Rectangle, 2, 1, {{0, 0}, {3, 2}},
         TPointerButton::Secondary, {}, {"2222..", "2112..", "2222..", "......", "......", "......"}},
        {"filled rectangle", &Rectangle, 1, 1, {{0, 1}, {2, 2}}, TPointerButton::Primary, {},
         {"......", "111...", "111...", "......", "......", "......"}},
        {"Shift makes a square", &Rectangle, 0, 1, {{0, 0}, {2, 1}}, TPointerButton::Primary,
         {TToolModifier::Shift}, {"111...", "1.1...", "111...", "......", "......", "......"}},
        {"Ctrl draws from the centre", &Rectangle, 0, 1, {{2, 2}, {3, 3}}, TPointerButton::Primary,
         {TToolModifier::Ctrl}, {"......", ".111..", ".1.1..", ".111..", "......", "......"}},
        {"ellipse outline", &Ellipse, 0, 1, {{0, 0}, {4, 4}}, TPointerButton::Primary, {},
         {".111..", "1...1.", "1...1.", "1...1.", ".111..", "......"}},
        {"ellipse outline and fill", &Ellipse, 2, 1, {{0, 0}, {4, 4}}, TPointerButton::Primary, {},
         {".111..", "12221.", "12221.", "12221.", ".111..", "......"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh 6 by 6 document per case keeps pixels and History apart, so UndoAll counts this
        // drag alone.
        MakeDocument(6, 6);
        // The line has no mode option, only thickness.
        if (c.tool != &Line) SetOption(*c.tool, "mode", c.mode);
        SetOption(*c.tool, "thickness", c.thickness);
        Drag(*c.tool, c.points, c.button, c.modifiers);
        EXPECT_EQ(Rows(), c.expected);
        EXPECT_EQ(History.UndoDescription(), c.tool->GetName());
        EXPECT_EQ(UndoAll(), 1);
        EXPECT_EQ(Rows(), (std::vector<std::string>(6, "......")));
    }
}

TEST_F(ShapeTest, ConstraintsFollowTheirRules)
{
    // The EditEnded area is the half-open bounds of what was drawn. The Shift line from (0,0) to
    // (10,4) snaps horizontal, 11 by 1, and to (10,6) snaps diagonal, 11 by 11. Ctrl mirrors about
    // the press, so (10,10) to (12,13) covers x 8 to 12 and y 7 to 13, and adding Shift takes the
    // larger offset 2 both ways.
    const struct {
        const char* name;
        ITool* tool;
        TToolModifiers modifiers;
        TPoint start, end;
        TRect expected;
    } cases[] = {
        {"line snapped horizontal", &Line, {TToolModifier::Shift}, {0, 0}, {10, 4}, {0, 0, 11, 1}},
        {"line snapped diagonal", &Line, {TToolModifier::Shift}, {0, 0}, {10, 6}, {0, 0, 11, 11}},
        {"rectangle from the centre", &Rectangle, {TToolModifier::Ctrl}, {10, 10}, {12, 13}, {8, 7, 13, 14}},
        {"square from the centre", &Rectangle, {TToolModifier::Shift, TToolModifier::Ctrl}, {10, 10}, {12, 11},
         {8, 8, 13, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDocument(20, 20);
        Drag(*c.tool, {c.start, c.end}, TPointerButton::Primary, c.modifiers);
        // The last event must be the end of the edit, whose Area the next line checks.
        ASSERT_FALSE(Events.empty());
        EXPECT_EQ(Events.back().Kind, TToolContextEventKind::EditEnded);
        EXPECT_EQ(Events.back().Area, c.expected);
    }
}

TEST_F(ShapeTest, AFilledEllipseIsTheRasterisersEllipse)
{
    MakeDocument(12, 9);
    SetOption(Ellipse, "mode", 1);
    Drag(Ellipse, {{1, 1}, {10, 7}});
    std::set<std::pair<int32_t, int32_t>> expected;
    // The rasteriser gets the press and release points as inclusive corners.
    RasterEllipseFilled(1, 1, 10, 7, [&](int32_t X, int32_t Y) { expected.insert({X, Y}); });
    EXPECT_EQ(Painted(1), expected);
}

TEST_F(ShapeTest, ThePreviewFollowsThePointerAndLeavesNoTrace)
{
    // Empty strings leave the first seven rows of the 8 by 8 document blank; row 7 holds index 7
    // for the preview to cover.
    SetRows({"", "", "", "", "", "", "", "77777777"});
    Rectangle.PointerDown(At(0, 0));
    Rectangle.PointerMove(At(7, 7));
    // ShownRows reads what is displayed, preview included, while Rows and Cel read the document.
    EXPECT_EQ(ShownRows()[7], "11111111");
    EXPECT_EQ(Cel().GetPixel(7, 7), 7) << "the document waits for the release";
    Rectangle.PointerMove(At(2, 2, TPointerButton::Primary));
    EXPECT_EQ(ShownRows()[7], "77777777") << "shrinking restores what the larger preview covered";
    // The release at (2,2) draws the 3 by 3 outline, and row 7 keeps its 7s.
    Rectangle.PointerUp(At(2, 2));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"111.....", "1.1.....", "111.....", "........", "........",
                                                "........", "........", "77777777"}));
}

TEST_F(ShapeTest, EscapeDuringADragCancelsIt)
{
    // Escape is used only while a drag runs; after it the move and release draw nothing and leave
    // no step, and Escape goes unused again.
    EXPECT_FALSE(Rectangle.KeyDown(ToolKeys::Escape, {})) << "no drag, the key is not used";
    Line.PointerDown(At(0, 0));
    Line.PointerMove(At(5, 5));
    EXPECT_FALSE(Line.KeyDown(ToolKeys::Enter, {}));
    EXPECT_TRUE(Line.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Context.IsEditing());
    Line.PointerMove(At(6, 6));
    Line.PointerUp(At(6, 6));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(Rows(), (std::vector<std::string>(8, "........")));
    EXPECT_FALSE(Line.KeyDown(ToolKeys::Escape, {}));
}

TEST_F(ShapeTest, ShapesBeyondTheCanvasStillReachItsMirrorImages)
{
    MakeDocument(8, 3);
    Context.SetSymmetry(TSymmetryMode::Vertical);
    Context.SetAxisX2(20);  // the axis at x = 10, right of the canvas: x = 12 mirrors to 7
    SetOption(Rectangle, "mode", 1);
    // Mode 1 fills. The box runs from x 11 to 500, all right of the canvas, and its mirror starts
    // at x 8 and runs left, covering all eight columns of rows 0 and 1.
    Drag(Rectangle, {{11, 0}, {500, 1}});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"11111111", "11111111", "........"}));

    MakeDocument(8, 3);
    SetOption(Rectangle, "mode", 0);
    // The outline of a box that encloses the canvas lies wholly outside it, so nothing changes and
    // no step is recorded.
    Drag(Rectangle, {{-300, -200}, {400, 300}});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"........", "........", "........"}))
        << "a box around the canvas leaves its outline outside";
    EXPECT_FALSE(History.CanUndo());
}

} // namespace
} // namespace qm::test
