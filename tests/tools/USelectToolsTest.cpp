// The selection tools: rectangle, ellipse, lasso, polygon selection and magic wand, driven by
// pointer sequences over a real document; each gesture is one undo step or none.

#include "tools/ULassoTool.h"
#include "tools/UMagicWandTool.h"
#include "tools/USelectBoxTool.h"
#include "tools/USelectPolygonTool.h"

#include "algorithms/URaster.h"
#include "model/UPalette.h"
#include "model/USelection.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

// Modifier sets handed to At and Drag; kShiftCtrl holds both, so the square constraint and the
// from-centre constraint apply together.
constexpr TToolModifiers kNone{};
constexpr TToolModifiers kShift{TToolModifier::Shift};
constexpr TToolModifiers kCtrl{TToolModifier::Ctrl};
constexpr TToolModifiers kShiftCtrl{TToolModifier::Shift, TToolModifier::Ctrl};

// A selection as rows of text: '#' selected, '.' not.
std::vector<std::string> MaskRows(const TSelection& ASelection)
{
    std::vector<std::string> rows;
    // Rows run top to bottom with Width() characters each, so two masks compare equal only when
    // their sizes and selected pixels match, and a failing EXPECT_EQ prints both as pictures.
    for (int32_t y = 0; y < ASelection.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < ASelection.Width(); ++x) row += ASelection.Contains(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The five selection tools below share the fixture's Context, so there is one preview selection
// and one History between them, and Steps counts the steps every tool has left.
class SelectToolsTest : public TToolTest {
protected:
    // Members are built before this body runs, and MagicWandTest calls MakeDocument again, so the
    // tests rely on the tools reaching the document through Context when they act, not when they
    // are made.
    SelectToolsTest() { MakeDocument(16, 16); }

    // Rectangles are half-open: {2, 3, 6, 8} covers x 2 to 5 and y 3 to 7. An empty TRect {} gives
    // a document-sized selection with nothing in it, which the tests use to clear the document's
    // selection.
    std::unique_ptr<TSelection> RectSelection(const TRect& ARect) const
    {
        auto selection = TSelection::Create(Document->Width(), Document->Height());
        selection->SelectRect(ARect);
        return selection;
    }
    std::vector<std::string> Selected() const { return MaskRows(Document->Selection()); }
    std::vector<std::string> RectRows(const TRect& ARect) const { return MaskRows(*RectSelection(ARect)); }
    static void SetMode(TSelectToolBase& ATool, TSelectionMode AMode)
    {
        // Option 0 is the mode option on every selection tool, as DescribeThemselves checks, and
        // its value is the enumerator's integer, so Replace is 0 and the default.
        ATool.GetOptions()[0]->SetValue(static_cast<int32_t>(AMode));
    }
    // The undo step count of the history.
    int32_t Steps()
    {
        // Counts by undoing everything and then redoing the same number, so the document ends as
        // it started; the count covers every step in History, not only the last gesture.
        int32_t steps = 0;
        while (History.CanUndo()) {
            History.Undo();
            ++steps;
        }
        for (int32_t i = 0; i < steps; ++i) History.Redo();
        return steps;
    }

    // The same class serves both box tools and the boolean picks the ellipse, whose result the
    // ellipse test matches against the filled-ellipse rasteriser.
    TSelectBoxTool Rect{Context, false};
    TSelectBoxTool Ellipse{Context, true};
    TLassoTool Lasso{Context};
    TSelectPolygonTool Polygon{Context};
    TMagicWandTool Wand{Context};
};

TEST_F(SelectToolsTest, DescribeThemselves)
{
    const struct {
        ITool* tool;
        const char* id;
        const char* name;
        bool snaps;
        size_t hints;
        std::vector<std::string> options;
    } cases[] = {
        {&Rect, "select-rect", "Selezione rettangolare", true, 2, {"mode"}},
        {&Ellipse, "select-ellipse", "Selezione ellittica", true, 2, {"mode"}},
        {&Lasso, "lasso", "Lazo", false, 0, {"mode"}},
        {&Polygon, "select-polygon", "Selezione poligonale", false, 0, {"mode"}},
        {&Wand, "magic-wand", "Bacchetta magica", false, 0, {"mode", "contiguous", "tolerance", "sample"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.tool->GetId(), c.id);
        EXPECT_EQ(c.tool->GetName(), c.name);
        // None of these tools writes pixels; only the two box tools snap to guides and carry the
        // two key hints.
        EXPECT_FALSE(c.tool->GetWritesPixels());
        EXPECT_EQ(c.tool->GetSnapsToGuides(), c.snaps);
        EXPECT_EQ(c.tool->GetKeyHints().size(), c.hints);
        EXPECT_EQ(OptionIds(*c.tool), c.options);
        const TToolOption& mode = *c.tool->GetOptions()[0];
        EXPECT_EQ(mode.Caption(), "Modalità");
        EXPECT_EQ(mode.Choices(), (std::vector<std::string>{"Sostituisci", "Aggiungi", "Sottrai", "Interseca"}));
        // Every tool starts in the first mode, Replace.
        EXPECT_EQ(mode.Value(), 0);
    }
    // Shift constrains to a square or circle and Ctrl draws from the centre, the same keys the box
    // drags below use.
    const auto hints = Ellipse.GetKeyHints();
    EXPECT_EQ(hints[0].Keys, "Maiusc");
    EXPECT_EQ(hints[0].Action, "quadrato o cerchio");
    EXPECT_EQ(hints[1].Keys, "Ctrl");
    EXPECT_EQ(hints[1].Action, "dal centro");

    // Wand options 1 to 3 are the ones SetWand sets: contiguous starts on, tolerance runs 0 to 100
    // from 0, and the sample starts at its first choice, the layer.
    const auto& options = Wand.GetOptions();
    EXPECT_EQ(options[1]->Caption(), "Contiguo");
    EXPECT_EQ(options[1]->Kind(), TToolOptionKind::Toggle);
    EXPECT_TRUE(options[1]->AsBoolean());
    EXPECT_EQ(options[2]->Caption(), "Tolleranza");
    EXPECT_EQ(options[2]->MinValue(), 0);
    EXPECT_EQ(options[2]->MaxValue(), 100);
    EXPECT_EQ(options[2]->Value(), 0);
    EXPECT_EQ(options[3]->Caption(), "Campione");
    EXPECT_EQ(options[3]->Choices(), (std::vector<std::string>{"Livello", "Immagine"}));
    EXPECT_EQ(options[3]->Value(), 0);
}

TEST_F(SelectToolsTest, RectangleDragsSelectTheirBox)
{
    // Only the release point counts, corners are sorted and boxes come out half-open. Shift takes
    // the larger side, so (10,10) to (14,12) is 5 by 5. Ctrl mirrors the offset about the press,
    // so (10,10) to (12,11) spans x 8 to 12 and y 9 to 11; with Shift too the larger offset 2
    // gives 8 to 12 both ways. A release at (20,-3) is clipped to the 16 by 16 canvas.
    const struct {
        const char* name;
        std::vector<TPoint> points;
        TToolModifiers modifiers;
        TRect expected;
    } cases[] = {
        {"drag down right", {{2, 3}, {4, 5}, {5, 7}}, kNone, {2, 3, 6, 8}},
        {"drag up left", {{5, 7}, {2, 3}}, kNone, {2, 3, 6, 8}},
        {"Shift makes a square", {{10, 10}, {14, 12}}, kShift, {10, 10, 15, 15}},
        {"Ctrl centres on the press", {{10, 10}, {12, 11}}, kCtrl, {8, 9, 13, 12}},
        {"Shift and Ctrl: a square about the press", {{10, 10}, {12, 11}}, kShiftCtrl, {8, 8, 13, 13}},
        {"partly outside the canvas", {{12, 12}, {20, -3}}, kNone, {12, 0, 16, 13}},
        {"away and back selects the press pixel", {{6, 6}, {9, 9}, {6, 6}}, kNone, {6, 6, 7, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first keeps each case independent of the selection the previous case committed.
        Document->SetSelection(*RectSelection({}));
        Drag(Rect, c.points, TPointerButton::Primary, c.modifiers);
        EXPECT_EQ(Selected(), RectRows(c.expected));
        // The release drops the preview as it commits.
        EXPECT_EQ(Context.PreviewSelection(), nullptr);
    }
}

TEST_F(SelectToolsTest, ModifiersAtReleaseShapeTheCommit)
{
    // The move carries no modifier but the release holds Shift, so the committed box is the 3 by 3
    // square from (4,4), the larger side of the 3 by 2 drag.
    Rect.PointerDown(At(4, 4));
    Rect.PointerMove(At(6, 5));
    Rect.PointerUp(At(6, 5, TPointerButton::Primary, kShift));
    EXPECT_EQ(Selected(), RectRows({4, 4, 7, 7}));
}

TEST_F(SelectToolsTest, DragPreviewsTheMergeAndCommitsOneStep)
{
    // In Add mode the preview is the old 2 by 2 corner plus the box (4,4) to (6,5), while the
    // document and History stay untouched until the release.
    Document->SetSelection(*RectSelection({0, 0, 2, 2}));
    SetMode(Rect, TSelectionMode::Add);
    Rect.PointerDown(At(4, 4));
    Rect.PointerMove(At(6, 5));
    ASSERT_NE(Context.PreviewSelection(), nullptr);
    auto expected = RectSelection({0, 0, 2, 2});
    expected->Combine(*RectSelection({4, 4, 7, 6}), TSelectionMode::Add);
    EXPECT_EQ(MaskRows(*Context.PreviewSelection()), MaskRows(*expected));
    EXPECT_EQ(Selected(), RectRows({0, 0, 2, 2})) << "the document keeps its selection during the drag";
    EXPECT_FALSE(History.CanUndo());

    // The release commits the merged selection as exactly one step named after the tool, without
    // opening a pixel edit.
    Rect.PointerUp(At(6, 5));
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_EQ(Selected(), MaskRows(*expected));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(History.UndoDescription(), "Selezione rettangolare");
    EXPECT_FALSE(Context.IsEditing()) << "selection tools open no pixel edit";

    // Undo and redo switch between the selection before the drag and the merged one.
    History.Undo();
    EXPECT_EQ(Selected(), RectRows({0, 0, 2, 2}));
    History.Redo();
    EXPECT_EQ(Selected(), MaskRows(*expected));
}

TEST_F(SelectToolsTest, EveryModeMergesTheShape)
{
    // The document holds the 4 by 4 square at 2..5 and the drag selects the 3 by 3 square at 5..7;
    // they share pixel (5,5). Add gives 16 + 9 - 1 = 24, Subtract removes only that corner,
    // leaving 15 with the bounds unchanged, and Intersect keeps just the shared pixel.
    const struct {
        TSelectionMode mode;
        int32_t count;
        TRect bounds;
    } cases[] = {
        {TSelectionMode::Replace, 9, {5, 5, 8, 8}},
        {TSelectionMode::Add, 16 + 9 - 1, {2, 2, 8, 8}},
        {TSelectionMode::Subtract, 15, {2, 2, 6, 6}},
        {TSelectionMode::Intersect, 1, {5, 5, 6, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Document->SetSelection(*RectSelection({2, 2, 6, 6}));
        SetMode(Rect, c.mode);
        Drag(Rect, {{5, 5}, {7, 7}});
        EXPECT_EQ(Document->Selection().Count(), c.count);
        EXPECT_EQ(Document->Selection().Bounds(), c.bounds);
    }
}

TEST_F(SelectToolsTest, ClickWithoutDrag)
{
    // Replace: the click clears the selection, and with nothing selected adds no step.
    Click(Rect, 3, 3);
    EXPECT_FALSE(History.CanUndo());
    Document->SetSelection(*RectSelection({1, 1, 5, 5}));
    Click(Rect, 3, 3);
    EXPECT_TRUE(Document->Selection().IsEmpty());
    // Clearing a non-empty selection is a real change, so it is one step and its undo brings the
    // square back.
    EXPECT_EQ(Steps(), 1);
    History.Undo();
    EXPECT_EQ(Selected(), RectRows({1, 1, 5, 5}));

    // Other modes use the clicked pixel.
    SetMode(Rect, TSelectionMode::Add);
    // In Add mode a click contributes the single pixel under it.
    Click(Rect, 9, 2);
    auto expected = RectSelection({1, 1, 5, 5});
    expected->SetPixel(9, 2, true);
    EXPECT_EQ(Selected(), MaskRows(*expected));
    // Each tool keeps its own mode, so the ellipse is set separately; its one-pixel Subtract
    // removes the pixel the rectangle added.
    SetMode(Ellipse, TSelectionMode::Subtract);
    Click(Ellipse, 9, 2);
    EXPECT_EQ(Selected(), RectRows({1, 1, 5, 5}));
}

TEST_F(SelectToolsTest, EllipseSelectsTheFilledEllipseOfTheBox)
{
    // Shift makes a circle from the larger side, so (1,2) to (11,8), 11 wide and 7 high, grows to
    // rows 2 to 12. Ctrl mirrors about the press, so (8,8) to (12,10) becomes x 4 to 12 and y 6 to
    // 10.
    const struct {
        const char* name;
        TPoint press;
        TPoint release;
        TToolModifiers modifiers;
        TRect box; // corners passed to the rasteriser, both included
    } cases[] = {
        {"plain", {1, 2}, {11, 8}, kNone, {1, 2, 11, 8}},
        {"circle", {1, 2}, {11, 8}, kShift, {1, 2, 11, 12}},
        {"from the centre", {8, 8}, {12, 10}, kCtrl, {4, 6, 12, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document->SetSelection(*RectSelection({}));
        Drag(Ellipse, {c.press, c.release}, TPointerButton::Primary, c.modifiers);
        auto expected = RectSelection({});
        // The expected mask comes from the same rasteriser, so the test checks the box the tool
        // hands over rather than the ellipse's pixel shape.
        RasterEllipseFilled(c.box.Left, c.box.Top, c.box.Right, c.box.Bottom,
                            [&](int32_t X, int32_t Y) { expected->SetPixel(X, Y, true); });
        EXPECT_EQ(Selected(), MaskRows(*expected));
        EXPECT_FALSE(Document->Selection().Contains(c.box.Left, c.box.Top)) << "corners stay outside";
    }
}

TEST_F(SelectToolsTest, EscapeAbandonsADrag)
{
    // KeyDown reports whether the tool used the key; Escape without a drag goes unused, and so
    // does Enter during a box drag.
    EXPECT_FALSE(Rect.KeyDown(ToolKeys::Escape, {})) << "nothing to abandon";
    Rect.PointerDown(At(2, 2));
    Rect.PointerMove(At(8, 8));
    EXPECT_FALSE(Rect.KeyDown(ToolKeys::Enter, {}));
    EXPECT_TRUE(Rect.KeyDown(ToolKeys::Escape, {}));
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    // After Escape the release commits nothing, so the selection stays empty and History gets no
    // step.
    Rect.PointerUp(At(8, 8));
    EXPECT_TRUE(Document->Selection().IsEmpty());
    EXPECT_FALSE(History.CanUndo());

    // The lasso abandons its path the same way, and its later release also leaves no step.
    Lasso.PointerDown(At(2, 2));
    Lasso.PointerMove(At(8, 2));
    EXPECT_TRUE(Lasso.KeyDown(ToolKeys::Escape, {}));
    Lasso.PointerUp(At(8, 8));
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(SelectToolsTest, WorkOnLayersThatCannotBePainted)
{
    // Hidden, locked and reference layers still accept selections: both gestures commit and no
    // status message is raised.
    TSpriteLayer& layer = Document->GetLayer(0);
    layer.SetVisible(false);
    layer.SetLocked(true);
    Drag(Rect, {{1, 1}, {3, 3}});
    EXPECT_EQ(Selected(), RectRows({1, 1, 4, 4}));
    layer.SetKind(TLayerKind::Reference);
    // A lasso drag along row 5 from x 5 to 7 selects just those three pixels.
    Drag(Lasso, {{5, 5}, {7, 5}});
    EXPECT_EQ(Selected(), RectRows({5, 5, 8, 6}));
    EXPECT_EQ(CountEvents(TToolContextEventKind::Status), 0);
}

TEST_F(SelectToolsTest, LassoSelectsThePathClosedToItsStart)
{
    Click(Lasso, 4, 5);
    EXPECT_EQ(Selected(), RectRows({4, 5, 5, 6})) << "a click selects its pixel";

    // The repeated (3,3) changes nothing, and the path from (2,3) to (6,3) is a one-pixel line.
    Drag(Lasso, {{2, 3}, {3, 3}, {3, 3}, {6, 3}});
    EXPECT_EQ(Selected(), RectRows({2, 3, 7, 4})) << "a straight drag selects the line";

    // The path returns from (1,9) to (1,1) without a closing move, and the border pixels are
    // selected along with the inside.
    Drag(Lasso, {{1, 1}, {9, 1}, {9, 9}, {1, 9}});
    EXPECT_EQ(Selected(), RectRows({1, 1, 10, 10})) << "a closed square path selects its inside";
    // Each of the three gestures changed the selection, so each is one step.
    EXPECT_EQ(Steps(), 3);
    EXPECT_EQ(History.UndoDescription(), "Lazo");
}

TEST_F(SelectToolsTest, LassoPreviewFollowsThePath)
{
    // The preview exists from the press and holds the press pixel; the move to (5,2) grows it to
    // the 4 pixels x 2 to 5 while the document stays empty, and Cancel drops it.
    Lasso.PointerDown(At(2, 2));
    ASSERT_NE(Context.PreviewSelection(), nullptr);
    EXPECT_EQ(Context.PreviewSelection()->Count(), 1);
    Lasso.PointerMove(At(5, 2));
    EXPECT_EQ(Context.PreviewSelection()->Count(), 4);
    EXPECT_TRUE(Document->Selection().IsEmpty());
    Lasso.Cancel();
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
}

TEST_F(SelectToolsTest, PolygonSelectionCollectsVerticesAcrossClicks)
{
    // Without vertices the polygon tool uses neither Enter nor Escape and draws no preview on
    // hover.
    EXPECT_FALSE(Polygon.KeyDown(ToolKeys::Enter, {})) << "no vertex: keys are not used";
    EXPECT_FALSE(Polygon.KeyDown(ToolKeys::Escape, {}));
    Polygon.PointerHover(At(3, 3));
    EXPECT_EQ(Context.PreviewSelection(), nullptr) << "hover without vertices is ignored";

    Click(Polygon, 1, 1);
    Click(Polygon, 9, 1);
    // With two vertices collected, the hover point joins the preview as a temporary vertex.
    Polygon.PointerHover(At(9, 9));
    ASSERT_NE(Context.PreviewSelection(), nullptr);
    EXPECT_TRUE(Context.PreviewSelection()->Contains(9, 9)) << "the cursor is a rubber-band vertex";
    Click(Polygon, 9, 9);
    Click(Polygon, 9, 9); // a repeated click adds nothing
    Click(Polygon, 1, 9);
    EXPECT_TRUE(Document->Selection().IsEmpty()) << "still collecting";
    Click(Polygon, 1, 1); // the first vertex closes
    // Clicking the first vertex with four collected closes the square and commits it, edges
    // included, as one step.
    EXPECT_EQ(Selected(), RectRows({1, 1, 10, 10}));
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(History.UndoDescription(), "Selezione poligonale");
    // After a commit the vertex list is empty, so Enter goes unused again.
    EXPECT_FALSE(Polygon.KeyDown(ToolKeys::Enter, {})) << "the list is empty again";
}

TEST_F(SelectToolsTest, PolygonSelectionEdgeCases)
{
    // The first vertex clicked after two vertices is a third vertex: a triangle folded onto a line.
    Click(Polygon, 2, 2);
    Click(Polygon, 6, 2);
    Click(Polygon, 2, 2);
    EXPECT_TRUE(Document->Selection().IsEmpty());
    // Enter commits the vertices (2,2), (6,2) and (2,2), a triangle with no area, which selects
    // row 2 from x 2 to 6.
    EXPECT_TRUE(Polygon.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Selected(), RectRows({2, 2, 7, 3}));

    // Enter with one vertex selects that pixel; the cursor is no vertex of the result.
    Click(Polygon, 12, 12);
    // The hover at (14,14) moves only the rubber band; Enter commits the one collected vertex
    // alone.
    Polygon.PointerHover(At(14, 14));
    EXPECT_TRUE(Polygon.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Selected(), RectRows({12, 12, 13, 13}));

    // Escape discards the vertices and the preview.
    Click(Polygon, 3, 3);
    Click(Polygon, 8, 3);
    // Arrow keys go unused; Escape is used and leaves nothing for Enter, so the selection stays
    // the single pixel.
    EXPECT_FALSE(Polygon.KeyDown(ToolKeys::Left, {}));
    EXPECT_TRUE(Polygon.KeyDown(ToolKeys::Escape, {}));
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_FALSE(Polygon.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Selected(), RectRows({12, 12, 13, 13}));
    // Two steps: the folded triangle and the single pixel; the escaped polygon added none.
    EXPECT_EQ(Steps(), 2);
}

class MagicWandTest : public SelectToolsTest {
protected:
    MagicWandTest()
    {
        // Replaces the base fixture's 16 by 16 document with a 6 by 4 one before the palette and
        // pixels are set.
        MakeDocument(6, 4, 4);
        // Opaque black; white and yellow lie far from both black and transparent black.
        Document->Palette().SetColor(1, 0xFF000000);
        Document->Palette().SetColor(2, 0xFFFFFFFF);
        Document->Palette().SetColor(3, 0xFFFFFF00);
        // The '.' pixels are the transparent ones the transparent-region case clicks; index 1
        // forms an L in the left columns and a column at x 4.
        SetRows({"1122..", "1.2.1.", "11..13", "3...1."});
    }
    void SetWand(bool AContiguous, int32_t ATolerance, int32_t ASample)
    {
        Wand.GetOptions()[1]->SetAsBoolean(AContiguous);
        Wand.GetOptions()[2]->SetValue(ATolerance);
        Wand.GetOptions()[3]->SetValue(ASample);
    }
};

TEST_F(MagicWandTest, SelectsMatchingPixels)
{
    // Clicking (0,0) on index 1 with contiguity takes (0,0), (1,0), (0,1), (0,2) and (1,2);
    // without it the 1s at x 4, rows 1 to 3, join. From the transparent (3,2) the fill reaches
    // (3,1) but not (4,0), which touches (3,1) only at a corner, so only side neighbours connect.
    const struct {
        const char* name;
        bool contiguous;
        int32_t tolerance;
        TPoint click;
        std::vector<std::string> expected;
    } cases[] = {
        {"contiguous index", true, 0, {0, 0}, {"##....", "#.....", "##....", "......"}},
        {"every pixel of the index", false, 0, {0, 0}, {"##....", "#...#.", "##..#.", "....#."}},
        {"transparent region", true, 0, {3, 2}, {"......", "...#..", "..##..", ".###.."}},
        // Opaque black lies exactly 50 from transparent black; the comparison includes equality.
        {"tolerance 50 takes transparent pixels", true, 50, {0, 0},
         {"##..##", "##.###", "#####.", ".#####"}},
        {"tolerance 49 does not", true, 49, {0, 0}, {"##....", "#.....", "##....", "......"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document->SetSelection(*RectSelection({}));
        SetWand(c.contiguous, c.tolerance, 0);
        // The wand selects on the press alone; no release is sent.
        Wand.PointerDown(At(c.click.X, c.click.Y));
        EXPECT_EQ(Selected(), c.expected);
    }
}

TEST_F(MagicWandTest, ActsOnThePressAloneAsOneStep)
{
    // The press at (2,0) on index 2 takes (2,0), (3,0) and (2,1); the later move and release
    // change nothing, and Escape has no drag to abandon.
    Wand.PointerDown(At(2, 0));
    EXPECT_EQ(Selected(), (std::vector<std::string>{"..##..", "..#...", "......", "......"}));
    Wand.PointerMove(At(0, 0));
    Wand.PointerUp(At(0, 0));
    EXPECT_FALSE(Wand.KeyDown(ToolKeys::Escape, {}));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(History.UndoDescription(), "Bacchetta magica");

    // Modes combine as for every selection tool.
    SetMode(Wand, TSelectionMode::Add);
    Wand.PointerDown(At(5, 2));
    EXPECT_EQ(Selected(), (std::vector<std::string>{"..##..", "..#...", ".....#", "......"}));
    // Two undos reach the empty selection the test started with; one redo brings back the first
    // wand selection.
    History.Undo();
    History.Undo();
    EXPECT_TRUE(Document->Selection().IsEmpty());
    History.Redo();
    EXPECT_EQ(Selected(), (std::vector<std::string>{"..##..", "..#...", "......", "......"}));

    // Outside the cel nothing happens, without a message.
    Events.clear();
    // The four presses lie one pixel past each edge of the 6 by 4 cel, and none emits an event.
    for (TPoint p : {TPoint{-1, 0}, TPoint{6, 0}, TPoint{0, -1}, TPoint{0, 4}}) Wand.PointerDown(At(p.X, p.Y));
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(History.UndoDescription(), "Bacchetta magica");
}

TEST_F(MagicWandTest, ImageSampleUsesTheVisibleColours)
{
    // The active layer is transparent where the wand is clicked; the layer below shows index 2.
    Doc().AddLayer("Sopra", -1);
    Context.SetLayerIndex(1);
    SetRows({"33....", "......", "......", "......"}, 1);
    SetWand(true, 0, 1);
    // Image sampling sees layer 0's 2 at (2,0), giving the same three pixels as the single-layer
    // press above.
    Wand.PointerDown(At(2, 0));
    EXPECT_EQ(Selected(), (std::vector<std::string>{"..##..", "..#...", "......", "......"}));
    SetWand(true, 0, 0);
    Wand.PointerDown(At(2, 0));
    EXPECT_EQ(Selected(), (std::vector<std::string>{"..####", "######", "######", "######"}))
        << "the layer alone is transparent there";
}

TEST_F(MagicWandTest, IndicesBeyondThePaletteCompareAsTransparent)
{
    // Index 200 goes to (5,3), one of the 11 transparent pixels; a non-contiguous press on the
    // transparent (5,1) with tolerance 1 still counts all 11, so the out-of-palette pixel matched
    // transparent.
    Cel().SetPixel(5, 3, 200);
    SetWand(false, 1, 0);
    Wand.PointerDown(At(5, 1));
    EXPECT_TRUE(Document->Selection().Contains(5, 3));
    EXPECT_EQ(Document->Selection().Count(), 11);
}

} // namespace
} // namespace qm::test
