#pragma once
// Taking a control out of a window for good while the window lives on (a panel's rows, an
// options bar's groups, a list of buttons rebuilt).
//
// A window remembers the control that last had its focus even while a menu, a popup or a dialog
// holds the keys, and gives the focus back to it when they close; a control detached with
// QObject::setParent, which skips the widget's own bookkeeping, or freed while the window still
// remembers it, leaves that memory pointing at nothing. And a control freed inside one of its
// own event handlers pulls the handler's object from under it.

class QWidget;

namespace qm {

// The focus leaves AWidget and everything inside it while it is still part of its window: the
// window's remembered focus control among them clears it (no control takes it instead), so no
// menu, popup or dialog closing later hands it back there.
void ReleaseFocusWithin(QWidget* AWidget);

// Takes AWidget out of its window at once (its focus released, hidden, detached as a widget, no
// longer among its parent's children) and frees it at the next turn of the event loop, so that
// a control rebuilt away inside its own event handler outlives the handler. Null does nothing.
void RetireWidget(QWidget* AWidget);

} // namespace qm
