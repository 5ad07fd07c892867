#include "shell/ui/UScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace qm {

namespace {

// Room for a title bar and a border where no frame has been measured yet.
constexpr TFrameMargins kDefaultFrame{8, 40, 8, 8};
// The bottom row of a dialog built in code: its buttons stand 44 pixels above the bottom.
constexpr int kButtonBand = 52;
constexpr const char* kFittedProperty = "qmScreenFitted";

const QScreen* ScreenOf(const QWidget* AWidget)
{
    const QScreen* screen = AWidget ? AWidget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Moves a window whose frame passes its screen's available area back inside it.
void KeepOnScreen(QWidget* AWindow)
{
    const QScreen* screen = ScreenOf(AWindow->parentWidget() ? AWindow->parentWidget() : AWindow);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize outer = AWindow->size() + WindowFrameRoom(AWindow);
    // A window's position is its frame's.
    const QPoint at = AWindow->pos();
    const TRect fitted = FitBoundsIntoArea(TRect::FromSize(at.x(), at.y(), outer.width(), outer.height()),
                                           TRect::FromSize(area.x(), area.y(), area.width(), area.height()));
    if (QPoint(fitted.Left, fitted.Top) != at) AWindow->move(fitted.Left, fitted.Top);
}

class TDialogFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        const QEvent::Type type = AEvent->type();
        if ((type != QEvent::Show && type != QEvent::ShowToParent) || AEvent->spontaneous() || !AObject->isWidgetType())
            return false;
        auto* dialog = qobject_cast<QDialog*>(AObject);
        if (!dialog || !dialog->isWindow()) return false;
        // The size before the dialog's own show handler, which centres it over its owner with the
        // size it then has; the place after it, since centred over an owner larger than the
        // screen it may still pass the screen's edge.
        if (type == QEvent::Show) FitDialogToScreen(dialog);
        else KeepOnScreen(dialog);
        return false;
    }
};

} // namespace

bool MeasuredFrameMargins(const QWidget* AWindow, TFrameMargins& AMargins)
{
    if (!AWindow || !AWindow->isWindow() || !AWindow->isVisible()) return false;
    // The native window's margins, read afresh: the widget keeps the first it was told, which
    // may come from the middle of the window manager's framing. Before the window is mapped (on
    // the screen) the window manager has not framed it, and what X tells is its place instead.
    const QWindow* native = AWindow->windowHandle();
    if (!native || !native->isExposed()) return false;
    const QMargins m = native->frameMargins();
    // Negative sides come from a frame caught while the window manager builds it.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 || m.isNull()) return false;
    AMargins = {m.left(), m.top(), m.right(), m.bottom()};
    return true;
}

TFrameMargins WindowFrameMargins(const QWidget* AWindow)
{
    std::vector<const QWidget*> candidates{AWindow};
    if (AWindow && AWindow->parentWidget()) candidates.push_back(AWindow->parentWidget()->window());
    candidates.push_back(QApplication::activeWindow());
    for (const QWidget* window : QApplication::topLevelWidgets()) candidates.push_back(window);
    TFrameMargins margins;
    for (const QWidget* window : candidates)
        if (MeasuredFrameMargins(window, margins)) return margins;
    return kDefaultFrame;
}

QSize WindowFrameRoom(const QWidget* AWindow)
{
    const TFrameMargins margins = WindowFrameMargins(AWindow);
    return {margins.Left + margins.Right, margins.Top + margins.Bottom};
}

QSize WindowClientLimit(const QWidget* AOwner)
{
    const QScreen* screen = ScreenOf(AOwner);
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QSize room = WindowFrameRoom(AOwner ? AOwner->window() : nullptr);
    const QSize area = screen->availableGeometry().size();
    return {std::max(200, area.width() - room.width()), std::max(200, area.height() - room.height())};
}

void FitDialogToScreen(QDialog* ADialog)
{
    if (!ADialog) return;
    QWidget* owner = ADialog->parentWidget();
    FitDialogIntoSize(ADialog, WindowClientLimit(owner ? owner : ADialog));
}

void FitDialogIntoSize(QDialog* ADialog, QSize ALimit)
{
    if (!ADialog || ADialog->property(kFittedProperty).toBool()) return;
    const QSize limit = ALimit;
    const int oldW = ADialog->width(), oldH = ADialog->height();
    if (oldW <= limit.width() && oldH <= limit.height()) return;
    const int newW = std::min(oldW, limit.width()), newH = std::min(oldH, limit.height());
    const bool fixed = ADialog->minimumSize() == ADialog->maximumSize();
    if (!fixed || ADialog->layout()) {
        // A dialog of its own size (or laid out by Qt) shrinks as far as its content lets it.
        ADialog->resize(newW, newH);
        return;
    }
    ADialog->setProperty(kFittedProperty, true);
    // The bottom row (the buttons and whatever stands beside them) stays in view; the rest
    // scrolls, laid out as it was.
    const int bandTop = oldH - kButtonBand;
    auto* scroll = new QScrollArea(ADialog);
    scroll->setObjectName("ScreenFitRows");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    // Tab walks the controls themselves; the area scrolls to each one that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Made inside the dialog, so the controls moved into it keep their places in its tab order.
    auto* content = new QWidget(scroll->viewport());
    content->setObjectName("ScreenFitRowsContent");
    content->setAttribute(Qt::WA_StyledBackground, false);
    std::vector<QWidget*> band;
    int bottom = 0;
    // A copy: moving a control takes it out of the dialog's own list.
    const QObjectList children = ADialog->children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == scroll || widget->isWindow()) continue;
        const QRect bounds = widget->geometry();
        if (bounds.top() >= bandTop && bounds.bottom() < oldH) {
            band.push_back(widget);
            continue;
        }
        const bool shown = widget->isVisibleTo(ADialog);
        widget->setParent(content);
        widget->setGeometry(bounds);
        widget->setVisible(shown);
        bottom = std::max(bottom, bounds.bottom() + 1);
    }
    content->resize(oldW, std::max(bottom + 8, bandTop));
    scroll->setWidget(content);
    scroll->setGeometry(0, 0, newW, newH - kButtonBand);
    ADialog->setFixedSize(newW, newH);
    // Buttons on the right keep their distance from the right edge; the rest of the row keeps
    // its left edge and ends before the dialog's.
    for (QWidget* widget : band) {
        QRect bounds = widget->geometry();
        const bool right = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QDialogButtonBox*>(widget)
                               ? bounds.center().x() >= oldW / 2
                               : false;
        bounds.translate(right ? newW - oldW : 0, newH - oldH);
        if (!right && bounds.right() >= newW - 16) bounds.setRight(std::max(bounds.left() + 16, newW - 17));
        widget->setGeometry(bounds);
    }
    scroll->show();
}

void FitDialogsToScreen()
{
    static TDialogFitter* fitter = nullptr;
    if (fitter || !qApp) return;
    fitter = new TDialogFitter(qApp);
    qApp->installEventFilter(fitter);
}

void FitNewWindowToScreen(QWidget* AWindow)
{
    if (!AWindow) return;
    const QScreen* screen = ScreenOf(AWindow);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize room = WindowFrameRoom(AWindow);
    if (area.contains(QRect(AWindow->pos(), AWindow->size() + room))) return;
    const QSize size = AWindow->size().boundedTo(area.size() - room).expandedTo(AWindow->minimumSize());
    AWindow->resize(size);
    // A window's position is its frame's.
    AWindow->move(area.x() + std::max(0, (area.width() - size.width() - room.width()) / 2),
                  area.y() + std::max(0, (area.height() - size.height() - room.height()) / 2));
}

} // namespace qm
