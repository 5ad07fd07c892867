#pragma once
// The canvas's pixel grid as a picture in device pixels of the part of the control its lines
// cover, made once per zoom, origin, size and colour and drawn 1:1. Stroking the hundreds of one-pixel lines of a large
// zoomed canvas one by one costs the rasteriser a span per pixel of every vertical line; the
// picture is drawn a row at a time.

#include <QImage>
#include <QRect>

#include <cstdint>

#include "model/UCoreTypes.h"
#include "views/core/UPixelCanvasViewport.h"

class QPainter;

namespace qm {

class TCanvasPixelGrid {
public:
    // Draws the grid lines of an ADocWidth x ADocHeight document inside ADirty (local): a
    // vertical line of one device pixel at every column edge from the document's top to its
    // bottom edge line, a horizontal one at every row edge, in AColor (a crossing gets the
    // colour twice, as two strokes would).
    void Paint(QPainter& APainter, const TCanvasViewport& AView, int32_t ADocWidth, int32_t ADocHeight,
               const QSize& AControlSize, TAlphaColor AColor, const QRect& ADirty);
    // The picture as last made (device pixels) and where its top-left pixel lies in the control,
    // for tests.
    const QImage& Image() const { return FImage; }
    QPoint ImageOrigin() const { return FImageOrigin; }

private:
    void Build(const TCanvasViewport& AView, int32_t ADocWidth, int32_t ADocHeight, const QSize& AControlSize,
               TAlphaColor AColor);

    QImage FImage;
    QPoint FImageOrigin;
    // What the picture was made for.
    int32_t FZoom = 0;
    TPointF FOrigin;
    double FScale = 0;
    int32_t FDocWidth = -1;
    int32_t FDocHeight = -1;
    QSize FControlSize;
    TAlphaColor FColor = 0;
};

} // namespace qm
