#include "export/ui/UFolderLockNotice.h"

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UPathLine.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

std::string GivenUpText(const std::string& AFolder)
{
    return TranslateFmt("Export annullato: un altro export nella cartella %s era in corso", AFolder);
}

} // namespace

std::unique_ptr<QProgressDialog> FolderLockNotice(QWidget* AOwner, const std::string& AFolder)
{
    auto notice = std::make_unique<QProgressDialog>(QString(), QString::fromStdString(Translate("Annulla")), 0, 0, AOwner);
    // The sentence names the folder in its own room, about forty letters, shortened in its middle
    // when longer and said whole in the tooltip; the notice never grows past its screen's width,
    // and a sentence longer than the screen allows wraps at its words.
    auto* label = new QLabel;
    notice->setLabel(label);
    label->setAlignment(Qt::Alignment(notice->style()->styleHint(QStyle::SH_ProgressDialog_TextLabelAlignment, nullptr, notice.get())));
    label->ensurePolished();
    const TPathSentence sentence = [](const std::string& APath) {
        return TranslateFmt("Un altro export nella cartella %s è in corso: questo export attende che finisca.", APath);
    };
    const QFontMetrics metrics = label->fontMetrics();
    const QScreen* screen = AOwner && AOwner->screen() ? AOwner->screen() : QGuiApplication::primaryScreen();
    const int frame = 2 * notice->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, notice.get()) + 32;
    const int room = std::min(TextWidthCeil(metrics, QString::fromStdString(sentence({}))) + 40 * metrics.averageCharWidth(),
                              screen ? screen->availableGeometry().width() - frame : 600);
    ShowPathText(label, AFolder, sentence, room);
    notice->setLabelText(label->text());  // the notice takes the size its text needs
    notice->setObjectName("FolderLockNotice");
    notice->setWindowTitle(QString::fromStdString(Translate("Export in attesa")));
    notice->setWindowModality(Qt::ApplicationModal);
    notice->setAutoClose(false);
    notice->setAutoReset(false);
    notice->setMinimumDuration(0);
    return notice;
}

TWindowFolderLockWait::TWindowFolderLockWait(std::function<QWidget*()> AOwner)
    : FOwner(std::move(AOwner)),
      FWaiter([this](const std::string& AFolder, const TFolderLockTryProc& ATry) { Wait(AFolder, ATry); })
{
}

void TWindowFolderLockWait::Wait(const std::string& AFolder, const TFolderLockTryProc& ATry)
{
    // One folder however the command's exports spell it.
    if (FGivenUp->contains(ResolvedPath(AFolder))) throw ESpriteError(GivenUpText(AFolder));
    // Runs ALoop with AFlags while the lock is tried every AInterval milliseconds: whether it was
    // had (which ends the loop).
    const auto tryWhile = [&ATry](QEventLoop& ALoop, int AInterval, QEventLoop::ProcessEventsFlags AFlags) {
        bool had = false;
        QTimer poll;
        poll.setInterval(AInterval);
        QObject::connect(&poll, &QTimer::timeout, &ALoop, [&] {
            if (ATry()) {
                had = true;
                ALoop.quit();
            }
        });
        poll.start();
        ALoop.exec(AFlags);
        return had;
    };
    // A turn that another run holds for a moment passes without the notice: the window keeps
    // painting and its timers run meanwhile, and the user's input waits for the end of that moment.
    {
        QEventLoop moment;
        QTimer::singleShot(kFolderLockQuietWait, &moment, &QEventLoop::quit);
        if (tryWhile(moment, 10, QEventLoop::ExcludeUserInputEvents)) return;
    }
    const std::unique_ptr<QProgressDialog> notice = FolderLockNotice(FOwner ? FOwner() : nullptr, AFolder);
    QEventLoop loop;
    // "Annulla", Esc and the close box end the wait; the notice goes when the wait has ended.
    QObject::disconnect(notice.get(), SIGNAL(canceled()), notice.get(), SLOT(cancel()));
    QObject::connect(notice.get(), &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    QObject::connect(notice.get(), &QDialog::rejected, &loop, &QEventLoop::quit);
    notice->show();
    const bool had = tryWhile(loop, 50, QEventLoop::AllEvents);
    notice->hide();
    if (had) return;
    // The command's other exports into this folder give up without asking again; the window's
    // next command asks anew.
    const std::string folder = ResolvedPath(AFolder);
    FGivenUp->insert(folder);
    QTimer::singleShot(0, [givenUp = std::weak_ptr(FGivenUp), folder] {
        if (const auto folders = givenUp.lock()) folders->erase(folder);
    });
    throw ESpriteError(GivenUpText(AFolder));
}

} // namespace qm
