#include "shell/ui/UPathLine.h"

#include "shell/ui/UBoxWidth.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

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

void ShowPathText(QLabel* ALabel, const std::string& APath, const TPathSentence& ASentence, int AWidth)
{
    ALabel->ensurePolished();
    const QFontMetrics metrics = ALabel->fontMetrics();
    const QString line = QString::fromStdString(ASentence(ElidedPathIn(metrics, AWidth, APath, ASentence).toStdString()));
    const bool wraps = TextWidthCeil(metrics, line) > AWidth;
    ALabel->setWordWrap(wraps);
    // A wrapped label's own size hint guesses a width of its own; its least width fixes it.
    ALabel->setMinimumWidth(wraps ? AWidth : 0);
    if (!wraps) {
        ShowPathLine(ALabel, APath, ASentence, AWidth);
        return;
    }
    // The path, shortened to what one line holds, breaks only after its separators.
    const TPathSentence alone = [](const std::string& APart) { return APart; };
    QString text = QString::fromStdString(ASentence(ElidedPathIn(metrics, AWidth, APath, alone).toStdString()));
    // A mark set apart from its words (as French sets ":" and "»") keeps to them: no line begins
    // with ":" or ends with "«".
    static const QRegularExpression apart(QStringLiteral(" (?=[:;!?\u00bb])|(?<=\u00ab) "));
    text.replace(apart, QStringLiteral("\u00a0"));
    ALabel->setTextFormat(Qt::PlainText);
    ALabel->setText(text);
    ALabel->setToolTip(QString::fromStdString(ASentence(APath)));
}

} // namespace qm
