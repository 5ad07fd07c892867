/*
 * Connects the terrain generator dialog to the generator: it converts between control values and
 * TTerrainGenParams, decides which controls are enabled, picks defaults from the current document
 * and tileset, composes status texts and renders the preview. RenderTerrainPreview works on a
 * clone of the palette and on a freshly built generation tileset, so the document itself is not
 * changed. It resolves the ramps, builds the plan, renders every job of each frame in parallel,
 * then lays the tiles out either as the atlas with one-pixel gaps or as a 15 x 10 test map.
 * Cancellation is checked for every job and after every frame.
 */
#include "tilegen/UTerrainGenDialog.h"

#include <algorithm>
#include <array>
#include <atomic>

#include <tbb/parallel_for.h>

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "tilegen/UTerrainGenOps.h"

namespace qm {

// ---- the controls ----

TTerrainGenParams TerrainGenParamsFromControls(const TTerrainGenControls& AControls)
{
    // Every field is overwritten from the controls below; the defaults only supply Style.
    TTerrainGenParams params = TTerrainGenParams::Default(AControls.Style);
    params.BaseColor = AControls.BaseColor;
    params.Contrast = AControls.Contrast;
    params.Density = AControls.Density;
    params.Decorations = AControls.Decorations;
    params.Wear = AControls.Wear;
    params.Roughness = AControls.Roughness;
    params.Roundness = AControls.Roundness;
    params.Extent = AControls.Extent;
    params.CurbWidth = AControls.CurbWidth;
    // A negative seed from the controls becomes 0.
    params.Seed = static_cast<uint32_t>(std::max(0, AControls.Seed));
    params.Variants = AControls.Variants;
    params.Frames = AControls.Frames;
    params.FrameDuration = AControls.FrameDuration;
    params.PavingCurb = AControls.PavingCurb;
    // Light is clamped into 0..7 before the cast, and only Outside 1 means Fill; any other value
    // is Transparent.
    params.Light = static_cast<TLightDirection>(std::clamp(AControls.Light, 0, 7));
    params.Outside = AControls.Outside == 1 ? TTerrainOutside::Fill : TTerrainOutside::Transparent;
    params.OutsideMaterial =
        static_cast<TTerrainMaterial>(std::clamp(AControls.OutsideMaterial, 0, kTerrainMaterialCount - 1));
    params.Atmospheres = AControls.Atmospheres;
    params.OutsideColor = AControls.OutsideColor;
    params.UseExistingColors = AControls.UseExistingColors;
    params.BorderColor = AControls.BorderColor;
    params.InsideNoise = AControls.InsideNoise;
    params.OutsideNoise = AControls.OutsideNoise;
    // The Simple style keeps its border checkbox and width in PavingCurb and CurbWidth, replacing
    // the values set above.
    if (params.IsSimple()) {
        params.PavingCurb = AControls.Border;
        params.CurbWidth = AControls.BorderWidth;
    }
    return params;
}

TTerrainGenControls TerrainGenControlsFromParams(const TTerrainGenParams& AParams)
{
    TTerrainGenControls controls;
    controls.Style = AParams.Style;
    controls.BaseColor = AParams.BaseColor;
    controls.Roughness = AParams.Roughness;
    controls.Roundness = AParams.Roundness;
    controls.Extent = AParams.Extent;
    // The control shows seeds from 1 to 99999: seed 0 shows as 1 and larger seeds as 99999, so
    // such seeds do not come back unchanged.
    controls.Seed = AParams.Seed == 0 ? 1 : static_cast<int32_t>(std::min<uint32_t>(AParams.Seed, 99999u));
    controls.Contrast = AParams.Contrast;
    controls.Density = AParams.Density;
    controls.Decorations = AParams.Decorations;
    controls.Wear = AParams.Wear;
    controls.CurbWidth = AParams.CurbWidth;
    controls.PavingCurb = AParams.PavingCurb;
    controls.Light = static_cast<int32_t>(AParams.Light);
    controls.Variants = AParams.Variants;
    controls.Frames = AParams.Frames;
    controls.FrameDuration = AParams.FrameDuration;
    // Border mirrors PavingCurb, the field the Simple style stores it in; a width of 0 or less
    // shows as 1.
    controls.Border = AParams.PavingCurb;
    controls.BorderColor = AParams.BorderColor;
    controls.BorderWidth = AParams.CurbWidth > 0 ? AParams.CurbWidth : 1;
    controls.InsideNoise = AParams.InsideNoise;
    controls.OutsideNoise = AParams.OutsideNoise;
    controls.Atmospheres = AParams.Atmospheres;
    controls.Outside = AParams.Outside == TTerrainOutside::Fill ? 1 : 0;
    controls.OutsideMaterial = static_cast<int32_t>(AParams.OutsideMaterial);
    controls.OutsideColor = AParams.OutsideColor;
    controls.UseExistingColors = AParams.UseExistingColors;
    return controls;
}

TTerrainGenParams TerrainGenStyleChange(const TTerrainGenParams& ACurrent, TTerrainStyle AStyle)
{
    // A style change starts again from the new style's defaults, keeping only seed, light,
    // variants, colour mode and atmospheres.
    TTerrainGenParams params = TTerrainGenParams::Default(AStyle);
    params.Seed = ACurrent.Seed;
    params.Light = ACurrent.Light;
    params.Variants = ACurrent.Variants;
    params.UseExistingColors = ACurrent.UseExistingColors;
    params.Atmospheres = ACurrent.Atmospheres;
    return params;
}

TTerrainGenEnabled TerrainGenEnabled(const TTerrainGenControls& AControls)
{
    // Judged on the params the controls would produce, so the Simple style's border override is
    // taken into account.
    const TTerrainGenParams params = TerrainGenParamsFromControls(AControls);
    const bool fill = params.Outside == TTerrainOutside::Fill;
    TTerrainGenEnabled enabled;
    enabled.Curb = params.HasCurb();
    // The paving curb checkbox is enabled only for styles whose curb is optional.
    enabled.PavingCurb = params.Info().Curb == TCurbUse::Optional;
    enabled.OutsideColor = fill;
    enabled.OutsideMaterial = fill && !params.IsSimple();
    enabled.TextureGroup = !params.IsSimple();
    enabled.SimpleGroup = params.IsSimple();
    enabled.BorderRow = AControls.Border;
    enabled.NoiseInRow = AControls.InsideNoise.Enabled;
    enabled.NoiseOut = fill;
    enabled.NoiseOutRow = fill && AControls.OutsideNoise.Enabled;
    enabled.Frames = MaterialInfo(params.InsideMaterial()).Animated;
    // The duration control needs an animated material and more than one frame.
    enabled.FrameDuration = enabled.Frames && params.FrameCount() > 1;
    return enabled;
}

int32_t TerrainGenTemplateItem(TTileTemplate ATemplate)
{
    // List items are 0 for Blob47, 1 for Corners16 and 2 for Sides16; TerrainGenTemplateOfItem
    // maps any other item to Blob47.
    if (ATemplate == TTileTemplate::Corners16) return 1;
    if (ATemplate == TTileTemplate::Sides16) return 2;
    return 0;
}

TTileTemplate TerrainGenTemplateOfItem(int32_t AItem)
{
    if (AItem == 1) return TTileTemplate::Corners16;
    if (AItem == 2) return TTileTemplate::Sides16;
    return TTileTemplate::Blob47;
}

std::string TerrainGenName(const std::string& AText, TTerrainStyle AStyle)
{
    std::string name = TrimBlanks(AText);
    // A blank or all-whitespace name falls back to the translated style name.
    return name.empty() ? Translate(TerrainStyleName(AStyle)) : name;
}

TTerrainStyle TerrainGenSelectedStyle(const std::vector<TTerrainStyle>& AStyles, int32_t AItem)
{
    if (AItem >= 0 && AItem < static_cast<int32_t>(AStyles.size())) return AStyles[static_cast<size_t>(AItem)];
    // An item out of range picks the first style, or GrassOnDirt when the list is empty.
    return AStyles.empty() ? TTerrainStyle::GrassOnDirt : AStyles.front();
}

int32_t TerrainGenViewAfterAtmosphere(int32_t AView, TTerrainAtmosphere AAtmosphere, bool AChecked)
{
    // Each atmosphere has its own view counted from FirstAtmosphere; checking it shows that view,
    // unchecking it while shown returns to the test map, and any other view stays.
    const int32_t own = TerrainGenView::FirstAtmosphere + static_cast<int32_t>(AAtmosphere);
    if (AChecked) return own;
    return AView == own ? TerrainGenView::TestMap : AView;
}

// ---- what the main window proposes ----

TTerrainGenParams InitialTerrainGenParams(bool AUsed, const TTerrainGenParams& ARemembered,
                                          const TSpriteDocument& ADocument)
{
    // Once the dialog has been used, the remembered params come back whole; the first time,
    // GrassOnDirt defaults take the light of the document's grids.
    if (AUsed) return ARemembered;
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    params.Light = ADocument.Grids().Light;
    return params;
}

TTileTemplate DefaultTerrainTemplate(const TTileset* ATileset)
{
    // The template follows the mode of the first terrain set.
    if (!ATileset || ATileset->TerrainSets().empty()) return TTileTemplate::Blob47;
    return TemplateForMode(ATileset->TerrainSets().front()->Mode());
}

std::string DefaultTerrainName(const TTileset* ATileset, const TTerrainGenParams& AParams)
{
    // The name of the first terrain of the first set is proposed; otherwise the translated style
    // name.
    if (ATileset && !ATileset->TerrainSets().empty() && !ATileset->TerrainSets().front()->Terrains().empty())
        return ATileset->TerrainSets().front()->Terrains().front().Name;
    return Translate(TerrainStyleName(AParams.Style));
}

std::string TerrainGeneratedStatus(const TTerrainGenParams& AParams)
{
    // The style's name tells the pair it makes with its own outside; another outside terrain
    // makes another pair, named by its two materials.
    const TStyleInfo info = AParams.Info();
    // A style that fills with its own outside material is named by the style alone; for example a
    // different outside material picked by the user gives the text with both material names.
    const bool ownPair = info.Fill && AParams.OutsideMaterial == info.Outside;
    std::string text;
    if (AParams.Outside == TTerrainOutside::Fill && !AParams.IsSimple() && !ownPair)
        text = TranslateFmt("Terreno generato: %s su %s.", Translate(MaterialName(AParams.InsideMaterial())),
                            Translate(MaterialName(AParams.OutsideMaterial)));
    else
        text = TranslateFmt("Terreno generato: %s.", Translate(TerrainStyleName(AParams.Style)));
    // The atmosphere notice is appended whenever any atmosphere is chosen.
    if (!AParams.Atmospheres.IsEmpty())
        text += " " + Translate("Le atmosfere sono varianti della palette: sceglile nel pannello Palette.");
    return text;
}

// ---- the preview ----

std::string TerrainPreviewInfo(bool AReplaced, bool AUseExisting, int32_t AEntries, int32_t AAdded, bool AFull)
{
    std::string text;
    // A replaced palette reports its total entries; otherwise the number of new colours, or the
    // nearest-colour notice when none were added.
    if (AReplaced)
        text = TranslatePlural("La palette riparte da zero: %d colore.", "La palette riparte da zero: %d colori.", AEntries);
    else if (AUseExisting || AAdded == 0)
        text = Translate("Nessun colore nuovo: ogni tono usa il colore più vicino della palette.");
    else
        text = TranslateFmt("Colori nuovi nella palette: %d.", AAdded);
    // The full-palette notice only applies when colours were being added.
    if (!AUseExisting && AFull)
        text += " " + Translate("La palette è piena: i toni mancanti usano il colore più vicino.");
    // clang-format off
    return Translate("Il tileset si ricrea da zero: pixel, bit, terreni, collisioni, dati e mappa di prova di adesso si cancellano.") + " " + text;
    // clang-format on
}

namespace {

constexpr int32_t kTestMapWidth = 15;
constexpr int32_t kTestMapHeight = 10;

// The tiles of one frame, one slot per atlas cell (columns x rows), row by row.
using TTileGrid = std::vector<std::unique_ptr<TPixelBuffer>>;

TAlphaColor CheckerAt(const TTerrainPreviewInput& AInput, int32_t X, int32_t Y)
{
    // Four-pixel squares: pixel (5, 2) gives 1 + 0 = 1, odd, so CheckerB.
    return (X / 4 + Y / 4) % 2 == 0 ? AInput.CheckerA : AInput.CheckerB;
}

// Copies one tile into the picture at (ALeft, ATop); index 0 shows the checkerboard.
void PutTile(TRgbaImage& APicture, const TPixelBuffer* ATile, int32_t ALeft, int32_t ATop, int32_t AWidth,
             int32_t AHeight, const std::array<TAlphaColor, 256>& AColors, const TTerrainPreviewInput& AInput)
{
    for (int32_t y = 0; y < AHeight; ++y) {
        TAlphaColor* row = APicture.Row(ATop + y);
        for (int32_t x = 0; x < AWidth; ++x) {
            // A null tile or a position beyond the tile's bounds reads as index 0 and shows the
            // checkerboard.
            const uint8_t index = ATile && ATile->InBounds(x, y) ? ATile->GetPixel(x, y) : 0;
            row[ALeft + x] = index > 0 ? AColors[index] : CheckerAt(AInput, ALeft + x, ATop + y);
        }
    }
}

} // namespace

TTerrainPreview RenderTerrainPreview(const TTerrainPreviewInput& AInput, const std::function<bool()>& ACancelled)
{
    TTerrainPreview result;
    const auto cancelled = [&] { return ACancelled && ACancelled(); };
    const TTerrainGenParams& params = AInput.Params;
    // Cell sizes below 1 are raised to 1.
    const int32_t cw = std::max(1, AInput.CellWidth);
    const int32_t ch = std::max(1, AInput.CellHeight);
    int32_t columns = 0;
    int32_t rows = 0;
    TemplateAtlasSize(AInput.Template, columns, rows);

    // The preview adds colours to a clone, so the document's palette is not changed; without a
    // palette a new one is created.
    std::unique_ptr<TPalette> palette = AInput.Palette ? AInput.Palette->Clone() : TPalette::Create();
    const int32_t before = palette->Count();
    // Decided before Clear, on the palette as it was.
    const bool replaced = CanReplacePalette(*palette, params);
    TTerrainPlan plan;
    TRampTable ramps{};
    // An error from the ramps, the tileset or the plan ends the preview with its message as Info
    // and no pictures.
    try {
        if (replaced) palette->Clear();
        ramps = ResolveRamps(*palette, params, !params.UseExistingColors);
        const auto generation = GenerationTileset(AInput.Template, AInput.TerrainName, AInput.Tileset.get());
        plan = BuildTerrainPlan(*generation, columns, rows, 0, 0, params);
    } catch (const ESpriteError& error) {
        result.Info = error.what();
        return result;
    }
    // A plan without a terrain set yields an empty result.
    if (!plan.Tileset || plan.Tileset->TerrainSets().empty()) return result;
    const TTerrainMode mode = plan.Tileset->TerrainSets().front()->Mode();
    const int32_t frames = params.FrameCount();

    // The test map's choices hold for every frame.
    std::vector<TAutotileChoice> choices;
    const bool atlas = AInput.View == TerrainGenView::Atlas;
    // The test map layout is chosen once from the plan's tileset and seed, so every frame shows
    // the same tiles in the same places; the atlas view needs none.
    if (!atlas) choices = ChooseTestMapTiles(*plan.Tileset, kTestMapWidth, kTestMapHeight, params.Seed);

    // The colours the pictures show; an atmosphere view shows every entry through it.
    std::array<TAlphaColor, 256> colors{};
    // Only the three atmosphere views recolour, and only real palette entries; higher indices keep
    // their display colour, and every colour is forced opaque.
    const int32_t atmosphere = AInput.View - TerrainGenView::FirstAtmosphere;
    for (int32_t i = 1; i < 256; ++i) {
        TAlphaColor color = palette->DisplayColor(static_cast<uint8_t>(i));
        if (atmosphere >= 0 && atmosphere < 3 && i <= palette->Count())
            color = AtmosphereColor(palette->GetColor(i), static_cast<TTerrainAtmosphere>(atmosphere));
        colors[static_cast<size_t>(i)] = color | 0xFF000000u;
    }

    // Cells outside columns x plan.Rows give null, which covers the outer tile's {-1, -1} when
    // there is none.
    const auto tileAt = [&](const TTileGrid& ATiles, TPoint ACell) -> const TPixelBuffer* {
        if (ACell.X < 0 || ACell.Y < 0 || ACell.X >= columns || ACell.Y >= plan.Rows) return nullptr;
        return ATiles[static_cast<size_t>(ACell.Y) * static_cast<size_t>(columns) + static_cast<size_t>(ACell.X)].get();
    };
    for (int32_t f = 0; f < frames; ++f) {
        // A fresh grid per frame, with a slot for every cell including rows the plan added below
        // the template.
        TTileGrid tiles(static_cast<size_t>(columns) * static_cast<size_t>(std::max(0, plan.Rows)));
        std::atomic<bool> stopped{false};
        // Each job writes only the slot of its own cell; once any iteration sees cancellation, the
        // stopped flag makes the rest return at once.
        tbb::parallel_for(size_t{0}, plan.Jobs.size(), [&](size_t i) {
            if (stopped.load() || cancelled()) {
                stopped = true;
                return;
            }
            const TTerrainJob& job = plan.Jobs[i];
            if (job.Column < 0 || job.Row < 0 || job.Column >= columns || job.Row >= plan.Rows) return;
            // The cell index doubles as the seed index, so decorations differ between cells but
            // match across frames and between preview runs.
            const int32_t index = job.Row * columns + job.Column;
            tiles[static_cast<size_t>(index)] =
                RenderTerrainTile(params, ramps, mode, 0, job.Bits, cw, ch, index, job.Outer, job.Variant, f);
        });
        // A cancelled frame discards every picture so far; the result carries only Cancelled.
        if (stopped.load() || cancelled()) {
            result.Cancelled = true;
            return result;
        }
        TRgbaImage picture;
        if (atlas) {
            // One-pixel gaps between cells: 4 columns of 16 pixels give 4 * 17 - 1 = 67 pixels,
            // the gaps painted with Surround.
            picture.Create(columns * (cw + 1) - 1, plan.Rows * (ch + 1) - 1);
            std::fill(picture.Pixels.begin(), picture.Pixels.end(), AInput.Surround);
            for (int32_t r = 0; r < plan.Rows; ++r)
                for (int32_t c = 0; c < columns; ++c)
                    if (const TPixelBuffer* tile = tileAt(tiles, {c, r}))
                        PutTile(picture, tile, c * (cw + 1), r * (ch + 1), cw, ch, colors, AInput);
        } else {
            picture.Create(kTestMapWidth * cw, kTestMapHeight * ch);
            for (int32_t y = 0; y < kTestMapHeight; ++y)
                for (int32_t x = 0; x < kTestMapWidth; ++x) {
                    const TAutotileChoice& choice = choices[static_cast<size_t>(y * kTestMapWidth + x)];
                    // An empty map position shows the outer tile when the plan has one, else the
                    // checkerboard.
                    const TPixelBuffer* tile = choice.IsEmpty() ? (plan.OuterTile.X >= 0 ? tileAt(tiles, plan.OuterTile) : nullptr)
                                                                : tileAt(tiles, choice.Tile);
                    PutTile(picture, tile, x * cw, y * ch, cw, ch, colors, AInput);
                }
        }
        result.Pictures.push_back(std::move(picture));
    }

    // When the palette was replaced, before is the old count and added is meaningless, but
    // TerrainPreviewInfo then reports the total instead.
    const int32_t added = palette->Count() - before;
    result.Info = TerrainPreviewInfo(replaced, params.UseExistingColors, palette->Count(), added,
                                     palette->Count() >= palette->MaxColors());
    // A single frame gives interval 0; otherwise the duration is clamped to 50..2000 milliseconds.
    result.Interval = frames > 1 ? std::clamp(params.FrameDuration, 50, 2000) : 0;
    return result;
}

} // namespace qm
