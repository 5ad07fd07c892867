/*
 * Composes the preview picture lazily. Document and context events only mark it stale through
 * Invalidate. The next paint calls Bitmap, which rebuilds the picture from frame 0 (with the
 * working stroke when frame 0 is being edited), lays out the text and draws it within
 * kMaxPictureSide on each side. Painting then tints that picture with the theme's text colour and
 * keeps the tinted copy until the picture or the colour changes.
 */
#include "views/UFontPreview.h"

#include <QPainter>

#include "algorithms/UCompositor.h"
#include "algorithms/UGlyphLayout.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/core/UFontPanelRules.h"

namespace qm {

namespace {

// The text's picture is cut here: wider or taller than any screen, the rest could never show.
constexpr int32_t kMaxPictureSide = 4096;

} // namespace

TFontPreview::TFontPreview(QWidget* AParent) : TBoundView(AParent)
{
    // The preview takes no mouse input, so presses pass through to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(200, 72);
}

void TFontPreview::SetText(const std::string& AText)
{
    // The same text again would give the same picture, so nothing is marked stale.
    if (AText == FText) return;
    FText = AText;
    Invalidate();
}

void TFontPreview::Invalidate()
{
    FStale = true;
    update();
}

void TFontPreview::DocumentChanged(const TDocumentChange& AChange)
{
    // Only these kinds can alter the glyph pixels, the sheet or the font layout; any other change
    // leaves the picture as it is.
    switch (AChange.Kind) {
    case TDocumentChangeKind::Pixels:
    case TDocumentChangeKind::Layers:
    case TDocumentChangeKind::Palette:
    case TDocumentChangeKind::Size:
    case TDocumentChangeKind::Sheet:
    case TDocumentChangeKind::Font:
        Invalidate();
        break;
    default:
        break;
    }
}

void TFontPreview::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind == TToolContextEventKind::Preview || AEvent.Kind == TToolContextEventKind::EditEnded) Invalidate();
}

const QImage& TFontPreview::Bitmap()
{
    if (FStale) Rebuild();
    return FBitmap;
}

void TFontPreview::Rebuild()
{
    // Cleared first so that the early return below still leaves the picture current (null),
    // instead of retrying on every paint.
    FStale = false;
    FBitmap = QImage();
    // Dropping the tinted copy with the old picture makes paintEvent tint the new one even when
    // the text colour has not changed.
    FTinted = QImage();
    const TSpriteDocument* document = GetDocument();
    if (!document || !document->IsFont()) return;
    ++FRebuilds;
    const TToolContext* context = GetContext();
    // The stroke in progress only counts when it is on frame 0, the one frame the glyph sheet is
    // rendered from here.
    const bool editing = context && context->IsEditing() && context->EditFrame() == 0;
    const TRgbaImage sheet = RenderFrameArea(*document, 0, document->Bounds(), editing ? context->EditLayer() : -1,
                                             editing ? context->Working() : nullptr);
    const TBitmapTextLayout text = LayOutBitmapText(sheet, document->Sheet(), *document->Font(), FText);
    FBitmap = PremultipliedImage(DrawBitmapText(sheet, document->Sheet(), text, kMaxPictureSide, kMaxPictureSide));
}

void TFontPreview::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = Tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(tokens.Colors.CanvasSurround));
    const double radius = tokens.Metrics.RadiusField;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const QImage& bitmap = Bitmap();
    if (bitmap.isNull()) return;
    const TFontPreviewPlacement place =
        FontPreviewPlacement(width(), height(), devicePixelRatioF(), bitmap.width(), bitmap.height());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(rect());
    const QColor ink = ToQColor(tokens.Colors.Text);
    // Tinting is redone when the picture was rebuilt (FTinted is null) or the theme's text colour
    // differs from FTint.
    if (FTinted.isNull() || FTint != ink.rgba()) {
        FTint = ink.rgba();
        FTinted = QImage(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
        FTinted.fill(ink);
        QPainter mask(&FTinted);
        // DestinationIn keeps the ink only where the picture has coverage, scaled by its alpha, so
        // the glyphs' own colours never show.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, bitmap);
    }
    painter.drawImage(QRectF(place.Left, place.Top, place.Width, place.Height), FTinted);
}

} // namespace qm
