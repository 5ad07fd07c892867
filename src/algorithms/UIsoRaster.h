#pragma once
// Geometry shared by the isometric tools, as pure functions over a TIsoGrid: pixel predicates for
// shapes drawn on the three isometric planes, the walk that plots them, a line between fractional
// screen points, solids with the face a viewer sees at each canvas pixel, screen bounds, and the
// light model that orders the face colours.
//
// Canvas pixel (X, Y) covers [X, X + 1) x [Y, Y + 1); its centre is (X + 0.5, Y + 0.5). Grid
// space (gx, gy, z) is that of TIsoGrid: +gx runs right and down on screen, +gy left and down,
// +z straight up. The viewer looks along (-1, -1, -TileHeight / LevelHeight), so the visible
// faces are those whose outward normal points to +gx (Right), +gy (Left) or +z (Top).

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "algorithms/URaster.h"
#include "model/UCoreTypes.h"
#include "model/UIsoGrid.h"

namespace qm {

// None also marks the three faces turned away from the viewer (-gx, -gy, -z).
enum class TIsoFace { None, Top, Left, Right };

struct TIsoVec {
    double X = 0;
    double Y = 0;
    double Z = 0;
    static TIsoVec Create(double AX, double AY, double AZ) { return {AX, AY, AZ}; }
    friend bool operator==(const TIsoVec&, const TIsoVec&) = default;
};

enum class TIsoSolidKind { Box, Wedge, Cylinder };

// One solid in grid space. The extent is sorted on every axis by the constructors.
struct TIsoSolid {
    TIsoSolidKind Kind = TIsoSolidKind::Box;
    double X0 = 0, X1 = 0, Y0 = 0, Y1 = 0, Z0 = 0, Z1 = 0;
    // Wedge slopes: 0 rises towards +gx, 1 towards -gx, 2 towards +gy, 3 towards -gy; Rise2 is a
    // second slope (-1 for none), the top then following the lower of the two.
    int32_t Rise = 0;
    int32_t Rise2 = -1;
    // -1, or the footprint corner 0 (X0, Y0), 1 (X1, Y0), 2 (X1, Y1), 3 (X0, Y1) whose triangular
    // half is kept, cut along the other diagonal.
    int32_t Diagonal = -1;
    // Cylinder centre and radius; X and Y then hold the square around the circle.
    double CX = 0, CY = 0, Radius = 0;

    static TIsoSolid Box(double AX0, double AY0, double AZ0, double AX1, double AY1, double AZ1);
    static TIsoSolid Wedge(double AX0, double AY0, double AZ0, double AX1, double AY1, double AZ1, int32_t ARise);
    static TIsoSolid CornerWedge(double AX0, double AY0, double AZ0, double AX1, double AY1, double AZ1,
                                 int32_t ARise, int32_t ARise2);
    // A box that keeps the triangular half holding corner ACorner and 3.
    static TIsoSolid Prism(double AX0, double AY0, double AZ0, double AX1, double AY1, double AZ1, int32_t ACorner);
    static TIsoSolid Cylinder(double ACX, double ACY, double ARadius, double AZ0, double AZ1);
};

// Whether a canvas pixel belongs to a shape; carries its own copy of the grid and the shape.
using TPixelPredicate = std::function<bool(int32_t X, int32_t Y)>;
using TSolidPixelProc = std::function<void(int32_t X, int32_t Y, TIsoFace AFace, const TIsoVec& ANormal)>;

// Plots the accepted pixels of ARect, rows from the top; with AOutline only those with a
// 4-neighbour that is not accepted (the inner border, on the pixels of the filled region).
void PlotPredicateRegion(const TRect& ARect, const TPixelPredicate& APredicate, bool AOutline, const TPlotProc& APlot);
// Integer rectangle covering the points with one pixel to spare; empty for no points.
TRect PointsBounds(const std::vector<TPointF>& APoints);
TRect PlaneRectBounds(const TIsoGrid& AGrid, TIsoPlane APlane, double AFixed, double AU0, double AV0, double AU1,
                      double AV1);
TRect SolidBounds(const TIsoGrid& AGrid, const TIsoSolid& ASolid);

// Plane rectangle, half-open in plane coordinates so neighbouring rectangles share no pixel.
TPixelPredicate PlaneRectPredicate(const TIsoGrid& AGrid, TIsoPlane APlane, double AFixed, double AU0, double AV0,
                                   double AU1, double AV1);
// Ellipse with centre (ACA, ACB) and radii ARA along u, ARB along v; no pixel for a radius <= 0.
TPixelPredicate PlaneEllipsePredicate(const TIsoGrid& AGrid, TIsoPlane APlane, double AFixed, double ACA,
                                      double ACB, double ARA, double ARB);
// Even-odd polygon with vertices in plane coordinates (u, v); no pixel for fewer than 3 vertices.
TPixelPredicate PlanePolygonPredicate(const TIsoGrid& AGrid, TIsoPlane APlane, double AFixed,
                                      const std::vector<TPointF>& AVertices);

// Pixel line between two fractional screen points (pixel edges at integers): each end becomes the
// pixel the segment leaves from or arrives in.
void RasterLineF(TPointF A, TPointF B, const TPlotProc& APlot);

// Where a ray enters a solid: the entry parameter, the face and its outward normal (a cylinder's
// wall normal is not normalised). A cylinder reads only ADir.X for the circle, so it expects
// ADir.X = ADir.Y, as the view ray has.
bool IntersectRay(const TIsoSolid& ASolid, const TIsoVec& AOrigin, const TIsoVec& ADir, double& AT, TIsoFace& AFace,
                  TIsoVec& ANormal);
// The face seen at canvas pixel X, Y (the nearest hit, the earlier solid winning a tie); None
// when no solid covers it, leaving ANormal as it was.
TIsoFace SolidFaceAt(const TIsoGrid& AGrid, const std::vector<TIsoSolid>& ASolids, int32_t X, int32_t Y,
                     TIsoVec& ANormal);
// Calls ACallback for every covered pixel of the solids' screen bounds, rows from the top; the
// callback clips.
void RasterSolids(const TIsoGrid& AGrid, const std::vector<TIsoSolid>& ASolids, const TSolidPixelProc& ACallback);

// The vector towards the light in grid space.
TIsoVec LightVector(TLightDirection ADirection);
// Brightness ranks (0 = brightest) of Top, Left and Right, in this order; Top is always 0.
std::array<int32_t, 3> FaceLightRanks(TLightDirection ADirection);
// Screen offset of a shadow cast ALength grid units away from the light.
TPoint ShadowOffset(const TIsoGrid& AGrid, TLightDirection ADirection, double ALength);

} // namespace qm
