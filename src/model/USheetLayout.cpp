/*
 * Works out a sheet's sizes and cell positions in 64-bit arithmetic, clamping each result to the
 * 32-bit range. Create and FitImage clamp their inputs first (cells and counts at least 1, spacing
 * and margin at least 0), and then Checked refuses a layout whose full sheet is wider or taller
 * than TPixelBuffer::kMaxSide. CellRect and CellAt read the same grid in opposite directions: a
 * cell's left edge is margin + column × (cell width + spacing).
 */
#include "model/USheetLayout.h"

#include <algorithm>
#include <limits>

#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"

namespace qm {

namespace {

// Sizes are worked out in 64 bits; one beyond the 32-bit range reads as the largest 32-bit
// value, which no canvas measures, so such a layout never matches a document.
int32_t Saturated(int64_t AValue)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Margin on both sides, every cell, and one gap fewer than there are cells. Example: margin 1, 4
// cells of 16 and spacing 2 give 2 + 64 + 6 = 72.
int64_t SheetExtent(int32_t AMargin, int32_t ACount, int32_t ACell, int32_t ASpacing)
{
    return 2 * static_cast<int64_t>(AMargin) + static_cast<int64_t>(ACount) * ACell +
           std::max<int64_t>(0, static_cast<int64_t>(ACount) - 1) * ASpacing;
}

int32_t CellsThatFit(int32_t AExtent, int32_t ACell, int32_t ASpacing, int32_t AMargin)
{
    // Adding one spacing turns n cells with n - 1 gaps into n equal steps of cell + spacing.
    // Example: extent 72, cell 16, spacing 2 and margin 1 give room 72 and 72 / 18 = 4 cells; room
    // below one step still yields 1. FitImage's clamped inputs keep the divisor at 1 or more.
    const int64_t room = static_cast<int64_t>(AExtent) + ASpacing - 2 * static_cast<int64_t>(AMargin);
    return Saturated(std::max<int64_t>(1, room / (static_cast<int64_t>(ACell) + ASpacing)));
}

// A layout no canvas can hold is refused when it is made.
TSheetLayout Checked(const TSheetLayout& ALayout)
{
    const int64_t width = SheetExtent(ALayout.Margin, ALayout.Columns, ALayout.CellWidth, ALayout.Spacing);
    const int64_t height = SheetExtent(ALayout.Margin, ALayout.Rows, ALayout.CellHeight, ALayout.Spacing);
    if (width > TPixelBuffer::kMaxSide || height > TPixelBuffer::kMaxSide)
        throw ESpriteError(TranslateFmt("Dimensione non valida: %d x %d", width, height));
    return ALayout;
}

} // namespace

TSheetLayout TSheetLayout::Create(int32_t ACellWidth, int32_t ACellHeight, int32_t AColumns, int32_t ARows,
                                  int32_t ASpacing, int32_t AMargin)
{
    return Checked({std::max(1, ACellWidth), std::max(1, ACellHeight), std::max(1, AColumns), std::max(1, ARows),
                    std::max(0, ASpacing), std::max(0, AMargin)});
}

TSheetLayout TSheetLayout::FitImage(int32_t AWidth, int32_t AHeight, int32_t ACellWidth, int32_t ACellHeight,
                                    int32_t ASpacing, int32_t AMargin)
{
    TSheetLayout layout{std::max(1, ACellWidth), std::max(1, ACellHeight), 1, 1, std::max(0, ASpacing),
                        std::max(0, AMargin)};
    layout.Columns = CellsThatFit(AWidth, layout.CellWidth, layout.Spacing, layout.Margin);
    layout.Rows = CellsThatFit(AHeight, layout.CellHeight, layout.Spacing, layout.Margin);
    return Checked(layout);
}

int32_t TSheetLayout::Count() const
{
    // Zero for a layout that is no sheet, even when some of its fields are set.
    return IsSheet() ? Saturated(static_cast<int64_t>(Columns) * Rows) : 0;
}

int32_t TSheetLayout::SheetWidth() const { return Saturated(SheetExtent(Margin, Columns, CellWidth, Spacing)); }

int32_t TSheetLayout::SheetHeight() const { return Saturated(SheetExtent(Margin, Rows, CellHeight, Spacing)); }

TRect TSheetLayout::CellRect(int32_t AColumn, int32_t ARow) const
{
    // Example: column 2 with cell width 16, spacing 2 and margin 1 lies at 37..53.
    const int64_t left = static_cast<int64_t>(AColumn) * (static_cast<int64_t>(CellWidth) + Spacing) + Margin;
    const int64_t top = static_cast<int64_t>(ARow) * (static_cast<int64_t>(CellHeight) + Spacing) + Margin;
    return {Saturated(left), Saturated(top), Saturated(left + CellWidth), Saturated(top + CellHeight)};
}

TRect TSheetLayout::CellRect(int32_t AIndex) const
{
    // Guards the division below. An index past the last cell still maps to a rectangle: index 5
    // with 4 columns is column 1, row 1.
    if (Columns < 1) return {};
    return CellRect(AIndex % Columns, AIndex / Columns);
}

bool TSheetLayout::CellAt(int32_t X, int32_t Y, int32_t& AColumn, int32_t& ARow) const
{
    AColumn = -1;
    ARow = -1;
    const int64_t dx = static_cast<int64_t>(X) - Margin;
    const int64_t dy = static_cast<int64_t>(Y) - Margin;
    const int64_t stepX = static_cast<int64_t>(CellWidth) + Spacing;
    const int64_t stepY = static_cast<int64_t>(CellHeight) + Spacing;
    // A negative spacing written into the fields could make a step zero; no cell is found then.
    if (!IsSheet() || dx < 0 || dy < 0 || stepX <= 0 || stepY <= 0) return false;
    const int64_t column = dx / stepX;
    const int64_t row = dy / stepY;
    // A remainder of at least the cell size falls in the spacing gap. Example: margin 1, cell 16,
    // spacing 2: X = 36 gives dx 35, column 1 and remainder 17, a gap; X = 37 gives column 2,
    // which matches CellRect.
    if (column >= Columns || row >= Rows || dx % stepX >= CellWidth || dy % stepY >= CellHeight) return false;
    AColumn = static_cast<int32_t>(column);
    ARow = static_cast<int32_t>(row);
    return true;
}

} // namespace qm
