#include "views/UPaletteView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"

namespace qm {

QBrush MakeCheckerBrush(TAlphaColor AFirst, TAlphaColor ASecond, int32_t ACellSize)
{
    const int32_t n = std::max(1, ACellSize);
    QImage image(2 * n, 2 * n, QImage::Format_ARGB32_Premultiplied);
    const QRgb first = ToQColor(AFirst).rgba(), second = ToQColor(ASecond).rgba();
    for (int32_t y = 0; y < 2 * n; ++y)
        for (int32_t x = 0; x < 2 * n; ++x)
            image.setPixelColor(x, y, QColor::fromRgba(((x / n + y / n) % 2 == 1) ? second : first));
    return QBrush(image);
}

void FillTexturedBands(QPainter& APainter, const QRectF& ARect, const QBrush& ABrush)
{
    constexpr int kBand = 64;
    // Only the rows on the device: a document zoomed far in reaches thousands of bands past it.
    const QRectF area = APainter.transform().isIdentity() ? ARect.intersected(QRectF(APainter.window())) : ARect;
    double top = area.top();
    for (int edge = static_cast<int>(std::floor(top)) + kBand; top < area.bottom(); edge += kBand) {
        const double bottom = std::min<double>(edge, area.bottom());
        APainter.fillRect(QRectF(area.left(), top, area.width(), bottom - top), ABrush);
        top = bottom;
    }
}

void PaintColorPickMarks(QPainter& APainter, const QRectF& AMark, const TToolContext& AContext, int32_t AIndex,
                         const TThemeColors& AColors, double ADevicePixel)
{
    APainter.setBrush(Qt::NoBrush);
    if (AContext.SecondaryIndex() == AIndex) {
        APainter.setPen(QPen(ToQColor(AColors.TextMuted), 2 * ADevicePixel, Qt::DashLine));
        APainter.drawRect(AMark);
    }
    if (AContext.PrimaryIndex() == AIndex) {
        APainter.setPen(QPen(ToQColor(AColors.Text), 2 * ADevicePixel, Qt::SolidLine));
        APainter.drawRect(AMark);
    }
}

TPaletteView::TPaletteView(QWidget* AParent) : TBoundView(AParent)
{
    // Tab gives it the keys, and so does a press on a colour (not one on the empty room).
    setFocusPolicy(Qt::TabFocus);
    FUsageTimer.setInterval(250);
    connect(&FUsageTimer, &QTimer::timeout, this, [this] {
        ScanUsage();
        update();
    });
    const TThemeTokens defaults = DefaultThemeTokens();
    FChecker = MakeCheckerBrush(defaults.Colors.CheckerA, defaults.Colors.CheckerB, 4);
}

TPaletteView::~TPaletteView()
{
    FRealignQueued = false;
    FUsageTimer.stop();
}

void TPaletteView::SetCellSize(double AValue)
{
    if (AValue == FCellSize) return;
    FCellSize = AValue;
    UpdateAutoHeight();
    update();
}

void TPaletteView::SetAutoHeight(bool AValue)
{
    if (AValue == FAutoHeight) return;
    FAutoHeight = AValue;
    if (!FAutoHeight) {
        // The owner sizes the view again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    UpdateAutoHeight();
}

void TPaletteView::SetShowUsage(bool AValue)
{
    if (AValue == FShowUsage) return;
    FShowUsage = AValue;
    ScanUsage();
    update();
}

void TPaletteView::SetCheckView(TCheckView AValue)
{
    if (AValue == FCheckView) return;
    FCheckView = AValue;
    update();
}

int32_t TPaletteView::CellCount() const { return GetDocument() ? GetDocument()->Palette().Count() + 1 : 0; }

int32_t TPaletteView::Columns() const
{
    return std::max(1, TruncInt((width() + FGap) / (FCellSize + FGap)));
}

QRectF TPaletteView::CellRect(int32_t AIndex) const
{
    const int32_t columns = Columns();
    const double step = FCellSize + FGap;
    return QRectF((AIndex % columns) * step, (AIndex / columns) * step, FCellSize, FCellSize);
}

int32_t TPaletteView::IndexAt(const QPointF& APoint) const
{
    const int32_t count = CellCount();
    for (int32_t i = 0; i < count; ++i) {
        const QRectF r = CellRect(i);
        if (APoint.x() >= r.left() && APoint.x() < r.right() && APoint.y() >= r.top() && APoint.y() < r.bottom()) return i;
    }
    return -1;
}

int32_t TPaletteView::AutoHeightValue() const
{
    const int32_t columns = Columns();
    const int32_t rows = std::max(1, (CellCount() + columns - 1) / columns);
    return CeilInt(rows * (FCellSize + FGap) - FGap + 4 - 0.01);
}

bool TPaletteView::IsUsed(int32_t AIndex) const
{
    return AIndex >= 0 && AIndex < static_cast<int32_t>(FUsed.size()) && FUsed[static_cast<size_t>(AIndex)];
}

void TPaletteView::ScanUsage()
{
    FUsageTimer.stop();
    FUsed.clear();
    if (FShowUsage && GetDocument()) {
        const std::array<bool, 256> used = GetDocument()->UsedIndices();
        FUsed.assign(used.begin(), used.end());
    }
}

void TPaletteView::UpdateAutoHeight()
{
    if (!FAutoHeight || width() <= 0) return;
    const int32_t value = AutoHeightValue();
    if (std::abs(value - height()) <= 0.01) return;
    setFixedHeight(value);
    if (FRealignQueued) return;
    FRealignQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (!FRealignQueued) return;
        FRealignQueued = false;
        if (parentWidget()) parentWidget()->updateGeometry();
    });
}

