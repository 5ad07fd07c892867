#include <gtest/gtest.h>

#include "IsoToolFixture.h"
#include "tools/UIsoMoveTool.h"

using namespace qm;
using namespace qm::test;

namespace {

class IsoMoveTool : public TIsoToolFixture {
protected:
    // One opaque pixel at X, Y relative to the origin; nothing selected, so a lift takes the
    // whole cel.
    IsoMoveTool() { Cel().SetPixel(OX + 5, OY + 40, 5); }
    // Where the pixel is now, relative to where it started.
    TPoint PixelOffset()
    {
        for (int32_t y = 0; y < Cel().Height(); ++y)
            for (int32_t x = 0; x < Cel().Width(); ++x)
                if (Cel().GetPixel(x, y) == 5) return {x - OX - 5, y - OY - 40};
        return {9999, 9999};
    }
};

} // namespace

TEST_F(IsoMoveTool, ArrowKeysMoveByGridSteps)
{
    TIsoMoveTool tool(Context);
    EXPECT_FALSE(tool.GetWritesPixels());
    ASSERT_EQ(tool.GetKeyHints().size(), 1u);
    EXPECT_EQ(tool.GetKeyHints()[0].Keys, "Maiusc+frecce");
    EXPECT_EQ(tool.GetOptions()[0]->Id(), "step");
    const TToolModifiers shift{TToolModifier::Shift};
    const struct {
        uint16_t key;
        TToolModifiers modifiers;
        TPoint offset;
    } cases[] = {
        {ToolKeys::Left, {}, {-16, -8}}, {ToolKeys::Right, {}, {16, 8}}, {ToolKeys::Up, {}, {16, -8}},
        {ToolKeys::Down, {}, {-16, 8}},  {ToolKeys::Up, shift, {0, -16}}, {ToolKeys::Down, shift, {0, 16}},
    };
    for (int32_t step : {1, 2}) {
        tool.GetOptions()[0]->SetValue(step);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "step " << step << " key " << c.key);
            EXPECT_TRUE(tool.KeyDown(c.key, c.modifiers));
            EXPECT_FALSE(Context.IsFloating());
            EXPECT_EQ(PixelOffset(), (TPoint{step * c.offset.X, step * c.offset.Y}));
            ASSERT_TRUE(History.CanUndo());
            EXPECT_EQ(History.UndoDescription(), "Sposta isometrico");
            History.Undo();
            EXPECT_FALSE(History.CanUndo());
            EXPECT_EQ(PixelOffset(), (TPoint{0, 0}));
        }
    }
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Enter, {}));
}

TEST_F(IsoMoveTool, DragsMoveByWholeCellsAlongTheGround)
{
    TIsoMoveTool tool(Context);
    // Less than half a cell along gx: nothing moves, and nothing changes on release.
    tool.PointerDown(Ptr(0, 20));
    EXPECT_TRUE(Context.IsFloating());
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Left, {})) << "keys wait for the drag to end";
    tool.PointerMove(Ptr(6, 23));
    EXPECT_EQ(Context.FloatingPos(), (TPoint{0, 0}));
    tool.PointerUp(Ptr(6, 23));
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_FALSE(History.CanUndo());

    // 1.4 cells along gx: one cell; the screen's vertical part of a drag moves nothing alone.
    IsoDrag(tool, {{0, 20}, {11, 25}, {22, 31}});
    EXPECT_EQ(PixelOffset(), (TPoint{16, 8}));
    EXPECT_EQ(History.UndoDescription(), "Sposta isometrico");
    History.Undo();
    EXPECT_FALSE(History.CanUndo());
    IsoDrag(tool, {{0, 20}, {0, 36}});  // one cell down on screen: +gx and +gy together
    EXPECT_EQ(PixelOffset(), (TPoint{0, 16}));
}

TEST_F(IsoMoveTool, EscapeAndRefusals)
{
    TIsoMoveTool tool(Context);
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Escape, {}));
    tool.PointerDown(Ptr(0, 20));
    tool.PointerMove(Ptr(32, 36));
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_FALSE(Context.IsEditing());
    tool.PointerUp(Ptr(32, 36));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(PixelOffset(), (TPoint{0, 0}));

    // Content that already floats is moved and committed the same way.
    ASSERT_TRUE(Context.BeginLift(false, "Incolla"));
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Escape, {})) << "floating content is dropped";
    EXPECT_FALSE(Context.IsFloating());

    SetIso(false);
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Left, {}));
    tool.PointerDown(Ptr(0, 20));
    EXPECT_EQ(LastStatus(), "Gli strumenti isometrici funzionano con la modalità isometrica attiva (menu Vista)");
    EXPECT_FALSE(Context.IsFloating());

    SetIso(true);
    Document->GetLayer(0).SetLocked(true);
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Left, {})) << "a refused lift still uses the key";
    EXPECT_FALSE(History.CanUndo());
}
