/*
 * Prepares everything the parallax preview draws, without a window. BuildParallaxPreviewLayers
 * copies each parallax layer's picture, factors, repeat, auto-scroll and offset, and computes seam
 * lines for the axes that repeat. ParallaxSeamCount and ParallaxPreviewInfo summarise those seams.
 * AdvanceParallaxView and DraggedCamera move a TParallaxView. ParallaxLayerTiles combines that
 * view with a layer's settings to place the layer's copies in the box, and ParallaxSeamSquares
 * marks the seams on each placed copy.
 */
#include "export/UParallaxPreview.h"

#include "export/UGodotParallax.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::vector<TParallaxPreviewLayer> BuildParallaxPreviewLayers(const TSpriteDocument& ADocument, int32_t AFrame)
{
    std::vector<TParallaxPreviewLayer> layers;
    // ParallaxLayers decides which layers appear and in what order.
    for (const int32_t index : ParallaxLayers(ADocument)) {
        const TSpriteLayer& source = ADocument.GetLayer(index);
        const TLayerParallax& parallax = source.Parallax();
        TParallaxPreviewLayer layer;
        layer.Layer = index;
        layer.Name = source.Name();
        layer.Image = ParallaxLayerImage(ADocument, index, AFrame);
        // Factors are stored as percentages: 50 becomes 0.5, so the layer moves half as far as the
        // camera.
        layer.FactorX = parallax.FactorX / 100.0;
        layer.FactorY = parallax.FactorY / 100.0;
        layer.RepeatX = parallax.RepeatX;
        layer.RepeatY = parallax.RepeatY;
        layer.AutoX = parallax.AutoX;
        layer.AutoY = parallax.AutoY;
        layer.OffsetX = parallax.OffsetX;
        layer.OffsetY = parallax.OffsetY;
        // Seam lines are computed only for a repeating axis: a horizontal repeat joins left and
        // right edges, so its seams are rows.
        if (layer.RepeatX) layer.SeamRows = ParallaxSeamLines(ADocument, index, AFrame, false);
        if (layer.RepeatY) layer.SeamColumns = ParallaxSeamLines(ADocument, index, AFrame, true);
        layers.push_back(std::move(layer));
    }
    return layers;
}

int32_t ParallaxSeamCount(const std::vector<TParallaxPreviewLayer>& ALayers)
{
    size_t count = 0;
    for (const TParallaxPreviewLayer& layer : ALayers) count += layer.SeamRows.size() + layer.SeamColumns.size();
    return static_cast<int32_t>(count);
}

std::string ParallaxPreviewInfo(const std::vector<TParallaxPreviewLayer>& ALayers)
{
    // An empty list gets the "no visible layers" text before seams are counted.
    if (ALayers.empty()) return Translate("Non ci sono livelli di colore visibili.");
    const int32_t total = ParallaxSeamCount(ALayers);
    if (total == 0)
        return Translate("Trascina per spostare la camera. I livelli che si ripetono si attaccano senza giunture.");
    // Only layers with at least one seam are named, joined by ", ".
    std::string names;
    for (const TParallaxPreviewLayer& layer : ALayers) {
        if (layer.SeamRows.empty() && layer.SeamColumns.empty()) continue;
        if (!names.empty()) names += ", ";
        names += layer.Name;
    }
    return TranslatePlural("Giunture: %d pixel di bordo non si attacca (%s), segnato in giallo. Disegna con Vista → Disegno avvolto per chiuderlo.",
                           "Giunture: %d pixel di bordo non si attaccano (%s), segnati in giallo. Disegna con Vista → Disegno avvolto per chiuderli.",
                           total, total, names);
}

int32_t ParallaxPreviewZoom(double ABoxHeight, double ADeviceScale, int32_t ADocumentHeight)
{
    // Guards the division below; a document with no height gets zoom 1.
    if (ADocumentHeight < 1) return 1;
    // Box 300, device scale 2, document height 64: floor(600 / 64) = 9 device pixels per document
    // pixel.
    return std::max(1, static_cast<int32_t>(std::floor(ABoxHeight * ADeviceScale / ADocumentHeight)));
}

void AdvanceParallaxView(TParallaxView& AView, double ASpeed, int32_t AIntervalMs, bool APlaying, bool ADragging)
{
    if (ADragging || !APlaying) return;
    // The step is speed x seconds: at 60 pixels per second, a 16 ms tick moves the camera 0.96.
    AView.CamX += ASpeed * AIntervalMs / 1000.0;
    AView.Time += AIntervalMs / 1000.0;
}

