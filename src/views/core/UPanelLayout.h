#pragma once
// The window-free rules of the side-panel column: the built-in panel order, where a dragged
// panel header would land, the keyboard move by one place, and the status bar's key hints.

#include <optional>
#include <string>
#include <vector>

#include "shell/UPanelOrder.h"
#include "tools/UToolTypes.h"

namespace qm {

// The ids of the side panels in their built-in order, from the top of the column.
TPanelOrder DefaultPanelOrder();

// One panel as a drop target: its place among its siblings, in the current panel order.
struct TPanelSlot {
    std::string Id;
    double Y = 0;          // top of the panel in its parent
    double Height = 0;
    double MarginTop = 0;
    // The panel exists, is visible and shares the dragged panel's parent.
    bool Candidate = false;
};

struct TPanelDrop {
    std::string Neighbor;  // empty: no drop
    bool After = false;
    double LineY = 0;      // where the drop line goes (before clamping at 0)
};

// The first candidate whose middle lies below APointY takes the drop before it (the line 5 px
// above its top margin); when none does, the last candidate takes it after it (3 px below it).
TPanelDrop FindPanelDrop(const std::vector<TPanelSlot>& ASlots, double APointY);

// The order after moving AId by ADelta places among ASiblings (the visible panels sharing its
// parent, in panel order); nothing when AId is not among them or the move leaves the list.
std::optional<TPanelOrder> MovePanelByStep(const TPanelOrder& AOrder, const std::vector<std::string>& ASiblings,
                                           const std::string& AId, int ADelta);

// What the status bar's key hints show for a tool: its own hints, then, in pixel mode, "Alt:
// contagocce" for a pixel-writing tool with an alternate tool and "S: senza aggancio" while
// snapping is on for a tool without a view action.
std::vector<TToolKeyHint> StatusKeyHints(const ITool* ATool, bool AMapMode, bool AHasAltTool, bool ASnapOn);
// The hints translated as "keys: action", joined by "  ·  ".
std::string KeyHintsText(const std::vector<TToolKeyHint>& AHints);

} // namespace qm
