/*
 * Turns document, viewport and tool state into plain values for the canvas painter: selection
 * outline runs, ruler ticks, footprint copies and their outline sides, the frame data to draw, and
 * measuring label boxes. The functions keep no state and need no window. RulerTicks builds on
 * RulerSteps, and FootprintSides reads one TFootprintCopy that FootprintCopies returns.
 */
#include "views/core/UCanvasEditGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "algorithms/URaster.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tools/UToolContext.h"
#include "views/core/UPixelCanvasViewport.h"

namespace qm {

// ---- Selection outline -----------------------------------------------------------------------

TEdgeRuns BuildSelectionEdges(const TSpriteDocument* ADocument, const TToolContext* AContext)
{
    // The context's preview wins over the document's selection; with neither, or an empty one,
    // nothing is traced.
    const TSelection* selection = AContext ? AContext->PreviewSelection() : nullptr;
    if (!selection && ADocument) selection = &ADocument->Selection();
    if (!selection || selection->IsEmpty()) return {};
    return TraceMaskEdges(selection->Mask());
}

// ---- Rulers ------------------------------------------------------------------------------

TRulerSteps RulerSteps(double APixelsPerDocPixel)
{
    static constexpr std::array<int32_t, 11> kMajors{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000};
    TRulerSteps steps;
    steps.Major = kMajors.back();
    for (int32_t m : kMajors)
        if (m * APixelsPerDocPixel >= 48) {
            steps.Major = m;
            break;
        }
    // Multiples of 5 split in fifths, other even steps in halves, 1 stays whole; a minor closer
    // than 6 on screen falls back to the major.
    steps.Minor = steps.Major % 5 == 0 ? steps.Major / 5 : (steps.Major % 2 == 0 ? steps.Major / 2 : steps.Major);
    if (steps.Minor * APixelsPerDocPixel < 6) steps.Minor = steps.Major;
    return steps;
}

std::vector<TRulerTick> RulerTicks(const TCanvasViewport& AView, double AControlSize, bool AVertical)
{
    std::vector<TRulerTick> ticks;
    const double s = AView.Scale;
    const double origin = AVertical ? AView.Origin.Y : AView.Origin.X;
    // Origin and Factor are in units that division by Scale turns into logical pixels, so Factor /
    // Scale is logical pixels per document pixel.
    const TRulerSteps steps = RulerSteps(AView.Factor() / s);
    const int64_t m = steps.Minor;
    // The first value at the band's inner edge is rounded down to a multiple of the minor step,
    // keeping ticks on the same values while scrolling; floor keeps negatives aligned too (-3 with
    // step 4 gives -4).
    const int64_t first = static_cast<int64_t>(std::floor(((CanvasRulerBand * s - origin) / AView.Factor()) / m)) * m;
    const int64_t last = static_cast<int64_t>(std::ceil((AControlSize * s - origin) / AView.Factor()));
    for (int64_t v = first; v <= last; v += m) {
        // The half device pixel puts the tick on a device pixel's centre.
        const double pos = (origin + static_cast<double>(v) * AView.Factor()) / s + 0.5 / s;
        // Ticks that land inside the ruler band itself are dropped.
        if (pos < CanvasRulerBand) continue;
        ticks.push_back({pos, static_cast<int32_t>(v), v % steps.Major == 0});
    }
    return ticks;
}

// ---- Tool footprint ------------------------------------------------------------------------

std::vector<TFootprintCopy> FootprintCopies(const TPoint& AHover, int32_t ASize, bool AMirrors, TSymmetryMode AMode,
                                            int32_t AAxisX2, int32_t AAxisY2)
{
    const int32_t n = std::max(1, ASize);
    // The hovered pixel is the mask's centre, or the one below and right of it for an even size:
    // size 4 at (10, 10) starts at (9, 9).
    const TPoint p{AHover.X - (n - 1) / 2, AHover.Y - (n - 1) / 2};
    std::vector<TFootprintCopy> copies{{p, false, false, 1}};
    if (!AMirrors) return copies;
    const bool vertical = AMode == TSymmetryMode::Vertical || AMode == TSymmetryMode::Both;
    const bool horizontal = AMode == TSymmetryMode::Horizontal || AMode == TSymmetryMode::Both;
    // Axes are doubled coordinates, so span p..p+n-1 mirrors to start at AAxisX2 - p - n: with
    // AAxisX2 = 20, a 3-wide mask at 5 covers 5..7 and mirrors to 12..14.
    const int32_t mx = AAxisX2 - p.X - n, my = AAxisY2 - p.Y - n;
    // Mirrored copies are drawn fainter, at 0.45 against 1 for the footprint itself.
    if (vertical) copies.push_back({{mx, p.Y}, true, false, 0.45});
    if (horizontal) copies.push_back({{p.X, my}, false, true, 0.45});
    // Both axes add the diagonal copy, four copies in all.
    if (vertical && horizontal) copies.push_back({{mx, my}, true, true, 0.45});
    return copies;
}

std::vector<TFootprintSide> FootprintSides(const TBrushMask& AMask, const TFootprintCopy& ACopy)
{
    const int32_t n = AMask.Size;
    // Reads the mask through the copy's mirroring and answers false outside it, so bits on the
    // mask's edge always get a side there.
    auto bit = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= n || y >= n) return false;
        return AMask.Contains(ACopy.MirrorX ? n - 1 - x : x, ACopy.MirrorY ? n - 1 - y : y);
    };
    std::vector<TFootprintSide> sides;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            if (!bit(x, y)) continue;
            const int32_t l = ACopy.Origin.X + x, t = ACopy.Origin.Y + y;
            // A side is kept only where the neighbour is unset, so two set neighbours share none
            // and only the outline remains; each side carries its outward normal.
            if (!bit(x, y - 1)) sides.push_back({l, t, l + 1, t, 0, -1});
            if (!bit(x + 1, y)) sides.push_back({l + 1, t, l + 1, t + 1, 1, 0});
            if (!bit(x, y + 1)) sides.push_back({l, t + 1, l + 1, t + 1, 0, 1});
            if (!bit(x - 1, y)) sides.push_back({l, t, l, t + 1, -1, 0});
        }
    return sides;
}

