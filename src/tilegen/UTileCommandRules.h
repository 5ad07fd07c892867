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
// wrapping to row 0. Without a free cell the source itself: the tile turned in place, which
// drops nothing (an animated tile keeps its frames), so the proposal never needs a question.
TPoint TransformedCopyTarget(const TSpriteDocument& ADocument, TPoint ASource);

} // namespace qm
