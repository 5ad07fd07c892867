#pragma once
// The main window reopens where the user left it, kept on a monitor that is there now.

#include "model/UCoreTypes.h"

#include <vector>

class QWidget;

namespace qm {

struct TWindowPlacementInfo {
    bool Maximized = false;
    TRect Bounds{};  // normal-state rectangle in screen pixels; empty when none
};

// The work area of every screen, in the order Qt lists them.
std::vector<TRect> MonitorWorkAreas();
bool GetNormalBounds(QWidget* AForm, bool& AMaximized, TRect& ABounds);
void SetNormalBounds(QWidget* AForm, const TRect& ABounds);
bool CaptureWindowPlacement(QWidget* AForm, TWindowPlacementInfo& AInfo);
// Fits the saved rectangle onto the monitors, applies it, then maximizes when it was. Without
// a saved rectangle that fits, the window's own size is fitted into its screen.
void RestoreWindowPlacement(QWidget* AForm, const TWindowPlacementInfo& AInfo);

} // namespace qm