// ---- Frame data --------------------------------------------------------------------------

TFrameDataShown FrameDataToShow(const TSpriteDocument& ADocument, const TToolContext* AContext, int32_t AShownFrame,
                                bool AOnionEnabled, int32_t AFrameOverride)
{
    TFrameDataShown shown;
    if (!ADocument.AllowsFrameData()) return shown;
    // The context's data, with a drag's preview and the selection, is used only while the context
    // is on the shown frame; any other frame shows its stored data with nothing selected.
    if (AContext && AContext->FrameIndex() == AShownFrame) {
        shown.Data = AContext->ShownFrameData();
        shown.SelectionKind = AContext->DataSelection().Kind;
        shown.SelectionIndex = AContext->DataSelection().Index;
    } else if (AShownFrame >= 0 && AShownFrame < ADocument.FrameCount()) {
        shown.Data = &ADocument.GetFrame(AShownFrame).Data();
    }
    if (!shown.Data) return shown;
    // Ghosts need onion skin on, no frame override and a previous frame, so frame 0 has none.
    if (AOnionEnabled && AFrameOverride < 0 && AShownFrame > 0 && AShownFrame - 1 < ADocument.FrameCount())
        shown.Ghosts = &ADocument.GetFrame(AShownFrame - 1).Data();
    return shown;
}

TAlphaColor FrameDataTypeColor(const TFrameDataTypes& ATypes, const std::string& ATypeName, TAlphaColor AFallback)
{
    const int32_t index = ATypes.IndexOf(ATypeName);
    if (index < 0) return AFallback;
    const int32_t slot = ATypes.GetItem(index).Color;
    // A slot outside SlotColors falls back just like an unknown name.
    return slot >= 0 && slot < static_cast<int32_t>(SlotColors.size()) ? SlotColors[static_cast<size_t>(slot)]
                                                                        : AFallback;
}

// Zoom 12 at scale 2 gives an arm of 6; below a ratio of 5 the arm stays 5.
double FramePointArm(double AZoom, double AScale) { return std::max(5.0, AZoom / AScale); }

// ---- Measuring labels ------------------------------------------------------------------------

namespace {

double PlaceAlong(double AAt, int32_t ASide, double ASize)
{
    // Side -1 puts the box's far edge 6 before AAt, +1 its near edge 6 after, 0 centres it on AAt.
    if (ASide < 0) return AAt - ASize - 6;
    if (ASide > 0) return AAt + 6;
    return AAt - ASize / 2;
}

} // namespace

TLabelRect PlaceMeasureLabel(const TPointF& AAt, int32_t AH, int32_t AV, double AWidth, double AHeight,
                             double AControlW, double AControlH)
{
    TLabelRect r{PlaceAlong(AAt.X, AH, AWidth), PlaceAlong(AAt.Y, AV, AHeight), AWidth, AHeight};
    constexpr double margin = 2;
    // Right and bottom are pushed first, then left and top, so a label larger than the control
    // ends at the left or top margin rather than past that edge.
    if (r.Left + r.Width > AControlW - margin) r.Left = AControlW - margin - r.Width;
    if (r.Top + r.Height > AControlH - margin) r.Top = AControlH - margin - r.Height;
    if (r.Left < margin) r.Left = margin;
    if (r.Top < margin) r.Top = margin;
    return r;
}

TPointF MeasureSizeLabelCentre(const TPointF& APA, const TPointF& APB, double AWidth)
{
    // (nx, ny) is the line's normal, (-dy, dx).
    double nx = -(static_cast<double>(APB.Y) - APA.Y), ny = static_cast<double>(APB.X) - APA.X;
    const double length = std::hypot(nx, ny);
    // A zero-length line gets a downward normal, so the label still goes below the point.
    if (length == 0) {
        nx = 0;
        ny = 1;
    } else {
        nx /= length;
        ny /= length;
    }
    // The normal is turned to point down, or right for a vertical line, so the label keeps its
    // side whichever way the line runs.
    if (ny < 0 || (ny == 0 && nx < 0)) {
        nx = -nx;
        ny = -ny;
    }
    // The offset adds 6 to half the label's width plus 4 along a sideways normal and 15 along a
    // downward one: a horizontal line gets 21, a vertical one with a 40-wide label 30.
    const double o = std::abs(nx) * (AWidth + 8) / 2 + std::abs(ny) * 15 + 6;
    return {static_cast<float>((APA.X + APB.X) / 2.0 + nx * o), static_cast<float>((APA.Y + APB.Y) / 2.0 + ny * o)};
}

} // namespace qm
