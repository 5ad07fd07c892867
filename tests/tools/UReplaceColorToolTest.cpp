// Replace colour over a layer, a frame or every frame, as one undo step.

#include "tools/UReplaceColorTool.h"

#include "ToolTestFixture.h"
#include "model/UCelPatchCommand.h"

namespace qm::test {
namespace {

class ReplaceColorTest : public TToolTest {
protected:
    // Builds a 4×2 document with two layers and two frames; both frames get the same pixels, so a
    // change to frame 1 shows whether the scope reached it.
    ReplaceColorTest()
    {
        MakeDocument(4, 2);
        Doc().AddLayer("B", -1);
        Doc().AddFrame(-1, 100);
        Context.SetLayerIndex(0);
        Context.SetFrameIndex(0);
        for (int32_t frame = 0; frame < 2; ++frame) {
            // Layer 0 has index 3 at (0,0) and (2,0) and index 5 at (2,1).
            SetRows({"3.3.", "..5."}, 0, frame);
            // Layer 1 has index 3 at (1,0) and (2,0), so a click on index 3 in layer 0 tests
            // whether layer 1 is touched.
            SetRows({".33.", "...."}, 1, frame);
        }
    }
    // Option 0 is the scope: 0 layer, 1 frame, 2 all frames, in the order of its choices.
    void SetScope(int32_t AValue) { Replace.GetOptions()[0]->SetValue(AValue); }

    TReplaceColorTool Replace{Context};
};

TEST_F(ReplaceColorTest, DescribesItself)
{
    EXPECT_EQ(Replace.GetId(), "replace");
    EXPECT_EQ(Replace.GetName(), "Sostituisci colore");
    ASSERT_EQ(Replace.GetOptions().size(), 1u);
    EXPECT_EQ(Replace.GetOptions()[0]->Id(), "scope");
    EXPECT_EQ(Replace.GetOptions()[0]->Choices(), (std::vector<std::string>{"Livello", "Frame", "Tutti i frame"}));
    EXPECT_TRUE(Replace.GetKeyHints().empty());
}

TEST_F(ReplaceColorTest, ReplacesTheClickedIndexWithinTheScope)
{
    const struct {
        const char* name;
        int32_t scope;
        std::vector<std::string> layer0frame0, layer1frame0, layer0frame1;
    } cases[] = {
        {"layer", 0, {"1.1.", "..5."}, {".33.", "...."}, {"3.3.", "..5."}},
        {"frame", 1, {"1.1.", "..5."}, {".11.", "...."}, {"3.3.", "..5."}},
        {"all frames", 2, {"1.1.", "..5."}, {".11.", "...."}, {"1.1.", "..5."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetScope(c.scope);
        // (2,0) holds index 3 on the active layer, which the click replaces with the Primary
        // colour, index 1 in the results.
        Click(Replace, 2, 0);
        EXPECT_EQ(Rows(0, 0), c.layer0frame0);
        EXPECT_EQ(Rows(1, 0), c.layer1frame0);
        EXPECT_EQ(Rows(0, 1), c.layer0frame1);
        EXPECT_EQ(History.UndoDescription(), "Sostituisci colore");
        // Whatever the scope, all the changed cels undo as one step, so the next case starts from
        // the original pixels.
        EXPECT_EQ(UndoAll(), 1);
        EXPECT_EQ(Rows(1, 0), (std::vector<std::string>{".33.", "...."}));
        EXPECT_EQ(Rows(0, 1), (std::vector<std::string>{"3.3.", "..5."}));
    }
}

TEST_F(ReplaceColorTest, TransparentAndEraseWork)
{
    // (1,0) is transparent, so every index-0 pixel of the layer becomes 2, leaving the 3s and the
    // 5 in place.
    Click(Replace, 1, 0, TPointerButton::Secondary);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"3232", "2252"})) << "index 0 is replaced like any other";
    Context.SetPrimaryIndex(0);
    // With index 0 as the Primary colour, the 3s at (0,0) and (2,0) are cleared, which is how the
    // tool erases.
    Click(Replace, 0, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{".2.2", "2252"}));
    // Each of the two clicks made its own step.
    EXPECT_EQ(UndoAll(), 2);
}

TEST_F(ReplaceColorTest, ClicksThatReplaceNothingLeaveNoStep)
{
    Context.SetPrimaryIndex(3);
    Click(Replace, 0, 0);
    // Replacing an index with itself changes nothing, so no step is recorded.
    EXPECT_FALSE(History.CanUndo()) << "the clicked index is the button's colour";
    // x 4 lies just past the 4-pixel width and y −1 above the top, so both clicks miss the cel.
    Click(Replace, 4, 0);
    Click(Replace, 0, -1);
    EXPECT_FALSE(History.CanUndo());

    SetScope(1);
    Context.SetPrimaryIndex(1);
    Context.SetLayerIndex(1);
    Doc().GetLayer(0).SetVisible(false);
    Click(Replace, 3, 0);  // index 0 of layer 1; layer 0 hidden and skipped
    // Every index-0 pixel of layer 1 became 1, while the identical zeros of the hidden layer 0
    // stayed.
    EXPECT_EQ(Rows(1, 0), (std::vector<std::string>{"1331", "1111"}));
    EXPECT_EQ(Rows(0, 0), (std::vector<std::string>{"3.3.", "..5."}));
}

