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

} // namespace

TValueWheel::TValueWheel(QObject* AParent) : QObject(AParent) { QCoreApplication::instance()->installEventFilter(this); }

void TValueWheel::AddArea(QWidget* AArea) { FAreas.emplace_back(AArea); }

bool TValueWheel::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::Wheel) return false;
    auto* control = qobject_cast<QWidget*>(AWatched);
    if (!control || !IsValueControl(control) || control->hasFocus()) return false;
    bool inside = false;
    for (const QPointer<QWidget>& area : FAreas)
        if (area && (area == control || area->isAncestorOf(control))) inside = true;
    if (!inside) return false;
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
    return true;
}

} // namespace qm
