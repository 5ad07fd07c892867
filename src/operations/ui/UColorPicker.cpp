/*
 * A colour picker widget that holds a colour as hue, saturation, value and alpha, shown as a
 * saturation–value square, a hue strip to its right and an alpha strip below it. Each area is
 * drawn from a cached image at device resolution. The setters and mouse handlers null only the
 * images that a change makes stale, and paintEvent rebuilds any null image before painting. A left
 * press picks the area to follow until release, and ApplyPoint turns the pointer position into
 * that area's value and calls OnChange. The theme supplies the checker, line and focus colours and
 * drops the images when it changes.
 */
#include "operations/ui/UColorPicker.h"

#include "operations/UColorSpace.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UWindowChrome.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

QColor ToQColor(TAlphaColor AColor)
{
    return QColor::fromRgba(AColor);
}

QSize BitmapSize(const QRectF& AArea, double AScale)
{
    // Sizes are in device pixels, rounded, and at least one on each side so an image can always be
    // made.
    return QSize(std::max(1, RoundHalfEven(AArea.width() * AScale)), std::max(1, RoundHalfEven(AArea.height() * AScale)));
}

} // namespace

TColorPicker::TColorPicker(QWidget* AOwner) : QWidget(AOwner)
{
    resize(240, 200);
    // Focus comes only from Tab, not from clicks.
    setFocusPolicy(Qt::TabFocus);
}

TColorPicker::~TColorPicker()
{
    // Unsubscribing stops the theme from calling the callback, which captures this, after the
    // widget is gone.
    if (FTheme) FTheme->Unsubscribe(this);
}

void TColorPicker::SetTheme(const IThemePtr& ATheme)
{
    // Setting the same theme again does nothing; the old theme is unsubscribed before the new one
    // is subscribed.
    if (ATheme == FTheme) return;
    if (FTheme) FTheme->Unsubscribe(this);
    FTheme = ATheme;
    if (FTheme)
        FTheme->Subscribe(this, [this](ITheme&) {
            DropBitmaps();
            update();
        });
    DropBitmaps();
    update();
}

void TColorPicker::DropBitmaps()
{
    FSVBitmap = QImage();
    FHueBitmap = QImage();
    FAlphaBitmap = QImage();
}

void TColorPicker::SetHsv(double AHue, double ASat, double AVal, uint8_t AAlpha)
{
    const double hue = std::clamp(AHue, 0.0, 360.0);
    // Only the square depends on hue, so it is kept when the hue is unchanged. The alpha strip
    // shows the full colour and is always rebuilt. No OnChange call is made here.
    if (hue != FHue) FSVBitmap = QImage();
    FHue = hue;
    FSat = std::clamp(ASat, 0.0, 1.0);
    FVal = std::clamp(AVal, 0.0, 1.0);
    FAlpha = AAlpha;
    FAlphaBitmap = QImage();
    update();
}

TAlphaColor TColorPicker::Color() const
{
    return HsvToRgb(FHue, FSat, FVal, FAlpha);
}

void TColorPicker::SetColor(TAlphaColor AColor)
{
    double h = 0, s = 0, v = 0;
    RgbToHsv((AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF, h, s, v);
    // Grey has no hue and black has no saturation, so the current values are kept and the markers
    // do not jump: SetColor of grey 0x808080 keeps FHue.
    if (s == 0) h = FHue;
    if (v == 0) s = FSat;
    SetHsv(h, s, v, static_cast<uint8_t>(AColor >> 24));
}

QRectF TColorPicker::SquareRect() const
{
    // Leaves a 10-pixel gap and a 16-pixel strip on the right and below. At 240 × 200 the square
    // is 214 × 174, the hue strip spans x 224 to 240, and the alpha strip spans y 184 to 200.
    return QRectF(0, 0, width() - 26, height() - 26);
}

QRectF TColorPicker::HueRect() const
{
    return QRectF(width() - 16, 0, 16, height() - 26);
}

QRectF TColorPicker::AlphaRect() const
{
    return QRectF(0, height() - 16, width() - 26, 16);
}

void TColorPicker::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(AEvent);
        return;
    }
    const QPointF p = AEvent->position();
    // 1 is the square, 2 the hue strip, 3 the alpha strip and 0 none. The zone picked here is
    // followed during the drag even outside its area, where the values are clamped.
    FDragZone = SquareRect().contains(p) ? 1 : HueRect().contains(p) ? 2 : AlphaRect().contains(p) ? 3 : 0;
    if (FDragZone != 0) ApplyPoint(p);
}

void TColorPicker::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (FDragZone != 0 && (AEvent->buttons() & Qt::LeftButton)) ApplyPoint(AEvent->position());
}

void TColorPicker::mouseReleaseEvent(QMouseEvent*)
{
    FDragZone = 0;
}

