#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tilegen/TerrainTestTilesets.h"
#include "tilemaps/USeamCheck.h"

namespace qm {
namespace {

using B = TPeeringBit;

TEST(SeamStrip, KeepsTheBorderOfEachSide)
{
    const TRect cell{16, 32, 32, 48};
    EXPECT_EQ(SeamStrip(cell, TSeamSide::Right, 2), (TRect{30, 32, 32, 48}));
    EXPECT_EQ(SeamStrip(cell, TSeamSide::Bottom, 3), (TRect{16, 45, 32, 48}));
    EXPECT_EQ(SeamStrip(cell, TSeamSide::Left, 1), (TRect{16, 32, 17, 48}));
    EXPECT_EQ(SeamStrip(cell, TSeamSide::Top, 40), cell);
    EXPECT_EQ(SeamStrip({0, 0, 8, 4}, TSeamSide::Bottom, 9), (TRect{0, 0, 8, 4}));
}

// A tileset document of 6 x 2 cells of 4 x 4 pixels, every cell filled with colour 1, and one
// terrain set in the given mode; tiles are added by the tests.
class SeamCheckTest : public ::testing::Test {
protected:
    void Build(TTerrainMode AMode)
    {
        Document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 24, 8);
        Document->Palette().Add(0xFF336699u, "");
        Document->Palette().Add(0xFFCC0000u, "");
        Document->SetSheet(TSheetLayout::Create(4, 4, 6, 2, 0, 0));
        Document->Cel(0, 0).FillRect({0, 0, 24, 8}, 1);
        Tileset = test::MakeTerrainTileset({AMode}, 2);
    }
    void Finish() { Document->SetTileset(Tileset.get()); }
    // Marks the pixel at (X, Y) of a cell with colour 2.
    void Mark(int32_t AColumn, int32_t ARow, int32_t X, int32_t Y)
    {
        Document->Cel(0, 0).SetPixel(AColumn * 4 + X, ARow * 4 + Y, 2);
    }

    std::unique_ptr<TSpriteDocument> Document;
    std::unique_ptr<TTileset> Tileset;
};

TEST_F(SeamCheckTest, TheOddStripOfAGroupIsReportedAgainstTheMajority)
{
    Build(TTerrainMode::Sides);
    // Three tiles with the same bits on every side; tile (4, 0) differs on its right column.
    for (int32_t column : {1, 2, 4}) test::AddTile(*Tileset, column, 0, 0, 0, test::AllBits(0));
    Mark(4, 0, 3, 1);
    Finish();
    EXPECT_EQ(CheckSeams(*Document, 1), (std::vector<TSeamIssue>{{{4, 0}, TSeamSide::Right, {1, 0}}}));
    // Deep enough to reach the mark from the other sides as well (the whole tile at depth 40).
    EXPECT_EQ(CheckSeams(*Document, 40),
              (std::vector<TSeamIssue>{{{4, 0}, TSeamSide::Right, {1, 0}},
                                       {{4, 0}, TSeamSide::Bottom, {1, 0}},
                                       {{4, 0}, TSeamSide::Left, {1, 0}},
                                       {{4, 0}, TSeamSide::Top, {1, 0}}}));
    // A depth below 1 counts as 1.
    EXPECT_EQ(CheckSeams(*Document, -5), CheckSeams(*Document, 1));
}

TEST_F(SeamCheckTest, ATieGoesToTheStripMetFirstAndIssuesComeOutInReadingOrder)
{
    Build(TTerrainMode::Sides);
    test::AddTile(*Tileset, 5, 0, 0, 0, test::Bits({{B::Right, 1}}));
    test::AddTile(*Tileset, 0, 1, 0, 0, test::Bits({{B::Right, 1}}));
    test::AddTile(*Tileset, 0, 0, 0, 1, test::Bits({{B::Top, 1}}));
    test::AddTile(*Tileset, 3, 1, 0, 1, test::Bits({{B::Top, 1}}));
    Mark(0, 1, 3, 1);  // right strip of (0, 1) differs from (5, 0)
    Mark(0, 0, 2, 0);  // top strip of (0, 0) differs from (3, 1)
    Finish();
    EXPECT_EQ(CheckSeams(*Document, 1), (std::vector<TSeamIssue>{{{0, 1}, TSeamSide::Right, {5, 0}},
                                                                 {{3, 1}, TSeamSide::Top, {0, 0}}}));
}

TEST_F(SeamCheckTest, OnlyDrawnTilesOfValidSetsTakePartAndUnusedBitsDoNotSplitGroups)
{
    Build(TTerrainMode::Sides);
    // Corner bits differ, which Sides mode ignores: one group per side.
    test::AddTile(*Tileset, 0, 0, 0, 0, test::Bits({{B::TopRight, 1}}));
    test::AddTile(*Tileset, 1, 0, 0, 0, test::Bits({{B::TopRight, 0}}));
    Mark(1, 0, 3, 2);
    // No terrain set, an invalid set, and a fully transparent cell: ignored.
    Tileset->EnsureTile(2, 0).Probability = 3.0;
    test::AddTile(*Tileset, 3, 0, 9, 0, test::AllBits(-1));
    test::AddTile(*Tileset, 4, 0, 0, 0, test::Bits({{B::TopRight, 1}}));
    Document->Cel(0, 0).FillRect({16, 0, 20, 4}, 0);
    Mark(2, 0, 3, 0);
    Mark(3, 0, 3, 0);
    Finish();
    EXPECT_EQ(CheckSeams(*Document, 1), (std::vector<TSeamIssue>{{{1, 0}, TSeamSide::Right, {0, 0}}}));

    // A drawn tile with a transparent strip takes part: its right column cleared, tile (0, 0)
    // now differs from (1, 0) on the right and at the ends of its top and bottom rows; each tie
    // goes to (0, 0), met first.
    Document->Cel(0, 0).FillRect({3, 0, 4, 4}, 0);
    EXPECT_EQ(CheckSeams(*Document, 1), (std::vector<TSeamIssue>{{{1, 0}, TSeamSide::Right, {0, 0}},
                                                                 {{1, 0}, TSeamSide::Bottom, {0, 0}},
                                                                 {{1, 0}, TSeamSide::Top, {0, 0}}}));
}

TEST_F(SeamCheckTest, CornerModeKeysOnCornerBitsOnly)
{
    Build(TTerrainMode::Corners);
    // Same TopLeft and TopRight: one top group, whatever the side bits say.
    test::AddTile(*Tileset, 0, 0, 0, 0, test::Bits({{B::TopLeft, 0}, {B::TopRight, 1}, {B::Top, 0}}));
    test::AddTile(*Tileset, 1, 0, 0, 0, test::Bits({{B::TopLeft, 0}, {B::TopRight, 1}, {B::Top, 1}}));
    Mark(1, 0, 1, 0);
    Finish();
    const auto issues = CheckSeams(*Document, 1);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (TSeamIssue{{1, 0}, TSeamSide::Top, {0, 0}}));
}

TEST_F(SeamCheckTest, DocumentsWithoutTilesetHaveNoSeams)
{
    Build(TTerrainMode::Sides);
    EXPECT_TRUE(CheckSeams(*Document, 1).empty());
    EXPECT_EQ(SeamSideName(TSeamSide::Right), Translate("destro"));
    EXPECT_EQ(SeamSideName(TSeamSide::Top), Translate("superiore"));
}

} // namespace
} // namespace qm
