// The shade brush: moves pixels along their palette ramp, from their state before the stroke.

#include "tools/UShadeTool.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

// Each test works on a 6 by 1 row; the ramp group holds indices 1 to 5 in order, and pixels
// outside it, like 7 and '.', are left alone.
class ShadeTest : public TToolTest {
protected:
    ShadeTest()
    {
        MakeDocument(6, 1);
        Doc().Palette().AddGroup("rampa", {1, 2, 3, 4, 5});
    }
    void SetOption(const std::string& AId, int32_t AValue) { TToolTest::SetOption(Shade, AId, AValue); }

    TShadeTool Shade{Context};
};

TEST_F(ShadeTest, DescribesItself)
{
    EXPECT_EQ(Shade.GetId(), "shade");
    EXPECT_EQ(Shade.GetName(), "Scurisci e schiarisci");
    EXPECT_EQ(OptionIds(Shade), (std::vector<std::string>{"size", "shape", "direction", "steps"}));
    EXPECT_EQ(Shade.GetOptions()[2]->Choices(), (std::vector<std::string>{"Scurisci", "Schiarisci"}));
    EXPECT_EQ(Shade.GetOptions()[3]->MinValue(), 1);
    EXPECT_EQ(Shade.GetOptions()[3]->MaxValue(), 16);
    ASSERT_EQ(Shade.GetKeyHints().size(), 1u);
    EXPECT_EQ(Shade.GetKeyHints()[0].Keys, "Maiusc");
}

TEST_F(ShadeTest, ShiftsAlongTheRampAndClampsAtItsEnds)
{
    // Starting from 2.7345, darkening by 2 maps 2, 3, 4, 5 to 1, 1, 2, 3, the 2 clamping at the
    // ramp's first index, and lightening by 1 maps them to 3, 4, 5, 5. The secondary button
    // reverses the chosen direction.
    const struct {
        const char* name;
        int32_t direction;
        int32_t steps;
        TPointerButton button;
        const char* expected;
    } cases[] = {
        {"darken two places clamps at the first", 0, 2, TPointerButton::Primary, "1.7123"},
        {"the secondary button lightens", 0, 2, TPointerButton::Secondary, "4.7555"},
        {"lighten one place", 1, 1, TPointerButton::Primary, "3.7455"},
        {"lighten with the secondary button darkens", 1, 1, TPointerButton::Secondary, "1.7234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRows({"2.7345"});
        SetOption("direction", c.direction);
        SetOption("steps", c.steps);
        Drag(Shade, {{0, 0}, {5, 0}, {0, 0}}, c.button);
        EXPECT_EQ(Rows()[0], c.expected) << "going back over the pixels shades them no further";
        EXPECT_EQ(History.UndoDescription(), "Scurisci e schiarisci");
        // The whole stroke, the pass back included, is a single undo step.
        EXPECT_EQ(UndoAll(), 1);
        EXPECT_EQ(Rows()[0], "2.7345");
    }
}

TEST_F(ShadeTest, MirroredPositionsTakeTheIndexOfThePixelUnderTheBrush)
{
    SetRows({"3....1"});
    Context.SetSymmetry(TSymmetryMode::Vertical);
    // The click darkens the 3 at x 0 to 2, and the mirrored x 5 gets that same 2 although it held
    // 1.
    Click(Shade, 0, 0);
    EXPECT_EQ(Rows()[0], "2....2");
}

TEST_F(ShadeTest, RefusesNormalsAndUneditableLayers)
{
    // Only the first pixel is set; the other five read as '.'. A normals layer is refused with a
    // status message and no edit, and a hidden layer is refused too, leaving no step and the row
    // unchanged.
    SetRows({"3"});
    Doc().GetLayer(0).SetKind(TLayerKind::Normals);
    Click(Shade, 0, 0);
    EXPECT_EQ(LastStatus(), "Questo strumento usa la palette: non vale sul livello di normali");
    EXPECT_FALSE(Context.IsEditing());

    Doc().GetLayer(0).SetKind(TLayerKind::Normal);
    Doc().GetLayer(0).SetVisible(false);
    Click(Shade, 0, 0);
    EXPECT_NE(LastStatus().find("nascosto"), std::string::npos);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(Rows()[0], "3.....");
}

} // namespace
} // namespace qm::test