void TColorPicker::ApplyPoint(const QPointF& APoint)
{
    if (FDragZone == 1) {
        const QRectF r = SquareRect();
        FSat = std::clamp((APoint.x() - r.left()) / r.width(), 0.0, 1.0);
        // Value runs from 1 at the top to 0 at the bottom.
        FVal = std::clamp(1 - (APoint.y() - r.top()) / r.height(), 0.0, 1.0);
        FAlphaBitmap = QImage();
    } else if (FDragZone == 2) {
        const QRectF r = HueRect();
        // The top of the strip is hue 0, and the value stays just below 360.
        FHue = std::clamp((APoint.y() - r.top()) / r.height() * 360, 0.0, 359.999);
        FSVBitmap = QImage();
        FAlphaBitmap = QImage();
    } else if (FDragZone == 3) {
        const QRectF r = AlphaRect();
        // Only alpha changes, and no cached image depends on it, so none is dropped.
        FAlpha = static_cast<uint8_t>(RoundHalfEven(std::clamp((APoint.x() - r.left()) / r.width(), 0.0, 1.0) * 255));
    } else {
        return;
    }
    update();
    if (OnChange) OnChange();
}

void TColorPicker::resizeEvent(QResizeEvent* AEvent)
{
    DropBitmaps();
    QWidget::resizeEvent(AEvent);
}

void TColorPicker::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // A missing pixel ratio counts as 1.
    const double s = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    const QRectF square = SquareRect(), hue = HueRect(), alpha = AlphaRect();
    if (FSVBitmap.isNull()) {
        const QSize size = BitmapSize(square, s);
        FSVBitmap = QImage(size, QImage::Format_ARGB32);
        // Dividing by size - 1 lets the last column reach saturation 1 and the last row reach
        // value 0. A one-pixel side divides by 1 instead of 0.
        const double wd = size.width() > 1 ? size.width() - 1 : 1, hd = size.height() > 1 ? size.height() - 1 : 1;
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<TAlphaColor*>(FSVBitmap.scanLine(y));
            for (int x = 0; x < size.width(); ++x) row[x] = HsvToRgb(FHue, x / wd, 1 - y / hd, 255);
        }
    }
    if (FHueBitmap.isNull()) {
        const QSize size = BitmapSize(hue, s);
        FHueBitmap = QImage(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y) {
            // Row y maps to y × 360 / height, so the last row stays below 360.
            const TAlphaColor c = HsvToRgb(y * 360.0 / size.height(), 1, 1, 255);
            auto* row = reinterpret_cast<TAlphaColor*>(FHueBitmap.scanLine(y));
            std::fill(row, row + size.width(), c);
        }
    }
    if (FAlphaBitmap.isNull()) {
        const QSize size = BitmapSize(alpha, s);
        FAlphaBitmap = QImage(size, QImage::Format_ARGB32);
        // Checker squares are 4 logical pixels wide.
        const int cell = std::max(1, RoundHalfEven(4 * s));
        const TAlphaColor colour = HsvToRgb(FHue, FSat, FVal, 255);
        const double wd = size.width() > 1 ? size.width() - 1 : 1;
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<TAlphaColor*>(FAlphaBitmap.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const TAlphaColor checker =
                    ((x / cell + y / cell) % 2 == 0) ? tokens.Colors.CheckerA : tokens.Colors.CheckerB;
                const double t = x / wd;
                TAlphaColor out = 0xFF000000u;
                // Blends the blue, green and red channels (shifts 0, 8, 16) of the opaque colour
                // over the checker by t, from checker at the left to colour at the right. With t
                // 0.5, colour 200 and checker 100 the result is 150. The result's alpha is 255.
                for (int shift = 0; shift <= 16; shift += 8) {
                    const double c = (colour >> shift) & 0xFF, k = (checker >> shift) & 0xFF;
                    out |= static_cast<TAlphaColor>(std::clamp(RoundHalfEven(c * t + k * (1 - t)), 0, 255)) << shift;
                }
                row[x] = out;
            }
        }
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The pen is one device pixel wide, and the rectangles are inset by half of it so the line
    // lies inside each area.
    const QPen line(ToQColor(tokens.Colors.Line), 1 / s);
    const double half = 0.5 / s;
    for (const auto& [area, bitmap] : {std::pair{square, &FSVBitmap}, {hue, &FHueBitmap}, {alpha, &FAlphaBitmap}}) {
        painter.drawImage(area, *bitmap);
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(half, half, -half, -half));
    }

    // Draws a white outline inside a black one that is one unit larger.
    const auto marker = [&](const QRectF& ARect) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 2 / s));
        painter.drawRect(ARect.adjusted(-1, -1, 1, 1));
        painter.setPen(QPen(Qt::white, 2 / s));
        painter.drawRect(ARect);
    };
    // Marker positions map the values back with the same directions ApplyPoint uses.
    const QPointF sv(square.left() + FSat * square.width(), square.top() + (1 - FVal) * square.height());
    marker(QRectF(sv.x() - 4, sv.y() - 4, 8, 8));
    const double hy = hue.top() + FHue / 360 * hue.height();
    marker(QRectF(hue.left() - 2, hy - 2, hue.width() + 4, 4));
    const double ax = alpha.left() + FAlpha / 255.0 * alpha.width();
    marker(QRectF(ax - 2, alpha.top() - 2, 4, alpha.height() + 4));
    if (hasFocus()) DrawFocusRing(painter, QRectF(rect()), QColor::fromRgba(tokens.Colors.FocusRing), 1);
}

} // namespace qm