double DraggedCamera(double AStartCamera, double APointerMove, double ABoxHeight, int32_t ADocumentHeight)
{
    // k is the whole zoom in box units, with no device scale. With box 300 and height 64, k = 4,
    // so a 40-unit pointer move shifts the camera back 10 pixels.
    const int32_t k = ADocumentHeight < 1 ? 1 : std::max(1, static_cast<int32_t>(std::floor(ABoxHeight / ADocumentHeight)));
    return AStartCamera - APointerMove / k;
}

namespace {

// The first and last tile index along one axis: only tile 0 unless the layer repeats, else every
// tile that reaches into the box (and one more before).
void TileSpan(double AOrigin, double ATileSize, double ABoxSize, bool ARepeat, int32_t& AFirst, int32_t& ALast)
{
    // A layer that does not repeat is drawn once, as tile 0.
    AFirst = 0;
    ALast = 0;
    // Guards the divisions against an empty picture.
    if (!ARepeat || ATileSize <= 0) return;
    // Origin 10, tile 32, box 100: first = floor(-0.3125) - 1 = -2 and last = ceil(90 / 32) = 3,
    // so tiles -2..3 cover the box.
    AFirst = static_cast<int32_t>(std::floor(-AOrigin / ATileSize)) - 1;
    ALast = static_cast<int32_t>(std::ceil((ABoxSize - AOrigin) / ATileSize));
}

// Rounds to whole device pixels: 10.3 at scale 2 gives RoundHalfEven(20.6) / 2 = 10.5. A
// non-positive scale leaves the value unchanged.
double Snap(double AValue, double AScale) { return AScale > 0 ? RoundHalfEven(AValue * AScale) / AScale : AValue; }

} // namespace

std::vector<TParallaxTileRect> ParallaxLayerTiles(const TParallaxPreviewLayer& ALayer, const TParallaxView& AView,
                                                  double APixel, double ABoxWidth, double ABoxHeight,
                                                  double ADeviceScale)
{
    const double tileW = ALayer.Image.Width * APixel;
    const double tileH = ALayer.Image.Height * APixel;
    // Offset plus auto-scroll times time, minus camera times factor, in document pixels, then
    // scaled. Offset 0, AutoX 10, time 2, CamX 100, factor 0.5: (20 - 50) x APixel 3 = -90.
    const double x0 = (ALayer.OffsetX + ALayer.AutoX * AView.Time - AView.CamX * ALayer.FactorX) * APixel;
    const double y0 = (ALayer.OffsetY + ALayer.AutoY * AView.Time - AView.CamY * ALayer.FactorY) * APixel;
    int32_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    TileSpan(x0, tileW, ABoxWidth, ALayer.RepeatX, firstColumn, lastColumn);
    TileSpan(y0, tileH, ABoxHeight, ALayer.RepeatY, firstRow, lastRow);
    std::vector<TParallaxTileRect> tiles;
    for (int32_t i = firstRow; i <= lastRow; ++i)
        for (int32_t j = firstColumn; j <= lastColumn; ++j) {
            // Only the left and top edges are snapped; each copy keeps its unrounded width and
            // height.
            const double left = Snap(x0 + j * tileW, ADeviceScale);
            const double top = Snap(y0 + i * tileH, ADeviceScale);
            tiles.push_back({left, top, tileW, tileH});
        }
    return tiles;
}

std::vector<TParallaxTileRect> ParallaxSeamSquares(const TParallaxPreviewLayer& ALayer, const TParallaxTileRect& ATile,
                                                   double APixel)
{
    std::vector<TParallaxTileRect> squares;
    // right and bottom are the positions of the last pixel column and row inside the tile.
    const double right = ATile.Left + ATile.Width - APixel;
    const double bottom = ATile.Top + ATile.Height - APixel;
    // Each seam row adds two squares and each seam column adds two, so a tile carries twice the
    // layer's seam count.
    for (const int32_t y : ALayer.SeamRows) {
        squares.push_back({ATile.Left, ATile.Top + y * APixel, APixel, APixel});
        squares.push_back({right, ATile.Top + y * APixel, APixel, APixel});
    }
    for (const int32_t x : ALayer.SeamColumns) {
        squares.push_back({ATile.Left + x * APixel, ATile.Top, APixel, APixel});
        squares.push_back({ATile.Left + x * APixel, bottom, APixel, APixel});
    }
    return squares;
}

} // namespace qm
