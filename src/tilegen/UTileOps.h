#pragma once
// Undoable operations on several tiles of a tileset document at once: listing the drawn
// tiles, generating a terrain set's missing tiles from drawn pieces, copying a tile turned or
// mirrored, and collision polygons from the opaque pixels. Each operation is one step in the
// document's history (none when there is nothing to do); refusals raise ESpriteError before
// anything changes.

#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"
#include "tilegen/UTileTransforms.h"

namespace qm {

class THistory;
class TSpriteDocument;

class TTileOps {
public:
    // Both are borrowed and must outlive the object.
    TTileOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory) {}

    // The cells, row by row, that hold pixels and are not a later frame of an animated tile.
    std::vector<TPoint> DrawnTiles() const;
    // No tile info, not a later animation frame, blank, shown by no test-map cell (TTileCellUses).
    bool CellIsFree(int32_t AColumn, int32_t ARow) const;
    // Writes the tiles that terrain set ASet lacks (and with AReplace rewrites those already
    // drawn, never a piece), growing the sheet by whole rows when free cells run out. Returns
    // the number of tiles written.
    int32_t GenerateTiles(int32_t ASet, bool AReplace);
    // AFrom and ATo may be the same cell: the tile is then turned in place.
    void CopyTransformed(TPoint AFrom, TPoint ATo, TTileTransform ATransform);
    // Replaces the polygons of physics layer ALayer of each listed cell by the outlines of its
    // opaque pixels; the other layers' polygons stay.
    void CollisionsFromAlpha(const std::vector<TPoint>& ATiles, int32_t ALayer);

private:
    TSpriteDocument& FDocument;
    THistory& FHistory;
};

} // namespace qm
