#pragma once
// The working palette of one tileset-from-a-sample generation and the settings of the borders
// it paints: the sample's colours grouped in ramps, giving lighter and darker shades of any
// colour and growing new shades in Oklab when a ramp runs out; and the horizontally tileable
// top band of a platform sample.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"
#include "model/UTileset.h"
#include "tilegen/USamplePalette.h"

namespace qm {

struct TTerrainField;

enum class TSampleEdgeStyle { Ground, Wall, Platform };

struct TSampleEdgeParams {
    TSampleEdgeStyle Style = TSampleEdgeStyle::Ground;
    int32_t Extent = 0;          // 20..90 percent: how far a missing neighbour's border reaches in
    int32_t Roughness = 0;       // 0..100 percent
    int32_t Roundness = 0;       // 0..100 percent
    int32_t Outline = 0;         // 0..2 pixels
    TAlphaColor OutlineColor = 0;  // 0: one shade darker than the fill's darkest colour
    int32_t Bevel = 0;           // 0..2 pixels
    bool Sunken = false;
    TLightDirection Light = TLightDirection::NorthWest;
    int32_t Shadow = 0;          // 0..3 pixels
    int32_t Fringe = 0;          // 0..100 percent
    int32_t Wear = 0;            // 0..100 percent
    int32_t Cap = 0;             // 0..4 rows (walls)
    int32_t Plinth = 0;          // 0..3 rows (walls)
    uint32_t Seed = 1;

    static TSampleEdgeParams Default(TSampleEdgeStyle AStyle);
    // Pixels inside the border that the effects need.
    int32_t Reach(int32_t ABandRows) const;
    // A copy clamped to the ranges and reduced until its reach fits a tile of side ASize.
    TSampleEdgeParams Normalized(int32_t ASize) const;
};

// The palette of one generation: both lists only grow, so a remembered shift stays valid.
class TSampleShades {
public:
    TSampleShades(std::vector<TAlphaColor> AColors, TColorRamps ARamps);

    std::vector<TAlphaColor> Colors;  // index i (1..255) shows Colors[i - 1]; never above 255
    TColorRamps Ramps;

    // The 1-based index of the colour (made opaque), added with a ramp of its own when new;
    // the nearest colour once 255 are held.
    uint8_t Add(TAlphaColor AColor);
    // The shade ADelta steps lighter (positive) or darker along the index's ramp, growing the
    // ramp in Oklab as needed. 0 and unknown indices come back unchanged.
    uint8_t Shift(uint8_t AIndex, int32_t ADelta);
    // The index of lowest Oklab lightness among the buffer's pixels (first met on ties); 0 when
    // no pixel shows a palette colour.
    uint8_t Darkest(const TPixelBuffer& ABuffer) const;

private:
    // First ramp holding AIndex, or -1; APosition is its place there.
    int32_t Locate(uint8_t AIndex, int32_t& APosition) const;
    uint8_t Nearest(TAlphaColor AColor) const;

    std::unordered_map<int32_t, uint8_t> FMemo;
};

// Rows of a platform's top band for a tile of side ASize.
int32_t PlatformBandRows(TTerrainMode AMode, int32_t ASize, int32_t AExtent, int32_t AReach);
// One tile of side ASize in palette indices: the terrain shape of the peering bits filled with
// AFill (null: transparent), AOutside outside it (null: transparent), with the borders of the
// parameters' style. AShades gains the shades the borders need; AField is the displacement
// cache the shapes of one generation share.
std::unique_ptr<TPixelBuffer> RenderEdgeTile(const TPixelBuffer* AFill, const TPixelBuffer* AOutside, const TPixelBuffer* ABand,
                                             TSampleShades& AShades, const TSampleEdgeParams& AParams, TTerrainMode AMode,
                                             const TPeeringBits& ABits, int32_t ASize, TTerrainField& AField);
// A band AWidth wide and up to ARows tall cut from the top of the sample within the mask (null:
// everywhere), its left edge continuing its right edge; null when the sample is narrower than
// AWidth or no rows are available.
std::unique_ptr<TPixelBuffer> TileableBand(const TPixelBuffer& APixels, const TPixelBuffer* AMask, int32_t ARows,
                                           int32_t AWidth, const std::vector<TAlphaColor>& AColors);

} // namespace qm
