/*
 * Provides a tile widget that paints a stamp picture over a checkerboard taken from the theme,
 * with an optional caption strip and an outline when selected. The checkerboard brush is rebuilt
 * at construction, on SetTheme, and whenever the subscribed theme notifies a change. The
 * destructor unsubscribes so that no theme callback can reach a destroyed tile. The setters
 * repaint only when the value actually changes, and clicks go to OnClick and OnDblClick unless hit
 * testing is off.
 */
#include "operations/ui/UStampThumbnail.h"

#include "operations/UPreviewFit.h"
#include "shell/ui/UDialogBuilder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// The height kept at the bottom for the caption whenever one is set.
constexpr int kCaptionStrip = 18;

} // namespace

TStampThumbnail::TStampThumbnail(QWidget* AOwner) : QWidget(AOwner)
{
    RebuildChecker();
}

TStampThumbnail::~TStampThumbnail()
{
    if (FTheme) FTheme->Unsubscribe(this);
}

void TStampThumbnail::SetTheme(const IThemePtr& ATheme)
{
    // The same theme does nothing. Otherwise the old subscription is dropped before the new one is
    // made, so a tile is never subscribed twice.
    if (ATheme == FTheme) return;
    if (FTheme) FTheme->Unsubscribe(this);
    FTheme = ATheme;
    if (FTheme)
        FTheme->Subscribe(this, [this](ITheme&) {
            RebuildChecker();
            update();
        });
    RebuildChecker();
    update();
}

void TStampThumbnail::RebuildChecker()
{
    // Cells of 4 in CheckerA and CheckerB.
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // An 8×8 tile of four 4×4 cells: a cell where x/4 + y/4 is even takes CheckerA, so the
    // top-left and bottom-right cells are A and the other two are B.
    QImage tile(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, ((x / 4 + y / 4) % 2 == 0) ? tokens.Colors.CheckerA : tokens.Colors.CheckerB);
    FChecker = QBrush(tile);
}

void TStampThumbnail::SetImage(const TRgbaImage& AImage)
{
    // A width or height under 1 leaves a null bitmap, which paintEvent skips.
    if (AImage.Width < 1 || AImage.Height < 1) {
        FBitmap = QImage();
    } else {
        FBitmap = QImage(AImage.Width, AImage.Height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < AImage.Height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(FBitmap.scanLine(y));
            // Each pixel is premultiplied one at a time to match the bitmap's premultiplied
            // format.
            for (int x = 0; x < AImage.Width; ++x) row[x] = qPremultiply(AImage.GetPixel(x, y));
        }
    }
    update();
}

void TStampThumbnail::SetSelected(bool AValue)
{
    if (AValue == FSelected) return;
    FSelected = AValue;
    update();
}

void TStampThumbnail::SetCaption(const std::string& AValue)
{
    if (AValue == FCaption) return;
    FCaption = AValue;
    update();
}

void TStampThumbnail::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRectF frame = rect();
    // The caption strip comes off the bottom; the max keeps the frame from going negative on tiles
    // shorter than 18.
    if (!FCaption.empty()) frame.setHeight(std::max(0.0, frame.height() - kCaptionStrip));
    const double radius = tokens.Metrics.RadiusField;
    QPainterPath rounded;
    rounded.addRoundedRect(frame, radius, radius);
    painter.fillPath(rounded, QColor::fromRgba(tokens.Colors.CanvasSurround));

    if (!FBitmap.isNull()) {
        // The picture fits inside a 6-pixel inset, and the device ratio is at least 1. The checker
        // fills only the picture's own rectangle, so transparent pixels show it while the rest of
        // the frame stays CanvasSurround.
        const double s = std::max(1.0, devicePixelRatioF());
        const QRectF inner = frame.adjusted(6, 6, -6, -6);
        const TPreviewFit fit = FitPreview(inner.width(), inner.height(), FBitmap.width(), FBitmap.height(), s);
        const double w = FBitmap.width() * fit.Scale, h = FBitmap.height() * fit.Scale;
        const QRectF target(inner.left() + CentredOffset(inner.width(), w, s),
                            inner.top() + CentredOffset(inner.height(), h, s), w, h);
        // Antialiasing is off while the fill and image are drawn so their edges land on pixels,
        // and smoothing is on only when FitPreview reports a scale that is not whole.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(target, FChecker);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !fit.Whole);
        painter.drawImage(target, FBitmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    if (FSelected) {
        painter.setPen(QPen(QColor::fromRgba(tokens.Colors.Accent), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), radius, radius);
    }
    if (!FCaption.empty()) {
        painter.setFont(ThemeFont(tokens.Fonts.UIFamily, 11, 400));
        painter.setPen(QColor::fromRgba(FSelected ? tokens.Colors.Text : tokens.Colors.TextMuted));
        const QRectF strip(0, height() - kCaptionStrip, width(), kCaptionStrip);
        // The caption is cut short with an ellipsis at the tile's full width.
        const QString text = painter.fontMetrics().elidedText(QString::fromStdString(FCaption), Qt::ElideRight, width());
        painter.drawText(strip, Qt::AlignCenter, text);
    }
}

void TStampThumbnail::mouseReleaseEvent(QMouseEvent* AEvent)
{
    // The click fires on release and only inside the tile, so a press dragged outside and released
    // there does nothing.
    if (FHitTest && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && OnClick)
        OnClick();
}

void TStampThumbnail::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // No position test is made here, unlike the single click.
    if (FHitTest && AEvent->button() == Qt::LeftButton && OnDblClick) OnDblClick();
}

} // namespace qm
