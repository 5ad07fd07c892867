#pragma once
// Polylines, filled polygons and cubic curves, drawn with the shared line rasteriser and
// reported through a plot callback like every rasteriser.

#include <span>
#include <vector>

#include "algorithms/URaster.h"

namespace qm {

// Consecutive points joined in list order; the shared end of two segments is reported twice.
// Closing adds the segment from the last point back to the first when there are 3 points or more.
void RasterPolyline(std::span<const TPoint> APoints, bool AClosed, const TPlotProc& APlot);
// The interior (rows sampled at integer Y) followed by the closed outline, which is always drawn,
// so one or two points give a point or a line. Outline pixels inside the fill come twice.
void RasterPolygonFilled(std::span<const TPoint> APoints, const TPlotProc& APlot);
// Sample points of the curve from P0 to P3, without consecutive repeats.
std::vector<TPoint> SampleCubicBezier(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3);
// Each pixel of the curve once per visit: joints between segments are not doubled.
void RasterCubicBezier(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3,
                       const TPlotProc& APlot);

} // namespace qm
