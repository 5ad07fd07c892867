#pragma once
// Fitting a saved window rectangle onto the monitors present now.

#include "model/UCoreTypes.h"

#include <vector>

namespace qm {

// The rectangle moved (and shrunk) into the work area that holds most of its 30-pixel title
// strip; empty when no work area holds at least 100 x 20 pixels of it.
TRect FitBoundsToMonitors(const TRect& ABounds, const std::vector<TRect>& AWorkAreas);

} // namespace qm
