/*
 * Builds the terrain catalogue entirely in code: each lookup runs a switch and builds a new record
 * through a few builder helpers. Material entries come from Plain, Grassy, Animated and Wall,
 * which fill a TMaterialInfo from hex colours. Style entries start from Natural, which sets every
 * TStyleInfo field. Paving, WallStyle, Elevation and Liquid then override fields, and WithCurb and
 * Field adjust a finished record. StyleEntry reports whether a style was in the table, so ForStyle
 * can keep the old record for unknown values. The category queries build whole style records just
 * to read their Category field.
 */
#include "algorithms/UTerrainMaterials.h"

#include "model/ULocalization.h"

namespace qm {

namespace {

using M = TTerrainMaterial;
using S = TTerrainStyle;
using C = TTerrainCategory;
using D = TTerrainDecor;
using E = TTerrainEdge;

// Forces the top byte to full opacity whatever the input holds, so catalogue colours are written
// as six hex digits; Rgb(0x5E9E3C) gives 0xFF5E9E3C.
constexpr TAlphaColor Rgb(uint32_t ARgb) { return 0xFF000000u | ARgb; }

// Accent of plain materials that never paint with their accent ramp.
constexpr uint32_t kNeutralAccent = 0x8C8780;

// Leaves Cap at 0 and Multicolor and Animated false, as TMaterialInfo initialises them; only Wall
// sets Cap, and only Animated and the WallServer case set Animated.
TMaterialInfo Plain(const char* AName, uint32_t AColor, uint32_t AAccent, bool ATextureAccent,
                    E AEdge = E::Dark, bool AGrassy = false)
{
    TMaterialInfo info;
    info.Name = AName;
    info.Color = Rgb(AColor);
    info.Accent = Rgb(AAccent);
    info.TextureAccent = ATextureAccent;
    info.Edge = AEdge;
    info.Grassy = AGrassy;
    return info;
}

// Grassy materials always get a LightRim edge and TextureAccent false. Their accent,
// kNeutralAccent unless given, is stored but the painter does not draw with it.
TMaterialInfo Grassy(const char* AName, uint32_t AColor, uint32_t AAccent = kNeutralAccent)
{
    return Plain(AName, AColor, AAccent, false, E::LightRim, true);
}

// Animated materials always paint with their accent ramp: TextureAccent is true through Plain, and
// Animated is then switched on.
TMaterialInfo Animated(const char* AName, uint32_t AColor, uint32_t AAccent, E AEdge)
{
    TMaterialInfo info = Plain(AName, AColor, AAccent, true, AEdge);
    info.Animated = true;
    return info;
}

// A wall without its own accent paints nothing with the accent ramp; its accent repeats the cap.
TMaterialInfo Wall(const char* AName, uint32_t AColor, uint32_t ACap, uint32_t AAccent = 0, bool AMulticolor = false)
{
    TMaterialInfo info;
    info.Name = AName;
    info.Color = Rgb(AColor);
    info.Cap = Rgb(ACap);
    // A zero AAccent is the "no accent" marker. Passing 0 therefore cannot request an opaque black
    // accent; the accent falls back to the cap instead.
    info.TextureAccent = AAccent != 0;
    // info.Cap already carries full alpha from Rgb, so copying it keeps the accent opaque like
    // every other colour here.
    info.Accent = AAccent != 0 ? Rgb(AAccent) : info.Cap;
    // Every wall gets a Dark edge and Grassy false; Animated stays false unless the caller sets it
    // afterwards.
    info.Edge = E::Dark;
    info.Multicolor = AMulticolor;
    return info;
}

// Shared by Dirt and PlainDirt, so the two entries differ only in name.
TMaterialInfo DirtEntry(const char* AName) { return Plain(AName, 0x9A7248, kNeutralAccent, false); }

// Shared by Grass and PlainGrass, so they have identical colours, a LightRim edge and the grassy
// rim.
TMaterialInfo GrassEntry(const char* AName) { return Grassy(AName, 0x5E9E3C); }

// Assigns every field of TStyleInfo explicitly, so each other builder starts from this baseline
// and changes only what differs. The baseline is roughness, roundness and extent 50, decoration
// density 40, no curb, one frame and a CliffRock face.
TStyleInfo Natural(const char* AName, M AMaterial, TTerrainDecors ADecors, bool AFill = false,
                   M AOutside = M::Dirt)
{
    TStyleInfo s;
    s.Name = AName;
    s.Material = AMaterial;
    s.Fill = AFill;
    s.Outside = AOutside;
    s.Curb = TCurbUse::None;
    s.Roughness = 50;
    s.Roundness = 50;
    s.Extent = 50;
    s.Decorations = 40;
    s.Decors = ADecors;
    s.Paving = false;
    s.Cracks = false;
    s.Wall = false;
    s.Interior = false;
    s.Category = C::Natural;
    s.Elevated = false;
    s.Face = M::CliffRock;
    s.Frames = 1;
    s.Depth = false;
    s.Border = TTerrainBorder::None;
    return s;
}

// Paved styles are the natural baseline with sharp shapes (roughness and roundness 0), sparse
// decoration (15) and an optional curb. Fill stays false, with Dirt as the outside.
TStyleInfo Paving(const char* AName, M AMaterial, TTerrainDecors ADecors = {})
{
    TStyleInfo s = Natural(AName, AMaterial, ADecors, false, M::Dirt);
    s.Paving = true;
    s.Category = C::Paving;
    s.Curb = TCurbUse::Optional;
    s.Roughness = 0;
    s.Roundness = 0;
    s.Decorations = 15;
    return s;
}

// The style name comes from the material entry rather than from a TrNoop literal here, so each
// wall style shows exactly its material's name. Walls get extent 90, no decorations and sharp
// corners; Interior alone picks between the two wall categories.
TStyleInfo WallStyle(M AMaterial, bool AInterior)
{
    TStyleInfo s = Natural("", AMaterial, {}, false, M::Dirt);
    s.Name = MaterialInfo(AMaterial).Name;
    s.Wall = true;
    s.Interior = AInterior;
    s.Category = AInterior ? C::InteriorWall : C::ExteriorWall;
    s.Roughness = 0;
    s.Roundness = 0;
    s.Extent = 90;
    s.Decorations = 0;
    return s;
}

// Replaces only Category; Interior keeps ACategory's companion flag. WallSciFi, for example, ends
// up Interior with category SciFi, and WallDungeon ends up not Interior with category
// InteriorWall.
TStyleInfo WallStyle(M AMaterial, bool AInterior, C ACategory)
{
    TStyleInfo s = WallStyle(AMaterial, AInterior);
    s.Category = ACategory;
    return s;
}

// Elevations always fill the outside with AOutside and are marked Elevated with the given face
// material. They are less rough and round than the natural baseline (30 and 35) and have extent
// 60.
TStyleInfo Elevation(const char* AName, M AMaterial, M AFace, M AOutside, TTerrainDecors ADecors)
{
    TStyleInfo s = Natural(AName, AMaterial, ADecors, true, AOutside);
    s.Category = C::Elevation;
    s.Elevated = true;
    s.Face = AFace;
    s.Roughness = 30;
    s.Roundness = 35;
    s.Extent = 60;
    return s;
}

// Liquids fill their outside, have no decorations, default to four animation frames and are
// rounder than the baseline (60).
TStyleInfo Liquid(const char* AName, M AMaterial, M AOutside)
{
    TStyleInfo s = Natural(AName, AMaterial, {}, true, AOutside);
    s.Category = C::Liquid;
    s.Frames = 4;
    s.Roundness = 60;
    return s;
}

// Takes the record by value and returns the modified copy. A curb is always drawn, with sharp
// roughness 0, roundness 25 and extent 60; decorations, fill and outside are kept.
TStyleInfo WithCurb(TStyleInfo s)
{
    s.Curb = TCurbUse::Always;
    s.Roughness = 0;
    s.Roundness = 25;
    s.Extent = 60;
    return s;
}

// Changes only roughness and roundness (20 and 30), so Farmland and Wheat keep their fill and
// Grass outside from Natural.
TStyleInfo Field(TStyleInfo s)
{
    s.Roughness = 20;
    s.Roundness = 30;
    return s;
}

// The style's entry; AKnown is false for a value outside the catalogue.
TStyleInfo StyleEntry(S AStyle, bool& AKnown)
{
    // Set before the switch so each return inside it reports a catalogue entry; only falling out
    // of the switch clears it.
    AKnown = true;
    switch (AStyle) {
    case S::Arid: {
        // Arid is the only style whose Cracks flag is set; the D::Cracks decoration alone does not
        // set it.
        TStyleInfo s = Natural(TrNoop("Terreno arido"), M::Dirt, {D::Stones, D::Cracks});
        s.Cracks = true;
        return s;
    }
    case S::Desert: return Natural(TrNoop("Deserto"), M::Sand, {D::Pebbles});
    case S::Beach: return Natural(TrNoop("Spiaggia"), M::Sand, {D::Pebbles, D::Shells});
    // Natural's fourth argument turns on Fill, so the area around the shape is painted with the
    // fifth, here Dirt.
    case S::GrassOnDirt: return Natural(TrNoop("Prato su terreno"), M::Grass, {D::Flowers}, true, M::Dirt);
    case S::GrassOnDarkGrass: {
        TStyleInfo s = Natural(TrNoop("Prato su erba scura"), M::Grass, {D::Flowers}, true, M::DarkGrass);
        s.Roughness = 40;
        return s;
    }
    case S::DirtWithCurb: return WithCurb(Natural(TrNoop("Terreno con cordolo"), M::Dirt, {D::Stones}));
    case S::GrassWithCurb: return WithCurb(Natural(TrNoop("Prato con cordolo"), M::Grass, {D::Flowers}));
    case S::Meadow: return Natural(TrNoop("Prato fiorito"), M::Meadow, {D::ManyFlowers});
    case S::ForestFloor: return Natural(TrNoop("Sottobosco"), M::ForestFloor, {D::Pebbles, D::Leaves, D::Twigs});
    case S::Autumn: return Natural(TrNoop("Prato d'autunno"), M::AutumnGrass, {D::Tufts, D::Leaves});
    case S::Moss: return Natural(TrNoop("Muschio"), M::Moss, {D::Pebbles});
    case S::Snow: return Natural(TrNoop("Neve"), M::Snow, {});
    case S::Ice: {
        TStyleInfo s = Natural(TrNoop("Ghiaccio"), M::Ice, {}, true, M::Snow);
        s.Roughness = 30;
        return s;
    }
    case S::Water: {
        TStyleInfo s = Natural(TrNoop("Acqua"), M::Water, {}, true, M::Sand);
        s.Roundness = 60;
        return s;
    }
    case S::Swamp: return Natural(TrNoop("Palude"), M::Swamp, {D::Tufts});
    case S::Mud: return Natural(TrNoop("Fango"), M::Mud, {D::Pebbles});
    case S::Lava: return Natural(TrNoop("Lava"), M::Lava, {}, true, M::Rock);
    case S::Rock: {
        TStyleInfo s = Natural(TrNoop("Roccia"), M::Rock, {D::Pebbles, D::Cracks});
        s.Roughness = 60;
        return s;
    }
    case S::Gravel: return Natural(TrNoop("Ghiaia"), M::Gravel, {});
    // Field runs on the already-built natural record, overriding only its shape values.
    case S::Farmland: return Field(Natural(TrNoop("Campo arato"), M::Farmland, {D::Pebbles}, true, M::Grass));
    case S::Wheat: return Field(Natural(TrNoop("Campo di grano"), M::Wheat, {}, true, M::Grass));
    case S::PavingBricks: return Paving(TrNoop("Mattoni"), M::Bricks, {D::Cracks});
    case S::PavingCobble: return Paving(TrNoop("Ciottolato"), M::Cobble, {D::Cracks});
    case S::PavingSlabs: return Paving(TrNoop("Lastre"), M::Slabs, {D::Cracks});
    case S::Asphalt: return Paving(TrNoop("Asfalto"), M::Asphalt, {D::Cracks});
    case S::Sidewalk: return Paving(TrNoop("Marciapiede"), M::Sidewalk, {D::Cracks});
    case S::Herringbone: return Paving(TrNoop("Mattoni a spina di pesce"), M::Herringbone);
    case S::BasketWeave: return Paving(TrNoop("Mattoni a cesto"), M::BasketWeave);
    case S::HexTiles: return Paving(TrNoop("Esagonelle"), M::HexTiles);
    case S::Planks: return Paving(TrNoop("Assi di legno"), M::Planks);
    case S::Terracotta: return Paving(TrNoop("Cotto"), M::Terracotta, {D::Cracks});
    case S::Marble: return Paving(TrNoop("Marmo"), M::Marble);
    case S::Checker: return Paving(TrNoop("Pavimento a scacchi"), M::Checker);
    case S::Flagstones: return Paving(TrNoop("Lastricato irregolare"), M::Flagstones);
    case S::MetalPlate: return Paving(TrNoop("Lamiera"), M::MetalPlate);
    case S::Concrete: return Paving(TrNoop("Cemento"), M::Concrete, {D::Cracks});
    case S::Setts: return Paving(TrNoop("Sampietrini"), M::Setts);
    case S::WallBrick: case S::WallRedBrick: case S::WallConcrete: case S::WallStone: case S::WallRubble:
    case S::WallClapboard: case S::WallStucco: case S::WallCorrugated: case S::WallLogs: case S::WallCinder:
    case S::PaperStripes: case S::PaperDiamonds: case S::PaperFloral: case S::WoodPanel: case S::Wainscot:
    case S::Plaster: case S::BathTiles: case S::CastleStone: case S::Whitewash: case S::Bookshelf: {
        // Styles 37..56 line up with materials 34..53.
        const int32_t style = static_cast<int32_t>(AStyle);
        // The offset is 3: WallBrick is style 37 and maps to material 34 (WallBrick), and
        // Bookshelf 56 maps to material 53. PaperStripes is style 47, so the ten styles from
        // WallBrick to WallCinder are exterior and the ten from PaperStripes to Bookshelf are
        // interior. Inserting or reordering values in either enumeration before these ranges
        // breaks the mapping.
        return WallStyle(static_cast<M>(style - 3), style >= static_cast<int32_t>(S::PaperStripes));
    }
    case S::TallGrass: return Natural(TrNoop("Erba alta a ciuffi"), M::TallGrass, {D::Tufts}, true, M::Grass);
    case S::Clover: return Natural(TrNoop("Trifoglio"), M::Clover, {D::Flowers}, true, M::Grass);
    case S::RootsForest:
        return Natural(TrNoop("Sottobosco con radici"), M::RootsFloor, {D::Pebbles, D::Leaves, D::Roots});
    case S::DryGrass: return Natural(TrNoop("Erba secca"), M::DryGrass, {D::Pebbles, D::Tufts}, true, M::Dirt);
    case S::MudPuddles: return Natural(TrNoop("Fango con pozze"), M::PuddleMud, {D::Pebbles});
    case S::WetSand: {
        TStyleInfo s = Natural(TrNoop("Sabbia bagnata di riva"), M::WetSand, {D::Shells}, true, M::Sand);
        s.Roughness = 40;
        return s;
    }
    case S::SnowPrints: return Natural(TrNoop("Neve con orme"), M::SnowPrints, {D::Footprints});
    case S::CrystalCave: return Natural(TrNoop("Grotta con cristalli"), M::CaveFloor, {D::Pebbles, D::Crystals});
    case S::Volcanic: return Natural(TrNoop("Terreno vulcanico"), M::Volcanic, {D::Stones, D::Cracks});
    case S::CrackedAsphalt: return Paving(TrNoop("Asfalto crepato"), M::CrackedAsphalt, {D::Cracks, D::Manholes});
    case S::MetalGrate: return Paving(TrNoop("Griglia metallica"), M::MetalGrate);
    case S::FramedConcrete: return Paving(TrNoop("Cemento a pannelli"), M::FramedConcrete);
    case S::HazardFloor: {
        TStyleInfo s = Paving(TrNoop("Pavimento industriale"), M::HazardFloor);
        // Replaces Paving's optional curb with no curb and sets the Hazard border in its place.
        s.Curb = TCurbUse::None;
        s.Border = TTerrainBorder::Hazard;
        return s;
    }
    case S::DiamondTiles: case S::HospitalTiles: {
        // Both tile styles share the same adjustment, so the name and material are chosen by
        // comparison and the category is then set once for either.
        TStyleInfo s = AStyle == S::DiamondTiles ? Paving(TrNoop("Piastrelle a rombi"), M::DiamondTiles)
                                                 : Paving(TrNoop("Piastrelle d'ospedale"), M::HospitalTiles);
        s.Category = C::InteriorFloor;
        return s;
    }
    case S::Carpet: {
        TStyleInfo s = Paving(TrNoop("Moquette con bordo"), M::Carpet);
        s.Curb = TCurbUse::None;
        // Like HazardFloor, the border replaces the curb; Carpet is also moved out of the Paving
        // category.
        s.Border = TTerrainBorder::Carpet;
        s.Category = C::InteriorFloor;
        return s;
    }
    case S::DungeonFloor: {
        TStyleInfo s = Paving(TrNoop("Pavimento di dungeon"), M::DungeonFloor, {D::Pebbles, D::Cracks});
        s.Category = C::InteriorFloor;
        return s;
    }
    case S::SciFiPanels: case S::CircuitFloor: case S::TechHex: case S::VentDeck: {
        TStyleInfo s;
        switch (AStyle) {
        case S::SciFiPanels: s = Paving(TrNoop("Pannelli sci-fi"), M::SciFiPanels); break;
        case S::CircuitFloor: s = Paving(TrNoop("Circuiti"), M::CircuitFloor); break;
        case S::TechHex: s = Paving(TrNoop("Esagoni tech"), M::TechHex); break;
        // The outer case admits only four styles, so default here can only be VentDeck.
        default: s = Paving(TrNoop("Ponte con prese d'aria"), M::VentDeck); break;
        }
        s.Category = C::SciFi;
        return s;
    }
    case S::CliffDirt:
        // The shape is Dirt, raised with a CliffRock face and surrounded by Grass.
        return Elevation(TrNoop("Terra con parete di roccia"), M::Dirt, M::CliffRock, M::Grass, {D::Stones});
    case S::CliffGrass:
        return Elevation(TrNoop("Prato su scogliera"), M::Grass, M::CliffRock, M::DarkGrass, {D::Flowers});
    case S::SandBank: return Elevation(TrNoop("Banco di sabbia"), M::Sand, M::SandBank, M::Water, {D::Shells});
    case S::Hedge: {
        TStyleInfo s = Elevation(TrNoop("Siepe a blocchi"), M::DarkGrass, M::HedgeFace, M::Grass, {});
        s.Roughness = 10;
        s.Roundness = 20;
        return s;
    }
    case S::StoneTerrace: {
        TStyleInfo s = Elevation(TrNoop("Gradone di pietra"), M::Slabs, M::StoneStep, M::Grass, {});
        s.Roughness = 0;
        s.Roundness = 0;
        return s;
    }
    case S::ShallowWater: return Liquid(TrNoop("Acqua bassa"), M::ShallowWater, M::Sand);
    case S::DeepWater: {
        TStyleInfo s = Liquid(TrNoop("Acqua profonda"), M::DeepWater, M::Sand);
        // Depth is set only for DeepWater; the other liquids keep the Natural baseline false.
        s.Depth = true;
        return s;
    }
    case S::Sewer: {
        TStyleInfo s = Liquid(TrNoop("Acqua di fogna"), M::Sewer, M::Concrete);
        s.Roughness = 0;
        s.Roundness = 0;
        return s;
    }
    case S::ToxicSlime: return Liquid(TrNoop("Melma tossica"), M::ToxicSlime, M::Rock);
    case S::LavaFlow: return Liquid(TrNoop("Colata di lava"), M::LavaFlow, M::Volcanic);
    case S::WallPlanks: return WallStyle(M::WallPlanks, false, C::ExteriorWall);
    case S::WallCrackedPlaster: return WallStyle(M::WallCrackedPlaster, true, C::InteriorWall);
    case S::WallMosaic: return WallStyle(M::WallMosaic, true, C::InteriorWall);
    case S::WallStainedConcrete: return WallStyle(M::WallStainedConcrete, false, C::ExteriorWall);
    case S::WallSciFi: return WallStyle(M::WallSciFi, true, C::SciFi);
    case S::WallDungeon: return WallStyle(M::WallDungeon, false, C::InteriorWall);
    case S::WallCave: return WallStyle(M::WallCave, false, C::ExteriorWall);
    case S::PlainDirt: {
        // PlainDirt and PlainGrass use each other as the outside material and both have decoration
        // density 0.
        TStyleInfo s = Natural(TrNoop("Terra semplice"), M::PlainDirt, {}, true, M::PlainGrass);
        s.Decorations = 0;
        return s;
    }
    case S::PlainGrass: {
        TStyleInfo s = Natural(TrNoop("Erba semplice"), M::PlainGrass, {}, true, M::PlainDirt);
        s.Decorations = 0;
        return s;
    }
    case S::AlienGround: {
        TStyleInfo s = Natural(TrNoop("Terreno alieno"), M::AlienGround, {D::Crystals});
        s.Category = C::SciFi;
        // A natural style placed in SciFi with four frames; its material AlienGround is built with
        // Animated.
        s.Frames = 4;
        return s;
    }
    case S::EnergyGrid: {
        TStyleInfo s = Paving(TrNoop("Griglia di energia"), M::EnergyGrid);
        s.Category = C::SciFi;
        s.Frames = 4;
        return s;
    }
    case S::WallPipes: return WallStyle(M::WallPipes, true, C::SciFi);
    case S::WallServer: {
        TStyleInfo s = WallStyle(M::WallServer, true, C::SciFi);
        // The only wall style with more than one default frame, matching WallServer's Animated
        // material.
        s.Frames = 4;
        return s;
    }
    case S::Simple: {
        // Simple is the only style in the Simple category, with flat shapes, no decorations and an
        // optional curb.
        TStyleInfo s = Natural(TrNoop("Terreno semplice"), M::Flat, {}, true, M::PlainDirt);
        s.Roughness = 0;
        s.Roundness = 0;
        s.Decorations = 0;
        s.Curb = TCurbUse::Optional;
        s.Category = C::Simple;
        return s;
    }
    }
    // Every enumerator has a case above, so only a value cast from outside the enumeration gets
    // here. The default record returned is discarded by ForStyle.
    AKnown = false;
    return {};
}

} // namespace

// Returns a new record on every call. Names are TrNoop source texts that the caller still has to
// translate.
TMaterialInfo MaterialInfo(TTerrainMaterial AMaterial)
{
    switch (AMaterial) {
    case M::Dirt: return DirtEntry(TrNoop("Terra"));
    case M::Sand: return Plain(TrNoop("Sabbia"), 0xD8C08A, kNeutralAccent, false);
    case M::Grass: return GrassEntry(TrNoop("Erba"));
    case M::DarkGrass: return Grassy(TrNoop("Erba scura"), 0x3E7A30);
    case M::Bricks: return Plain(TrNoop("Mattoni"), 0xA8583C, kNeutralAccent, false);
    case M::Cobble: return Plain(TrNoop("Ciottolato"), 0x8E8A84, kNeutralAccent, false);
    case M::Slabs: return Plain(TrNoop("Lastre"), 0xAAA69C, kNeutralAccent, false);
    case M::Snow: return Plain(TrNoop("Neve"), 0xE8EEF4, 0x9CB8D8, false);
    case M::Ice: return Plain(TrNoop("Ghiaccio"), 0xA8D8EC, 0xF4FCFF, false, E::LightRim);
    case M::Water: return Plain(TrNoop("Acqua"), 0x3C7CBE, 0xEAF4FA, true, E::Foam);
    case M::Lava: return Plain(TrNoop("Lava"), 0x5A2A20, 0xFF9A2C, true, E::Glow);
    case M::Mud: return Plain(TrNoop("Fango"), 0x6A5038, 0x6E7A78, true);
    case M::Swamp: return Plain(TrNoop("Palude"), 0x4E5A34, 0x4A6A62, true);
    case M::Rock: return Plain(TrNoop("Roccia"), 0x7E7A74, 0x6E7E4A, false);
    case M::Gravel: return Plain(TrNoop("Ghiaia"), 0x948E84, kNeutralAccent, false);
    case M::Meadow: return Grassy(TrNoop("Prato fiorito"), 0x68A83E);
    case M::ForestFloor: return Plain(TrNoop("Sottobosco"), 0x5A4630, 0xB0702C, true);
    case M::AutumnGrass: return Grassy(TrNoop("Erba d'autunno"), 0x9A8A3A, 0xC8642C);
    case M::Farmland: return Plain(TrNoop("Campo arato"), 0x7A5634, kNeutralAccent, false);
    case M::Wheat: return Plain(TrNoop("Grano"), 0xC4A24C, 0xECD27A, true);
    case M::Moss: return Grassy(TrNoop("Muschio"), 0x4E7A34);
    case M::Asphalt: return Plain(TrNoop("Asfalto"), 0x4A4A4E, 0xB8B8B0, true);
    case M::Sidewalk: return Plain(TrNoop("Marciapiede"), 0xA8A6A0, kNeutralAccent, false);
    case M::Herringbone: return Plain(TrNoop("Spina di pesce"), 0xA4603E, kNeutralAccent, false);
    case M::BasketWeave: return Plain(TrNoop("Mattoni a cesto"), 0x9E6444, kNeutralAccent, false);
    case M::HexTiles: return Plain(TrNoop("Esagonelle"), 0xB4A894, kNeutralAccent, false);
    case M::Planks: return Plain(TrNoop("Assi di legno"), 0x9A6C40, kNeutralAccent, false);
    case M::Terracotta: return Plain(TrNoop("Cotto"), 0xB8643C, 0xD8CCB0, true);
    case M::Marble: return Plain(TrNoop("Marmo"), 0xDCD8D0, 0x7A7A86, true);
    case M::Checker: return Plain(TrNoop("Scacchiera"), 0xD8D4C8, 0x3A3A42, true);
    case M::Flagstones: return Plain(TrNoop("Lastricato irregolare"), 0x9C9484, 0x5E5A50, true);
    case M::MetalPlate: return Plain(TrNoop("Lamiera"), 0x8A9098, kNeutralAccent, false);
    case M::Concrete: return Plain(TrNoop("Cemento"), 0xA0A09A, kNeutralAccent, false);
    case M::Setts: return Plain(TrNoop("Sampietrini"), 0x6E6A66, kNeutralAccent, false);
    case M::WallBrick: return Wall(TrNoop("Muro di mattoni"), 0xB0845C, 0x8A8478);
    case M::WallRedBrick: return Wall(TrNoop("Muro di mattoni rossi"), 0xA84A34, 0x5E5A56);
    case M::WallConcrete: return Wall(TrNoop("Muro di cemento"), 0x9C9C98, 0x767674);
    case M::WallStone: return Wall(TrNoop("Muro di pietra squadrata"), 0xA09A8C, 0x7A7468);
    case M::WallRubble: return Wall(TrNoop("Muro a secco"), 0x8E867A, 0x686256);
    case M::WallClapboard: return Wall(TrNoop("Perlinato esterno"), 0xD0C8B0, 0x8A6E50);
    case M::WallStucco: return Wall(TrNoop("Intonaco esterno"), 0xD8C8A0, 0xA89878);
    case M::WallCorrugated: return Wall(TrNoop("Lamiera ondulata"), 0x8C969E, 0x6E767C, 0xA8643A);
    case M::WallLogs: return Wall(TrNoop("Muro di tronchi"), 0x8A5E36, 0x664426);
    case M::WallCinder: return Wall(TrNoop("Blocchi di cemento"), 0xA8A8A0, 0x84847C);
    case M::PaperStripes: return Wall(TrNoop("Carta da parati a righe"), 0xB8C8A0, 0x7A6A54, 0xC89A48);
    case M::PaperDiamonds: return Wall(TrNoop("Carta da parati a rombi"), 0xD8B8A0, 0x7A5A48, 0x8A4A4A);
    case M::PaperFloral: return Wall(TrNoop("Carta da parati a fiori"), 0xD0D4BC, 0x7A6A54, 0x5E8A4A, true);
    case M::WoodPanel: return Wall(TrNoop("Pannelli di legno"), 0x8A5A34, 0x5E3C22);
    case M::Wainscot: return Wall(TrNoop("Boiserie e carta da parati"), 0xC8B890, 0x8A7A5A, 0x7A4E2C);
    case M::Plaster: return Wall(TrNoop("Intonaco dipinto"), 0xD8D0BC, 0xA8A08C);
    case M::BathTiles: return Wall(TrNoop("Piastrelle del bagno"), 0xB8D8E0, 0x88A6AE);
    case M::CastleStone: return Wall(TrNoop("Pietra del castello"), 0x8A8478, 0x666056);
    case M::Whitewash: return Wall(TrNoop("Mattoni imbiancati"), 0xE0DCD0, 0xB0ACA0);
    case M::Bookshelf: return Wall(TrNoop("Libreria"), 0x8A3A34, 0x5A3A22, 0xA07040, true);
    case M::TallGrass: return Grassy(TrNoop("Erba alta"), 0x5A9638);
    case M::Clover: return Grassy(TrNoop("Trifoglio"), 0x4E9440);
    case M::RootsFloor: return Plain(TrNoop("Sottobosco con radici"), 0x5C4632, 0xA07A4C, true);
    case M::DryGrass: return Grassy(TrNoop("Erba secca"), 0xA89A58);
    case M::PuddleMud: return Plain(TrNoop("Fango con pozze"), 0x6E5438, 0x6A7C84, true);
    case M::WetSand: return Plain(TrNoop("Sabbia bagnata"), 0xB09A6E, 0xE6E2D2, true);
    case M::SnowPrints: return Plain(TrNoop("Neve con orme"), 0xE8EEF4, 0x9CB8D8, false);
    case M::CaveFloor: return Plain(TrNoop("Grotta"), 0x5E5866, 0x8A7EB0, true);
    case M::Volcanic: return Plain(TrNoop("Terreno vulcanico"), 0x3E3834, 0xFF7A2C, true);
    case M::CrackedAsphalt: return Plain(TrNoop("Asfalto crepato"), 0x4E4E52, 0xB8B8B0, true);
    case M::MetalGrate: return Plain(TrNoop("Griglia metallica"), 0x70767E, kNeutralAccent, false);
    case M::FramedConcrete: return Plain(TrNoop("Cemento a pannelli"), 0x9A9A94, kNeutralAccent, false);
    case M::HazardFloor: return Plain(TrNoop("Pavimento industriale"), 0x7E8288, 0xE8C02C, true);
    case M::DiamondTiles: return Plain(TrNoop("Piastrelle a rombi"), 0xD0C8B4, 0x4A6A8A, true);
    case M::Carpet: return Plain(TrNoop("Moquette"), 0x8A3A3A, 0xD8B060, true);
    case M::HospitalTiles: return Plain(TrNoop("Piastrelle d'ospedale"), 0xD4DCD8, 0x6AA8A0, true);
    case M::DungeonFloor: return Plain(TrNoop("Pavimento di dungeon"), 0x6A6460, 0x5A7A3A, true);
    case M::SciFiPanels: return Plain(TrNoop("Pannelli sci-fi"), 0x6A7480, 0x5CD8F0, true);
    case M::CliffRock: return Plain(TrNoop("Parete di roccia"), 0x7A746C, kNeutralAccent, false);
    case M::EarthBank: return Plain(TrNoop("Parete di terra"), 0x8A6440, 0xB0A080, true);
    case M::SandBank: return Plain(TrNoop("Parete di sabbia"), 0xC8AE7A, kNeutralAccent, false);
    case M::HedgeFace: return Plain(TrNoop("Siepe"), 0x3A6A2C, kNeutralAccent, false);
    case M::StoneStep: return Plain(TrNoop("Gradone di pietra"), 0x9A968C, kNeutralAccent, false);
    case M::ShallowWater: return Animated(TrNoop("Acqua bassa"), 0x58A8D0, 0xEAF6FA, E::Foam);
    case M::DeepWater: return Animated(TrNoop("Acqua profonda"), 0x2A5A9A, 0xE4F0FA, E::Foam);
    case M::Sewer: return Animated(TrNoop("Acqua di fogna"), 0x5A6A48, 0xA89A6A, E::Dark);
    case M::ToxicSlime: return Animated(TrNoop("Melma tossica"), 0x6AB82C, 0xDAF870, E::LightRim);
    case M::LavaFlow: return Animated(TrNoop("Colata di lava"), 0x4E2620, 0xFF9A2C, E::Glow);
    case M::WallPlanks: return Wall(TrNoop("Muro di assi"), 0x9A7048, 0x6E4E30);
    case M::WallCrackedPlaster: return Wall(TrNoop("Intonaco crepato"), 0xD0C4A8, 0xA09478, 0xA0583C);
    case M::WallMosaic: return Wall(TrNoop("Mosaico"), 0x4A8AA8, 0x386A82, 0xD8B040);
    case M::WallStainedConcrete: return Wall(TrNoop("Cemento macchiato"), 0x8E8E88, 0x6C6C66);
    case M::WallSciFi: return Wall(TrNoop("Parete sci-fi"), 0x7A8490, 0x4E5660, 0x5CD8F0);
    case M::WallDungeon: return Wall(TrNoop("Pietra da dungeon"), 0x6E6860, 0x4E4A44, 0x5A7A3A);
    case M::WallCave: return Wall(TrNoop("Parete di grotta"), 0x6A6056, 0x4A4440);
    case M::PlainDirt: return DirtEntry(TrNoop("Terra semplice"));
    case M::PlainGrass: return GrassEntry(TrNoop("Erba semplice"));
    case M::AlienGround: return Animated(TrNoop("Terreno alieno"), 0x6A4A7A, 0x7AF0C8, E::Dark);
    case M::CircuitFloor: return Plain(TrNoop("Circuiti"), 0x2E4A3A, 0xD8B048, true);
    case M::EnergyGrid: return Animated(TrNoop("Griglia di energia"), 0x2A2E44, 0x4AD8F8, E::Dark);
    case M::TechHex: return Plain(TrNoop("Esagoni tech"), 0x5A6470, 0x6AE0F0, true);
    case M::VentDeck: return Plain(TrNoop("Ponte con prese d'aria"), 0x707880, 0x4C6A8A, true);
    case M::WallPipes: return Wall(TrNoop("Parete con tubi"), 0x6A7078, 0x4A5058, 0xB08A4A);
    case M::WallServer: {
        // WallServer is the only wall that is both multicolour and Animated; Wall leaves Animated
        // false, so it is set afterwards.
        TMaterialInfo info = Wall(TrNoop("Armadi di server"), 0x3A4048, 0x2C3238, 0x60F070, true);
        info.Animated = true;
        return info;
    }
    // Flat uses the same base colour as Grass but is built with Plain, so it has a Dark edge, no
    // grassy rim and no accent texture.
    case M::Flat: return Plain(TrNoop("Tinta unita"), 0x5E9E3C, kNeutralAccent, false);
    }
    // Reached only for values outside the enumeration; they fall back to Dirt's entry, name
    // included.
    return DirtEntry(TrNoop("Terra"));
}

void TStyleInfo::ForStyle(TTerrainStyle AStyle)
{
    // Initialised because StyleEntry writes it on every path, and it is read only after that call.
    bool known = false;
    TStyleInfo entry = StyleEntry(AStyle, known);
    // Copies only known entries, so an unknown style leaves the record exactly as it was,
    // including any earlier style's values.
    if (known) *this = std::move(entry);
}

TTerrainCategory TerrainStyleCategory(TTerrainStyle AStyle)
{
    // A default-built record has Category Natural. A style outside the catalogue leaves it
    // untouched and so reports Natural.
    TStyleInfo info;
    // Builds the whole entry just to read one field; wall styles also run MaterialInfo for their
    // name.
    info.ForStyle(AStyle);
    return info.Category;
}

std::string TerrainCategoryName(TTerrainCategory ACategory)
{
    switch (ACategory) {
    case C::Natural: return TrNoop("Terreni naturali");
    case C::Paving: return TrNoop("Pavimentazioni");
    case C::ExteriorWall: return TrNoop("Muri esterni");
    case C::InteriorWall: return TrNoop("Muri interni");
    case C::Elevation: return TrNoop("Rialzi");
    case C::Liquid: return TrNoop("Liquidi animati");
    case C::InteriorFloor: return TrNoop("Pavimenti interni");
    case C::SciFi: return TrNoop("Fantascienza");
    case C::Simple: return TrNoop("Semplice");
    }
    // Reached only for values outside the enumeration; returns an empty name.
    return {};
}

std::vector<TTerrainStyle> TerrainStylesOfCategory(TTerrainCategory ACategory)
{
    std::vector<TTerrainStyle> result;
    // Walks the integer range 0..kTerrainStyleCount-1, so the count must match the enumeration; a
    // larger count would feed out-of-catalogue values that TerrainStyleCategory reports as
    // Natural.
    for (int32_t i = 0; i < kTerrainStyleCount; ++i) {
        const auto style = static_cast<TTerrainStyle>(i);
        // Results keep enumeration order. For ExteriorWall this yields WallBrick..WallCinder, then
        // WallPlanks, WallStainedConcrete and WallCave, which are reached later in the scan.
        if (TerrainStyleCategory(style) == ACategory) result.push_back(style);
    }
    return result;
}

} // namespace qm
