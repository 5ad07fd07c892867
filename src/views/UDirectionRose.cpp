/*
 * Paints a 3 x 3 grid of facing cells around the animation's name, with an arrow in each cell
 * whose compass facing the document lists among its directions. A cell's look follows the state
 * FindDirectionTag returns: filled for 1, accent-coloured when the tag contains the context's
 * current frame; a solid outline with a dotted centre line for 2; a dashed outline otherwise.
 * CellRect is the single source of cell geometry for painting and hit-testing, so a press lands on
 * the cell that was drawn there. A left press on an active cell calls OnPick with its facing;
 * without a document or an animation name nothing is drawn or picked.
 */
#include "views/UDirectionRose.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

#include "model/UDirectionTags.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Rows run top to bottom and columns left to right with screen y growing downward, so north is the
// top row; the centre cell has no facing and holds the name.
constexpr std::array<std::array<TFacing, 3>, 3> kCells = {{{TFacing::NW, TFacing::N, TFacing::NE},
                                                           {TFacing::W, TFacing::None, TFacing::E},
                                                           {TFacing::SW, TFacing::S, TFacing::SE}}};

QPointF FacingVector(TFacing AFacing)
{
    // About 1/sqrt(2), giving the diagonals the same unit length as the straight facings.
    constexpr double d = 0.7071;
    switch (AFacing) {
    case TFacing::S: return {0, 1};
    case TFacing::SE: return {d, d};
    case TFacing::E: return {1, 0};
    case TFacing::NE: return {d, -d};
    case TFacing::N: return {0, -1};
    case TFacing::NW: return {-d, -d};
    case TFacing::W: return {-1, 0};
    case TFacing::SW: return {-d, d};
    case TFacing::None: break;
    }
    return {0, 0};
}

} // namespace

TDirectionRose::TDirectionRose(QWidget* AParent) : TBoundView(AParent)
{
    // Keeps the current width and fixes the height at 132.
    resize(width(), 132);
}

void TDirectionRose::SetAnimation(const std::string& AValue)
{
    if (AValue == FAnimation) return;
    FAnimation = AValue;
    update();
}

// Indexes the table directly, so ARow and AColumn must be 0..2.
TFacing TDirectionRose::FacingOfCell(int32_t ARow, int32_t AColumn) { return kCells[ARow][AColumn]; }

QRectF TDirectionRose::CellRect(int32_t ARow, int32_t AColumn) const
{
    // Each cell is a third of the smaller side after a 4-pixel margin on each side, and the block
    // is centred, e.g. 200 x 132 gives c = min(64, 41.33) = 41.33, left 38, top 4.
    const double c = std::min((width() - 8) / 3.0, (height() - 8) / 3.0);
    const double left = (width() - 3 * c) / 2.0, top = (height() - 3 * c) / 2.0;
    // The 2-pixel inset on each side is why the size is c - 4; presses in the gaps between cells
    // hit nothing.
    return QRectF(left + AColumn * c + 2, top + ARow * c + 2, c - 4, c - 4);
}

bool TDirectionRose::IsActive(TFacing AFacing) const
{
    // The centre cell's None and any facing without a document count as inactive.
    if (!GetDocument() || AFacing == TFacing::None) return false;
    const std::vector<TFacing> facings = GetDocument()->Directions().Facings();
    return std::find(facings.begin(), facings.end(), AFacing) != facings.end();
}

void TDirectionRose::DocumentChanged(const TDocumentChange& AChange)
{
    if (AChange.Kind == TDocumentChangeKind::Frames || AChange.Kind == TDocumentChangeKind::Kind ||
        AChange.Kind == TDocumentChangeKind::Tags)
        update();
}

void TDirectionRose::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind == TToolContextEventKind::Frame) update();
}

void TDirectionRose::paintEvent(QPaintEvent*)
{
    TSpriteDocument* document = GetDocument();
    if (!document || FAnimation.empty()) return;
    const TThemeTokens tokens = Tokens();
    const double px = DevicePixel();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QRectF centre = CellRect(1, 1);
    painter.setFont(ThemeFont(tokens.Fonts.UIFamily, 10));
    painter.setPen(ToQColor(tokens.Colors.Text));
    painter.drawText(centre, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(FAnimation));

    // With no context, frame 0 is treated as the current frame.
    const int32_t frame = GetContext() ? GetContext()->FrameIndex() : 0;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column) {
            const TFacing facing = kCells[row][column];
            if (!IsActive(facing)) continue;
            const QRectF cell = CellRect(row, column).adjusted(px / 2, px / 2, -px / 2, -px / 2);
            int32_t tag = -1;
            // tag is an out value; state picks the cell's style below.
            const int32_t state = FindDirectionTag(*document, FAnimation, facing, tag);
            QColor arrow;
            if (state == 1) {
                // A state of 1 with no tag index still draws as not current.
                const bool current = tag >= 0 && document->GetTag(tag).Contains(frame);
                painter.setPen(Qt::NoPen);
                painter.setBrush(ToQColor(current ? tokens.Colors.Accent : tokens.Colors.BgHover));
                painter.drawRoundedRect(cell, 3, 3);
                arrow = ToQColor(current ? tokens.Colors.OnAccent : tokens.Colors.Text);
            } else if (state == 2) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(ToQColor(tokens.Colors.TextMuted), px, Qt::SolidLine));
                painter.drawRoundedRect(cell, 3, 3);
                painter.setPen(QPen(ToQColor(tokens.Colors.TextMuted), px, Qt::DotLine));
                painter.drawLine(QPointF(cell.center().x(), cell.top() + 3), QPointF(cell.center().x(), cell.bottom() - 3));
                arrow = ToQColor(tokens.Colors.TextMuted);
            } else {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(ToQColor(tokens.Colors.Line), px, Qt::DashLine));
                painter.drawRoundedRect(cell, 3, 3);
                arrow = ToQColor(tokens.Colors.Line);
            }
            // The arrow spans 0.6 of the cell's shorter side, centred in it.
            const double r = 0.3 * std::min(cell.width(), cell.height());
            const QPointF d = FacingVector(facing);
            const QPointF c = cell.center();
            const QPointF tip = c + r * d;
            // The wings are the direction turned by plus and minus 45 degrees, stepped back 0.6 r
            // from the tip, e.g. facing E, d = (1, 0), puts wing1 at tip - 0.6r(0.7071, 0.7071)
            // and wing2 at tip - 0.6r(0.7071, -0.7071).
            const QPointF wing1 = tip - 0.6 * r * QPointF(d.x() * 0.7071 - d.y() * 0.7071, d.y() * 0.7071 + d.x() * 0.7071);
            const QPointF wing2 = tip - 0.6 * r * QPointF(d.x() * 0.7071 + d.y() * 0.7071, d.y() * 0.7071 - d.x() * 0.7071);
            painter.setPen(QPen(arrow, 2 * px, Qt::SolidLine, Qt::RoundCap));
            // The shaft runs from c - r d to the tip, through the cell centre.
            painter.drawLine(c - r * d, tip);
            painter.drawLine(tip, wing1);
            painter.drawLine(tip, wing2);
        }
}

void TDirectionRose::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    if (AEvent->button() != Qt::LeftButton || !GetDocument() || FAnimation.empty()) return;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            if (CellRect(row, column).contains(AEvent->position())) {
                const TFacing facing = kCells[row][column];
                // A press on an inactive cell or the centre is consumed without a pick.
                if (IsActive(facing) && OnPick) OnPick(*this, facing);
                return;
            }
}

} // namespace qm
