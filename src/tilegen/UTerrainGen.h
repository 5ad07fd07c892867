#pragma once
// Procedural terrain tiles: the settings of one generated terrain with their per-style
// defaults, the plan of cells to paint, the colour ramps and atmosphere colours, the
// inside/outside mask of a tile and the tile renderer. Pure functions of their arguments: the
// same settings always give the same tiles, so a preview equals the final generation.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/UTerrainMaterials.h"
#include "model/UTileset.h"
#include "tilegen/UTileTemplates.h"

namespace qm {

class TPalette;
class TPixelBuffer;

// Whether the part of a tile outside the terrain stays transparent or is painted with the
// outside material.
enum class TTerrainOutside { Transparent, Fill };

// Palette variants added after a generation.
enum class TTerrainAtmosphere { Autumn, Night, Horror };

struct TTerrainAtmospheres {
    uint8_t Bits = 0;

    TTerrainAtmospheres() = default;
    TTerrainAtmospheres(std::initializer_list<TTerrainAtmosphere> AItems)
    {
        for (TTerrainAtmosphere a : AItems) Include(a);
    }
    void Include(TTerrainAtmosphere A) { Bits = static_cast<uint8_t>(Bits | (1u << static_cast<unsigned>(A))); }
    bool Contains(TTerrainAtmosphere A) const { return (Bits >> static_cast<unsigned>(A)) & 1u; }
    bool IsEmpty() const { return Bits == 0; }
    friend bool operator==(const TTerrainAtmospheres&, const TTerrainAtmospheres&) = default;
};

// The speckle of the Simple style.
struct TSimpleNoise {
    bool Enabled = false;
    TAlphaColor Color = 0;
    int32_t Frequency = 0;  // lattice cells across the tile, clamped to 1..12 where used
    int32_t Amount = 0;     // coverage in percent: 0 or less none, above 99 everywhere
    friend bool operator==(const TSimpleNoise&, const TSimpleNoise&) = default;
};

struct TTerrainGenParams {
    TTerrainStyle Style = TTerrainStyle::Arid;
    TAlphaColor BaseColor = 0;
    int32_t Contrast = 50;     // 0..100, spread of the shade ramps
    int32_t Density = 50;      // 0..100, strength of the material texture
    int32_t Decorations = 0;   // percent of decoration coverage; 0 or less none
    int32_t Roughness = 0;     // 0..100, border displacement by noise
    int32_t Roundness = 0;     // 0..100, border rounding
    int32_t Extent = 50;       // used within 10..95: how far the terrain reaches from the centre
    int32_t CurbWidth = 0;     // pixels; 0 or less is automatic
    bool PavingCurb = false;   // a style with an optional curb gets one
    TLightDirection Light = TLightDirection::NorthWest;
    uint32_t Seed = 1;
    int32_t Variants = 0;          // used within 0..8: extra variants of the full tile
    int32_t Wear = 0;              // used within 0..100
    int32_t Frames = 1;            // animation frames of an animated material, used within 1..8
    int32_t FrameDuration = 250;   // milliseconds, used within 50..2000
    TTerrainAtmospheres Atmospheres;
    TTerrainOutside Outside = TTerrainOutside::Transparent;
    TTerrainMaterial OutsideMaterial = TTerrainMaterial::Dirt;
    TAlphaColor OutsideColor = 0;
    bool UseExistingColors = false;  // map every colour to the palette instead of adding colours
    TAlphaColor BorderColor = 0;     // Simple style only
    TSimpleNoise InsideNoise;
    TSimpleNoise OutsideNoise;

