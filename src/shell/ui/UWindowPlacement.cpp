#include "shell/ui/UWindowPlacement.h"

#include "shell/UWindowBounds.h"
#include "shell/ui/UScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qm {

std::vector<TRect> MonitorWorkAreas()
{
    std::vector<TRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        areas.push_back(TRect::FromSize(r.x(), r.y(), r.width(), r.height()));
    }
    return areas;
}

bool GetNormalBounds(QWidget* AForm, bool& AMaximized, TRect& ABounds)
{
    AMaximized = false;
    ABounds = TRect{};
    if (!AForm || !AForm->isWindow()) return false;
    AMaximized = AForm->isMaximized() || (AForm->isMinimized() && (AForm->windowState() & Qt::WindowMaximized));
    const QRect r = AMaximized || AForm->isMinimized() ? AForm->normalGeometry() : AForm->geometry();
    ABounds = TRect::FromSize(r.x(), r.y(), r.width(), r.height());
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
    const TRect fitted = FitBoundsToMonitors(AInfo.Bounds, MonitorWorkAreas());
    if (!fitted.IsEmpty()) SetNormalBounds(AForm, fitted);
    else FitNewWindowToScreen(AForm);
    if (AInfo.Maximized) AForm->setWindowState(AForm->windowState() | Qt::WindowMaximized);
}

} // namespace qm
