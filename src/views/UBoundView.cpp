/*
 * Implements the shared base of the custom-painted views. Each setter moves the view's
 * subscription from the old document, tool context or theme to the new one and then calls the
 * matching Bound hook; the destructor drops all three subscriptions. The file also has helpers for
 * crisp painting in device pixels, a focus ring that repaints on focus changes, and conversions
 * from RGBA pictures to QImage.
 */
#include "views/UBoundView.h"

#include <QPainter>

#include <algorithm>

#include "algorithms/URgbaImage.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "shell/ui/UWindowChrome.h"
#include "tools/UToolContext.h"

namespace qm {

TBoundView::TBoundView(QWidget* AParent) : QWidget(AParent) {}

TBoundView::~TBoundView() { UnbindAll(); }

void TBoundView::UnbindAll()
{
    if (FDocument) FDocument->Unsubscribe(this);
    if (FContext) FContext->Unsubscribe(this);
    if (FTheme) FTheme->Unsubscribe(this);
    FDocument = nullptr;
    FContext = nullptr;
    FTheme.reset();
}

void TBoundView::SetDocument(TSpriteDocument* AValue)
{
    // Rebinding the same object returns at once, so no hook runs and no second subscription is
    // made.
    if (AValue == FDocument) return;
    if (FDocument) FDocument->Unsubscribe(this);
    FDocument = AValue;
    // The lambda captures this; UnbindAll in the destructor removes it before the view is gone.
    if (FDocument)
        FDocument->Subscribe(this, [this](TSpriteDocument&, const TDocumentChange& AChange) { DocumentChanged(AChange); });
    // The hook runs on unbinding too, when FDocument is null, so views can clear what they drew
    // from it.
    DocumentBound();
}

void TBoundView::SetContext(TToolContext* AValue)
{
    if (AValue == FContext) return;
    if (FContext) FContext->Unsubscribe(this);
    FContext = AValue;
    if (FContext)
        FContext->Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) { ContextChanged(AEvent); });
    ContextBound();
}

void TBoundView::SetTheme(IThemePtr AValue)
{
    if (AValue == FTheme) return;
    if (FTheme) FTheme->Unsubscribe(this);
    FTheme = std::move(AValue);
    if (FTheme) FTheme->Subscribe(this, [this](ITheme&) { ThemeChanged(); });
    ThemeBound();
}

TThemeTokens TBoundView::Tokens() const { return FTheme ? FTheme->GetTokens() : DefaultThemeTokens(); }

double TBoundView::DevicePixel() const
{
    const double scale = devicePixelRatioF();
    // A ratio of 2 gives 0.5 logical pixels; a ratio that is not positive falls back to 1.
    return scale > 0 ? 1.0 / scale : 1.0;
}

// Rounds half to even and clamps to 1: a ratio of 1.5 gives 2, 2.5 gives 2, and 0.5 gives 0 and so
// 1.
int32_t TBoundView::GlyphScale() const { return std::max(1, RoundHalfEven(devicePixelRatioF())); }

QPointF TBoundView::SnapToDevicePixel(const QPointF& APoint) const
{
    const double ratio = devicePixelRatioF();
    // Snapping happens in window coordinates because the view's own origin may fall between device
    // pixels. With origin 3, ratio 1.5 and x 0.5: 3.5 × 1.5 = 5.25 rounds to 5, which is 3.333 in
    // the window and 0.333 back in the view.
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    const QPointF inWindow = APoint + QPointF(origin);
    const QPointF snapped(RoundHalfEven(inWindow.x() * ratio) / ratio, RoundHalfEven(inWindow.y() * ratio) / ratio);
    return snapped - QPointF(origin);
}

void TBoundView::PaintFocusRing(QPainter& APainter)
{
    if (!hasFocus()) return;
    DrawFocusRing(APainter, QRectF(rect()), ToQColor(Tokens().Colors.FocusRing), 1.0);
}

void TBoundView::focusInEvent(QFocusEvent* AEvent)
{
    QWidget::focusInEvent(AEvent);
    // Repaints so the focus ring appears or disappears.
    update();
}

void TBoundView::focusOutEvent(QFocusEvent* AEvent)
{
    QWidget::focusOutEvent(AEvent);
    update();
}

QFont ThemeFont(const std::string& AFamily, double ASize)
{
    QFont font(QString::fromStdString(AFamily));
    // Sizes are rounded and kept at least 1, so a size under 0.5 still yields a usable font.
    font.setPixelSize(std::max(1, RoundHalfEven(ASize)));
    return font;
}

QImage PremultipliedImage(const TRgbaImage& APicture)
{
    if (APicture.Width <= 0 || APicture.Height <= 0) return {};
    // This QImage only wraps the picture's pixels with a stride of 4 bytes per pixel;
    // convertToFormat returns a new image that owns its data, so the result outlives APicture.
    QImage straight(reinterpret_cast<const uchar*>(APicture.Pixels.data()), APicture.Width, APicture.Height,
                    APicture.Width * 4, QImage::Format_ARGB32);
    return straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ImageOfPremultiplied(const TRgbaImage& APicture)
{
    if (APicture.Width <= 0 || APicture.Height <= 0) return {};
    // copy() gives the result its own pixels, because the wrapping constructor does not copy them.
    return QImage(reinterpret_cast<const uchar*>(APicture.Pixels.data()), APicture.Width, APicture.Height,
                  APicture.Width * 4, QImage::Format_ARGB32_Premultiplied)
        .copy();
}

} // namespace qm
