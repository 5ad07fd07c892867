/*
 * Turns a PNG sheet into an animation document by cutting it into equal cells, and fits an
 * imported picture's canvas to a whole grid of cells. The two slice builders work out the cell
 * size from a count of columns and rows, with or without spacing and margin. ImportSheetFrames
 * walks the sheet row by row, crops each cell, drops empty cells when asked, caps the cell count
 * and hands the cells to DocumentFromFrames. LayOutImportedSheet sizes a document's canvas to the
 * layout fitted to it and records that layout as its sheet.
 */
#include "files/USheetImport.h"

#include <algorithm>
#include <vector>

#include "algorithms/UPngReader.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

TSheetSlice SheetSliceFromCount(int32_t AWidth, int32_t AHeight, int32_t AColumns, int32_t ARows)
{
    // Checked first so that the divisions below never divide by zero.
    if (AColumns < 1 || ARows < 1) throw ESpriteError(Translate("Righe e colonne devono essere almeno 1"));
    TSheetSlice slice;
    slice.CellWidth = AWidth / AColumns;
    slice.CellHeight = AHeight / ARows;
    return slice;
}

TSheetSlice SheetSliceForGrid(int32_t AWidth, int32_t AHeight, int32_t AColumns, int32_t ARows, int32_t ASpacing,
                              int32_t AMargin, bool ASkipEmpty)
{
    TSheetSlice slice = SheetSliceFromCount(AWidth, AHeight, AColumns, ARows);
    slice.Spacing = ASpacing;
    slice.Margin = AMargin;
    slice.SkipEmpty = ASkipEmpty;
    // Replaces the plain division made by SheetSliceFromCount. For example, 100 pixels wide with 3
    // columns, spacing 2 and margin 4 gives (100 - 8 - 4) / 3 = 29. A result of zero or less is
    // not refused here; ImportSheetFrames rejects it.
    slice.CellWidth = (AWidth - 2 * AMargin - (AColumns - 1) * ASpacing) / AColumns;
    slice.CellHeight = (AHeight - 2 * AMargin - (ARows - 1) * ASpacing) / ARows;
    return slice;
}

std::unique_ptr<TSpriteDocument> ImportSheetFrames(const std::string& AFileName, const TSheetSlice& ASlice,
                                                   TImageImportMode AMode, const TPalette& APalette)
{
    if (ASlice.CellWidth < 1 || ASlice.CellHeight < 1)
        throw ESpriteError(Translate("La cella deve essere di almeno 1 × 1 pixel"));
    const TRgbaImage sheet = LoadPngFile(AFileName);
    // The values are 64-bit so that x + cellWidth cannot overflow. A negative margin or spacing
    // counts as 0 here, though the slice keeps it. A 100-wide sheet with margin 4, cell 29 and
    // spacing 2 takes x = 4, 35 and 66 (66 + 29 = 95 <= 96), then stops at 97.
    const int64_t margin = std::max(0, ASlice.Margin), spacing = std::max(0, ASlice.Spacing);
    const int64_t cellWidth = ASlice.CellWidth, cellHeight = ASlice.CellHeight;
    std::vector<TRgbaImage> cells;
    for (int64_t y = margin; y + cellHeight <= sheet.Height - margin; y += cellHeight + spacing)
        for (int64_t x = margin; x + cellWidth <= sheet.Width - margin; x += cellWidth + spacing) {
            TRgbaImage cell = CropImage(sheet, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                        ASlice.CellWidth, ASlice.CellHeight);
            if (ASlice.SkipEmpty && IsImageEmpty(cell)) continue;
            // Refused as soon as the frames would not fit a document, before more is cut.
            if (cells.size() >= static_cast<size_t>(kMaxImportFrames))
                throw ESpriteError(TranslateFmt("Troppe celle: un documento ha al massimo %d frame", kMaxImportFrames));
            cells.push_back(std::move(cell));
        }
    // Also reached when every cell was empty and SkipEmpty dropped them all.
    if (cells.empty()) throw ESpriteError(Translate("Il foglio non contiene celle di quella dimensione"));
    return DocumentFromFrames(cells, AMode, APalette, BaseFileName(AFileName));
}

TSheetLayout LayOutImportedSheet(TSpriteDocument& ADocument, const TSheetSlice& ASlice)
{
    const TSheetLayout layout = TSheetLayout::FitImage(ADocument.Width(), ADocument.Height(), ASlice.CellWidth,
                                                       ASlice.CellHeight, ASlice.Spacing, ASlice.Margin);
    // The canvas is resized only when the fitted sheet size differs. It is anchored top-left, so
    // cells keep their positions and only the right and bottom are cut or padded.
    if (layout.SheetWidth() != ADocument.Width() || layout.SheetHeight() != ADocument.Height())
        ADocument.Resize(layout.SheetWidth(), layout.SheetHeight(), TCanvasAnchor::TopLeft);
    ADocument.SetSheet(layout);
    return layout;
}

} // namespace qm
