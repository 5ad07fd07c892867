// The canvas's window-free viewport: levels, mapping, zoom about a point, fit, pan and grid lines.

#include <gtest/gtest.h>

#include "views/core/UPixelCanvasViewport.h"

using namespace qm;

TEST(CanvasViewport, StepsGoToNeighbouringLevelsAndStopAtTheEnds)
{
    const struct {
        int32_t zoom, direction, expected;
    } cases[] = {{1, -1, 0}, {64, 1, 0}, {7, 1, 8}, {7, -1, 6}, {6, 1, 8}, {8, -1, 6}, {1, 1, 2}, {100, -1, 64},
                 {8, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NextCanvasZoomLevel(c.zoom, c.direction), c.expected) << c.zoom << " " << c.direction;

    TCanvasViewport v;
    v.Zoom = 64;
    EXPECT_FALSE(v.StepZoom(1, {10, 10}));
    EXPECT_EQ(v.Zoom, 64);
    v.Zoom = 1;
    EXPECT_FALSE(v.StepZoom(-1, {10, 10}));
    EXPECT_EQ(v.Zoom, 1);
}

TEST(CanvasViewport, ZoomAboutAPointKeepsTheDocumentPointUnderIt)
{
    TCanvasViewport v;
    v.Zoom = 8;
    v.Origin = {20, 20};
    EXPECT_TRUE(v.SetZoomAt(16, {100, 100}));
    EXPECT_EQ(v.Zoom, 16);
    EXPECT_EQ(v.Origin, (TPointF{-60, -60}));
    EXPECT_FALSE(v.SetZoomAt(16, {0, 0}));  // no change
    EXPECT_TRUE(v.SetZoomAt(500, {0, 0}));  // clamped
    EXPECT_EQ(v.Zoom, 64);
    EXPECT_TRUE(v.SetZoomAt(7, {3, 3}));    // any whole zoom is accepted
    EXPECT_EQ(v.Zoom, 7);

    // At scale 1.5 the pixel under a fractional position stays under it through a zoom.
    TCanvasViewport s;
    s.Scale = 1.5;
    s.Zoom = 4;
    s.Origin = {10, 7};
    const TPointF at{53.3f, 41.9f};
    const TPoint before = s.LocalToDoc(at);
    EXPECT_EQ(before, (TPoint{17, 13}));  // floor((79.95 - 10) / 4), floor((62.85 - 7) / 4)
    ASSERT_TRUE(s.StepZoom(1, at));
    EXPECT_EQ(s.Zoom, 5);
    EXPECT_EQ(s.LocalToDoc(at), before);
    EXPECT_EQ(s.Origin.X, std::nearbyint(s.Origin.X));
}

TEST(CanvasViewport, MappingAndLinePositions)
{
    TCanvasViewport v;
    v.Scale = 2;
    v.Zoom = 4;
    v.Origin = {-6, 10};
    EXPECT_EQ(v.DocToLocal(3, 0.5), (TPointF{3, 6}));
    EXPECT_EQ(v.LocalToDoc({-4, 4.9f}), (TPoint{-1, -1}));  // floor, never truncation
    EXPECT_EQ(v.LocalToDoc({3, 7}), (TPoint{3, 1}));
    EXPECT_DOUBLE_EQ(v.EdgeX(3), 3.25);
    const TCanvasRectF doc = v.DocumentRect(10, 5);
    EXPECT_DOUBLE_EQ(doc.Left, -3);
    EXPECT_DOUBLE_EQ(doc.Bottom, 15);
    const TCanvasRectF dirty = v.InvalidationRect({1, 1, 2, 3});
    EXPECT_DOUBLE_EQ(dirty.Left, -3);
    EXPECT_DOUBLE_EQ(dirty.Top, 5);
    EXPECT_DOUBLE_EQ(dirty.Right, 3);
    EXPECT_DOUBLE_EQ(dirty.Bottom, 13);
}

TEST(CanvasViewport, FitChoosesTheLargestLevelAndCentres)
{
    const struct {
        const char* name;
        int32_t docW, docH;
        double width, height, scale;
        int32_t maxFit;
        bool interactive;
        int32_t zoom;
        TPointF origin;
    } cases[] = {
        {"editing canvas: 7 is no level, 8 too large", 32, 32, 400, 300, 1, 64, true, 6, {104, 54}},
        {"preview capped at 1", 32, 32, 400, 300, 1, 1, false, 1, {184, 134}},
        {"nothing fits: zoom 1 overhanging", 1000, 800, 400, 300, 1, 64, true, 1, {-300, -250}},
        {"scale 2 counts device pixels", 32, 32, 400, 300, 2, 64, true, 12, {208, 108}},
        {"no margin in a preview", 10, 10, 40, 40, 1, 64, false, 4, {0, 0}},
    };
    for (const auto& c : cases) {
        TCanvasViewport v;
        v.Scale = c.scale;
        ASSERT_TRUE(v.Fit(c.docW, c.docH, c.width, c.height, c.maxFit, c.interactive)) << c.name;
        EXPECT_EQ(v.Zoom, c.zoom) << c.name;
        EXPECT_EQ(v.Origin, c.origin) << c.name;
    }
    TCanvasViewport empty;
    EXPECT_FALSE(empty.Fit(32, 32, 0, 300, 64, true));
    EXPECT_EQ(empty.Zoom, 8);
}

TEST(CanvasViewport, RestorePanAndGridLines)
{
    TCanvasViewport v;
    EXPECT_FALSE(v.Restore(0, {5, 5}));
    EXPECT_TRUE(v.Restore(7, {2.5f, 3.5f}));  // any zoom; origin rounded half to even
    EXPECT_EQ(v.Zoom, 7);
    EXPECT_EQ(v.Origin, (TPointF{2, 4}));

    // 10 logical pixels at scale 1.5 move the origin 15 device pixels, computed from the start.
    v.Scale = 1.5;
    v.PanFrom({2, 4}, {100, 100}, {110, 99});
    EXPECT_EQ(v.Origin, (TPointF{17, 2}));  // 4 - 1.5 = 2.5 rounds to even 2

    TCanvasViewport g;
    g.Zoom = 10;
    g.Origin = {-35, 20};
    const TCanvasLineRange cols = g.GridLines(100, 200, true);
    EXPECT_EQ(cols.First, 3);
    EXPECT_EQ(cols.Last, 24);  // ceil((200 + 35) / 10)
    const TCanvasLineRange rows = g.GridLines(5, 200, false);
    EXPECT_EQ(rows.First, 0);
    EXPECT_EQ(rows.Last, 5);

    // Narrowed to a repainted span: logical 50..80 holds the edges at device 50..80.
    const TCanvasLineRange span = g.GridLinesIn(100, 50, 80, true);
    EXPECT_EQ(span.First, 8);  // floor((50 + 35) / 10)
    EXPECT_EQ(span.Last, 12);  // ceil((80 + 35) / 10)
    const TCanvasLineRange whole = g.GridLinesIn(100, 0, 200, true);
    EXPECT_EQ(whole.First, cols.First);
    EXPECT_EQ(whole.Last, cols.Last);
    EXPECT_LT(g.GridLinesIn(5, 150, 190, false).Last, g.GridLinesIn(5, 150, 190, false).First);  // below the document
}
