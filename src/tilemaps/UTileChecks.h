#pragma once
// Checks of a tileset document: which terrain combinations of a set no tile matches exactly,
// which drawn sheet cells repeat another cell's pixels, which drawn cells belong to no terrain
// set; and the repair that gives a free cell the bits of a missing combination. All but the
// repair only read; pixels are read from the composite of frame 0, a cell's pixels beyond the
// canvas counting as transparent.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;

// At most this many combinations are checked per set.
inline constexpr int32_t kMaxCoverageCombinations = 4096;

struct TTileCombination {
    int32_t Center = -1;                  // -1 none
    TPeeringBits Bits = EmptyPeeringBits();  // -1 none, -2 any (not compared)
    friend bool operator==(const TTileCombination&, const TTileCombination&) = default;
};

struct TCoverageReport {
    int32_t Required = 0;
    std::vector<TTileCombination> Missing;  // in generation order
    bool Truncated = false;                 // the list was cut at kMaxCoverageCombinations
};

// B shows the same pixels as A, which comes first in reading order.
struct TTilePair {
    TPoint A;
    TPoint B;
    friend bool operator==(const TTilePair&, const TTilePair&) = default;
};

// The visible pixels of ARect in AImage row by row, 32 bits each, every fully transparent pixel
// as 0 and pixels outside the image counting as transparent: equal keys mean identical visible
// pixels. ADrawn tells whether any pixel has alpha; the key of an undrawn area is empty.
std::string CellPixelKey(const TRgbaImage& AImage, const TRect& ARect, bool& ADrawn);

// Every combination a set of ATerrainCount terrains needs in AMode, cut at 4096.
std::vector<TTileCombination> RequiredCombinations(TTerrainMode AMode, int32_t ATerrainCount, bool& ATruncated);
// Empty for a null tileset or an invalid set.
TCoverageReport TerrainCoverage(const TTileset* ATileset, int32_t ASet);
// Gives the tile ASet, the combination's centre and bits (-2 as -1); a tile without centre
// takes its first painted bit's terrain. Nothing else of the tile changes.
void ApplyTileCombination(TTileInfo& AInfo, int32_t ASet, const TTileCombination& ACombination);
// Every further copy of a drawn cell's pixels paired with its first occurrence, in reading
// order; empty unless the document has a sheet.
std::vector<TTilePair> DuplicateTiles(const TSpriteDocument& ADocument);
// The drawn cells without a tile info or without a valid terrain set; empty unless the
// document is a tileset.
std::vector<TPoint> TilesWithoutTerrain(const TSpriteDocument& ADocument);

} // namespace qm
