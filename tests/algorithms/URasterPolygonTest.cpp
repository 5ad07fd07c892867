/*
 * Tests of the rasterizers for polylines, filled polygons and cubic Bézier curves; each reports
 * pixels through a callback, and Polygon and Polyline collect them in order so whole point
 * sequences, repeats included, can be compared.
 */
#include "algorithms/URasterPolygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace qm;

namespace {

using TPoints = std::vector<TPoint>;

TPoints Polygon(const TPoints& APoints)
{
    TPoints result;
    RasterPolygonFilled(APoints, [&](int32_t X, int32_t Y) { result.push_back({X, Y}); });
    return result;
}

TPoints Polyline(const TPoints& APoints, bool AClosed)
{
    TPoints result;
    RasterPolyline(APoints, AClosed, [&](int32_t X, int32_t Y) { result.push_back({X, Y}); });
    return result;
}

} // namespace

TEST(RasterPolyline, SegmentsShareTheirEnds)
{
    // No points give no pixels; one point gives just that point.
    EXPECT_TRUE(Polyline({}, true).empty());
    EXPECT_EQ(Polyline({{4, 5}}, true), (TPoints{{4, 5}}));
    // With two points the closed flag adds no way back, leaving one segment.
    EXPECT_EQ(Polyline({{0, 0}, {2, 0}}, true), (TPoints{{0, 0}, {1, 0}, {2, 0}}));
    // Each segment emits both its ends, so the shared vertex {2, 0} appears twice: 3 + 2 = 5
    // points.
    EXPECT_EQ(Polyline({{0, 0}, {2, 0}, {2, 1}}, false), (TPoints{{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 1}}));
    // Closing adds the segment from the last vertex back to the first: 2 + 2 + 2 = 6 points.
    EXPECT_EQ(Polyline({{0, 0}, {1, 0}, {1, 1}}, true),
              (TPoints{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 0}}));
}

TEST(RasterPolygon, TriangleFillThenOutline)
{
    // Rows 0 to 3 fill x from 0 to 4 - y, 5 + 4 + 3 + 2 = 14 points, before the outline; row 4
    // holds only the vertex, which the outline draws.
    const TPoints points = Polygon({{0, 0}, {4, 0}, {0, 4}});
    TPoints fill;
    for (int32_t y = 0; y <= 3; ++y)
        for (int32_t x = 0; x <= 4 - y; ++x) fill.push_back({x, y});
    ASSERT_GE(points.size(), fill.size());
    EXPECT_EQ(TPoints(points.begin(), points.begin() + static_cast<ptrdiff_t>(fill.size())), fill);
    const TPoints outline = Polyline({{0, 0}, {4, 0}, {0, 4}}, true);
    EXPECT_EQ(TPoints(points.begin() + static_cast<ptrdiff_t>(fill.size()), points.end()), outline);
}

TEST(RasterPolygon, TwoPointsDrawOneLine)
{
    EXPECT_EQ(Polygon({{0, 0}, {3, 0}}), (TPoints{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(Polygon({{2, 2}}), (TPoints{{2, 2}}));
}

TEST(RasterPolygon, ConcaveShapeFillsBetweenPairsOnly)
{
    // A "U": rows 2..3 cross the notch and must leave it empty.
    const TPoints points = Polygon({{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 0}, {6, 0}, {6, 4}, {0, 4}});
    std::map<int32_t, std::vector<int32_t>> rows;
    for (const auto& p : points) rows[p.Y].push_back(p.X);
    // Row 1 lies beside the notch, so column 3, inside it, must not appear.
    for (const int32_t x : rows[1]) EXPECT_TRUE(x <= 2 || x >= 4) << x;
    EXPECT_EQ(std::count(rows[3].begin(), rows[3].end(), 3), 1);  // below the notch: filled, no outline
}

TEST(CubicBezier, DegenerateAndStraightCurves)
{
    // Four equal control points collapse to one sample and one pixel.
    EXPECT_EQ(SampleCubicBezier({3, 3}, {3, 3}, {3, 3}, {3, 3}), (TPoints{{3, 3}}));
    TPoints dot;
    RasterCubicBezier({3, 3}, {3, 3}, {3, 3}, {3, 3}, [&](int32_t X, int32_t Y) { dot.push_back({X, Y}); });
    EXPECT_EQ(dot, (TPoints{{3, 3}}));

    TPoints row;
    RasterCubicBezier({0, 0}, {3, 0}, {7, 0}, {10, 0}, [&](int32_t X, int32_t Y) { row.push_back({X, Y}); });
    TPoints expected;
    for (int32_t x = 0; x <= 10; ++x) expected.push_back({x, 0});
    EXPECT_EQ(row, expected);
}

TEST(CubicBezier, SamplesFollowTheCurveWithoutRepeats)
{
    const TPoints samples = SampleCubicBezier({0, 0}, {0, 20}, {20, 20}, {20, 0});
    EXPECT_EQ(samples.front(), (TPoint{0, 0}));
    EXPECT_EQ(samples.back(), (TPoint{20, 0}));
    EXPECT_EQ(samples[samples.size() / 2].Y, 15);  // the curve's top at t = 0.5 is 0.75 * 20
    // Consecutive samples never repeat.
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_FALSE(samples[i] == samples[i - 1]);
}
