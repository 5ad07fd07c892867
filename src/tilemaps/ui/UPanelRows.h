#pragma once
// What the custom-painted lists of the side panels share: the message of an empty list and the
// highlight of the selected row.

#include <QPainter>
#include <QRectF>
#include <QString>

#include "shell/UThemeTokens.h"
#include "shell/ui/UThemeRemap.h"

namespace qm {

// The muted message of a list without rows, in its first row.
inline void PaintEmptyListMessage(QPainter& APainter, const TThemeTokens& ATokens, double AWidth, double ARowHeight,
                                  const QString& AText)
{
    APainter.setPen(ToQColor(ATokens.Colors.TextMuted));
    APainter.drawText(QRectF(8, 0, AWidth - 16, ARowHeight), Qt::AlignLeft | Qt::AlignVCenter, AText);
}

// The selected row's fill, corners rounded like fields.
inline void PaintSelectedRow(QPainter& APainter, const TThemeTokens& ATokens, const QRectF& ARow)
{
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(ToQColor(ATokens.Colors.SelectionBg));
    APainter.drawRoundedRect(ARow, ATokens.Metrics.RadiusField, ATokens.Metrics.RadiusField);
}

} // namespace qm
