/*
 * Tests the isometric solid tools: block, cylinder and catalogue shape tools. Each test drives a
 * tool through the fixture's drag helpers, then checks the cel pixel by pixel against the solids
 * the tool should describe. The fixture gives the three faces distinct colours (5, 6, 7) and the
 * outline a fourth (3), so every painted pixel shows which face or border produced it. The tests
 * also check status texts, option lists in display order and the single named undo step on a blank
 * cel.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "IsoToolFixture.h"
#include "algorithms/UIsoShapes.h"
#include "model/UPalette.h"
#include "tools/UIsoSolidTools.h"

using namespace qm;
using namespace qm::test;

namespace {

// Screen point inside ground cell (U, V) on level 0, as passed to the fixture's pointer helpers: a
// step in U moves 16 right and 8 down, a step in V 16 left and 8 down, and the +1 adds 8 more
// pixels down; e.g. (1, 2) gives (-16, 32).
TPoint CellPt(int32_t U, int32_t V) { return {16 * (U - V), 8 * (U + V + 1)}; }

// The three face colours differ from each other and from the secondary colour, so the colour of a
// pixel tells which part of a solid painted it.
class IsoSolidTools : public TIsoToolFixture {
protected:
    IsoSolidTools()
    {
        Context.SetFaceColor(TIsoPlane::Top, 5);
        Context.SetFaceColor(TIsoPlane::Left, 6);
        Context.SetFaceColor(TIsoPlane::Right, 7);
        // The secondary index is the outline colour; the block test shows it never reaches the
        // faces.
        Context.SetSecondaryIndex(3);
    }

};

} // namespace

TEST_F(IsoSolidTools, BlockFacesTakeTheFaceColours)
{
    TIsoBlockTool tool(Context);
    // Option 1 is the outline toggle that the next test switches on by index.
    EXPECT_EQ(OptionIds(tool), (std::vector<std::string>{"height", "outline"}));
    // The secondary button plays no part in the colours.
    IsoDrag(tool, {CellPt(0, 0), CellPt(1, 2)}, TPointerButton::Secondary);
    // The drag's end cells are inclusive: columns 0..1 and rows 0..2 give 2 × 3, at the default
    // height 1.
    EXPECT_EQ(LastStatus(), "2 × 3 celle · altezza 1");
    // Box takes two opposite corners, here (0, 0, 0) and (2, 3, 1), matching the status text.
    ExpectFaces({TIsoSolid::Box(0, 0, 0, 2, 3, 1)}, 5, 6, 7);
    // Each face colour appears at least once, so all three visible faces were painted.
    EXPECT_GT(CountOf(5), 0);
    EXPECT_GT(CountOf(6), 0);
    EXPECT_GT(CountOf(7), 0);
    ExpectOneStepOnBlank("Blocco");
}

TEST_F(IsoSolidTools, BlockOutlineIsTheSilhouetteBorderInTheSecondaryColour)
{
    TIsoBlockTool tool(Context);
    // Index 1 is the outline toggle.
    tool.GetOptions()[1]->SetAsBoolean(true);
    IsoDrag(tool, {CellPt(0, 0), CellPt(1, 1)});
    const std::vector<TIsoSolid> box{TIsoSolid::Box(0, 0, 0, 2, 2, 1)};
    const TIsoGrid grid = Grid();
    // A pixel belongs to the silhouette when any face of the box lies under it.
    const auto covered = [&](int32_t X, int32_t Y) {
        TIsoVec normal;
        return SolidFaceAt(grid, box, X, Y, normal) != TIsoFace::None;
    };
    std::set<std::pair<int32_t, int32_t>> border;
    // Collects into border every pixel the plotter emits for the covered region inside the box's
    // bounds; these are the pixels the outline must have painted.
    PlotPredicateRegion(SolidBounds(grid, box[0]), covered, true, [&](int32_t X, int32_t Y) { border.insert({X, Y}); });
    ASSERT_FALSE(border.empty());
    int32_t wrong = 0;
    // Border pixels must hold 3, other covered pixels a face colour and uncovered pixels 0;
    // summing the mismatches reports them all in one expectation.
    for (int32_t y = 0; y < Cel().Height(); ++y)
        for (int32_t x = 0; x < Cel().Width(); ++x) {
            const uint8_t pixel = Cel().GetPixel(x, y);
            if (border.count({x, y}) != 0)
                wrong += pixel != 3;
            else
                wrong += covered(x, y) ? (pixel != 5 && pixel != 6 && pixel != 7) : pixel != 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(IsoSolidTools, UpAndDownChangeTheHeightDuringADrag)
{
    TIsoBlockTool tool(Context);
    // Before a press the height keys are not consumed.
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Up, {})) << "no drag";
    tool.PointerDown(Ptr(CellPt(0, 0).X, CellPt(0, 0).Y));
    // Down at height 1 is consumed but the height stays at its minimum.
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Down, {}));
    EXPECT_EQ(tool.GetOptions()[0]->Value(), 1) << "clamped at 1";
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Up, {}));
    EXPECT_TRUE(tool.KeyDown(ToolKeys::Up, {}));
    // The keys change the height option itself: 1 + 2 = 3.
    EXPECT_EQ(tool.GetOptions()[0]->Value(), 3);
    EXPECT_EQ(LastStatus(), "1 × 1 celle · altezza 3");
    // Left is not a height key, so the tool refuses it even mid-drag.
    EXPECT_FALSE(tool.KeyDown(ToolKeys::Left, {}));
    tool.PointerUp(Ptr(CellPt(0, 0).X, CellPt(0, 0).Y));
    // The release commits the height reached with the keys: corners (0, 0, 0) and (1, 1, 3).
    ExpectFaces({TIsoSolid::Box(0, 0, 0, 1, 1, 3)}, 5, 6, 7);
}

TEST_F(IsoSolidTools, SolidsStandOnTheLevelOnTheTopPlaneWhateverThePlane)
{
    TIsoBlockTool tool(Context);
    // The tool reports using the iso plane only while the plane is Top; it stops once the plane
    // becomes Right.
    EXPECT_TRUE(tool.GetUsesIsoPlane());
    Context.SetIsoPlane(TIsoPlane::Right);
    EXPECT_FALSE(tool.GetUsesIsoPlane());
    Context.SetIsoLevel(1);
    // At level 1 the ground cells are 16 pixels higher on screen.
    IsoDrag(tool, {{0, 8 - 16}, {0, 8 - 16}});
    // Corners at z = 1 and z = 2: a one-high cube standing on level 1 even though the plane is
    // Right.
    ExpectFaces({TIsoSolid::Box(0, 0, 1, 1, 1, 2)}, 5, 6, 7);
}

TEST_F(IsoSolidTools, CylinderCentreAndRadius)
{
    TIsoCylinderTool tool(Context);
    // The cylinder has no outline option, only height.
    EXPECT_EQ(OptionIds(tool), (std::vector<std::string>{"height"}));
    EXPECT_EQ(tool.GetOptions()[0]->Value(), 2);
    // Dragged from cell (5, 5) to (7, 6): centre (5.5, 5.5), radius 2.5. With the Left colour in
    // no group the wall uses the Left and Right face colours.
    IsoDrag(tool, {CellPt(5, 5), CellPt(7, 6)});
    // The last two arguments are the bottom and top levels, 0 and the default height 2.
    ExpectFaces({TIsoSolid::Cylinder(5.5, 5.5, 2.5, 0, 2)}, 5, 6, 7);
    // One undo step named "Cilindro" on a blank cel.
    ExpectOneStepOnBlank("Cilindro");
}

TEST_F(IsoSolidTools, CylinderWallIsBandedByTheLeftColoursGroup)
{
    // The fixture's colours grow brighter with the index.
    Document->Palette().AddGroup("pietra", {4, 8, 2, 6});
    TIsoCylinderTool tool(Context);
    // The same centre-and-radius rule as the previous test gives centre (1.5, 1.5) and radius 2.5
    // for a two-cell drag along one axis.
    IsoDrag(tool, {CellPt(1, 1), CellPt(3, 1)});
    const std::vector<TIsoSolid> cylinder{TIsoSolid::Cylinder(1.5, 1.5, 2.5, 0, 2)};
    const TIsoGrid grid = Grid();
    std::set<uint8_t> wallColours;
    for (int32_t y = 0; y < Cel().Height(); ++y) {
        // 255 lets the first wall pixel of each row pass the check below.
        uint8_t previous = 255;
        for (int32_t x = 0; x < Cel().Width(); ++x) {
            TIsoVec normal;
            const TIsoFace face = SolidFaceAt(grid, cylinder, x, y, normal);
            const uint8_t pixel = Cel().GetPixel(x, y);
            if (face == TIsoFace::None) {
                EXPECT_EQ(pixel, 0);
            } else if (face == TIsoFace::Top) {
                // The top face keeps the Top colour; only the wall uses the group.
                EXPECT_EQ(pixel, 5);
            } else {
                // Left to right along a row the bands only get darker.
                EXPECT_LE(pixel, previous) << x << ", " << y;
                previous = pixel;
                wallColours.insert(pixel);
            }
        }
    }
    // All four group members appear on the wall and nothing else, whatever order the group lists
    // them in.
    EXPECT_EQ(wallColours, (std::set<uint8_t>{2, 4, 6, 8}));
}

TEST_F(IsoSolidTools, ShapeToolsTakeTheCatalogue)
{
    // For each shape: its option ids in display order and its default height.
    const struct {
        TIsoShape shape;
        std::vector<std::string> options;
        int32_t height;
    } cases[] = {
        {TIsoShape::Stairs, {"steps", "height", "direction", "outline"}, 4},
        {TIsoShape::HalfBlock, {"height", "outline"}, 2},
        {TIsoShape::Pillar, {"height", "outline"}, 4},
        {TIsoShape::Ramp, {"height", "direction", "outline"}, 2},
    };
    for (const auto& c : cases) {
        TIsoShapeTool tool(Context, c.shape);
        SCOPED_TRACE(tool.GetId());
        EXPECT_EQ(tool.Shape(), c.shape);
        EXPECT_EQ(tool.GetId(), IsoShapeInfo(c.shape).Id);
        EXPECT_EQ(tool.GetName(), IsoShapeInfo(c.shape).Name);
        EXPECT_EQ(OptionIds(tool), c.options);
        // The height option is found by id because its index differs: 1 for stairs, 0 for the
        // other shapes.
        for (const auto& option : tool.GetOptions()) {
            if (option->Id() == "height") {
                EXPECT_EQ(option->Value(), c.height);
            }
        }
    }
    TIsoShapeTool stairs(Context, TIsoShape::Stairs);
    // For stairs, option 0 is the step count (default 4) and option 2 the direction, with four
    // arrow choices.
    EXPECT_EQ(stairs.GetOptions()[0]->Value(), 4);
    EXPECT_EQ(stairs.GetOptions()[2]->Choices(), (std::vector<std::string>{"↘", "↖", "↙", "↗"}));
}

TEST_F(IsoSolidTools, ShapeToolDrawsItsSolidsWithTheOptions)
{
    TIsoShapeTool tool(Context, TIsoShape::Stairs);
    tool.GetOptions()[0]->SetValue(3);  // steps
    tool.GetOptions()[2]->SetValue(2);  // climbs towards +gy
    IsoDrag(tool, {CellPt(0, 0), CellPt(1, 2)});
    // Height 4 is the stairs' default height, unchanged by the step count.
    EXPECT_EQ(LastStatus(), "2 × 3 celle · altezza 4");
    // The expected solids are built from the values the tool holds: the 2 × 3 footprint, height 4,
    // direction 2 and 3 steps.
    ExpectFaces(BuildShapeSolids(TIsoShape::Stairs, 0, 0, 2, 3, 0, 4, 2, 3), 5, 6, 7);
    ExpectOneStepOnBlank("Scala a gradini");

    TIsoShapeTool slab(Context, TIsoShape::Slab);
    // Dragging from right-top to left-bottom still gives the 2 × 2 footprint from cell (0, 0).
    IsoDrag(slab, {CellPt(1, 0), CellPt(0, 1)});
    ExpectFaces(BuildShapeSolids(TIsoShape::Slab, 0, 0, 2, 2, 0, 2, 0, 1), 5, 6, 7);
}
