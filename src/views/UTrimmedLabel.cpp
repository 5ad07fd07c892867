#include "views/UTrimmedLabel.h"

#include "shell/ui/UBoxWidth.h"

#include <QEvent>

#include <algorithm>

namespace qm {

void TTrimmedLabel::SetFullText(const QString& AText)
{
    FFull = AText;
    UpdateShown();
}

void TTrimmedLabel::resizeEvent(QResizeEvent* AEvent)
{
    QLabel::resizeEvent(AEvent);
    UpdateShown();
}

void TTrimmedLabel::changeEvent(QEvent* AEvent)
{
    QLabel::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange) UpdateShown();
}

void TTrimmedLabel::UpdateShown()
{
    const QFontMetrics metrics = fontMetrics();
    const int width = std::max(0, contentsRect().width());
    // Texts are drawn at their exact widths: one fits only when its width rounded up does.
    const auto fits = [&](const QString& AText) { return TextWidthCeil(metrics, AText) <= width; };
    QString shown = FFull;
    int lines = 1;
    if (!fits(FFull)) {
        shown = metrics.elidedText(FFull, Qt::ElideRight, width);
        // The longest first line that fits, the rest on the second: broken at a space (which
        // goes) or after a hyphen (which stays).
        for (qsizetype cut = FFull.size() - 1; cut > 0; --cut) {
            const bool space = FFull[cut] == ' ', hyphen = FFull[cut - 1] == '-';
            if (!space && !hyphen) continue;
            const QString first = FFull.left(cut);
            if (!fits(first)) continue;
            shown = first + '\n' + metrics.elidedText(FFull.mid(space ? cut + 1 : cut), Qt::ElideRight, width);
            lines = 2;
            break;
        }
    }
    const bool cut = QString(shown).replace('\n', ' ') != FFull;
    if (shown != text()) setText(shown);
    if (lines != FLines || cut != FCut) {
        FLines = lines;
        FCut = cut;
        if (OnShownChange) OnShownChange(lines, cut);
    }
}

} // namespace qm
