/*
 * Checks the panel arrangement rules. These are the default panel order, where a dragged panel
 * drops among the visible slots, and a one-step keyboard move among visible siblings. They also
 * cover the key hints that the status line shows for the current tool. The functions work on names
 * and plain numbers, so no window is needed.
 */
#include <gtest/gtest.h>

#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "model/UHistory.h"
#include "views/core/UPanelLayout.h"

using namespace qm;

TEST(PanelLayoutTest, DefaultOrderHasElevenPanels)
{
    const TPanelOrder order = DefaultPanelOrder();
    ASSERT_EQ(order.size(), 11u);
    EXPECT_EQ(order.front(), "preview");
    EXPECT_EQ(order[5], "font");
    EXPECT_EQ(order.back(), "groups");
}

TEST(PanelLayoutTest, DropBeforeTheFirstMiddleBelowThePointElseAfterTheLast)
{
    // a at 0..100, b hidden, c at 108..158 (top margin 8), d of another parent.
    const std::vector<TPanelSlot> slots = {
        {"a", 0, 100, 0, true}, {"b", 0, 0, 0, false}, {"c", 108, 50, 8, true}, {"d", 400, 40, 0, false}};
    const struct {
        double Y;
        const char* Neighbor;
        bool After;
        double Line;
    } cases[] = {
        {-20, "a", false, -5},  // above the first: 5 above its top margin
        {49, "a", false, -5},
        {50, "c", false, 95},   // at a's middle: not below it any more
        {132, "c", false, 95},
        {133, "c", true, 161},  // below the last middle: after it, 3 below
        {900, "c", true, 161},
    };
    for (const auto& c : cases) {
        const TPanelDrop drop = FindPanelDrop(slots, c.Y);
        EXPECT_EQ(drop.Neighbor, c.Neighbor) << c.Y;
        EXPECT_EQ(drop.After, c.After) << c.Y;
        EXPECT_DOUBLE_EQ(drop.LineY, c.Line) << c.Y;
    }
    // With no visible slot there is no neighbour.
    EXPECT_TRUE(FindPanelDrop({{"b", 0, 10, 0, false}}, 0).Neighbor.empty());
}

TEST(PanelLayoutTest, KeyboardMoveStaysAmongVisibleSiblings)
{
    const TPanelOrder order = {"preview", "colors", "tile", "layers", "palette", "groups"};
    const std::vector<std::string> siblings = {"layers", "palette", "groups"};  // "tile" hidden
    // Steps are counted among the visible siblings only. Palette swaps places with layers, and a
    // step down puts it after groups.
    EXPECT_EQ(MovePanelByStep(order, siblings, "palette", -1),
              (TPanelOrder{"preview", "colors", "tile", "palette", "layers", "groups"}));
    EXPECT_EQ(MovePanelByStep(order, siblings, "palette", 1),
              (TPanelOrder{"preview", "colors", "tile", "layers", "groups", "palette"}));
    // Layers is the first visible sibling, so a step up gives no order.
    EXPECT_FALSE(MovePanelByStep(order, siblings, "layers", -1)) << "the hidden panel above is no place";
    EXPECT_FALSE(MovePanelByStep(order, siblings, "groups", 1));
    EXPECT_FALSE(MovePanelByStep(order, siblings, "preview", 1)) << "not among the siblings";
}

namespace {

// A tool stub whose pixel writing and view action are chosen per test. It always offers one key
// hint of its own.
class THintTool : public TToolBase {
public:
    THintTool(TToolContext& AContext, bool AWrites, TToolViewAction AView)
        : TToolBase(AContext, "t", "t"), FWrites(AWrites), FView(AView)
    {
    }
    bool GetWritesPixels() const override { return FWrites; }
    TToolViewAction GetViewAction() const override { return FView; }
    std::vector<TToolKeyHint> GetKeyHints() const override { return {TToolKeyHint::Create("Maiusc", "linea")}; }

private:
    bool FWrites;
    TToolViewAction FView;
};

} // namespace

TEST(PanelLayoutTest, KeyHintsAddAlternateToolAndSnapInPixelMode)
{
    THistory history(1 << 20);
    TToolContext context(&history);
    THintTool pencil(context, true, TToolViewAction::None);
    THintTool hand(context, false, TToolViewAction::Pan);
    // Hints are joined by a middle dot with two spaces on each side. The pencil, which writes
    // pixels, gets the alternate-tool and no-snap hints after its own when both flags are set.
    EXPECT_EQ(KeyHintsText(StatusKeyHints(&pencil, false, true, true)),
              "Maiusc: linea  \u00B7  Alt: contagocce  \u00B7  S: senza aggancio");
    EXPECT_EQ(KeyHintsText(StatusKeyHints(&pencil, false, false, false)), "Maiusc: linea");
    EXPECT_EQ(KeyHintsText(StatusKeyHints(&pencil, true, true, true)), "Maiusc: linea") << "map mode adds nothing";
    // A tool that writes no pixels shows only its own hint.
    EXPECT_EQ(KeyHintsText(StatusKeyHints(&hand, false, true, true)), "Maiusc: linea");
    EXPECT_TRUE(KeyHintsText(StatusKeyHints(nullptr, false, true, true)).empty());
}
