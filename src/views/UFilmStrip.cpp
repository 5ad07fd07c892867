/*
 * Draws a horizontal, scrollable row of frame cells under tag bars. Each cell holds a thumbnail
 * over a checker, a border, an optional range highlight, frame-data event diamonds, a playing
 * marker, a drag drop marker, and a number with the frame's duration. Thumbnails are built lazily
 * in paint and cached by frame Id. MarkStale collects stale Ids in FDirty and drops them at once
 * or after a 120 ms timer. Clicks, drags, double clicks and keys are reported only through
 * OnSelectFrame, OnMoveFrames and OnFrameDoubleClick. FScroll is the horizontal offset, and
 * ClampScroll keeps it inside the content.
 */
#include "views/UFilmStrip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "algorithms/UCompositor.h"
#include "model/UAnimTags.h"
#include "model/UFrameData.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "model/UTileset.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/UPaletteView.h"

namespace qm {

QImage BuildFrameThumbnail(const TSpriteDocument& ADocument, int32_t AFrame, const TToolContext* AContext,
                           TCheckView ACheck, TAlphaColor ASilhouette, int32_t ATarget)
{
    // When this frame is being edited, the working image replaces the edited layer so strokes in
    // progress appear in the thumbnail.
    const bool editing = AContext && AContext->IsEditing() && AContext->EditFrame() == AFrame;
    TRgbaImage picture = RenderFrameArea(ADocument, AFrame, ADocument.Bounds(), editing ? AContext->EditLayer() : -1,
                                         editing ? AContext->Working() : nullptr);
    ApplyCheckView(picture, ADocument.Bounds(), ACheck, ASilhouette);
    const int32_t w = ADocument.Width(), h = ADocument.Height();
    const int32_t m = std::max(w, h);
    // A document with no size gives a null image.
    if (m <= 0) return {};
    // Nearest-neighbour scaling by an integer ratio k/d. Larger documents are divided by d =
    // ceil(m / target), and smaller ones are multiplied by k = floor(target / m). Example: 100×50
    // at target 48 gives d = 3 and 33×16, while 16×8 at target 48 gives k = 3 and 48×24. ATarget
    // must be positive; Thumbnail passes at least 8.
    int32_t d = 1, k = 1;
    if (ATarget < m)
        d = CeilInt(static_cast<double>(m) / ATarget);
    else
        k = std::max(1, ATarget / m);
    const int32_t bw = std::max(1, w * k / d), bh = std::max(1, h * k / d);
    TRgbaImage scaled(bw, bh);
    for (int32_t y = 0; y < bh; ++y) {
        // Source indices are clamped to the last row and column so rounding never reads past the
        // picture.
        const TAlphaColor* source = picture.Row(std::min(h - 1, y * d / k));
        TAlphaColor* row = scaled.Row(y);
        for (int32_t x = 0; x < bw; ++x) row[x] = source[std::min(w - 1, x * d / k)];
    }
    return PremultipliedImage(scaled);
}

TFilmStrip::TFilmStrip(QWidget* AParent) : TBoundView(AParent)
{
    // A click on a frame takes the keys too, so they leave the panel control that had them (a
    // check box would pass arrows on to the next field) and reach the strip and the window.
    setFocusPolicy(Qt::StrongFocus);
    // A deferred refresh waits 120 ms. See MarkStale.
    FTimer.setInterval(120);
    connect(&FTimer, &QTimer::timeout, this, [this] { RefreshStale(); });
    const TThemeTokens defaults = DefaultThemeTokens();
    // The checker uses the default theme colours until ThemeChanged supplies the current ones.
    FChecker = MakeCheckerBrush(defaults.Colors.CheckerA, defaults.Colors.CheckerB, 4);
}

TFilmStrip::~TFilmStrip() { FTimer.stop(); }

void TFilmStrip::SetThumbSize(int32_t AValue)
{
    // Cached thumbnails were built at the old size, so they are all dropped.
    AValue = std::clamp(AValue, 24, 128);
    if (AValue == FThumbSize) return;
    FThumbSize = AValue;
    FThumbs.clear();
    ClampScroll();
    update();
}

void TFilmStrip::SetRange(int32_t AFrom, int32_t ATo)
{
    // The bounds are stored in order. Paint only highlights when From < To, so a one-frame range
    // is not drawn.
    FRangeFrom = std::min(AFrom, ATo);
    FRangeTo = std::max(AFrom, ATo);
    update();
}

void TFilmStrip::SetPlayingFrame(int32_t AValue)
{
    if (AValue == FPlayingFrame) return;
    FPlayingFrame = AValue;
    // A negative value means nothing is playing and leaves the scroll alone.
    if (AValue >= 0) ScrollToFrame(AValue);
    update();
}

void TFilmStrip::SetCheckView(TCheckView AValue)
{
    if (AValue == FCheckView) return;
    FCheckView = AValue;
    FThumbs.clear();
    update();
}

void TFilmStrip::ClampScroll()
{
    const int32_t frames = GetDocument() ? GetDocument()->FrameCount() : 0;
    // The offset can reach at most the total cell width minus the view width, and is 0 when
    // everything fits.
    FScroll = std::clamp(FScroll, 0.0, std::max(0.0, frames * Step() - width()));
}

void TFilmStrip::ScrollToFrame(int32_t AFrame)
{
    if (!GetDocument()) return;
    // The view scrolls by the least amount that brings the whole cell in, aligning whichever edge
    // was outside.
    const QRectF cell = CellRect(AFrame);
    if (cell.left() < 0)
        FScroll += cell.left();
    else if (cell.right() > width())
        FScroll += cell.right() - width();
    ClampScroll();
}

int32_t TFilmStrip::FrameAt(double X) const
{
    if (!GetDocument()) return -1;
    // Floor, not truncation, so points left of frame 0 give a negative frame and so -1.
    const int32_t frame = FloorInt((X + FScroll) / Step());
    return frame >= 0 && frame < GetDocument()->FrameCount() ? frame : -1;
}

QRectF TFilmStrip::CellRect(int32_t AFrame) const
{
    return QRectF(AFrame * Step() - FScroll, 0, Step(), height());
}

QRectF TFilmStrip::ThumbRect(int32_t AFrame) const
{
    // The thumbnail starts 4 in from the cell's left and 18 down, below the tag bars drawn at
    // 1..13.
    return QRectF(CellRect(AFrame).left() + 4, 18, FThumbSize, FThumbSize);
}

QImage TFilmStrip::CachedThumbnail(int32_t AFrameId) const
{
    const auto it = FThumbs.find(AFrameId);
    // Returns a null image on a miss and does not build anything.
    return it == FThumbs.end() ? QImage() : it->second;
}

void TFilmStrip::ClearThumbs()
{
    FThumbs.clear();
    FDirty.clear();
}

void TFilmStrip::MarkStale(int32_t AFrame, bool ADeferred)
{
    TSpriteDocument* document = GetDocument();
    if (!document || AFrame < 0 || AFrame >= document->FrameCount()) return;
    // Keyed by frame Id rather than index, so marks stay valid when frames are reordered.
    const int32_t id = document->GetFrame(AFrame).Id();
    if (std::find(FDirty.begin(), FDirty.end(), id) == FDirty.end()) FDirty.push_back(id);
    // Restarting the timer on each deferred call collapses a burst into one refresh, 120 ms after
    // the last call.
    if (ADeferred) {
        FTimer.stop();
        FTimer.start();
    } else {
        RefreshStale();
    }
}

void TFilmStrip::RefreshStale()
{
    FTimer.stop();
    // Only the cache entries are erased. Paint rebuilds them through Thumbnail.
    for (int32_t id : FDirty) FThumbs.erase(id);
    FDirty.clear();
    update();
}

const QImage& TFilmStrip::Thumbnail(int32_t AFrame)
{
    // Requires a bound document and a valid frame index.
    const TSpriteDocument& document = *GetDocument();
    const int32_t id = document.GetFrame(AFrame).Id();
    auto it = FThumbs.find(id);
    if (it != FThumbs.end()) return it->second;
    // The target is in device pixels. Example: thumbnail size 48 at ratio 1.5 gives 72.
    const int32_t target = std::max(8, RoundHalfEven(FThumbSize * devicePixelRatioF()));
    QImage image = BuildFrameThumbnail(document, AFrame, GetContext(), FCheckView, Tokens().Overlay.Silhouette, target);
    return FThumbs.emplace(id, std::move(image)).first->second;
}

void TFilmStrip::DocumentBound()
{
    ClearThumbs();
    FScroll = 0;
    FRangeFrom = FRangeTo = 0;
    update();
}

void TFilmStrip::DocumentChanged(const TDocumentChange& AChange)
{
    TSpriteDocument* document = GetDocument();
    switch (AChange.Kind) {
    case TDocumentChangeKind::Pixels:
        // A pixel change tied to one frame rebuilds only that frame. Without a frame, every
        // thumbnail is dropped.
        if (AChange.FrameIndex >= 0)
            MarkStale(AChange.FrameIndex, false);
        else {
            FThumbs.clear();
            update();
        }
        break;
    case TDocumentChangeKind::Frames: {
        if (AChange.FrameIndex >= 0) MarkStale(AChange.FrameIndex, false);
        const int32_t count = document->FrameCount();
        // The selected range is pulled back inside the new frame count. Example: range 5..9 with 7
        // frames becomes 5..6, and with 3 frames becomes 2..2.
        if (FRangeTo >= count) {
            FRangeFrom = std::min(FRangeFrom, count - 1);
            FRangeTo = count - 1;
        }
        ClampScroll();
        update();
        break;
    }
    case TDocumentChangeKind::Tags:
    // Tag and frame-data changes only alter the bars and diamonds, so the thumbnails stay cached.
    case TDocumentChangeKind::FrameData: update(); break;
    case TDocumentChangeKind::ExportTargets: break;
    default:
        FThumbs.clear();
        update();
        break;
    }
}

void TFilmStrip::ContextChanged(const TToolContextEvent& AEvent)
{
    TToolContext* context = GetContext();
    if (AEvent.Kind == TToolContextEventKind::Preview) {
        // Previews arrive often while editing, so refreshing the edited frame is deferred through
        // the timer.
        if (context->IsEditing()) MarkStale(context->EditFrame(), true);
    } else if (AEvent.Kind == TToolContextEventKind::Frame) {
        // Keeps the current frame visible when the context moves to another frame.
        ScrollToFrame(context->FrameIndex());
        update();
    }
}

void TFilmStrip::ThemeChanged()
{
    const TThemeTokens tokens = Tokens();
    FChecker = MakeCheckerBrush(tokens.Colors.CheckerA, tokens.Colors.CheckerB, 4);
    update();
}

void TFilmStrip::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    // A new width changes the largest allowed offset.
    ClampScroll();
}

void TFilmStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TSpriteDocument* document = GetDocument();
    if (document && document->FrameCount() > 0) {
        const TThemeTokens tokens = Tokens();
        const TThemeColors& colors = tokens.Colors;
        const double px = DevicePixel();
        const double ratio = devicePixelRatioF();
        const int32_t current = GetContext() ? GetContext()->FrameIndex() : 0;
        const int32_t frames = document->FrameCount();
        painter.setRenderHint(QPainter::Antialiasing, true);

        const QFont uiFont = ThemeFont(tokens.Fonts.UIFamily, 10);
        for (int32_t t = 0; t < document->TagCount(); ++t) {
            const TAnimTag& tag = document->GetTag(t);
            // The tag span is clamped to existing frames so a tag past the end still draws.
            const int32_t first = std::clamp(tag.FromFrame(), 0, frames - 1), last = std::clamp(tag.ToFrame(), 0, frames - 1);
            const QRectF bar(QPointF(CellRect(first).left() + 2, 1), QPointF(CellRect(last).right() - 2, 13));
            painter.setOpacity(0.85);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ToQColor(tag.Color()));
            painter.drawRoundedRect(bar, 2, 2);
            painter.setOpacity(1.0);
            painter.setFont(uiFont);
            painter.setPen(QColor(255, 255, 255));
            painter.drawText(bar.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QString::fromStdString(document->TagDisplayName(t)));
        }

        const QFont monoFont = ThemeFont(tokens.Fonts.MonoFamily, 9);
        for (int32_t i = 0; i < frames; ++i) {
            const QRectF cell = CellRect(i);
            // Cells wholly outside the view are skipped, so thumbnails are only built for frames
            // that are shown.
            if (cell.right() < 0 || cell.left() > width()) continue;
            const QRectF square = ThumbRect(i);
            if (FRangeFrom < FRangeTo && i >= FRangeFrom && i <= FRangeTo) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(ToQColor(colors.SelectionBg));
                painter.drawRoundedRect(QRectF(QPointF(cell.left() + 1, 14), QPointF(cell.right() - 1, cell.bottom())), 2, 2);
            }
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(square, FChecker);
            const QImage& thumb = Thumbnail(i);
            if (!thumb.isNull()) {
                const double w = thumb.width() / ratio, h = thumb.height() / ratio;
                // The thumbnail is centred in the square and its corner is snapped to a device
                // pixel, so the nearest-neighbour image stays sharp.
                const QPointF corner(RoundHalfEven((square.left() + (square.width() - w) / 2) * ratio) / ratio,
                                     RoundHalfEven((square.top() + (square.height() - h) / 2) * ratio) / ratio);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.drawImage(QRectF(corner, QSizeF(w, h)), thumb);
            }
            painter.setBrush(Qt::NoBrush);
            // The current frame gets a 2-device-pixel accent border and the others a 1-pixel line.
            // Each inset keeps its stroke inside the square.
            if (i == current) {
                painter.setPen(QPen(ToQColor(colors.Accent), 2 * px));
                painter.drawRect(square.adjusted(px, px, -px, -px));
            } else {
                painter.setPen(QPen(ToQColor(colors.Line), px));
                painter.drawRect(square.adjusted(px / 2, px / 2, -px / 2, -px / 2));
            }
            painter.setRenderHint(QPainter::Antialiasing, true);
            if (document->AllowsFrameData()) {
                const std::vector<std::string>& events = document->GetFrame(i).Data().Events();
                const TFrameDataTypes& types = document->FrameDataTypes();
                for (size_t k = 0; k < events.size(); ++k) {
                    // Diamonds run from the top-right corner leftward, 9 apart, and stop once one
                    // would come within 4 of the left edge.
                    const double cx = square.right() - 6 - 9.0 * static_cast<double>(k), cy = square.top() + 6;
                    if (cx - square.left() < 4) break;
                    TAlphaColor fill = colors.Text;
                    const int32_t type = types.IndexOf(events[k]);
                    if (type >= 0) {
                        const int32_t slot = types.GetItem(type).Color;
                        // Only slots 0..7 map to SlotColors. Other slots and unknown event types
                        // keep the text colour.
                        if (slot >= 0 && slot < 8) fill = SlotColors[static_cast<size_t>(slot)];
                    }
                    const QPointF diamond[] = {{cx, cy - 4}, {cx + 4, cy}, {cx, cy + 4}, {cx - 4, cy}};
                    painter.setBrush(ToQColor(fill));
                    painter.setPen(QPen(ToQColor(tokens.Overlay.BrushOuter), px));
                    painter.drawPolygon(diamond, 4);
                }
            }
            if (i == FPlayingFrame)
                painter.fillRect(QRectF(QPointF(square.left(), square.bottom() + 1), QPointF(square.right(), square.bottom() + 3)),
                                 ToQColor(colors.AccentFg));
            if (FDragFrom >= 0 && i == FDragTo && FDragTo != FDragFrom) {
                // The drop marker sits on the right edge when dropping after the pressed frame,
                // and on the left edge when dropping before it.
                const double left = FDragTo > FDragFrom ? cell.right() - 2 : cell.left() - 1;
                painter.fillRect(QRectF(QPointF(left, 14), QPointF(left + 3, cell.bottom())), ToQColor(colors.Accent));
            }
            painter.setFont(monoFont);
            painter.setPen(ToQColor(i == current ? colors.Text : colors.TextMuted));
            // The label shows the 1-based frame number and the frame's duration. Example: frame
            // index 2 with duration 100 shows "3 · 100".
            painter.drawText(QRectF(QPointF(cell.left() + 4, square.bottom() + 3), QPointF(cell.right() - 4, square.bottom() + 19)),
                             Qt::AlignHCenter | Qt::AlignTop,
                             QString::fromStdString(TranslateFmt("%d · %d", i + 1, document->GetFrame(i).Duration())));
        }
    }
    // The focus ring is drawn even with no document.
    PaintFocusRing(painter);
}

