/*
 * Builds what the sheet layout dialog shows from the entered fields. It works out the layout,
 * recomputing the rows from the frame count when one is given. It checks both sides against
 * MaxSheetSide and writes a translated information line. When a sheet's existing layout would lose
 * cells or tiles, it adds a warning line.
 */
#include "shell/USheetLayoutInfo.h"

#include "model/ULocalization.h"
#include "model/UPlural.h"

#include <algorithm>

namespace qm {

TSheetLayoutCheck CheckSheetLayout(const TSheetLayoutFields& AFields, int32_t AFrameCount, const TSheetLayout& AOld,
                                   bool ATiles)
{
    int32_t rows = AFields.Rows;
    if (AFrameCount >= 1) {
        const int32_t columns = std::max(1, AFields.Columns);
        // Ceiling division: 10 frames over 4 columns gives (10 + 3) / 4 = 3 rows. Columns are
        // clamped to at least 1 here only, so a 0 in the field cannot divide by zero.
        rows = (AFrameCount + columns - 1) / columns;
    }
    TSheetLayoutCheck result;
    result.Layout = TSheetLayout::Unchecked(AFields.CellWidth, AFields.CellHeight, AFields.Columns, rows,
                                            AFields.Spacing, AFields.Margin);
    const int32_t width = result.Layout.SheetWidth(), height = result.Layout.SheetHeight();
    result.Fits = width <= MaxSheetSide && height <= MaxSheetSide;
    // An oversized sheet returns at once with only the size message, skipping the cell count and
    // any loss line.
    if (!result.Fits) {
        result.Info = TranslateFmt("Foglio di %d × %d px: troppo grande (massimo %d)", width, height, MaxSheetSide);
        return result;
    }
    const int32_t count = result.Layout.Count();
    result.Info = ATiles ? TranslatePlural("Atlante di %d × %d px · %d tile", "Atlante di %d × %d px · %d tile", count, width,
                                           height, count)
                         : TranslatePlural("Foglio di %d × %d px · %d cella", "Foglio di %d × %d px · %d celle", count,
                                           width, height, count);
    // Arranging frames lays out a fresh sheet, so nothing is compared against AOld and no loss
    // line is added.
    if (AFrameCount >= 1) return result;
    // A tileset keeps each tile in its column and row, so what goes is what lies outside the
    // new grid; other sheets keep their cells in reading order, so what goes is the end.
    if (ATiles) {
        if (result.Layout.Columns < AOld.Columns || result.Layout.Rows < AOld.Rows)
            result.Info += "\n" + TranslateFmt("Le tile fuori dalle %d × %d celle in alto a sinistra si perdono",
                                               result.Layout.Columns, result.Layout.Rows);
    } else if (count < AOld.Count()) {
        result.Info += "\n" + TranslateFmt("Le celle oltre la %d si perdono", count);
    }
    return result;
}

} // namespace qm
