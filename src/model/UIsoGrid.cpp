/*
 * Converts between isometric grid coordinates and canvas points. CellToScreen is the forward map,
 * and ScreenToCellF inverts it at a fixed level. The plane functions fix one of gx, gy or z and
 * solve for the other two, and the pixel forms sample at pixel centres.
 */
#include "model/UIsoGrid.h"

namespace qm {

namespace {

TPointF PointF(double AX, double AY) { return {static_cast<float>(AX), static_cast<float>(AY)}; }

} // namespace

TIsoGrid TIsoGrid::Clamped() const
{
    TIsoGrid grid = *this;
    grid.TileWidth = EffectiveTileWidth();
    grid.LevelHeight = EffectiveLevelHeight();
    return grid;
}

TPointF TIsoGrid::CellToScreen(double AGX, double AGY, double AZ) const
{
    // With the default 32-pixel 2:1 tile, HalfW is 16 and HalfH is 8. Cell centre (0.5, 0.5, 0)
    // then lands at (OriginX, OriginY + 8), and each level up moves a point 16 pixels higher.
    return PointF((AGX - AGY) * HalfW() + OriginX, (AGX + AGY) * HalfH() - AZ * EffectiveLevelHeight() + OriginY);
}

TPointF TIsoGrid::ScreenToCellF(double AX, double AY, double AZ) const
{
    const double a = (AX - OriginX) / HalfW();
    // a is gx − gy and b is gx + gy, so halving their sum and difference recovers gx and gy.
    const double b = (AY - OriginY + AZ * EffectiveLevelHeight()) / HalfH();
    return PointF((a + b) / 2, (b - a) / 2);
}

TPoint TIsoGrid::PixelToCell(int32_t X, int32_t Y, double AZ) const
{
    const TPointF cell = ScreenToCellF(X + 0.5, Y + 0.5, AZ);
    return {FloorInt(cell.X), FloorInt(cell.Y)};
}

TPointF TIsoGrid::PlaneCoords(TIsoPlane APlane, double AFixed, double AX, double AY) const
{
    switch (APlane) {
    case TIsoPlane::Left: {
        const double gx = (AX - OriginX) / HalfW() + AFixed;
        // Solves the x equation for gx with gy fixed, then the y equation for z.
        return PointF(gx, ((gx + AFixed) * HalfH() + OriginY - AY) / EffectiveLevelHeight());
    }
    case TIsoPlane::Right: {
        const double gy = AFixed - (AX - OriginX) / HalfW();
        return PointF(gy, ((AFixed + gy) * HalfH() + OriginY - AY) / EffectiveLevelHeight());
    }
    case TIsoPlane::Top: break;
    }
    // Top, and any other value, reads the point at level AFixed.
    return ScreenToCellF(AX, AY, AFixed);
}

TPointF TIsoGrid::PlaneToScreen(TIsoPlane APlane, double AFixed, double AA, double AB) const
{
    switch (APlane) {
    case TIsoPlane::Left: return CellToScreen(AA, AFixed, AB);
    case TIsoPlane::Right: return CellToScreen(AFixed, AA, AB);
    case TIsoPlane::Top: break;
    }
    return CellToScreen(AA, AB, AFixed);
}

TPointF TIsoGrid::PixelPlaneCoords(TIsoPlane APlane, double AFixed, int32_t X, int32_t Y) const
{
    return PlaneCoords(APlane, AFixed, X + 0.5, Y + 0.5);
}

} // namespace qm
