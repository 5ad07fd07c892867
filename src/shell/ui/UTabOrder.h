#pragma once
// Tab walks every dialog from top to bottom and left to right, whatever order its code made the
// controls in.

class QWidget;

namespace qm {

// Negative when A comes first: tops more than 6 pixels apart decide, otherwise the lefts.
int CompareByPosition(const QWidget* A, const QWidget* B);
void ArrangeChildren(QWidget* AParent);
void ArrangeTabOrder(QWidget* AForm);
// The first visible, enabled control that takes focus by Tab, searched in tab order.
QWidget* FirstTabStop(QWidget* AParent);
// Every window shown from now on, except AMainForm, gets its tab order and an initial focus.
void EnableDialogTabOrder(QWidget* AMainForm);
void DisableDialogTabOrder();

} // namespace qm
