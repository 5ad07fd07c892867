#pragma once
// Where the toolbox puts its buttons: the column count for a width, one button per tool in
// registry order (one per flyout, showing the member last chosen), a line between tool groups,
// and the record button at the end. Window-free, in logical pixels.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm {

class TToolRegistry;

struct TToolboxSlot {
    int32_t Index = -1;  // registry index of the tool the button shows
    double X = 0;
    double Y = 0;
    std::string Flyout;  // empty for a plain tool
};

struct TToolboxLine {
    double X = 0;
    double Y = 0;
    double Width = 0;
};

struct TToolboxGrid {
    int32_t Columns = 1;
    std::vector<TToolboxSlot> Buttons;
    std::vector<TToolboxLine> Lines;
    bool HasRecord = false;
    double RecordX = 0;
    double RecordY = 0;
};

// max(1, trunc((width + 2) / (button + 2))).
int32_t ToolboxColumns(double AWidth, double AButtonSize);

// The member a flyout's button shows: the one last chosen (AChoices, flyout name to tool id)
// while it is still registered in that flyout, otherwise AFallback.
int32_t ShownFlyoutMember(const TToolRegistry& ARegistry, const std::map<std::string, std::string>& AChoices,
                          const std::string& AFlyout, int32_t AFallback);

// The grid for a toolbox AWidth wide whose first row is at ATop; tools of the groups whose bit
// is set in AHiddenGroups (groups 0..31) get no button.
TToolboxGrid LayoutToolbox(const TToolRegistry& ARegistry, const std::map<std::string, std::string>& AChoices,
                           uint32_t AHiddenGroups, double AWidth, double AButtonSize, double ATop, bool ARecord);

// The lower edge of the grid's last button (the record button included); ATop when it is empty.
double ToolboxGridBottom(const TToolboxGrid& AGrid, double AButtonSize, double ATop);
// The width that holds AColumns columns of buttons with a small margin on each side.
inline double ToolboxWidthFor(int32_t AColumns, double AButtonSize) { return AColumns * (AButtonSize + 2) + 4; }
// The fewest columns from AMinColumns to AMaxColumns whose grid ends AMargin above AHeight;
// AMaxColumns when none does (the toolbox then scrolls).
int32_t ToolboxColumnsToFit(const TToolRegistry& ARegistry, const std::map<std::string, std::string>& AChoices,
                            uint32_t AHiddenGroups, double AHeight, double AButtonSize, double ATop, bool ARecord,
                            int32_t AMinColumns, int32_t AMaxColumns, double AMargin);

} // namespace qm
