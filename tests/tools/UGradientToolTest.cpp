// The dithered gradient: linear and radial blends over the whole cel, re-rendered per move.

#include "tools/UGradientTool.h"

#include <algorithm>
#include <cmath>

#include "ToolTestFixture.h"
#include "model/ULocalization.h"

namespace qm::test {
namespace {

// Fixture with a 14 × 5 document. The Gradient member is built in the member initialisers, which
// run before MakeDocument in the constructor body. So the tool exists before any document does.
// SetOption forwards to the base fixture with this tool as the target.
class GradientTest : public TToolTest {
protected:
    GradientTest() { MakeDocument(14, 5); }
    void SetOption(const std::string& AId, int32_t AValue) { TToolTest::SetOption(Gradient, AId, AValue); }

    TGradientTool Gradient{Context};
};

TEST_F(GradientTest, DescribesItself)
{
    EXPECT_EQ(Gradient.GetId(), "gradient");
    EXPECT_EQ(Gradient.GetName(), "Gradiente a dithering");
    ASSERT_EQ(Gradient.GetOptions().size(), 2u);
    EXPECT_EQ(Gradient.GetOptions()[0]->Id(), "shape");
    EXPECT_EQ(Gradient.GetOptions()[0]->Choices(), (std::vector<std::string>{"Lineare", "Radiale"}));
    EXPECT_EQ(Gradient.GetOptions()[1]->Id(), "matrix");
    EXPECT_EQ(Gradient.GetOptions()[1]->Choices(), (std::vector<std::string>{"Bayer 2×2", "Bayer 4×4", "Bayer 8×8"}));
    // The matrix option defaults to index 1, which is "Bayer 4×4" in the choice list above.
    EXPECT_EQ(Gradient.GetOptions()[1]->Value(), 1);
    EXPECT_TRUE(Gradient.GetKeyHints().empty());
    EXPECT_FALSE(Gradient.GetSnapsToGuides());
}

TEST_F(GradientTest, AClickFillsTheLayerOrTheSelectionWithTheButtonsColour)
{
    // A press and release without movement gives no gradient, only a flat fill in the pressing
    // button's colour. Here that is the secondary colour, '2', on all 5 rows of 14 columns.
    Click(Gradient, 3, 3, TPointerButton::Secondary);
    EXPECT_EQ(Rows(), (std::vector<std::string>(5, "22222222222222")));
    EXPECT_EQ(History.UndoDescription(), "Gradiente a dithering");

    // The selection rectangle {1, 0, 3, 1} fills only columns 1 and 2 of row 0. The rectangle
    // therefore keeps its left and top edges and excludes its right and bottom ones.
    MakeDocument(4, 2);
    Select({1, 0, 3, 1});
    Click(Gradient, 0, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{".11.", "...."}));
}

TEST_F(GradientTest, ALinearDragRunsFromOneColourToTheOther)
{
    // Column 0, at the press, keeps the first colour. Columns 10..13, from the release point on,
    // are pure second colour.
    Drag(Gradient, {{0, 0}, {6, 3}, {10, 0}});
    // Columns 1..3 lie near the start, 7..9 near the end of the drag.
    int32_t nearStart = 0, nearEnd = 0;
    for (const auto& row : Rows()) {
        EXPECT_EQ(row[0], '1');
        EXPECT_EQ(row.substr(10), "2222");
        nearStart += static_cast<int32_t>(std::count(row.begin() + 1, row.begin() + 4, '2'));
        nearEnd += static_cast<int32_t>(std::count(row.begin() + 7, row.begin() + 10, '2'));
    }
    EXPECT_GT(nearStart, 0);
    EXPECT_LT(nearStart, nearEnd) << "the other colour grows along the drag";
    // 15 is 3 columns × 5 rows, so some pixel near the end must still show the first colour.
    EXPECT_LT(nearEnd, 15);
    // Every re-render during the drag belongs to one undo step, and undoing it leaves the blank
    // cel.
    EXPECT_EQ(UndoAll(), 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>(5, "..............")));
}

TEST_F(GradientTest, ARadialDragReachesTheOtherColourAtItsRadius)
{
    SetOption("shape", 1);
    SetOption("matrix", 2);
    // Radial shape with the 8×8 matrix, pressed with the secondary button. The centre is at (6, 2)
    // and the release at (10, 2), so the radius is 4. Every pixel at distance 4 or more must hold
    // the primary colour, 1.
    Drag(Gradient, {{6, 2}, {6, 0}, {10, 2}}, TPointerButton::Secondary);
    EXPECT_EQ(Cel().GetPixel(6, 2), 2) << "the start keeps the pressing button's colour";
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 14; ++x)
            if (std::hypot(x - 6, y - 2) >= 4) {
                EXPECT_EQ(Cel().GetPixel(x, y), 1) << x << ", " << y;
            }
}

TEST_F(GradientTest, EscapeRestoresTheCel)
{
    SetRows({"5"});
    EXPECT_FALSE(Gradient.KeyDown(ToolKeys::Escape, {}));
    Gradient.PointerDown(At(0, 0));
    Gradient.PointerMove(At(9, 0));
    // While dragging, the shown rows already carry the gradient, with '2' at the far corner. The
    // cel itself still starts with the '5' set above.
    EXPECT_EQ(ShownRows()[4][13], '2');
    EXPECT_TRUE(Gradient.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Context.IsEditing());
    // After Escape the release commits nothing, so the cel keeps its original row.
    Gradient.PointerUp(At(9, 0));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(Rows()[0], "5.............");
}

TEST_F(GradientTest, TheStepIsNamedInTheCurrentLanguage)
{
    SetLanguage("en");
    Drag(Gradient, {{0, 0}, {5, 0}});
    EXPECT_EQ(History.UndoDescription(), "Dithered gradient");
    // The undo description is looked up when queried, so it follows a later language switch.
    SetLanguage("it");
    EXPECT_EQ(History.UndoDescription(), "Gradiente a dithering") << "and in the language of a later switch";
}

TEST_F(GradientTest, RefusesANormalsLayer)
{
    // A normals layer refuses palette tools: the status explains why, and no edit or undo step is
    // left.
    Doc().GetLayer(0).SetKind(TLayerKind::Normals);
    Click(Gradient, 0, 0);
    EXPECT_EQ(LastStatus(), "Questo strumento usa la palette: non vale sul livello di normali");
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_FALSE(History.CanUndo());
}

} // namespace
} // namespace qm::test
