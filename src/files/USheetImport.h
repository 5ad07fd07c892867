#pragma once
// A PNG spritesheet cut into equal cells, row by row, as the frames of a new animation.

#include <cstdint>
#include <memory>
#include <string>

#include "files/UImageImport.h"
#include "model/USheetLayout.h"

namespace qm {

struct TSheetSlice {
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    int32_t Spacing = 0;  // pixels between cells
    int32_t Margin = 0;   // pixels around the whole grid
    bool SkipEmpty = false;  // leave out cells in which no pixel has alpha 128 or more
};

// Cells of AWidth div AColumns x AHeight div ARows, no spacing or margin; a count below 1
// raises ESpriteError.
TSheetSlice SheetSliceFromCount(int32_t AWidth, int32_t AHeight, int32_t AColumns, int32_t ARows);

// A grid of AColumns x ARows cells that fits inside the margins of a picture of AWidth x
// AHeight: the cell size is what is left after the margins and the spacing, divided evenly.
TSheetSlice SheetSliceForGrid(int32_t AWidth, int32_t AHeight, int32_t AColumns, int32_t ARows, int32_t ASpacing,
                              int32_t AMargin, bool ASkipEmpty);

// Partial cells at the right and bottom edges are never taken.
std::unique_ptr<TSpriteDocument> ImportSheetFrames(const std::string& AFileName, const TSheetSlice& ASlice,
                                                   TImageImportMode AMode, const TPalette& APalette);

// Makes a picture just imported a sheet of the slice's cells: as many whole cells as it holds
// (at least one each way), the canvas cut or extended at the right and bottom to the sheet's
// size. Returns the layout; ESpriteError when even one cell each way exceeds the largest canvas.
TSheetLayout LayOutImportedSheet(TSpriteDocument& ADocument, const TSheetSlice& ASlice);

} // namespace qm