    static TTerrainGenParams Default(TTerrainStyle AStyle);
    bool IsSimple() const { return Style == TTerrainStyle::Simple; }
    TStyleInfo Info() const;
    TTerrainMaterial InsideMaterial() const;
    // Frames clamped to 1..8 for an animated inside material, else 1.
    int32_t FrameCount() const;
    bool HasCurb() const;
    friend bool operator==(const TTerrainGenParams&, const TTerrainGenParams&) = default;
};

// One tile cell of a plan.
struct TTerrainJob {
    int32_t Column = 0;  // template atlas cell, before animation frames spread the columns
    int32_t Row = 0;
    TPeeringBits Bits = EmptyPeeringBits();
    bool Outer = false;   // the tile entirely outside the terrain
    int32_t Variant = 0;  // 0, or 1..8 for a variant of the full tile
    friend bool operator==(const TTerrainJob&, const TTerrainJob&) = default;
};

// The tileset that will describe the generated tiles and the cells to paint.
struct TTerrainPlan {
    std::unique_ptr<TTileset> Tileset;
    std::vector<TTerrainJob> Jobs;
    int32_t Rows = 0;  // atlas rows the plan needs
    TPoint OuterTile{-1, -1};

    void Free() { Tileset.reset(); }
};

// The Italian display name of the style (callers translate it).
std::string TerrainStyleName(TTerrainStyle AStyle);
std::string MaterialName(TTerrainMaterial AMaterial);
TAlphaColor MaterialColor(TTerrainMaterial AMaterial);
// Corners16, Sides16 or Blob47 for Corners, Sides or CornersAndSides.
TTileTemplate TemplateForMode(TTerrainMode AMode);
// The template's tileset with one terrain named ATerrainName; with ACurrent its export
// settings, map size and map seed (the map stays empty).
std::unique_ptr<TTileset> GenerationTileset(TTileTemplate ATemplate, const std::string& ATerrainName,
                                            const TTileset* ACurrent);
// The tiles of the terrain, row by row, later animation frames left out.
std::vector<TTerrainJob> TerrainJobs(const TTileset& ATileset, int32_t ASet, int32_t ATerrain);
// Plans the terrain on a copy of ATileset whose atlas is AColumns x ARows cells. Raises
// ESpriteError for a terrain set or terrain that does not exist.
TTerrainPlan BuildTerrainPlan(const TTileset& ATileset, int32_t AColumns, int32_t ARows, int32_t ASet,
                              int32_t ATerrain, const TTerrainGenParams& AParams);

// ---- Colour ramps and atmospheres ----

// Nine ramps of five palette indices, darkest first; entry e of ramp k is byte 5k + e; 0 where
// the ramp has no colour.
using TRampTable = std::array<uint8_t, 45>;
namespace TerrainRamp {
inline constexpr int32_t Inside = 0, Outside = 1, Curb = 2, Multicolor = 3, InsideAccent = 4, OutsideAccent = 5,
                         Cap = 6, Wear = 7, Face = 8, Count = 9;
}
// The five indices of one ramp.
TMaterialRamp RampOf(const TRampTable& ATable, int32_t AKind);

// Hue in degrees 0..360, saturation and lightness 0..1; alpha ignored.
void RgbToHsl(TAlphaColor AColor, double& AHue, double& ASaturation, double& ALightness);
// An opaque colour; channels rounded with halves to even.
TAlphaColor HslToRgb(double AHue, double ASaturation, double ALightness);
// The colours of one ramp kind (0..8) for the settings: 0 to 5 colours.
std::vector<TAlphaColor> RampColors(const TTerrainGenParams& AParams, int32_t AKind);
// Maps every ramp colour to a palette index, appending colours when AAddColors and the palette
// allows; never fails (an empty palette maps everything to 0).
TRampTable ResolveRamps(TPalette& APalette, const TTerrainGenParams& AParams, bool AAddColors);
bool CanReplacePalette(const TPalette& APalette, const TTerrainGenParams& AParams);
// "Autunno", "Notte" or "Horror" (Italian; callers translate).
std::string AtmosphereName(TTerrainAtmosphere AAtmosphere);
TAlphaColor AtmosphereColor(TAlphaColor AColor, TTerrainAtmosphere AAtmosphere);
// Adds or refreshes one palette variant per atmosphere; nothing for a locked or linked palette.
void AddAtmosphereVariants(TPalette& APalette, TTerrainAtmospheres AAtmospheres);

// ---- Tile shape ----

// The mask of one tile with a margin of E pixels on every side: 1 inside, 0 outside.
struct TTerrainShape {
    int32_t W = 0;
    int32_t H = 0;
    int32_t E = 0;
    std::vector<uint8_t> Data;  // (W + 2E) x (H + 2E), row-major

