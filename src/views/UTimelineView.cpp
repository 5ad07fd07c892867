/*
 * The timeline grid: one row per layer with the last layer at the top, one cell per frame, and a
 * name column on the left. Whether a cel has any nonzero pixel index is cached in FFilled, keyed
 * by layer and frame ids; document changes drop one entry or clear the cache. Horizontal scroll is
 * in pixels and vertical scroll in whole rows, both clamped by ClampScroll and moved to keep the
 * context's current layer and frame in view. A left click selects a cel, Shift+click marks a frame
 * range on one layer, and a right click builds a menu for that range or the single cel and reports
 * the choice through OnCelAction.
 */
#include "views/UTimelineView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "model/USpriteLayer.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"

namespace qm {

TTimelineView::TTimelineView(QWidget* AParent) : TBoundView(AParent), FMenu(new QMenu(this))
{
    // NoFocus means clicks on the timeline leave the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

int32_t TTimelineView::PreferredHeight() const
{
    // The height is one cell per layer plus 2; with no document, it is one cell.
    return GetDocument() ? GetDocument()->LayerCount() * kCell + 2 : kCell;
}

uint64_t TTimelineView::CelKey(int32_t ALayer, int32_t AFrame) const
{
    const TSpriteDocument& document = *GetDocument();
    // The layer id fills the upper 32 bits and the frame id the lower 32, so layer id 3 with frame
    // id 7 gives 0x0000000300000007. The cast through uint32_t keeps a negative id from spilling
    // into the upper half.
    return (static_cast<uint64_t>(static_cast<uint32_t>(document.GetLayer(ALayer).Id())) << 32) |
           static_cast<uint32_t>(document.GetFrame(AFrame).Id());
}

bool TTimelineView::IsCached(int32_t ALayer, int32_t AFrame) const
{
    // This only looks the cel up and never scans it, unlike IsCelFilled.
    return GetDocument() && FFilled.count(CelKey(ALayer, AFrame)) != 0;
}

bool TTimelineView::IsCelFilled(int32_t ALayer, int32_t AFrame)
{
    const uint64_t key = CelKey(ALayer, AFrame);
    const auto it = FFilled.find(key);
    if (it != FFilled.end()) return it->second;
    const TPixelBuffer& cel = GetDocument()->Cel(ALayer, AFrame);
    bool filled = false;
    // The scan stops at the first row that has a nonzero index. A cel with no rows counts as
    // empty, and both results are cached.
    for (int32_t y = 0; y < cel.Height() && !filled; ++y) {
        const uint8_t* row = cel.RowData(y);
        filled = std::any_of(row, row + cel.Width(), [](uint8_t AIndex) { return AIndex != 0; });
    }
    FFilled[key] = filled;
    return filled;
}

QRectF TTimelineView::CelRect(int32_t ALayer, int32_t AFrame) const
{
    // Frame columns start at kFramesLeft and shift left by FScroll; frame 3 with FScroll 10 starts
    // at 3*kCell + kFramesLeft - 10.
    const double left = AFrame * kCell + kFramesLeft - FScroll;
    return QRectF(left, RowTop(ALayer), kCell, kCell);
}

double TTimelineView::RowTop(int32_t ALayer) const
{
    const int32_t layers = GetDocument() ? GetDocument()->LayerCount() : 0;
    // Rows run in reverse: with 4 layers, layer 3 sits at 0 and layer 0 at 3*kCell, both less
    // FRowScroll.
    return (layers - ALayer - 1) * kCell - FRowScroll;
}

void TTimelineView::ClampScroll()
{
    const int32_t frames = GetDocument() ? GetDocument()->FrameCount() : 0;
    // The limit is the total width of the frames less the visible frame area. When every frame
    // fits, the limit is 0.
    FScroll = std::clamp(FScroll, 0.0, std::max(0.0, static_cast<double>(frames * kCell - (width() - kFramesLeft))));
    // Rows scroll by whole rows, so the top row is never shown cut; the last one may leave a gap
    // under it instead.
    const int32_t layers = GetDocument() ? GetDocument()->LayerCount() : 0;
    // A part row counts as a whole row: if the rows need 2.5 rows more than fit, 3 rows can be
    // hidden.
    const int32_t hiddenRows = std::max(0, (layers * kCell - height() + kCell - 1) / kCell);
    FRowScroll = std::clamp(std::round(FRowScroll / kCell), 0.0, static_cast<double>(hiddenRows)) * kCell;
}

void TTimelineView::ScrollToLayer(int32_t ALayer)
{
    const int32_t layers = GetDocument() ? GetDocument()->LayerCount() : 0;
    if (ALayer < 0 || ALayer >= layers) return;
    const double top = (layers - ALayer - 1) * kCell;
    if (top < FRowScroll) FRowScroll = top;
    // Scrolling down goes only as far as needed to show the row's bottom, rounded up to whole
    // rows.
    if (top + kCell > FRowScroll + height()) FRowScroll = std::ceil((top + kCell - height()) / kCell) * kCell;
    ClampScroll();
}

void TTimelineView::ScrollToFrame(int32_t AFrame)
{
    const double x = AFrame * kCell;
    const double visible = width() - kFramesLeft;
    if (x - FScroll < 0) FScroll = x;
    // The scroll moves the least amount that shows the whole frame cell, to the left or the right.
    if (x - FScroll + kCell > visible) FScroll = x + kCell - visible;
    ClampScroll();
}

void TTimelineView::DocumentBound()
{
    // For a new document, the cache, both scrolls, the leftover wheel amount and the range are all
    // reset.
    FFilled.clear();
    FScroll = 0;
    FRowScroll = 0;
    FRowWheel = 0;
    FRangeLayer = -1;
    if (GetContext()) ScrollToLayer(GetContext()->LayerIndex());
    update();
}

void TTimelineView::DocumentChanged(const TDocumentChange& AChange)
{
    // These two kinds of change leave the cells' look alone, so there is no cache drop and no
    // repaint.
    if (AChange.Kind == TDocumentChangeKind::FrameData || AChange.Kind == TDocumentChangeKind::ExportTargets) return;
    const TSpriteDocument* document = GetDocument();
    // A pixel change on a valid cel drops only that cel's entry; any other change clears the whole
    // cache.
    if (AChange.Kind == TDocumentChangeKind::Pixels && AChange.LayerIndex >= 0 && AChange.FrameIndex >= 0 &&
        AChange.LayerIndex < document->LayerCount() && AChange.FrameIndex < document->FrameCount())
        FFilled.erase(CelKey(AChange.LayerIndex, AChange.FrameIndex));
    else
        FFilled.clear();
    if (AChange.Kind == TDocumentChangeKind::Layers || AChange.Kind == TDocumentChangeKind::Frames ||
        AChange.Kind == TDocumentChangeKind::Kind)
        FRangeLayer = -1;
    ClampScroll();
    update();
}

void TTimelineView::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind != TToolContextEventKind::Layer && AEvent.Kind != TToolContextEventKind::Frame) return;
    // The frame is scrolled into view first, then the layer, so the current cel shows after either
    // kind of change.
    ScrollToFrame(GetContext()->FrameIndex());
    ScrollToLayer(GetContext()->LayerIndex());
    update();
}

