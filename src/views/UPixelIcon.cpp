/*
 * Draws one interface icon as a widget. Each paint resolves the colour from the colour role and
 * the theme tokens, reads the whole-number glyph scale, and renders a new bitmap through IconImage
 * only when the icon, colour or scale differ from those of the cached image. The cached image is
 * drawn at its device-independent size, centred and snapped to a device pixel, without smoothing,
 * and faded when the widget is disabled.
 */
#include "views/UPixelIcon.h"

#include <QPainter>

#include <algorithm>

namespace qm {

QImage IconImage(TIconId AIcon, TAlphaColor AColor, int32_t AScale)
{
    return ImageOfPremultiplied(RenderIconBitmap(AIcon, AColor, AScale));
}

TPixelIcon::TPixelIcon(QWidget* AParent) : TBoundView(AParent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 16, 16);
}

void TPixelIcon::SetIcon(TIconId AValue)
{
    if (AValue == FIcon) return;
    FIcon = AValue;
    update();
}

void TPixelIcon::SetColorRole(TIconColorRole AValue)
{
    if (AValue == FColorRole) return;
    FColorRole = AValue;
    update();
}

TAlphaColor TPixelIcon::IconColor() const
{
    const TThemeColors colors = Tokens().Colors;
    switch (FColorRole) {
    case TIconColorRole::TextMuted: return colors.TextMuted;
    case TIconColorRole::AccentFg: return colors.AccentFg;
    case TIconColorRole::OnAccent: return colors.OnAccent;
    case TIconColorRole::Text: break;
    }
    // TIconColorRole::Text falls through to the text colour.
    return colors.Text;
}

int32_t TPixelIcon::RenderScale() const { return GlyphScale(); }

void TPixelIcon::paintEvent(QPaintEvent*)
{
    const int32_t scale = RenderScale();
    const TAlphaColor color = IconColor();
    // Icon, colour and scale together form the cache key. A theme change reaches the painting
    // through IconColor, so it re-renders without any other invalidation.
    if (FCache.isNull() || scale != FCacheScale || color != FCacheColor || FIcon != FCacheIcon) {
        FCache = IconImage(FIcon, color, scale);
        FCacheScale = scale;
        FCacheColor = color;
        FCacheIcon = FIcon;
    }
    const double ratio = devicePixelRatioF();
    // The image is 16 x scale device pixels. Dividing by the device pixel ratio gives its size in
    // widget units: scale 2 at ratio 2 gives 16 x 16.
    const double w = FCache.width() / ratio, h = FCache.height() / ratio;
    // The centred corner snapped to a device pixel of the window.
    const QPointF local = SnapToDevicePixel(QPointF((width() - w) / 2.0, (height() - h) / 2.0));
    QPainter painter(this);
    // With smoothing off, pixel edges stay hard if the image is stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A disabled control (the icon's own or its button) shows a faded icon in every theme.
    if (!isEnabled()) painter.setOpacity(0.35);
    painter.drawImage(QRectF(local, QSizeF(w, h)), FCache);
}

} // namespace qm
