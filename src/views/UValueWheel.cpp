#include "views/UValueWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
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

// The user gave a control the keys: a click, Tab, a shortcut, or a key typed into it. The focus a
// window hands its first control as it opens, or code sets, is not the user's choice.
constexpr const char* GivenKeys = "qmValueWheelGivenKeys";

bool GivenByTheUser(Qt::FocusReason AReason)
{
    return AReason == Qt::MouseFocusReason || AReason == Qt::TabFocusReason || AReason == Qt::BacktabFocusReason ||
           AReason == Qt::ShortcutFocusReason;
}

// The focus goes elsewhere in the window, not away with the window or into a popup of the control:
// a combo box's list takes the keys while it is open (with no popup reason), and gives them back
// as it closes.
bool TakenAway(Qt::FocusReason AReason)
{
    if (AReason == Qt::ActiveWindowFocusReason || AReason == Qt::PopupFocusReason) return false;
    const QWidget* next = QApplication::focusWidget();
    const bool intoPopup = QApplication::activePopupWidget() != nullptr ||
                           (next && next->window()->windowType() == Qt::Popup);
    return !intoPopup;
}

// The value control that AWidget is or belongs to (the editor inside a spin box or combo box).
QWidget* ValueControlOf(QObject* AObject)
{
    auto* widget = qobject_cast<QWidget*>(AObject);
    for (int depth = 0; widget && depth < 2 && !widget->isWindow(); ++depth, widget = widget->parentWidget())
        if (TValueWheel::IsValueControl(widget)) return widget;
    return nullptr;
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
    switch (AEvent->type()) {
    case QEvent::FocusIn:
        if (QWidget* control = ValueControlOf(AWatched); control && GivenByTheUser(static_cast<QFocusEvent*>(AEvent)->reason()))
            control->setProperty(GivenKeys, true);
        return false;
    case QEvent::FocusOut:
        if (QWidget* control = ValueControlOf(AWatched); control && TakenAway(static_cast<QFocusEvent*>(AEvent)->reason()))
            control->setProperty(GivenKeys, QVariant());
        return false;
    case QEvent::KeyPress:
        if (QWidget* control = ValueControlOf(AWatched); control && control->hasFocus()) control->setProperty(GivenKeys, true);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:  // a second press soon after the first, where it lands
        // A click gives the keys also where no focus event tells it: on the control that has them
        // already (the window gave them as it opened), or in a window the click makes active, whose
        // focus comes back to that control for the window's sake.
        if (QWidget* control = ValueControlOf(AWatched); control && (control->focusPolicy() & Qt::ClickFocus))
            control->setProperty(GivenKeys, true);
        return false;
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    auto* control = qobject_cast<QWidget*>(AWatched);
    if (!control || !IsValueControl(control)) return false;
    if (control->hasFocus() && control->property(GivenKeys).toBool()) return false;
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
