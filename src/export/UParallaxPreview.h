#pragma once
// What the parallax preview plays, without a window: one entry per visible colour layer with
// its picture, speeds and seam lines; where each layer's tiles stand for a camera position and
// playing time; the yellow squares that mark a repeating layer's edges that do not join.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"

namespace qm {

class TSpriteDocument;

struct TParallaxPreviewLayer {
    int32_t Layer = 0;
    std::string Name;
    TRgbaImage Image;           // the layer's picture in the previewed frame
    double FactorX = 1;         // the layer's factors divided by 100
    double FactorY = 1;
    bool RepeatX = false;
    bool RepeatY = false;
    int32_t AutoX = 0;          // document pixels per second
    int32_t AutoY = 0;
    int32_t OffsetX = 0;        // document pixels
    int32_t OffsetY = 0;
    std::vector<int32_t> SeamRows;     // with RepeatX: rows whose left and right pixels differ in presence
    std::vector<int32_t> SeamColumns;  // with RepeatY: columns whose top and bottom pixels differ
};

// The visible colour layers of frame AFrame, in layer order.
std::vector<TParallaxPreviewLayer> BuildParallaxPreviewLayers(const TSpriteDocument& ADocument, int32_t AFrame);
// Every layer's seam rows and columns together.
int32_t ParallaxSeamCount(const std::vector<TParallaxPreviewLayer>& ALayers);
// The preview's information line (translated): no layers, no seams, or the seams counted with
// the names of the layers that have them.
std::string ParallaxPreviewInfo(const std::vector<TParallaxPreviewLayer>& ALayers);

// The whole device zoom at which the document's height fits the box: at least 1.
int32_t ParallaxPreviewZoom(double ABoxHeight, double ADeviceScale, int32_t ADocumentHeight);

// The camera and the playing time of the preview.
struct TParallaxView {
    double CamX = 0;
    double CamY = 0;
    double Time = 0;  // seconds of playing
};

// One timer tick of AIntervalMs: the camera gains ASpeed pixels per second and the time runs,
// only while playing and not dragging.
void AdvanceParallaxView(TParallaxView& AView, double ASpeed, int32_t AIntervalMs, bool APlaying, bool ADragging);
// The camera of a drag: the camera at its start moved against the pointer by the pointer's
// movement divided by the whole zoom of the box (at least 1).
double DraggedCamera(double AStartCamera, double APointerMove, double ABoxHeight, int32_t ADocumentHeight);

struct TParallaxTileRect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

// The rectangles in box units at which the layer's picture is drawn, row by row, for a document
// pixel of APixel box units; each edge is rounded to a whole device pixel.
std::vector<TParallaxTileRect> ParallaxLayerTiles(const TParallaxPreviewLayer& ALayer, const TParallaxView& AView,
                                                  double APixel, double ABoxWidth, double ABoxHeight,
                                                  double ADeviceScale);
// The seam squares (side APixel) of one drawn tile: at the left and right edge for every seam
// row, at the top and bottom edge for every seam column.
std::vector<TParallaxTileRect> ParallaxSeamSquares(const TParallaxPreviewLayer& ALayer, const TParallaxTileRect& ATile,
                                                   double APixel);

} // namespace qm
