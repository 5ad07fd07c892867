#pragma once
// Terrain tiles assembled from pieces cut out of a sample's own borders: a tileable strip
// along each side of the terrain, outer corners from an island, inner corners from a hole, a
// seamless interior and outside tile; any template tile is then composed from four quadrant
// pieces chosen by its peering bits. Tiles are square with an even side of at least 8.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/UPixelBuffer.h"
#include "model/UTileset.h"

namespace qm {

class TSeamlessCache;

// One prepared sample; the buffers are borrowed. Valid when Pixels and Terrain are set.
struct TPieceSample {
    const TPixelBuffer* Pixels = nullptr;   // palette indices, 0 where a pixel counts as empty
    const TPixelBuffer* Terrain = nullptr;  // non-zero where the terrain is
    const TPixelBuffer* Core = nullptr;     // the terrain without its transition band, or null
    const TPixelBuffer* Outside = nullptr;  // the region whose texture becomes the outside tile, or null

    bool Valid() const { return Pixels && Terrain; }
};

// The top border of a terrain mask, seen from above.
struct TTopEdge {
    bool Valid = false;           // at least 3 columns show the transition
    int32_t Row = 0;              // the median transition row
    std::vector<int32_t> Rows;    // per column: the first row below the transition, -1 for none
    std::vector<bool> Straight;   // per column: known and within 1 of Row
};

class TSamplePieces {
public:
    int32_t Size = 0;   // tile side, even, at least 8
    int32_t Half = 0;
    int32_t Inset = 0;  // outside pixels between a tile edge and the terrain border, 1..Half - 1
    std::unique_ptr<TPixelBuffer> Interior;  // Size x Size, seamless
    std::unique_ptr<TPixelBuffer> Outside;   // Size x Size, seamless or blank
    // By side: 0 top, 1 right, 2 bottom, 3 left. Top and bottom are Size x Half, left and
    // right Half x Size.
    std::array<std::unique_ptr<TPixelBuffer>, 4> Strips;
    // By corner: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; Half x Half or null.
    std::array<std::unique_ptr<TPixelBuffer>, 4> OuterCorners;
    std::array<std::unique_ptr<TPixelBuffer>, 4> InnerCorners;

    // A new Size x Size tile for the peering bits (a neighbour is present where its bit holds a
    // terrain, >= 0).
    std::unique_ptr<TPixelBuffer> ComposeTile(TTerrainMode AMode, const TPeeringBits& ABits) const;
    // Melts the inner part of each strip into Interior; ADist is a ColorDistanceTable.
    void BlendStrips(const std::vector<double>& ADist);
};

// Null with a translated AError when the side is not even and at least 8, no sample is valid,
// a side of the terrain yields no strip, or the terrain holds no full tile. AInset 0 chooses
// the inset from the samples.
std::unique_ptr<TSamplePieces> CutSamplePieces(const TPieceSample& AIsland, const TPieceSample& AHole,
                                               const std::vector<TAlphaColor>& AColors, int32_t ASide, int32_t AInset,
                                               std::string& AError, TSeamlessCache* ACache);

// Helpers shared with the tile sources.
// A copy turned clockwise by AQuarters mod 4 quarter turns (negative turns go back).
std::unique_ptr<TPixelBuffer> RotateQuarters(const TPixelBuffer& ABuffer, int32_t AQuarters);
// Copy of ARect; pixels outside the source are 0.
std::unique_ptr<TPixelBuffer> CropBuffer(const TPixelBuffer& ABuffer, const TRect& ARect);
// ATimes rounds: a pixel stays 1 when it and its four neighbours are set (beyond the edge unset).
std::unique_ptr<TPixelBuffer> ErodeMask(const TPixelBuffer& AMask, int32_t ATimes);
TTopEdge FindTopEdge(const TPixelBuffer& AMask, bool AAbove, bool ABelow);

} // namespace qm
