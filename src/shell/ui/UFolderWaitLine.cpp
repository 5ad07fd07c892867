#include "shell/ui/UFolderWaitLine.h"

#include "shell/ui/UBoxWidth.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>

#include <algorithm>
#include <filesystem>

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
            if (FShown.isEmpty() || FLabel->text() != FShown) FBefore = FLabel->text();
            // Shortened from its start: its last names tell which folder it is, and the last one
            // stays whole.
            const QFontMetrics metrics(FLabel->font());
            const QString full = QString::fromStdString(AFolder);
            const QString last = QString::fromStdString(std::filesystem::path(AFolder).filename().string());
            const int room = std::max(FLabel->contentsRect().width() - TextWidthCeil(metrics, QString::fromStdString(ASentence({}))),
                                      TextWidthCeil(metrics, QStringLiteral("\u2026/") + last) + 1);
            const QString folder = metrics.elidedText(full, Qt::ElideLeft, room);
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
