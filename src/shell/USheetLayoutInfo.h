#pragma once
// What the sheet layout dialog says about the layout being entered: the layout itself (the rows
// derived from the frame count when frames are arranged), whether it fits the largest canvas and
// the information text.

#include "model/USheetLayout.h"

#include <cstdint>
#include <string>

namespace qm {

struct TSheetLayoutFields {
    int32_t CellWidth = 1, CellHeight = 1, Columns = 1, Rows = 1, Spacing = 0, Margin = 0;
};

struct TSheetLayoutCheck {
    TSheetLayout Layout;  // never refused: measured here instead
    bool Fits = true;     // neither side of the sheet exceeds the largest canvas
    std::string Info;     // translated, one or two lines
};

// The largest side of a sheet, as of a canvas.
constexpr int32_t MaxSheetSide = 4096;

// AFrameCount >= 1 arranges that many frames: the rows become ceiling(frames / columns). Without
// frames (0) a layout that loses cells of AOld, the layout the sheet has now, adds a line about
// them: the cells past the new count in reading order, or with ATiles (the atlas of a tileset,
// whose tiles keep their column and row) the tiles outside the new columns and rows.
TSheetLayoutCheck CheckSheetLayout(const TSheetLayoutFields& AFields, int32_t AFrameCount, const TSheetLayout& AOld,
                                   bool ATiles = false);

} // namespace qm
