#pragma once
// The picture of a tileset document's tile map: every cell shows its tile, cut from the
// composite of frame 0 and turned as the cell's flags say. The picture is exactly map width x
// tile width by map height x tile height pixels; empty cells, and cells naming a tile outside
// the sheet, stay transparent.

#include <cstdint>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

// Raises ESpriteError for a document without a tileset, and for a picture beyond the export
// image limits (checked before anything is allocated).
TRgbaImage RenderTileMap(const TSpriteDocument& ADocument);
// The tile of ARect in the atlas turned by AFlags (1 flips horizontally, 2 vertically, 4
// transposes a square tile; the flips are taken in the output's coordinates), ARect's size;
// pixels outside the atlas stay transparent.
TRgbaImage ExtractMapTile(const TRgbaImage& AAtlas, const TRect& ARect, uint8_t AFlags);

} // namespace qm
