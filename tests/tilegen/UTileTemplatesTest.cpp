/*
 * Checks that the template catalogue agrees with itself. For each template, TemplateAtlasSize
 * gives the atlas size and TemplateTerrainMode gives the mode, and BuildTemplateTileset fills that
 * atlas with one-frame tiles of probability 1, terrain 0 in set 0. Each tile's peering bits come
 * from a side mask and a corner mask through TemplateBits. The layout tables below only name masks
 * per cell and compare through TemplateBits, so TemplateBits gets its own test, one mask bit at a
 * time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tilegen/UTileTemplates.h"

namespace qm {
namespace {

// Terrain-0 bits in TPeeringBit order as a text: "R BR B BL L TL T TR" positions, '1' or '.'.
std::string BitsText(const TPeeringBits& ABits)
{
    std::string text;
    // Terrain 0 prints '1' and -1 prints '.'; any other index prints '?', so a wrong terrain index
    // never passes as present or absent.
    for (int32_t value : ABits) text += value == 0 ? '1' : value == -1 ? '.' : '?';
    return text;
}

// One expected atlas cell with its 4-bit side and corner masks, encoded as
// TemplateBitsFollowTheMasks lists them.
struct TCellMasks {
    int32_t Column, Row, Sides, Corners;
};

void ExpectTiles(const TTileset& ATileset, const std::vector<TCellMasks>& AExpected)
{
    // Equal counts, plus a tile at every listed cell, means (with no cell listed twice) the
    // tileset holds exactly the table's cells; ASSERT stops before a short table reports
    // misleading per-cell failures.
    ASSERT_EQ(ATileset.TilePositions().size(), AExpected.size());
    for (const TCellMasks& cell : AExpected) {
        SCOPED_TRACE(testing::Message() << "cell " << cell.Column << "," << cell.Row);
        const TTileInfo* info = ATileset.Tile(cell.Column, cell.Row);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->TerrainSet, 0);
        EXPECT_EQ(info->Terrain, 0);
        // Compared as text so a failure shows which directions differ, e.g. "1......." against
        // "..1.....".
        EXPECT_EQ(BitsText(info->Bits), BitsText(TemplateBits(cell.Sides, cell.Corners)));
        EXPECT_EQ(info->Probability, 1.0);
        EXPECT_EQ(info->Frames, 1);
    }
}

TEST(TileTemplates, AtlasSizesAndModes)
{
    const struct {
        TTileTemplate Template;
        int32_t Columns, Rows;
        TTerrainMode Mode;
        size_t Tiles;
    } cases[] = {
        {TTileTemplate::Empty, 0, 0, TTerrainMode::CornersAndSides, 0},
        {TTileTemplate::Corners16, 4, 4, TTerrainMode::Corners, 15},
        {TTileTemplate::Sides16, 4, 4, TTerrainMode::Sides, 16},
        {TTileTemplate::Blob47, 12, 4, TTerrainMode::CornersAndSides, 47},
        {TTileTemplate::PiecesBlob, 5, 1, TTerrainMode::CornersAndSides, 5},
        {TTileTemplate::PiecesCorners, 5, 1, TTerrainMode::Corners, 5},
        {TTileTemplate::PiecesSides, 6, 1, TTerrainMode::Sides, 6},
        {static_cast<TTileTemplate>(42), 0, 0, TTerrainMode::CornersAndSides, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Template));
        // Preset to -1 so an output left unwritten fails; Empty and the out-of-range value must
        // write 0 to both.
        int32_t columns = -1, rows = -1;
        TemplateAtlasSize(c.Template, columns, rows);
        EXPECT_EQ(columns, c.Columns);
        EXPECT_EQ(rows, c.Rows);
        EXPECT_EQ(TemplateTerrainMode(c.Template), c.Mode);
        // Built for every case, including the value outside the enumeration, which must yield an
        // empty tileset instead of failing.
        const auto tileset = BuildTemplateTileset(c.Template, "Erba");
        EXPECT_EQ(tileset->TilePositions().size(), c.Tiles);
        // Every tile lies inside the atlas.
        for (const TPoint& cell : tileset->TilePositions()) {
            // For the empty atlases there are no tiles, so these bounds are not exercised.
            EXPECT_LT(cell.X, c.Columns);
            EXPECT_LT(cell.Y, c.Rows);
        }
        // One set of the template's mode with one terrain of the given name in slot 0, also
        // for Empty and a value outside the enumeration.
        ASSERT_EQ(tileset->TerrainSets().size(), 1u);
        EXPECT_EQ(tileset->TerrainSets()[0]->Mode(), c.Mode);
        ASSERT_EQ(tileset->TerrainSets()[0]->Terrains().size(), 1u);
        EXPECT_EQ(tileset->TerrainSets()[0]->Terrains()[0], TTerrain::Create("Erba", 0));
    }
}

TEST(TileTemplates, TemplateBitsFollowTheMasks)
{
    // Zero masks leave all eight bits at -1, full masks set all eight to terrain 0.
    EXPECT_EQ(BitsText(TemplateBits(0, 0)), "........");
    EXPECT_EQ(BitsText(TemplateBits(15, 15)), "11111111");
    // Sides: 1 Right, 2 Bottom, 4 Left, 8 Top; corners: 1 BottomRight, 2 BottomLeft,
    // 4 TopLeft, 8 TopRight.
    EXPECT_EQ(BitsText(TemplateBits(1, 0)), "1.......");
    // Side bits land on the even positions (Right 0, Bottom 2, Left 4, Top 6), corner bits on the
    // odd ones below.
    EXPECT_EQ(BitsText(TemplateBits(2, 0)), "..1.....");
    EXPECT_EQ(BitsText(TemplateBits(4, 0)), "....1...");
    EXPECT_EQ(BitsText(TemplateBits(8, 0)), "......1.");
    EXPECT_EQ(BitsText(TemplateBits(0, 1)), ".1......");
    EXPECT_EQ(BitsText(TemplateBits(0, 2)), "...1....");
    EXPECT_EQ(BitsText(TemplateBits(0, 4)), ".....1..");
    EXPECT_EQ(BitsText(TemplateBits(0, 8)), ".......1");
}

TEST(TileTemplates, Corners16Table)
{
    // Fifteen of the sixteen corner masks are placed; mask 0 never appears, so its cell (2,2)
    // stays without a tile.
    const auto tileset = BuildTemplateTileset(TTileTemplate::Corners16, "T");
    ExpectTiles(*tileset, {{0, 0, 0, 15}, {1, 0, 0, 14}, {2, 0, 0, 5},  {3, 0, 0, 11}, {0, 1, 0, 13},
                           {1, 1, 0, 6},  {2, 1, 0, 8},  {3, 1, 0, 12}, {0, 2, 0, 10}, {1, 2, 0, 4},
                           {3, 2, 0, 1},  {0, 3, 0, 7},  {1, 3, 0, 3},  {2, 3, 0, 2},  {3, 3, 0, 9}});
    EXPECT_EQ(tileset->Tile(2, 2), nullptr);
}

TEST(TileTemplates, Sides16Table)
{
    // All sixteen side masks appear, mask 0 included at (2,2).
    const auto tileset = BuildTemplateTileset(TTileTemplate::Sides16, "T");
    ExpectTiles(*tileset, {{0, 0, 15, 0}, {1, 0, 14, 0}, {2, 0, 10, 0}, {3, 0, 11, 0}, {0, 1, 13, 0}, {1, 1, 12, 0},
                           {2, 1, 8, 0},  {3, 1, 9, 0},  {0, 2, 5, 0},  {1, 2, 4, 0},  {2, 2, 0, 0},  {3, 2, 1, 0},
                           {0, 3, 7, 0},  {1, 3, 6, 0},  {2, 3, 2, 0},  {3, 3, 3, 0}});
    // The tile without terrain on any side still belongs to the set and its terrain.
    EXPECT_EQ(BitsText(tileset->Tile(2, 2)->Bits), "........");
}

TEST(TileTemplates, Blob47Table)
{
    // A corner is only present when both sides flanking it are set: sides 3 (Right + Bottom) pair
    // only with corner 0 or 1 (BottomRight), sides 15 with all sixteen corner masks.
    const int32_t sides[47] = {0,  1,  2,  3,  3,  4,  5,  6,  6,  7,  7,  7,  7,  8,  9,  9,
                               10, 11, 11, 11, 11, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15,
                               15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    const int32_t corners[47] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 3, 0, 0, 8, 0, 0, 1,  8,  9,  0,  4, 0,
                                 4, 8, 12, 0, 2, 4, 6, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<TCellMasks> expected;
    // Entry i sits at column i % 12, row i / 12; 47 entries fill rows 0 to 2 and eleven cells of
    // row 3.
    for (int32_t i = 0; i < 47; ++i) expected.push_back({i % 12, i / 12, sides[i], corners[i]});
    const auto tileset = BuildTemplateTileset(TTileTemplate::Blob47, "T");
    ExpectTiles(*tileset, expected);
    // Index 47 would be (11,3); that last atlas cell is left empty.
    EXPECT_EQ(tileset->Tile(11, 3), nullptr);
    EXPECT_EQ(BitsText(tileset->Tile(0, 0)->Bits), "........");
    // Entry 46 lies at column 46 % 12 = 10, row 46 / 12 = 3, with sides 15 and corners 15.
    EXPECT_EQ(BitsText(tileset->Tile(10, 3)->Bits), "11111111");
}

TEST(TileTemplates, PieceStrips)
{
    // PiecesBlob uses corners only in its first piece; the other four carry side masks 0, 5 (Right
    // + Left), 10 (Bottom + Top) and 15.
    ExpectTiles(*BuildTemplateTileset(TTileTemplate::PiecesBlob, "T"),
                {{0, 0, 15, 15}, {1, 0, 0, 0}, {2, 0, 5, 0}, {3, 0, 10, 0}, {4, 0, 15, 0}});
    ExpectTiles(*BuildTemplateTileset(TTileTemplate::PiecesCorners, "T"),
                {{0, 0, 0, 4}, {1, 0, 0, 12}, {2, 0, 0, 5}, {3, 0, 0, 14}, {4, 0, 0, 15}});
    ExpectTiles(*BuildTemplateTileset(TTileTemplate::PiecesSides, "T"),
                {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 3, 0}, {3, 0, 5, 0}, {4, 0, 7, 0}, {5, 0, 15, 0}});
}

// A Sides set never carries corner terrain, a Corners set never side terrain.
TEST(TileTemplates, UnusedBitsStayEmpty)
{
    // Only single-mode templates; a CornersAndSides set uses every bit, so it has nothing to check
    // here.
    for (TTileTemplate t : {TTileTemplate::Corners16, TTileTemplate::Sides16, TTileTemplate::PiecesCorners,
                            TTileTemplate::PiecesSides}) {
        const auto tileset = BuildTemplateTileset(t, "T");
        const TTerrainMode mode = TemplateTerrainMode(t);
        for (const TPoint& cell : tileset->TilePositions())
            for (size_t bit = 0; bit < 8; ++bit)
                if (!TerrainModeUsesBit(mode, static_cast<TPeeringBit>(bit))) {
                    // The loop index is cast to TPeeringBit, which assumes the enumeration order
                    // matches the array positions, as BitsText does.
                    EXPECT_EQ(tileset->Tile(cell.X, cell.Y)->Bits[bit], -1);
                }
    }
}

} // namespace
} // namespace qm
