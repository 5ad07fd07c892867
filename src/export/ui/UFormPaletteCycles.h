#pragma once
// The colour-cycles dialog of the export options: which palette groups rotate in the palette
// shader and how fast.

#include "model/UExportTargets.h"
#include "shell/UTheme.h"

#include <memory>
#include <vector>

class QDialog;
class QPushButton;
class QWidget;

namespace qm {

class TPalette;

// The dialog, its rows filled from ACycles (the names "Cycle" and "Ms" followed by the group's
// index find its controls).
std::unique_ptr<QDialog> BuildPaletteCyclesDialog(QWidget* AOwner, const IThemePtr& ATheme, const TPalette& APalette,
                                                  const std::vector<TPaletteCycle>& ACycles);
// True when confirmed, and ACycles is then replaced; false leaves ACycles untouched.
bool EditPaletteCycles(QWidget* AOwner, const IThemePtr& ATheme, const TPalette& APalette,
                       std::vector<TPaletteCycle>& ACycles);

// The click of an options dialog's "Cicli di colore…" button: the dialog on ACycles, and on OK
// the button's caption follows the new list.
void PaletteCyclesButtonClick(QPushButton* AButton, const IThemePtr& ATheme, const TPalette& APalette,
                              std::vector<TPaletteCycle>& ACycles);

} // namespace qm
