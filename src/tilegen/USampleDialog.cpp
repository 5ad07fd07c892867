/*
 * Turns the tileset-from-sample dialog's control values into TSampleTilesetOptions and back, and
 * derives from them the edge-shape item, the enabled controls, the info text and the preview's
 * zoom, pan and checkered picture. TSampleWorkbench holds the samples behind two mutexes. FState
 * guards only the second sample and a version counter that each change bumps. FWork serialises the
 * costly part: Build and Preview both take it, call Analyse, which reuses the cached analyses
 * while the sample version and the four clean-up options are unchanged, and then call Generate on
 * those analyses.
 */
#include "tilegen/USampleDialog.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "algorithms/UCompositor.h"
#include "algorithms/UPngReader.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/UTextUtils.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Negative combo items such as -1 become item 0, so the enum casts below fall on the first value.
int32_t ItemOrZero(int32_t AItem) { return std::max(AItem, 0); }

TSampleKind KindOfItem(int32_t AItem)
{
    // Items above Wall's value become Wall; for example, an item index of 9 reads as a wall.
    return static_cast<TSampleKind>(std::clamp(AItem, 0, static_cast<int32_t>(TSampleKind::Wall)));
}

TSampleEdgeParams KindDefaults(int32_t AKindItem)
{
    // The defaults of the edge style that a kind item maps to, shared by the shape detection and
    // the shape choice below.
    return TSampleEdgeParams::Default(EdgeStyleForKind(KindOfItem(ItemOrZero(AKindItem))));
}

} // namespace

const std::vector<const char*>& SampleKindNames()
{
    static const std::vector<const char*> names = {TrNoop("Riempimento"), TrNoop("Isola"), TrNoop("Buca"),
                                                   TrNoop("Cima da platform"), TrNoop("Parete")};
    return names;
}

TSampleTilesetOptions SampleOptionsFromValues(const TSampleDialogValues& AValues)
{
    // The options start from their defaults, so any field the dialog has no control for keeps its
    // default value.
    TSampleTilesetOptions options = TSampleTilesetOptions::Default();
    options.Clean = TSampleCleanOptions::Default();
    options.Clean.Pitch = AValues.Pitch;
    options.Clean.ArtSide = AValues.ArtSide;
    options.Clean.MaxColors = AValues.Colors;
    options.Clean.TrimFrame = AValues.Trim;
    options.Kind = KindOfItem(ItemOrZero(AValues.Kind));
    // Only item 1 means generated edges; every other item, -1 included, means edges taken from the
    // sample.
    options.Edges = AValues.Edges == 1 ? TSampleEdgeMode::Generated : TSampleEdgeMode::FromSample;
    options.Outside = static_cast<TSampleOutsideMode>(std::clamp(ItemOrZero(AValues.Outside), 0, 2));
    options.Template = AValues.Template == 1   ? TTileTemplate::Corners16
                       : AValues.Template == 2 ? TTileTemplate::Sides16
                                               : TTileTemplate::Blob47;
    // Clearing the lowest bit makes the tile size even: 17 becomes 16 and 15 becomes 14.
    options.TileSize = AValues.TileSize & ~1;
    options.TerrainName = TrimBlanks(AValues.TerrainName);
    options.OutsideColor = AValues.OutsideColor;
    options.Variants = AValues.Variants;
    // Seeds of 0 or below become 1.
    options.Seed = static_cast<uint32_t>(std::max(AValues.Seed, 1));
    TSampleEdgeParams& edge = options.Edge;
    // Edge settings the dialog does not show, such as Style and Seed, come from the kind's style
    // defaults; every shown value then overwrites its default.
    edge = TSampleEdgeParams::Default(EdgeStyleForKind(options.Kind));
    edge.Outline = AValues.Outline;
    edge.Bevel = AValues.Bevel;
    edge.Shadow = AValues.Shadow;
    edge.Roughness = AValues.Roughness;
    edge.Roundness = AValues.Roundness;
    edge.Extent = AValues.Extent;
    edge.Fringe = AValues.Fringe;
    edge.Wear = AValues.Wear;
    edge.Cap = AValues.Cap;
    edge.Plinth = AValues.Plinth;
    // An outline colour of 0 means an automatic outline, which RenderEdgeTile draws one shade
    // darker than the fill's darkest colour.
    edge.OutlineColor = AValues.OutlineAuto ? 0 : AValues.OutlineColor;
    edge.Sunken = AValues.Relief == 1;
    edge.Light = static_cast<TLightDirection>(std::clamp(ItemOrZero(AValues.Light), 0, 7));
    return options;
}

