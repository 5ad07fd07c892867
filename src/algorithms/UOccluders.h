#pragma once
// Light-occluder polygons: the stored texts of the occluder source and the simplification of
// pixel outlines into few-point polygons for game engines.

#include <string>
#include <string_view>
#include <vector>

#include "algorithms/UContours.h"
#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

// Exact, case-sensitive match of "none", "collisions", "alpha"; ASource is untouched otherwise.
bool TryOccluderSourceFromText(std::string_view AText, TOccluderSource& ASource);
// The stored text of a source, the inverse of TryOccluderSourceFromText.
std::string OccluderSourceText(TOccluderSource ASource);

// (APoint - APrevious) x (ANext - APrevious) = 0; a repeated point counts as collinear.
bool IsCollinear(TPoint APrevious, TPoint APoint, TPoint ANext);
// Drops points lying on the line of their neighbours; never goes below 3 points.
TPolygon RemoveCollinearPoints(const TPolygon& APolygon);
// Euclidean distance from APoint to the segment A-B (to A when A = B).
double PointSegmentDistance(TPoint APoint, TPoint A, TPoint B);
// Closed-loop Douglas-Peucker; a tolerance of 0 or less only removes collinear points.
TPolygon SimplifyLoop(const TPolygon& APolygon, double ATolerance);
// Traced outlines of the mask, each simplified; outlines left with 2 points or fewer are dropped.
std::vector<TPolygon> SimplifyContours(const TBoolMask& AMask, int32_t AWidth, int32_t AHeight,
                                       double ATolerance);

// Simplified outlines of the pixels with alpha above 0 in the area of the composited frame
// (reference and normals layers left out); points are relative to the area's top-left corner.
std::vector<TPolygon> AlphaOccluders(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea,
                                     double ATolerance);
// Occluders of one tileset cell, relative to the cell: none for None; for Collisions the tile's
// collision polygons of more than 2 points, simplified, in the tile's order (none without a
// tileset or tile properties); for Alpha the AlphaOccluders of frame 0 over the cell.
std::vector<TPolygon> TileOccluders(const TSpriteDocument& ADocument, int32_t AColumn, int32_t ARow,
                                    TOccluderSource ASource, double ATolerance);

} // namespace qm
