/*
 * Paints the document's frame-data types as a list of kRowHeight rows in a single widget and turns
 * presses into selection and requests to the owner. The row count comes from FrameDataRowCount.
 * UpdateHeight fits the widget to that count whenever the document is bound or its frames, sheet
 * or frame data change; changes to the frame or the frame-data type in the tool context only
 * repaint. Painting reads the current frame from the tool context to show each type's value, its
 * event check box, or else the kind's label. The only state the panel writes is the selected type
 * in the tool context; toggling and editing are left to OnToggleEvent and OnEditType.
 */
#include "tilemaps/ui/UFrameDataPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tilemaps/ui/UPanelRows.h"
#include "tools/UToolContext.h"

namespace qm {

TFrameDataPanel::TFrameDataPanel(QWidget* AParent) : TBoundView(AParent)
{
    // Before any document is bound, the panel is one row high.
    setFixedHeight(static_cast<int>(kRowHeight));
}

int32_t TFrameDataPanel::TypeCount() const { return FrameDataRowCount(GetDocument()); }

// A negative result means the Y falls on no row, which mousePressEvent relies on.
int32_t TFrameDataPanel::RowAt(double Y) const { return ListRowAt(Y, kRowHeight, TypeCount()); }

QRectF TFrameDataPanel::ToggleRect(int32_t ARow) const
{
    // The box is centred in its row: (26 - 14) / 2 = 6, so row 2's box starts at y = 58.
    const double top = ARow * kRowHeight + (kRowHeight - 14) / 2;
    // The box's right edge sits 8 px inside the widget's right edge.
    return QRectF(width() - 22, top, 14, 14);
}

void TFrameDataPanel::UpdateHeight()
{
    // At least one row stays so the empty-list message has room, giving 26 px for zero types.
    setFixedHeight(static_cast<int>(std::max(1, TypeCount()) * kRowHeight));
}

void TFrameDataPanel::DocumentBound()
{
    UpdateHeight();
    update();
}

void TFrameDataPanel::DocumentChanged(const TDocumentChange& AChange)
{
    // Other kinds of change leave the rows and their values as they are.
    if (AChange.Kind != TDocumentChangeKind::Frames && AChange.Kind != TDocumentChangeKind::Sheet &&
        AChange.Kind != TDocumentChangeKind::FrameData)
        return;
    UpdateHeight();
    update();
}

void TFrameDataPanel::ContextChanged(const TToolContextEvent& AEvent)
{
    // A new frame changes the values shown; a frame-data event can change the selection or a
    // value.
    if (AEvent.Kind == TToolContextEventKind::Frame || AEvent.Kind == TToolContextEventKind::FrameData) update();
}

void TFrameDataPanel::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = Tokens();
    const double s = std::max(1.0, devicePixelRatioF());
    const QFont baseFont = ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeBody);
    const QFont valueFont = ThemeFont(tokens.Fonts.MonoFamily, 10);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(baseFont);
    const int32_t count = TypeCount();
    if (count == 0) {
        PaintEmptyListMessage(painter, tokens, width(), kRowHeight, QString::fromStdString(Translate("Nessun tipo di dato")));
        // This return comes before the document is dereferenced: a count of 0 covers a missing
        // document.
        return;
    }
    const TSpriteDocument& document = *GetDocument();
    const TToolContext* context = GetContext();
    const int32_t frame = context ? context->FrameIndex() : -1;
    // The frame index is checked against FrameCount before any GetFrame call below.
    const bool frameValid = context && frame >= 0 && frame < document.FrameCount();
    // Rounds a logical coordinate to the device-pixel grid so the antialiased marker keeps sharp
    // edges. At s = 1.5, 7.7 gives 11.55, which rounds to 12 and comes back as 8.
    const auto snap = [s](double AValue) { return std::round(AValue * s) / s; };
    for (int32_t i = 0; i < count; ++i) {
        const TFrameDataType type = document.FrameDataTypes().GetItem(i);
        const double top = i * kRowHeight, bottom = top + kRowHeight;
        if (context && i == context->FrameDataType()) {
            // The highlight is painted first so the marker and texts sit on top of it.
            PaintSelectedRow(painter, tokens, QRectF(0, top, width(), kRowHeight));
        }
        const double t = top + (kRowHeight - 14) / 2;
        const QRectF marker(QPointF(snap(8), snap(t)), QPointF(snap(22), snap(t + 14)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(SlotColorClamped(type.Color)));
        switch (type.Kind) {
        case TFrameDataKind::Box: painter.drawRect(marker); break;
        case TFrameDataKind::Point: painter.drawEllipse(marker); break;
        case TFrameDataKind::Event:
            // The diamond joins the midpoints of the marker's four edges.
            painter.drawPolygon(QPolygonF({QPointF(marker.center().x(), marker.top()),
                                           QPointF(marker.right(), marker.center().y()),
                                           QPointF(marker.center().x(), marker.bottom()),
                                           QPointF(marker.left(), marker.center().y())}));
            break;
        }
        painter.setPen(ToQColor(tokens.Colors.Text));
        // The name stops 80 px short of the right edge, leaving room for the value or the check
        // box.
        painter.drawText(QRectF(32, top, width() - 112, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(type.Name));

        std::string value;
        if (type.Kind == TFrameDataKind::Event) {
            const QRectF box = ToggleRect(i);
            // When the current frame has the event, an accent box with a two-stroke check mark is
            // painted; otherwise an empty outline is drawn, including when no frame is valid.
            if (frameValid && document.GetFrame(frame).Data().HasEvent(type.Name)) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(ToQColor(tokens.Colors.Accent));
                painter.drawRoundedRect(box, 2, 2);
                painter.setPen(QPen(ToQColor(tokens.Colors.OnAccent), 1.5));
                painter.drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.left() + 6, box.bottom() - 4));
                painter.drawLine(QPointF(box.left() + 6, box.bottom() - 4), QPointF(box.right() - 3, box.top() + 4));
            } else {
                painter.setPen(QPen(ToQColor(tokens.Colors.Line), 1 / s));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(box, 2, 2);
            }
        } else if (frameValid) {
            // Box and point types show a value only for a valid frame; otherwise value stays empty
            // and the kind's label is shown.
            value = FrameDataValueText(document, frame, i);
        }
        painter.setFont(valueFont);
        painter.setPen(ToQColor(tokens.Colors.TextMuted));
        // A value takes the right 72 px. Otherwise, as on every event row, the kind's label ends
        // at width - 28, just left of the check box.
        if (!value.empty())
            painter.drawText(QRectF(width() - 80, top, 72, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::fromStdString(value));
        else
            painter.drawText(QRectF(width() - 110, top, 82, bottom - top), Qt::AlignRight | Qt::AlignVCenter,
                             QString::fromStdString(FrameDataKindLabel(type.Kind)));
        painter.setFont(baseFont);
    }
}

void TFrameDataPanel::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    const int32_t row = RowAt(AEvent->position().y());
    // Without a tool context there is nowhere to store the selection, so the press does nothing
    // more.
    if (row < 0 || !GetContext()) return;
    // A press anywhere on a row selects its type, whether or not it hits the check box.
    GetContext()->SetFrameDataType(row);
    const TFrameDataType type = GetDocument()->FrameDataTypes().GetItem(row);
    // The toggle zone starts 4 px left of the box and runs to the right edge, so a press slightly
    // beside the box still toggles.
    if (type.Kind == TFrameDataKind::Event && AEvent->position().x() >= ToggleRect(row).left() - 4 && OnToggleEvent)
        OnToggleEvent(*this, row);
}

// The second press of a double click changes nothing; the double click asks for the editor.
void TFrameDataPanel::mouseDoubleClickEvent(QMouseEvent*)
{
    // Uses the type the first press selected, not the position of the double click; nothing
    // happens when no type is selected.
    if (OnEditType && GetContext() && GetContext()->FrameDataType() >= 0) OnEditType(*this, GetContext()->FrameDataType());
}

} // namespace qm
