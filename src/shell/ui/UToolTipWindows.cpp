#include "shell/ui/UToolTipWindows.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

namespace qm {

namespace {

// A button's press, release or double click that the window system gave a tooltip window goes to
// the window under the tooltip instead, at the same place of the screen; a press hides the
// tooltip first, as any press does. The tooltip window holds nothing a click could use.
class TToolTipClicks final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        const QEvent::Type type = AEvent->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
            return false;
        auto* window = qobject_cast<QWindow*>(AWatched);
        if (!window || window->type() != Qt::ToolTip) return false;
        const auto* mouse = static_cast<QMouseEvent*>(AEvent);
        const QPoint global = mouse->globalPosition().toPoint();
        if (type == QEvent::MouseButtonPress) QToolTip::hideText();
        QWidget* under = nullptr;
        for (QWidget* top : {QApplication::activePopupWidget(), QApplication::activeModalWidget(), QApplication::activeWindow()})
            if (!under && top && top->isVisible() && top->windowType() != Qt::ToolTip && top->frameGeometry().contains(global))
                under = top;
        if (!under)
            if (QWidget* at = QApplication::widgetAt(global); at && at->window()->windowType() != Qt::ToolTip) under = at->window();
        QWindow* target = under ? under->windowHandle() : nullptr;
        if (target) {
            const QPointF local = target->mapFromGlobal(mouse->globalPosition());
            QMouseEvent moved(type, local, local, mouse->globalPosition(),
                              mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
            QCoreApplication::sendEvent(target, &moved);
        }
        return true;
    }
};

} // namespace

void LetClicksThroughToolTips()
{
    // The filter lives as long as the application that owns it.
    static QPointer<TToolTipClicks> installed;
    if (!qApp || installed) return;
    installed = new TToolTipClicks(qApp);
    qApp->installEventFilter(installed);
}

} // namespace qm
