/*
 * Draws the terrains of the tool context's current terrain set as rows of kRowHeight, each with a
 * colour swatch and a name, and highlights the context's current terrain. The fixed height follows
 * the row count and is recomputed, with a repaint, when the document or context is bound, when the
 * tileset changes without an area, and on a terrain event from the context. A press makes the row
 * under the pointer current through the context, and a double click hands the current terrain to
 * OnEditTerrain.
 */
#include "tilemaps/ui/UTerrainPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tilemaps/ui/UPanelRows.h"
#include "tools/UToolContext.h"

namespace qm {

TTerrainPanel::TTerrainPanel(QWidget* AParent) : TBoundView(AParent)
{
    setFixedHeight(static_cast<int>(kRowHeight));
}

int32_t TTerrainPanel::TerrainCount() const
{
    if (!GetContext()) return 0;
    return TerrainRowCount(GetDocument(), GetContext()->TerrainSet());
}

int32_t TTerrainPanel::RowAt(double Y) const { return ListRowAt(Y, kRowHeight, TerrainCount()); }

void TTerrainPanel::UpdateHeight()
{
    // At least one row high, so the empty-list message has room: no terrains gives 26, and three
    // terrains give 78.
    setFixedHeight(static_cast<int>(std::max(1, TerrainCount()) * kRowHeight));
}

void TTerrainPanel::DocumentBound()
{
    UpdateHeight();
    update();
}

void TTerrainPanel::ContextBound()
{
    UpdateHeight();
    update();
}

void TTerrainPanel::DocumentChanged(const TDocumentChange& AChange)
{
    // A map edit (a change with an area) leaves the terrains alone.
    if (AChange.Kind != TDocumentChangeKind::Tileset || !AChange.Area.IsEmpty()) return;
    UpdateHeight();
    update();
}

void TTerrainPanel::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind != TToolContextEventKind::Terrain) return;
    UpdateHeight();
    update();
}

void TTerrainPanel::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = Tokens();
    // The snap lambda uses s to put the swatch edges on whole device pixels: at s = 1.25 and t =
    // 6, 6 × 1.25 = 7.5 rounds to 8, giving 6.4.
    const double s = std::max(1.0, devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeBody));
    const int32_t count = TerrainCount();
    if (count == 0) {
        PaintEmptyListMessage(painter, tokens, width(), kRowHeight, QString::fromStdString(Translate("Nessun terreno")));
        return;
    }
    const auto snap = [s](double AValue) { return std::round(AValue * s) / s; };
    // A count above zero is taken to mean the context's set index is valid, so the set is indexed
    // unchecked.
    const TTerrainSet& set = *GetDocument()->Tileset()->TerrainSets()[static_cast<size_t>(GetContext()->TerrainSet())];
    for (int32_t i = 0; i < count; ++i) {
        const TTerrain& terrain = set.Terrains()[static_cast<size_t>(i)];
        const double top = i * kRowHeight;
        if (i == GetContext()->Terrain()) {
            PaintSelectedRow(painter, tokens, QRectF(0, top, width(), kRowHeight));
        }
        const double t = top + (kRowHeight - 14) / 2;
        const QRectF swatch(QPointF(snap(8), snap(t)), QPointF(snap(22), snap(t + 14)));
        // Antialiasing is turned off for the swatch so its fill and its 1/s-wide outline stay
        // sharp, then turned back on for the text.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(swatch, ToQColor(SlotColorClamped(terrain.Color)));
        painter.setPen(QPen(ToQColor(tokens.Colors.Line), 1 / s));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatch);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(ToQColor(tokens.Colors.Text));
        painter.drawText(QRectF(32, top, width() - 40, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(terrain.Name));
    }
}

void TTerrainPanel::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    const int32_t row = RowAt(AEvent->position().y());
    // RowAt answers -1 below the last row or with an empty list, and the press is then ignored.
    if (row >= 0 && GetContext()) GetContext()->SetTerrain(row);
}

void TTerrainPanel::mouseDoubleClickEvent(QMouseEvent*)
{
    // Ignores the pointer position: the press of the same click has already made the row under it
    // current, so that terrain is edited.
    if (OnEditTerrain && GetContext() && GetContext()->Terrain() >= 0) OnEditTerrain(*this, GetContext()->Terrain());
}

} // namespace qm