TEST_F(ReplaceColorTest, TheFrameScopeSkipsLayersThatCannotBeEdited)
{
    SetScope(1);
    const struct {
        const char* name;
        void (*setup)(TSpriteLayer&);
    } cases[] = {
        {"hidden", [](TSpriteLayer& L) { L.SetVisible(false); }},
        {"locked", [](TSpriteLayer& L) { L.SetLocked(true); }},
        {"reference", [](TSpriteLayer& L) { L.SetKind(TLayerKind::Reference); }},
        {"normals", [](TSpriteLayer& L) { L.SetKind(TLayerKind::Normals); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSpriteLayer& layer = Doc().GetLayer(1);
        c.setup(layer);
        Click(Replace, 2, 0);
        // Layer 0 changes but layer 1 keeps its 3s, so the frame scope skipped it although it
        // holds the clicked index.
        EXPECT_EQ(Rows(0, 0), (std::vector<std::string>{"1.1.", "..5."}));
        EXPECT_EQ(Rows(1, 0), (std::vector<std::string>{".33.", "...."}));
        EXPECT_EQ(UndoAll(), 1);
        // Every flag the cases set is reset, so each case starts from an editable layer 1.
        layer.SetVisible(true);
        layer.SetLocked(false);
        layer.SetKind(TLayerKind::Normal);
    }
}

TEST_F(ReplaceColorTest, RefusesNormalsAndLockedActiveLayers)
{
    Doc().GetLayer(0).SetLocked(true);
    Click(Replace, 0, 0);
    EXPECT_EQ(LastStatus(), "Il livello attivo è nascosto o bloccato");
    SetScope(2);
    // With all frames in scope, the click is not refused: the locked active layer is skipped and
    // layer 1 is still patched.
    Click(Replace, 0, 0);
    EXPECT_EQ(Rows(0, 0), (std::vector<std::string>{"3.3.", "..5."})) << "the locked layer is skipped";
    EXPECT_EQ(Rows(1, 0), (std::vector<std::string>{".11.", "...."}));
    UndoAll();

    Doc().GetLayer(0).SetLocked(false);
    Doc().GetLayer(0).SetKind(TLayerKind::Normals);
    for (int32_t scope = 0; scope < 3; ++scope) {
        SetScope(scope);
        // Clearing the events makes LastStatus come from this click alone, so each scope must
        // produce the message itself.
        Events.clear();
        Click(Replace, 0, 0);
        EXPECT_EQ(LastStatus(), "Questo strumento usa la palette: non vale sul livello di normali");
    }
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(ReplaceColorTest, LinkedCelsArePatchedOncePerFrameAndUndoneTogether)
{
    // After linking, Cel(0,0) and Cel(0,1) are the same object, as the address comparison below
    // checks, so patching it once per frame is enough.
    Doc().LinkCels(0, {1}, 0);
    SetScope(2);
    Click(Replace, 0, 0);
    EXPECT_EQ(Rows(0, 0), (std::vector<std::string>{"1.1.", "..5."}));
    EXPECT_EQ(&Cel(0, 0), &Cel(0, 1));
    EXPECT_EQ(UndoAll(), 1);
    // Undo restores frame 1 as well, through the shared cel.
    EXPECT_EQ(Rows(0, 1), (std::vector<std::string>{"3.3.", "..5."}));
}

TEST_F(ReplaceColorTest, ReplaceInCelPatchesTheBoundingRectangleOnly)
{
    // Index 7 is not present, so there is nothing to patch and no command is returned.
    EXPECT_EQ(ReplaceInCel(Context, 0, 0, 7, 1, "x"), nullptr);
    auto patch = ReplaceInCel(Context, 0, 0, 3, 4, "x");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->Description(), "x");
    const auto* cels = dynamic_cast<const TCelPatchCommand*>(patch.get());
    ASSERT_NE(cels, nullptr);
    // The only 3s in the cel are at (0,0) and (2,0), so the patch covers the one-row rectangle
    // from x 0 to 2: "3.3" before, "4.4" after.
    EXPECT_EQ(cels->Origin(), (TPoint{0, 0}));
    EXPECT_EQ(RowsOf(cels->Before()), (std::vector<std::string>{"3.3"}));
    EXPECT_EQ(RowsOf(cels->After()), (std::vector<std::string>{"4.4"}));
    // Building the command leaves the cel unchanged; only executing it through History applies the
    // patch.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"3.3.", "..5."})) << "not executed";
    History.Execute(std::move(patch));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"4.4.", "..5."}));
}

} // namespace
} // namespace qm::test
