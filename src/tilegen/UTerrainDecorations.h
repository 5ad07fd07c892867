#pragma once
// The last stage of the terrain tile renderer: small pixel stamps (flowers, tufts, stones,
// cracks, ...) scattered over the inside of a tile by hashed noise, away from the border and
// from every reserved pixel. Shared by the renderer only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tilegen/UTerrainGen.h"

namespace qm {

// The renderer's working state of one tile, borrowed for the stage.
struct TTerrainTileWork {
    const TTerrainGenParams& Params;  // as adjusted by RenderTerrainTile
    const TRampTable& Ramps;
    const TStyleInfo& Style;
    const TTerrainShape& Shape;
    TPixelBuffer& Buffer;
    std::vector<uint8_t>& Reserved;  // W x H, 1 = left alone by wear, clean-up and stamps
    int32_t SeedIndex = 0;
    int32_t Variant = 0;
};

// Rows of a stamp, top first: "0".."4" paint that ramp entry, "f" and "c" the placement's two
// colours, anything else leaves the pixel.
using TStamp = std::vector<std::string_view>;

class TTerrainDecorator {
public:
    explicit TTerrainDecorator(TTerrainTileWork& AWork);

    // Every decoration of the style, in the fixed order; nothing when Decorations <= 0.
    void DecorateTerrain();
    // Up to ACount stamps, each kept with probability AProbability; ASalt separates the kinds.
    void PlaceDecoration(const TStamp& AStamp, const TMaterialRamp& ARamp, uint8_t AF, uint8_t AC,
                         double AProbability, int32_t ACount, int32_t ASalt);
    // The AWidth x ARows stamp at (X, Y) keeps two pixels from the tile's edge and its grown
    // rectangle lies deep inside, clear of reserved pixels (and of the curb).
    bool CanPlaceDecoration(int32_t X, int32_t Y, int32_t AWidth, int32_t ARows) const;
    void StampPattern(const TStamp& AStamp, int32_t X, int32_t Y, const TMaterialRamp& ARamp, uint8_t AF,
                      uint8_t AC);

private:
    double NU(int32_t A, int32_t B) const;
    bool IsReserved(int32_t X, int32_t Y) const;

    TTerrainTileWork& FWork;
    int32_t FW;
    int32_t FH;
    int32_t FSeed;
    bool FCurb;
};

} // namespace qm
