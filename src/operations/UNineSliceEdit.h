#pragma once
// Editing one nine-slice in the preview dialog, without its widgets: which cell the dialog
// edits, the cut it starts from and the picture it shows.

#include <cstdint>

#include "algorithms/URgbaImage.h"
#include "model/UNineSlice.h"

namespace qm {

class TSpriteDocument;

// -1 (the whole canvas) for a document that is no sheet; else AClickedCell when it names a
// cell of the layout, otherwise cell 0.
int32_t NineSliceEditCell(const TSpriteDocument& ADocument, int32_t AClickedCell);
// The cell's stored cut, or a third of the cell's width and height on each side when it has none.
TNineSlice NineSliceEditStart(const TSpriteDocument& ADocument, int32_t ACell);
// The frame's composite inside the cell's rectangle.
TRgbaImage NineSliceEditPicture(const TSpriteDocument& ADocument, int32_t AFrame, int32_t ACell);

} // namespace qm
