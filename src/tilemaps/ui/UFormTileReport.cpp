/*
 * Builds the dialog for a tile report: a wrapped summary on top, a scroll area with one row widget
 * per report row, and a Close button at the bottom. TTileSketch paints a row's 3 x 3 terrain
 * picture from the Center, Bits, Colors and Tokens it is handed. The constructor takes the client
 * height from TileReportHeight for the row count. It stores each row's action button, or null for
 * a row without one, in FButtons in row order. A button's click passes the row's Tag to the stored
 * action, and a true answer disables and relabels that button.
 */
#include "tilemaps/ui/UFormTileReport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UThemeRemap.h"

namespace qm {

TTileSketch::TTileSketch(QWidget* AParent) : QWidget(AParent)
{
    // The sketch is only a picture: presses and hovers go to the row beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TTileSketch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double s = std::max(1.0, devicePixelRatioF());
    // The cell side is a third of the shorter side, floored to whole device pixels so every cell
    // edge lands on a pixel. For the 30 x 30 sketch at ratio 1.25, 10 * 1.25 = 12.5 floors to 12,
    // and c = 12 / 1.25 = 9.6.
    const double c = std::floor(std::min(width(), height()) / 3.0 * s) / s;
    // Only the 3c square is filled; the pixels the floor leaves on the right and bottom stay
    // unpainted.
    painter.fillRect(QRectF(0, 0, 3 * c, 3 * c), ToQColor(Tokens.Colors.BgInput));
    // Column and row of the centre, then of each peering bit in TPeeringBit order.
    static const int kPlaces[9][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}};
    for (int i = 0; i < 9; ++i) {
        // Index 0 is the centre; indices 1 to 8 read Bits[i - 1], so the order of kPlaces must
        // follow the order of the bits.
        const int32_t value = i == 0 ? Center : Bits[static_cast<size_t>(i - 1)];
        const double left = kPlaces[i][0] * c, top = kPlaces[i][1] * c;
        // Negative values other than -2, such as -1, paint nothing and leave the input background.
        if (value >= 0) {
            const TAlphaColor color =
                value < static_cast<int32_t>(Colors.size()) ? Colors[static_cast<size_t>(value)] : Tokens.Colors.Text;
            painter.fillRect(QRectF(left, top, c, c), ToQColor(color));
        } else if (value == -2) {
            // save and restore keep the lowered opacity and the muted pen from reaching the later
            // cells and the frame.
            painter.save();
            painter.setOpacity(0.6);
            painter.setPen(QPen(ToQColor(Tokens.Colors.TextMuted), 1 / s));
            painter.drawLine(QPointF(left, top + c / 3), QPointF(left + c / 3, top));
            painter.drawLine(QPointF(left, top + 2 * c / 3), QPointF(left + 2 * c / 3, top));
            painter.restore();
        }
    }
    painter.setPen(QPen(ToQColor(Tokens.Colors.Line), 1 / s));
    painter.setBrush(Qt::NoBrush);
    // The frame is inset by half a device pixel with a one-device-pixel pen, so the line falls on
    // whole pixels inside the 3c square.
    painter.drawRect(QRectF(0.5 / s, 0.5 / s, 3 * c - 1 / s, 3 * c - 1 / s));
}

TFormTileReport::TFormTileReport(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                 const std::string& ASummary, const std::vector<TTileReportRow>& ARows,
                                 const std::vector<TAlphaColor>& AColors, TTileReportAction AAction)
    : QDialog(AOwner), FOnAction(std::move(AAction))
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    const int cw = 460;
    // The width is fixed at 460; only the height grows with the number of rows.
    const int ch = TileReportHeight(static_cast<int32_t>(ARows.size()));
    ApplyDialogLook(this, tokens, ATitle, cw);
    SetDialogClientSize(this, cw, ch);
    auto* summary = new QLabel(QString::fromStdString(ASummary), this);
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary->setGeometry(16, 12, 428, 40);
    FScroll = new QScrollArea(this);
    // The scroll area starts below the summary (12 + 40) and leaves 56 px at the bottom for the
    // Close button, which sits at ch - 44 and is 28 high.
    FScroll->setGeometry(8, 56, 444, ch - 112);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its content widget are made transparent so the dialog background shows
    // behind the rows.
    FScroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    // The rows are as wide as the view, and each text wraps within its row: rows that differ only
    // near their end (terrains of one colour named one after another) read apart as shown. A row
    // of one line is 36 high, the sketch, the text and the button at their places in it.
    FScroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (size_t i = 0; i < ARows.size(); ++i) {
        const TTileReportRow& row = ARows[i];
        // The row told whole: what the sketch shows too, for the tooltip and assistive technology.
        const QString whole = QString::fromStdString(row.Detail.empty() ? row.Text : row.Detail);
        auto* line = new QWidget(content);
        // 36 is the 30 px sketch plus the 3 px top and bottom margins.
        line->setMinimumHeight(36);
        line->setAccessibleName(whole);
        auto* parts = new QHBoxLayout(line);
        parts->setContentsMargins(8, 3, 8, 3);
        parts->setSpacing(0);
        if (row.HasSketch) {
            auto* sketch = new TTileSketch(line);
            sketch->setFixedSize(30, 30);
            sketch->Center = row.Center;
            sketch->Bits = row.Bits;
            // Each sketch gets its own copy of the colour list and tokens, since its members are
            // values.
            sketch->Colors = AColors;
            sketch->Tokens = tokens;
            sketch->setAccessibleName(whole);
            parts->addWidget(sketch, 0, Qt::AlignVCenter);
            parts->addSpacing(10);
        }
        auto* text = new QLabel(QString::fromStdString(row.Text), line);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        text->setMinimumHeight(24);
        // As wide as the row leaves it, whatever the text's length; as high as its lines need.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        text->setSizePolicy(policy);
        text->setToolTip(whole);
        text->setAccessibleName(whole);
        parts->addWidget(text, 1);
        parts->addSpacing(8);
        QPushButton* button = nullptr;
        if (!row.ActionCaption.empty()) {
            button = new QPushButton(QString::fromStdString(row.ActionCaption), line);
            button->setFixedSize(88, 26);
            // Without this, Enter could press a row button. Enter is meant for the default Close
            // button.
            button->setAutoDefault(false);
            button->setAccessibleDescription(whole);
            const int32_t tag = row.Tag;
            // The tag is captured by value. The button is passed along so only the clicked button
            // changes.
            connect(button, &QPushButton::clicked, this, [this, button, tag] { ActionClick(button, tag); });
            parts->addWidget(button, 0, Qt::AlignVCenter);
        } else {
            // A row without a button keeps the same 88 px, so every text column ends at the same
            // x.
            parts->addSpacing(88);
        }
        column->addWidget(line);
        // Null is pushed too, so FButtons[i] always belongs to ARows[i].
        FButtons.push_back(button);
    }
    // When the rows are shorter than the view, the stretch keeps them packed at the top.
    column->addStretch(1);
    FScroll->setWidget(content);
    // The button's right edge, 348 + 96 = 444, lines up with the summary's right edge, 16 + 428.
    QPushButton* close = AddDialogButton(this, Translate("Chiudi"), QRect(348, ch - 44, 96, 28), true);
    close->setDefault(true);
}

void TFormTileReport::ActionClick(QPushButton* AButton, int32_t ATag)
{
    // When there is no action, or the action answers false, the button stays enabled and can be
    // pressed again.
    if (!FOnAction || !FOnAction(ATag)) return;
    AButton->setEnabled(false);
    AButton->setText(QString::fromStdString(Translate("Fatto")));
}

} // namespace qm
