#include "shell/ui/UPathLine.h"

#include "shell/ui/UBoxWidth.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace qm {

QString ElidedPathIn(const QFontMetrics& AMetrics, int AWidth, const std::string& APath, const TPathSentence& ASentence)
{
    const QString full = QString::fromStdString(APath);
    const int room = AWidth - TextWidthCeil(AMetrics, QString::fromStdString(ASentence({})));
    if (TextWidthCeil(AMetrics, full) <= room) return full;
    // The folders before the last name give way in their middle; the separator before the last
    // name stays, so the name reads as a name.
    const qsizetype slash = full.lastIndexOf('/', full.endsWith('/') ? full.size() - 2 : -1);
    if (slash > 0) {
        const QString last = full.mid(slash);
        const int folders = room - TextWidthCeil(AMetrics, last);
        if (folders >= TextWidthCeil(AMetrics, QStringLiteral("/\u2026")))
            return AMetrics.elidedText(full.left(slash), Qt::ElideMiddle, folders) + last;
    }
    // No room for the last name whole: the path is cut in its middle, but shows some of it.
    return AMetrics.elidedText(full, Qt::ElideMiddle, std::max(room, TextWidthCeil(AMetrics, QStringLiteral("\u2026/abcdef"))));
}

void ShowPathLine(QLabel* ALabel, const std::string& APath, const TPathSentence& ASentence, int AWidth)
{
    ALabel->setTextFormat(Qt::PlainText);
    ALabel->ensurePolished();
    const int width = AWidth < 0 ? ALabel->contentsRect().width() : AWidth;
    const QString path = ElidedPathIn(ALabel->fontMetrics(), width, APath, ASentence);
    ALabel->setText(QString::fromStdString(ASentence(path.toStdString())));
    ALabel->setToolTip(QString::fromStdString(ASentence(APath)));
}

} // namespace qm