void TTimelineView::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    ClampScroll();
    // After a resize, the current layer is kept in view.
    if (GetContext()) ScrollToLayer(GetContext()->LayerIndex());
}

void TTimelineView::paintEvent(QPaintEvent*)
{
    TSpriteDocument* document = GetDocument();
    if (!document) return;
    const TThemeTokens tokens = Tokens();
    const TThemeColors& colors = tokens.Colors;
    const double px = DevicePixel();
    const TToolContext* context = GetContext();
    const int32_t currentFrame = context ? context->FrameIndex() : 0;
    const int32_t currentLayer = context ? context->LayerIndex() : 0;
    const int32_t layers = document->LayerCount(), frames = document->FrameCount();
    // currentCel is null when the context's indices fall outside the document, and then no linked
    // bar uses the accent colour.
    const TPixelBuffer* currentCel = currentLayer >= 0 && currentLayer < layers && currentFrame >= 0 && currentFrame < frames
                                         ? &document->Cel(currentLayer, currentFrame)
                                         : nullptr;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(ThemeFont(tokens.Fonts.UIFamily, 11));
    for (int32_t layer = layers - 1; layer >= 0; --layer) {
        const double top = RowTop(layer);
        // Rows wholly above or below the widget are skipped.
        if (top + kCell <= 0 || top >= height()) continue;
        if (layer == currentLayer) {
            painter.setOpacity(0.6);
            painter.fillRect(QRectF(0, top, width(), kCell), ToQColor(colors.SelectionBg));
            painter.setOpacity(1.0);
        }
        for (int32_t frame = 0; frame < frames; ++frame) {
            const QRectF cel = CelRect(layer, frame);
            // Cells hidden under the name column or past the right edge are skipped.
            if (cel.right() <= kFramesLeft || cel.left() >= width()) continue;
            if (frame == currentFrame) painter.fillRect(cel, ToQColor(colors.BgHover));
            const QRectF inset = cel.adjusted(1 + px / 2, 1 + px / 2, -1 - px / 2, -1 - px / 2);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ToQColor(colors.Line), px));
            painter.drawRoundedRect(inset, 2, 2);
            // The range outline is drawn in accent over the usual outline.
            if (layer == FRangeLayer && frame >= FRangeFrom && frame <= FRangeTo) {
                painter.setPen(QPen(ToQColor(colors.Accent), px));
                painter.drawRoundedRect(inset, 2, 2);
            }
            const TPixelBuffer* buffer = &document->Cel(layer, frame);
            if (document->IsCelLinked(layer, frame)) {
                // Linked cels share one buffer, so comparing addresses with each neighbour decides
                // whether the bar runs to that edge. A run of linked cels shows one unbroken bar,
                // accented when it shares the current cel's buffer.
                const bool joinLeft = frame > 0 && &document->Cel(layer, frame - 1) == buffer;
                const bool joinRight = frame + 1 < frames && &document->Cel(layer, frame + 1) == buffer;
                const QRectF bar(QPointF(joinLeft ? cel.left() : cel.left() + 3, cel.bottom() - 4),
                                 QPointF(joinRight ? cel.right() : cel.right() - 3, cel.bottom() - 2));
                painter.fillRect(bar, ToQColor(buffer == currentCel ? colors.Accent : colors.TextMuted));
            }
            if (IsCelFilled(layer, frame)) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(ToQColor(layer == currentLayer && frame == currentFrame ? colors.AccentFg : colors.TextMuted));
                painter.drawEllipse(cel.center(), 3, 3);
            }
        }
        // The name column is painted after the cells, so cells scrolled left slide beneath it.
        painter.fillRect(QRectF(0, top, kNameWidth, kCell), ToQColor(colors.BgPanel));
        painter.setPen(ToQColor(layer == currentLayer ? colors.Text : colors.TextMuted));
        painter.drawText(QRectF(QPointF(8, top), QPointF(104, top + kCell)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(document->GetLayer(layer).Name()));
    }
}

