#pragma once
// What the terrain generator dialog shows and allows, without a window: the values of its
// controls and the parameters they stand for, which controls are enabled, what a change of
// style keeps, the settings the main window proposes, and the live preview (the generated tiles
// on a small test map or on the atlas, with the text about the palette). The preview works on
// copies that nobody else touches, so it may run on a worker thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "tilegen/UTerrainGenOps.h"

namespace qm {

class TPalette;
class TSpriteDocument;

// ---- the controls ----

// The dialog's controls as values: one field per control (spin boxes and check boxes of the
// texture group and of the flat-colour group apart), combos by item index.
struct TTerrainGenControls {
    TTerrainStyle Style = TTerrainStyle::GrassOnDirt;
    TAlphaColor BaseColor = 0;
    int32_t Roughness = 0, Roundness = 0, Extent = 50, Seed = 1;
    // The texture group.
    int32_t Contrast = 50, Density = 50, Decorations = 0, Wear = 0, CurbWidth = 0;
    bool PavingCurb = false;
    int32_t Light = 0;
    int32_t Variants = 0, Frames = 1, FrameDuration = 250;
    // The flat-colour group.
    bool Border = false;
    TAlphaColor BorderColor = 0;
    int32_t BorderWidth = 1;
    TSimpleNoise InsideNoise;
    TSimpleNoise OutsideNoise;
    // Below both groups.
    TTerrainAtmospheres Atmospheres;
    int32_t Outside = 0;
    int32_t OutsideMaterial = 0;
    TAlphaColor OutsideColor = 0;
    bool UseExistingColors = false;
    friend bool operator==(const TTerrainGenControls&, const TTerrainGenControls&) = default;
};

// The parameters the controls stand for: the style's defaults with every field taken from its
// control; the flat-colour style takes its border from "Bordo del terreno" and its width.
TTerrainGenParams TerrainGenParamsFromControls(const TTerrainGenControls& AControls);
// The controls that show the parameters: a seed of 0 shows as 1, the border width as the curb
// width when positive, else 1. Values are not clamped here (the spin boxes clamp).
TTerrainGenControls TerrainGenControlsFromParams(const TTerrainGenParams& AParams);

// The new parameters after the style changes to AStyle: its defaults, keeping seed, light,
// variants, "existing colours only" and atmospheres of ACurrent.
TTerrainGenParams TerrainGenStyleChange(const TTerrainGenParams& ACurrent, TTerrainStyle AStyle);

// Which controls are enabled (and which group shows) for the controls' values.
struct TTerrainGenEnabled {
    bool Curb = false;             // "Cordolo (px, 0 = auto)"
    bool PavingCurb = false;       // "Cordolo anche nelle pavimentazioni"
    bool OutsideColor = false;     // the outside colour button; its swatch is opaque when on
    bool OutsideMaterial = false;  // "Terreno esterno"
    bool TextureGroup = false;     // visible
    bool SimpleGroup = false;      // visible
    bool BorderRow = false;        // "Colore del bordo" and "Spessore del bordo (px)"
    bool NoiseInRow = false;       // the inside noise colour, frequency and amount
    bool NoiseOut = false;         // the check box "Rumore nell'esterno"
    bool NoiseOutRow = false;      // its colour, frequency and amount
    bool Frames = false;           // "Frame dell'animazione"
    bool FrameDuration = false;    // "Durata del frame (ms)"
    friend bool operator==(const TTerrainGenEnabled&, const TTerrainGenEnabled&) = default;
};
TTerrainGenEnabled TerrainGenEnabled(const TTerrainGenControls& AControls);

// The template combo: "Blob 47", "Angoli 16", "Lati 16".
int32_t TerrainGenTemplateItem(TTileTemplate ATemplate);
// Item 1 Corners16, item 2 Sides16, any other (none included) Blob47.
TTileTemplate TerrainGenTemplateOfItem(int32_t AItem);
// The edit's text trimmed; when empty, the translated name of the style.
std::string TerrainGenName(const std::string& AText, TTerrainStyle AStyle);
// The style at AItem of the listed styles; else the first listed; else GrassOnDirt.
TTerrainStyle TerrainGenSelectedStyle(const std::vector<TTerrainStyle>& AStyles, int32_t AItem);

// The preview views: the test map, the atlas, then the test map in each atmosphere.
namespace TerrainGenView {
inline constexpr int32_t TestMap = 0, Atlas = 1, FirstAtmosphere = 2, Count = 5;
}
// The view after an atmosphere box is ticked (its view) or cleared (the plain test map when
// its view was shown; else unchanged).
int32_t TerrainGenViewAfterAtmosphere(int32_t AView, TTerrainAtmosphere AAtmosphere, bool AChecked);

// A random seed 1..99999 from a uniform draw AValue in 0..99998.
inline int32_t TerrainGenSeedOfDraw(uint32_t AValue) { return static_cast<int32_t>(AValue % 99999u) + 1; }

// ---- what the main window proposes ----

// The remembered parameters when there are any, else the GrassOnDirt defaults with the
// document's grid light.
TTerrainGenParams InitialTerrainGenParams(bool AUsed, const TTerrainGenParams& ARemembered,
                                          const TSpriteDocument& ADocument);
// Blob47 without terrain sets, else the template of the first set's mode.
TTileTemplate DefaultTerrainTemplate(const TTileset* ATileset);
// The first terrain of the first set, else the translated name of the parameters' style.
std::string DefaultTerrainName(const TTileset* ATileset, const TTerrainGenParams& AParams);
// The status line after a generation: the style's name, and the palette-variant hint when any
// atmosphere was chosen.
std::string TerrainGeneratedStatus(const TTerrainGenParams& AParams);

// ---- the preview ----

// Everything one preview needs, copied: the job may outlive the dialog's state.
struct TTerrainPreviewInput {
    TTerrainGenParams Params;
    TTileTemplate Template = TTileTemplate::Blob47;
    std::string TerrainName;
    std::shared_ptr<const TTileset> Tileset;  // the document's, may be null
    std::shared_ptr<const TPalette> Palette;  // the document's
    int32_t CellWidth = 16;
    int32_t CellHeight = 16;
    int32_t View = TerrainGenView::TestMap;
    TAlphaColor CheckerA = 0, CheckerB = 0, Surround = 0;
};

struct TTerrainPreview {
    std::vector<TRgbaImage> Pictures;  // one per animation frame; none after a refusal
    std::string Info;                  // the text under the preview (the refusal's message)
    int32_t Interval = 0;              // milliseconds between pictures, 0 for one picture
    bool Cancelled = false;            // ACancelled answered true: the rest is incomplete
};

// Plans and renders the terrain on copies and composes one picture per frame. An ESpriteError
// of the planning becomes the Info of an empty preview; other exceptions pass on. ACancelled is
// asked between tiles.
TTerrainPreview RenderTerrainPreview(const TTerrainPreviewInput& AInput,
                                     const std::function<bool()>& ACancelled = {});
// The text about the palette: restart or added colours, a full palette, with the notice that
// the tileset is rebuilt in front.
std::string TerrainPreviewInfo(bool AReplaced, bool AUseExisting, int32_t AEntries, int32_t AAdded, bool AFull);

} // namespace qm