TSampleDialogValues SampleValuesFromOptions(const TSampleTilesetOptions& AOptions, TAlphaColor AOutlineColor)
{
    TSampleDialogValues values;
    values.Pitch = RoundHalfEven(AOptions.Clean.Pitch);
    values.ArtSide = AOptions.Clean.ArtSide;
    values.Colors = AOptions.Clean.MaxColors;
    values.Trim = AOptions.Clean.TrimFrame;
    values.Kind = static_cast<int32_t>(AOptions.Kind);
    // This is the inverse of the template mapping above: Blob47, or any other template, shows as
    // item 0.
    values.Template = AOptions.Template == TTileTemplate::Corners16 ? 1 : AOptions.Template == TTileTemplate::Sides16 ? 2 : 0;
    values.TileSize = AOptions.TileSize;
    values.TerrainName = AOptions.TerrainName;
    values.Edges = static_cast<int32_t>(AOptions.Edges);
    values.Outside = static_cast<int32_t>(AOptions.Outside);
    values.OutsideColor = AOptions.OutsideColor;
    values.Variants = AOptions.Variants;
    // A seed of 0 shows as 1 and larger seeds are capped, so 123456 becomes 99999; the cap also
    // keeps the cast inside int32_t.
    values.Seed = AOptions.Seed == 0 ? 1 : static_cast<int32_t>(std::min<uint32_t>(AOptions.Seed, 99999));
    const TSampleEdgeParams& edge = AOptions.Edge;
    values.Outline = edge.Outline;
    // Options that carry a colour mean a manual outline; otherwise the swatch keeps the caller's
    // colour.
    values.OutlineAuto = edge.OutlineColor == 0;
    values.OutlineColor = edge.OutlineColor != 0 ? edge.OutlineColor : AOutlineColor;
    if (values.OutlineColor == 0) values.OutlineColor = 0xFF141414;
    values.Bevel = edge.Bevel;
    values.Relief = edge.Sunken ? 1 : 0;
    values.Light = static_cast<int32_t>(edge.Light);
    values.Shadow = edge.Shadow;
    values.Roughness = edge.Roughness;
    values.Roundness = edge.Roundness;
    values.Extent = edge.Extent;
    values.Fringe = edge.Fringe;
    values.Wear = edge.Wear;
    values.Cap = edge.Cap;
    values.Plinth = edge.Plinth;
    return values;
}

TSampleDialogValues MergeSampleSuggestion(const TSampleDialogValues& AStart, const TSampleDialogValues& ACurrent,
                                          const TSampleDialogValues& ASuggested)
{
    // The suggestion is the base. For each listed field, keepChanged puts back the current value
    // when it differs from the start value. For example, if the dialog opened with TileSize 16 and
    // the user set 32, the result keeps 32, while an untouched Colors takes the suggested count.
    TSampleDialogValues merged = ASuggested;
    const auto keepChanged = [&](auto... AFields) {
        ((ACurrent.*AFields != AStart.*AFields ? void(merged.*AFields = ACurrent.*AFields) : void()), ...);
    };
    using V = TSampleDialogValues;
    keepChanged(&V::Pitch, &V::ArtSide, &V::Colors, &V::Kind, &V::Template, &V::TileSize, &V::Edges, &V::Outside,
                &V::Variants, &V::Seed, &V::Outline, &V::Bevel, &V::Relief, &V::Light, &V::Shadow, &V::Roughness,
                &V::Roundness, &V::Extent, &V::Fringe, &V::Wear, &V::Cap, &V::Plinth);
    keepChanged(&V::Trim, &V::OutlineAuto);
    keepChanged(&V::OutsideColor, &V::OutlineColor);
    keepChanged(&V::TerrainName);
    return merged;
}

