#include "views/UValueWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace qm {

namespace {

// Click and Tab still give the control the keys; the wheel no longer does.
void TakeFocusByClickAndTabOnly(QWidget* AControl)
{
    const Qt::FocusPolicy policy = AControl->focusPolicy();
    if ((policy & Qt::WheelFocus) == Qt::WheelFocus) AControl->setFocusPolicy(Qt::StrongFocus);
}

QPointer<TValueWheel>& TheRule()
{
    static QPointer<TValueWheel> rule;
    return rule;
}

} // namespace

bool TValueWheel::IsValueControl(const QWidget* AWidget)
{
    return qobject_cast<const QAbstractSpinBox*>(AWidget) || qobject_cast<const QComboBox*>(AWidget) ||
           (qobject_cast<const QAbstractSlider*>(AWidget) && !qobject_cast<const QScrollBar*>(AWidget));
}

TValueWheel::TValueWheel(QObject* AParent) : QObject(AParent) {}

void TValueWheel::Install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || TheRule()) return;
    // Owned by the application: it lasts as long as the windows it watches.
    TheRule() = new TValueWheel(application);
    application->installEventFilter(TheRule());
    // The controls that exist already; those made later are set when they show.
    for (QWidget* widget : QApplication::allWidgets())
        if (IsValueControl(widget)) TakeFocusByClickAndTabOnly(widget);
}

bool TValueWheel::Installed() { return !TheRule().isNull(); }

bool TValueWheel::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Every control shows before it can take a wheel: its focus rule is set then, in whatever
    // window and whenever it was made.
    if (AEvent->type() == QEvent::Show) {
        auto* control = qobject_cast<QWidget*>(AWatched);
        if (control && IsValueControl(control)) TakeFocusByClickAndTabOnly(control);
        return false;
    }
    if (AEvent->type() != QEvent::Wheel) return false;
    auto* control = qobject_cast<QWidget*>(AWatched);
    if (!control || !IsValueControl(control) || control->hasFocus()) return false;
    const auto* wheel = static_cast<const QWheelEvent*>(AEvent);
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* scroll = qobject_cast<QAbstractScrollArea*>(parent);
        if (!scroll) continue;
        QWidget* viewport = scroll->viewport();
        QWheelEvent forwarded(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                              wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                              wheel->source());
        QCoreApplication::sendEvent(viewport, &forwarded);
        break;
    }
    // Taken here: a wheel of the window system would otherwise go on to the control's parents.
    AEvent->accept();
    return true;
}

} // namespace qm