void TFilmStrip::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    FLastHit = FrameAt(AEvent->position().x());
    // Only left presses on a frame do anything. Others still update FLastHit.
    if (FLastHit < 0 || AEvent->button() != Qt::LeftButton) return;
    const bool extend = AEvent->modifiers().testFlag(Qt::ShiftModifier);
    if (OnSelectFrame) OnSelectFrame(*this, FLastHit, extend);
    // A Shift press extends the selection and starts no drag.
    if (!extend) {
        FDragFrom = FDragTo = FLastHit;
        FDownX = AEvent->position().x();
    }
}

void TFilmStrip::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (FDragFrom < 0 || !(AEvent->buttons() & Qt::LeftButton)) return;
    const double x = AEvent->position().x();
    // The drop target only moves once the pointer has gone 6 from the press.
    if (std::abs(x - FDownX) < 6) return;
    // Clamping to the widget lets a drag past either end target the edge cell.
    const int32_t frame = FrameAt(std::clamp(x, 0.0, width() - 1.0));
    if (frame >= 0 && frame != FDragTo) {
        FDragTo = frame;
        update();
    }
}

void TFilmStrip::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    if (FDragFrom < 0) return;
    const int32_t pressed = FDragFrom, drop = FDragTo;
    // Drag state is cleared before the callback runs.
    FDragFrom = FDragTo = -1;
    update();
    if (drop < 0 || drop == pressed || !OnMoveFrames) return;
    int32_t first = pressed, last = pressed;
    // Pressing inside the selected range moves the whole range, with the target shifted so the
    // pressed frame lands on the drop cell. Example: range 2..4, press 3, drop 6 gives
    // OnMoveFrames(2, 4, 5).
    if (pressed >= FRangeFrom && pressed <= FRangeTo) {
        first = FRangeFrom;
        last = FRangeTo;
    }
    OnMoveFrames(*this, first, last, drop + (first - pressed));
}

