#pragma once
// The fixed terrain layouts of a tileset sheet: how many columns and rows a terrain needs and
// which peering bits each cell carries. Complete sheets (Corners16, Sides16, Blob47) and the
// one-row strips of basic pieces that the tile generator turns into complete sheets. Pure
// functions, no state.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UTileset.h"

namespace qm {

enum class TTileTemplate { Empty, Corners16, Sides16, Blob47, PiecesBlob, PiecesCorners, PiecesSides };

// Masks describing a template tile. Sides: 1 Right, 2 Bottom, 4 Left, 8 Top. Corners:
// 1 BottomRight, 2 BottomLeft, 4 TopLeft, 8 TopRight.
namespace SidesMask {
inline constexpr int32_t Right = 1, Bottom = 2, Left = 4, Top = 8;
}
namespace CornersMask {
inline constexpr int32_t BottomRight = 1, BottomLeft = 2, TopLeft = 4, TopRight = 8;
}

// Columns and rows of the template's atlas; Empty (and any value outside the enumeration) 0 x 0.
void TemplateAtlasSize(TTileTemplate ATemplate, int32_t& AColumns, int32_t& ARows);
TTerrainMode TemplateTerrainMode(TTileTemplate ATemplate);
// Terrain 0 on every bit whose mask bit is set, -1 on the others.
TPeeringBits TemplateBits(int32_t ASidesMask, int32_t ACornersMask);
// A new tileset with one terrain set (the template's mode) holding one terrain named
// ATerrainName in colour slot 0, and one tile info per template tile carrying set 0, terrain 0
// and the tile's peering bits.
std::unique_ptr<TTileset> BuildTemplateTileset(TTileTemplate ATemplate, const std::string& ATerrainName);

} // namespace qm
