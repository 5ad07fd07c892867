/*
 * Draws one row per layer and turns presses, drags and keys into events; it never edits the
 * document itself. Row placement comes from the panel geometry helpers. RowLayout moves the name,
 * note and effect mark when a note is long, and both painting and the double-click hit test use
 * it, so the two agree. Glyph bitmaps are cached per icon and colour for the current glyph scale.
 * A drag is armed by a press on a name, followed through FDragFrom and FDragTo, and reported on
 * release. The panel's height is fixed by the layer count.
 */
#include "views/ULayerPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "shell/ui/UThemeRemap.h"
#include "views/UPixelIcon.h"
#include "views/core/UPanelGeometry.h"

namespace qm {

namespace {

QRectF ToQRect(const TPanelRect& ARect) { return QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }

} // namespace

TLayerPanel::TLayerPanel(QWidget* AParent) : TBoundView(AParent)
{
    // Focusable by Tab, but a press does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    // Sets a height before any document is bound, which is the height for zero layers.
    UpdateHeight();
}

TLayerPanel::~TLayerPanel()
{
    SetDocument(nullptr);
    SetTheme(nullptr);
    FIcons.clear();
}

void TLayerPanel::SetActiveLayer(int32_t AValue)
{
    if (AValue == FActiveLayer) return;
    FActiveLayer = AValue;
    update();
}

int32_t TLayerPanel::LayerAt(const QPointF& APoint) const
{
    const TSpriteDocument* document = GetDocument();
    return document ? LayerAtY(APoint.y(), document->LayerCount()) : -1;
}

void TLayerPanel::UpdateHeight()
{
    // The height is fixed from the layer count, with 0 layers when there is no document, so the
    // owner's layout gives each row its space.
    setFixedHeight(LayerPanelHeight(GetDocument() ? GetDocument()->LayerCount() : 0));
}

void TLayerPanel::DocumentBound()
{
    UpdateHeight();
    update();
}

void TLayerPanel::DocumentChanged(const TDocumentChange& AChange)
{
    // Only changes to the layer list or to the size reach the rows; every other kind is ignored
    // here.
    if (AChange.Kind != TDocumentChangeKind::Layers && AChange.Kind != TDocumentChangeKind::Size) return;
    UpdateHeight();
    update();
}

void TLayerPanel::ThemeChanged()
{
    // Glyphs are tinted with theme colours, so every cached bitmap may be out of date.
    FIcons.clear();
    update();
}

const QImage& TLayerPanel::Glyph(TIconId AIcon, TAlphaColor AColor)
{
    const int32_t scale = GlyphScale();
    // When the glyph scale differs from the one the cache was built at, every bitmap in it is
    // dropped before use.
    if (scale != FIconScale) {
        FIcons.clear();
        FIconScale = scale;
    }
    // try_emplace inserts an empty image only on the first request for this icon and colour. The
    // bitmap is rendered just then.
    auto [slot, added] = FIcons.try_emplace({AIcon, AColor});
    if (added) slot->second = IconImage(AIcon, AColor, scale);
    return slot->second;
}

void TLayerPanel::DrawGlyph(QPainter& APainter, TIconId AIcon, TAlphaColor AColor, double ASlotLeft, double ARowTop)
{
    const QImage& glyph = Glyph(AIcon, AColor);
    const double ratio = devicePixelRatioF();
    // The glyph holds device pixels, so it is divided by the ratio to get its logical size. For
    // example, a 36-pixel glyph at ratio 2 covers 18 logical pixels.
    const double w = glyph.width() / ratio, h = glyph.height() / ratio;
    // Centred in the 18-wide slot and in the row, then snapped so that each glyph pixel lands on a
    // device pixel and stays sharp.
    const QPointF corner = SnapToDevicePixel(
        QPointF(ASlotLeft + (kLayerIconSlot - w) / 2.0, ARowTop + (FRowHeight - h) / 2.0));
    APainter.drawImage(QRectF(corner, QSizeF(w, h)), glyph);
}

TLayerPanel::TRowLayout TLayerPanel::RowLayout(int32_t ALayer) const
{
    const TSpriteDocument* document = GetDocument();
    // Needs a bound document and a valid layer index; neither is checked here.
    const TSpriteLayer& props = document->GetLayer(ALayer);
    const int32_t row = LayerRowOf(ALayer, document->LayerCount());
    const double w = width();
    const bool hasEffect = !props.Effect().IsEmpty();
    // Starts from the fixed name and note areas, with the effect mark at W - 82.
    TRowLayout parts{ToQRect(LayerNameRect(row, w, hasEffect)), ToQRect(LayerNoteRect(row, w)), w - 82};
    const std::string note = LayerNoteText(props);
    if (note.empty()) return parts;
    // A note wider than its area grows to the left; the effect mark and the name give way.
    const QFontMetricsF metrics(ThemeFont(Tokens().Fonts.MonoFamily, 10));
    const double needed = metrics.horizontalAdvance(QString::fromStdString(note)) + 1;
    // The note's left edge moves left by the room its text needs, but never past kLayerNameLeft +
    // 24. For example, a right edge of 200 and 60 needed move the left to 140.
    parts.Note.setLeft(std::max(kLayerNameLeft + 24, std::min(parts.Note.left(), parts.Note.right() - needed)));
    // The effect mark moves so it sits just left of a widened note.
    if (hasEffect) parts.EffectLeft = std::min(parts.EffectLeft, parts.Note.left() - kLayerIconSlot);
    // The name ends 4 before the effect mark, or 4 before the note when there is no mark.
    parts.Name.setRight(std::min(parts.Name.right(), (hasEffect ? parts.EffectLeft : parts.Note.left()) - 4));
    return parts;
}

void TLayerPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const TSpriteDocument* document = GetDocument();
    if (document) {
        const TThemeTokens tokens = Tokens();
        const TThemeColors& colors = tokens.Colors;
        const QFont nameFont = ThemeFont(tokens.Fonts.UIFamily, 12);
        const QFont noteFont = ThemeFont(tokens.Fonts.MonoFamily, 10);
        painter.setFont(nameFont);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const double w = width();
        const int32_t count = document->LayerCount();
        // The highest index is painted first; LayerRowOf gives the row each layer takes.
        for (int32_t layer = count - 1; layer >= 0; --layer) {
            const TSpriteLayer& props = document->GetLayer(layer);
            const int32_t row = LayerRowOf(layer, count);
            const QRectF rowRect = ToQRect(LayerRowRect(row, w));
            if (layer == FActiveLayer) {
                painter.setRenderHint(QPainter::Antialiasing, true);
                QPainterPath path;
                path.addRoundedRect(rowRect, 2, 2);
                painter.fillPath(path, ToQColor(colors.SelectionBg));
                painter.setRenderHint(QPainter::Antialiasing, false);
            }
            // The accent line is drawn on the target row's top edge when the target index is above
            // the source, otherwise on its bottom edge. It shows which side of that row the
            // dragged layer lands on.
            if (FDragFrom >= 0 && FDragTo >= 0 && FDragTo != FDragFrom && layer == FDragTo) {
                const double edge = FDragTo > FDragFrom ? rowRect.top() : rowRect.bottom();
                painter.fillRect(QRectF(rowRect.left(), edge - 1, rowRect.width(), 2), ToQColor(colors.Accent));
            }
            if (props.Visible())
                DrawGlyph(painter, TIconId::Eye, colors.Text, kLayerEyeLeft, rowRect.top());
            else
                DrawGlyph(painter, TIconId::EyeOff, colors.TextMuted, kLayerEyeLeft, rowRect.top());
            if (props.Locked())
                DrawGlyph(painter, TIconId::Lock, colors.AccentFg, kLayerLockLeft, rowRect.top());
            else
                DrawGlyph(painter, TIconId::Unlock, colors.TextMuted, kLayerLockLeft, rowRect.top());
            const bool hasEffect = !props.Effect().IsEmpty();
            const std::string note = LayerNoteText(props);
            const TRowLayout parts = RowLayout(layer);
            const QRectF noteRect = parts.Note, nameRect = parts.Name;
            painter.setPen(ToQColor(props.Visible() ? colors.Text : colors.TextMuted));
            // The name is elided to its area. The width is clamped at 0 in case a wide note has
            // squeezed the name out completely.
            const QString name = painter.fontMetrics().elidedText(QString::fromStdString(props.Name()), Qt::ElideRight,
                                                                  std::max(0, TruncInt(nameRect.width())));
            painter.drawText(nameRect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, name);
            if (hasEffect)
                DrawGlyph(painter, TIconId::Effects, props.Effect().HandEdited ? colors.TextMuted : colors.AccentFg,
                          parts.EffectLeft, rowRect.top());
            if (!note.empty()) {
                // The note font is set only for the note, then the name font is restored for the
                // next row.
                painter.setFont(noteFont);
                painter.setPen(ToQColor(colors.TextMuted));
                painter.drawText(noteRect, Qt::AlignTrailing | Qt::AlignVCenter | Qt::TextSingleLine,
                                 QString::fromStdString(note));
                painter.setFont(nameFont);
            }
        }
    }
    // The focus ring is painted even with no document bound.
    PaintFocusRing(painter);
}