int32_t SampleEdgeShape(const TSampleDialogValues& AValues)
{
    // The all-zero test runs first, so a kind whose defaults are all zero still reads as straight.
    if (AValues.Roughness == 0 && AValues.Roundness == 0 && AValues.Fringe == 0 && AValues.Wear == 0) return 0;
    const TSampleEdgeParams d = KindDefaults(AValues.Kind);
    // With the Ground defaults, Roughness 35, Roundness 50 and Wear 20 (plus the default Fringe)
    // read as item 1; Roughness 36 reads as item 2.
    if (AValues.Roughness == d.Roughness && AValues.Roundness == d.Roundness && AValues.Fringe == d.Fringe &&
        AValues.Wear == d.Wear)
        return 1;
    return 2;
}

void ApplySampleEdgeShape(int32_t AShape, TSampleDialogValues& AValues)
{
    // Only the four shape values change; Extent and the other edge values stay as they are.
    if (AShape == 0) {
        AValues.Roughness = AValues.Roundness = AValues.Fringe = AValues.Wear = 0;
    } else if (AShape == 1) {
        const TSampleEdgeParams d = KindDefaults(AValues.Kind);
        AValues.Roughness = d.Roughness;
        AValues.Roundness = d.Roundness;
        AValues.Fringe = d.Fringe;
        AValues.Wear = d.Wear;
    }
}

TSampleTilesetOptions SampleKindChanged(const TSampleTilesetOptions& AOptions)
{
    TSampleTilesetOptions options = AOptions;
    // Island and hole kinds, or any kind IsEdgeSampleKind accepts, take their edges from the
    // sample; every other kind generates them.
    options.Edges = IsEdgeSampleKind(options.Kind) ? TSampleEdgeMode::FromSample : TSampleEdgeMode::Generated;
    if (options.Kind == TSampleKind::Wall) options.Template = TTileTemplate::Sides16;
    // The outline colour is saved across the reset, so a manual outline colour survives a change
    // of kind.
    const TAlphaColor outline = options.Edge.OutlineColor;
    options.Edge = TSampleEdgeParams::Default(EdgeStyleForKind(options.Kind));
    options.Edge.OutlineColor = outline;
    return options;
}

TSampleDialogEnabling SampleDialogEnabling(const TSampleTilesetOptions& AOptions, bool AOutlineAuto, bool AHasSecond)
{
    TSampleDialogEnabling on;
    const bool edgeKind = IsEdgeSampleKind(AOptions.Kind);
    const bool wall = AOptions.Kind == TSampleKind::Wall;
    // The generated-edge settings matter when edges are generated, or when the kind takes no edges
    // from the sample at all.
    const bool edgesOn = AOptions.Edges == TSampleEdgeMode::Generated || !edgeKind;
    on.Edges = edgeKind;
    on.EdgeColumn = edgesOn;
    // Walls have straight edges, so shape and relief are disabled for them; cap and plinth are
    // enabled only for walls.
    on.ShapeRelief = edgesOn && !wall;
    on.OutlineButton = edgesOn && !AOutlineAuto;
    on.CapPlinth = edgesOn && wall;
    on.OutsideButton = AOptions.Outside == TSampleOutsideMode::Color;
    on.ClearSecond = AHasSecond;
    return on;
}

