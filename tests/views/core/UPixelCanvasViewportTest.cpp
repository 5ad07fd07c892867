// The canvas's window-free viewport: levels, mapping, zoom about a point, fit, pan and grid lines.

#include <gtest/gtest.h>

#include "views/core/UPixelCanvasViewport.h"

using namespace qm;

TEST(CanvasViewport, StepsGoToNeighbouringLevelsAndStopAtTheEnds)
{
    // The cases are current zoom, direction and expected result. A negative zoom n stands for
    // 1/|n|, and 0 comes back when there is no further level or the direction is 0. Traced: 6 up
    // skips 7 to 8, 1 down goes to -2, -16 up jumps to -12, and 100 steps down to 64.
    const struct {
        int32_t zoom, direction, expected;
    } cases[] = {{1, -1, -2}, {64, 1, 0}, {7, 1, 8}, {7, -1, 6}, {6, 1, 8}, {8, -1, 6}, {1, 1, 2}, {100, -1, 64},
                 {8, 0, 0},
                 // below 1: 1/2, 1/3, 1/4 ... down to 1/16, and back up to 1
                 {-2, -1, -3}, {-3, -1, -4}, {-2, 1, 1}, {-16, -1, 0}, {-16, 1, -12}, {-7, 1, -6}, {-7, -1, -8}};
    for (const auto& c : cases)
        EXPECT_EQ(NextCanvasZoomLevel(c.zoom, c.direction), c.expected) << c.zoom << " " << c.direction;

    // At either end StepZoom reports false and leaves Zoom untouched.
    TCanvasViewport v;
    v.Zoom = 64;
    EXPECT_FALSE(v.StepZoom(1, {10, 10}));
    EXPECT_EQ(v.Zoom, 64);
    v.Zoom = -16;
    EXPECT_FALSE(v.StepZoom(-1, {10, 10}));
    EXPECT_EQ(v.Zoom, -16);
}

TEST(CanvasViewport, ZoomAboutAPointKeepsTheDocumentPointUnderIt)
{
    TCanvasViewport v;
    v.Zoom = 8;
    v.Origin = {20, 20};
    // The document x under 100 is (100 - 20) / 8 = 10. At zoom 16 it stays under 100 only with an
    // origin of 100 - 10 * 16 = -60.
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
    // One step up from 4 is 5. The origin is solved again so that pixel (17, 13) still covers
    // device point (79.95, 62.85).
    ASSERT_TRUE(s.StepZoom(1, at));
    EXPECT_EQ(s.Zoom, 5);
    EXPECT_EQ(s.LocalToDoc(at), before);
    // The origin stays a whole number of device pixels, so with a whole zoom every pixel edge
    // falls on a device pixel boundary.
    EXPECT_EQ(s.Origin.X, std::nearbyint(s.Origin.X));
}

TEST(CanvasViewport, MappingAndLinePositions)
{
    TCanvasViewport v;
    v.Scale = 2;
    v.Zoom = 4;
    v.Origin = {-6, 10};
    // Device x is -6 + 3 * 4 = 6 and y is 10 + 0.5 * 4 = 12. Dividing by Scale 2 gives logical (3,
    // 6), so fractional document positions are accepted.
    EXPECT_EQ(v.DocToLocal(3, 0.5), (TPointF{3, 6}));
    // Logical -4 is device -8, which is -2 from the origin, or -0.5 document pixels. Flooring
    // gives -1 where truncation would give 0.
    EXPECT_EQ(v.LocalToDoc({-4, 4.9f}), (TPoint{-1, -1}));  // floor, never truncation
    EXPECT_EQ(v.LocalToDoc({3, 7}), (TPoint{3, 1}));
    // Edge 3 sits at device 6, and the expected 3.25 equals (6 + 0.5) / 2.
    EXPECT_DOUBLE_EQ(v.EdgeX(3), 3.25);
    // Left is the origin -6 over Scale 2, and Bottom is (10 + 5 * 4) / 2 = 15.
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
        {"larger than the view: 1/4 fits 1000 x 800 in 352 x 252", 1000, 800, 400, 300, 1, 64, true, -4, {75, 50}},
        {"a 2048 square in the preview at 1/10", 2048, 2048, 248, 220, 1, 1, false, -10, {22, 8}},
        {"nothing fits even at 1/16: the smallest level", 9000, 9000, 400, 300, 1, 64, true, -16, {-81, -131}},
        {"scale 2 counts device pixels", 32, 32, 400, 300, 2, 64, true, 12, {208, 108}},
        {"no margin in a preview", 10, 10, 40, 40, 1, 64, false, 4, {0, 0}},
    };
    for (const auto& c : cases) {
        TCanvasViewport v;
        v.Scale = c.scale;
        // Interactive fits leave 24 logical pixels on each side, so 400 x 300 becomes 352 x 252.
        // There 32 * 8 = 256 is too tall, and zoom 6 centres at ((400 - 192) / 2, (300 - 192) / 2)
        // = (104, 54). Fractional centres round: 2048 / 10 = 204.8 leaves 21.6, stored as 22. At
        // Scale 2 the margin and origin count device pixels: 600 - 96 = 504 holds 32 * 12 = 384,
        // centred at (208, 108).
        ASSERT_TRUE(v.Fit(c.docW, c.docH, c.width, c.height, c.maxFit, c.interactive)) << c.name;
        EXPECT_EQ(v.Zoom, c.zoom) << c.name;
        EXPECT_EQ(v.Origin, c.origin) << c.name;
    }
    TCanvasViewport empty;
    EXPECT_FALSE(empty.Fit(32, 32, 0, 300, 64, true));
    // A zero-width view fails and keeps the default zoom of 8.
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
    // Panning starts from the origin passed in, (2, 4), and adds the mouse offset times Scale:
    // (10, -1) logical becomes (15, -1.5) device.
    v.PanFrom({2, 4}, {100, 100}, {110, 99});
    EXPECT_EQ(v.Origin, (TPointF{17, 2}));  // 4 - 1.5 = 2.5 rounds to even 2

    TCanvasViewport g;
    g.Zoom = 10;
    g.Origin = {-35, 20};
    // With zoom 10 and origin x -35, the view's left edge is document x 3.5, so the first column
    // line is 3.
    const TCanvasLineRange cols = g.GridLines(100, 200, true);
    EXPECT_EQ(cols.First, 3);
    EXPECT_EQ(cols.Last, 24);  // ceil((200 + 35) / 10)
    // The document y at the view top is (0 - 20) / 10 = -2, clamped to 0. The view bottom reaches
    // 18, clamped to the 5 rows.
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
    // Device 150..190 covers rows 13 to 17, all past row 5, so Last is clamped below First and the
    // range is empty.
    EXPECT_LT(g.GridLinesIn(5, 150, 190, false).Last, g.GridLinesIn(5, 150, 190, false).First);  // below the document
}

