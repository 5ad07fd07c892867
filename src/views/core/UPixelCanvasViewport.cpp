#include "views/core/UPixelCanvasViewport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qm {

namespace {

// Every level code in increasing size.
std::vector<int32_t> AllZoomLevels()
{
    std::vector<int32_t> levels(CanvasReducedZoomLevels.begin(), CanvasReducedZoomLevels.end());
    levels.insert(levels.end(), CanvasZoomLevels.begin(), CanvasZoomLevels.end());
    return levels;
}

} // namespace

int32_t ClampCanvasZoom(int32_t AZoom)
{
    if (AZoom >= 1) return std::min(AZoom, CanvasMaxZoom);
    if (AZoom <= -2) return std::max(AZoom, CanvasMinZoom);
    return 1;
}

int32_t NextCanvasZoomLevel(int32_t AZoom, int32_t ADirection)
{
    static const std::vector<int32_t> levels = AllZoomLevels();
    const double factor = CanvasZoomFactor(AZoom);
    if (ADirection > 0) {
        for (int32_t level : levels)
            if (CanvasZoomFactor(level) > factor) return level;
    } else if (ADirection < 0) {
        for (auto it = levels.rbegin(); it != levels.rend(); ++it)
            if (CanvasZoomFactor(*it) < factor) return *it;
    }
    return 0;
}

double CanvasSceneScale(double AReported) { return AReported > 0 ? AReported : 1.0; }

TPointF TCanvasViewport::DocToLocal(double X, double Y) const
{
    const double f = Factor();
    return {static_cast<float>((Origin.X + X * f) / Scale), static_cast<float>((Origin.Y + Y * f) / Scale)};
}

TPoint TCanvasViewport::LocalToDoc(const TPointF& P) const
{
    const double f = Factor();
    return {FloorInt((static_cast<double>(P.X) * Scale - Origin.X) / f),
            FloorInt((static_cast<double>(P.Y) * Scale - Origin.Y) / f)};
}

TCanvasRectF TCanvasViewport::DocumentRect(int32_t AWidth, int32_t AHeight) const
{
    const double f = Factor();
    return {Origin.X / Scale, Origin.Y / Scale, (Origin.X + static_cast<double>(AWidth) * f) / Scale,
            (Origin.Y + static_cast<double>(AHeight) * f) / Scale};
}

TCanvasRectF TCanvasViewport::InvalidationRect(const TRect& AArea) const
{
    const TPointF a = DocToLocal(AArea.Left, AArea.Top);
    const TPointF b = DocToLocal(AArea.Right, AArea.Bottom);
    return {a.X - 2.0, a.Y - 2.0, b.X + 2.0, b.Y + 2.0};
}

bool TCanvasViewport::SetZoomAt(int32_t AZoom, const TPointF& AAt)
{
    const int32_t zoom = ClampCanvasZoom(AZoom);
    if (zoom == Zoom) return false;
    const double ax = AAt.X * Scale;
    const double ay = AAt.Y * Scale;
    const double ratio = CanvasZoomFactor(zoom) / Factor();
    Origin.X = static_cast<float>(RoundHalfEven(ax - (ax - Origin.X) * ratio));
    Origin.Y = static_cast<float>(RoundHalfEven(ay - (ay - Origin.Y) * ratio));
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
    static const std::vector<int32_t> levels = AllZoomLevels();
    const double maxFactor = CanvasZoomFactor(AMaxFitZoom);
    int32_t zoom = levels.front();
    for (int32_t level : levels) {
        const double f = CanvasZoomFactor(level);
        if (f <= maxFactor && f * ADocWidth <= availX && f * ADocHeight <= availY) zoom = level;
    }
    Zoom = zoom;
    const double f = Factor();
    Origin.X = static_cast<float>(RoundHalfEven((AWidth * Scale - static_cast<double>(ADocWidth) * f) / 2));
    Origin.Y = static_cast<float>(RoundHalfEven((AHeight * Scale - static_cast<double>(ADocHeight) * f) / 2));
    return true;
}

bool TCanvasViewport::Restore(int32_t AZoom, const TPointF& AOrigin)
{
    if (AZoom == 0 || AZoom == -1 || AZoom < CanvasMinZoom || AZoom > CanvasMaxZoom) return false;
    Zoom = AZoom;
    Origin = {static_cast<float>(RoundHalfEven(AOrigin.X)), static_cast<float>(RoundHalfEven(AOrigin.Y))};
    return true;
}

void TCanvasViewport::PanFrom(const TPointF& AOriginStart, const TPointF& APanStart, const TPointF& AAt)
{
    Origin.X = static_cast<float>(RoundHalfEven(AOriginStart.X + (static_cast<double>(AAt.X) - APanStart.X) * Scale));
    Origin.Y = static_cast<float>(RoundHalfEven(AOriginStart.Y + (static_cast<double>(AAt.Y) - APanStart.Y) * Scale));
}

void TCanvasViewport::KeepInView(int32_t ADocWidth, int32_t ADocHeight, double AWidth, double AHeight)
{
    const auto keep = [this](float& AOrigin, int32_t ADocSize, double AControlSize) {
        const double extent = static_cast<double>(ADocSize) * Factor();  // device pixels
        const double control = AControlSize * Scale;
        const double visible = std::min({extent, CanvasKeepVisible * Scale, control});
        // The document's far edge at least `visible` right of the control's left edge, its near
        // edge at least `visible` left of the control's right edge.
        const double low = visible - extent;
        const double high = control - visible;
        if (low > high) return;
        if (AOrigin < low) AOrigin = static_cast<float>(std::ceil(low));
        if (AOrigin > high) AOrigin = static_cast<float>(std::floor(high));
    };
    keep(Origin.X, ADocWidth, AWidth);
    keep(Origin.Y, ADocHeight, AHeight);
}

TCanvasLineRange TCanvasViewport::GridLines(int32_t ADocSize, double AControlSize, bool AVertical) const
{
    const double origin = AVertical ? Origin.X : Origin.Y;
    const int32_t first = std::max(0, FloorInt(-origin / Factor()));
    const int32_t last = std::min(ADocSize, CeilInt((AControlSize * Scale - origin) / Factor()));
    return {first, std::max(first, last)};
}

TCanvasLineRange TCanvasViewport::GridLinesIn(int32_t ADocSize, double AFrom, double ATo, bool AVertical) const
{
    const double origin = AVertical ? Origin.X : Origin.Y;
    const int32_t first = std::max(0, FloorInt((AFrom * Scale - origin) / Factor()));
    const int32_t last = std::min(ADocSize, CeilInt((ATo * Scale - origin) / Factor()));
    return {first, last};
}

} // namespace qm
