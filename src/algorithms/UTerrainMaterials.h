#pragma once
// The catalogue of procedural terrain materials and terrain styles, and the material painter
// that paints a material one pixel at a time.
//
// The catalogue is code: every lookup builds a fresh record from a fixed case table. Names
// are Italian source texts; callers pass them through Translate before showing them.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

enum class TTerrainMaterial {
    Dirt, Sand, Grass, DarkGrass, Bricks, Cobble, Slabs, Snow, Ice, Water, Lava, Mud, Swamp, Rock, Gravel,
    Meadow, ForestFloor, AutumnGrass, Farmland, Wheat, Moss, Asphalt, Sidewalk, Herringbone, BasketWeave,
    HexTiles, Planks, Terracotta, Marble, Checker, Flagstones, MetalPlate, Concrete, Setts, WallBrick,
    WallRedBrick, WallConcrete, WallStone, WallRubble, WallClapboard, WallStucco, WallCorrugated, WallLogs,
    WallCinder, PaperStripes, PaperDiamonds, PaperFloral, WoodPanel, Wainscot, Plaster, BathTiles, CastleStone,
    Whitewash, Bookshelf, TallGrass, Clover, RootsFloor, DryGrass, PuddleMud, WetSand, SnowPrints, CaveFloor,
    Volcanic, CrackedAsphalt, MetalGrate, FramedConcrete, HazardFloor, DiamondTiles, Carpet, HospitalTiles,
    DungeonFloor, SciFiPanels, CliffRock, EarthBank, SandBank, HedgeFace, StoneStep, ShallowWater, DeepWater,
    Sewer, ToxicSlime, LavaFlow, WallPlanks, WallCrackedPlaster, WallMosaic, WallStainedConcrete, WallSciFi,
    WallDungeon, WallCave, PlainDirt, PlainGrass, AlienGround, CircuitFloor, EnergyGrid, TechHex, VentDeck,
    WallPipes, WallServer, Flat
};
inline constexpr int32_t kTerrainMaterialCount = 99;

enum class TTerrainStyle {
    Arid, Desert, Beach, GrassOnDirt, GrassOnDarkGrass, DirtWithCurb, GrassWithCurb, Meadow, ForestFloor, Autumn,
    Moss, Snow, Ice, Water, Swamp, Mud, Lava, Rock, Gravel, Farmland, Wheat, PavingBricks, PavingCobble,
    PavingSlabs, Asphalt, Sidewalk, Herringbone, BasketWeave, HexTiles, Planks, Terracotta, Marble, Checker,
    Flagstones, MetalPlate, Concrete, Setts, WallBrick, WallRedBrick, WallConcrete, WallStone, WallRubble,
    WallClapboard, WallStucco, WallCorrugated, WallLogs, WallCinder, PaperStripes, PaperDiamonds, PaperFloral,
    WoodPanel, Wainscot, Plaster, BathTiles, CastleStone, Whitewash, Bookshelf, TallGrass, Clover, RootsForest,
    DryGrass, MudPuddles, WetSand, SnowPrints, CrystalCave, Volcanic, CrackedAsphalt, MetalGrate, FramedConcrete,
    HazardFloor, DiamondTiles, Carpet, HospitalTiles, DungeonFloor, SciFiPanels, CliffDirt, CliffGrass, SandBank,
    Hedge, StoneTerrace, ShallowWater, DeepWater, Sewer, ToxicSlime, LavaFlow, WallPlanks, WallCrackedPlaster,
    WallMosaic, WallStainedConcrete, WallSciFi, WallDungeon, WallCave, PlainDirt, PlainGrass, AlienGround,
    CircuitFloor, EnergyGrid, TechHex, VentDeck, WallPipes, WallServer, Simple
};
inline constexpr int32_t kTerrainStyleCount = 102;

enum class TTerrainCategory { Natural, Paving, ExteriorWall, InteriorWall, Elevation, Liquid, InteriorFloor, SciFi, Simple };
inline constexpr int32_t kTerrainCategoryCount = 9;

// How the terrain generator draws the rim where the material meets the outside.
enum class TTerrainEdge { Dark, LightRim, Foam, Glow };

enum class TTerrainDecor {
    Stones, Pebbles, Cracks, Flowers, ManyFlowers, Tufts, Leaves, Twigs, Shells, Manholes, Crystals, Roots, Footprints
};

// A set of decorations, bit i for value i.
struct TTerrainDecors {
    uint16_t Bits = 0;

