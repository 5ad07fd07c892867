#include "views/UPaletteGroupsView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/UPaletteView.h"

namespace qm {

namespace {

QRectF ToQRect(const TPanelRect& ARect) { return QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }

} // namespace

TPaletteGroupsView::TPaletteGroupsView(QWidget* AParent) : TBoundView(AParent) {}

TPaletteGroupsView::~TPaletteGroupsView()
{
    SetDocument(nullptr);
    SetContext(nullptr);
    SetTheme(nullptr);
}

void TPaletteGroupsView::SetSelectedGroup(int32_t AValue)
{
    const TSpriteDocument* document = GetDocument();
    if (!document || AValue < -1 || AValue >= document->Palette().GroupCount()) AValue = -1;
    if (AValue == FSelected) return;
    FSelected = AValue;
    update();
    if (OnSelectGroup) OnSelectGroup(*this);
}

void TPaletteGroupsView::SetCheckView(TCheckView AValue)
{
    if (AValue == FCheckView) return;
    FCheckView = AValue;
    update();
}

TPaletteGroupsLayout TPaletteGroupsView::Layout() const
{
    const TSpriteDocument* document = GetDocument();
    if (!document) return LayoutPaletteGroups(std::vector<int32_t>{}, width());
    return LayoutPaletteGroups(document->Palette(), width());
}

void TPaletteGroupsView::UpdateHeight()
{
    if (!GetDocument() || width() <= 0) return;
    const int32_t value = CeilInt(Layout().ViewHeight - 0.001);
    if (value != height()) setFixedHeight(value);
}

void TPaletteGroupsView::DocumentBound()
{
    FSelected = -1;
    UpdateHeight();
    update();
}

void TPaletteGroupsView::DocumentChanged(const TDocumentChange& AChange)
{
    if (AChange.Kind != TDocumentChangeKind::Palette) return;
    const int32_t count = GetDocument()->Palette().GroupCount();
    if (FSelected >= count) {
        // Straight to the last group (or none), with the event.
        FSelected = count - 1;
        if (OnSelectGroup) OnSelectGroup(*this);
    }
    UpdateHeight();
    update();
}

void TPaletteGroupsView::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind == TToolContextEventKind::Colors) update();
}

void TPaletteGroupsView::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    UpdateHeight();
}

void TPaletteGroupsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const TSpriteDocument* document = GetDocument();
    if (!document) return;
    const TThemeTokens tokens = Tokens();
    const TThemeColors& colors = tokens.Colors;
    const double px = DevicePixel();
    const double w = width();
    painter.setFont(ThemeFont(tokens.Fonts.UIFamily, 11));
    const TPalette& palette = document->Palette();
    const TToolContext* context = GetContext();
    const int32_t groups = palette.GroupCount();
    const auto textFlags = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine;
    if (groups == 0) {
        painter.setPen(ToQColor(colors.TextMuted));
        painter.drawText(QRectF(0, 0, w, FNameHeight), textFlags, QString::fromStdString(Translate("Nessun gruppo")));
        return;
    }
    const TPaletteGroupsLayout layout = Layout();
    for (int32_t g = 0; g < groups; ++g) {
        const TPaletteGroup group = palette.GetGroup(g);
        const QRectF band = ToQRect(layout.GroupBand(g, w));
        if (g == FSelected) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(-4, band.top() - 2), QPointF(w, band.bottom() + 2)), 2, 2);
            painter.fillPath(path, ToQColor(colors.SelectionBg));
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        painter.setPen(ToQColor(g == FSelected ? colors.Text : colors.TextMuted));
        const QString title = QString::fromStdString(
            TranslateFmt("%s · %d", group.Name, static_cast<int32_t>(group.Indices.size())));
        painter.drawText(QRectF(0, band.top(), w, 16), textFlags,
                         painter.fontMetrics().elidedText(title, Qt::ElideMiddle, std::max(0, TruncInt(w))));
        for (size_t k = 0; k < group.Indices.size(); ++k) {
            const uint8_t index = group.Indices[k];
            const QRectF cell = ToQRect(layout.SwatchRect(g, static_cast<int32_t>(k)));
            painter.fillRect(cell, ToQColor(CheckViewColor(palette.DisplayColor(index), FCheckView, tokens.Overlay.Silhouette)));
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ToQColor(colors.Line), px));
            painter.drawRect(cell.adjusted(px / 2, px / 2, -px / 2, -px / 2));
            if (context) PaintColorPickMarks(painter, cell.adjusted(-1, -1, 1, 1), *context, index, colors, px);
        }
    }
}

void TPaletteGroupsView::PressAt(QMouseEvent* AEvent)
{
    int32_t swatch = -1;
    FLastHit = Layout().HitTest(AEvent->position().x(), AEvent->position().y(), swatch);
    if (FLastHit < 0) return;
    SetSelectedGroup(FLastHit);
    TToolContext* context = GetContext();
    if (swatch < 0 || !context || !GetDocument()) return;
    const TPaletteGroup group = GetDocument()->Palette().GetGroup(FLastHit);
    const uint8_t index = group.Indices[static_cast<size_t>(swatch)];
    if (AEvent->button() == Qt::LeftButton)
        context->SetColor(TPointerButton::Primary, index);
    else if (AEvent->button() == Qt::RightButton)
        context->SetColor(TPointerButton::Secondary, index);
}

void TPaletteGroupsView::mousePressEvent(QMouseEvent* AEvent)
{
    TBoundView::mousePressEvent(AEvent);
    PressAt(AEvent);
}

void TPaletteGroupsView::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // The second press of a double click acts like any press first.
    PressAt(AEvent);
    if (FLastHit >= 0 && OnGroupDoubleClick) OnGroupDoubleClick(*this, FLastHit);
}

} // namespace qm
