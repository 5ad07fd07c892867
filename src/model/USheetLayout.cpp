#include "model/USheetLayout.h"

#include <algorithm>

namespace qm {

namespace {

int32_t SheetExtent(int32_t AMargin, int32_t ACount, int32_t ACell, int32_t ASpacing)
{
    return 2 * AMargin + ACount * ACell + std::max(0, ACount - 1) * ASpacing;
}

int32_t CellsThatFit(int32_t AExtent, int32_t ACell, int32_t ASpacing, int32_t AMargin)
{
    const int64_t room = static_cast<int64_t>(AExtent) + ASpacing - 2 * static_cast<int64_t>(AMargin);
    return static_cast<int32_t>(std::max<int64_t>(1, room / (static_cast<int64_t>(ACell) + ASpacing)));
}

} // namespace

TSheetLayout TSheetLayout::Create(int32_t ACellWidth, int32_t ACellHeight, int32_t AColumns, int32_t ARows,
                                  int32_t ASpacing, int32_t AMargin)
{
    return {std::max(1, ACellWidth), std::max(1, ACellHeight), std::max(1, AColumns),
            std::max(1, ARows),      std::max(0, ASpacing),    std::max(0, AMargin)};
}

TSheetLayout TSheetLayout::FitImage(int32_t AWidth, int32_t AHeight, int32_t ACellWidth, int32_t ACellHeight,
                                    int32_t ASpacing, int32_t AMargin)
{
    TSheetLayout layout = Create(ACellWidth, ACellHeight, 1, 1, ASpacing, AMargin);
    layout.Columns = CellsThatFit(AWidth, layout.CellWidth, layout.Spacing, layout.Margin);
    layout.Rows = CellsThatFit(AHeight, layout.CellHeight, layout.Spacing, layout.Margin);
    return layout;
}

int32_t TSheetLayout::SheetWidth() const { return SheetExtent(Margin, Columns, CellWidth, Spacing); }

int32_t TSheetLayout::SheetHeight() const { return SheetExtent(Margin, Rows, CellHeight, Spacing); }

TRect TSheetLayout::CellRect(int32_t AColumn, int32_t ARow) const
{
    const int32_t left = AColumn * (CellWidth + Spacing) + Margin;
    const int32_t top = ARow * (CellHeight + Spacing) + Margin;
    return {left, top, left + CellWidth, top + CellHeight};
}

TRect TSheetLayout::CellRect(int32_t AIndex) const
{
    if (Columns < 1) return {};
    return CellRect(AIndex % Columns, AIndex / Columns);
}

bool TSheetLayout::CellAt(int32_t X, int32_t Y, int32_t& AColumn, int32_t& ARow) const
{
    AColumn = -1;
    ARow = -1;
    const int32_t dx = X - Margin;
    const int32_t dy = Y - Margin;
    const int32_t stepX = CellWidth + Spacing;
    const int32_t stepY = CellHeight + Spacing;
    // A negative spacing written into the fields could make a step zero; no cell is found then.
    if (!IsSheet() || dx < 0 || dy < 0 || stepX <= 0 || stepY <= 0) return false;
    const int32_t column = dx / stepX;
    const int32_t row = dy / stepY;
    if (column >= Columns || row >= Rows || dx % stepX >= CellWidth || dy % stepY >= CellHeight) return false;
    AColumn = column;
    ARow = row;
    return true;
}

} // namespace qm
