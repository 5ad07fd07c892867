// The pencil, and through it the freehand base: strokes, brushes, pixel-perfect, Shift lines,
// write modes, refusals and the one undo step per stroke.

#include "tools/UPencilTool.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

class PencilTest : public TToolTest {
protected:
    // Finds the pencil's option by id through the base fixture.
    TToolOption& Option(const std::string& AId) { return TToolTest::Option(Pencil, AId); }

    TPencilTool Pencil{Context};
};

TEST_F(PencilTest, DescribesItselfAndItsOptionsInDisplayOrder)
{
    EXPECT_EQ(Pencil.GetId(), "pencil");
    EXPECT_EQ(Pencil.GetName(), "Matita");
    EXPECT_TRUE(Pencil.GetWritesPixels());
    EXPECT_EQ(OptionIds(Pencil), (std::vector<std::string>{"size", "shape", "pixelPerfect", "writeMode"}));
    EXPECT_EQ(Option("size").Caption(), "Dimensione");
    EXPECT_EQ(Option("size").MinValue(), 1);
    EXPECT_EQ(Option("size").MaxValue(), 64);
    EXPECT_EQ(Option("size").Value(), 1);
    EXPECT_EQ(Option("shape").Choices(), (std::vector<std::string>{"Quadrato", "Tondo"}));
    EXPECT_TRUE(Option("pixelPerfect").AsBoolean());
    EXPECT_EQ(Option("writeMode").Choices(), (std::vector<std::string>{"Sovrascrivi", "Solo su pixel pieni"}));
    EXPECT_EQ(Option("writeMode").Value(), 0);
    ASSERT_EQ(Pencil.GetKeyHints().size(), 1u);
    EXPECT_EQ(Pencil.GetKeyHints()[0].Keys, "Maiusc");
    EXPECT_EQ(Pencil.GetKeyHints()[0].Action, "linea dal punto precedente");

    Option("size").SetValue(3);
    Option("shape").SetValue(1);
    // Size 3 round gives a 3 × 3 plus: the corner (0, 0) is out, the edge middle (1, 0) is in.
    const TBrushMask footprint = Pencil.GetFootprint();
    EXPECT_EQ(footprint.Size, 3);
    EXPECT_FALSE(footprint.Contains(0, 0));
    EXPECT_TRUE(footprint.Contains(1, 0));
}

TEST_F(PencilTest, StrokesFollowThePointer)
{
    const struct {
        const char* name;
        int32_t size;
        int32_t shape;
        bool pixelPerfect;
        std::vector<TPoint> points;
        std::vector<std::string> expected;
    } cases[] = {
        {"pixel-perfect drops the corner of an L", 1, 0, true, {{0, 0}, {1, 0}, {1, 1}},
         {"1.......", ".1......", "........"}},
        {"without pixel-perfect the corner stays", 1, 0, false, {{0, 0}, {1, 0}, {1, 1}},
         {"11......", ".1......", "........"}},
        {"moves far apart are joined by a line", 1, 0, true, {{0, 0}, {5, 2}},
         {"11......", "..11....", "....11.."}},
        {"pixel-perfect keeps straight runs", 1, 0, true, {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {"........", "1111....", "........"}},
        {"pixel-perfect has no effect with a larger brush", 2, 0, true, {{0, 0}, {1, 0}, {1, 1}},
         {"111.....", "111.....", ".11....."}},
        {"a round brush of 3 stamps a plus", 3, 1, false, {{2, 1}},
         {"..1.....", ".111....", "..1....."}},
        {"an even brush reaches further right and down", 2, 0, false, {{0, 0}},
         {"11......", "11......", "........"}},
    };
    // Each case starts on a fresh blank 8 × 3 cel, sets the three options and drags through its
    // points; one named step must undo all of it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDocument(8, 3);
        Option("size").SetValue(c.size);
        Option("shape").SetValue(c.shape);
        Option("pixelPerfect").SetAsBoolean(c.pixelPerfect);
        Drag(Pencil, c.points);
        EXPECT_EQ(Rows(), c.expected);
        EXPECT_EQ(History.UndoDescription(), "Matita");
        EXPECT_EQ(UndoAll(), 1);
        EXPECT_EQ(Rows(), (std::vector<std::string>(3, "........")));
    }
}