std::string SampleInfoText(const TSampleAnalysis* AAnalysis, const TSpriteDocument* ADocument,
                           const std::string& ALastError, bool APitchRead)
{
    // Without an analysis, only the last error is shown.
    if (!AAnalysis) return ALastError;
    const TCleanSample& clean = *AAnalysis->Clean;
    // A used pitch of 1 or less is reported as no pixel grid.
    const std::string pitch = clean.UsedPitch > 1 ? TranslateFmt("passo dei pixel %.2f", clean.UsedPitch)
                                                  : Translate("nessuna griglia di pixel");
    // An out-of-range kind is clamped to the last name rather than indexing past the list.
    const auto kind = static_cast<size_t>(AAnalysis->Reading->Kind);
    const auto colors = static_cast<int64_t>(clean.Colors.size());
    // TranslatePlural takes the count that picks the singular or plural form first, and then the
    // format arguments, so the colour count appears twice.
    std::string text = TranslatePlural("Campione: %d × %d px (%s), %d colore, letto come: %s.",
                                       "Campione: %d × %d px (%s), %d colori, letto come: %s.", colors, clean.Width(),
                                       clean.Height(), pitch, colors,
                                    Translate(SampleKindNames()[std::min(kind, SampleKindNames().size() - 1)]));
    if (ADocument)
        text += " " + TranslatePlural("Tileset: %d × %d tile, %d colore.", "Tileset: %d × %d tile, %d colori.",
                                      ADocument->Palette().Count(), ADocument->Sheet().Columns, ADocument->Sheet().Rows,
                                      ADocument->Palette().Count());
    else if (!ALastError.empty()) {
        text += " " + ALastError;
        // Nothing to show from a pitch read from the picture: the user can set it.
        if (APitchRead)
            text += " " + TranslateFmt("Se il campione è letto male, imposta \"%s\" (1 per un campione non ingrandito).",
                                       Translate("Passo dei pixel (0 = auto)"));
    }
    return text;
}

int32_t SamplePreviewFitZoom(int32_t APictureWidth, int32_t APictureHeight, double ABoxWidth, double ABoxHeight,
                             double AScale)
{
    // An empty picture gives zoom 1, which avoids a division by zero below.
    if (APictureWidth < 1 || APictureHeight < 1) return 1;
    // The zoom is the largest whole number of device pixels per picture pixel that fits on both
    // axes. For example, a 100×50 picture in a 400×300 box at scale 1.5 gives trunc(600/100)=6
    // across and trunc(450/50)=9 down, so the zoom is 6. A picture larger than the box gives 0,
    // which the clamp raises to 1.
    const double across = std::trunc(ABoxWidth * AScale / APictureWidth);
    const double down = std::trunc(ABoxHeight * AScale / APictureHeight);
    return static_cast<int32_t>(std::clamp(std::min(across, down), 1.0, static_cast<double>(kSamplePreviewMaxZoom)));
}

TPointF ClampSamplePreviewPan(TPointF APan, int32_t APictureWidth, int32_t APictureHeight, double ABoxWidth,
                              double ABoxHeight, double AScale, int32_t AZoom)
{
    const double zoom = std::max(AZoom, 1);
    // The pan is measured in picture pixels. The visible span is the box times the scale, divided
    // by the zoom. For example, a 200-wide picture in a 100-wide box at scale 2 and zoom 4 shows
    // 50 pixels, so the pan X may run from 0 to 150. When the picture fits the box, the pan is
    // pinned at 0.
    const double maxX = std::max(0.0, APictureWidth - ABoxWidth * AScale / zoom);
    const double maxY = std::max(0.0, APictureHeight - ABoxHeight * AScale / zoom);
    return TPointF{static_cast<float>(RoundHalfEven(std::clamp(static_cast<double>(APan.X), 0.0, maxX))),
                   static_cast<float>(RoundHalfEven(std::clamp(static_cast<double>(APan.Y), 0.0, maxY)))};
}

TPointF SamplePreviewPanAfterZoom(TPointF APan, TPointF APoint, double AScale, int32_t AOldZoom, int32_t ANewZoom)
{
    // The picture coordinate under a point is pan + point·scale/zoom; the new pan keeps it equal.
    // For example, with pan 10, point 40 and scale 1, going from zoom 2 to zoom 4 gives
    // 10+20−10=20, and the picture coordinate stays 30.
    const double before = AScale / AOldZoom, after = AScale / ANewZoom;
    return TPointF{static_cast<float>(APan.X + APoint.X * before - APoint.X * after),
                   static_cast<float>(APan.Y + APoint.Y * before - APoint.Y * after)};
}