void TTimelineView::PrepareCelMenu(int32_t ALayer, int32_t AFrame)
{
    const TSpriteDocument& document = *GetDocument();
    FMenuLayer = ALayer;
    FMenuFrame = AFrame;
    FMenuFrames.clear();
    // A right click inside the marked range on its layer targets every frame in the range;
    // anywhere else it targets just the clicked frame.
    if (FRangeLayer == ALayer && AFrame >= FRangeFrom && AFrame <= FRangeTo)
        for (int32_t f = FRangeFrom; f <= FRangeTo; ++f) FMenuFrames.push_back(f);
    else
        FMenuFrames.push_back(AFrame);
    bool anyLinked = false;
    for (int32_t f : FMenuFrames) anyLinked = anyLinked || document.IsCelLinked(ALayer, f);
    FMenu->clear();
    struct TItem {
        const char* Caption;
        TCelAction Action;
        bool Enabled;
    };
    // Link needs more than one frame, Unlink needs at least one linked frame, and the third item
    // needs an animation document.
    const TItem items[] = {{"Collega i cel scelti", TCelAction::Link, FMenuFrames.size() > 1},
                           {"Scollega", TCelAction::Unlink, anyLinked},
                           {"Duplica collegato", TCelAction::DuplicateLinked, document.Kind() == TDocumentKind::Animation}};
    for (const TItem& item : items) {
        QAction* action = FMenu->addAction(QString::fromStdString(Translate(item.Caption)));
        action->setData(static_cast<int>(item.Action));
        action->setEnabled(item.Enabled);
        connect(action, &QAction::triggered, this, [this, kind = item.Action] {
            // The handler reads FMenuLayer, FMenuFrame and FMenuFrames when triggered, that is,
            // the targets of the last PrepareCelMenu.
            if (OnCelAction) OnCelAction(*this, kind, FMenuLayer, FMenuFrame, FMenuFrames);
        });
    }
}

