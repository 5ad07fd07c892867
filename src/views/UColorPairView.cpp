/*
 * Shows the tool context's primary and secondary palette indices as two swatches, and swaps the
 * two when a left click is released inside the widget. It repaints on palette changes of the
 * document and colour changes of the context, and rebuilds its checker brush from the theme tokens
 * whenever the theme changes. Nothing is painted without a context.
 */
#include "views/UColorPairView.h"

#include <QMouseEvent>
#include <QPainter>

#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/UPaletteView.h"
#include "views/core/UPanelGeometry.h"

namespace qm {

TColorPairView::TColorPairView(QWidget* AParent) : TBoundView(AParent)
{
    setGeometry(0, 0, 36, 36);
    const TThemeTokens defaults = DefaultThemeTokens();
    // The default theme's checker colours serve until a theme is bound; ThemeChanged replaces this
    // brush.
    FChecker = MakeCheckerBrush(defaults.Colors.CheckerA, defaults.Colors.CheckerB, 4);
}

TColorPairView::~TColorPairView()
{
    SetDocument(nullptr);
    SetContext(nullptr);
    SetTheme(nullptr);
}

void TColorPairView::Swap()
{
    TToolContext* context = GetContext();
    if (!context) return;
    // Both indices are read before either setter runs, so the second assignment still uses the
    // original primary.
    const uint8_t primary = context->PrimaryIndex(), secondary = context->SecondaryIndex();
    context->SetPrimaryIndex(secondary);
    context->SetSecondaryIndex(primary);
}

void TColorPairView::DocumentChanged(const TDocumentChange& AChange)
{
    if (AChange.Kind == TDocumentChangeKind::Palette) update();
}

void TColorPairView::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind == TToolContextEventKind::Colors) update();
}

void TColorPairView::ThemeChanged()
{
    const TThemeTokens tokens = Tokens();
    FChecker = MakeCheckerBrush(tokens.Colors.CheckerA, tokens.Colors.CheckerB, 4);
    update();
}

void TColorPairView::paintEvent(QPaintEvent*)
{
    const TToolContext* context = GetContext();
    if (!context) return;
    QPainter painter(this);
    const TSpriteDocument* document = GetDocument();
    const double px = DevicePixel();
    const QColor outline = ToQColor(Tokens().Colors.Text);
    const auto swatch = [&](const TPanelRect& ARect, uint8_t AIndex) {
        const QRectF rect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
        painter.fillRect(rect, FChecker);
        // Only indices 1 to the palette count are filled; index 0 or one past the count shows the
        // bare checker.
        if (document && AIndex != 0 && AIndex <= document->Palette().Count())
            painter.fillRect(rect, ToQColor(document->Palette().DisplayColor(AIndex)));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(outline, px));
        // The outline is inset by half a device pixel so the one-pixel pen lies wholly inside the
        // swatch.
        painter.drawRect(rect.adjusted(px / 2, px / 2, -px / 2, -px / 2));
    };
    // Painting the secondary first lets the primary, painted second, cover the overlap.
    swatch(ColorPairSecondaryRect(width(), height()), context->SecondaryIndex());
    swatch(ColorPairPrimaryRect(width(), height()), context->PrimaryIndex());
}

void TColorPairView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    TBoundView::mouseReleaseEvent(AEvent);
    // The swap fires only if the release is still inside the widget, so a press dragged off it
    // does nothing.
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) Swap();
}

} // namespace qm