TRgbaImage SamplePreviewPicture(const TRgbaImage& APicture, TAlphaColor ACheckerA, TAlphaColor ACheckerB)
{
    TRgbaImage result(APicture.Width, APicture.Height);
    for (int32_t y = 0; y < APicture.Height; ++y) {
        const TAlphaColor* source = APicture.Row(y);
        TAlphaColor* target = result.Row(y);
        for (int32_t x = 0; x < APicture.Width; ++x) {
            const TAlphaColor c = source[x];
            // The alpha is the top byte. Below 128 the pixel takes a 4×4 checker cell: at x=5,
            // y=2, (1+0)%2 is 1, which selects CheckerB.
            if ((c >> 24) < 128)
                target[x] = ((x / 4 + y / 4) % 2 == 0 ? ACheckerA : ACheckerB) | 0xFF000000u;
            else
                target[x] = c | 0xFF000000u;
        }
    }
    return result;
}

TRgbaImage LoadSamplePicture(const std::string& AFileName)
{
    uint32_t width = 0, height = 0;
    // The check applies only when the header can be read. For example, a 4000×100 PNG is refused
    // before it is decoded.
    if (ReadPngFileHeaderSize(AFileName, width, height) &&
        (width > static_cast<uint32_t>(kMaxSampleSide) || height > static_cast<uint32_t>(kMaxSampleSide)))
        throw ESpriteError(TranslateFmt("Il campione è troppo grande: %d × %d pixel (al massimo %d per lato).",
                                        static_cast<int64_t>(width), static_cast<int64_t>(height), kMaxSampleSide));
    // Anything else, a file that is no PNG included, is the reader's to refuse.
    return LoadPngFile(AFileName);
}

// The first sample is never replaced, so First and Analyse read it without FState.
TSampleWorkbench::TSampleWorkbench(TRgbaImage AFirst) : FFirst(std::make_shared<const TRgbaImage>(std::move(AFirst))) {}

TSampleWorkbench::~TSampleWorkbench() = default;

void TSampleWorkbench::SetSecond(TRgbaImage ASecond)
{
    std::lock_guard lock(FState);
    // The version bump makes the next Analyse redo the analyses. ClearSecond bumps it even when no
    // second sample was set.
    FSecond = std::make_shared<const TRgbaImage>(std::move(ASecond));
    ++FSamplesVersion;
}

void TSampleWorkbench::ClearSecond()
{
    std::lock_guard lock(FState);
    FSecond.reset();
    ++FSamplesVersion;
}

bool TSampleWorkbench::HasSecond() const
{
    std::lock_guard lock(FState);
    return FSecond != nullptr;
}

int32_t TSampleWorkbench::AnalysisRuns() const
{
    // This takes FWork, so it waits while a preview or a build is running.
    std::lock_guard lock(FWork);
    return FAnalysisRuns;
}

void TSampleWorkbench::Analyse(const TSampleCleanOptions& AClean)
{
    std::shared_ptr<const TRgbaImage> second;
    uint64_t version = 0;
    {
        // The second sample is copied under FState only, so SetSecond on the window thread never
        // waits for an analysis. The shared pointer keeps the image alive if it is replaced in the
        // meantime.
        std::lock_guard lock(FState);
        second = FSecond;
        version = FSamplesVersion;
    }
    // A cache hit also keeps FLastError, so a failed analysis is not retried until the options or
    // the samples change.
    if (FAnalysed && version == FAnalysedVersion && AClean.Pitch == FAnalysedClean.Pitch &&
        AClean.ArtSide == FAnalysedClean.ArtSide && AClean.MaxColors == FAnalysedClean.MaxColors &&
        AClean.TrimFrame == FAnalysedClean.TrimFrame)
        return;
    // Old results are dropped first, so a failed run leaves no stale analysis.
    FAnalysis.reset();
    FSecondAnalysis.reset();
    FLastError.clear();
    ++FAnalysisRuns;
    try {
        FAnalysis = TSampleAnalysis::Create(*FFirst, AClean);
        // If the first analysis succeeds and the second throws, FAnalysis stays set and
        // FSecondAnalysis stays null. Only ESpriteError is caught here; other exceptions reach the
        // caller.
        if (second) FSecondAnalysis = TSampleAnalysis::Create(*second, AClean);
    } catch (const ESpriteError& error) {
        FLastError = error.what();
    }
    FAnalysedClean = AClean;
    FAnalysedVersion = version;
    FAnalysed = true;
}