void TTimelineView::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    TSpriteDocument* document = GetDocument();
    if (!document) return;
    const QPointF p = AEvent->position();
    // The row is counted from the top including the row scroll, then turned into a layer index,
    // the reverse of RowTop.
    const int32_t row = FloorInt((p.y() + FRowScroll) / kCell);
    if (row < 0 || row >= document->LayerCount()) return;
    const int32_t layer = document->LayerCount() - row - 1;
    // A click in the name column gives frame -1; a click past the last frame is ignored below.
    const int32_t frame = p.x() < kFramesLeft ? -1 : FloorInt((p.x() - kFramesLeft + FScroll) / kCell);
    if (frame >= document->FrameCount()) return;
    if (AEvent->button() == Qt::RightButton) {
        // A right click on a layer's name opens no menu.
        if (frame < 0) return;
        PrepareCelMenu(layer, frame);
        FMenu->popup(AEvent->globalPosition().toPoint());
        return;
    }
    if (AEvent->button() != Qt::LeftButton) return;
    TToolContext* context = GetContext();
    if (AEvent->modifiers().testFlag(Qt::ShiftModifier) && frame >= 0 && context) {
        FRangeLayer = layer;
        // The range runs from the context's current frame to the clicked one, in either direction,
        // on the clicked layer.
        FRangeFrom = std::min(context->FrameIndex(), frame);
        FRangeTo = std::max(context->FrameIndex(), frame);
        // When the range is on another layer, the owner is told with frame -1.
        if (layer != context->LayerIndex() && OnSelectCel) OnSelectCel(*this, layer, -1);
        update();
        return;
    }
    // A plain click drops any range and reports the cel.
    FRangeLayer = -1;
    if (OnSelectCel) OnSelectCel(*this, layer, frame);
    update();
}

void TTimelineView::wheelEvent(QWheelEvent* AEvent)
{
    const QPoint delta = AEvent->angleDelta();
    // The vertical delta is used, or the horizontal one for a sideways wheel.
    const int32_t step = delta.y() != 0 ? delta.y() : delta.x();
    const bool rowsOverflow = GetDocument() && GetDocument()->LayerCount() * kCell > height();
    // Rows scroll only when they overflow and the pointer is over the names or Shift is held;
    // otherwise the frames scroll.
    if (rowsOverflow && (AEvent->position().x() < kFramesLeft || AEvent->modifiers().testFlag(Qt::ShiftModifier))) {
        // A notch (120) moves three rows; finer wheels add up until they make a row.
        FRowWheel += step;
        // Integer division keeps the remainder: a step of 50 moves one row and keeps 10, and -50
        // moves one row back and keeps -10.
        FRowScroll -= FRowWheel / 40 * kCell;
        FRowWheel %= 40;
    } else
        FScroll -= step / 3.0;
    ClampScroll();
    update();
    AEvent->accept();
}

} // namespace qm