TEST_F(PencilTest, AStrokeWorksInTheWorkingCopyUntilTheRelease)
{
    Pencil.PointerDown(At(1, 1));
    Pencil.PointerMove(At(3, 1));
    // The stroke is drawn into a working copy that only the shown rows reflect.
    EXPECT_EQ(Cel().GetPixel(1, 1), 0) << "the document stays unchanged during the stroke";
    EXPECT_EQ(ShownRows()[1], ".111....");
    // Each newly painted position sends at least one preview event.
    EXPECT_GE(CountEvents(TToolContextEventKind::Preview), 2);
    EXPECT_FALSE(History.CanUndo());

    const int32_t previews = CountEvents(TToolContextEventKind::Preview);
    Pencil.PointerMove(At(3, 1));
    // A move to the position already painted sends no preview.
    EXPECT_EQ(CountEvents(TToolContextEventKind::Preview), previews) << "a repeated position paints nothing";

    Pencil.PointerUp(At(6, 6));
    EXPECT_EQ(Rows()[1], ".111....");
    // The stroke ends on release without painting the release point.
    EXPECT_EQ(Cel().GetPixel(6, 6), 0) << "the release position is not painted";
    EXPECT_EQ(CountEvents(TToolContextEventKind::EditEnded), 1);
    EXPECT_EQ(Events.back().Kind, TToolContextEventKind::EditEnded);
    // The area has exclusive right and bottom edges: columns 1..3 of row 1 give {1, 1, 4, 2}.
    EXPECT_EQ(Events.back().Area, (TRect{1, 1, 4, 2}));
}

TEST_F(PencilTest, ShiftClickDrawsALineFromTheEndOfThePreviousStroke)
{
    MakeDocument(8, 3);
    // Shift-click with no stroke before it falls back to a single point.
    Click(Pencil, 4, 0, TPointerButton::Primary, {TToolModifier::Shift});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"....1...", "........", "........"}))
        << "without an earlier stroke Shift-click paints one point";

    MakeDocument(8, 3);
    // The stroke ends at (2, 2); the Shift-click draws from there to (6, 2), so column 7 stays
    // empty.
    Drag(Pencil, {{0, 2}, {2, 2}});
    Click(Pencil, 6, 2, TPointerButton::Primary, {TToolModifier::Shift});
    EXPECT_EQ(Rows()[2], "1111111.");
    // The stroke and the Shift-click line are separate steps.
    EXPECT_EQ(UndoAll(), 2);
}

TEST_F(PencilTest, TheSecondaryButtonPaintsTheSecondaryColour)
{
    Click(Pencil, 0, 0, TPointerButton::Secondary);
    // The secondary colour in the fixture is index 2.
    EXPECT_EQ(Cel().GetPixel(0, 0), 2);
    Context.SetPrimaryIndex(200);  // beyond the 8 colours: paints transparent
    SetRows({"5"});
    Click(Pencil, 0, 0);
    EXPECT_EQ(Cel().GetPixel(0, 0), 0);
}

TEST_F(PencilTest, OnlyOnFilledPixelsPaintsWhereTheCelWasOpaque)
{
    // Write mode 1 is "Solo su pixel pieni": only pixels that were already opaque are painted.
    Option("writeMode").SetValue(1);
    Drag(Pencil, {{0, 0}, {7, 0}});
    EXPECT_FALSE(History.CanUndo()) << "a transparent cel takes nothing and commits nothing";
    EXPECT_EQ(Events.back().Kind, TToolContextEventKind::EditEnded);
    // An edit-ended event is still sent, with an empty area.
    EXPECT_TRUE(Events.back().Area.IsEmpty());

    SetRows({"..33.3.."});
    Drag(Pencil, {{0, 0}, {7, 0}});
    // Only the opaque pixels at columns 2, 3 and 5 take the primary colour; the transparent ones
    // stay empty.
    EXPECT_EQ(Rows()[0], "..11.1..");
}

TEST_F(PencilTest, PaintsNormalIndicesOnANormalsLayer)
{
    // On a normals layer the pencil paints the normal index instead of the palette primary.
    Doc().GetLayer(0).SetKind(TLayerKind::Normals);
    Context.SetNormalPrimary(77);
    Click(Pencil, 2, 2);
    EXPECT_EQ(Cel().GetPixel(2, 2), 77);
}

TEST_F(PencilTest, CancelMidStrokeLeavesTheDocumentUntouched)
{
    Pencil.PointerDown(At(0, 0));
    Pencil.PointerMove(At(5, 5));
    Pencil.Cancel();
    // After Cancel the remaining moves and the release belong to no stroke and paint nothing.
    Pencil.PointerMove(At(6, 6));
    Pencil.PointerUp(At(6, 6));
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(Rows(), (std::vector<std::string>(8, "........")));
}

TEST_F(PencilTest, FollowsTheContextsSymmetryAndSelection)
{
    MakeDocument(8, 2);
    // Vertical symmetry mirrors column x to 7 - x; the selection covers only row 0.
    Context.SetSymmetry(TSymmetryMode::Vertical);
    Select({0, 0, 8, 1});
    Drag(Pencil, {{0, 0}, {1, 0}});
    Click(Pencil, 0, 1);
    // Columns 0 and 1 are mirrored to 7 and 6; the click on row 1 is outside the selection and
    // paints nothing.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"11....11", "........"}));
}

} // namespace
} // namespace qm::test
