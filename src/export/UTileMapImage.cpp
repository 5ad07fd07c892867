#include "export/UTileMapImage.h"

#include "tilemaps/UTileMapRender.h"

namespace qm {

TRgbaImage RenderTileMapImage(const TSpriteDocument& ADocument) { return RenderTileMap(ADocument); }

} // namespace qm
