// The pivot-transform tools: rotation and both shears lift the selection on the first press,
// recompute from the untouched source at every step, move the pivot by anchor, Ctrl-click or
// drag, and commit on Enter as one undo step.

#include "tools/USkewTool.h"
#include "tools/UTransformTool.h"

#include <cmath>
#include <functional>
#include <string>

#include "model/ULocalization.h"
#include "tools/UDecimalText.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

constexpr TToolModifiers kShift{TToolModifier::Shift};
constexpr TToolModifiers kCtrl{TToolModifier::Ctrl};

// The regional separator of a test, given back afterwards.
class TDecimalSeparatorScope {
public:
    explicit TDecimalSeparatorScope(std::string ASeparator) { SetDecimalSeparator(std::move(ASeparator)); }
    ~TDecimalSeparatorScope() { SetDecimalSeparator(""); }
};

class PivotToolTest : public TToolTest {
protected:
    PivotToolTest()
    {
        MakeDocument(16, 16);
        SetRows({"", "", "", "", "....123", "....4.5", "....678"});
        Select({4, 4, 7, 7});
    }
    // The rows 4..6, columns 4..6 of what the canvas shows.
    std::vector<std::string> Block()
    {
        std::vector<std::string> rows;
        const auto shown = ShownRows();
        for (int32_t y = 4; y < 7; ++y) rows.push_back(shown[static_cast<size_t>(y)].substr(4, 3));
        return rows;
    }
    TPoint Pivot() const { return {Context.PivotX2(), Context.PivotY2()}; }

    TTransformTool Rotate{Context};
    TSkewTool SkewH{Context, true};
    TSkewTool SkewV{Context, false};
};