void TFilmStrip::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // Cancels the drag started by the first press of the double click.
    FDragFrom = FDragTo = -1;
    FLastHit = FrameAt(AEvent->position().x());
    update();
    if (FLastHit >= 0 && OnFrameDoubleClick) OnFrameDoubleClick(*this, FLastHit);
}

void TFilmStrip::wheelEvent(QWheelEvent* AEvent)
{
    const QPoint delta = AEvent->angleDelta();
    // The vertical delta is used if present, otherwise the horizontal one. One notch scrolls 60.
    FScroll -= (delta.y() != 0 ? delta.y() : delta.x()) / 2.0;
    ClampScroll();
    update();
    AEvent->accept();
}

void TFilmStrip::keyPressEvent(QKeyEvent* AEvent)
{
    TSpriteDocument* document = GetDocument();
    TToolContext* context = GetContext();
    // The keypad flag is removed so keypad arrows behave like the main ones.
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers() & ~Qt::KeypadModifier;
    if (document && context && document->FrameCount() > 0 &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        int32_t frame = 0;
        bool handled = true;
        switch (AEvent->key()) {
        case Qt::Key_Home: frame = 0; break;
        case Qt::Key_End: frame = document->FrameCount() - 1; break;
        // Left and Right step from the context's current frame. The clamp below keeps Left at
        // frame 0 and Right at the last frame.
        case Qt::Key_Left: frame = context->FrameIndex() - 1; break;
        case Qt::Key_Right: frame = context->FrameIndex() + 1; break;
        default: handled = false; break;
        }
        if (handled) {
            frame = std::clamp(frame, 0, document->FrameCount() - 1);
            // Shift extends the selection instead of replacing it.
            if (OnSelectFrame) OnSelectFrame(*this, frame, modifiers == Qt::ShiftModifier);
            ScrollToFrame(frame);
            update();
            AEvent->accept();
            return;
        }
    }
    // Unhandled keys go to the base class so the window still receives them.
    QWidget::keyPressEvent(AEvent);
}

} // namespace qm
