#pragma once
// Common ground of the isometric tools: the check that isometric drawing is possible, the plane
// a stroke draws on with its fixed grid coordinate, pointer positions turned into coordinates on
// that plane, the plotting of plane shapes into the context's working copy and the face colour
// of a face.

#include <array>
#include <cstdint>
#include <string>

#include "algorithms/UIsoRaster.h"
#include "model/UCoreTypes.h"
#include "model/UIsoGrid.h"
#include "tools/UToolBase.h"

namespace qm {

class TIsoToolBase : public TToolBase {
protected:
    TIsoToolBase(TToolContext& AContext, std::string AId, std::string AName);

    // The document's isometric grid; the default grid without a document.
    TIsoGrid IsoGrid() const;
    // True when the document's iso grid is enabled and the layer takes palette colours;
    // otherwise a status text says why and the result is false.
    bool RequireIso();
    // Fixes the plane of the stroke through the cell under the pointer at the context's level:
    // the level itself for Top, the cell's front face towards +gy (Left) or +gx (Right) for the
    // vertical planes. Returns the fixed coordinate.
    double FixPlane(const TToolPointer& P, TIsoPlane APlane);
    // The same on the context's current plane.
    double FixPlane(const TToolPointer& P);
    // Plane coordinates of the pointer pixel's centre on the fixed plane.
    TPointF PlanePoint(const TToolPointer& P) const;
    // The plane cell under the pointer (both coordinates rounded down).
    TPoint PlaneCell(const TToolPointer& P) const;
    // The grid corner nearest the pointer (both coordinates rounded, halves to even).
    TPoint PlaneVertex(const TToolPointer& P) const;
    // Writes AIndex through the context at the pixels of ARect that APredicate accepts, or only
    // at the inner border of that region with AOutline.
    void PlotRegion(const TRect& ARect, const TPixelPredicate& APredicate, bool AOutline, uint8_t AIndex);
    // The context's face colour of a face; None paints like Top.
    uint8_t FaceColor(TIsoFace AFace) const;
    // FaceColor of every face, indexed by TIsoFace.
    std::array<uint8_t, 4> FaceColors() const;

    // The plane the current stroke draws on and its fixed grid coordinate (z for Top, gy for
    // Left, gx for Right).
    TIsoPlane FPlane = TIsoPlane::Top;
    double FFixed = 0;
};

} // namespace qm