void TLayerPanel::FireLayer(const TLayerEvent& AEvent, int32_t ALayer)
{
    // An unset handler is skipped.
    if (AEvent) AEvent(*this, ALayer);
}

void TLayerPanel::mousePressEvent(QMouseEvent* AEvent)
{
    TBoundView::mousePressEvent(AEvent);
    const int32_t layer = LayerAt(AEvent->position());
    // Where the press fell is recorded for any button, even off every row, where it is -1.
    FLastRow = layer;
    FLastX = AEvent->position().x();
    if (layer < 0 || AEvent->button() != Qt::LeftButton) return;
    // The part is chosen by x alone. Eye and lock toggle without selecting. A press on the name
    // selects the layer and arms a drag, with source and target equal.
    switch (LayerRowPartAt(FLastX)) {
    case TLayerRowPart::Visibility: FireLayer(OnToggleVisible, layer); break;
    case TLayerRowPart::Lock: FireLayer(OnToggleLock, layer); break;
    case TLayerRowPart::Name:
        FireLayer(OnSelectLayer, layer);
        FDragFrom = FDragTo = layer;
        FDownPoint = AEvent->position();
        break;
    }
}

void TLayerPanel::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (FDragFrom < 0 || !(AEvent->buttons() & Qt::LeftButton)) return;
    // The pointer must move a minimum vertical distance before the target changes, so a slightly
    // shaky click does not reorder anything.
    if (std::abs(AEvent->position().y() - FDownPoint.y()) < kLayerDragThreshold) return;
    // y is clamped inside the panel, so dragging past either end still targets the first or last
    // row.
    const double y = std::clamp(AEvent->position().y(), 0.0, std::max(0.0, height() - 1.0));
    const int32_t target = LayerAt(QPointF(AEvent->position().x(), y));
    if (target >= 0 && target != FDragTo) {
        FDragTo = target;
        update();
    }
}

