#pragma once
// The picture of a tileset document's tile map: every cell shows its tile, cut from the
// composite of frame 0 and turned as the cell's flags say. The picture is exactly map width x
// tile width by map height x tile height pixels; empty cells, and cells naming a tile outside
// the sheet, stay transparent.

#include <cstdint>
#include <functional>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "export/UExportFiles.h"
#include "model/UCoreTypes.h"
#include "model/UTileMap.h"

namespace qm {

class TSpriteDocument;

// What the map's picture needs of a document, copied, so it can be drawn on another thread
// while the document changes: the composite of frame 0, the sheet's cells and the map.
struct TTileMapSource {
    TRgbaImage Atlas;
    int32_t TileWidth = 0;
    int32_t TileHeight = 0;
    std::vector<TRect> Cells;  // sheet cell (column, row) at column + row * Columns
    int32_t Columns = 0;
    int32_t Rows = 0;
    TTileMap Map{1, 1};
    // The map cells that show a later frame of an animated tile (HiddenFrameMapCells): the
    // picture draws them, an export refuses them.
    THiddenFrameCells HiddenFrameCells;
};
// Raises ESpriteError for a document without a tileset, and for a picture beyond the export
// image limits (checked before anything is copied).
TTileMapSource CaptureTileMap(const TSpriteDocument& ADocument);

// Called with the rows of map cells drawn so far and the map's height.
using TMapRowsDone = std::function<void(int32_t ADone, int32_t ATotal)>;

// Raises ESpriteError for a document without a tileset, and for a picture beyond the export
// image limits (checked before anything is allocated).
TRgbaImage RenderTileMap(const TSpriteDocument& ADocument);
TRgbaImage RenderTileMap(const TTileMapSource& ASource, const TMapRowsDone& AProgress = {});
// The tile of ARect in the atlas turned by AFlags (1 flips horizontally, 2 vertically, 4
// transposes a square tile; the flips are taken in the output's coordinates), ARect's size;
// pixels outside the atlas stay transparent.
TRgbaImage ExtractMapTile(const TRgbaImage& AAtlas, const TRect& ARect, uint8_t AFlags);

} // namespace qm
