// The eraser: index 0 through the freehand brush, and the refusals of layers that cannot be
// painted.

#include "tools/UEraserTool.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

class EraserTest : public TToolTest {
protected:
    TEraserTool Eraser{Context};
};

TEST_F(EraserTest, ErasesWithTheBrushAsOneStep)
{
    EXPECT_EQ(Eraser.GetId(), "eraser");
    EXPECT_EQ(Eraser.GetName(), "Gomma");
    ASSERT_EQ(Eraser.GetOptions().size(), 2u);
    EXPECT_EQ(Eraser.GetOptions()[0]->Id(), "size");
    EXPECT_EQ(Eraser.GetOptions()[1]->Id(), "shape");

    // Size 3 at x 1 covers columns 0 to 2, and at x 2 covers columns 1 to 3. The drag therefore
    // clears columns 0 to 3 in all three rows and leaves only column 4.
    MakeDocument(5, 3);
    SetRows({"12345", "12345", "12345"});
    Eraser.GetOptions()[0]->SetValue(3);
    // The secondary button still erases to index 0 rather than painting a colour.
    Drag(Eraser, {{1, 1}, {2, 1}}, TPointerButton::Secondary);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"....5", "....5", "....5"}));
    EXPECT_EQ(History.UndoDescription(), "Gomma");
    // The whole stroke undoes in one step.
    History.Undo();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"12345", "12345", "12345"}));
}

TEST_F(EraserTest, RefusedLayersOnlyShowTheContextsStatusText)
{
    const struct {
        const char* name;
        TLayerKind kind;
        bool visible;
        bool locked;
        const char* status;
    } cases[] = {
        {"reference", TLayerKind::Reference, true, false, "Livello di riferimento: scegli un altro livello per disegnare"},
        {"hidden", TLayerKind::Normal, false, false, "Il livello «Sfondo» è nascosto: mostralo per disegnarci"},
        {"locked", TLayerKind::Normal, true, true, "Il livello «Sfondo» è bloccato: sbloccalo per disegnarci"},
    };
    // Each case refuses the stroke before any edit opens: no undo step is recorded, the row stays
    // as set, and the status names the layer by the name set here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDocument(4, 4);
        SetRows({"1111"});
        TSpriteLayer& layer = Doc().GetLayer(0);
        layer.SetName("Sfondo");
        layer.SetKind(c.kind);
        layer.SetVisible(c.visible);
        layer.SetLocked(c.locked);
        Drag(Eraser, {{0, 0}, {3, 0}});
        EXPECT_EQ(LastStatus(), c.status);
        EXPECT_FALSE(Context.IsEditing());
        EXPECT_FALSE(History.CanUndo());
        EXPECT_EQ(Rows()[0], "1111");
    }
}

} // namespace
} // namespace qm::test
