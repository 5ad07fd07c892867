#pragma once
// The cut of a sheet document (spritesheet, tileset, bitmap font) into equal cells, numbered
// row by row: index = row * Columns + column. All fields zero means "not a sheet".

#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

struct TSheetLayout {
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t Spacing = 0;  // between neighbouring cells, across and down
    int32_t Margin = 0;   // between the canvas edge and the outer cells, on all four sides

    static TSheetLayout None() { return {}; }
    // Cell sizes and counts below 1 become 1; negative spacing or margin becomes 0. A layout
    // wider or taller than the largest canvas raises ESpriteError "Dimensione non valida".
    static TSheetLayout Create(int32_t ACellWidth, int32_t ACellHeight, int32_t AColumns, int32_t ARows,
                               int32_t ASpacing, int32_t AMargin);
    // As many whole cells as an AWidth x AHeight image holds, at least one each way; refused
    // like Create when even that is larger than the largest canvas.
    static TSheetLayout FitImage(int32_t AWidth, int32_t AHeight, int32_t ACellWidth, int32_t ACellHeight,
                                 int32_t ASpacing, int32_t AMargin);

    bool IsSheet() const { return CellWidth > 0 && CellHeight > 0 && Columns > 0 && Rows > 0; }
    // Sizes and counts are worked out in 64 bits; a result beyond the 32-bit range reads as
    // INT32_MAX (no canvas measures that, so such a layout never fits a document).
    int32_t Count() const;
    // The canvas size the layout needs.
    int32_t SheetWidth() const;
    int32_t SheetHeight() const;
    // Where the cell lies, also for a column or row outside the layout.
    TRect CellRect(int32_t AColumn, int32_t ARow) const;
    // The empty rectangle when the layout has no columns.
    TRect CellRect(int32_t AIndex) const;
    // The cell holding canvas pixel X, Y; false (both -1) in the margin, in a spacing gap,
    // beyond the last cell or when the layout is no sheet.
    bool CellAt(int32_t X, int32_t Y, int32_t& AColumn, int32_t& ARow) const;

    bool SameAs(const TSheetLayout& AOther) const { return *this == AOther; }
    friend bool operator==(const TSheetLayout&, const TSheetLayout&) = default;
};

} // namespace qm
