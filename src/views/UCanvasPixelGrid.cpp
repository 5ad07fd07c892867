/*
 * Keeps a premultiplied picture of the grid lines in device pixels, rebuilt only when the zoom,
 * origin, scale, document size, control size or colour differ from those stored at the last build.
 * Paint compares those values with the stored fields, calls Build when any differ, then copies
 * just the part of the picture under the dirty rectangle. Build writes the vertical lines first
 * with one colour word, then the horizontal lines, where a pixel already holding that word gets
 * the doubled blend instead.
 */
#include "views/UCanvasPixelGrid.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "algorithms/URgbaImage.h"
#include "views/core/UPixelCanvasComposition.h"

namespace qm {

void TCanvasPixelGrid::Build(const TCanvasViewport& AView, int32_t ADocWidth, int32_t ADocHeight,
                             const QSize& AControlSize, TAlphaColor AColor)
{
    FZoom = AView.Zoom;
    FOrigin = AView.Origin;
    FScale = AView.Scale;
    FDocWidth = ADocWidth;
    FDocHeight = ADocHeight;
    FControlSize = AControlSize;
    FColor = AColor;
    // The control size is logical; times Scale and rounded up it is the device extent, e.g. a
    // 101-wide control at scale 1.5 gives ceil(151.5) = 152.
    const int w = static_cast<int>(std::ceil(AControlSize.width() * AView.Scale));
    const int h = static_cast<int>(std::ceil(AControlSize.height() * AView.Scale));
    const uint32_t once = PremultiplyColor(AColor);
    // The colour blended over itself in Normal mode, premultiplied: what a second one-pixel stroke
    // on top of the first would leave.
    const uint32_t twice = PremultiplyColor(BlendColor(AColor, AColor, 255, TBlendMode::Normal));
    // Device pixels of the document's edge lines; the lines run from the first to the last.
    const int64_t x0 = static_cast<int64_t>(AView.Origin.X), y0 = static_cast<int64_t>(AView.Origin.Y);
    // 64-bit arithmetic keeps the document size times the zoom from wrapping as a 32-bit product.
    const int64_t x1 = x0 + static_cast<int64_t>(ADocWidth) * AView.Zoom;
    const int64_t y1 = y0 + static_cast<int64_t>(ADocHeight) * AView.Zoom;
    // The far edge is y1 + 1, one past the last edge line, so that line lies inside the picture;
    // both ends are clamped to the device extent, e.g. origin y 10 with 4 rows at zoom 8 and h 100
    // gives top 10, bottom 43.
    const int top = static_cast<int>(std::clamp<int64_t>(y0, 0, h)), bottom = static_cast<int>(std::clamp<int64_t>(y1 + 1, 0, h));
    const int left = static_cast<int>(std::clamp<int64_t>(x0, 0, w)), right = static_cast<int>(std::clamp<int64_t>(x1 + 1, 0, w));
    // The picture covers the lines' extent within the control only: around a document smaller
    // than the control it would be transparent, and still made and blended on every repaint.
    FImageOrigin = QPoint(left, top);
    // At least 1 x 1, because a 0 x 0 QImage is null and Paint would then rebuild on every call.
    FImage = QImage(std::max(right - left, 1), std::max(bottom - top, 1), QImage::Format_ARGB32_Premultiplied);
    FImage.fill(Qt::transparent);
    FImage.setDevicePixelRatio(AView.Scale);
    // A document wholly outside the control leaves a single transparent pixel and writes no lines.
    if (right <= left || bottom <= top) return;
    const TCanvasLineRange columns = AView.GridLines(ADocWidth, AControlSize.width(), true);
    const TCanvasLineRange rows = AView.GridLines(ADocHeight, AControlSize.height(), false);
    for (int32_t k = columns.First; k <= columns.Last; ++k) {
        const int64_t x = x0 + static_cast<int64_t>(k) * AView.Zoom;
        // Line indices from the viewport are still checked against the clipped extent before any
        // scanline is indexed.
        if (x < left || x >= right) continue;
        for (int y = top; y < bottom; ++y) reinterpret_cast<uint32_t*>(FImage.scanLine(y - top))[x - left] = once;
    }
    for (int32_t k = rows.First; k <= rows.Last; ++k) {
        const int64_t y = y0 + static_cast<int64_t>(k) * AView.Zoom;
        if (y < top || y >= bottom) continue;
        uint32_t* line = reinterpret_cast<uint32_t*>(FImage.scanLine(static_cast<int>(y) - top));
        // After the vertical pass every crossing pixel already holds once, which turns into twice
        // here; any other pixel on the row gets once.
        for (int x = left; x < right; ++x) line[x - left] = line[x - left] == once ? twice : once;
    }
}

void TCanvasPixelGrid::Paint(QPainter& APainter, const TCanvasViewport& AView, int32_t ADocWidth, int32_t ADocHeight,
                             const QSize& AControlSize, TAlphaColor AColor, const QRect& ADirty)
{
    // No picture yet, or any build parameter changed, means a rebuild before drawing.
    if (FImage.isNull() || FZoom != AView.Zoom || !(FOrigin == AView.Origin) || FScale != AView.Scale ||
        FDocWidth != ADocWidth || FDocHeight != ADocHeight || FControlSize != AControlSize || FColor != AColor)
        Build(AView, ADocWidth, ADocHeight, AControlSize, AColor);
    // Only the part of the picture under the repainted area, in whole device pixels.
    const double s = AView.Scale;
    // The dirty rectangle is logical; scaled and aligned outward to whole device pixels, e.g. x 3
    // width 5 at scale 1.5 spans 4.5..12 and becomes 4..12, then it is clipped to where the
    // picture lies.
    const QRect source = QRectF(ADirty.left() * s, ADirty.top() * s, ADirty.width() * s, ADirty.height() * s)
                             .toAlignedRect()
                             .intersected(QRect(FImageOrigin, FImage.size()));
    if (source.isEmpty()) return;
    // Dividing by the scale maps each source pixel to exactly one device pixel; the source is
    // shifted into the picture's own coordinates.
    APainter.drawImage(QRectF(source.left() / s, source.top() / s, source.width() / s, source.height() / s), FImage,
                       QRectF(source.translated(-FImageOrigin)));
}

} // namespace qm
