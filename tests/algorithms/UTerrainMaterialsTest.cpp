/*
 * Checks the terrain material and style tables through their lookup functions. MaterialInfo turns
 * a material value into a record of name, colours and flags. TStyleInfo::ForStyle fills one
 * reusable record from a style value. TerrainStyleCategory, TerrainStylesOfCategory and
 * TerrainCategoryName group the styles. Loops run over every material from 0 to
 * kTerrainMaterialCount, so any added or reordered table row must keep its name unique, its
 * colours opaque and its flags in line with the sets kept here. Material values outside the table
 * fall back to the Dirt entry, and unknown style values leave a TStyleInfo as it was.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "algorithms/UTerrainMaterials.h"

using namespace qm;

namespace {

using M = TTerrainMaterial;
using S = TTerrainStyle;
using C = TTerrainCategory;

// Lets the loops over int32_t indices call MaterialInfo without a cast at each call.
TMaterialInfo Info(int32_t AValue) { return MaterialInfo(static_cast<M>(AValue)); }

// Perceived brightness, enough to order a colour against a darker variant of itself.
double Luma(TAlphaColor c) { return 0.299 * ((c >> 16) & 255) + 0.587 * ((c >> 8) & 255) + 0.114 * (c & 255); }

// Adds the absolute differences of the red, green and blue bytes and ignores alpha. The result
// runs from 0 to 765; for example 0x102030 against 0x001000 gives 16 + 16 + 48 = 80.
int ColorSpread(TAlphaColor a, TAlphaColor b)
{
    int d = 0;
    // The shifts 16, 8 and 0 read the same three channel bytes that Luma weighs.
    for (int shift : {16, 8, 0}) d += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
    return d;
}

} // namespace

// Names must be present and distinct, and out-of-range values must land on a real entry rather
// than fail.
TEST(TerrainMaterials, NamesAndFallbackEntry)
{
    EXPECT_EQ(MaterialInfo(M::Flat).Name, "Tinta unita");
    EXPECT_EQ(MaterialInfo(M::Dirt).Name, "Terra");
    EXPECT_EQ(MaterialInfo(M::WallServer).Name, "Armadi di server");
    // 200 lies past the table and -1 before it; both get the Dirt entry, checked here by name and
    // on the next line by colour.
    EXPECT_EQ(MaterialInfo(static_cast<M>(200)).Name, "Terra");
    EXPECT_EQ(MaterialInfo(static_cast<M>(-1)).Color, MaterialInfo(M::Dirt).Color);
    std::set<std::string> names;
    // The set keeps only distinct names, so its size equals the count only if no two materials
    // share a name.
    for (int32_t m = 0; m < kTerrainMaterialCount; ++m) {
        SCOPED_TRACE(m);
        EXPECT_FALSE(Info(m).Name.empty());
        names.insert(Info(m).Name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kTerrainMaterialCount));
}

TEST(TerrainMaterials, GivenColours)
{
    // Rows give 24-bit colours and the test adds the opaque alpha byte itself. A cap of 0 means
    // the material has no cap, and then Cap must be exactly 0, not opaque black.
    const struct { M m; uint32_t color, accent, cap; } rows[] = {
        {M::Dirt, 0x9A7248, 0x8C8780, 0},           {M::PlainDirt, 0x9A7248, 0x8C8780, 0},
        {M::Grass, 0x5E9E3C, 0x8C8780, 0},          {M::PlainGrass, 0x5E9E3C, 0x8C8780, 0},
        {M::Flat, 0x5E9E3C, 0x8C8780, 0},           {M::Water, 0x3C7CBE, 0xEAF4FA, 0},
        {M::Lava, 0x5A2A20, 0xFF9A2C, 0},           {M::LavaFlow, 0x4E2620, 0xFF9A2C, 0},
        {M::ShallowWater, 0x58A8D0, 0xEAF6FA, 0},   {M::WallBrick, 0xB0845C, 0x8A8478, 0x8A8478},
        {M::WallCorrugated, 0x8C969E, 0xA8643A, 0x6E767C}, {M::WallServer, 0x3A4048, 0x60F070, 0x2C3238},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(MaterialInfo(r.m).Name);
        const auto info = MaterialInfo(r.m);
        EXPECT_EQ(info.Color, 0xFF000000u | r.color);
        EXPECT_EQ(info.Accent, 0xFF000000u | r.accent);
        EXPECT_EQ(info.Cap, r.cap == 0 ? 0u : 0xFF000000u | r.cap);
    }
}

TEST(TerrainMaterials, EntryKindsAndFlags)
{
    // These sets spell out, material by material, which kind each entry is; the loop below holds
    // every table row to the set it is in.
    const std::set<M> walls = {
        M::WallBrick, M::WallRedBrick, M::WallConcrete, M::WallStone, M::WallRubble, M::WallClapboard,
        M::WallStucco, M::WallCorrugated, M::WallLogs, M::WallCinder, M::PaperStripes, M::PaperDiamonds,
        M::PaperFloral, M::WoodPanel, M::Wainscot, M::Plaster, M::BathTiles, M::CastleStone, M::Whitewash,
        M::Bookshelf, M::WallPlanks, M::WallCrackedPlaster, M::WallMosaic, M::WallStainedConcrete, M::WallSciFi,
        M::WallDungeon, M::WallCave, M::WallPipes, M::WallServer};
    const std::set<M> wallAccents = {M::WallCorrugated, M::PaperStripes, M::PaperDiamonds, M::PaperFloral,
                                     M::Wainscot, M::Bookshelf, M::WallCrackedPlaster, M::WallMosaic,
                                     M::WallSciFi, M::WallDungeon, M::WallPipes, M::WallServer};
    const std::map<M, TTerrainEdge> animated = {
        {M::ShallowWater, TTerrainEdge::Foam}, {M::DeepWater, TTerrainEdge::Foam}, {M::Sewer, TTerrainEdge::Dark},
        {M::ToxicSlime, TTerrainEdge::LightRim}, {M::LavaFlow, TTerrainEdge::Glow},
        {M::AlienGround, TTerrainEdge::Dark}, {M::EnergyGrid, TTerrainEdge::Dark}};
    const std::set<M> plainAccents = {
        M::Water, M::Lava, M::Mud, M::Swamp, M::ForestFloor, M::Wheat, M::Asphalt, M::Terracotta, M::Marble,
        M::Checker, M::Flagstones, M::RootsFloor, M::PuddleMud, M::WetSand, M::CaveFloor, M::Volcanic,
        M::CrackedAsphalt, M::HazardFloor, M::DiamondTiles, M::Carpet, M::HospitalTiles, M::DungeonFloor,
        M::SciFiPanels, M::EarthBank, M::CircuitFloor, M::TechHex, M::VentDeck};
    const std::set<M> grassy = {M::Grass, M::DarkGrass, M::Meadow, M::AutumnGrass, M::Moss, M::TallGrass,
                                M::Clover, M::DryGrass, M::PlainGrass};
    const std::set<M> ownAccent = {M::Snow, M::Ice, M::Rock, M::AutumnGrass, M::SnowPrints};

    // A material listed twice collapses in the set and would lower this count, so the assert
    // catches a slip in the list itself.
    ASSERT_EQ(walls.size(), 29u);
    for (int32_t v = 0; v < kTerrainMaterialCount; ++v) {
        const auto m = static_cast<M>(v);
        const auto info = MaterialInfo(m);
        SCOPED_TRACE(info.Name);
        EXPECT_EQ(info.Color >> 24, 0xFFu);
        EXPECT_EQ(info.Accent >> 24, 0xFFu);
        // Walls are checked first and then skip the later rules. WallServer is both a wall and
        // animated, and only this branch judges it.
        if (walls.contains(m)) {
            EXPECT_NE(info.Cap, 0u);
            EXPECT_EQ(info.TextureAccent, wallAccents.contains(m));
            if (!info.TextureAccent) {
                // A wall with no painted accent uses its cap colour as its accent.
                EXPECT_EQ(info.Accent, info.Cap);
            }
            EXPECT_EQ(info.Edge, TTerrainEdge::Dark);
            EXPECT_FALSE(info.Grassy);
            EXPECT_EQ(info.Multicolor, m == M::PaperFloral || m == M::Bookshelf || m == M::WallServer);
            EXPECT_EQ(info.Animated, m == M::WallServer);
            // The cap band along the top of a wall is darker than the wall.
            EXPECT_LT(Luma(info.Cap), Luma(info.Color));
            // Luma weights make the comparison follow perceived brightness, so a cap can differ
            // mostly in hue and still count as darker.
            continue;
        }
        // Anything that is not a wall has no cap band and is never multicoloured.
        EXPECT_EQ(info.Cap, 0u);
        EXPECT_FALSE(info.Multicolor);
        // Each animated non-wall material takes its edge from the map, and each of them also
        // paints its accent into the texture.
        if (auto it = animated.find(m); it != animated.end()) {
            EXPECT_TRUE(info.Animated);
            EXPECT_TRUE(info.TextureAccent);
            EXPECT_FALSE(info.Grassy);
            EXPECT_EQ(info.Edge, it->second);
            continue;
        }
        EXPECT_FALSE(info.Animated);
        EXPECT_EQ(info.TextureAccent, plainAccents.contains(m));
        EXPECT_EQ(info.Grassy, grassy.contains(m));
        // Dark is the default edge. Grassy materials and Ice get LightRim, Water gets Foam and
        // Lava gets Glow, and the later checks override the earlier ones.
        TTerrainEdge edge = TTerrainEdge::Dark;
        if (grassy.contains(m) || m == M::Ice) edge = TTerrainEdge::LightRim;
        if (m == M::Water) edge = TTerrainEdge::Foam;
        if (m == M::Lava) edge = TTerrainEdge::Glow;
        EXPECT_EQ(info.Edge, edge);
        if (!info.TextureAccent) {
            // Both directions are checked. The shared accent 0xFF8C8780 goes to every unpainted
            // material outside ownAccent, and no material in ownAccent uses it.
            EXPECT_EQ(info.Accent == 0xFF8C8780u, !ownAccent.contains(m));
        }
    }
}

// Only accents painted into the texture are held to this contrast; the other accents may match
// their base colour closely.
TEST(TerrainMaterials, PaintedAccentsStandOutFromTheBase)
{
    for (int32_t v = 0; v < kTerrainMaterialCount; ++v) {
        const auto info = Info(v);
        if (!info.TextureAccent) continue;
        SCOPED_TRACE(info.Name);
        // A spread of 60 can come from one channel differing by 60, or from several channels
        // differing by less.
        EXPECT_GE(ColorSpread(info.Color, info.Accent), 60);
    }
}

TEST(TerrainStyles, WallStylesTakeTheirMaterial)
{
    TStyleInfo s;
    // The same record is reused for each style, so every call below must overwrite the fields it
    // checks.
    s.ForStyle(S::WallBrick);
    EXPECT_EQ(s.Name, "Muro di mattoni");
    EXPECT_EQ(s.Material, M::WallBrick);
    EXPECT_FALSE(s.Interior);
    EXPECT_EQ(s.Category, C::ExteriorWall);
    s.ForStyle(S::PaperStripes);
    EXPECT_TRUE(s.Interior);
    EXPECT_EQ(s.Category, C::InteriorWall);
    // Every style from WallBrick to Bookshelf maps to material value v - 3 and shares that
    // material's name; for example, style 47 takes material 44.
    for (int32_t v = static_cast<int32_t>(S::WallBrick); v <= static_cast<int32_t>(S::Bookshelf); ++v) {
        SCOPED_TRACE(v);
        s.ForStyle(static_cast<S>(v));
        EXPECT_EQ(s.Material, static_cast<M>(v - 3));
        EXPECT_EQ(s.Name, Info(v - 3).Name);
        EXPECT_TRUE(s.Wall);
        // Style values from 47 on are interior walls in this range.
        EXPECT_EQ(s.Interior, v >= 47);
        EXPECT_EQ(s.Extent, 90);
        EXPECT_EQ(s.Decorations, 0);
        EXPECT_FALSE(s.Fill);
        EXPECT_TRUE(s.Decors.IsEmpty());
    }
    // WallDungeon lies outside the loop's range. Its Interior flag is false while its category is
    // InteriorWall, so the flag and the category are set separately.
    s.ForStyle(S::WallDungeon);
    EXPECT_FALSE(s.Interior);
    EXPECT_EQ(TerrainStyleCategory(S::WallDungeon), C::InteriorWall);
}

TEST(TerrainStyles, BuildersAndOverrides)
{
    using D = TTerrainDecor;
    // One row holds every expected field of a style. Decors are compared as a whole set, so both a
    // missing decor and an extra one fail.
    struct Row {
        S style; const char* name; M material; bool fill; M outside; TCurbUse curb;
        int rough, round, extent, decorations; C category; int frames; TTerrainDecors decors;
    };
    const Row rows[] = {
        {S::Arid, "Terreno arido", M::Dirt, false, M::Dirt, TCurbUse::None, 50, 50, 50, 40, C::Natural, 1,
         {D::Stones, D::Cracks}},
        {S::GrassOnDarkGrass, "Prato su erba scura", M::Grass, true, M::DarkGrass, TCurbUse::None, 40, 50, 50, 40,
         C::Natural, 1, {D::Flowers}},
        {S::DirtWithCurb, "Terreno con cordolo", M::Dirt, false, M::Dirt, TCurbUse::Always, 0, 25, 60, 40,
         C::Natural, 1, {D::Stones}},
        {S::Water, "Acqua", M::Water, true, M::Sand, TCurbUse::None, 50, 60, 50, 40, C::Natural, 1, {}},
        {S::Farmland, "Campo arato", M::Farmland, true, M::Grass, TCurbUse::None, 20, 30, 50, 40, C::Natural, 1,
         {D::Pebbles}},
        {S::PavingBricks, "Mattoni", M::Bricks, false, M::Dirt, TCurbUse::Optional, 0, 0, 50, 15, C::Paving, 1,
         {D::Cracks}},
        {S::CrackedAsphalt, "Asfalto crepato", M::CrackedAsphalt, false, M::Dirt, TCurbUse::Optional, 0, 0, 50, 15,
         C::Paving, 1, {D::Cracks, D::Manholes}},
        {S::HazardFloor, "Pavimento industriale", M::HazardFloor, false, M::Dirt, TCurbUse::None, 0, 0, 50, 15,
         C::Paving, 1, {}},
        {S::Carpet, "Moquette con bordo", M::Carpet, false, M::Dirt, TCurbUse::None, 0, 0, 50, 15,
         C::InteriorFloor, 1, {}},
        {S::EnergyGrid, "Griglia di energia", M::EnergyGrid, false, M::Dirt, TCurbUse::Optional, 0, 0, 50, 15,
         C::SciFi, 4, {}},
        {S::Hedge, "Siepe a blocchi", M::DarkGrass, true, M::Grass, TCurbUse::None, 10, 20, 60, 40, C::Elevation, 1,
         {}},
        {S::SandBank, "Banco di sabbia", M::Sand, true, M::Water, TCurbUse::None, 30, 35, 60, 40, C::Elevation, 1,
         {D::Shells}},
        {S::Sewer, "Acqua di fogna", M::Sewer, true, M::Concrete, TCurbUse::None, 0, 0, 50, 40, C::Liquid, 4, {}},
        {S::LavaFlow, "Colata di lava", M::LavaFlow, true, M::Volcanic, TCurbUse::None, 50, 60, 50, 40, C::Liquid, 4,
         {}},
        {S::AlienGround, "Terreno alieno", M::AlienGround, false, M::Dirt, TCurbUse::None, 50, 50, 50, 40, C::SciFi,
         4, {D::Crystals}},
        {S::WallServer, "Armadi di server", M::WallServer, false, M::Dirt, TCurbUse::None, 0, 0, 90, 0, C::SciFi, 4,
         {}},
        {S::Simple, "Terreno semplice", M::Flat, true, M::PlainDirt, TCurbUse::Optional, 0, 0, 50, 0, C::Simple, 1,
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TStyleInfo s;
        s.ForStyle(r.style);
        EXPECT_EQ(s.Name, r.name);
        EXPECT_EQ(s.Material, r.material);
        EXPECT_EQ(s.Fill, r.fill);
        EXPECT_EQ(s.Outside, r.outside);
        EXPECT_EQ(s.Curb, r.curb);
        EXPECT_EQ(s.Roughness, r.rough);
        EXPECT_EQ(s.Roundness, r.round);
        EXPECT_EQ(s.Extent, r.extent);
        EXPECT_EQ(s.Decorations, r.decorations);
        EXPECT_EQ(s.Category, r.category);
        EXPECT_EQ(s.Frames, r.frames);
        EXPECT_EQ(s.Decors, r.decors);
    }
    // These flags are not in Row, so a few styles are checked for them one at a time.
    TStyleInfo s;
    s.ForStyle(S::Arid);
    EXPECT_TRUE(s.Cracks);
    s.ForStyle(S::DeepWater);
    EXPECT_TRUE(s.Depth);
    s.ForStyle(S::Carpet);
    EXPECT_EQ(s.Border, TTerrainBorder::Carpet);
    EXPECT_TRUE(s.Paving);
    s.ForStyle(S::HazardFloor);
    EXPECT_EQ(s.Border, TTerrainBorder::Hazard);
    // A terrace is elevated with StoneStep faces and no roughness; Meadow is not elevated and
    // still reports CliffRock as its face.
    s.ForStyle(S::StoneTerrace);
    EXPECT_TRUE(s.Elevated);
    EXPECT_EQ(s.Face, M::StoneStep);
    EXPECT_EQ(s.Roughness, 0);
    s.ForStyle(S::Meadow);
    EXPECT_FALSE(s.Elevated);
    EXPECT_EQ(s.Face, M::CliffRock);
}

// The record is first filled from Beach. Each unknown value, including values past the end and
// negative ones, must leave that fill untouched.
TEST(TerrainStyles, UnknownStyleLeavesTheRecord)
{
    TStyleInfo s;
    s.ForStyle(S::Beach);
    for (int32_t v : {102, -1, 500}) {
        SCOPED_TRACE(v);
        s.ForStyle(static_cast<S>(v));
        EXPECT_EQ(s.Name, "Spiaggia");
        EXPECT_EQ(s.Material, M::Sand);
    }
}

TEST(TerrainStyles, Categories)
{
    // Vectors compare element by element, so the order TerrainStylesOfCategory returns is part of
    // what is tested.
    EXPECT_EQ(TerrainStylesOfCategory(C::Liquid),
              (std::vector<S>{S::ShallowWater, S::DeepWater, S::Sewer, S::ToxicSlime, S::LavaFlow}));
    EXPECT_EQ(TerrainStylesOfCategory(C::Simple), std::vector<S>{S::Simple});
    EXPECT_EQ(TerrainStylesOfCategory(C::Elevation),
              (std::vector<S>{S::CliffDirt, S::CliffGrass, S::SandBank, S::Hedge, S::StoneTerrace}));
    // Water and Lava count as natural ground, while their animated kinds (ShallowWater, DeepWater,
    // LavaFlow) are in Liquid.
    EXPECT_EQ(TerrainStyleCategory(S::Water), C::Natural);
    EXPECT_EQ(TerrainStyleCategory(S::Lava), C::Natural);
    // The counts follow the category enum's order and add up to 32 + 20 + 13 + 13 + 5 + 5 + 4 + 9
    // + 1 = 102.
    const int expected[kTerrainCategoryCount] = {32, 20, 13, 13, 5, 5, 4, 9, 1};
    const char* names[kTerrainCategoryCount] = {"Terreni naturali", "Pavimentazioni", "Muri esterni",
                                                "Muri interni",     "Rialzi",         "Liquidi animati",
                                                "Pavimenti interni", "Fantascienza",  "Semplice"};
    for (int32_t c = 0; c < kTerrainCategoryCount; ++c) {
        SCOPED_TRACE(names[c]);
        EXPECT_EQ(TerrainStylesOfCategory(static_cast<C>(c)).size(), static_cast<size_t>(expected[c]));
        EXPECT_EQ(TerrainCategoryName(static_cast<C>(c)), names[c]);
    }
}

// A decor set is a bit mask: each decor value sets the bit at its own position.
TEST(TerrainStyles, DecorSetUsesOneBitPerValue)
{
    TTerrainDecors d{TTerrainDecor::Stones, TTerrainDecor::Footprints};
    // Stones sits at bit 0 and Footprints at bit 12, so the mask is 0x1001.
    EXPECT_EQ(d.Bits, (1u << 0) | (1u << 12));
    EXPECT_TRUE(d.Contains(TTerrainDecor::Footprints));
    EXPECT_FALSE(d.Contains(TTerrainDecor::Pebbles));
}
