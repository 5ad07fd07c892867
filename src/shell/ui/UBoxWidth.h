#pragma once
#include <vector>

// Combo boxes as wide as their longest item in the current language, rather than a width fixed
// for one language.

class QAbstractButton;
class QComboBox;
class QWidget;
class QLineEdit;
class QFontMetrics;
class QString;

namespace qm {

// The whole pixels a text takes in AMetrics: its advance rounded up, never down, since the text is
// drawn at its exact (fractional) width and a room one pixel short cuts or elides its end.
int TextWidthCeil(const QFontMetrics& AMetrics, const QString& AText);

// The width at which ABox's closed face shows each of its items whole, its frame and arrow
// included, in the box's own font and style. The box's own size hint is left alone (it falls a
// little short); whoever places the box sizes it anew when its items change.
int WidthForItems(QComboBox* ABox);
// Keeps ABox as wide as WidthForItems (never narrower than AMinimum): now, and whenever its items,
// font or style change, as they do when the language or the theme changes.
void KeepWidthForItems(QComboBox* ABox, int AMinimum = 0);
// The width at which AEdit shows its placeholder whole, frame and margins included, never less
// than AMinimum.
int WidthForPlaceholder(const QLineEdit* AEdit, int AMinimum);
// The width at which AButton shows its text whole, never less than AMinimum: its own size hint in
// its style (style sheet applied), and at least the text with 12 pixels a side.
int WidthForText(QAbstractButton* AButton, int AMinimum);
// A row of controls placed at fixed bounds, given in their order left to right: each button
// becomes at least as wide as its text needs, and the row keeps its gaps. AFromRight: the row
// keeps its right end and grows leftwards (buttons at a dialog's right edge), else it keeps its
// left end. A control that is not a button keeps the far end it had unless its text needs more.
void FitRowToTexts(const std::vector<QWidget*>& AControls, bool AFromRight = false);

} // namespace qm
