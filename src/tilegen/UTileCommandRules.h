#pragma once
// What the tile generation commands of the window propose before their dialogs open.

#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

// The copy's source: the current tile, or the first cell when no tile is current.
TPoint TransformedCopySource(TPoint ACurrentTile);
// The copy's target: the first free cell (TTileCellUses::IsFree) from the next column of the
// source's row on, wrapping to column 0 after the last, then the following rows in reading order,
// wrapping to row 0. Without a free cell the first in that order that is no later frame of an
// animated tile (writing there asks first), and without one of those the source itself.
TPoint TransformedCopyTarget(const TSpriteDocument& ADocument, TPoint ASource);

} // namespace qm
