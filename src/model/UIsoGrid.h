#pragma once
// The isometric grid: the coordinate system of all isometric drawing. Grid coordinates are two
// ground axes (gx, gy) and a height level z; (0, 0) at level 0 is the top corner of cell (0, 0)
// and stands at canvas point (OriginX, OriginY). Coordinates are doubles; points come back in
// single precision.

#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

struct TIsoGrid {
    TIsoProjection Projection = TIsoProjection::TwoToOne;
    int32_t TileWidth = 32;    // the diamond's width in pixels, 2 at least
    int32_t LevelHeight = 16;  // pixels between two height levels, 1 at least
    int32_t OriginX = 0;
    int32_t OriginY = 0;

    static TIsoGrid Default() { return {}; }
    bool SameAs(const TIsoGrid& AOther) const { return *this == AOther; }
    friend bool operator==(const TIsoGrid&, const TIsoGrid&) = default;

    static constexpr int32_t MinTileWidth = 2;
    static constexpr int32_t MinLevelHeight = 1;
    // The same grid with a tile width below 2 or a level height below 1 raised to it.
    TIsoGrid Clamped() const;
    // The sizes the maths use: the fields raised to their least values, so that no division
    // meets a zero whatever was written into the fields.
    int32_t EffectiveTileWidth() const { return TileWidth < MinTileWidth ? MinTileWidth : TileWidth; }
    int32_t EffectiveLevelHeight() const { return LevelHeight < MinLevelHeight ? MinLevelHeight : LevelHeight; }

    int32_t TileHeight() const
    {
        return Projection == TIsoProjection::OneToOne ? EffectiveTileWidth() : EffectiveTileWidth() / 2;
    }
    double HalfW() const { return EffectiveTileWidth() / 2.0; }
    double HalfH() const { return TileHeight() / 2.0; }

    TPointF CellToScreen(double AGX, double AGY, double AZ) const;
    // The exact inverse of CellToScreen at level AZ: (gx, gy).
    TPointF ScreenToCellF(double AX, double AY, double AZ) const;
    // The cell under the centre of canvas pixel X, Y at level AZ.
    TPoint PixelToCell(int32_t X, int32_t Y, double AZ) const;
    // Canvas point AX, AY on a plane with one grid coordinate fixed: Top gives (gx, gy) at
    // z = AFixed, Left gives (gx, z) at gy = AFixed, Right gives (gy, z) at gx = AFixed.
    TPointF PlaneCoords(TIsoPlane APlane, double AFixed, double AX, double AY) const;
    // The inverse of PlaneCoords.
    TPointF PlaneToScreen(TIsoPlane APlane, double AFixed, double AA, double AB) const;
    // PlaneCoords of the centre of canvas pixel X, Y.
    TPointF PixelPlaneCoords(TIsoPlane APlane, double AFixed, int32_t X, int32_t Y) const;
};

} // namespace qm
