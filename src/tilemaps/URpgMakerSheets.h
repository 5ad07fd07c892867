#pragma once
// The layouts of RPG Maker tileset sheets (A1 to A5 and B to E of VX, VX Ace, MV and MZ) and
// their conversion into a tileset of our own: every autotile expanded into all of its terrain
// variants, with animation frames laid out to the right, and the terrain sets, terrains, peering
// bits and tile animations that describe them. Also the image tests of the import: blank
// blocks and art that was drawn small and enlarged. Computation on images in memory only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UTileset.h"

namespace qm {

enum class TRpgTileType { Unknown, A1, A2, A3, A4, A5, BE };
enum class TRpgAutotileKind { Floor, Wall, Waterfall };
enum class TRpgPart { Floor, Water, Decoration, Waterfall, Roof, Wall };

struct TRpgAutotile {
    TRpgAutotileKind Kind = TRpgAutotileKind::Floor;
    TRpgPart Part = TRpgPart::Floor;
    int32_t Number = 0;           // 1-based position in its sheet's list
    std::vector<TPoint> Frames;   // top-left cell of the block of each animation frame
};

// Terrain name patterns, each with one "%d" for the autotile's number.
struct TRpgNames {
    std::string Floor;
    std::string Water;
    std::string Decoration;
    std::string Waterfall;
    std::string Roof;
    std::string Wall;

    static TRpgNames Default();
};

// The patterns in the current language.
TRpgNames TranslatedRpgNames();

// Columns (X) and rows (Y) of cells; (0, 0) for Unknown.
TPoint RpgSheetSize(TRpgTileType AType);
// Width (X) and height (Y) of an autotile block, in cells.
TPoint RpgBlockSize(TRpgAutotileKind AKind);
std::vector<TRpgAutotile> RpgAutotiles(TRpgTileType AType);

// All -1 except the sides in AMask (1 Right, 2 Bottom, 4 Left, 8 Top), which hold 0.
TPeeringBits PeeringFromSides(int32_t AMask);
// 16 configurations of sides, or 47 of sides and the corners between them.
std::vector<TPeeringBits> RpgPeeringSets(bool ASidesOnly);
// The source quarter of each quarter of the tile (top-left, top-right, bottom-left,
// bottom-right), in quarters from the block's top-left corner.
std::array<TPoint, 4> AutotileQuarters(TRpgAutotileKind AKind, const TPeeringBits& ABits);
// Draws one tile of one frame into the atlas at pixel (X, Y); AOrigin is the frame's block
// origin in cells. Source pixels outside the source are skipped.
void DrawAutotileTile(const TRgbaImage& ASource, int32_t ACell, TPoint AOrigin, TRpgAutotileKind AKind,
                      const TPeeringBits& ABits, TRgbaImage& AAtlas, int32_t X, int32_t Y);

// True when no pixel of the rectangle (clipped to the image) has a non-zero alpha.
bool IsBlankRect(const TRgbaImage& AImage, const TRect& ARect);
// True when the image is made of AFactor x AFactor squares of one colour (fully transparent
// pixels all count as equal).
bool IsScaledBy(const TRgbaImage& AImage, int32_t AFactor);
// The enlargement factor of the art, 1 when none.
int32_t DetectArtScale(const TRgbaImage& AImage, int32_t ACell);
// The image reduced by an integer factor (top-left pixel of each square); a copy for 1 or less.
TRgbaImage ShrinkImage(const TRgbaImage& AImage, int32_t AFactor);

std::string RpgTerrainName(const TRpgNames& ANames, const TRpgAutotile& AAutotile);

struct TRpgTileset {
    TRgbaImage Atlas;
    std::unique_ptr<TTileset> Tileset;
};

// Raises ESpriteError "Cell %d" for an odd or too small cell and "Atlas %d x %d" for an atlas
// wider or taller than 4096 pixels.
TRpgTileset BuildRpgTileset(const TRgbaImage& AImage, TRpgTileType AType, int32_t ACell, const TRpgNames& ANames);

} // namespace qm
