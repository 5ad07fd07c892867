/*
 * Snaps an integer pixel position to the selected rectangular grid or, failing that, to the
 * isometric grid, according to the snap mode. SnapToGrid picks the grid and mode, CellCentre and
 * NearestLine handle rectangular cells, and NearestIsoSnapPoint handles isometric cell centres and
 * corners.
 */
#include "algorithms/USnap.h"

#include <array>
#include <cmath>

namespace qm {

namespace {

int64_t FloorDiv(int64_t ANumerator, int64_t ADenominator)
{
    const int64_t quotient = ANumerator / ADenominator;
    // C++ division truncates toward zero, while this rounds down: -7 / 2 gives -4, not -3.
    return (ANumerator % ADenominator != 0 && ((ANumerator < 0) != (ADenominator < 0))) ? quotient - 1 : quotient;
}

// The middle pixel of the cell holding ACoordinate (right of the middle line for even cells).
int32_t CellCentre(int32_t ACoordinate, int32_t AOffset, int32_t ACell)
{
    // Example: offset 0, cell 4, coordinate -1 lies in the cell spanning -4 to -1. Its centre is
    // -4 + 2 = -2.
    return static_cast<int32_t>(AOffset + FloorDiv(int64_t{ACoordinate} - AOffset, ACell) * ACell + ACell / 2);
}

// The grid line nearest to the pixel's centre; exact halves (odd cells) go to the even line.
int32_t NearestLine(int32_t ACoordinate, int32_t AOffset, int32_t ACell)
{
    return static_cast<int32_t>(AOffset + RoundHalfEven64((ACoordinate + 0.5 - AOffset) / ACell) * ACell);
}

} // namespace

TPointF NearestIsoSnapPoint(const TGridSettings& ASettings, double AX, double AY, int32_t ALevel, bool ACenter)
{
    const TIsoGrid& iso = ASettings.Iso;
    const TPointF cell = iso.ScreenToCellF(AX, AY, ALevel);
    const double cx = std::floor(cell.X), cy = std::floor(cell.Y);
    if (ACenter) return iso.CellToScreen(cx + 0.5, cy + 0.5, ALevel);
    const std::array<TPointF, 4> corners{iso.CellToScreen(cx, cy, ALevel), iso.CellToScreen(cx + 1, cy, ALevel),
                                         iso.CellToScreen(cx, cy + 1, ALevel), iso.CellToScreen(cx + 1, cy + 1, ALevel)};
    TPointF best = corners[0];
    double bestDistance = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const double dx = corners[i].X - AX, dy = corners[i].Y - AY;
        const double distance = dx * dx + dy * dy;
        // The comparison is strict, so on a tie the corner listed first wins.
        if (i == 0 || distance < bestDistance) {
            best = corners[i];
            bestDistance = distance;
        }
    }
    return best;
}

TPoint SnapToGrid(const TGridSettings& ASettings, const TPoint& APoint, int32_t ALevel)
{
    // When snapping is off or in pixel mode, the point comes back unchanged.
    if (!ASettings.SnapEnabled || ASettings.SnapMode == TSnapMode::Pixel) return APoint;
    // A rectangular grid index within range takes precedence over the isometric grid.
    if (ASettings.SnapGrid >= 0 && ASettings.SnapGrid < ASettings.Count()) {
        const TGridDef grid = ASettings.GetGrid(ASettings.SnapGrid);
        if (ASettings.SnapMode == TSnapMode::CellCenter)
            return {CellCentre(APoint.X, grid.OffsetX, grid.CellWidth), CellCentre(APoint.Y, grid.OffsetY, grid.CellHeight)};
        return {NearestLine(APoint.X, grid.OffsetX, grid.CellWidth), NearestLine(APoint.Y, grid.OffsetY, grid.CellHeight)};
    }
    if (ASettings.IsoEnabled) {
        // The pixel's centre goes in. The 1e-9 on return puts a screen point computed just below
        // an integer back into that pixel.
        const TPointF p = NearestIsoSnapPoint(ASettings, APoint.X + 0.5, APoint.Y + 0.5, ALevel,
                                              ASettings.SnapMode == TSnapMode::CellCenter);
        return {FloorInt(p.X + 1e-9), FloorInt(p.Y + 1e-9)};
    }
    return APoint;
}

} // namespace qm
