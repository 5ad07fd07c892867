#pragma once
// What the tile generation commands of the window propose before their dialogs open.

#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

// The copy's source: the current tile, or the first cell when no tile is current.
TPoint TransformedCopySource(TPoint ACurrentTile);
// The copy's target: the next column of the source's row, wrapping to column 0 after the last.
TPoint TransformedCopyTarget(TPoint ASource, int32_t AColumns);

} // namespace qm
