#pragma once
// Combo boxes as wide as their longest item in the current language, rather than a width fixed
// for one language.

class QComboBox;

namespace qm {

// The width at which ABox's closed face shows each of its items whole, its frame and arrow
// included, in the box's own font and style. From now on the box's size hint follows its items,
// so a layout that sizes the box to its hint keeps it fitted.
int WidthForItems(QComboBox* ABox);
// Keeps ABox as wide as WidthForItems (never narrower than AMinimum): now, and whenever its items,
// font or style change, as they do when the language or the theme changes.
void KeepWidthForItems(QComboBox* ABox, int AMinimum = 0);

} // namespace qm