void TPaletteView::DocumentBound()
{
    ScanUsage();
    UpdateAutoHeight();
    update();
}

void TPaletteView::DocumentChanged(const TDocumentChange& AChange)
{
    switch (AChange.Kind) {
    case TDocumentChangeKind::Palette:
        ScanUsage();
        UpdateAutoHeight();
        update();
        break;
    case TDocumentChangeKind::Pixels:
    case TDocumentChangeKind::Layers:
    case TDocumentChangeKind::Frames:
    case TDocumentChangeKind::Size:
        if (FShowUsage) {
            FUsageTimer.stop();
            FUsageTimer.start();
        }
        break;
    default: break;
    }
}

void TPaletteView::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind == TToolContextEventKind::Colors) update();
}

void TPaletteView::ThemeChanged()
{
    const TThemeTokens tokens = Tokens();
    FChecker = MakeCheckerBrush(tokens.Colors.CheckerA, tokens.Colors.CheckerB, 4);
    update();
}

void TPaletteView::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    UpdateAutoHeight();
}

void TPaletteView::paintEvent(QPaintEvent*)
{
    TSpriteDocument* document = GetDocument();
    QPainter painter(this);
    if (document) {
        const TThemeTokens tokens = Tokens();
        const TThemeColors& colors = tokens.Colors;
        const double px = DevicePixel();
        const TPalette& palette = document->Palette();
        const TToolContext* context = GetContext();
        const int32_t count = CellCount();
        for (int32_t i = 0; i < count; ++i) {
            const QRectF cell = CellRect(i);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(cell, FChecker);
            if (i == 0) {
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setPen(QPen(ToQColor(0xFFD23C3C), 2 * px));
                painter.drawLine(QPointF(cell.left() + 2, cell.bottom() - 2), QPointF(cell.right() - 2, cell.top() + 2));
            } else {
                painter.fillRect(cell, ToQColor(CheckViewColor(palette.DisplayColor(static_cast<uint8_t>(i)), FCheckView,
                                                              tokens.Overlay.Silhouette)));
            }
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ToQColor(colors.Line), px));
            painter.drawRect(cell.adjusted(px / 2, px / 2, -px / 2, -px / 2));
            if (i >= 1 && IsUsed(i)) {
                painter.fillRect(QRectF(QPointF(cell.right() - 7, cell.bottom() - 7), QPointF(cell.right() - 1, cell.bottom() - 1)),
                                 ToQColor(colors.BgApp));
                painter.fillRect(QRectF(QPointF(cell.right() - 6, cell.bottom() - 6), QPointF(cell.right() - 2, cell.bottom() - 2)),
                                 ToQColor(colors.Text));
            }
            if (FDragFrom > 0 && i == FDragTo && FDragTo != FDragFrom) {
                const double left = FDragTo > FDragFrom ? cell.right() : cell.left() - 3;
                painter.fillRect(QRectF(left, cell.top() - 2, 3, cell.height() + 4), ToQColor(colors.Accent));
            }
            if (context) PaintColorPickMarks(painter, cell.adjusted(-2, -2, 2, 2), *context, i, colors, px);
        }
    }
    PaintFocusRing(painter);
}

