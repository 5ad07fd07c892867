#include "shell/ui/UWindowPlacement.h"

#include "shell/UWindowBounds.h"
#include "shell/ui/UScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace qm {

namespace {

TRect BoundsOf(const QRect& ARect) { return TRect::FromSize(ARect.x(), ARect.y(), ARect.width(), ARect.height()); }

bool InNormalState(const QWidget* AForm)
{
    return !(AForm->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// The window's client rectangle ABounds (or, when no monitor holds its title bar, the one the
// window has) fitted with AFrame onto the monitors and applied; a window whose title bar no
// monitor holds is fitted into its own screen.
void ApplyFittedBounds(QWidget* AForm, const TRect& ABounds, const TFrameMargins& AFrame)
{
    const TRect now = BoundsOf(AForm->geometry());
    TRect fitted = FitFramedBoundsToMonitors(ABounds, AFrame, MonitorWorkAreas());
    if (fitted.IsEmpty()) fitted = FitFramedBoundsToMonitors(now, AFrame, MonitorWorkAreas());
    const QScreen* screen = AForm->screen() ? AForm->screen() : QGuiApplication::primaryScreen();
    if (fitted.IsEmpty() && screen) fitted = FitFramedBoundsIntoArea(now, AFrame, BoundsOf(screen->availableGeometry()));
    if (fitted.IsEmpty()) return;
    if (fitted.Left != now.Left || fitted.Top != now.Top || fitted.Right != now.Right || fitted.Bottom != now.Bottom)
        SetNormalBounds(AForm, fitted);
}

// The window manager adds the frame once the window is shown, and only then are its title bar
// and borders known: the window's place is fitted once more with them, from the client rectangle
// it was meant to have (or from where it is), so that a guess of the frame that was too large or
// too small leaves no trace. The window hears nothing when its frame becomes known (X tells it
// in a property of the window, which Qt reads only when asked): the window's own events look
// first, and from the first of them a short poll, for a few seconds at most. Goes with that fit,
// when the window leaves the normal state first, or when the poll gives up (the window keeps the
// place the guess gave it).
class TFrameFit : public QObject {
public:
    TFrameFit(QWidget* AForm, const TRect& ABounds)
        : QObject(AForm), FForm(AForm), FBounds(ABounds), FSize(AForm->size())
    {
        AForm->installEventFilter(this);
        FPoll.setInterval(kPollMs);
        QObject::connect(&FPoll, &QTimer::timeout, this, [this] {
            if (++FPolls > kPolls) End();
            else Check();
        });
    }
    void SetBounds(const TRect& ABounds)
    {
        FBounds = ABounds;
        FSize = FForm ? FForm->size() : QSize();
    }

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (AObject != FForm) return false;
        switch (AEvent->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
            // Not inside the event that told: the fit moves the window.
            QTimer::singleShot(0, this, [this] { Check(); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kPollMs = 25;
    static constexpr int kPolls = 200;

    void Check()
    {
        if (FDone || !FForm || !FForm->isVisible()) return;
        if (!InNormalState(FForm)) {
            End();
            return;
        }
        TFrameMargins frame;
        if (!MeasuredFrameMargins(FForm, frame)) {
            if (!FPoll.isActive()) FPoll.start();
            return;
        }
        // A window the program has resized since is where the program wants it.
        if (FForm->size() == FSize) ApplyFittedBounds(FForm, FBounds, frame);
        End();
    }
    void End()
    {
        FDone = true;
        FPoll.stop();
        if (FForm) FForm->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> FForm;
    TRect FBounds;
    // The size the window had when its place was fitted.
    QSize FSize;
    QTimer FPoll;
    int FPolls = 0;
    bool FDone = false;
};

// Has AWindow fitted again once the window manager has framed it; nothing when it is framed.
void FitOnceFramed(QWidget* AWindow, const TRect& ABounds)
{
    TFrameMargins frame;
    if (MeasuredFrameMargins(AWindow, frame)) return;
    for (QObject* child : AWindow->children())
        if (auto* fit = dynamic_cast<TFrameFit*>(child)) {
            fit->SetBounds(ABounds);
            return;
        }
    new TFrameFit(AWindow, ABounds);
}

} // namespace

std::vector<TRect> MonitorWorkAreas()
{
    std::vector<TRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(BoundsOf(screen->availableGeometry()));
    return areas;
}

bool GetNormalBounds(QWidget* AForm, bool& AMaximized, TRect& ABounds)
{
    AMaximized = false;
    ABounds = TRect{};
    if (!AForm || !AForm->isWindow()) return false;
    AMaximized = AForm->isMaximized() || (AForm->isMinimized() && (AForm->windowState() & Qt::WindowMaximized));
    const QRect r = AMaximized || AForm->isMinimized() ? AForm->normalGeometry() : AForm->geometry();
    ABounds = BoundsOf(r);
    return true;
}

void SetNormalBounds(QWidget* AForm, const TRect& ABounds)
{
    if (!AForm || !AForm->isWindow()) return;
    AForm->setWindowState(AForm->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    AForm->setGeometry(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
}

bool CaptureWindowPlacement(QWidget* AForm, TWindowPlacementInfo& AInfo)
{
    return GetNormalBounds(AForm, AInfo.Maximized, AInfo.Bounds);
}

void RestoreWindowPlacement(QWidget* AForm, const TWindowPlacementInfo& AInfo)
{
    if (!AForm) return;
    // The frame is the one of a window shown already, else a guess; fitted again once known.
    const TRect fitted = FitFramedBoundsToMonitors(AInfo.Bounds, WindowFrameMargins(AForm), MonitorWorkAreas());
    if (!fitted.IsEmpty()) SetNormalBounds(AForm, fitted);
    else FitNewWindowToScreen(AForm);
    if (AInfo.Maximized) AForm->setWindowState(AForm->windowState() | Qt::WindowMaximized);
    else FitOnceFramed(AForm, AInfo.Bounds);
}

void KeepWindowOnScreen(QWidget* AWindow)
{
    if (!AWindow || !AWindow->isWindow() || !InNormalState(AWindow)) return;
    TFrameMargins frame;
    if (MeasuredFrameMargins(AWindow, frame)) {
        // Framed: the client rectangle and the frame around it are known.
        ApplyFittedBounds(AWindow, TRect{}, frame);
        return;
    }
    frame = WindowFrameMargins(AWindow);
    // Not framed yet, a window's position is its frame's (where move() asked for it).
    const QPoint at = AWindow->pos();
    const TRect outer = TRect::FromSize(at.x(), at.y(), AWindow->width() + frame.Left + frame.Right,
                                        AWindow->height() + frame.Top + frame.Bottom);
    const TRect fitted = FitBoundsToMonitors(outer, MonitorWorkAreas());
    if (fitted.IsEmpty()) {
        FitNewWindowToScreen(AWindow);
    } else {
        const QSize size(fitted.Width() - frame.Left - frame.Right, fitted.Height() - frame.Top - frame.Bottom);
        if (size != AWindow->size()) AWindow->resize(size);
        if (QPoint(fitted.Left, fitted.Top) != at) AWindow->move(fitted.Left, fitted.Top);
    }
    FitOnceFramed(AWindow, TRect{});
}

} // namespace qm
