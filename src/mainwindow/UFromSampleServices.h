#pragma once
// The tile-map picture and the colour dialog that the from-sample dialog is handed by its owner.

#include "shell/UTheme.h"
#include "tilegen/ui/UFormFromSample.h"

namespace qm {

TFromSampleServices FromSampleServices(const IThemePtr& ATheme);

} // namespace qm
