// The hand and zoom tools never touch the document.

#include "tools/UViewTools.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

// The shared tool fixture supplies Context, History and Events, which the checks below read, and
// the Drag and Click helpers that feed pointer input to a tool.
class ViewToolsTest : public TToolTest {};

TEST_F(ViewToolsTest, AnswerWithTheirViewActionAndLeaveTheDocumentAlone)
{
    THandTool hand(Context);
    TZoomTool zoom(Context);
    EXPECT_EQ(hand.GetId(), "hand");
    EXPECT_EQ(hand.GetName(), "Mano");
    EXPECT_EQ(hand.GetViewAction(), TToolViewAction::Pan);
    EXPECT_EQ(zoom.GetId(), "zoom");
    EXPECT_EQ(zoom.GetName(), "Zoom");
    EXPECT_EQ(zoom.GetViewAction(), TToolViewAction::Zoom);
    // Both tools get the same drag, secondary Alt click and Escape key; neither claims the key,
    // and the checks after the loop confirm that nothing reached history, editing state or events.
    for (ITool* tool : std::initializer_list<ITool*>{&hand, &zoom}) {
        EXPECT_FALSE(tool->GetWritesPixels());
        EXPECT_TRUE(tool->GetOptions().empty());
        Drag(*tool, {{1, 1}, {4, 4}});
        Click(*tool, 2, 2, TPointerButton::Secondary, {TToolModifier::Alt});
        EXPECT_FALSE(tool->KeyDown(ToolKeys::Escape, {}));
    }
    EXPECT_TRUE(hand.GetKeyHints().empty());
    ASSERT_EQ(zoom.GetKeyHints().size(), 1u);
    EXPECT_EQ(zoom.GetKeyHints()[0].Keys, "Alt");
    EXPECT_EQ(zoom.GetKeyHints()[0].Action, "riduci");
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_TRUE(Events.empty());
}

} // namespace
} // namespace qm::test
