#pragma once
// The colour-cycles dialog of the export options: which palette groups rotate in the palette
// shader and how fast.

#include "model/UExportTargets.h"
#include "shell/UTheme.h"

#include <vector>

class QWidget;

namespace qm {

class TPalette;

// True when confirmed, and ACycles is then replaced; false leaves ACycles untouched.
bool EditPaletteCycles(QWidget* AOwner, const IThemePtr& ATheme, const TPalette& APalette,
                       std::vector<TPaletteCycle>& ACycles);

} // namespace qm