    TTerrainDecors() = default;
    TTerrainDecors(std::initializer_list<TTerrainDecor> ADecors)
    {
        for (TTerrainDecor d : ADecors) Include(d);
    }
    void Include(TTerrainDecor ADecor) { Bits = static_cast<uint16_t>(Bits | (1u << static_cast<unsigned>(ADecor))); }
    bool Contains(TTerrainDecor ADecor) const { return (Bits >> static_cast<unsigned>(ADecor)) & 1u; }
    bool IsEmpty() const { return Bits == 0; }
    friend bool operator==(const TTerrainDecors&, const TTerrainDecors&) = default;
};

enum class TTerrainBorder { None, Hazard, Carpet };

enum class TCurbUse { None, Always, Optional };

struct TMaterialInfo {
    std::string Name;            // Italian display name
    TAlphaColor Color = 0;       // base colour, the middle of the five-entry shade ramp
    TAlphaColor Accent = 0;      // base of the accent ramp
    bool TextureAccent = false;  // the painter draws with the accent ramp
    TTerrainEdge Edge = TTerrainEdge::Dark;
    bool Grassy = false;         // the generator draws the rim as grass
    TAlphaColor Cap = 0;         // walls: base of the ramp of the wall's top band; 0 elsewhere
    bool Multicolor = false;     // details in further hues drawn from the secondary ramp
    bool Animated = false;       // changes from frame to frame
};

struct TStyleInfo {
    std::string Name;  // Italian display name
    TTerrainMaterial Material = TTerrainMaterial::Dirt;
    bool Fill = false;  // the outside of the shape is painted with Outside
    TTerrainMaterial Outside = TTerrainMaterial::Dirt;
    TCurbUse Curb = TCurbUse::None;
    int32_t Roughness = 0;    // 0..100
    int32_t Roundness = 0;    // 0..100
    int32_t Extent = 0;       // 0..100
    int32_t Decorations = 0;  // 0..100, density
    TTerrainDecors Decors;
    bool Paving = false;
    bool Cracks = false;  // the painter draws cracks into the material
    bool Wall = false;
    bool Interior = false;
    TTerrainCategory Category = TTerrainCategory::Natural;
    bool Elevated = false;  // raised terrain with a vertical face
    TTerrainMaterial Face = TTerrainMaterial::CliffRock;
    int32_t Frames = 1;  // default number of animation frames
    bool Depth = false;  // the liquid darkens toward its middle
    TTerrainBorder Border = TTerrainBorder::None;

    // Fills the record with the style's entry; a value outside the catalogue leaves it unchanged.
    void ForStyle(TTerrainStyle AStyle);
};

// The material's entry; a value outside the catalogue gives Dirt's.
TMaterialInfo MaterialInfo(TTerrainMaterial AMaterial);
TTerrainCategory TerrainStyleCategory(TTerrainStyle AStyle);
// Italian display name of the category; empty for a value outside the enumeration.
std::string TerrainCategoryName(TTerrainCategory ACategory);
// The styles of the category, in enumeration order.
std::vector<TTerrainStyle> TerrainStylesOfCategory(TTerrainCategory ACategory);

// Five palette indices of one colour, darkest first; entry 2 is the colour itself.
using TMaterialRamp = std::array<uint8_t, 5>;

// Palette index of pixel (AX, AY) of an AWidth x AHeight tile painted with AMaterial.
// - AContrast 0..100 (clamped) sets the relief; ALight decides the lit side of cell edges.
// - ACracks draws crack lines into Dirt.
// - AFaceRow / AFaceHeight: the pixel's row on an elevation face or wall and the face's height
//   (-1 and 0 elsewhere).
// - AExtraRamp: the secondary ramp of the multicolour materials; the accent ramp when null.
// - AFrame / AFrameCount: animation frame and frame count (0 and 1 for a still image).
// The pixel must lie inside the tile. Every result is an entry of one of the ramps; a material
// outside the catalogue, and a tile narrower or lower than 1 pixel, paints ARamp[2].
uint8_t MaterialPixel(TTerrainMaterial AMaterial, const TMaterialRamp& ARamp, const TMaterialRamp& AAccent,
                      int32_t AContrast, TLightDirection ALight, bool ACracks, int32_t AX, int32_t AY, int32_t AWidth,
                      int32_t AHeight, int32_t ASeed, int32_t AFaceRow = -1, int32_t AFaceHeight = 0,
                      const TMaterialRamp* AExtraRamp = nullptr, int32_t AFrame = 0, int32_t AFrameCount = 1);

} // namespace qm