void TLayerPanel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    TBoundView::mouseReleaseEvent(AEvent);
    if (FDragFrom < 0) return;
    const int32_t from = FDragFrom, to = FDragTo;
    // The drag state is cleared before the event fires, so the handler sees no drag in progress.
    FDragFrom = FDragTo = -1;
    update();
    // A release on the source row moves nothing.
    if (to >= 0 && to != from && OnMoveLayer) OnMoveLayer(*this, from, to);
}

void TLayerPanel::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // The second press of a double click: it only records where it happened.
    FLastRow = LayerAt(AEvent->position());
    FLastX = AEvent->position().x();
    // The first press of the double click may have armed a drag; cancelling it makes the coming
    // release do nothing.
    FDragFrom = FDragTo = -1;
    update();
    const TSpriteDocument* document = GetDocument();
    if (!document || FLastRow < 0) return;
    // Uses the same RowLayout as painting, so the hit area follows the effect mark even when a
    // note has pushed it left.
    const double slot = RowLayout(FLastRow).EffectLeft;
    // A double click on the effect mark of a layer with an effect edits the effect. A double click
    // anywhere else on the row, eye and lock included, renames the layer.
    if (!document->GetLayer(FLastRow).Effect().IsEmpty() && FLastX >= slot && FLastX < slot + kLayerIconSlot)
        FireLayer(OnEditEffect, FLastRow);
    else
        FireLayer(OnRenameLayer, FLastRow);
}

void TLayerPanel::keyPressEvent(QKeyEvent* AEvent)
{
    const TSpriteDocument* document = GetDocument();
    // The keypad flag is dropped, so keypad arrows still count as plain keys.
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers() & ~Qt::KeypadModifier;
    const int32_t key = AEvent->key();
    const bool plain = document && modifiers == Qt::NoModifier;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Consumed in every case, so the arrows never scroll a parent.
        AEvent->accept();
        if (!plain) return;
        // Up selects the next higher index, which is shown above, and Down the next lower one.
        // Selection stops at the ends; for example, with 3 layers and layer 2 active, Up does
        // nothing.
        if (key == Qt::Key_Up && FActiveLayer < document->LayerCount() - 1) FireLayer(OnSelectLayer, FActiveLayer + 1);
        if (key == Qt::Key_Down && FActiveLayer > 0) FireLayer(OnSelectLayer, FActiveLayer - 1);
        return;
    }
    if (plain) {
        if (key == Qt::Key_Space) {
            FireLayer(OnToggleVisible, FActiveLayer);
            AEvent->accept();
            return;
        }
        // Matched by the typed text, so either case of the letter toggles the lock.
        if (AEvent->text() == "l" || AEvent->text() == "L") {
            FireLayer(OnToggleLock, FActiveLayer);
            AEvent->accept();
            return;
        }
        if (key == Qt::Key_F2) {
            FireLayer(OnRenameLayer, FActiveLayer);
            AEvent->accept();
            return;
        }
    }
    // Keys not handled above go to the base view.
    TBoundView::keyPressEvent(AEvent);
}

} // namespace qm
