#include "views/core/UPixelCanvasViewport.h"

#include <algorithm>
#include <cmath>

namespace qm {

int32_t NextCanvasZoomLevel(int32_t AZoom, int32_t ADirection)
{
    if (ADirection > 0) {
        for (int32_t level : CanvasZoomLevels)
            if (level > AZoom) return level;
    } else if (ADirection < 0) {
        for (auto it = CanvasZoomLevels.rbegin(); it != CanvasZoomLevels.rend(); ++it)
            if (*it < AZoom) return *it;
    }
    return 0;
}

double CanvasSceneScale(double AReported) { return AReported > 0 ? AReported : 1.0; }

TPointF TCanvasViewport::DocToLocal(double X, double Y) const
{
    return {static_cast<float>((Origin.X + X * Zoom) / Scale), static_cast<float>((Origin.Y + Y * Zoom) / Scale)};
}

TPoint TCanvasViewport::LocalToDoc(const TPointF& P) const
{
    return {FloorInt((static_cast<double>(P.X) * Scale - Origin.X) / Zoom),
            FloorInt((static_cast<double>(P.Y) * Scale - Origin.Y) / Zoom)};
}

TCanvasRectF TCanvasViewport::DocumentRect(int32_t AWidth, int32_t AHeight) const
{
    return {Origin.X / Scale, Origin.Y / Scale, (Origin.X + static_cast<double>(AWidth) * Zoom) / Scale,
            (Origin.Y + static_cast<double>(AHeight) * Zoom) / Scale};
}

TCanvasRectF TCanvasViewport::InvalidationRect(const TRect& AArea) const
{
    const TPointF a = DocToLocal(AArea.Left, AArea.Top);
    const TPointF b = DocToLocal(AArea.Right, AArea.Bottom);
    return {a.X - 2.0, a.Y - 2.0, b.X + 2.0, b.Y + 2.0};
}

bool TCanvasViewport::SetZoomAt(int32_t AZoom, const TPointF& AAt)
{
    const int32_t zoom = std::clamp(AZoom, CanvasMinZoom, CanvasMaxZoom);
    if (zoom == Zoom) return false;
    const double ax = AAt.X * Scale;
    const double ay = AAt.Y * Scale;
    Origin.X = static_cast<float>(RoundHalfEven(ax - (ax - Origin.X) / Zoom * zoom));
    Origin.Y = static_cast<float>(RoundHalfEven(ay - (ay - Origin.Y) / Zoom * zoom));
    Zoom = zoom;
    return true;
}

bool TCanvasViewport::StepZoom(int32_t ADirection, const TPointF& AAt)
{
    const int32_t level = NextCanvasZoomLevel(Zoom, ADirection);
    return level != 0 && SetZoomAt(level, AAt);
}

bool TCanvasViewport::Fit(int32_t ADocWidth, int32_t ADocHeight, double AWidth, double AHeight,
                          int32_t AMaxFitZoom, bool AInteractive)
{
    if (AWidth <= 0 || AHeight <= 0) return false;
    const double margin = AInteractive ? CanvasFitMargin : 0.0;
    const double availX = (AWidth - margin) * Scale;
    const double availY = (AHeight - margin) * Scale;
    int32_t zoom = 1;
    for (int32_t level : CanvasZoomLevels)
        if (level <= AMaxFitZoom && static_cast<double>(level) * ADocWidth <= availX &&
            static_cast<double>(level) * ADocHeight <= availY)
            zoom = level;
    Zoom = zoom;
    Origin.X = static_cast<float>(RoundHalfEven((AWidth * Scale - static_cast<double>(ADocWidth) * zoom) / 2));
    Origin.Y = static_cast<float>(RoundHalfEven((AHeight * Scale - static_cast<double>(ADocHeight) * zoom) / 2));
    return true;
}

bool TCanvasViewport::Restore(int32_t AZoom, const TPointF& AOrigin)
{
    if (AZoom < 1) return false;
    Zoom = AZoom;
    Origin = {static_cast<float>(RoundHalfEven(AOrigin.X)), static_cast<float>(RoundHalfEven(AOrigin.Y))};
    return true;
}

void TCanvasViewport::PanFrom(const TPointF& AOriginStart, const TPointF& APanStart, const TPointF& AAt)
{
    Origin.X = static_cast<float>(RoundHalfEven(AOriginStart.X + (static_cast<double>(AAt.X) - APanStart.X) * Scale));
    Origin.Y = static_cast<float>(RoundHalfEven(AOriginStart.Y + (static_cast<double>(AAt.Y) - APanStart.Y) * Scale));
}

TCanvasLineRange TCanvasViewport::GridLines(int32_t ADocSize, double AControlSize, bool AVertical) const
{
    const double origin = AVertical ? Origin.X : Origin.Y;
    const int32_t first = std::max(0, FloorInt(-origin / Zoom));
    const int32_t last = std::min(ADocSize, CeilInt((AControlSize * Scale - origin) / Zoom));
    return {first, std::max(first, last)};
}

TCanvasLineRange TCanvasViewport::GridLinesIn(int32_t ADocSize, double AFrom, double ATo, bool AVertical) const
{
    const double origin = AVertical ? Origin.X : Origin.Y;
    const int32_t first = std::max(0, FloorInt((AFrom * Scale - origin) / Zoom));
    const int32_t last = std::min(ADocSize, CeilInt((ATo * Scale - origin) / Zoom));
    return {first, last};
}

} // namespace qm