    // Positions beyond the margin repeat the nearest stored one.
    bool At(int32_t X, int32_t Y) const;
    bool Inside(int32_t X, int32_t Y) const { return At(X, Y); }
    // The number of complete square rings around (X, Y) that lie inside, at most ALimit.
    int32_t DistToEdge(int32_t X, int32_t Y, int32_t ALimit) const;
    // Consecutive inside pixels directly below (X, Y), at most ALimit.
    int32_t DepthBelow(int32_t X, int32_t Y, int32_t ALimit) const;
    // Every stored entry outside (the outer tile).
    void MakeEmpty();
};

// The displaced sample positions of one size, margin, amplitude and seed, kept between shapes.
struct TTerrainField {
    int32_t W = 0;
    int32_t H = 0;
    int32_t E = 0;
    double Amp = 0;
    uint32_t Seed = 0;
    std::vector<double> PX;
    std::vector<double> PY;
};

// Which cells of the 3 x 3 grid are terrain, addressed [column][row].
using TTerrainCellGrid = std::array<std::array<bool, 3>, 3>;
TTerrainCellGrid TerrainCells(TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits);
// AField may be null; when given it is reused or refilled.
TTerrainShape TerrainShape(const TTerrainGenParams& AParams, TTerrainMode AMode, int32_t ATerrain,
                           const TPeeringBits& ABits, int32_t AWidth, int32_t AHeight, int32_t AMargin,
                           TTerrainField* AField = nullptr);
// The shape with the Arid defaults in which extent, roughness, roundness and seed are replaced.
TTerrainShape TerrainShapeFor(TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits, int32_t AWidth,
                              int32_t AHeight, int32_t AMargin, int32_t AExtent, int32_t ARoughness,
                              int32_t ARoundness, uint32_t ASeed, TTerrainField* AField = nullptr);

// ---- Tile renderer ----

// One terrain tile AWidth x AHeight of palette indices. ASeedIndex numbers the tile (varies
// decorations); AOuter paints the tile entirely outside the terrain; AFrame is the animation
// frame (wrapped into the material's frame count).
std::unique_ptr<TPixelBuffer> RenderTerrainTile(TTerrainGenParams AParams, const TRampTable& ARamps,
                                                TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits,
                                                int32_t AWidth, int32_t AHeight, int32_t ASeedIndex, bool AOuter,
                                                int32_t AVariant, int32_t AFrame);
// The flat-colour tiles of the Simple style; AParams as adjusted by RenderTerrainTile.
std::unique_ptr<TPixelBuffer> RenderSimpleTile(const TTerrainGenParams& AParams, const TRampTable& ARamps,
                                               TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits,
                                               int32_t AWidth, int32_t AHeight, bool AOuter);
// Every other style; AParams as adjusted by RenderTerrainTile.
std::unique_ptr<TPixelBuffer> RenderTerrain(const TTerrainGenParams& AParams, const TRampTable& ARamps,
                                            TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits,
                                            int32_t AWidth, int32_t AHeight, int32_t ASeedIndex, bool AOuter,
                                            int32_t AVariant, int32_t AFrame);
// Whether the speckle covers pixel (X, Y) of a W x H tile.
bool SimpleNoiseHit(const TSimpleNoise& ANoise, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight,
                    int32_t ASeed);

} // namespace qm
