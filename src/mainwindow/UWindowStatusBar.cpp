// The status bar's two free texts share its room: the message on the left of the free space and
// the key hints at the right edge never overlap. The message keeps at least half of the free room
// (all it needs when it is shorter); each text that does not fit is drawn cut with an ellipsis and
// shown whole in its tooltip (the label's text stays whole).

#include "mainwindow/UFormMain.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace qm {

namespace {

// Refits on the bar's resizes and paints the two labels cut to their widths.
class TStatusWatch : public QObject {
public:
    TStatusWatch(QObject* AParent, QWidget* ABar, std::function<void()> AOnResize)
        : QObject(AParent), FBar(ABar), FOnResize(std::move(AOnResize))
    {
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AWatched == FBar && AEvent->type() == QEvent::Resize) FOnResize();
        if (AEvent->type() == QEvent::Paint && AWatched != FBar) {
            auto* label = static_cast<QLabel*>(AWatched);
            QPainter painter(label);
            painter.setFont(label->font());
            painter.setPen(label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                  QPalette::WindowText));
            const QRect area = label->contentsRect();
            const Qt::TextElideMode mode = label->alignment() & Qt::AlignRight ? Qt::ElideRight : Qt::ElideMiddle;
            painter.drawText(area, static_cast<int>(label->alignment()),
                             label->fontMetrics().elidedText(label->text(), mode, area.width()));
            return true;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QWidget* FBar;
    std::function<void()> FOnResize;
};

void SetCutHint(QLabel* ALabel)
{
    const bool cut = ALabel->fontMetrics().horizontalAdvance(ALabel->text()) > ALabel->contentsRect().width();
    ALabel->setToolTip(cut ? ALabel->text() : QString());
}

} // namespace

void TFormMain::ShowIsolatedStatus(const std::string& AText)
{
    if (FStatusIsolated) FStatusIsolated->setText(QString::fromStdString(AText));
}

void TFormMain::FitStatusTexts()
{
    if (!FStatusBar || !FStatusKeys || !FStatusMessage) return;
    if (!FStatusWatch) {
        FStatusWatch = new TStatusWatch(this, FStatusBar, [this] { FitStatusTexts(); });
        for (QWidget* watched : std::initializer_list<QWidget*>{FStatusBar, FStatusKeys, FStatusMessage})
            watched->installEventFilter(FStatusWatch);
    }
    constexpr int kMargin = 12;
    int left = 0;
    for (QLabel* label : {FStatusPos, FStatusSize, FStatusZoom, FStatusFrame, FStatusIsolated})
        if (label && !label->isHidden()) left += label->width() + kMargin;
    const int room = std::max(0, FStatusBar->width() - left - 3 * kMargin);
    const int messageWidth = FStatusMessage->fontMetrics().horizontalAdvance(FStatusMessage->text());
    const int keysWidth = FStatusKeys->fontMetrics().horizontalAdvance(FStatusKeys->text()) + 2;
    const int keys = std::min(keysWidth, std::max(room / 2, room - messageWidth));
    FStatusKeys->resize(std::max(0, keys), FStatusKeys->height());
    if (auto* layout = FStatusBar->layout()) layout->activate();
    SetCutHint(FStatusKeys);
    SetCutHint(FStatusMessage);
    FStatusKeys->update();
    FStatusMessage->update();
}

} // namespace qm
