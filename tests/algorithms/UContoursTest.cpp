/*
 * Checks TraceContours, which turns a row-major boolean mask into outline polygons whose vertices
 * sit on pixel corners, and the helpers SignedArea2, Cross and PixelInPolygon. MaskOf builds a
 * mask from text rows, and Trace passes that mask on with its size. The tests fix the vertex
 * order, the merging of straight runs, the filling of holes, the splitting of blobs that touch
 * only at corners, and how a short mask is read.
 */
#include <gtest/gtest.h>

#include <string>

#include "algorithms/UContours.h"

using namespace qm;

namespace {

// Rows of '#' (set) and '.' (clear), all of the same length.
struct TMaskPicture {
    TBoolMask Mask;
    int32_t Width = 0;
    int32_t Height = 0;
};

TMaskPicture MaskOf(std::initializer_list<std::string> ARows)
{
    TMaskPicture m;
    m.Height = static_cast<int32_t>(ARows.size());
    for (const std::string& row : ARows) {
        // Width ends up as the last row's length, so rows of unequal length would break the x + y
        // * Width indexing used below.
        m.Width = static_cast<int32_t>(row.size());
        for (char c : row) m.Mask.push_back(c == '#');
    }
    return m;
}

std::vector<TPolygon> Trace(const TMaskPicture& M) { return TraceContours(M.Mask, M.Width, M.Height); }

} // namespace

TEST(Contours, EmptyMaskGivesNothing)
{
    EXPECT_TRUE(Trace(MaskOf({"...", "..."})).empty());
    EXPECT_TRUE(TraceContours({}, 0, 0).empty());
}

TEST(Contours, SinglePixelIsAClockwiseSquare)
{
    TBoolMask mask(5 * 6, false);
    // Pixel (2, 3) of a 5-wide mask sits at 2 + 3 * 5 = 17. Its outline starts at its top-left
    // corner and runs right, then down, and an area of 2 is twice the single pixel.
    mask[2 + 3 * 5] = true;
    const auto polys = TraceContours(mask, 5, 6);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0], (TPolygon{{2, 3}, {3, 3}, {3, 4}, {2, 4}}));
    EXPECT_EQ(SignedArea2(polys[0]), 2);
}

TEST(Contours, StraightRunsMergeIntoCorners)
{
    const auto run = Trace(MaskOf({"###"}));
    ASSERT_EQ(run.size(), 1u);
    // Three cells give four corners, not eight, because points in the middle of a straight edge
    // are dropped.
    EXPECT_EQ(run[0], (TPolygon{{0, 0}, {3, 0}, {3, 1}, {0, 1}}));

    const auto ell = Trace(MaskOf({"#.", "##"}));
    ASSERT_EQ(ell.size(), 1u);
    EXPECT_EQ(ell[0], (TPolygon{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {0, 2}}));
}

TEST(Contours, HolesAreFilled)
{
    const auto polys = Trace(MaskOf({"###", "#.#", "###"}));
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0], (TPolygon{{0, 0}, {3, 0}, {3, 3}, {0, 3}}));
}

TEST(Contours, CornerTouchingBlobsStaySeparate)
{
    const auto polys = Trace(MaskOf({"#.", ".#"}));
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0], (TPolygon{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(polys[1], (TPolygon{{1, 1}, {2, 1}, {2, 2}, {1, 2}}));

    // The other diagonal, and a ring whose inner corner touches: each blob is one outline.
    EXPECT_EQ(Trace(MaskOf({".#", "#."})).size(), 2u);
    // Pixels (1, 0) and (2, 1) touch only diagonally, and so do (0, 1) and (1, 2). The ring
    // therefore splits into two L-shaped blobs, each wound with positive area.
    const auto ring = Trace(MaskOf({"##.", "#.#", ".##"}));
    ASSERT_EQ(ring.size(), 2u);
    for (const auto& p : ring) EXPECT_GT(SignedArea2(p), 0);
}

TEST(Contours, ShortMaskVectorCountsAsClear)
{
    // There is one entry against a 4 x 4 size, so only (0, 0) is set and the other fifteen pixels
    // read as clear.
    TBoolMask mask{true};
    const auto polys = TraceContours(mask, 4, 4);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0], (TPolygon{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(Contours, TracedOutlineContainsExactlyItsPixels)
{
    const TMaskPicture m = MaskOf({"..##..", ".####.", "##..##", ".####.", "..#..."});
    const auto polys = Trace(m);
    ASSERT_EQ(polys.size(), 1u);
    for (int32_t y = -1; y <= m.Height; ++y)
        for (int32_t x = -1; x <= m.Width; ++x) {
            const bool inMask = x >= 0 && y >= 0 && x < m.Width && y < m.Height &&
                                m.Mask[static_cast<size_t>(x + y * m.Width)];
            // Row 2 encloses the clear pixels at x 2 and 3, which count as inside once holes are
            // filled. The loops also test a one-pixel ring outside the mask.
            const bool inHole = (y == 2 && (x == 2 || x == 3));
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(PixelInPolygon(x, y, polys[0]), inMask || inHole);
        }
}

TEST(Contours, AreaSignAndCross)
{
    const TPolygon cw{{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    const TPolygon ccw{{0, 0}, {0, 2}, {4, 2}, {4, 0}};
    EXPECT_EQ(SignedArea2(cw), 16);
    EXPECT_EQ(SignedArea2(ccw), -16);
    EXPECT_EQ(SignedArea2({}), 0);
    EXPECT_EQ(Cross({1, 0}, {0, 1}), 1);
    // 100000 * 100000 = 10^10 is beyond 32-bit range, so Cross must work in 64 bits.
    EXPECT_EQ(Cross({100000, 0}, {0, 100000}), 10000000000LL);
    EXPECT_FALSE(PixelInPolygon(0, 0, {}));
}
