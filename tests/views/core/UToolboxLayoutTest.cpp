/*
 * Checks how the toolbox places tool buttons in columns and how many columns a height needs. The
 * fixture registers plain tools into an empty registry by group and optional flyout. LayoutToolbox
 * turns that registry, the flyout choices, a hidden-group mask, width, button size, top and record
 * flag into button slots and group lines. Ids maps slots back to tool ids, so whole layouts
 * compare as lists.
 */
#include <gtest/gtest.h>

#include "model/UHistory.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/core/UToolboxLayout.h"

using namespace qm;

namespace {

class TPlainTool : public TToolBase {
public:
    TPlainTool(TToolContext& AContext, const std::string& AId) : TToolBase(AContext, AId, AId) {}
};

class ToolboxLayoutTest : public ::testing::Test {
protected:
    ToolboxLayoutTest() : History(1 << 20), Context(&History), Registry(TToolRegistry::CreateEmpty()) {}
    void Add(const std::string& AId, int32_t AGroup, const std::string& AFlyout = {})
    {
        Registry->Register(std::make_shared<TPlainTool>(Context, AId), AGroup, "pencil", 0, AFlyout);
    }
    std::vector<std::string> Ids(const TToolboxGrid& AGrid) const
    {
        std::vector<std::string> ids;
        // A slot's Index is a registry index, resolved here to the tool's id.
        for (const TToolboxSlot& slot : AGrid.Buttons) ids.push_back(Registry->GetEntry(slot.Index).Tool->GetId());
        return ids;
    }
    THistory History;
    TToolContext Context;
    std::unique_ptr<TToolRegistry> Registry;
};

} // namespace

TEST_F(ToolboxLayoutTest, ColumnsFitTheWidth)
{
    EXPECT_EQ(ToolboxColumns(68, 32), 2);  // (68 + 2) / 34 = 2.06
    // Widths narrower than a button, including zero, still give one column.
    EXPECT_EQ(ToolboxColumns(30, 32), 1);
    EXPECT_EQ(ToolboxColumns(0, 32), 1);
    // The step is the button size plus 2: 82 / 38 = 2.15 and 120 / 38 = 3.15.
    EXPECT_EQ(ToolboxColumns(80, 36), 2);
    EXPECT_EQ(ToolboxColumns(118, 36), 3);
}

TEST_F(ToolboxLayoutTest, HalfFullRowPushesTheGroupLineDown)
{
    for (const char* id : {"a", "b", "c"}) Add(id, 0);
    for (const char* id : {"d", "e"}) Add(id, 1);
    Add("f", 2);
    // Groups of three, two and one tools in a width of 68 give two columns at a pitch of 34,
    // starting at x 1.
    const TToolboxGrid grid = LayoutToolbox(*Registry, {}, 0, 68, 32, 8, false);
    ASSERT_EQ(grid.Columns, 2);
    // Left edge (68 - (2 * 34 - 2)) / 2 = 1.
    ASSERT_EQ(grid.Buttons.size(), 6u);
    EXPECT_DOUBLE_EQ(grid.Buttons[2].X, 1);
    EXPECT_DOUBLE_EQ(grid.Buttons[2].Y, 8 + 34);
    ASSERT_EQ(grid.Lines.size(), 2u);
    EXPECT_DOUBLE_EQ(grid.Lines[0].Y, 8 + 2 * 34 + 3) << "one row step below the half-full row";
    EXPECT_DOUBLE_EQ(grid.Lines[0].X, 5);
    EXPECT_DOUBLE_EQ(grid.Lines[0].Width, 2 * 34 - 10);
    EXPECT_DOUBLE_EQ(grid.Buttons[3].Y, 8 + 2 * 34 + 8) << "the next group 8 below the line's row";
    EXPECT_DOUBLE_EQ(grid.Lines[1].Y, 8 + 3 * 34 + 8 + 3) << "a full row needs no extra step";
    EXPECT_FALSE(grid.HasRecord);
    const TToolboxGrid withRecord = LayoutToolbox(*Registry, {}, 0, 68, 32, 8, true);
    ASSERT_EQ(withRecord.Lines.size(), 3u);
    // The record button sits on the row 8 past its own line, at the grid's left edge.
    EXPECT_DOUBLE_EQ(withRecord.RecordY, withRecord.Lines[2].Y - 3 + 8);
    EXPECT_DOUBLE_EQ(withRecord.RecordX, 1);
    // Mask bit 1 hides group 1, so d and e are gone.
    EXPECT_EQ(Ids(LayoutToolbox(*Registry, {}, 1u << 1, 68, 32, 8, false)), (std::vector<std::string>{"a", "b", "c", "f"}));
}

