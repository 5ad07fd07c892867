#pragma once
// The values that a panel's fields show for the document. A panel writes them on every refresh;
// what the user types over one is the user's until it is confirmed or dropped: a refresh leaves
// it alone while the document still holds the value the field showed, and Escape puts that
// value back.

class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QString;
class QWidget;

namespace qm {

// Shows AValue, unless the box holds it already: a text typed over the value and its selection
// stay. A value the document changed is shown, whatever was typed. For boxes whose typed value
// counts once confirmed (no keyboard tracking), which Escape can then drop whole.
void ShowFieldValue(QSpinBox& ABox, int AValue);
void ShowFieldValue(QDoubleSpinBox& ABox, double AValue);
// Shows AText and keeps it as the value that Escape puts back. A field that shows it already is
// left as it is (its selection with it); so is a text typed over it, unless the document holds
// something else by now.
void ShowFieldText(QLineEdit& AEdit, const QString& AText);
// Selects the whole text of a number box or one-line field, as Tab does on its way in; false for
// another control.
bool SelectFieldText(QWidget* AField);
// Drops a text typed into AField and not confirmed: a number box shows its value again, a field
// written by ShowFieldText its last text. True when AField is such a field. A panel drops what
// was typed for what it showed before it shows something else (another tile, another frame).
bool DropTypedValue(QWidget* AField);

} // namespace qm
