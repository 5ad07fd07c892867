/*
 * Tests the raster helpers by running each one with a plot callback that appends every plotted
 * point to a vector. The points are then compared with hand-worked lists, with a closed form, or
 * as sets where order does not matter. Line, rectangle and ellipse tests check exact sequences,
 * reversal symmetry, coverage and row order. Brush tests check mask bits and how a stamp is
 * centred. Flood-fill tests check scanline order, walls, per-pixel against span output, repeated
 * and nested fills, and predicate caching, while the stroke-helper tests check L-corners and Shift
 * constraints.
 */
#include "algorithms/URaster.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "model/UPixelBuffer.h"

using namespace qm;

namespace {

using TPoints = std::vector<TPoint>;

// Works with any callable that accepts the plot procedure, and records points in the order they
// are plotted, so tests can check order as well as content.
template <class TRasteriser>
TPoints Collect(TRasteriser ARaster)
{
    TPoints points;
    ARaster([&](int32_t X, int32_t Y) { points.push_back({X, Y}); });
    return points;
}

TPoints LinePoints(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
{
    // Capturing the endpoints by reference holds because Collect runs the rasteriser before it
    // returns.
    return Collect([&](const TPlotProc& APlot) { RasterLine(X0, Y0, X1, Y1, APlot); });
}

// Drops order and duplicates; comparing the set's size with the vector's size shows whether any
// point was plotted twice.
std::set<std::pair<int32_t, int32_t>> AsSet(const TPoints& APoints)
{
    std::set<std::pair<int32_t, int32_t>> result;
    for (const auto& p : APoints) result.insert({p.X, p.Y});
    return result;
}

// Buffer from rows of digits, one palette index per character.
std::unique_ptr<TPixelBuffer> MakeBuffer(const std::vector<std::string>& ARows)
{
    // Width is taken from the first row, so ARows must be non-empty with rows of equal length;
    // each digit minus '0' gives an index from 0 to 9.
    auto buffer = TPixelBuffer::Create(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
    for (size_t y = 0; y < ARows.size(); ++y)
        for (size_t x = 0; x < ARows[y].size(); ++x)
            buffer->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(ARows[y][x] - '0'));
    return buffer;
}

} // namespace

// From (0, 0) to (5, 2) the major run is n = 5 and the minor is m = 2, so the closed form gives
// offsets 0, 0, 1, 1, 2, 2 for k = 0..5. The reverse call must give the same cells backwards, and
// a zero-length line plots its one point once, even at negative coordinates.
TEST(RasterLine, ShallowLineAndItsReverse)
{
    const TPoints expected{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    EXPECT_EQ(LinePoints(0, 0, 5, 2), expected);
    EXPECT_EQ(LinePoints(5, 2, 0, 0), TPoints(expected.rbegin(), expected.rend()));
    EXPECT_EQ(LinePoints(3, -7, 3, -7), (TPoints{{3, -7}}));
}

// A fixed seed makes the 2000 random lines the same on every run, and a failing pair is printed
// with its endpoints.
TEST(RasterLine, MatchesTheClosedFormAndIsSymmetric)
{
    // off(k) = (2km + n) div 2n for the first half, mirrored for the second.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coordinate(-40, 40);
    for (int trial = 0; trial < 2000; ++trial) {
        int32_t x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random), y1 = coordinate(random);
        const TPoints forward = LinePoints(x0, y0, x1, y1);
        TPoints backward = LinePoints(x1, y1, x0, y0);
        ASSERT_EQ(forward, TPoints(backward.rbegin(), backward.rend())) << x0 << "," << y0 << " " << x1 << "," << y1;
        // Orders the endpoints left to right, or top to bottom when vertical, so the closed form
        // always starts from the same end.
        if (x1 < x0 || (x1 == x0 && y1 < y0)) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
        const int64_t n = std::max(dx, dy), m = std::min(dx, dy);
        // Each step sign is -1, 0 or +1, taken from the two comparisons.
        const int64_t sx = (x1 > x0) - (x1 < x0), sy = (y1 > y0) - (y1 < y0);
        const TPoints ordered = LinePoints(x0, y0, x1, y1);
        // The line must hold exactly one point per step along the major axis, endpoints included.
        ASSERT_EQ(static_cast<int64_t>(ordered.size()), n + 1);
        for (int64_t k = 0; k <= n; ++k) {
            // The second half is measured from the far end, so both halves round the same way. For
            // n = 5, m = 2, k = 4 this gives 2 - (4 + 5) / 10 = 2.
            const int64_t off = k <= n / 2 ? (2 * k * m + n) / (2 * n) : m - (2 * (n - k) * m + n) / (2 * n);
            // When dx equals dy, x is treated as the major axis.
            const TPoint p = dx >= dy ? TPoint{static_cast<int32_t>(x0 + sx * k), static_cast<int32_t>(y0 + sy * off)}
                                      : TPoint{static_cast<int32_t>(x0 + sx * off), static_cast<int32_t>(y0 + sy * k)};
            ASSERT_EQ(ordered[static_cast<size_t>(k)], p) << "k " << k;
        }
    }
}

TEST(RasterRect, OutlineAndFill)
{
    // The corners (2, 5) and (2, 3) give a one-column rectangle; its two ends come first, then the
    // middle cell.
    EXPECT_EQ(Collect([](const TPlotProc& P) { RasterRectOutline(2, 5, 2, 3, P); }),
              (TPoints{{2, 3}, {2, 5}, {2, 4}}));
    EXPECT_EQ(Collect([](const TPlotProc& P) { RasterRectOutline(0, 0, 0, 0, P); }), (TPoints{{0, 0}}));
    // A 4 x 3 rectangle has a border of 2*4 + 2*3 - 4 = 10 cells, and the matching set size shows
    // that no corner is plotted twice.
    const TPoints outline = Collect([](const TPlotProc& P) { RasterRectOutline(3, 2, 0, 0, P); });
    EXPECT_EQ(outline.size(), 10u);
    EXPECT_EQ(AsSet(outline).size(), 10u);
    // Corners given in reverse order still fill row by row from the top-left.
    EXPECT_EQ(Collect([](const TPlotProc& P) { RasterRectFilled(1, 1, 0, 0, P); }),
              (TPoints{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(RasterEllipse, FlatAndSmallBoxes)
{
    // A one-row box gives the whole row, in any order.
    EXPECT_EQ(AsSet(Collect([](const TPlotProc& P) { RasterEllipseOutline(0, 0, 4, 0, P); })),
              AsSet({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    const TPoints tall = Collect([](const TPlotProc& P) { RasterEllipseOutline(0, 4, 0, 0, P); });
    // A one-column box gives only rows 1 to 3, in this order; the box's top and bottom cells are
    // not plotted.
    EXPECT_EQ(tall, (TPoints{{0, 2}, {0, 3}, {0, 1}}));

    // In a 5 x 5 box the outline is exactly the middle three cells of each side, 4 * 3 = 12
    // points, with no corners.
    const TPoints circle = Collect([](const TPlotProc& P) { RasterEllipseOutline(0, 0, 4, 4, P); });
    EXPECT_EQ(circle.size(), 12u);
    const auto set = AsSet(circle);
    EXPECT_EQ(set.size(), 12u);
    for (const auto& corner : {std::pair{0, 0}, {4, 0}, {0, 4}, {4, 4}}) EXPECT_EQ(set.count(corner), 0u);
    for (int32_t side = 1; side <= 3; ++side)
        for (const auto& p : {std::pair{0, side}, {4, side}, {side, 0}, {side, 4}}) EXPECT_EQ(set.count(p), 1u);
}

TEST(RasterEllipse, FilledCoversTheOutlineRowByRow)
{
    // The filled ellipse gets its corners in reverse order while the outline gets them forwards,
    // so the fill must not depend on corner order.
    const TPoints filled = Collect([](const TPlotProc& P) { RasterEllipseFilled(6, 5, 0, 0, P); });
    const TPoints outline = Collect([](const TPlotProc& P) { RasterEllipseOutline(0, 0, 6, 5, P); });
    const auto filledSet = AsSet(filled);
    EXPECT_EQ(filledSet.size(), filled.size());
    for (const auto& p : outline) EXPECT_EQ(filledSet.count({p.X, p.Y}), 1u);
    for (size_t i = 1; i < filled.size(); ++i) {
        // Each point must lie either on a later row or directly to the right of the previous one,
        // so the rows come top to bottom as gap-free runs from left to right.
        const bool ordered = filled[i].Y > filled[i - 1].Y || (filled[i].Y == filled[i - 1].Y && filled[i].X == filled[i - 1].X + 1);
        EXPECT_TRUE(ordered) << i;
    }
    // Each row is one run between the outline's extremes.
    EXPECT_EQ(filled.front().Y, 0);
    EXPECT_EQ(filled.back().Y, 5);
}

TEST(BrushMask, SquareAndRoundShapes)
{
    // Size 0 still gives a one-cell mask, and Contains reports false for any cell outside the
    // mask, negative ones included.
    const TBrushMask tiny = BuildBrushMask(0, true);
    EXPECT_EQ(tiny.Size, 1);
    EXPECT_TRUE(tiny.Contains(0, 0));
    EXPECT_FALSE(tiny.Contains(1, 0));
    EXPECT_FALSE(tiny.Contains(-1, 0));

    const TBrushMask plus = BuildBrushMask(3, true);
    // Bits are stored row by row, index y * Size + x; with the flag set, size 3 drops its four
    // corners.
    const std::vector<bool> plusBits{false, true, false, true, true, true, false, true, false};
    EXPECT_EQ(plus.Bits, plusBits);

    const TBrushMask five = BuildBrushMask(5, true);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const bool corner = (x == 0 || x == 4) && (y == 0 || y == 4);
            EXPECT_EQ(five.Contains(x, y), !corner) << x << "," << y;
        }
    // With the flag set, sizes 2 and 4 lose no cells; without it, size 4 is a full square.
    const TBrushMask two = BuildBrushMask(2, true);
    EXPECT_EQ(two.Bits, std::vector<bool>(4, true));
    EXPECT_EQ(BuildBrushMask(4, false).Bits, std::vector<bool>(16, true));
}

TEST(BrushMask, StampCentresTheMask)
{
    EXPECT_EQ(Collect([](const TPlotProc& P) { StampBrushMask(7, 8, BuildBrushMask(1, false), P); }), (TPoints{{7, 8}}));
    // An even size reaches right and down from the stamp point, so size 2 at (0, 0) covers (0, 0)
    // to (1, 1).
    EXPECT_EQ(Collect([](const TPlotProc& P) { StampBrushMask(0, 0, BuildBrushMask(2, false), P); }),
              (TPoints{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    // The size-3 plus is centred on (5, 5) with offsets from -1 to 1, and its set cells are
    // plotted in row order.
    EXPECT_EQ(Collect([](const TPlotProc& P) { StampBrushMask(5, 5, BuildBrushMask(3, true), P); }),
              (TPoints{{5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}}));
}

TEST(FloodFill, ContiguousRegionInScanlineOrder)
{
    const auto buffer = MakeBuffer({
        "11011",
        "10001",
        "11011",
        "00000",
    });
    // The predicate decides which palette indices may be filled; here only 0 may.
    auto isZero = [](uint8_t AIndex) { return AIndex == 0; };
    const TPoints filled = Collect([&](const TPlotProc& P) { FloodFill(*buffer, 2, 1, true, isZero, P); });
    // Run of the seed, then the row below (popped first), then the row above.
    const TPoints expected{{1, 1}, {2, 1}, {3, 1}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {2, 0}};
    EXPECT_EQ(filled, expected);

    // A seed on a non-matching pixel, a seed beyond the width, and a seed at negative y, even in
    // global mode, all plot nothing.
    EXPECT_TRUE(Collect([&](const TPlotProc& P) { FloodFill(*buffer, 0, 0, true, isZero, P); }).empty());
    EXPECT_TRUE(Collect([&](const TPlotProc& P) { FloodFill(*buffer, 5, 0, true, isZero, P); }).empty());
    EXPECT_TRUE(Collect([&](const TPlotProc& P) { FloodFill(*buffer, 0, -1, false, isZero, P); }).empty());
}

TEST(FloodFill, EnclosedAreaStaysOutAndGlobalFillTakesAll)
{
    const auto buffer = MakeBuffer({
        "22222",
        "20002",
        "20302",
        "22222",
        "00000",
    });
    auto isZero = [](uint8_t AIndex) { return AIndex == 0; };
    // The ring of 2s and the 3 wall off the five inner zeros from the open row at the bottom.
    const TPoints inside = Collect([&](const TPlotProc& P) { FloodFill(*buffer, 1, 1, true, isZero, P); });
    EXPECT_EQ(AsSet(inside), AsSet({{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}}));
    // In global mode every matching pixel in the buffer counts: 5 inside plus 5 in the bottom row.
    const TPoints all = Collect([&](const TPlotProc& P) { FloodFill(*buffer, 1, 1, false, isZero, P); });
    EXPECT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front(), (TPoint{1, 1}));
    EXPECT_EQ(all.back(), (TPoint{4, 4}));
}

TEST(FloodFill, SpansReportTheSameRunsAsPixels)
{
    std::mt19937 random(3);
    auto buffer = TPixelBuffer::Create(23, 17);
    for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 23; ++x) buffer->SetPixel(x, y, static_cast<uint8_t>(random() % 3));
    // A value-initialised lookup by palette index in which only 0 and 2 are set, so it agrees with
    // the predicate for the values 0 to 2 that the buffer holds.
    std::array<bool, 256> table{};
    table[0] = table[2] = true;
    auto match = [](uint8_t AIndex) { return AIndex != 1; };
    for (const bool contiguous : {true, false}) {
        SCOPED_TRACE(contiguous);
        // Seeds at x = 0, 5, 10, 15 and 20 on row 8; a seed on a 1 must give empty output from
        // both calls.
        for (int32_t seed = 0; seed < 23; seed += 5) {
            const TPoints pixels = Collect([&](const TPlotProc& P) { FloodFill(*buffer, seed, 8, contiguous, match, P); });
            TPoints fromSpans;
            std::vector<std::array<int32_t, 3>> spans;
            FloodFillSpans(*buffer, seed, 8, contiguous, table, [&](int32_t Y, int32_t X0, int32_t X1) {
                spans.push_back({Y, X0, X1});
                for (int32_t x = X0; x <= X1; ++x) fromSpans.push_back({x, Y});
            });
            // Expanding every span into pixels must reproduce FloodFill's output exactly, order
            // included.
            EXPECT_EQ(pixels, fromSpans);
            EXPECT_EQ(AsSet(pixels).size(), pixels.size());
            if (contiguous) continue;
            // In global mode each span must be maximal: the pixel just past either end is off the
            // buffer or fails to match.
            for (const auto& span : spans) {
                EXPECT_TRUE(span[1] == 0 || !table[buffer->GetPixel(span[1] - 1, span[0])]);
                EXPECT_TRUE(span[2] == 22 || !table[buffer->GetPixel(span[2] + 1, span[0])]);
            }
        }
    }
}

TEST(FloodFill, FillsAfterFillsOfOtherSizesAndFillsWithinAFillSeeOnlyTheirOwnPixels)
{
    // A comb: walls in every other column from the top, open at the bottom, so the region
    // winds and rows are taken several times.
    const auto comb = [](int32_t AWidth, int32_t AHeight) {
        auto buffer = TPixelBuffer::Create(AWidth, AHeight);
        // Walls with index 1 stand in every odd column on all rows but the last, so the open area
        // winds down and back up.
        for (int32_t y = 0; y + 1 < AHeight; ++y)
            for (int32_t x = 1; x < AWidth; x += 2) buffer->RowData(y)[x] = 1;
        return buffer;
    };
    const auto count = [](const TPixelBuffer& ABuffer, int32_t X, int32_t Y) {
        int64_t pixels = 0;
        std::array<bool, 256> match{};
        match[0] = true;
        FloodFillSpans(ABuffer, X, Y, true, match, [&](int32_t, int32_t AX0, int32_t AX1) { pixels += AX1 - AX0 + 1; });
        return pixels;
    };
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{300, 40}, {5, 3}, {130, 70}, {300, 40}, {1, 1}}) {
        const auto buffer = comb(w, h);
        // Open cells are the even columns on the walled rows plus the whole bottom row; for 5 x 3
        // this is 3 * 2 + 5 = 11, and for 1 x 1 it is 1 * 0 + 1 = 1.
        const int64_t open = static_cast<int64_t>(w - w / 2) * (h - 1) + w;
        // Counting twice, and repeating a size after others, shows whether an earlier fill of any
        // size changes a later one.
        EXPECT_EQ(count(*buffer, 0, 0), open) << w << " x " << h;
        EXPECT_EQ(count(*buffer, 0, 0), open) << "again, " << w << " x " << h;
    }
    // A fill started from another fill's callback neither sees nor spoils the outer one.
    const auto outer = comb(64, 10), inner = comb(20, 30);
    int64_t outerPixels = 0, innerPixels = 0;
    std::array<bool, 256> match{};
    match[0] = true;
    // The inner count runs inside every outer span callback, while the outer fill is still in
    // progress.
    FloodFillSpans(*outer, 0, 0, true, match, [&](int32_t, int32_t AX0, int32_t AX1) {
        outerPixels += AX1 - AX0 + 1;
        innerPixels = count(*inner, 0, 0);
    });
    // 64 wide has 32 open columns over 9 walled rows plus a bottom row of 64; the inner comb has
    // 10 * 29 + 20 by the same rule.
    EXPECT_EQ(outerPixels, 32 * 9 + 64);
    EXPECT_EQ(innerPixels, 10 * 29 + 20);
}

TEST(FloodFill, PredicateIsAskedOncePerIndex)
{
    auto buffer = TPixelBuffer::Create(64, 64);
    int calls = 0;
    // An expected count of one call over a 64 x 64 region means the answer for an index is reused,
    // not asked again for each pixel.
    FloodFill(*buffer, 3, 3, true, [&](uint8_t) { ++calls; return true; }, [](int32_t, int32_t) {});
    EXPECT_EQ(calls, 1);
}

TEST(StrokeHelpers, LCornerTest)
{
    // A true result needs one axis step followed by a step on the other axis; straight runs,
    // diagonals, and an axis step followed by a diagonal all give false.
    EXPECT_TRUE(IsLCorner({0, 0}, {1, 0}, {1, 1}));
    EXPECT_TRUE(IsLCorner({0, 0}, {0, 1}, {1, 1}));
    EXPECT_FALSE(IsLCorner({0, 0}, {1, 0}, {2, 0}));
    EXPECT_FALSE(IsLCorner({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(IsLCorner({0, 0}, {1, 0}, {2, 1}));
}

TEST(StrokeHelpers, ShiftConstraints)
{
    // Each case lists the raw end, the expected end for ConstrainLineEnd, and the expected end for
    // ConstrainSquare, all starting from the origin.
    const struct {
        int32_t x1, y1, lineX, lineY, squareX, squareY;
    } cases[] = {
        {10, 4, 10, 0, 10, 10},  {10, 6, 10, 10, 10, 10}, {-3, 9, 0, 9, -9, 9},
        {0, -5, 0, -5, 5, -5},   {-4, -4, -4, -4, -4, -4}, {0, 0, 0, 0, 0, 0},
        {7, -3, 7, 0, 7, -7},
    };
    // For example, (10, 4) lies closer to horizontal and goes to (10, 0), while (10, 6) goes to
    // the diagonal at the larger extent, (10, 10). Squares take the larger extent with the signs
    // kept, and a zero dx counts as positive, as in (0, -5) to (5, -5).
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1);
        int32_t x = c.x1, y = c.y1;
        ConstrainLineEnd(0, 0, x, y);
        EXPECT_EQ(x, c.lineX);
        EXPECT_EQ(y, c.lineY);
        // Both helpers change x and y in place, so the raw end is restored before the second call.
        x = c.x1;
        y = c.y1;
        ConstrainSquare(0, 0, x, y);
        EXPECT_EQ(x, c.squareX);
        EXPECT_EQ(y, c.squareY);
    }
}
