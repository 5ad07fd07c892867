/*
 * Turns isometric shapes into canvas pixels. Plane shapes become pixel predicates that
 * PlotPredicateRegion walks. Solids become half-space sets, or a cylinder, that a view ray is cast
 * through for each pixel of their projected bounds. RasterSolids joins the solid path: it takes
 * the union of SolidBounds and asks SolidFaceAt per pixel, which casts one ray per solid through
 * IntersectRay. The light functions derive a grid-space light vector that ranks face brightness
 * and offsets shadows.
 */
#include "algorithms/UIsoRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algorithms/UTerrainNoise.h"

namespace qm {

namespace {

// Tolerance for parallel rays, edge ties and boundary tests, and the floor for extents that are
// divided by.
constexpr double kEps = 1e-9;

// A point P is inside when N . P <= C.
struct THalfSpace {
    TIsoVec N;
    double C = 0;
    // The face reported when a ray enters through this plane; None for planes turned away from the
    // viewer.
    TIsoFace Face = TIsoFace::None;
};

double Dot(const TIsoVec& A, const TIsoVec& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }

// Builds the sloped top of a wedge. s is the height over the run along the rising axis, floored at
// kEps so a flat extent is never divided by zero. Example: X from 0 to 2 and Z from 0 to 4 with
// ARise 0 give s = 2 and the plane z <= 2x, so the top is at z = 2 above x = 1.
THalfSpace SlopePlane(const TIsoSolid& S, int32_t ARise)
{
    const double s = (S.Z1 - S.Z0) / std::max(kEps, ARise <= 1 ? S.X1 - S.X0 : S.Y1 - S.Y0);
    switch (ARise) {
    case 0: return {{-s, 0, 1}, S.Z0 - s * S.X0, TIsoFace::Top};
    case 1: return {{s, 0, 1}, S.Z0 + s * S.X1, TIsoFace::Top};
    case 2: return {{0, -s, 1}, S.Z0 - s * S.Y0, TIsoFace::Top};
    default: return {{0, s, 1}, S.Z0 + s * S.Y1, TIsoFace::Top};
    }
}

// Cuts the footprint along a diagonal. With u = (x - X0) / a and v = (y - Y0) / b, corner 0 keeps
// u + v <= 1, corner 1 keeps v <= u, corner 2 keeps u + v >= 1 and corner 3 keeps u <= v.
THalfSpace DiagonalPlane(const TIsoSolid& S)
{
    const double a = std::max(kEps, S.X1 - S.X0);
    const double b = std::max(kEps, S.Y1 - S.Y0);
    THalfSpace h;
    switch (S.Diagonal) {
    case 0: h = {{1 / a, 1 / b, 0}, S.X0 / a + 1 + S.Y0 / b}; break;
    case 1: h = {{-1 / a, 1 / b, 0}, -S.X0 / a + S.Y0 / b}; break;
    case 2: h = {{-1 / a, -1 / b, 0}, -1 - S.X0 / a - S.Y0 / b}; break;
    default: h = {{1 / a, -1 / b, 0}, S.X0 / a - S.Y0 / b}; break;
    }
    // Compares the normal's components scaled back to the footprint, so only their direction
    // counts: Right when the u part exceeds the v part, otherwise Left, a tie included.
    h.Face = h.N.X * a > h.N.Y * b + kEps ? TIsoFace::Right : TIsoFace::Left;
    return h;
}

// In this order: the order decides which face an exact edge shows.
std::vector<THalfSpace> HalfSpaces(const TIsoSolid& S)
{
    std::vector<THalfSpace> list{
        {{1, 0, 0}, S.X1, TIsoFace::Right},  {{-1, 0, 0}, -S.X0, TIsoFace::None},
        {{0, 1, 0}, S.Y1, TIsoFace::Left},   {{0, -1, 0}, -S.Y0, TIsoFace::None},
        {{0, 0, 1}, S.Z1, TIsoFace::Top},    {{0, 0, -1}, -S.Z0, TIsoFace::None},
    };
    if (S.Kind == TIsoSolidKind::Wedge) {
        list.push_back(SlopePlane(S, S.Rise));
        if (S.Rise2 >= 0) list.push_back(SlopePlane(S, S.Rise2));
    }
    if (S.Diagonal >= 0) list.push_back(DiagonalPlane(S));
    return list;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Only ADir.X is used for both horizontal components, so the wall equation (dx + t d)^2 + (dy + t
// d)^2 = R^2 becomes 2d^2 t^2 + 2d(dx + dy) t + (dx^2 + dy^2 - R^2) = 0. q is its discriminant
// divided by 4, which gives the two roots below.
bool IntersectCylinder(const TIsoSolid& S, const TIsoVec& AOrigin, const TIsoVec& ADir, double& AT, TIsoFace& AFace,
                       TIsoVec& ANormal)
{
    const double dx = AOrigin.X - S.CX;
    const double dy = AOrigin.Y - S.CY;
    const double d = ADir.X;
    // Where the ray crosses the wall and the two discs. A ray parallel to the axis (or to the
    // discs) runs inside that slab everywhere or nowhere; the view ray is never parallel.
    double wallIn = -kInfinity, wallOut = kInfinity;
    if (d != 0) {
        const double q = (d * (dx + dy)) * (d * (dx + dy)) - 2 * d * d * (dx * dx + dy * dy - S.Radius * S.Radius);
        if (q < 0) return false;
        const double t1 = (-d * (dx + dy) - std::sqrt(q)) / (2 * d * d);
        const double t2 = (-d * (dx + dy) + std::sqrt(q)) / (2 * d * d);
        wallIn = std::min(t1, t2);
        wallOut = std::max(t1, t2);
    } else if (dx * dx + dy * dy > S.Radius * S.Radius) {
        return false;
    }
    double capIn = -kInfinity, capOut = kInfinity;
    if (ADir.Z != 0) {
        const double tz1 = (S.Z1 - AOrigin.Z) / ADir.Z;
        const double tz0 = (S.Z0 - AOrigin.Z) / ADir.Z;
        capIn = std::min(tz1, tz0);
        capOut = std::max(tz1, tz0);
    } else if (AOrigin.Z < S.Z0 || AOrigin.Z > S.Z1) {
        return false;
    }

    const double tIn = std::max(wallIn, capIn);
    const double tOut = std::min(wallOut, capOut);
    if (tIn > tOut + kEps) return false;
    AT = tIn;
    // For the descending view ray the disc entered first is the top one. Otherwise the horizontal
    // offset from the axis is the wall normal, Right when it leans more towards +gx.
    if (capIn >= wallIn) {
        AFace = TIsoFace::Top;
        ANormal = {0, 0, 1};
    } else {
        const double ox = AOrigin.X + AT * ADir.X - S.CX;
        const double oy = AOrigin.Y + AT * ADir.Y - S.CY;
        ANormal = {ox, oy, 0};
        AFace = ox > oy ? TIsoFace::Right : TIsoFace::Left;
    }
    return true;
}

} // namespace

// ---- Solids ----

TIsoSolid TIsoSolid::Box(double AX0, double AY0, double AZ0, double AX1, double AY1, double AZ1)
{
    // Corners may be passed in any order: each extent is sorted so that X0 <= X1, Y0 <= Y1 and Z0
    // <= Z1 hold for the plane builders.
    TIsoSolid s;
    s.Kind = TIsoSolidKind::Box;
    s.X0 = std::min(AX0, AX1);
    s.X1 = std::max(AX0, AX1);
    s.Y0 = std::min(AY0, AY1);
    s.Y1 = std::max(AY0, AY1);
    s.Z0 = std::min(AZ0, AZ1);
    s.Z1 = std::max(AZ0, AZ1);
    return s;
}

TIsoSolid TIsoSolid::Wedge(double AX0, double AY0, double AZ0, double AX1, double AY1, double AZ1, int32_t ARise)
{
    TIsoSolid s = Box(AX0, AY0, AZ0, AX1, AY1, AZ1);
    s.Kind = TIsoSolidKind::Wedge;
    s.Rise = ARise;
    return s;
}

TIsoSolid TIsoSolid::CornerWedge(double AX0, double AY0, double AZ0, double AX1, double AY1, double AZ1,
                                 int32_t ARise, int32_t ARise2)
{
    TIsoSolid s = Wedge(AX0, AY0, AZ0, AX1, AY1, AZ1, ARise);
    s.Rise2 = ARise2;
    return s;
}

TIsoSolid TIsoSolid::Prism(double AX0, double AY0, double AZ0, double AX1, double AY1, double AZ1, int32_t ACorner)
{
    TIsoSolid s = Box(AX0, AY0, AZ0, AX1, AY1, AZ1);
    s.Diagonal = ACorner & 3;
    return s;
}

TIsoSolid TIsoSolid::Cylinder(double ACX, double ACY, double ARadius, double AZ0, double AZ1)
{
    TIsoSolid s;
    s.Kind = TIsoSolidKind::Cylinder;
    s.CX = ACX;
    s.CY = ACY;
    s.Radius = ARadius;
    s.Z0 = std::min(AZ0, AZ1);
    s.Z1 = std::max(AZ0, AZ1);
    // The square around the circle fills the box extent, so SolidBounds can treat a cylinder like
    // any other solid.
    s.X0 = ACX - ARadius;
    s.X1 = ACX + ARadius;
    s.Y0 = ACY - ARadius;
    s.Y1 = ACY + ARadius;
    return s;
}

// ---- Regions and bounds ----

void PlotPredicateRegion(const TRect& ARect, const TPixelPredicate& APredicate, bool AOutline, const TPlotProc& APlot)
{
    // With AOutline, each neighbour is checked against the predicate even outside ARect, so a
    // shape cut by the rectangle gets no border along the cut.
    for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
        for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
            if (!APredicate(x, y)) continue;
            if (AOutline && APredicate(x - 1, y) && APredicate(x + 1, y) && APredicate(x, y - 1) &&
                APredicate(x, y + 1))
                continue;
            APlot(x, y);
        }
}

// Example: points (0.5, 1.2) and (3, 2) give {-1, 0, 4, 3}.
TRect PointsBounds(const std::vector<TPointF>& APoints)
{
    if (APoints.empty()) return {};
    double minX = APoints[0].X, maxX = minX, minY = APoints[0].Y, maxY = minY;
    for (const TPointF& p : APoints) {
        minX = std::min(minX, static_cast<double>(p.X));
        maxX = std::max(maxX, static_cast<double>(p.X));
        minY = std::min(minY, static_cast<double>(p.Y));
        maxY = std::max(maxY, static_cast<double>(p.Y));
    }
    return {FloorInt(minX) - 1, FloorInt(minY) - 1, CeilInt(maxX) + 1, CeilInt(maxY) + 1};
}

TRect PlaneRectBounds(const TIsoGrid& AGrid, TIsoPlane APlane, double AFixed, double AU0, double AV0, double AU1,
                      double AV1)
{
    return PointsBounds({AGrid.PlaneToScreen(APlane, AFixed, AU0, AV0), AGrid.PlaneToScreen(APlane, AFixed, AU1, AV0),
                         AGrid.PlaneToScreen(APlane, AFixed, AU0, AV1),
                         AGrid.PlaneToScreen(APlane, AFixed, AU1, AV1)});
}

TRect SolidBounds(const TIsoGrid& AGrid, const TIsoSolid& ASolid)
{
    std::vector<TPointF> corners;
    corners.reserve(8);
    // Every solid kind lies inside its X, Y and Z extent, so the eight corners of that extent are
    // projected.
    for (double x : {ASolid.X0, ASolid.X1})
        for (double y : {ASolid.Y0, ASolid.Y1})
            for (double z : {ASolid.Z0, ASolid.Z1}) corners.push_back(AGrid.CellToScreen(x, y, z));
    return PointsBounds(corners);
}

// ---- Plane predicates ----

TPixelPredicate PlaneRectPredicate(const TIsoGrid& AGrid, TIsoPlane APlane, double AFixed, double AU0, double AV0,
                                   double AU1, double AV1)
{
    const double a0 = std::min(AU0, AU1), a1 = std::max(AU0, AU1);
    const double b0 = std::min(AV0, AV1), b1 = std::max(AV0, AV1);
    return [AGrid, APlane, AFixed, a0, a1, b0, b1](int32_t X, int32_t Y) {
        const TPointF p = AGrid.PixelPlaneCoords(APlane, AFixed, X, Y);
        const double u = p.X, v = p.Y;
        // Both bounds are shifted down by kEps. A coordinate on the low edge, or a hair below it,
        // is in. One on the high edge, or just under it, is out.
        return a0 - kEps <= u && u < a1 - kEps && b0 - kEps <= v && v < b1 - kEps;
    };
}

TPixelPredicate PlaneEllipsePredicate(const TIsoGrid& AGrid, TIsoPlane APlane, double AFixed, double ACA,
                                      double ACB, double ARA, double ARB)
{
    if (ARA <= 0 || ARB <= 0) return [](int32_t, int32_t) { return false; };
    return [AGrid, APlane, AFixed, ACA, ACB, ARA, ARB](int32_t X, int32_t Y) {
        const TPointF p = AGrid.PixelPlaneCoords(APlane, AFixed, X, Y);
        const double du = (p.X - ACA) / ARA;
        const double dv = (p.Y - ACB) / ARB;
        // Kept slightly under 1 so a pixel centre exactly on the rim is left out.
        return du * du + dv * dv < 0.999999999;
    };
}

TPixelPredicate PlanePolygonPredicate(const TIsoGrid& AGrid, TIsoPlane APlane, double AFixed,
                                      const std::vector<TPointF>& AVertices)
{
    if (AVertices.size() < 3) return [](int32_t, int32_t) { return false; };
    return [AGrid, APlane, AFixed, AVertices](int32_t X, int32_t Y) {
        const TPointF p = AGrid.PixelPlaneCoords(APlane, AFixed, X, Y);
        const double u = p.X, v = p.Y;
        bool inside = false;
        const size_t n = AVertices.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double ui = AVertices[i].X, vi = AVertices[i].Y;
            const double uj = AVertices[j].X, vj = AVertices[j].Y;
            // The sign test makes vj differ from vi, so the division never divides by zero; each
            // edge crossed to the right of the point flips inside.
            if ((vi > v) != (vj > v) && u < (uj - ui) * (v - vi) / (vj - vi) + ui) inside = !inside;
        }
        return inside;
    };
}

// ---- Lines ----

void RasterLineF(TPointF A, TPointF B, const TPlotProc& APlot)
{
    // The pixel a coordinate leaves from (first) or arrives in (last) along a positive or
    // negative delta; a pixel edge exactly at an end does not count as entered.
    auto ends = [](double AFrom, double ATo, int32_t& AFirst, int32_t& ALast) {
        // Example: 0.5 to 3 gives first 0 and last 2, because ending exactly on edge 3 does not
        // enter pixel 3; 3 to 0.5 gives first 2 and last 0.
        const double delta = ATo - AFrom;
        if (delta >= 0) {
            AFirst = FloorInt(AFrom + kEps);
            ALast = CeilInt(ATo - kEps) - 1;
        } else {
            AFirst = CeilInt(AFrom - kEps) - 1;
            ALast = FloorInt(ATo + kEps);
        }
        // A move under kEps stays in one pixel, and a forward move never ends before it starts.
        if (std::fabs(delta) < kEps) ALast = AFirst;
        if (delta >= 0 && ALast < AFirst) ALast = AFirst;
    };
    int32_t x0, x1, y0, y1;
    ends(A.X, B.X, x0, x1);
    ends(A.Y, B.Y, y0, y1);
    RasterLine(x0, y0, x1, y1, APlot);
}

// ---- Solids: ray casting ----

bool IntersectRay(const TIsoSolid& ASolid, const TIsoVec& AOrigin, const TIsoVec& ADir, double& AT, TIsoFace& AFace,
                  TIsoVec& ANormal)
{
    if (ASolid.Kind == TIsoSolidKind::Cylinder) return IntersectCylinder(ASolid, AOrigin, ADir, AT, AFace, ANormal);

    AFace = TIsoFace::None;
    double tIn = -1e300, tOut = 1e300;
    // Slab test: a plane the ray moves into (den < 0) raises the entry parameter, and one it moves
    // out of lowers the exit; the ray hits when entry is not past exit.
    for (const THalfSpace& h : HalfSpaces(ASolid)) {
        const double den = Dot(h.N, ADir);
        const double num = Dot(h.N, AOrigin);
        if (std::fabs(den) < kEps) {
            if (num > h.C + kEps) return false;
            continue;
        }
        const double t = (h.C - num) / den;
        if (den < 0) {
            // Only a strictly larger t replaces the face, so on an exact edge the plane listed
            // first wins.
            if (t > tIn) {
                tIn = t;
                AFace = h.Face;
                ANormal = h.N;
            }
        } else if (t < tOut) {
            tOut = t;
        }
    }
    // AFace stays None when no plane was entered or the latest entry plane faces away, and either
    // case counts as a miss.
    if (tIn <= tOut + kEps && AFace != TIsoFace::None) {
        AT = tIn;
        return true;
    }
    return false;
}

TIsoFace SolidFaceAt(const TIsoGrid& AGrid, const std::vector<TIsoSolid>& ASolids, int32_t X, int32_t Y,
                     TIsoVec& ANormal)
{
    // Nudged a thousandth of a pixel down so a centre exactly on a horizontal edge picks a side.
    const TPointF cell = AGrid.ScreenToCellF(X + 0.5, Y + 0.5 + 0.001, 0);
    const TIsoVec origin{cell.X, cell.Y, 0};
    // The ray starts where the nudged pixel centre meets z = 0 and runs along the view direction.
    // Solids above z = 0 are therefore hit at negative t, and a smaller t is nearer the viewer.
    const TIsoVec dir{-1, -1, -static_cast<double>(AGrid.TileHeight()) / AGrid.EffectiveLevelHeight()};
    bool hit = false;
    double bestT = 0;
    TIsoFace bestFace = TIsoFace::None;
    TIsoVec bestNormal;
    for (const TIsoSolid& solid : ASolids) {
        double t;
        TIsoFace face;
        TIsoVec normal;
        if (!IntersectRay(solid, origin, dir, t, face, normal)) continue;
        if (!hit || t < bestT) {
            hit = true;
            bestT = t;
            bestFace = face;
            bestNormal = normal;
        }
    }
    if (hit) ANormal = bestNormal;
    return bestFace;
}

void RasterSolids(const TIsoGrid& AGrid, const std::vector<TIsoSolid>& ASolids, const TSolidPixelProc& ACallback)
{
    TRect work;
    // The work area is the union of every solid's bounds, so pixels between separate solids are
    // also cast.
    for (const TIsoSolid& solid : ASolids) work = work.Union(SolidBounds(AGrid, solid));
    TIsoVec normal;
    for (int32_t y = work.Top; y < work.Bottom; ++y)
        for (int32_t x = work.Left; x < work.Right; ++x) {
            const TIsoFace face = SolidFaceAt(AGrid, ASolids, x, y, normal);
            if (face != TIsoFace::None) ACallback(x, y, face, normal);
        }
}

// ---- Light ----

TIsoVec LightVector(TLightDirection ADirection)
{
    const TPoint step = LightStep(ADirection);
    // Example: a step of (1, 0) gives (0.5, -0.5, 1); Z is always 1.
    return {(step.X + step.Y) / 2.0, (step.Y - step.X) / 2.0, 1};
}

std::array<int32_t, 3> FaceLightRanks(TLightDirection ADirection)
{
    const TIsoVec l = LightVector(ADirection);
    const double received[3] = {l.Z, l.Y, l.X};  // Top, Left, Right
    std::array<int32_t, 3> ranks{};
    // A face's rank counts the faces that receive more light, with a tie counting for the earlier
    // of Top, Left and Right. Example: (0.5, -0.5, 1) gives Top 1, Left -0.5 and Right 0.5, so the
    // ranks are {0, 2, 1}.
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            if (received[j] > received[i] + kEps || (std::fabs(received[j] - received[i]) <= kEps && j < i))
                ++ranks[static_cast<size_t>(i)];
    return ranks;
}

TPoint ShadowOffset(const TIsoGrid& AGrid, TLightDirection ADirection, double ALength)
{
    // The horizontal part of the light is scaled to length 1, reversed, scaled by ALength and
    // projected. Subtracting the projected origin leaves only the offset, which is rounded half to
    // even. A light with no horizontal part gives no offset.
    const TIsoVec l = LightVector(ADirection);
    const double e = std::sqrt(l.X * l.X + l.Y * l.Y);
    if (e < kEps) return {0, 0};
    const TPointF p0 = AGrid.CellToScreen(0, 0, 0);
    const TPointF p1 = AGrid.CellToScreen(-l.X / e * ALength, -l.Y / e * ALength, 0);
    return {RoundHalfEven(p1.X - p0.X), RoundHalfEven(p1.Y - p0.Y)};
}

} // namespace qm