std::unique_ptr<TSpriteDocument> TSampleWorkbench::Generate(const TSampleTilesetOptions& AOptions, std::string& AError)
{
    AError.clear();
    if (!FAnalysis) {
        // Without an analysis, the error is the one the last analysis left.
        AError = FLastError;
        return nullptr;
    }
    try {
        return GenerateSampleTileset(*FAnalysis, FSecondAnalysis.get(), AOptions, AError);
    } catch (const ESpriteError& error) {
        AError = error.what();
        return nullptr;
    }
}

std::unique_ptr<TSpriteDocument> TSampleWorkbench::Build(const TSampleTilesetOptions& AOptions, std::string& AError)
{
    // FWork covers both steps, so a preview cannot change the analyses between Analyse and
    // Generate.
    std::lock_guard lock(FWork);
    Analyse(AOptions.Clean);
    return Generate(AOptions, AError);
}

TSamplePreviewResult TSampleWorkbench::Preview(const TSamplePreviewRequest& ARequest, const TSampleMapRenderer& ARenderMap,
                                               const std::function<bool()>& ACancelled)
{
    TSamplePreviewResult result;
    // A null ACancelled means the preview is never cancelled.
    const auto cancelled = [&] { return ACancelled && ACancelled(); };
    std::lock_guard lock(FWork);
    // Cancellation is checked after taking the lock and after each costly step, so a stale request
    // stops early.
    if (cancelled()) {
        result.Cancelled = true;
        return result;
    }
    TSampleTilesetOptions options = ARequest.Options;
    std::unique_ptr<TSpriteDocument> document;
    TRgbaImage picture;
    // Whatever fails here reaches the user as the preview's text, never the thread's end.
    try {
        Analyse(options.Clean);
        if (cancelled()) {
            result.Cancelled = true;
            return result;
        }
        // The suggestion replaces the options used for generation, and it goes back to the dialog
        // in the result.
        if (ARequest.Suggest && FAnalysis) {
            options = SuggestSampleOptions(*FAnalysis, options);
            result.Suggested = true;
            result.Options = options;
            if (cancelled()) {
                result.Cancelled = true;
                return result;
            }
        }
        if (FAnalysis) {
            // The cleaned mode shows the cleaned sample without generating a tileset.
            if (ARequest.Mode == TSamplePreviewMode::Cleaned) {
                picture = FAnalysis->Clean->Image;
            } else {
                // A generation error lands in FLastError, so the info text below reports it.
                document = Generate(options, FLastError);
                if (cancelled()) {
                    result.Cancelled = true;
                    return result;
                }
                if (document)
                    picture = ARequest.Mode == TSamplePreviewMode::Atlas ? RenderFrame(*document, 0) : ARenderMap(*document);
            }
        }
    } catch (const std::exception& error) {
        document.reset();
        picture = TRgbaImage();
        FLastError = error.what();
    }
    if (picture.Width > 0 && picture.Height > 0)
        result.Picture = SamplePreviewPicture(picture, ARequest.CheckerA, ARequest.CheckerB);
    // A pitch of 0 or below in the analysed options means it was read from the picture.
    result.Info = SampleInfoText(FAnalysis.get(), document.get(), FLastError, FAnalysedClean.Pitch <= 0);
    return result;
}

} // namespace qm
