#include "views/core/UToolboxLayout.h"

#include <algorithm>
#include <cmath>

#include "tools/UToolRegistry.h"

namespace qm {

int32_t ToolboxColumns(double AWidth, double AButtonSize)
{
    return std::max(1, static_cast<int32_t>(std::trunc((AWidth + 2) / (AButtonSize + 2))));
}

int32_t ShownFlyoutMember(const TToolRegistry& ARegistry, const std::map<std::string, std::string>& AChoices,
                          const std::string& AFlyout, int32_t AFallback)
{
    const auto choice = AChoices.find(AFlyout);
    if (choice == AChoices.end()) return AFallback;
    const int32_t index = ARegistry.IndexOf(choice->second);
    if (index < 0 || ARegistry.GetEntry(index).Flyout != AFlyout) return AFallback;
    return index;
}

TToolboxGrid LayoutToolbox(const TToolRegistry& ARegistry, const std::map<std::string, std::string>& AChoices,
                           uint32_t AHiddenGroups, double AWidth, double AButtonSize, double ATop, bool ARecord)
{
    TToolboxGrid grid;
    const double b = AButtonSize;
    const int32_t columns = ToolboxColumns(AWidth, b);
    grid.Columns = columns;
    const double left = (AWidth - (columns * (b + 2) - 2)) / 2;
    double y = ATop;
    int32_t lastGroup = -1;
    int32_t count = 0;
    std::vector<std::string> placed;
    const auto line = [&] {
        grid.Lines.push_back({left + 4, y + 3, columns * (b + 2) - 10});
        y += 8;
        count = 0;
    };
    for (int32_t i = 0; i < ARegistry.GetCount(); ++i) {
        const TToolEntry entry = ARegistry.GetEntry(i);
        if (entry.Group >= 0 && entry.Group <= 31 && (AHiddenGroups & (1u << entry.Group))) continue;
        int32_t index = i;
        if (!entry.Flyout.empty()) {
            if (std::find(placed.begin(), placed.end(), entry.Flyout) != placed.end()) continue;
            placed.push_back(entry.Flyout);
            index = ShownFlyoutMember(ARegistry, AChoices, entry.Flyout, i);
        }
        const int32_t group = ARegistry.GetEntry(index).Group;
        if (lastGroup >= 0 && group != lastGroup) {
            if (count % columns != 0) y += b + 2;
            line();
        }
        lastGroup = group;
        grid.Buttons.push_back({index, left + (count % columns) * (b + 2), y, entry.Flyout});
        ++count;
        if (count % columns == 0) y += b + 2;
    }
    if (ARecord) {
        if (count % columns != 0) y += b + 2;
        line();
        grid.HasRecord = true;
        grid.RecordX = left;
        grid.RecordY = y;
    }
    return grid;
}

double ToolboxGridBottom(const TToolboxGrid& AGrid, double AButtonSize, double ATop)
{
    double bottom = ATop;
    for (const TToolboxSlot& slot : AGrid.Buttons) bottom = std::max(bottom, slot.Y + AButtonSize);
    if (AGrid.HasRecord) bottom = std::max(bottom, AGrid.RecordY + AButtonSize);
    return bottom;
}

int32_t ToolboxColumnsToFit(const TToolRegistry& ARegistry, const std::map<std::string, std::string>& AChoices,
                            uint32_t AHiddenGroups, double AHeight, double AButtonSize, double ATop, bool ARecord,
                            int32_t AMinColumns, int32_t AMaxColumns, double AMargin)
{
    const int32_t first = std::max(1, AMinColumns);
    const int32_t last = std::max(first, AMaxColumns);
    for (int32_t columns = first; columns < last; ++columns) {
        const TToolboxGrid grid = LayoutToolbox(ARegistry, AChoices, AHiddenGroups, ToolboxWidthFor(columns, AButtonSize),
                                                AButtonSize, ATop, ARecord);
        if (ToolboxGridBottom(grid, AButtonSize, ATop) + AMargin <= AHeight) return columns;
    }
    return last;
}

} // namespace qm
