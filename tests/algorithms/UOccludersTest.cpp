/*
 * Checks the occluder pipeline, which turns pixel masks and tile collision shapes into simplified
 * polygons. Contours are traced around set mask pixels on pixel-edge corners. Collinear points are
 * then dropped, and the loop is simplified within a distance tolerance. The fixture tests read
 * occluders from a 16 x 16 tile cell of a sprite document, either from alpha or from the tileset's
 * collision polygons. Results use coordinates relative to the cell or requested area.
 */
#include <gtest/gtest.h>

#include <random>

#include "algorithms/UOccluders.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"

using namespace qm;

namespace {

TBoolMask StaircaseMask()
{
    // #...
    // ##..
    // ###.
    // ####
    TBoolMask m(16, false);
    // The mask is row-major, with index x + 4y, and row y sets columns 0 to y.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x <= y; ++x) m[static_cast<size_t>(x + y * 4)] = true;
    return m;
}

// The plain form of the collinear pass: delete the first collinear point, scan again from 0.
TPolygon NaiveRemoveCollinear(TPolygon p)
{
    bool deleted = true;
    // The loop stops at three points, so a polygon made only of collinear points never shrinks
    // below a triangle.
    while (p.size() >= 4 && deleted) {
        deleted = false;
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i)
            if (IsCollinear(p[(i + n - 1) % n], p[i], p[(i + 1) % n])) {
                p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
                deleted = true;
                break;
            }
    }
    return p;
}

} // namespace

TEST(Occluders, SourceTextsMatchExactly)
{
    const struct { const char* text; bool ok; TOccluderSource source; } cases[] = {
        {"none", true, TOccluderSource::None},          {"collisions", true, TOccluderSource::Collisions},
        {"alpha", true, TOccluderSource::Alpha},        {"Alpha", false, TOccluderSource::Collisions},
        {"ALPHA", false, TOccluderSource::Collisions}, {" alpha", false, TOccluderSource::Collisions},
        {"", false, TOccluderSource::Collisions}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TOccluderSource s = TOccluderSource::Collisions;
        // A failed parse must leave the output untouched, which is why the failing cases expect
        // the Collisions value it started with. Matching is exact, with no case folding or
        // trimming.
        EXPECT_EQ(TryOccluderSourceFromText(c.text, s), c.ok);
        EXPECT_EQ(s, c.source);
        if (c.ok) {
            EXPECT_EQ(OccluderSourceText(c.source), c.text);
        }
    }
}

