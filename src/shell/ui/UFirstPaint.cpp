#include "shell/ui/UFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace qm {

namespace {

// Watches the paint events of the window and its children (a window covered by its children
// gets none of its own); the call is queued behind the first one, so the rest of that pass is
// through as well when it runs.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QWidget* AWindow, std::function<void()> ACall, int ATimeoutMs)
        : QObject(AWindow), FCall(std::move(ACall))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(ATimeoutMs, this, [this] { Fire(); });
    }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::Paint || FPainted) return false;
        const auto* widget = qobject_cast<QWidget*>(AWatched);
        if (widget && widget->window() == parent()) {
            FPainted = true;
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { Fire(); });
        }
        return false;
    }

private:
    void Fire()
    {
        if (!FCall) return;
        QCoreApplication::instance()->removeEventFilter(this);
        const std::function<void()> call = std::move(FCall);
        FCall = nullptr;
        deleteLater();
        call();
    }

    std::function<void()> FCall;
    bool FPainted = false;
};

} // namespace

void RunAfterFirstPaint(QWidget* AWindow, std::function<void()> ACall, int ATimeoutMs)
{
    if (!AWindow || !ACall) return;
    new TFirstPaintWatch(AWindow, std::move(ACall), ATimeoutMs);
}

} // namespace qm