TEST_F(ToolboxLayoutTest, OneButtonPerFlyoutShowingTheChoiceOrTheFirstMember)
{
    Add("a", 0);
    for (int i = 1; i <= 5; ++i) Add("s" + std::to_string(i), 0, "solids");
    Add("b", 0);
    const TToolboxGrid grid = LayoutToolbox(*Registry, {}, 0, 30, 32, 0, false);
    // The five solids collapse into one button that shows the first member.
    EXPECT_EQ(Ids(grid), (std::vector<std::string>{"a", "s1", "b"}));
    EXPECT_EQ(grid.Buttons[1].Flyout, "solids");
    EXPECT_DOUBLE_EQ(grid.Buttons[1].Y, 34) << "at the place of its first member";
    // A stored choice of s3 is shown instead of s1.
    EXPECT_EQ(Ids(LayoutToolbox(*Registry, {{"solids", "s3"}}, 0, 30, 32, 0, false)),
              (std::vector<std::string>{"a", "s3", "b"}));
    // A choice that is gone, or belongs to another flyout now, falls back to the first member.
    EXPECT_EQ(ShownFlyoutMember(*Registry, {{"solids", "gone"}}, "solids", 1), 1);
    EXPECT_EQ(ShownFlyoutMember(*Registry, {{"solids", "b"}}, "solids", 1), 1);
    EXPECT_EQ(ShownFlyoutMember(*Registry, {{"solids", "s4"}}, "solids", 1), 4);
}

TEST_F(ToolboxLayoutTest, ColumnsAreAddedUntilTheButtonsFitTheHeight)
{
    // Ten tools in one group, buttons of 32 from y = 8, a margin of 8 below: two columns end at
    // 8 + 4 * 34 + 32 = 176 (184 with the margin), three at 142, four at 108.
    for (int i = 0; i < 10; ++i) Add("t" + std::to_string(i), 0);
    const struct {
        double Height;
        int32_t Columns;
    } cases[] = {{400, 2}, {184, 2}, {183, 3}, {150, 3}, {149, 4}, {116, 4}, {60, 4}};
    for (const auto& c : cases) {
        // These heights never give fewer than 2 or more than 4 columns. At 400 one column would
        // fit, since its bottom is 8 + 9 * 34 + 32 + 8 = 354, yet the answer is 2. At 60 nothing
        // fits, yet the answer is 4.
        EXPECT_EQ(ToolboxColumnsToFit(*Registry, {}, 0, c.Height, 32, 8, false, 2, 4, 8), c.Columns) << c.Height;
        // The width found holds exactly that many columns.
        EXPECT_EQ(ToolboxColumns(ToolboxWidthFor(c.Columns, 32), 32), c.Columns);
    }
    const TToolboxGrid grid = LayoutToolbox(*Registry, {}, 0, ToolboxWidthFor(3, 32), 32, 8, false);
    // Three columns hold ten tools in four rows, so the grid ends at 8 + 3 * 34 + 32.
    EXPECT_DOUBLE_EQ(ToolboxGridBottom(grid, 32, 8), 8 + 3 * 34 + 32);
    // Hidden groups count for nothing; the record button counts.
    Add("hidden", 1);
    // Group 1 is masked, so the extra tool leaves two columns still fitting in 186.
    EXPECT_EQ(ToolboxColumnsToFit(*Registry, {}, 1u << 1, 186, 32, 8, false, 2, 4, 8), 2);
    // With the record button below its own line, three columns end at 184 (192 with the margin).
    EXPECT_EQ(ToolboxColumnsToFit(*Registry, {}, 1u << 1, 186, 32, 8, true, 2, 4, 8), 4);
}
