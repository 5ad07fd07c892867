/*
 * Turns point lists and cubic curves into pixels through the plot callback, with every stroke
 * drawn by RasterLine. RasterPolyline joins the points one segment at a time. RasterPolygonFilled
 * scans integer rows for edge crossings, fills the spans between them, and then draws the closed
 * outline through RasterPolyline. RasterCubicBezier samples the curve into integer points and
 * feeds them to RasterPolyline, dropping any pixel that repeats the one plotted just before it.
 */
#include "algorithms/URasterPolygon.h"

#include <algorithm>
#include <cmath>

namespace qm {

void RasterPolyline(std::span<const TPoint> APoints, bool AClosed, const TPlotProc& APlot)
{
    if (APoints.empty()) return;
    // With no segment to draw, a single point is plotted on its own.
    if (APoints.size() == 1) {
        APlot(APoints[0].X, APoints[0].Y);
        return;
    }
    for (size_t i = 0; i + 1 < APoints.size(); ++i)
        RasterLine(APoints[i].X, APoints[i].Y, APoints[i + 1].X, APoints[i + 1].Y, APlot);
    // With two points, closing would only retrace the one segment backwards, so closing needs
    // three or more.
    if (AClosed && APoints.size() >= 3)
        RasterLine(APoints.back().X, APoints.back().Y, APoints.front().X, APoints.front().Y, APlot);
}

void RasterPolygonFilled(std::span<const TPoint> APoints, const TPlotProc& APlot)
{
    const size_t n = APoints.size();
    // Fewer than three points enclose no area, but the outline call at the end still draws them.
    if (n >= 3) {
        const auto [lowest, highest] =
            std::minmax_element(APoints.begin(), APoints.end(), [](const TPoint& A, const TPoint& B) { return A.Y < B.Y; });
        std::vector<double> crossings;
        // Both ends are inclusive: Y from 0 to 4 scans five rows.
        for (int64_t y = lowest->Y; y <= highest->Y; ++y) {
            crossings.clear();
            for (size_t i = 0; i < n; ++i) {
                const TPoint& a = APoints[i];
                const TPoint& b = APoints[(i + 1) % n];
                // Half-open in Y: a vertex shared by two edges counts for the edge starting there only.
                if ((a.Y <= y && y < b.Y) || (b.Y <= y && y < a.Y))
                    crossings.push_back(a.X + static_cast<double>(y - a.Y) * (static_cast<double>(b.X) - a.X) /
                                                  (static_cast<double>(b.Y) - a.Y));
            }
            // The half-open rule gives every row an even number of crossings, and horizontal edges
            // give none. Once sorted, consecutive pairs bound the inside spans (even-odd fill).
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                // The 1e-9 slack keeps float noise from moving a span end. A crossing at
                // 3.0000000001 ceils to 3, not 4, and one at 6.9999999999 floors to 7, not 6.
                const auto first = static_cast<int64_t>(std::ceil(crossings[i] - 0.000000001));
                const auto last = static_cast<int64_t>(std::floor(crossings[i + 1] + 0.000000001));
                for (int64_t x = first; x <= last; ++x) APlot(static_cast<int32_t>(x), static_cast<int32_t>(y));
            }
        }
    }
    RasterPolyline(APoints, true, APlot);
}

std::vector<TPoint> SampleCubicBezier(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3)
{
    auto length = [](const TPoint& A, const TPoint& B) {
        return std::hypot(static_cast<double>(B.X) - A.X, static_cast<double>(B.Y) - A.Y);
    };
    const double controlLength = length(P0, P1) + length(P1, P2) + length(P2, P3);
    // Two steps per unit of control-polygon length, which is never shorter than the curve. A
    // length of 10 gives 20 steps and 21 samples. There is at least one step, so a curve with all
    // points equal still samples both ends, which then collapse into one sample.
    const int64_t steps = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(2 * controlLength)));
    std::vector<TPoint> samples;
    for (int64_t i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(steps);
        const double u = 1 - t;
        // These are the cubic Bernstein weights; t = 0 gives exactly P0 and t = 1 gives exactly
        // P3.
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        const TPoint point{RoundHalfEven(w0 * P0.X + w1 * P1.X + w2 * P2.X + w3 * P3.X),
                           RoundHalfEven(w0 * P0.Y + w1 * P1.Y + w2 * P2.Y + w3 * P3.Y)};
        // Only the last sample is compared, so a curve that loops can still revisit an earlier
        // point.
        if (samples.empty() || !(samples.back() == point)) samples.push_back(point);
    }
    return samples;
}

void RasterCubicBezier(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3,
                       const TPlotProc& APlot)
{
    const std::vector<TPoint> samples = SampleCubicBezier(P0, P1, P2, P3);
    // RasterPolyline reports each shared segment end twice; this filter drops a pixel equal to the
    // one plotted immediately before it.
    bool havePrevious = false;
    TPoint previous;
    RasterPolyline(samples, false, [&](int32_t X, int32_t Y) {
        if (havePrevious && previous.X == X && previous.Y == Y) return;
        havePrevious = true;
        previous = {X, Y};
        APlot(X, Y);
    });
}

} // namespace qm
