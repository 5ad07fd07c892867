#pragma once
// The picture of a tileset document's tile map, as the map image export needs it: every cell's
// atlas tile cut from frame 0, turned as its flags say, at (column x tile width, row x tile
// height); empty cells and cells naming a tile outside the sheet stay transparent.
//
// Kept apart so the tile-map renderer of the map editor can take its place once it exists:
// the result is exactly map width x cell width by map height x cell height pixels.

#include "algorithms/URgbaImage.h"

namespace qm {

class TSpriteDocument;

// ADocument must carry a tileset and a sheet layout. A picture beyond the export limits
// (CheckExportImageSize) raises ESpriteError before anything is allocated.
TRgbaImage RenderTileMapImage(const TSpriteDocument& ADocument);

} // namespace qm
