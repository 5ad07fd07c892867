#pragma once
// The picture of a tileset document's tile map for the exporters (map PNG, Tiled, LDtk): the
// tile-map renderer's picture, exactly map width x cell width by map height x cell height.

#include "algorithms/URgbaImage.h"

namespace qm {

class TSpriteDocument;

// ADocument must carry a tileset. A picture beyond the export limits (CheckExportImageSize)
// raises ESpriteError before anything is allocated.
TRgbaImage RenderTileMapImage(const TSpriteDocument& ADocument);

} // namespace qm
