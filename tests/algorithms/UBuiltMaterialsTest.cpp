#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>

#include "algorithms/MaterialPaint.h"
#include "algorithms/UTerrainNoise.h"

using namespace qm;
using namespace qm::testing_materials;

namespace {

using M = TTerrainMaterial;
using TSize = std::pair<int32_t, int32_t>;

// Bounding boxes of the 4-connected regions of non-joint pixels in a Repeat x Repeat mosaic
// of the tile, leaving out regions cut by the mosaic's border. Regions that cross a tile edge
// are measured whole, so a seam shows as a brick, board or tile of the wrong size.
std::set<TSize> PieceSizes(const TTile& t, uint8_t AJoint, int32_t ARepeat)
{
    const int32_t w = t.W * ARepeat, h = t.H * ARepeat;
    std::vector<int32_t> seen(static_cast<size_t>(w) * h, 0);
    std::set<TSize> sizes;
    auto joint = [&](int32_t x, int32_t y) { return t.At(x % t.W, y % t.H) == AJoint; };
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (int32_t y0 = 0; y0 < h; ++y0)
        for (int32_t x0 = 0; x0 < w; ++x0) {
            if (joint(x0, y0) || seen[static_cast<size_t>(y0) * w + x0]) continue;
            int32_t l = x0, r = x0, tp = y0, b = y0;
            bool cut = false;
            stack.assign(1, {x0, y0});
            seen[static_cast<size_t>(y0) * w + x0] = 1;
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                l = std::min(l, x), r = std::max(r, x), tp = std::min(tp, y), b = std::max(b, y);
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) cut = true;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || joint(nx, ny)) continue;
                    int32_t& s = seen[static_cast<size_t>(ny) * w + nx];
                    if (!s) {
                        s = 1;
                        stack.push_back({nx, ny});
                    }
                }
            }
            if (!cut) sizes.insert({r - l + 1, b - tp + 1});
        }
    return sizes;
}

} // namespace

TEST(BuiltMaterials, BricksBoardsAndTilesRepeatWhole)
{
    const struct { M m; int32_t w, h; uint8_t joint; std::set<TSize> pieces; } cases[] = {
        {M::Bricks, 32, 32, 0, {{7, 3}}},          // courses of 4, bricks of 8
        {M::WallBrick, 32, 32, 0, {{7, 3}}},
        {M::Bricks, 48, 48, 0, {{11, 5}}},         // courses of 6, bricks of 12
        {M::WallRedBrick, 48, 48, 0, {{11, 5}}},
        {M::Bricks, 30, 30, 0, {{5, 2}}},          // courses of 3 (10 of them), bricks of 6
        {M::Whitewash, 20, 16, 0, {{4, 3}}},       // 20 holds no brick of 8, 7 or 6 whole: bricks of 5
        {M::WallCinder, 32, 32, 0, {{15, 7}}},     // courses of 8, bricks of 16
        {M::Setts, 16, 16, 0, {{1, 1}}},           // setts of 2
        {M::Setts, 48, 48, 0, {{5, 5}}},           // setts of 6
        {M::Herringbone, 32, 32, 0, {{7, 3}, {3, 7}}},
        {M::BasketWeave, 32, 32, 0, {{7, 3}, {3, 7}}},
        {M::BathTiles, 32, 32, 4, {{3, 3}}},
        {M::BathTiles, 64, 64, 4, {{7, 7}}},
        {M::Planks, 32, 32, 0, {{31, 3}}},         // one butt joint per plank: boards span the tile
        {M::Planks, 16, 16, 0, {{15, 1}}},         // planks of 2: a board row and a gap row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << NameOf(c.m) << " " << c.w << "x" << c.h);
        EXPECT_EQ(PieceSizes(Paint(c.m, c.w, c.h), c.joint, 3), c.pieces);
    }
}

TEST(BuiltMaterials, OddTileHeightsEndTheirSearches)
{
    // 15 rows hold no even number of courses: courses of 2 and bricks of 3, seen inside the tile.
    EXPECT_EQ(PieceSizes(Paint(M::Bricks, 15, 15), 0, 1), (std::set<TSize>{{2, 1}}));
    // 16 x 15 setts: no sett size above 1 fits an even number of times into 15 rows.
    const TTile setts = Paint(M::Setts, 16, 15);
    EXPECT_EQ(std::set<uint8_t>(setts.Pixels.begin(), setts.Pixels.end()), std::set<uint8_t>{0});
}

TEST(BuiltMaterials, PlanksGapsJointsNailsAndLitTopRow)
{
    const int32_t w = 32, h = 32, plank = 4;
    const TTile t = Paint(M::Planks, w, h);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t r = y % plank;
        int joints = 0;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t s = t.At(x, y);
            ASSERT_LE(s, 4);
            if (r == plank - 1) {
                EXPECT_EQ(s, 0) << "gap row " << y;
                continue;
            }
            if (s == 0) {
                ++joints;
                continue;
            }
            // The top row of a plank is two shades above its grain (1..3), never above R[4].
            if (r == 0)
                EXPECT_GE(s, 3);
            else
                EXPECT_LE(s, 3);
        }
        if (r == 0 || r == 1) {
            EXPECT_EQ(joints, 1) << "row " << y;
        }
        if (r == 2) {
            EXPECT_EQ(joints, 3) << "row " << y;  // the joint and the two nails
        }
    }
}

