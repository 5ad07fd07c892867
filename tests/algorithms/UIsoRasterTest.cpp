/*
 * Checks the isometric rasteriser on the default grid. Solid constructors sort and tag their
 * extents. SolidFaceAt and IntersectRay cast view rays to find the nearest face and its normal,
 * and RasterSolids visits the covered pixels. The file also checks bounding rectangles, plane
 * predicates for rectangles, ellipses and polygons, region outlines, fractional lines and the
 * light model. Collect, Sequence and FaceAt turn callback output into values the tests can
 * compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "algorithms/UIsoRaster.h"

using namespace qm;

namespace {

using TPixelSet = std::set<std::pair<int32_t, int32_t>>;

// Gathers the plotted pixels into a set, so a pixel plotted twice counts once.
TPixelSet Collect(const std::function<void(const TPlotProc&)>& ARun)
{
    TPixelSet s;
    ARun([&](int32_t X, int32_t Y) { s.insert({X, Y}); });
    return s;
}

// Keeps plot order and repeats, unlike Collect.
std::vector<std::pair<int32_t, int32_t>> Sequence(TPointF A, TPointF B)
{
    std::vector<std::pair<int32_t, int32_t>> s;
    RasterLineF(A, B, [&](int32_t X, int32_t Y) { s.push_back({X, Y}); });
    return s;
}

TIsoFace FaceAt(const std::vector<TIsoSolid>& ASolids, int32_t X, int32_t Y, TIsoVec* ANormal = nullptr)
{
    // The normal is seeded with {7, 7, 7} so a miss can be seen to leave it untouched.
    TIsoVec n{7, 7, 7};
    const TIsoFace f = SolidFaceAt(TIsoGrid::Default(), ASolids, X, Y, n);
    if (ANormal) *ANormal = n;
    return f;
}

} // namespace

TEST(IsoRaster, SolidConstructorsSortAndTag)
{
    // Corners may come in any order and are sorted into X0 <= X1 and so on. Rise2 and Diagonal of
    // -1 mark an unused feature.
    const TIsoSolid b = TIsoSolid::Box(2, 3, 4, 0, 1, 1);
    EXPECT_EQ(b.Kind, TIsoSolidKind::Box);
    EXPECT_EQ(b.X0, 0);
    EXPECT_EQ(b.X1, 2);
    EXPECT_EQ(b.Y0, 1);
    EXPECT_EQ(b.Y1, 3);
    EXPECT_EQ(b.Z0, 1);
    EXPECT_EQ(b.Z1, 4);
    EXPECT_EQ(b.Rise, 0);
    EXPECT_EQ(b.Rise2, -1);
    EXPECT_EQ(b.Diagonal, -1);
    EXPECT_EQ(b.Radius, 0);

    // The corner argument 6 is stored as Diagonal 2, and a prism is still a Box kind.
    const TIsoSolid p = TIsoSolid::Prism(0, 0, 0, 1, 1, 1, 6);
    EXPECT_EQ(p.Kind, TIsoSolidKind::Box);
    EXPECT_EQ(p.Diagonal, 2);

    const TIsoSolid w = TIsoSolid::CornerWedge(0, 0, 0, 1, 1, 1, 2, 1);
    EXPECT_EQ(w.Kind, TIsoSolidKind::Wedge);
    EXPECT_EQ(w.Rise, 2);
    EXPECT_EQ(w.Rise2, 1);

    // Centre (3, 4) and radius 1.5 give x 1.5 to 4.5 and y 2.5 to 5.5, and the heights 2 and -1
    // are sorted into Z0 -1 and Z1 2.
    const TIsoSolid c = TIsoSolid::Cylinder(3, 4, 1.5, 2, -1);
    EXPECT_EQ(c.Kind, TIsoSolidKind::Cylinder);
    EXPECT_EQ(c.Z0, -1);
    EXPECT_EQ(c.Z1, 2);
    EXPECT_EQ(c.X0, 1.5);
    EXPECT_EQ(c.X1, 4.5);
    EXPECT_EQ(c.Y0, 2.5);
    EXPECT_EQ(c.Y1, 5.5);
    EXPECT_EQ(c.Rise2, -1);
    EXPECT_EQ(c.Diagonal, -1);
}

TEST(IsoRaster, UnitBoxFacesOnTheDefaultGrid)
{
    const std::vector<TIsoSolid> box{TIsoSolid::Box(0, 0, 0, 1, 1, 1)};
    // The top holds (0, -8). The Right face, with normal +x, holds (8, 4) and (0, 0), and the Left
    // face, with normal +y, holds (-9, 4) and (-1, 0), so the walls split between columns -1 and
    // 0.
    const struct { int32_t x, y; TIsoFace face; TIsoVec normal; } cases[] = {
        {0, -8, TIsoFace::Top, {0, 0, 1}},   {8, 4, TIsoFace::Right, {1, 0, 0}}, {-9, 4, TIsoFace::Left, {0, 1, 0}},
        {0, 0, TIsoFace::Right, {1, 0, 0}},  {-1, 0, TIsoFace::Left, {0, 1, 0}}, {20, 0, TIsoFace::None, {7, 7, 7}},
        {0, -17, TIsoFace::None, {7, 7, 7}}, {0, 16, TIsoFace::None, {7, 7, 7}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        TIsoVec n;
        EXPECT_EQ(FaceAt(box, c.x, c.y, &n), c.face);
        EXPECT_EQ(n, c.normal);
    }
}

TEST(IsoRaster, NearerSolidHidesTheOther)
{
    const TIsoSolid back = TIsoSolid::Box(0, 0, 0, 1, 1, 1);
    const TIsoSolid front = TIsoSolid::Box(1, 1, 0, 2, 2, 1);
    EXPECT_EQ(FaceAt({back}, 0, 4), TIsoFace::Right);
    // Both list orders give the same answers, so the nearest hit wins whatever order the solids
    // come in.
    for (const auto& order : {std::vector<TIsoSolid>{back, front}, std::vector<TIsoSolid>{front, back}}) {
        TIsoVec n;
        // The front box's top covers where the back box's front edge was seen.
        EXPECT_EQ(FaceAt(order, 0, 4, &n), TIsoFace::Top);
        EXPECT_EQ(n, (TIsoVec{0, 0, 1}));
        EXPECT_EQ(FaceAt(order, 0, -8), TIsoFace::Top);
        // Low down, the front box's Left wall is seen.
        EXPECT_EQ(FaceAt(order, -1, 20), TIsoFace::Left);
    }
}

TEST(IsoRaster, SlopesAndDiagonals)
{
    // A wedge rising towards -gx shows its slope where the box showed its top.
    TIsoVec n;
    // Where the box shows Top, the wedge's slope reports Top with the unnormalised normal (1, 0,
    // 1).
    EXPECT_EQ(FaceAt({TIsoSolid::Wedge(0, 0, 0, 1, 1, 1, 1)}, 0, 0, &n), TIsoFace::Top);
    EXPECT_EQ(n, (TIsoVec{1, 0, 1}));

    // No length along the rise: the slope divides by 1e-9, never by zero.
    const TIsoSolid flat = TIsoSolid::Wedge(0, 0, 0, 0, 1, 1, 0);
    double t = 0;
    TIsoFace face = TIsoFace::None;
    ASSERT_TRUE(IntersectRay(flat, {0, 0.5, 10}, {0, 0, -1}, t, face, n));
    EXPECT_EQ(face, TIsoFace::Top);
    // Starting at z = 10 and casting straight down, t = 10 lands at height 0.
    EXPECT_DOUBLE_EQ(t, 10);
    EXPECT_DOUBLE_EQ(n.X, -1e9);

    // Corner 0 keeps the back half; its cut faces the viewer as a Left face.
    const std::vector<TIsoSolid> back{TIsoSolid::Prism(0, 0, 0, 1, 1, 1, 0)};
    // With the back half kept, the cut shows as a Left face with a normal of about (1, 1) in x and
    // y. The top still shows at (0, -12), and nothing remains at (0, 12).
    EXPECT_EQ(FaceAt(back, 0, 4, &n), TIsoFace::Left);
    EXPECT_NEAR(n.X, 1, 1e-12);
    EXPECT_NEAR(n.Y, 1, 1e-12);
    EXPECT_EQ(FaceAt(back, 0, -12), TIsoFace::Top);
    EXPECT_EQ(FaceAt(back, 0, 12), TIsoFace::None);

    // On a square footprint the cut of corners 1 and 3 runs along the view ray: the pixels on the
    // dropped side miss at once, the kept side looks like the box.
    const std::vector<TIsoSolid> right{TIsoSolid::Prism(0, 0, 0, 1, 1, 1, 1)};
    const std::vector<TIsoSolid> left{TIsoSolid::Prism(0, 0, 0, 1, 1, 1, 3)};
    const std::vector<TIsoSolid> box{TIsoSolid::Box(0, 0, 0, 1, 1, 1)};
    // This range covers the whole unit-box silhouette, whose bounds below run from -17 to 17.
    for (int32_t y = -18; y <= 18; ++y)
        for (int32_t x = -18; x <= 18; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(FaceAt(right, x, y), x >= 0 ? FaceAt(box, x, y) : TIsoFace::None);
            EXPECT_EQ(FaceAt(left, x, y), x < 0 ? FaceAt(box, x, y) : TIsoFace::None);
        }
}

TEST(IsoRaster, CylinderTopAndWall)
{
    // A cylinder of radius 0.5 centred at (0.5, 0.5) fits inside the unit box.
    const std::vector<TIsoSolid> cyl{TIsoSolid::Cylinder(0.5, 0.5, 0.5, 0, 1)};
    TIsoVec n;
    EXPECT_EQ(FaceAt(cyl, 0, -8, &n), TIsoFace::Top);
    EXPECT_EQ(n, (TIsoVec{0, 0, 1}));
    EXPECT_EQ(FaceAt(cyl, 6, 4, &n), TIsoFace::Right);
    // The Right wall's normal is horizontal and leans more towards +x than +y.
    EXPECT_GT(n.X, n.Y);
    EXPECT_EQ(n.Z, 0);
    EXPECT_EQ(FaceAt(cyl, -7, 4), TIsoFace::Left);
    // Outside the circle's silhouette, though inside the square's.
    EXPECT_EQ(FaceAt(cyl, 15, 4), TIsoFace::None);
    EXPECT_EQ(FaceAt({TIsoSolid::Box(0, 0, 0, 1, 1, 1)}, 15, 4), TIsoFace::Right);

    // A ray along the axis, which the view never casts, hits the top inside the circle only.
    double t = 0;
    TIsoFace face = TIsoFace::None;
    // (0.5, 0.6) is inside the circle, so the ray from z 5 meets the top at z 1 after t = 4. (1.5,
    // 0.5) lies outside the circle and misses.
    EXPECT_TRUE(IntersectRay(cyl[0], {0.5, 0.6, 5}, {0, 0, -1}, t, face, n));
    EXPECT_EQ(face, TIsoFace::Top);
    EXPECT_DOUBLE_EQ(t, 4);
    EXPECT_FALSE(IntersectRay(cyl[0], {1.5, 0.5, 5}, {0, 0, -1}, t, face, n));
}

TEST(IsoRaster, RasterSolidsVisitsEveryCoveredPixelOnce)
{
    const TIsoGrid grid = TIsoGrid::Default();
    int calls = 0;
    // With no solids, the callback never runs.
    RasterSolids(grid, {}, [&](int32_t, int32_t, TIsoFace, const TIsoVec&) { ++calls; });
    EXPECT_EQ(calls, 0);

    // This mixes every solid kind, with overlaps, so hidden faces must be resolved.
    const std::vector<TIsoSolid> solids{TIsoSolid::Box(0, 0, 0, 1, 1, 1), TIsoSolid::Wedge(2, -1, 0, 3, 1, 2, 3),
                                        TIsoSolid::Cylinder(-1, 2, 0.75, 0.5, 2.5),
                                        TIsoSolid::Prism(1, 1, 0, 3, 2, 1, 2)};
    std::map<std::pair<int32_t, int32_t>, TIsoFace> seen;
    RasterSolids(grid, solids, [&](int32_t X, int32_t Y, TIsoFace AFace, const TIsoVec& ANormal) {
        EXPECT_NE(AFace, TIsoFace::None);
        TIsoVec expected;
        EXPECT_EQ(SolidFaceAt(grid, solids, X, Y, expected), AFace);
        EXPECT_EQ(ANormal, expected);
        // Each visit must agree with SolidFaceAt and is never None, and a failed insert means the
        // same pixel was visited twice.
        EXPECT_TRUE(seen.insert({{X, Y}, AFace}).second);
    });
    // Nothing is covered outside the rasterised area.
    for (int32_t y = -80; y < 80; ++y)
        for (int32_t x = -80; x < 80; ++x) {
            TIsoVec n;
            // This brute-force scan checks the other direction: every covered pixel in the area
            // was visited.
            if (SolidFaceAt(grid, solids, x, y, n) != TIsoFace::None) {
                EXPECT_TRUE(seen.count({x, y})) << x << "," << y;
            }
        }
    // The scene must cover more than 1000 pixels, so a run that visits nothing cannot pass.
    EXPECT_GT(seen.size(), 1000u);
}

TEST(IsoRaster, BoundsCoverWithOnePixelToSpare)
{
    const TIsoGrid grid = TIsoGrid::Default();
    EXPECT_EQ(PointsBounds({}), TRect{});
    // The rectangle reaches one pixel past the rounded-out extremes: 0.5 becomes -1, -2 becomes
    // -3, 3 becomes 4 and 1.25 becomes 3.
    EXPECT_EQ(PointsBounds({{0.5f, -2.0f}, {3.0f, 1.25f}}), (TRect{-1, -3, 4, 3}));
    // The unit box's silhouette plus one spare pixel on every side gives -17 to 17.
    EXPECT_EQ(SolidBounds(grid, TIsoSolid::Box(0, 0, 0, 1, 1, 1)), (TRect{-17, -17, 17, 17}));
    EXPECT_EQ(PlaneRectBounds(grid, TIsoPlane::Top, 0, 0, 0, 2, 1), (TRect{-17, -1, 33, 25}));
    EXPECT_EQ(PlaneRectBounds(grid, TIsoPlane::Left, 0, 0, 0, 1, 1), (TRect{-1, -17, 17, 9}));
}

TEST(IsoRaster, PlaneRectanglesAreHalfOpen)
{
    const TIsoGrid grid = TIsoGrid::Default();
    const TRect area{-40, -40, 60, 60};
    // The corners of both are given reversed, and the predicate still covers cells x 0 to 1 in row
    // 0.
    const TPixelPredicate both = PlaneRectPredicate(grid, TIsoPlane::Top, 0, 2, 1, 0, 0);
    const TPixelPredicate first = PlaneRectPredicate(grid, TIsoPlane::Top, 0, 0, 0, 1, 1);
    const TPixelPredicate second = PlaneRectPredicate(grid, TIsoPlane::Top, 0, 1, 0, 2, 1);
    int covered = 0;
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x) {
            const TPoint cell = grid.PixelToCell(x, y, 0);
            const bool inCells = cell.Y == 0 && (cell.X == 0 || cell.X == 1);
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(both(x, y), inCells);
            // The two adjacent cells share an edge but no pixel, and together they cover exactly
            // what both covers.
            EXPECT_FALSE(first(x, y) && second(x, y));
            EXPECT_EQ(first(x, y) || second(x, y), both(x, y));
            covered += both(x, y);
        }
    EXPECT_EQ(covered, 2 * 256);  // a 32 x 16 diamond holds 256 pixel centres
}

TEST(IsoRaster, PlaneEllipseAndPolygon)
{
    const TIsoGrid grid = TIsoGrid::Default();
    const TRect area{-40, -40, 40, 40};
    // A zero radius on one axis, or a polygon with only two points, encloses no pixel.
    const TPixelPredicate none = PlaneEllipsePredicate(grid, TIsoPlane::Top, 0, 0.5, 0.5, 0, 1);
    const TPixelPredicate unit = PlaneEllipsePredicate(grid, TIsoPlane::Top, 0, 0.5, 0.5, 1, 1);
    const TPixelPredicate line = PlanePolygonPredicate(grid, TIsoPlane::Top, 0, {{0, 0}, {4, 4}});
    const TPixelPredicate square = PlanePolygonPredicate(grid, TIsoPlane::Right, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const TPixelPredicate rightRect = PlaneRectPredicate(grid, TIsoPlane::Right, 0, 0, 0, 1, 1);
    int inside = 0;
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_FALSE(none(x, y));
            EXPECT_FALSE(line(x, y));
            const TPointF p = grid.PixelPlaneCoords(TIsoPlane::Top, 0, x, y);
            const double du = p.X - 0.5, dv = p.Y - 0.5;
            // Inside means strictly within radius 1 of (0.5, 0.5) in plane coordinates, with a
            // small tolerance below 1.
            EXPECT_EQ(unit(x, y), du * du + dv * dv < 0.999999999);
            inside += unit(x, y);
            // On pixel centres that avoid the edges a polygon square and a plane rectangle agree.
            EXPECT_EQ(square(x, y), rightRect(x, y));
        }
    // The circle's area, pi cells, must exceed one cell's 256 pixels.
    EXPECT_GT(inside, 256);
}

TEST(IsoRaster, OutlineIsTheInnerBorderOfTheRegion)
{
    // A 6 x 2 strip: every pixel has a neighbour outside, so the outline is the whole strip.
    const TPixelPredicate strip = [](int32_t X, int32_t Y) { return X >= 2 && X < 8 && Y >= 1 && Y < 3; };
    const TRect area{0, 0, 10, 5};
    const TPixelSet filled = Collect([&](const TPlotProc& P) { PlotPredicateRegion(area, strip, false, P); });
    const TPixelSet outline = Collect([&](const TPlotProc& P) { PlotPredicateRegion(area, strip, true, P); });
    EXPECT_EQ(filled.size(), 12u);
    EXPECT_EQ(outline, filled);

    // A 4 x 4 block loses its 2 x 2 middle; order is rows from the top.
    const TPixelPredicate block = [](int32_t X, int32_t Y) { return X >= 0 && X < 4 && Y >= 0 && Y < 4; };
    std::vector<std::pair<int32_t, int32_t>> order;
    // The block loses its inner 2 x 2, leaving 12 pixels. Row 0 gives the first four, so row 1
    // begins at index 4 with its two edge pixels (0, 1) and (3, 1).
    PlotPredicateRegion({-1, -1, 6, 6}, block, true, [&](int32_t X, int32_t Y) { order.push_back({X, Y}); });
    EXPECT_EQ(order.size(), 12u);
    EXPECT_EQ(order.front(), std::make_pair(0, 0));
    EXPECT_EQ(order[4], std::make_pair(0, 1));
    EXPECT_EQ(order[5], std::make_pair(3, 1));
    // The walk stays inside the given rectangle.
    const TPixelSet clipped = Collect([&](const TPlotProc& P) { PlotPredicateRegion({0, 0, 2, 2}, block, false, P); });
    // The 4 x 4 block is clipped to the 2 x 2 area, leaving four pixels.
    EXPECT_EQ(clipped.size(), 4u);
}

TEST(IsoRaster, FractionalLines)
{
    using V = std::vector<std::pair<int32_t, int32_t>>;
    // A zero-length line plots the one pixel holding its point.
    EXPECT_EQ(Sequence({3, 5}, {3, 5}), (V{{3, 5}}));
    const V diagonal = Sequence({0, 0}, {4, 2});
    EXPECT_EQ(diagonal.front(), std::make_pair(0, 0));
    // Ending exactly on corner (4, 2) plots (3, 1) last, not (4, 2), which gives four pixels.
    EXPECT_EQ(diagonal.back(), std::make_pair(3, 1));
    EXPECT_EQ(diagonal.size(), 4u);
    // Backwards from the far corner: from the pixel left towards the pixel arrived in.
    const V back = Sequence({4, 2}, {0, 0});
    EXPECT_EQ(back.front(), std::make_pair(3, 1));
    EXPECT_EQ(back.back(), std::make_pair(0, 0));
    // Fractional ends pick the pixels that hold them.
    EXPECT_EQ(Sequence({0.5f, 0.5f}, {2.5f, 0.5f}), (V{{0, 0}, {1, 0}, {2, 0}}));
    // Negative values floor downwards, so -0.5 goes to -1 and -1.5 to -2.
    EXPECT_EQ(Sequence({-0.5f, 1.5f}, {-0.5f, -1.5f}), (V{{-1, 1}, {-1, 0}, {-1, -1}, {-1, -2}}));
}

TEST(IsoRaster, LightModel)
{
    // Light vectors are not normalised, and their z component is 1.
    EXPECT_EQ(LightVector(TLightDirection::NorthWest), (TIsoVec{-1, 0, 1}));
    EXPECT_EQ(LightVector(TLightDirection::East), (TIsoVec{0.5, -0.5, 1}));
    // NorthEast, East and SouthEast swap the last two ranks, and every other direction keeps {0,
    // 1, 2}.
    const struct { TLightDirection dir; std::array<int32_t, 3> ranks; } cases[] = {
        {TLightDirection::North, {0, 1, 2}},     {TLightDirection::NorthEast, {0, 2, 1}},
        {TLightDirection::East, {0, 2, 1}},      {TLightDirection::SouthEast, {0, 2, 1}},
        {TLightDirection::South, {0, 1, 2}},     {TLightDirection::SouthWest, {0, 1, 2}},
        {TLightDirection::West, {0, 1, 2}},      {TLightDirection::NorthWest, {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dir));
        EXPECT_EQ(FaceLightRanks(c.dir), c.ranks);
    }

    const TIsoGrid grid = TIsoGrid::Default();
    // One cell of north-west light shifts the shadow (16, 8), and south-east reverses that. North
    // gives (0, 11), West gives (23, 0), and distance 0 gives no shift.
    EXPECT_EQ(ShadowOffset(grid, TLightDirection::NorthWest, 1), (TPoint{16, 8}));
    EXPECT_EQ(ShadowOffset(grid, TLightDirection::North, 1), (TPoint{0, 11}));
    EXPECT_EQ(ShadowOffset(grid, TLightDirection::West, 1), (TPoint{23, 0}));
    EXPECT_EQ(ShadowOffset(grid, TLightDirection::SouthEast, 1), (TPoint{-16, -8}));
    EXPECT_EQ(ShadowOffset(grid, TLightDirection::NorthWest, 0), (TPoint{0, 0}));
    // Halves go to the even neighbour: 2.5 cells to the north-west is 40 by 20 pixels, 0.25 is 4 by 2,
    // 0.03125 is (0.5, 0.25), which rounds to (0, 0).
    EXPECT_EQ(ShadowOffset(grid, TLightDirection::NorthWest, 0.03125), (TPoint{0, 0}));
    // 0.09375 cells is (1.5, 0.75) pixels, which rounds to (2, 1).
    EXPECT_EQ(ShadowOffset(grid, TLightDirection::NorthWest, 0.09375), (TPoint{2, 1}));
}
