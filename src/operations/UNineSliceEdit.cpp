/*
 * Supplies the nine-slice preview dialog with its starting state. It picks the cell to edit from
 * the clicked cell, the cut to start from (the stored one or a default of thirds), and the frame's
 * composite inside that cell. The other two functions take the cell that NineSliceEditCell picks.
 */
#include "operations/UNineSliceEdit.h"

#include "algorithms/UCompositor.h"
#include "model/USpriteDocument.h"

namespace qm {

int32_t NineSliceEditCell(const TSpriteDocument& ADocument, int32_t AClickedCell)
{
    const TSheetLayout& sheet = ADocument.Sheet();
    if (!sheet.IsSheet()) return -1;
    // A click outside the layout falls back to cell 0 rather than failing.
    return AClickedCell >= 0 && AClickedCell < sheet.Count() ? AClickedCell : 0;
}

TNineSlice NineSliceEditStart(const TSpriteDocument& ADocument, int32_t ACell)
{
    const TNineSlices& slices = ADocument.NineSlices();
    const int32_t index = IndexOfNineSlice(slices, ACell);
    // A stored cut for the cell is returned as it is; otherwise a default is built from the cell's
    // rectangle.
    if (index >= 0) return slices[static_cast<size_t>(index)];
    return TNineSlice::Thirds(ACell, ADocument.NineSliceRect(ACell));
}

TRgbaImage NineSliceEditPicture(const TSpriteDocument& ADocument, int32_t AFrame, int32_t ACell)
{
    return RenderFrameArea(ADocument, AFrame, ADocument.NineSliceRect(ACell), -1, nullptr);
}

} // namespace qm
