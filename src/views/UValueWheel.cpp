#include "views/UValueWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace qm {

namespace {

bool IsValueControl(const QWidget* AWidget)
{
    return qobject_cast<const QAbstractSpinBox*>(AWidget) || qobject_cast<const QComboBox*>(AWidget) ||
           (qobject_cast<const QAbstractSlider*>(AWidget) && !qobject_cast<const QScrollBar*>(AWidget));
}

// Click and Tab still give the control the keys; the wheel no longer does.
void TakeFocusByClickAndTabOnly(QWidget* AControl)
{
    const Qt::FocusPolicy policy = AControl->focusPolicy();
    if ((policy & Qt::WheelFocus) == Qt::WheelFocus) AControl->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

TValueWheel::TValueWheel(QObject* AParent) : QObject(AParent) { QCoreApplication::instance()->installEventFilter(this); }

void TValueWheel::AddArea(QWidget* AArea)
{
    FAreas.emplace_back(AArea);
    for (QWidget* child : AArea->findChildren<QWidget*>())
        if (IsValueControl(child)) TakeFocusByClickAndTabOnly(child);
}

bool TValueWheel::Inside(const QWidget* AControl) const
{
    for (const QPointer<QWidget>& area : FAreas)
        if (area && (area == AControl || area->isAncestorOf(AControl))) return true;
    return false;
}

bool TValueWheel::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Every control shows before it can take a wheel: its focus rule is set then, wherever and
    // whenever it was made.
    if (AEvent->type() == QEvent::Show) {
        auto* control = qobject_cast<QWidget*>(AWatched);
        if (control && IsValueControl(control) && Inside(control)) TakeFocusByClickAndTabOnly(control);
        return false;
    }
    if (AEvent->type() != QEvent::Wheel) return false;
    auto* control = qobject_cast<QWidget*>(AWatched);
    if (!control || !IsValueControl(control) || control->hasFocus() || !Inside(control)) return false;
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