TEST(CanvasViewport, ReducedLevelsMapOneDevicePixelToSeveralDocumentPixels)
{
    // Negative zooms divide, so -4 gives 0.25. Clamping maps 0 and -1, which are no zoom, to 1,
    // and holds the range to -16..64.
    EXPECT_DOUBLE_EQ(CanvasZoomFactor(-4), 0.25);
    EXPECT_DOUBLE_EQ(CanvasZoomFactor(3), 3);
    EXPECT_EQ(ClampCanvasZoom(-40), -16);
    EXPECT_EQ(ClampCanvasZoom(0), 1);
    EXPECT_EQ(ClampCanvasZoom(-1), 1);
    EXPECT_EQ(ClampCanvasZoom(500), 64);

    TCanvasViewport v;
    v.Zoom = -4;
    v.Origin = {10, 20};
    // At 1/4, document x 400 is 100 device pixels past origin 10, so 110; y 8 is 2 past 20, so 22.
    EXPECT_EQ(v.DocToLocal(400, 8), (TPointF{110, 22}));
    EXPECT_EQ(v.LocalToDoc({110, 22}), (TPoint{400, 8}));
    // Device 9 is one pixel left of the origin and covers document -4..-1. The first of those, -4,
    // comes back.
    EXPECT_EQ(v.LocalToDoc({9, 19}), (TPoint{-4, -4}));
    const TCanvasRectF doc = v.DocumentRect(2048, 1024);
    EXPECT_DOUBLE_EQ(doc.Right, 10 + 512);
    EXPECT_DOUBLE_EQ(doc.Bottom, 20 + 256);

    // Zooming out about a point keeps the document point under it.
    TCanvasViewport z;
    z.Zoom = 1;
    z.Origin = {0, 0};
    // The step down from 1 is -2, half size. Document (100, 60) stays at device (100, 60) only
    // with origin (100 - 50, 60 - 30).
    ASSERT_TRUE(z.StepZoom(-1, {100, 60}));
    EXPECT_EQ(z.Zoom, -2);
    EXPECT_EQ(z.LocalToDoc({100, 60}), (TPoint{100, 60}));
    EXPECT_EQ(z.Origin, (TPointF{50, 30}));

    // A stored reduced view comes back; codes that are no zoom do not.
    TCanvasViewport r;
    EXPECT_TRUE(r.Restore(-3, {1, 1}));
    EXPECT_EQ(r.Zoom, -3);
    // -1 and -17 are not levels, so Restore refuses them and keeps -3.
    EXPECT_FALSE(r.Restore(-1, {1, 1}));
    EXPECT_FALSE(r.Restore(-17, {1, 1}));
    EXPECT_EQ(r.Zoom, -3);
}

TEST(CanvasViewport, PanningKeepsPartOfTheDocumentInView)
{
    // At zoom 8 the document is 256 device pixels wide. Far right clamps the origin to 400 - 32 =
    // 368 and far left to 32 - 256 = -224, so 32 pixels stay visible. At zoom 1 the document fits
    // and stays whole at 0. At Scale 1.5 the view is 600 device pixels and 48 are kept, giving
    // 552.
    const struct {
        const char* name;
        int32_t zoom;
        double scale;
        TPointF pan;  // where the mouse ends, from (100, 100)
        TPointF origin;
    } cases[] = {
        {"far right: 32 pixels stay at the right edge", 8, 1, {5000, 100}, {368, 0}},
        {"far left: 32 pixels stay at the left edge", 8, 1, {-5000, 100}, {-224, 0}},
        {"far down and up", 8, 1, {100, -9000}, {0, -224}},
        {"a small document stays whole", 1, 1, {-5000, 100}, {0, 0}},
        {"scale 1.5 keeps 48 device pixels", 8, 1.5, {5000, 100}, {552, 0}},
        {"a short pan is left alone", 8, 1, {150, 80}, {50, -20}},
    };
    for (const auto& c : cases) {
        TCanvasViewport v;
        v.Zoom = c.zoom;
        v.Scale = c.scale;
        // Each pan starts at origin (0, 0) with the mouse at (100, 100). KeepInView then clamps
        // for a 32 x 32 document in a 400 x 300 view.
        v.PanFrom({0, 0}, {100, 100}, c.pan);
        v.KeepInView(32, 32, 400, 300);
        EXPECT_EQ(v.Origin, c.origin) << c.name;
    }
}
