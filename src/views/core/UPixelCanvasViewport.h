#pragma once
// The arithmetic of the pixel canvas without any window: zoom levels, the mapping between the
// control's logical pixels and document pixels, zoom about a point, fit and centre, panning,
// the screen rectangle to repaint for a document area, and the pixel-grid lines inside the
// control. Units: a logical pixel is the window system's unit of sizes and mouse positions; a
// device pixel is a logical pixel times the scale; the zoom is device pixels per document pixel
// and the origin the device-pixel offset of document pixel (0, 0) from the control's corner.
// A zoom is kept as a level code: N >= 1 shows a document pixel as N x N device pixels, -N
// (N >= 2) shows N x N document pixels in one device pixel (1/N), for documents larger than
// the view.

#include <array>
#include <cmath>
#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

inline constexpr std::array<int32_t, 16> CanvasZoomLevels{1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64};
// The reduced levels 1/16 .. 1/2 as codes, in increasing size.
inline constexpr std::array<int32_t, 9> CanvasReducedZoomLevels{-16, -12, -10, -8, -6, -5, -4, -3, -2};
inline constexpr int32_t CanvasMinZoom = -16;
inline constexpr int32_t CanvasMaxZoom = 64;
// Logical pixels of the document that panning keeps inside the control on each axis (all of
// the document when it is smaller).
inline constexpr double CanvasKeepVisible = 32;

// Device pixels per document pixel of a level code (0 and -1 read as 1).
inline double CanvasZoomFactor(int32_t AZoom) { return AZoom >= 1 ? AZoom : (AZoom <= -2 ? 1.0 / -AZoom : 1.0); }
// A level code within 1/16 .. 64 (0 and -1 become 1).
int32_t ClampCanvasZoom(int32_t AZoom);
// Logical pixels kept free around the document by the fit of an editing canvas.
inline constexpr double CanvasFitMargin = 48;

// The next level above the current zoom (ADirection > 0) or below it (< 0), reduced levels
// included; 0 when there is none or ADirection is 0. A zoom between levels steps to its
// neighbouring levels.
int32_t NextCanvasZoomLevel(int32_t AZoom, int32_t ADirection);

// The scale a control reports, or 1 when it reports none (0 or less).
double CanvasSceneScale(double AReported);

// A rectangle in logical pixels (fractional).
struct TCanvasRectF {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// The first and last (both inclusive) document column (or row) edge whose grid line falls in a control
// side of AControlSize logical pixels.
struct TCanvasLineRange {
    int32_t First = 0;
    int32_t Last = 0;
};

struct TCanvasViewport {
    int32_t Zoom = 8;   // a level code
    TPointF Origin;     // whole device pixels
    double Scale = 1;   // device pixels per logical pixel

    // Device pixels per document pixel.
    double Factor() const { return CanvasZoomFactor(Zoom); }
    // Device pixels from the origin to document edge A, in whole device pixels below 1.
    double EdgeDevice(double A) const { return Zoom >= 1 ? A * Zoom : std::floor(A * Factor()); }

    // Document point (may be fractional) to local logical pixels.
    TPointF DocToLocal(double X, double Y) const;
    // The document pixel whose device-pixel span holds the local point.
    TPoint LocalToDoc(const TPointF& P) const;
    // Where a one-device-pixel line along document pixel edge X (or Y) lies: on a device
    // pixel's centre; below 1 on the centre of the device pixel that shows document pixel X.
    double EdgeX(double X) const { return (Origin.X + EdgeDevice(X) + 0.5) / Scale; }
    double EdgeY(double Y) const { return (Origin.Y + EdgeDevice(Y) + 0.5) / Scale; }
    // The document's rectangle on screen for a document of AWidth x AHeight.
    TCanvasRectF DocumentRect(int32_t AWidth, int32_t AHeight) const;
    // The screen rectangle to repaint for document area AArea: its screen rectangle grown by
    // 2 logical pixels on every side.
    TCanvasRectF InvalidationRect(const TRect& AArea) const;

    // Zoom about local point AAt, clamped to 1/16..64: the document point under AAt stays there.
    // False (and nothing changed) when the clamped zoom is the current one.
    bool SetZoomAt(int32_t AZoom, const TPointF& AAt);
    // The next or previous level about AAt; false when there is none.
    bool StepZoom(int32_t ADirection, const TPointF& AAt);
    // The largest level up to AMaxFitZoom at which the document fits the control (less a
    // margin for an editing canvas), reduced levels included, the smallest level when none
    // does, centred. False (nothing changed) for an empty control.
    bool Fit(int32_t ADocWidth, int32_t ADocHeight, double AWidth, double AHeight, int32_t AMaxFitZoom,
             bool AInteractive);
    // A stored view: ignored (false) for a code that is no zoom (0, -1, beyond 1/16); the zoom
    // is taken as it is, the origin rounded to whole device pixels.
    bool Restore(int32_t AZoom, const TPointF& AOrigin);
    // The origin of a pan that began at local APanStart with origin AOriginStart, the mouse
    // now at local AAt; computed from the start so no rounding drift accumulates.
    void PanFrom(const TPointF& AOriginStart, const TPointF& APanStart, const TPointF& AAt);
    // Moves the origin as little as needed so that CanvasKeepVisible logical pixels of the
    // document (all of it when smaller) stay inside a control of AWidth x AHeight on each axis.
    void KeepInView(int32_t ADocWidth, int32_t ADocHeight, double AWidth, double AHeight);

    // Grid columns (AVertical) or rows inside a control side of AControlSize logical pixels,
    // limited to 0..ADocSize.
    TCanvasLineRange GridLines(int32_t ADocSize, double AControlSize, bool AVertical) const;
    // The same lines narrowed to those that can touch the span AFrom..ATo of logical pixels
    // (a repainted area); empty (Last < First) when none can.
    TCanvasLineRange GridLinesIn(int32_t ADocSize, double AFrom, double ATo, bool AVertical) const;
};

} // namespace qm