TEST_F(PivotToolTest, DescribeThemselves)
{
    const struct {
        ITool* tool;
        const char* id;
        const char* name;
        std::vector<std::string> options;
        const char* shiftHint;
    } cases[] = {
        {&Rotate, "transform", "Ruota", {"pivot", "rotsprite"}, "passi di 15°"},
        {&SkewH, "skew-h", "Inclina orizzontale", {"pivot"}, "pendenze 1:1, 1:2, 2:1"},
        {&SkewV, "skew-v", "Inclina verticale", {"pivot"}, "pendenze 1:1, 1:2, 2:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.tool->GetId(), c.id);
        EXPECT_EQ(c.tool->GetName(), c.name);
        EXPECT_TRUE(c.tool->GetWritesPixels());
        EXPECT_FALSE(c.tool->GetSnapsToGuides());
        EXPECT_EQ(OptionIds(*c.tool), c.options);
        const TToolOption& pivot = *c.tool->GetOptions()[0];
        EXPECT_EQ(pivot.Caption(), "Fulcro");
        EXPECT_EQ(pivot.Choices(),
                  (std::vector<std::string>{"Centro", "In alto a sinistra", "In alto", "In alto a destra", "A sinistra",
                                            "A destra", "In basso a sinistra", "In basso", "In basso a destra"}));
        EXPECT_EQ(pivot.Value(), 0);
        const auto hints = c.tool->GetKeyHints();
        ASSERT_EQ(hints.size(), 2u);
        EXPECT_EQ(hints[0].Keys, "Maiusc");
        EXPECT_EQ(hints[0].Action, c.shiftHint);
        EXPECT_EQ(hints[1].Keys, "Ctrl+clic");
        EXPECT_EQ(hints[1].Action, "sposta il fulcro");
    }
    const TToolOption& rotsprite = *Rotate.GetOptions()[1];
    EXPECT_EQ(rotsprite.Caption(), "RotSprite");
    EXPECT_EQ(rotsprite.Kind(), TToolOptionKind::Toggle);
    EXPECT_FALSE(rotsprite.AsBoolean());
}

TEST_F(PivotToolTest, AClickLiftsAndFloatsWithoutChangingAnything)
{
    for (ITool* tool : std::initializer_list<ITool*>{&Rotate, &SkewH, &SkewV}) {
        SCOPED_TRACE(tool->GetId());
        EXPECT_FALSE(tool->KeyDown(ToolKeys::Enter, {})) << "no transform is open";
        Click(*tool, 0, 0);
        EXPECT_TRUE(Context.IsFloating());
        EXPECT_TRUE(Context.PivotShown());
        EXPECT_EQ(Pivot(), (TPoint{11, 11})) << "the centre of the lifted box";
        EXPECT_EQ(Block(), (std::vector<std::string>{"123", "4.5", "678"}));
        EXPECT_TRUE(tool->KeyDown(ToolKeys::Enter, {}));
        EXPECT_FALSE(Context.IsFloating());
        EXPECT_FALSE(Context.PivotShown());
        EXPECT_FALSE(History.CanUndo()) << "neither pixels nor selection changed";

        Click(*tool, 0, 0);
        EXPECT_TRUE(tool->KeyDown(ToolKeys::Escape, {}));
        EXPECT_FALSE(Context.IsFloating());
        EXPECT_FALSE(Context.PivotShown());
        EXPECT_EQ(Rows()[4], "....123.........");
        EXPECT_EQ(Document->Selection().Bounds(), (TRect{4, 4, 7, 7}));
        EXPECT_FALSE(History.CanUndo());
    }
}

TEST_F(PivotToolTest, RightAnglesCopyThePixels)
{
    const struct {
        const char* name;
        bool rotsprite;
        TPoint end; // the drag starts at (8, 5), straight right of the pivot at the centre of (5, 5)
        std::vector<std::string> expected;
        const char* description;
    } cases[] = {
        {"90 degrees", false, {5, 8}, {"641", "7.2", "853"}, "Ruota di 90°"},
        {"90 degrees, RotSprite", true, {5, 8}, {"641", "7.2", "853"}, "Ruota di 90°"},
        {"180 degrees", false, {2, 5}, {"876", "5.4", "321"}, "Ruota di 180°"},
        {"270 degrees, RotSprite", true, {5, 2}, {"358", "2.7", "146"}, "Ruota di -90°"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rotate.GetOptions()[1]->SetAsBoolean(c.rotsprite);
        Drag(Rotate, {{8, 5}, {7, 7}, c.end}, TPointerButton::Primary, kShift);
        EXPECT_EQ(Block(), c.expected);
        EXPECT_EQ(Rows()[4], "....123.........") << "the document waits for Enter";
        EXPECT_TRUE(Rotate.KeyDown(ToolKeys::Enter, {}));
        EXPECT_EQ(Block(), c.expected);
        EXPECT_EQ(Document->Selection().Bounds(), (TRect{4, 4, 7, 7}));
        EXPECT_EQ(History.UndoDescription(), c.description);
        EXPECT_EQ(UndoAll(), 1);
        EXPECT_EQ(Block(), (std::vector<std::string>{"123", "4.5", "678"}));
    }
}

TEST_F(PivotToolTest, ShiftTurnsInStepsOf15Degrees)
{
    const struct {
        TPoint end;
        TToolModifiers modifiers;
        const char* status;
    } cases[] = {
        {{15, 6}, kShift, "Rotazione 0° · Invio conferma, Esc annulla"},   // 5.7 degrees
        {{15, 7}, kShift, "Rotazione 15° · Invio conferma, Esc annulla"},  // 11.3 degrees
        {{15, 7}, {}, "Rotazione 11° · Invio conferma, Esc annulla"},
        {{5, 15}, kShift, "Rotazione 90° · Invio conferma, Esc annulla"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Drag(Rotate, {{15, 5}, c.end}, TPointerButton::Primary, c.modifiers);
        EXPECT_EQ(LastStatus(), c.status);
        Rotate.Cancel();
    }
}

TEST_F(PivotToolTest, TheLiftCarriesTheToolsDescription)
{
    // Content committed by some other part of the editor keeps the description of the lift.
    Drag(Rotate, {{8, 5}, {5, 8}}, TPointerButton::Primary, kShift);
    Context.CommitFloating("");
    EXPECT_EQ(History.UndoDescription(), "Ruota");
    Drag(SkewV, {{9, 9}, {9, 12}});
    Context.CommitFloating("");
    EXPECT_EQ(History.UndoDescription(), "Inclina verticale");
    EXPECT_EQ(UndoAll(), 2);
}

// A rotation committed by Enter and lifts committed by another part of the editor, made in
// Italian, name their steps as the same steps made in the language of each later switch.
TEST_F(PivotToolTest, CommittedStepsFollowEverySwitchOfLanguage)
{
    const struct {
        const char* name;
        std::function<void()> commit;
        std::function<std::string()> made;
    } cases[] = {
        {"rotation",
         [&] {
             Drag(Rotate, {{8, 5}, {5, 8}}, TPointerButton::Primary, kShift);
             Rotate.KeyDown(ToolKeys::Enter, {});
         },
         [] { return TranslateFmt("Ruota di %d°", 90); }},
        {"rotation lifted",
         [&] {
             Drag(Rotate, {{8, 5}, {5, 8}}, TPointerButton::Primary, kShift);
             Context.CommitFloating("");
         },
         [] { return Translate("Ruota"); }},
        {"shear lifted",
         [&] {
             Drag(SkewV, {{9, 9}, {9, 12}});
             Context.CommitFloating("");
         },
         [] { return Translate("Inclina verticale"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.commit();
        for (const char* language : {"de", "fr", "it"}) {
            SetLanguage(language);
            EXPECT_EQ(History.UndoDescription(), c.made()) << language;
        }
        EXPECT_EQ(UndoAll(), 1);
    }
}

TEST_F(PivotToolTest, DragsContinueFromTheCurrentAngle)
{
    Drag(Rotate, {{8, 5}, {5, 8}}, TPointerButton::Primary, kShift); // 90
    Drag(Rotate, {{5, 8}, {2, 5}}, TPointerButton::Primary, kShift); // 90 more
    EXPECT_EQ(Block(), (std::vector<std::string>{"876", "5.4", "321"}));
    EXPECT_FALSE(History.CanUndo()) << "releases never commit";
    EXPECT_TRUE(Rotate.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(History.UndoDescription(), "Ruota di 180°");
}

TEST_F(PivotToolTest, CtrlClickMovesThePivotNotTheContent)
{
    TDecimalSeparatorScope separator(",");
    Click(Rotate, 0, 0);
    Click(Rotate, 7, 5, TPointerButton::Primary, kCtrl);
    EXPECT_EQ(Pivot(), (TPoint{15, 11}));
    EXPECT_EQ(LastStatus(), "Fulcro 7,5, 5,5");
    EXPECT_EQ(Context.FloatingPos(), (TPoint{4, 4}));
    EXPECT_EQ(Block(), (std::vector<std::string>{"123", "4.5", "678"}));

    // Turning now happens about the new pivot: half a turn puts the block right of it.
    Drag(Rotate, {{10, 5}, {4, 5}}, TPointerButton::Primary, kShift);
    EXPECT_EQ(Context.FloatingPos(), (TPoint{8, 4}));
    EXPECT_EQ(ShownRows()[4].substr(8, 3), "876");

    // Moving the pivot keeps the turned content in place for the next step.
    Click(Rotate, 2, 2, TPointerButton::Primary, kCtrl);
    EXPECT_EQ(LastStatus(), "Fulcro 2,5, 2,5");
    Click(Rotate, 12, 12); // a press without movement renders the same content again
    EXPECT_EQ(Context.FloatingPos(), (TPoint{8, 4}));
    EXPECT_EQ(ShownRows()[4].substr(8, 3), "876");
    Rotate.Cancel();
}

TEST_F(PivotToolTest, DraggingThePivot)
{
    TDecimalSeparatorScope separator(".");
    Click(Rotate, 0, 0);
    Drag(Rotate, {{5, 5}, {8, 6}, {9, 6}}); // pressed on the pivot
    EXPECT_EQ(Pivot(), (TPoint{19, 13}));
    EXPECT_EQ(LastStatus(), "Fulcro 9.5, 6.5");
    EXPECT_EQ(Block(), (std::vector<std::string>{"123", "4.5", "678"}));

    // The pivot snaps to a guide within reach.
    TGridSettings grids = Doc().Grids();
    grids.Guides = {TGuide::Create(true, 12)};
    Doc().SetGrids(grids);
    Context.SetGuideSnap(true);
    Context.SetGuideSnapDistance(1);
    Click(Rotate, 11, 9, TPointerButton::Primary, kCtrl);
    EXPECT_EQ(Pivot(), (TPoint{24, 19}));
    EXPECT_EQ(LastStatus(), "Fulcro 12, 9.5");
    Rotate.Cancel();
}

TEST_F(PivotToolTest, AnchorsReferToTheLiftedBox)
{
    Select({4, 4, 8, 6});
    Drag(Rotate, {{15, 5}, {6, 15}}, TPointerButton::Primary, kShift); // 90 degrees
    EXPECT_EQ(Pivot(), (TPoint{12, 10}));
    Rotate.GetOptions()[0]->SetValue(3); // "In alto a destra"
    EXPECT_EQ(Pivot(), (TPoint{16, 8}));
    EXPECT_EQ(Context.PivotAnchor(), 3);
    // The other pivot tools show the shared anchor once synchronised, without acting on it.
    SkewH.SyncOptions();
    EXPECT_EQ(SkewH.GetOptions()[0]->Value(), 3);
    Context.SetPivotAnchor(6);
    Rotate.SyncOptions();
    EXPECT_EQ(Rotate.GetOptions()[0]->Value(), 6);
    EXPECT_EQ(Pivot(), (TPoint{16, 8}));
    Rotate.Cancel();

    // A new transform starts at the stored anchor.
    Click(SkewV, 0, 0);
    EXPECT_EQ(Pivot(), (TPoint{8, 12}));
    SkewV.Cancel();
}

TEST_F(PivotToolTest, PasteIsCommittedBeforeTheLift)
{
    auto content = TPixelBuffer::Create(1, 1);
    content->SetPixel(0, 0, 9);
    auto mask = TPixelBuffer::Create(1, 1);
    mask->Clear(1);
    // The pasted pixel stays selected, so the lift that follows takes it.
    ASSERT_TRUE(Context.BeginFloating(std::move(content), std::move(mask), {0, 0}, nullptr, true, "Incolla"));
    Click(SkewH, 1, 1);
    EXPECT_EQ(History.UndoDescription(), "Incolla");
    EXPECT_EQ(Rows()[0][0], '9');
    EXPECT_TRUE(Context.IsFloating());
    EXPECT_EQ(Context.FloatingPos(), (TPoint{0, 0}));
    EXPECT_EQ(Context.FloatingContent()->GetPixel(0, 0), 9);
    SkewH.Cancel();
    EXPECT_EQ(UndoAll(), 1);
}

TEST_F(PivotToolTest, CancelRestoresPixelsAndSelection)
{
    Drag(Rotate, {{8, 5}, {5, 8}}, TPointerButton::Primary, kShift);
    Rotate.Cancel();
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_FALSE(Context.PivotShown());
    EXPECT_EQ(Block(), (std::vector<std::string>{"123", "4.5", "678"}));
    EXPECT_EQ(Document->Selection().Bounds(), (TRect{4, 4, 7, 7}));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(Rotate.KeyDown(ToolKeys::Escape, {})) << "nothing open any more";
}

TEST_F(PivotToolTest, FloatEndedElsewhereEndsTheTransform)
{
    Click(Rotate, 0, 0);
    Context.CancelEdit(); // undo or another tool
    EXPECT_FALSE(Rotate.KeyDown(ToolKeys::Enter, {}));
    Drag(Rotate, {{8, 5}, {5, 8}}, TPointerButton::Primary, kShift);
    EXPECT_TRUE(Context.IsFloating()) << "a new lift";
    EXPECT_EQ(Block(), (std::vector<std::string>{"641", "7.2", "853"}));
    Rotate.Cancel();
}

TEST_F(PivotToolTest, SkewFollowsTheGrabbedRow)
{
    TDecimalSeparatorScope separator(",");
    MakeDocument(24, 16);
    SetRows({"", "", "", "", "....1111", "....2222", "....3333", "....4444"});
    Select({4, 4, 8, 8});
    // The pivot line lies between rows 5 and 6; row 5 is on it, so half the height is the lever.
    Drag(SkewH, {{9, 5}, {12, 5}});
    EXPECT_EQ(LastStatus(), "Inclinazione 1,5 · Invio conferma, Esc annulla");
    // Row 7 sits 1.5 pixels below the line: dragging it by 3 pixels more gives a factor of 3.5.
    Drag(SkewH, {{9, 7}, {12, 7}});
    EXPECT_EQ(LastStatus(), "Inclinazione 3,5 · Invio conferma, Esc annulla");
    Drag(SkewH, {{9, 7}, {33, 7}});
    EXPECT_EQ(LastStatus(), "Inclinazione 8:1 · Invio conferma, Esc annulla") << "factors stop at 8";
    Drag(SkewH, {{9, 7}, {-27, 7}});
    EXPECT_EQ(LastStatus(), "Inclinazione \xE2\x88\x92" "8:1 · Invio conferma, Esc annulla");
    Drag(SkewH, {{9, 7}, {9, 7}}, TPointerButton::Primary, kShift);
    EXPECT_EQ(LastStatus(), "Inclinazione \xE2\x88\x92" "2:1 · Invio conferma, Esc annulla");
    SkewH.Cancel();

    // Shift snaps to the slopes; -0.5 shows as -1:2.
    Drag(SkewH, {{5, 7}, {5, 7}});
    Drag(SkewH, {{5, 4}, {6, 4}}, TPointerButton::Primary, kShift); // row 4: 1.5 above, factor -2/3
    EXPECT_EQ(LastStatus(), "Inclinazione \xE2\x88\x92" "1:2 · Invio conferma, Esc annulla");
    EXPECT_TRUE(SkewH.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(History.UndoDescription(), "Inclina di \xE2\x88\x92" "1:2");
    EXPECT_EQ(UndoAll(), 1);
}

TEST_F(PivotToolTest, TransformsTooLargeToShowRollBackToTheLastShown)
{
    // 64 x 600 sheared by 8 would be 4864 pixels wide: the drag raises the size error, the
    // factor goes back to the one shown, and Enter commits what is shown under that name.
    MakeDocument(64, 600);
    Cel().SetPixel(5, 599, 3);
    SkewH.PointerDown(At(10, 599));  // 299.5 pixels below the pivot line
    SkewH.PointerMove(At(110, 599));
    const auto shown = ShownRows();
    EXPECT_THROW(SkewH.PointerMove(At(10 + 2396, 599)), ESpriteError);
    EXPECT_EQ(ShownRows(), shown);
    EXPECT_TRUE(SkewH.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(History.UndoDescription(), "Inclina di 0.33");
    EXPECT_EQ(Rows(), shown);

    // 4096 x 8 fits turned by 90 degrees, not by a tenth of a degree (4098 pixels wide).
    MakeDocument(4096, 8);
    Cel().SetPixel(7, 2, 3);
    Rotate.PointerDown(At(4000, 4));
    Rotate.PointerMove(At(2048, 2000, TPointerButton::Primary, kShift));
    EXPECT_EQ(LastStatus(), "Rotazione 90° · Invio conferma, Esc annulla");
    EXPECT_THROW(Rotate.PointerMove(At(4000, 7)), ESpriteError);
    EXPECT_TRUE(Rotate.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(History.UndoDescription(), "Ruota di 90°");
}

TEST_F(PivotToolTest, SkewMovesRowsAndColumns)
{
    MakeDocument(16, 16);
    SetRows({"", "", "", "", "....12", "....34"});
    Select({4, 4, 6, 6});
    // Pivot line at y = 5 (between the rows); row 5 lies 0.5 below it: |grab| < 1, lever 1.
    Drag(SkewH, {{9, 5}, {10, 5}});
    EXPECT_EQ(LastStatus(), "Inclinazione 1:1 · Invio conferma, Esc annulla");
    EXPECT_EQ(ShownRows()[4], "....12..........");
    EXPECT_EQ(ShownRows()[5], ".....34.........");
    EXPECT_TRUE(SkewH.KeyDown(ToolKeys::Enter, {}));
    EXPECT_EQ(Rows()[5], ".....34.........");
    EXPECT_EQ(Document->Selection().Count(), 4);
    EXPECT_TRUE(Document->Selection().Contains(6, 5)) << "the selection follows the sheared shape";
    EXPECT_EQ(History.UndoDescription(), "Inclina di 1:1");

    Select({4, 4, 7, 6});
    Drag(SkewV, {{6, 9}, {6, 10}});
    EXPECT_EQ(LastStatus(), "Inclinazione 1:1 · Invio conferma, Esc annulla");
    // Columns 4..6 around the pivot line x = 5.5 move by -1, 0 and 1.
    EXPECT_EQ(ShownRows()[3].substr(4, 3), "1..");
    EXPECT_EQ(ShownRows()[4].substr(4, 3), ".2.");
    EXPECT_EQ(ShownRows()[5].substr(4, 3), ".3.");
    EXPECT_EQ(ShownRows()[6].substr(4, 3), "..4");
    SkewV.Cancel();
    EXPECT_EQ(UndoAll(), 1);
}

TEST_F(PivotToolTest, MovingThePivotLineKeepsTheShearedRows)
{
    MakeDocument(24, 16);
    SetRows({"", "", "", "", "....1111", "....2222", "....3333", "....4444"});
    Select({4, 4, 8, 8});
    Drag(SkewH, {{5, 7}, {8, 7}}); // factor 2
    const auto sheared = ShownRows();
    const TPoint pos = Context.FloatingPos();
    Click(SkewH, 1, 4, TPointerButton::Primary, kCtrl); // pivot line through the centre of row 4
    EXPECT_EQ(Pivot(), (TPoint{3, 9}));
    Click(SkewH, 20, 12); // re-renders with the same factor about the new line
    EXPECT_EQ(ShownRows(), sheared);
    EXPECT_EQ(Context.FloatingPos(), pos);
    SkewH.Cancel();
}

TEST(PivotTransformRoutines, SnapToParity)
{
    const struct {
        double x;
        int32_t n;
        int32_t expected;
    } cases[] = {{11, 3, 11}, {10, 3, 11}, {10.4, 4, 10}, {11, 4, 12}, {-1, 2, 0}, {-1.2, 1, -1}, {-2, -3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(SnapToParity(c.x, c.n), c.expected);
    }
}

TEST(PivotTransformRoutines, NearestSkewStep)
{
    const struct {
        double f;
        double expected;
    } cases[] = {{1.5, 1},     {-1.5, -2}, {0.2, 0},    {0.25, 0},   {0.3, 0.5}, {7, 2},
                 {-0.7, -0.5}, {-0.75, -1}, {-0.5, -0.5}, {0.75, 0.5}, {-8, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(NearestSkewStep(c.f), c.expected);
    }
}

TEST(PivotTransformRoutines, SkewRatioAndHalfPixelTexts)
{
    const struct {
        double f;
        const char* expected;
    } cases[] = {{2, "2:1"},     {0.5, "1:2"},   {-1, "\xE2\x88\x92" "1:1"}, {1.5, "1.5"},  {0.3, "0.3"},
                 {0, "0"},       {1e-10, "0"},   {-0.5, "\xE2\x88\x92" "1:2"}, {0.125, "1:8"}, {0.25, "1:4"},
                 {2.75, "2.75"}, {0.333, "0.33"}, {-2.5, "\xE2\x88\x92" "2.5"}, {8, "8:1"}};
    {
        TDecimalSeparatorScope point(".");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.f);
            EXPECT_EQ(SkewRatioText(c.f), c.expected);
        }
        EXPECT_EQ(HalfPixelText(25), "12.5");
    }
    TDecimalSeparatorScope comma(",");
    EXPECT_EQ(HalfPixelText(24), "12");
    EXPECT_EQ(HalfPixelText(-1), "-0,5");
    EXPECT_EQ(HalfPixelText(0), "0");
    EXPECT_EQ(SkewRatioText(1.5), "1,5");
    EXPECT_EQ(HalfPixelText(25), "12,5");
}

} // namespace
} // namespace qm::test