void TPaletteView::PickAt(QMouseEvent* AEvent, bool AMayDrag)
{
    TToolContext* context = GetContext();
    if (!context) return;
    const int32_t index = IndexAt(AEvent->position());
    if (index < 0) return;
    // A colour picked here takes the keys: the arrows go on through the palette from it, and no
    // longer reach the field that had them.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (AEvent->button() == Qt::RightButton) {
        context->SetColor(TPointerButton::Secondary, static_cast<uint8_t>(index));
    } else if (AEvent->button() == Qt::LeftButton) {
        context->SetColor(TPointerButton::Primary, static_cast<uint8_t>(index));
        if (index >= 1 && AMayDrag) {
            FDragFrom = FDragTo = index;
            FDownPoint = AEvent->position();
        }
    }
}

void TPaletteView::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    PickAt(AEvent, true);
}

void TPaletteView::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (FDragFrom < 1 || !(AEvent->buttons() & Qt::LeftButton)) return;
    const QPointF delta = AEvent->position() - FDownPoint;
    if (std::abs(delta.x()) < 4 && std::abs(delta.y()) < 4) return;
    const int32_t index = IndexAt(AEvent->position());
    if (index >= 1 && index != FDragTo) {
        FDragTo = index;
        update();
    }
}

void TPaletteView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    if (FDragFrom < 1) return;
    const int32_t from = FDragFrom, to = FDragTo;
    FDragFrom = FDragTo = -1;
    update();
    if (to >= 1 && to != from && OnMoveEntry) OnMoveEntry(*this, from, to);
}

void TPaletteView::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // The second press of a double click picks like any press but starts no drag.
    FDragFrom = FDragTo = -1;
    PickAt(AEvent, false);
    update();
    if (AEvent->button() != Qt::LeftButton) return;
    const TToolContext* context = GetContext();
    if (context && context->PrimaryIndex() != 0 && OnEntryDoubleClick) OnEntryDoubleClick(*this, context->PrimaryIndex());
}

void TPaletteView::keyPressEvent(QKeyEvent* AEvent)
{
    TToolContext* context = GetContext();
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers() & ~Qt::KeypadModifier;
    if (context && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        const TPointerButton button = modifiers == Qt::ShiftModifier ? TPointerButton::Secondary : TPointerButton::Primary;
        int32_t step = 0;
        switch (AEvent->key()) {
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Right: step = 1; break;
        case Qt::Key_Up: step = -Columns(); break;
        case Qt::Key_Down: step = Columns(); break;
        default: break;
        }
        if (step != 0) {
            const int32_t index = std::clamp(context->ColorFor(button) + step, 0, std::max(0, CellCount() - 1));
            context->SetColor(button, static_cast<uint8_t>(index));
            AEvent->accept();
            return;
        }
        if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier &&
            OnEntryDoubleClick && context->PrimaryIndex() != 0) {
            OnEntryDoubleClick(*this, context->PrimaryIndex());
            AEvent->accept();
            return;
        }
    }
    QWidget::keyPressEvent(AEvent);
}

} // namespace qm
