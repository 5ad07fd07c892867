#pragma once
// The main window reopens where the user left it, kept on a monitor that is there now with its
// frame, title bar included, inside that monitor's work area.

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
// Fits the saved rectangle with the window's frame onto the monitors, applies it, then
// maximizes when it was. Without a saved rectangle that fits, the window's own size is fitted
// into its screen. A window not shown yet is fitted again once the window manager has framed
// it, with the frame it really has.
void RestoreWindowPlacement(QWidget* AForm, const TWindowPlacementInfo& AInfo);
// Moves (and shrinks) a window in the normal state so that its frame lies inside the work area
// that holds most of its title bar; one that no work area holds is fitted into its screen. A
// window the window manager has not framed yet is fitted with a guess of its frame now, and
// again once the frame is known.
void KeepWindowOnScreen(QWidget* AWindow);

} // namespace qm
