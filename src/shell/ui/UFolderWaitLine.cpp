/*
 * Queues each status change onto the label's thread with invokeMethod, so the worker's thread
 * never touches the label itself. Waits saves the line's earlier text in FBefore and its own text
 * in FShown. Over puts FBefore back only while FShown is still on the line.
 */
#include "shell/ui/UFolderWaitLine.h"

#include "shell/ui/UPathLine.h"

#include <QLabel>
#include <QMetaObject>

namespace qm {

TFolderWaitLine::TFolderWaitLine(QLabel* ALabel) : FLabel(ALabel)
{
    FLabel->setTextFormat(Qt::PlainText);
}

void TFolderWaitLine::Waits(const std::string& AFolder, std::function<std::string(const std::string&)> ASentence)
{
    QMetaObject::invokeMethod(
        FLabel,
        [this, AFolder, ASentence = std::move(ASentence)] {
            // A repeated Waits while its own text is still shown keeps the first FBefore, so Over
            // returns to the text from before every wait.
            if (FShown.isEmpty() || FLabel->text() != FShown) FBefore = FLabel->text();
            FLabel->ensurePolished();
            const QString folder = ElidedPathIn(FLabel->fontMetrics(), FLabel->contentsRect().width(), AFolder, ASentence);
            FShown = QString::fromStdString(ASentence(folder.toStdString()));
            FLabel->setText(FShown);
            FLabel->setToolTip(QString::fromStdString(ASentence(AFolder)));
        },
        Qt::QueuedConnection);
}

void TFolderWaitLine::Over()
{
    QMetaObject::invokeMethod(
        FLabel,
        [this] {
            if (FShown.isEmpty()) return;
            if (FLabel->text() == FShown) FLabel->setText(FBefore);
            FLabel->setToolTip({});
            FShown.clear();
        },
        Qt::QueuedConnection);
}

} // namespace qm