TEST(BuiltMaterials, CheckerAlternatesAccentAndBaseCells)
{
    for (auto [w, h, g] : {std::tuple{32, 32, 8}, {64, 48, 12}, {12, 12, 6}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const TTile t = Paint(M::Checker, w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) EXPECT_EQ(t.At(x, y) >= 5, (x / g + y / g) % 2 == 1) << x << "," << y;
    }
}

TEST(BuiltMaterials, ServerLedsBlinkOverTheCycle)
{
    TPaintArgs still;
    still.Extra = true;
    const TTile lit = Paint(M::WallServer, 32, 30, still);
    std::vector<std::pair<int, int>> leds;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 32; ++x)
            if (lit.At(x, y) >= 10) leds.push_back({x, y});
    ASSERT_GT(leds.size(), 5u);
    TPaintArgs twoFrames = still;
    twoFrames.FrameCount = 2;
    const TTile f0 = Paint(M::WallServer, 32, 30, twoFrames);
    twoFrames.Frame = 1;
    const TTile f1 = Paint(M::WallServer, 32, 30, twoFrames);
    for (auto [x, y] : leds) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const bool on0 = f0.At(x, y) == lit.At(x, y), on1 = f1.At(x, y) == lit.At(x, y);
        EXPECT_NE(on0, on1);
        EXPECT_EQ(on0 ? f1.At(x, y) : f0.At(x, y), 1);  // an LED that is off shows R[1]
    }
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 32; ++x)
            if (lit.At(x, y) < 10) {
                EXPECT_EQ(f0.At(x, y), lit.At(x, y));
            }
}

TEST(BuiltMaterials, SlabsEndWithANarrowerSlab)
{
    // 50 wide: slabs of 16, joints at columns 15, 31 and 47; the last slab is 2 wide.
    const TTile t = Paint(M::Slabs, 50, 20);
    for (int32_t x : {15, 31, 47})
        for (int32_t y = 0; y < 20; ++y) EXPECT_EQ(t.At(x, y), 1) << x << "," << y;
    int jointsInLastColumn = 0;
    for (int32_t y = 0; y < 20; ++y) jointsInLastColumn += t.At(49, y) == 1 && t.At(48, y) == 1;
    EXPECT_LT(jointsInLastColumn, 20);
}

TEST(BuiltMaterials, HexLayoutsUseAnEvenNumberOfRows)
{
    // 21 rows: 21 div 7 = 3 rows of cells would break the stagger at the tile edge; 2 are used.
    const int32_t w = 16, h = 21;
    for (M m : {M::HexTiles, M::TechHex}) {
        SCOPED_TRACE(NameOf(m));
        const TTile t = Paint(m, w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const auto s = TileableWorley(x, y, w, h, 2, 2, 0, true, 7);
                EXPECT_EQ(t.At(x, y) == 0, s.F2 - s.F1 < 1.1) << x << "," << y;
            }
    }
}

TEST(BuiltMaterials, WainscotPanelsTheLowerFaceRows)
{
    // A face of 20 rows: t = 9 panelled rows (FaceRow 0..8) in accent, wallpaper above.
    for (int32_t row : {-1, 0, 1, 7, 8, 9, 15}) {
        SCOPED_TRACE(row);
        TPaintArgs a;
        a.FaceRow = row;
        a.FaceHeight = 20;
        const TTile t = Paint(M::Wainscot, 32, 4, a);
        for (uint8_t s : t.Pixels) EXPECT_EQ(s >= 5, row >= 0 && row < 9);
        if (row == 8) {
            EXPECT_EQ(std::set<uint8_t>(t.Pixels.begin(), t.Pixels.end()), std::set<uint8_t>{8});
        }
    }
}

TEST(BuiltMaterials, BookshelfBoardsRunAlongTheBottom)
{
    TPaintArgs a;
    a.Extra = true;
    const TTile t = Paint(M::Bookshelf, 32, 40);  // shelves of 8 rows from the bottom
    for (int32_t x = 0; x < 32; ++x)
        for (int32_t y : {39, 31, 23, 15, 7}) EXPECT_EQ(t.At(x, y), 6) << x << "," << y;
    const TTile coloured = Paint(M::Bookshelf, 32, 40, a);
    bool spines = false;
    for (uint8_t s : coloured.Pixels) spines |= s >= 10;
    EXPECT_TRUE(spines);
}

TEST(BuiltMaterials, HospitalTileShadesAddUp)
{
    // A 10 x 10 tile has tiles of 2: grout on the last row and column, and on the remaining
    // pixel the highlight of the first pixel and the shade before the far edge cancel out.
    const TTile t = Paint(M::HospitalTiles, 10, 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (x % 2 == 1 || y % 2 == 1)
                EXPECT_EQ(t.At(x, y), 1);
            else
                EXPECT_TRUE(t.At(x, y) == 2 || t.At(x, y) == 3 || t.At(x, y) == 8);
        }
}
