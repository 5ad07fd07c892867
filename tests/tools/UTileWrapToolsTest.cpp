// Tile wrap as the tools see it: an edit wraps inside the cell of its press point, and tools
// that paint a region keep to that cell instead of folding what lies outside into it.

#include "ToolTestFixture.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "tools/UBucketTool.h"
#include "tools/UCloneStampTool.h"
#include "tools/UGradientTool.h"
#include "tools/UPencilTool.h"
#include "tools/URectangleTool.h"

namespace qm::test {
namespace {

// A 12 x 4 sheet of three 4 x 4 cells, tile wrap on.
class TileWrapToolsTest : public TToolTest {
protected:
    TileWrapToolsTest()
    {
        MakeDocument(12, 4);
        Doc().SetSheet(TSheetLayout::Create(4, 4, 3, 1, 0, 0));
        Context.SetWrapTiles(true);
    }
};

TEST_F(TileWrapToolsTest, BucketFillsTheCellItWasClickedIn)
{
    TBucketTool bucket(Context);
    Click(bucket, 9, 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"........1111", "........1111", "........1111", "........1111"}));
    Click(bucket, 1, 1, TPointerButton::Secondary);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2222....1111", "2222....1111", "2222....1111", "2222....1111"}));
}

TEST_F(TileWrapToolsTest, GradientStaysInThePressedCell)
{
    TGradientTool gradient(Context);
    Drag(gradient, {{4, 0}, {7, 0}});
    const auto rows = Rows();
    for (const auto& row : rows) {
        EXPECT_EQ(row.substr(0, 4), "....");
        EXPECT_EQ(row.substr(8, 4), "....");
        EXPECT_EQ(row.substr(4, 4).find('.'), std::string::npos) << row;
    }
}

TEST_F(TileWrapToolsTest, ShapesWrapInsideThePressedCell)
{
    // Dragged from the third cell back into the second and redrawn at every move, with its
    // top-left pixel in the second cell: the edit still wraps inside the third, where it was
    // pressed.
    TRectangleTool rectangle(Context);
    Drag(rectangle, {{10, 1}, {6, 2}});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"............", "........1111", "........1111", "............"}));
}

TEST_F(TileWrapToolsTest, WideBrushesDropWhatLeavesTheCellThinOnesWrap)
{
    TPencilTool pencil(Context);
    SetOption(pencil, "size", 3);
    Click(pencil, 7, 1);  // square brush 6..8 x 0..2: column 8 lies in the next cell
    EXPECT_EQ(Rows(), (std::vector<std::string>{"......11....", "......11....", "......11....", "............"}));
    SetOption(pencil, "size", 1);
    Drag(pencil, {{9, 3}, {12, 3}}, TPointerButton::Secondary);  // 12 wraps to 8
    EXPECT_EQ(Rows()[3], "........2222");
}

TEST_F(TileWrapToolsTest, CloneStampKeepsToTheCellUnderThePointer)
{
    TCloneStampTool stamp(Context);
    auto brush = TPixelBuffer::Create(3, 3);
    brush->FillRect(brush->Bounds(), 5);
    stamp.SetBrush(std::move(brush), "blocco");
    Click(stamp, 3, 2);  // brush 2..4 x 1..3: column 4 lies in the next cell
    EXPECT_EQ(Rows(), (std::vector<std::string>{"............", "..55........", "..55........", "..55........"}));
}

} // namespace
} // namespace qm::test
