#pragma once
// What the new-document dialog proposes, without the widgets: the document type, its size, the
// sheet grid, the tile template and the font's characters, with the defaults each type brings
// and the sheet the choices make.

#include <cstdint>
#include <string>
#include <vector>

#include "model/USheetLayout.h"

namespace qm {

// The ordinal is the index of the type button.
enum class TNewDocumentType { Static, Animation, Sheet, Tileset, Font };

struct TNewDocumentSetup {
    TNewDocumentType Type = TNewDocumentType::Static;
    int32_t Width = 32;  // canvas, or one cell of the sheet-based types
    int32_t Height = 32;
    int32_t Columns = 8;
    int32_t Rows = 4;
    int32_t Spacing = 0;
    int32_t Margin = 0;
    int32_t Template = 3;  // a TTileTemplate ordinal, "Blob 47"
    int32_t Baseline = 6;
    int32_t Charset = 0;  // 0 printable ASCII, 1 with accented letters, 2 the characters of CustomChars
    std::string CustomChars;
};

constexpr int32_t kNewDocumentMaxSheetSide = 4096;

bool IsSheetDocumentType(TNewDocumentType AType);
// Switches to AType: a tileset started from the untouched 32 x 32 becomes 16 x 16, a font
// 8 x 8 with 16 columns and baseline 6; any other size stays.
void ApplyNewDocumentTypeDefaults(TNewDocumentSetup& ASetup, TNewDocumentType AType);
// The grid follows the type: a font takes as many rows as its characters need, a tileset the
// template's atlas (the user's grid for the empty template). Answers whether the columns and
// the rows may be edited.
void FollowNewDocumentGrid(TNewDocumentSetup& ASetup, bool& AColumnsEditable, bool& ARowsEditable);
// The characters of the font: the character set clamped to 0..2.
std::vector<int32_t> NewDocumentCodePoints(const TNewDocumentSetup& ASetup);
// The sheet of the cells (never refused; may be larger than a canvas).
TSheetLayout NewDocumentLayout(const TNewDocumentSetup& ASetup);
// The canvas size: the sheet's for the sheet-based types.
int32_t NewDocumentWidth(const TNewDocumentSetup& ASetup);
int32_t NewDocumentHeight(const TNewDocumentSetup& ASetup);
// The baseline rounded into 0..height.
int32_t NewDocumentBaseline(const TNewDocumentSetup& ASetup);
// The translated one-line summary of the sheet; empty for the other types.
std::string NewDocumentSummary(const TNewDocumentSetup& ASetup);
// False for a sheet over the largest canvas and for a font without characters.
bool NewDocumentCanCreate(const TNewDocumentSetup& ASetup);

} // namespace qm
