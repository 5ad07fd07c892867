#pragma once
// Fitting a saved window rectangle onto the monitors present now.

#include "model/UCoreTypes.h"

#include <vector>

namespace qm {

// What a window's frame (title bar and borders) adds on each side of its client area.
struct TFrameMargins {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// The rectangle moved (and shrunk) into the work area that holds most of its 30-pixel title
// strip; empty when no work area holds at least 100 x 20 pixels of it.
TRect FitBoundsToMonitors(const TRect& ABounds, const std::vector<TRect>& AWorkAreas);
// The rectangle shrunk to AArea's size where it is larger, then moved inside AArea.
TRect FitBoundsIntoArea(const TRect& ABounds, const TRect& AArea);
// A window's client rectangle placed so that its frame, AFrame around it, is what
// FitBoundsToMonitors fits: the title bar and every border inside one work area. Empty when the
// client rectangle is empty or no work area holds the frame's title strip.
TRect FitFramedBoundsToMonitors(const TRect& AClient, const TFrameMargins& AFrame, const std::vector<TRect>& AWorkAreas);
// The same fitted into AArea whatever part of it the frame covers now (FitBoundsIntoArea).
TRect FitFramedBoundsIntoArea(const TRect& AClient, const TFrameMargins& AFrame, const TRect& AArea);

} // namespace qm
