#pragma once
// Where the canvas draws what the user is editing, without any window: the rulers' steps and
// ticks, the mirrored copies of the tool's footprint and their outline sides, the frame data
// shown (with the previous frame's boxes as ghosts), and the placement of the measuring
// labels. Lengths are logical pixels unless a name says otherwise; the viewport
// (UPixelCanvasViewport) maps document pixels to them.

#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UFrameData.h"
#include "views/core/UEdgeTracer.h"

namespace qm {

struct TBrushMask;
struct TCanvasViewport;
class TSpriteDocument;
class TToolContext;
enum class TSymmetryMode;

// ---- Selection outline -----------------------------------------------------------------------

// The runs of the selection outline: the context's preview selection while one is set (a
// selection being made or moved), else the document's; none without a document or selection.
TEdgeRuns BuildSelectionEdges(const TSpriteDocument* ADocument, const TToolContext* AContext);

// ---- Rulers ------------------------------------------------------------------------------

// Width of the ruler bands along the top and left edges.
inline constexpr double CanvasRulerBand = 18;

struct TRulerSteps {
    int32_t Major = 1;  // numbered ticks, in document pixels
    int32_t Minor = 1;  // every tick
};
// The steps for APixelsPerDocPixel logical pixels per document pixel: the first of 1, 2, 5, 10,
// ... 2000 whose numbered ticks lie at least 48 apart (2000 when none does), and a fifth, a
// half or the whole of it between ticks, never closer than 6.
TRulerSteps RulerSteps(double APixelsPerDocPixel);

struct TRulerTick {
    double Pos = 0;     // logical pixels along the ruler, on a device pixel's centre
    int32_t Value = 0;  // document pixel
    bool Major = false;
};
// The ticks of the top ruler (AVertical false: x positions, AControlSize the control's width)
// or the left one (true: y positions, the height), those inside the band's free part only.
std::vector<TRulerTick> RulerTicks(const TCanvasViewport& AView, double AControlSize, bool AVertical);

// ---- Tool footprint ------------------------------------------------------------------------

// One drawn copy of the footprint: the top-left document pixel of the mask, whether its bits are
// read mirrored, and the opacity it is drawn at.
struct TFootprintCopy {
    TPoint Origin;
    bool MirrorX = false;
    bool MirrorY = false;
    double Opacity = 1;
};
// The footprint of size ASize under hovered pixel AHover, then (only with AMirrors: a context and
// a tool that writes pixels) its copies across the symmetry axes (doubled coordinates).
std::vector<TFootprintCopy> FootprintCopies(const TPoint& AHover, int32_t ASize, bool AMirrors, TSymmetryMode AMode,
                                            int32_t AAxisX2, int32_t AAxisY2);

// One outline side of a set bit on the document pixel grid, from (X1, Y1) to (X2, Y2), with
// its outward direction (NX, NY), one of them 0.
struct TFootprintSide {
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int32_t NX = 0, NY = 0;
};
// Every side of a set bit whose neighbour (after mirroring) is unset or outside the mask.
std::vector<TFootprintSide> FootprintSides(const TBrushMask& AMask, const TFootprintCopy& ACopy);

// ---- Frame data --------------------------------------------------------------------------

struct TFrameDataShown {
    const TFrameData* Data = nullptr;    // none: nothing to draw
    TFrameDataKind SelectionKind = TFrameDataKind::Box;  // the box or point drawn selected
    int32_t SelectionIndex = -1;                         // -1: none
    const TFrameData* Ghosts = nullptr;  // the previous frame's data, drawn as ghosts
};
// What the canvas shows of the frame data for shown frame AShownFrame: the context's (a
// drag's preview included) when the context is on that frame, else the frame's own without
// a selection; the previous frame's boxes as ghosts under an enabled onion skin without a
// frame override. Nothing when the document does not allow frame data.
TFrameDataShown FrameDataToShow(const TSpriteDocument& ADocument, const TToolContext* AContext, int32_t AShownFrame,
                                bool AOnionEnabled, int32_t AFrameOverride);
// The colour of a frame-data type: its slot's colour, else (unknown name, slot outside 0..7)
// AFallback.
TAlphaColor FrameDataTypeColor(const TFrameDataTypes& ATypes, const std::string& ATypeName, TAlphaColor AFallback);
// Arm length of a point's cross: max(5, zoom / scale).
double FramePointArm(double AZoom, double AScale);
// Boxes at least this wide on screen carry their type name.
inline constexpr double FrameBoxLabelMinWidth = 44;
// Points carry their type name from this many logical pixels per document pixel.
inline constexpr double FramePointLabelMinZoom = 6;

// ---- Measuring labels ------------------------------------------------------------------------

// The side of a point away from another along one axis: -1 when ADelta (this minus other) is
// negative, else +1.
inline int32_t AwaySide(double ADelta) { return ADelta < 0 ? -1 : 1; }

struct TLabelRect {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};
// A label box of AWidth x AHeight anchored at AAt on sides (AH, AV) (-1 left / above with a gap
// of 6, +1 right / below, 0 centred), then pushed inside a control of AControlW x AControlH with a
// margin of 2, right, bottom, left and top in that order.
TLabelRect PlaceMeasureLabel(const TPointF& AAt, int32_t AH, int32_t AV, double AWidth, double AHeight,
                             double AControlW, double AControlH);
// The centre of the size label of a line from APA to APB (screen points): the midpoint moved
// below the line (right of a vertical one) far enough for a label whose wider text is AWidth.
TPointF MeasureSizeLabelCentre(const TPointF& APA, const TPointF& APB, double AWidth);

} // namespace qm
