#pragma once
// The last layers the pixel canvas paints, over the document overlays: what the user is
// editing right now (the selection outline, the frame data of the frame shown, the symmetry
// axes, a pivot, the measuring line and its labels, the tool's footprint under the mouse with
// its symmetry mirrors), then the guides and the rulers. Every stroke is measured in device
// pixels and placed through the viewport's line positions.

#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"
#include "views/core/UPixelCanvasViewport.h"

class QPainter;

namespace qm {

class ITool;
class TSpriteDocument;
class TToolContext;
struct TThemeTokens;

// What the editing overlays read of the canvas at one paint.
struct TCanvasEditingState {
    const TSpriteDocument* Document = nullptr;
    const TToolContext* Context = nullptr;
    const ITool* Tool = nullptr;
    TCanvasViewport View;
    double Width = 0;   // the control, logical pixels
    double Height = 0;
    int32_t ShownFrame = 0;
    int32_t FrameOverride = -1;
    bool OnionEnabled = false;
    bool ShowFrameData = true;
    TPoint Hover;
    bool HoverInside = false;
    bool Panning = false;
    bool SpacePan = false;
    bool ShowGuides = false;
    bool ShowRulers = false;
    int32_t GuideDrag = -2;  // -2 none, -1 a new guide, else the index of the guide moved
    bool GuideDragVertical = false;
    int32_t GuideDragPos = 0;
    bool GuideDragOut = false;
    const std::vector<TRect>* HorzEdges = nullptr;  // the selection outline's runs
    const std::vector<TRect>* VertEdges = nullptr;
};

// Every editing layer in order: edit overlays, footprint (mouse over the document, no pan, a
// drawing tool or none), measuring labels, guides, rulers. Nothing without a document.
void PaintCanvasEditing(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState);


void PaintEditOverlays(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState);
void PaintFrameData(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState);
void PaintFootprint(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState);
void PaintMeasureLabels(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState);
void PaintGuides(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState);
void PaintRulers(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState);

} // namespace qm
