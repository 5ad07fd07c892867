#pragma once
// The side panels of the main window's right-hand column and their order: the fixed panels at
// its top, the scrolling list under them, the user's order and collapsed state (kept in the
// preferences), and the moves by header drag or by keyboard.

#include "views/core/UIconSet.h"

#include <functional>
#include <string>
#include <vector>

class QPointF;
class QScrollArea;
class QWidget;

namespace qm {

class IWindowHost;
class TFillRect;
class TSidePanel;
struct TThemeTokens;

class TSidePanelColumn {
public:
    // AWindow first owns the drop line; ASavePreferences stores the preferences after the user
    // collapsed or moved a panel.
    TSidePanelColumn(QWidget* AWindow, IWindowHost& AHost, std::function<void()> ASavePreferences);
    TSidePanelColumn(const TSidePanelColumn&) = delete;
    TSidePanelColumn& operator=(const TSidePanelColumn&) = delete;

    // A side panel docked at the top of AParent, under its stable identifier.
    TSidePanel* AddSidePanel(QWidget* AParent, const std::string& AId, TIconId AIcon, const std::string& ATitle);
    // A side panel in the scrolling list.
    TSidePanel* AddSidePanel(const std::string& AId, TIconId AIcon, const std::string& ATitle);
    // Builds the scrolling list into the rest of AColumn, under the panels already docked there.
    void BuildScroll(QWidget* AColumn);
    TSidePanel* FindSidePanel(const std::string& AId) const;
    // Stacks the panels in the current order, the fixed ones and the scrolling ones apart.
    void ApplyPanelOrder();
    // Lays the scrolling panels out now and fits the scroll area's content to them, so a panel
    // shown or hidden never leaves a gap for the next pass of the event loop to close.
    void Settle();
    // The collapsed state and the order from the preferences.
    void ApplyPanelPreferences();
    // Every panel expanded, in the built-in order, and the preferences forget the user's layout.
    void ResetPanelLayout();
    void ApplyColors(const TThemeTokens& ATokens);
    // Before the control tree goes: the drop line is deleted.
    void ReleaseDropLine();
    // The control tree has gone: the panels are forgotten.
    void Release();

    const std::vector<std::string>& PanelOrder() const { return FPanelOrder; }
    const std::vector<TSidePanel*>& SidePanels() const { return FSidePanels; }
    QScrollArea* PanelScroll() const { return FPanelScroll; }
    QWidget* DropLine() const;

private:
    void SidePanelToggled(TSidePanel& ASender);
    void SidePanelDragStart(TSidePanel& ASender);
    void SidePanelDragMove(TSidePanel& ASender, QPointF AScreenPoint);
    void SidePanelDragEnd(TSidePanel& ASender, bool ACancelled);
    void SidePanelMoveRequest(TSidePanel& ASender, int ADelta);
    // The user's order after a move: applied and kept in the preferences.
    void StoreOrder();

    QWidget* FWindow;
    IWindowHost& FHost;
    std::function<void()> FSavePreferences;
    QScrollArea* FPanelScroll = nullptr;
    QWidget* FPanelContent = nullptr;
    std::vector<TSidePanel*> FSidePanels;
    std::vector<std::string> FPanelOrder;
    TFillRect* FDropLine = nullptr;
    std::string FDropNeighbor;
    bool FDropAfter = false;
};

} // namespace qm
