/*
 * Holds the plane state shared by the isometric tools. FixPlane picks the stroke's plane and fixed
 * coordinate from the pressed cell. After that, PlanePoint, PlaneCell and PlaneVertex map later
 * pointer pixels onto that same plane, because they read FPlane and FFixed. So a tool must fix the
 * plane before it asks for plane coordinates. Plotting and face colours go through the context.
 */
#include "tools/UIsoToolBase.h"

#include <cmath>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

TIsoToolBase::TIsoToolBase(TToolContext& AContext, std::string AId, std::string AName)
    : TToolBase(AContext, std::move(AId), std::move(AName))
{
}

TIsoGrid TIsoToolBase::IsoGrid() const
{
    const TSpriteDocument* document = FContext.Document();
    return document != nullptr ? document->Grids().Iso : TIsoGrid::Default();
}

bool TIsoToolBase::RequireIso()
{
    // Iso mode alone is not enough: the colour layer check decides the result.
    if (FContext.IsoActive()) return FContext.RequireColorLayer();
    FContext.ShowRefusal(Translate("Gli strumenti isometrici funzionano con la modalità isometrica attiva (menu Vista)"),
                         [](const TToolContext& AContext) { return !AContext.IsoActive(); });
    return false;
}

double TIsoToolBase::FixPlane(const TToolPointer& P, TIsoPlane APlane)
{
    FPlane = APlane;
    const TPoint cell = IsoGrid().PixelToCell(P.X, P.Y, FContext.IsoLevel());
    switch (APlane) {
    // Left fixes gy one past the cell, at its front face, so pressing cell (4,7) gives 8. Right
    // uses gx the same way.
    case TIsoPlane::Left: FFixed = cell.Y + 1; break;
    case TIsoPlane::Right: FFixed = cell.X + 1; break;
    case TIsoPlane::Top: FFixed = FContext.IsoLevel(); break;
    }
    return FFixed;
}

double TIsoToolBase::FixPlane(const TToolPointer& P) { return FixPlane(P, FContext.IsoPlane()); }

TPointF TIsoToolBase::PlanePoint(const TToolPointer& P) const
{
    return IsoGrid().PixelPlaneCoords(FPlane, FFixed, P.X, P.Y);
}

TPoint TIsoToolBase::PlaneCell(const TToolPointer& P) const
{
    const TPointF point = PlanePoint(P);
    // Rounding down keeps negative positions in the right cell: -0.3 becomes -1, not 0.
    return {FloorInt(point.X), FloorInt(point.Y)};
}

TPoint TIsoToolBase::PlaneVertex(const TToolPointer& P) const
{
    const TPointF point = PlanePoint(P);
    // Halves go to even, so both 1.5 and 2.5 give corner 2.
    return {RoundHalfEven(point.X), RoundHalfEven(point.Y)};
}

void TIsoToolBase::PlotRegion(const TRect& ARect, const TPixelPredicate& APredicate, bool AOutline, uint8_t AIndex)
{
    PlotPredicateRegion(ARect, APredicate, AOutline, [this, AIndex](int32_t X, int32_t Y) {
        FContext.Plot(X, Y, AIndex, false);
    });
}

uint8_t TIsoToolBase::FaceColor(TIsoFace AFace) const
{
    switch (AFace) {
    case TIsoFace::Left: return FContext.GetFaceColor(TIsoPlane::Left);
    case TIsoFace::Right: return FContext.GetFaceColor(TIsoPlane::Right);
    case TIsoFace::Top:
    // None falls through to the Top colour, so every face gets a colour.
    case TIsoFace::None: break;
    }
    return FContext.GetFaceColor(TIsoPlane::Top);
}

std::array<uint8_t, 4> TIsoToolBase::FaceColors() const
{
    // The element order has to follow TIsoFace's values, because callers index the array by
    // casting the face to size_t.
    return {FaceColor(TIsoFace::None), FaceColor(TIsoFace::Top), FaceColor(TIsoFace::Left), FaceColor(TIsoFace::Right)};
}

} // namespace qm
