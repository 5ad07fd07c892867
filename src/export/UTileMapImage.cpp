/*
 * Hands exporters the tile-map renderer's picture of a whole document.
 */
#include "export/UTileMapImage.h"

#include "export/UTileMapRender.h"

namespace qm {

TRgbaImage RenderTileMapImage(const TSpriteDocument& ADocument) { return RenderTileMap(ADocument); }

} // namespace qm