TEST(Occluders, CollinearPointsGoButTrianglesStay)
{
    // Coincident points count as collinear, so duplicates are removed like straight-line
    // midpoints.
    EXPECT_TRUE(IsCollinear({0, 0}, {0, 0}, {5, 7}));
    EXPECT_TRUE(IsCollinear({0, 0}, {2, 2}, {5, 5}));
    EXPECT_FALSE(IsCollinear({0, 0}, {2, 3}, {5, 5}));

    EXPECT_EQ(RemoveCollinearPoints({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}),
              (TPolygon{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    // A flat triangle is left alone even though each of its points is collinear.
    const TPolygon flat{{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(RemoveCollinearPoints(flat), flat);
    EXPECT_EQ(SimplifyLoop(flat, 5), flat);
    // Four points on one line shrink to three, never further.
    EXPECT_EQ(RemoveCollinearPoints({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).size(), 3u);
}

TEST(Occluders, CollinearPassMatchesRestartingScan)
{
    std::mt19937 rng(7);
    // Coordinates from 0 to 3 make duplicates and collinear runs common, so the single-pass
    // removal is checked against the restarting scan on many such cases.
    std::uniform_int_distribution<int> coord(0, 3);
    for (int round = 0; round < 500; ++round) {
        TPolygon p(static_cast<size_t>(3 + round % 9));
        for (TPoint& q : p) q = {coord(rng), coord(rng)};
        SCOPED_TRACE(round);
        EXPECT_EQ(RemoveCollinearPoints(p), NaiveRemoveCollinear(p));
    }
}

TEST(Occluders, PointSegmentDistanceClampsToTheEnds)
{
    EXPECT_DOUBLE_EQ(PointSegmentDistance({2, 3}, {0, 0}, {4, 0}), 3.0);
    // Past either end, the distance is measured to the endpoint: (-3, 4) to (0, 0) and (7, 4) to
    // (4, 0) are both 3-4-5 triangles.
    EXPECT_DOUBLE_EQ(PointSegmentDistance({-3, 4}, {0, 0}, {4, 0}), 5.0);
    EXPECT_DOUBLE_EQ(PointSegmentDistance({7, 4}, {0, 0}, {4, 0}), 5.0);
    // A zero-length segment measures the distance to its single point.
    EXPECT_DOUBLE_EQ(PointSegmentDistance({3, 4}, {0, 0}, {0, 0}), 5.0);
}

TEST(Occluders, OpaqueCellIsOneSquare)
{
    const auto polys = SimplifyContours(TBoolMask(16 * 16, true), 16, 16, 1.0);
    ASSERT_EQ(polys.size(), 1u);
    // Corners lie on pixel edges, so a full 16 x 16 cell gives a square from 0 to 16.
    EXPECT_EQ(polys[0], (TPolygon{{0, 0}, {16, 0}, {16, 16}, {0, 16}}));
    EXPECT_TRUE(SimplifyContours(TBoolMask(16 * 16, false), 16, 16, 1.0).empty());
}

TEST(Occluders, StaircaseFlattensOnlyWithTolerance)
{
    const TBoolMask m = StaircaseMask();
    const auto steps = SimplifyContours(m, 4, 4, 0);
    ASSERT_EQ(steps.size(), 1u);
    // Without tolerance, every stair corner is kept: (0,0), (1,0), (1,1), (2,1), (2,2), (3,2),
    // (3,3), (4,3), (4,4) and (0,4).
    EXPECT_EQ(steps[0].size(), 10u);
    const auto slanted = SimplifyContours(m, 4, 4, 1);
    ASSERT_EQ(slanted.size(), 1u);
    // With tolerance 1, each inner stair corner is within 1 of the diagonal from (0, 0) to (4, 4),
    // leaving a triangle.
    EXPECT_EQ(slanted[0], (TPolygon{{0, 0}, {4, 4}, {0, 4}}));
}

TEST(Occluders, SimplifiedLoopStaysWithinTolerance)
{
    // A rough blob: every corner dropped must lie within the tolerance of the kept outline.
    TBoolMask m(20 * 20, false);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            m[static_cast<size_t>(x + y * 20)] = (x - 10) * (x - 10) + (y - 9) * (y - 9) < 64 + (x * 7 + y * 3) % 11;
    const auto outlines = TraceContours(m, 20, 20);
    ASSERT_EQ(outlines.size(), 1u);
    for (double tolerance : {0.5, 1.0, 2.5}) {
        SCOPED_TRACE(tolerance);
        const TPolygon simple = SimplifyLoop(outlines[0], tolerance);
        ASSERT_GE(simple.size(), 3u);
        EXPECT_LT(simple.size(), outlines[0].size());
        // A positive doubled signed area shows that simplification keeps the traced orientation.
        EXPECT_GT(SignedArea2(simple), 0);
        for (TPoint p : outlines[0]) {
            double best = 1e9;
            for (size_t i = 0; i < simple.size(); ++i)
                best = std::min(best, PointSegmentDistance(p, simple[i], simple[(i + 1) % simple.size()]));
            EXPECT_LE(best, tolerance);
        }
    }
}

namespace {

// A tileset of two 16 x 16 cells side by side, with a spacing of 2 pixels: cell (1, 0) starts at
// x = 18. Palette 1 is opaque red, 2 a faint but visible blue, 3 a fully transparent green.
class TileOccludersTest : public ::testing::Test {
protected:
    // The document is 34 pixels wide: two 16-pixel cells with a 2-pixel gap between them.
    TileOccludersTest() : Doc(TDocumentKind::Static, 34, 16)
    {
        Doc.Palette().Add(0xFFFF0000, "");
        Doc.Palette().Add(0x010000FF, "");
        Doc.Palette().Add(0x0000FF00, "");
        Doc.SetSheet(TSheetLayout::Create(16, 16, 2, 1, 2, 0));
        auto tileset = TTileset::Create();
        Doc.SetTileset(tileset.get());
    }

    TPixelBuffer& Cel() { return Doc.Cel(0, 0); }
    void SetTileset(const TTileset& ATileset) { Doc.SetTileset(&ATileset); }

    TSpriteDocument Doc;
};

} // namespace

TEST_F(TileOccludersTest, AlphaOutlinesAreRelativeToTheCell)
{
    Cel().FillRect({18, 0, 34, 16}, 1);
    // The second cell is filled from x = 18 on, and the result is one square in coordinates
    // relative to that cell, not to the sheet. The empty first cell and the None source give
    // nothing.
    EXPECT_EQ(TileOccluders(Doc, 1, 0, TOccluderSource::Alpha, 1),
              (std::vector<TPolygon>{{{0, 0}, {16, 0}, {16, 16}, {0, 16}}}));
    EXPECT_TRUE(TileOccluders(Doc, 0, 0, TOccluderSource::Alpha, 1).empty());
    EXPECT_TRUE(TileOccluders(Doc, 1, 0, TOccluderSource::None, 1).empty());
}

TEST_F(TileOccludersTest, AlphaCountsEveryVisiblePixel)
{
    Cel().SetPixel(3, 4, 2);   // alpha 1 counts
    Cel().SetPixel(8, 8, 3);   // alpha 0 does not
    const TRect area{2, 2, 12, 12};
    // Pixel (3, 4) in an area starting at (2, 2) becomes the unit square from (1, 2) to (2, 3),
    // relative to the area.
    EXPECT_EQ(AlphaOccluders(Doc, 0, area, 0), (std::vector<TPolygon>{{{1, 2}, {2, 2}, {2, 3}, {1, 3}}}));
    // Hidden layers are not composited.
    Doc.GetLayer(0).SetVisible(false);
    EXPECT_TRUE(AlphaOccluders(Doc, 0, area, 0).empty());
    EXPECT_TRUE(AlphaOccluders(Doc, 0, {5, 5, 2, 2}, 0).empty());
}

TEST_F(TileOccludersTest, CollisionsAreSimplifiedInTheTilesOrder)
{
    EXPECT_TRUE(TileOccluders(Doc, 0, 0, TOccluderSource::Collisions, 1).empty());

    auto tileset = TTileset::Create();
    tileset->PhysicsLayers().resize(2);
    TTileInfo& tile = tileset->EnsureTile(0, 0);
    // Physics layer 1 holds a rectangle with an extra collinear point at (8, 0), and layer 0 holds
    // a two-point shape and a triangle.
    tile.Collisions.push_back({1, {{0, 0}, {8, 0}, {16, 0}, {16, 16}, {0, 16}}});
    tile.Collisions.push_back({0, {{0, 0}, {4, 4}}});
    tile.Collisions.push_back({0, {{2, 2}, {6, 2}, {4, 6}}});
    SetTileset(*tileset);

    // The (8, 0) point is dropped and the two-point shape gives no polygon. The results keep the
    // tile's order, not the physics-layer order.
    EXPECT_EQ(TileOccluders(Doc, 0, 0, TOccluderSource::Collisions, 0),
              (std::vector<TPolygon>{{{0, 0}, {16, 0}, {16, 16}, {0, 16}}, {{2, 2}, {6, 2}, {4, 6}}}));
    EXPECT_TRUE(TileOccluders(Doc, 1, 0, TOccluderSource::Collisions, 0).empty());

    // Documents without a tileset have no collisions.
    Doc.SetTileset(nullptr);
    EXPECT_TRUE(TileOccluders(Doc, 0, 0, TOccluderSource::Collisions, 0).empty());
}
