#include "tilemaps/ui/UFormTileReport.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UThemeRemap.h"

namespace qm {

namespace {

// A row's text on one line, ended with an ellipsis where the row is too narrow for it (the
// tooltip holds the whole); the label's text stays whole.
class TRowLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace

TTileSketch::TTileSketch(QWidget* AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TTileSketch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double s = std::max(1.0, devicePixelRatioF());
    const double c = std::floor(std::min(width(), height()) / 3.0 * s) / s;
    painter.fillRect(QRectF(0, 0, 3 * c, 3 * c), ToQColor(Tokens.Colors.BgInput));
    // Column and row of the centre, then of each peering bit in TPeeringBit order.
    static const int kPlaces[9][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}};
    for (int i = 0; i < 9; ++i) {
        const int32_t value = i == 0 ? Center : Bits[static_cast<size_t>(i - 1)];
        const double left = kPlaces[i][0] * c, top = kPlaces[i][1] * c;
        if (value >= 0) {
            const TAlphaColor color =
                value < static_cast<int32_t>(Colors.size()) ? Colors[static_cast<size_t>(value)] : Tokens.Colors.Text;
            painter.fillRect(QRectF(left, top, c, c), ToQColor(color));
        } else if (value == -2) {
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
    painter.drawRect(QRectF(0.5 / s, 0.5 / s, 3 * c - 1 / s, 3 * c - 1 / s));
}

TFormTileReport::TFormTileReport(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                 const std::string& ASummary, const std::vector<TTileReportRow>& ARows,
                                 const std::vector<TAlphaColor>& AColors, TTileReportAction AAction)
    : QDialog(AOwner), FOnAction(std::move(AAction))
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    const int cw = 460;
    const int ch = TileReportHeight(static_cast<int32_t>(ARows.size()));
    ApplyDialogLook(this, tokens, ATitle, cw);
    SetDialogClientSize(this, cw, ch);
    auto* summary = new QLabel(QString::fromStdString(ASummary), this);
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary->setGeometry(16, 12, 428, 40);
    FScroll = new QScrollArea(this);
    FScroll->setGeometry(8, 56, 444, ch - 112);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    auto* content = new QWidget;
    content->resize(420, static_cast<int>(ARows.size()) * 36);
    content->setMinimumHeight(static_cast<int>(ARows.size()) * 36);
    for (size_t i = 0; i < ARows.size(); ++i) {
        const TTileReportRow& row = ARows[i];
        // The row told whole: what the sketch shows too, for the tooltip and assistive technology.
        const QString whole = QString::fromStdString(row.Detail.empty() ? row.Text : row.Detail);
        auto* line = new QWidget(content);
        line->setGeometry(0, static_cast<int>(i) * 36, 420, 36);
        line->setAccessibleName(whole);
        int x = 8;
        if (row.HasSketch) {
            auto* sketch = new TTileSketch(line);
            sketch->setGeometry(8, 3, 30, 30);
            sketch->Center = row.Center;
            sketch->Bits = row.Bits;
            sketch->Colors = AColors;
            sketch->Tokens = tokens;
            sketch->setAccessibleName(whole);
            x = 48;
        }
        auto* text = new TRowLabel(QString::fromStdString(row.Text), line);
        text->setGeometry(x, 6, 420 - x - 104, 24);
        text->setToolTip(whole);
        text->setAccessibleName(whole);
        QPushButton* button = nullptr;
        if (!row.ActionCaption.empty()) {
            button = new QPushButton(QString::fromStdString(row.ActionCaption), line);
            button->setGeometry(324, 5, 88, 26);
            button->setAutoDefault(false);
            button->setAccessibleDescription(whole);
            const int32_t tag = row.Tag;
            connect(button, &QPushButton::clicked, this, [this, button, tag] { ActionClick(button, tag); });
        }
        FButtons.push_back(button);
    }
    FScroll->setWidget(content);
    QPushButton* close = AddDialogButton(this, Translate("Chiudi"), QRect(348, ch - 44, 96, 28), true);
    close->setDefault(true);
}

void TFormTileReport::ActionClick(QPushButton* AButton, int32_t ATag)
{
    if (!FOnAction || !FOnAction(ATag)) return;
    AButton->setEnabled(false);
    AButton->setText(QString::fromStdString(Translate("Fatto")));
}

} // namespace qm
