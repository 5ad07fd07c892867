#pragma once
// A tileset document made from a sample picture: the options, the analysis made once per
// sample (clean-up, regions, seamless-search cache), and the tile source that one generation
// draws every tile from: seamless textures of the sample's regions for generated borders, or
// pieces cut from the sample's own borders, with an optional second sample and blended
// full-terrain variants.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UPixelBuffer.h"
#include "tilegen/USampleClean.h"
#include "tilegen/USampleEdges.h"
#include "tilegen/USampleRegions.h"
#include "tilegen/USampleTiles.h"
#include "tilegen/USeamlessTexture.h"
#include "tilegen/UTerrainGen.h"
#include "tilegen/UTileTemplates.h"

namespace qm {

class TSpriteDocument;

// The largest tile side a sample tileset is made with.
inline constexpr int32_t kMaxSampleTileSize = 64;

enum class TSampleEdgeMode { FromSample, Generated };
enum class TSampleOutsideMode { Transparent, FromSample, Color };

struct TSampleTilesetOptions {
    TSampleCleanOptions Clean;
    TSampleKind Kind = TSampleKind::Fill;
    int32_t TileSize = 16;  // even, 8..64
    TTileTemplate Template = TTileTemplate::Blob47;  // Corners16, Sides16 or Blob47
    TSampleEdgeMode Edges = TSampleEdgeMode::Generated;
    TSampleEdgeParams Edge = TSampleEdgeParams::Default(TSampleEdgeStyle::Ground);
    TSampleOutsideMode Outside = TSampleOutsideMode::FromSample;
    TAlphaColor OutsideColor = 0xFF3A3A3A;
    int32_t Variants = 2;  // extra full-terrain tiles, 0..4
    uint32_t Seed = 1;
    std::string TerrainName;  // empty: "Terreno 1", translated

    static TSampleTilesetOptions Default() { return TSampleTilesetOptions{}; }
};

// One sample read once; a dialog generates from it many times.
class TSampleAnalysis {
public:
    // Errors of the clean-up and the region reading propagate.
    static std::unique_ptr<TSampleAnalysis> Create(const TRgbaImage& AImage, const TSampleCleanOptions& AOptions);
    ~TSampleAnalysis();

    std::unique_ptr<TCleanSample> Clean;
    std::unique_ptr<TSampleReading> Reading;
    std::unique_ptr<TSeamlessCache> Textures;

    // Fill and Wall always; the other kinds only when the reading found them.
    bool Shows(TSampleKind AKind) const;
};

bool IsEdgeSampleKind(TSampleKind AKind);
TSampleEdgeStyle EdgeStyleForKind(TSampleKind AKind);

// Everything one generation draws its tiles from; owns every buffer it holds.
class TTileSource {
public:
    int32_t Size = 0;
    TTerrainMode Mode = TTerrainMode::CornersAndSides;
    std::unique_ptr<TSamplePieces> Pieces;
    TSampleEdgeParams EdgeParams;
    std::unique_ptr<TSampleShades> Shades;
    std::unique_ptr<TPixelBuffer> Interior;
    std::unique_ptr<TPixelBuffer> Outside;
    std::unique_ptr<TPixelBuffer> Band;
    std::vector<std::unique_ptr<TPixelBuffer>> Extra;
    uint8_t OutsideColor = 0;  // painted into every transparent pixel; 0 none
    TTerrainField Field;       // displacement cache shared by the shapes of every tile

    // A new tile for the peering bits: with pieces a copy of AInterior when given, else the
    // pieces composed; otherwise painted with generated borders, filled with AInterior (null:
    // Interior).
    std::unique_ptr<TPixelBuffer> Tile(const TPeeringBits& ABits, const TPixelBuffer* AInterior);

    // The pieces' interior, else Interior; not a copy.
    const TPixelBuffer* FullInterior() const;
    std::unique_ptr<TPixelBuffer> OuterTile() const;
    bool HasOpaqueOutside() const;
    bool BuildFromTextures(const TSampleAnalysis& AAnalysis, const TPixelBuffer* ASecondPixels,
                           const TSampleTilesetOptions& AOptions, const std::vector<TAlphaColor>& AColors, std::string& AError);
    bool BuildFromPieces(const TSampleAnalysis& AAnalysis, const TPixelBuffer* ASecondPixels, const TSampleAnalysis* ASecond,
                         const TSampleTilesetOptions& AOptions, const std::vector<TAlphaColor>& AColors, std::string& AError);
};

// Adds the second sample's colours and ramps to the working palette and returns its pixels
// re-indexed. Raises ESpriteError when the colours together exceed 255.
std::unique_ptr<TPixelBuffer> MergeSecondSample(std::vector<TAlphaColor>& AColors, TColorRamps& ARamps,
                                                const TCleanSample& ASecond);
// A copy of tile A whose middle, inside four minimum-error seams, comes from tile B (same
// square size); AQuality is the share of new neighbour pairs across the seams that neither
// tile shows (lower is better).
std::unique_ptr<TPixelBuffer> BlendVariant(const TPixelBuffer& A, const TPixelBuffer& B, const std::vector<double>& ADist,
                                           double& AQuality);

// A new tileset document made from the sample (and the optional second sample), or null with a
// translated error text. Raises ESpriteError when the two samples together exceed 255 colours.
std::unique_ptr<TSpriteDocument> GenerateSampleTileset(const TSampleAnalysis& AAnalysis, const TSampleAnalysis* ASecond,
                                                       const TSampleTilesetOptions& AOptions, std::string& AError);
// Options fitted to what the analysis found, settled by trial generations.
TSampleTilesetOptions SuggestSampleOptions(const TSampleAnalysis& AAnalysis, const TSampleTilesetOptions& ABase);

// Mask helpers: set pixels are non-zero; results are new buffers.
std::unique_ptr<TPixelBuffer> UniteMasks(const TPixelBuffer& AFirst, const TPixelBuffer* ASecond);
std::unique_ptr<TPixelBuffer> KeepMasked(const TPixelBuffer& APicture, const TPixelBuffer& AMask);
// The terrain mask without the pixels whose colour lies mostly under AOther.
std::unique_ptr<TPixelBuffer> RefineTerrainMask(const TPixelBuffer& ATerrain, const TPixelBuffer& AOther,
                                                const TPixelBuffer& APicture);

} // namespace qm
