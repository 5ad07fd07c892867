#pragma once
// The rules of the tileset-from-sample dialog, apart from its widgets: what its controls mean as
// options and back, the edge shapes, which controls are enabled, the info text, the preview's
// zoom and pan, and the workbench that holds the samples and their analyses for the dialog and
// its preview thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "tilegen/USampleTileset.h"

namespace qm {

class TSpriteDocument;

// A sample larger than this on either side is refused before it is decoded: its clean-up and
// reading would keep the dialog busy for far too long.
inline constexpr int32_t kMaxSampleSide = 2048;

// The dialog's controls as plain values: item indices of the combos (-1 when none is chosen),
// the values of the spin boxes, the texts and the colours of the two swatches.
struct TSampleDialogValues {
    int32_t Pitch = 0, ArtSide = 0, Colors = 0;
    bool Trim = true;
    int32_t Kind = 0, Template = 0, TileSize = 16;
    std::string TerrainName;
    int32_t Edges = 1, Outside = 1;
    TAlphaColor OutsideColor = 0xFF3A3A3A;
    int32_t Variants = 2, Seed = 1;
    int32_t Outline = 0;
    bool OutlineAuto = true;
    TAlphaColor OutlineColor = 0xFF141414;  // the outline swatch; used when OutlineAuto is off
    int32_t Bevel = 0, Relief = 0, Light = 7, Shadow = 0;
    int32_t Roughness = 0, Roundness = 0, Extent = 50, Fringe = 0, Wear = 0, Cap = 0, Plinth = 0;

    bool operator==(const TSampleDialogValues&) const = default;
};

// The items of "Il campione mostra", in TSampleKind order (untranslated).
const std::vector<const char*>& SampleKindNames();

TSampleTilesetOptions SampleOptionsFromValues(const TSampleDialogValues& AValues);
// AOutlineColor is the outline swatch's colour now: kept unless the options name one, and
// $FF141414 when it is still 0.
TSampleDialogValues SampleValuesFromOptions(const TSampleTilesetOptions& AOptions, TAlphaColor AOutlineColor);

// The suggestion fitted to the sample, on every value still as the dialog opened with it
// (AStart); a value the user changed since (ACurrent differs) is kept.
TSampleDialogValues MergeSampleSuggestion(const TSampleDialogValues& AStart, const TSampleDialogValues& ACurrent,
                                          const TSampleDialogValues& ASuggested);

// The item of "Forma del bordo" that the four values show: 0 straight (all 0), 1 natural (the
// defaults of the kind's edge style), 2 custom.
int32_t SampleEdgeShape(const TSampleDialogValues& AValues);
// Choosing a shape: 0 clears the four values, 1 sets the kind's defaults, 2 changes nothing.
void ApplySampleEdgeShape(int32_t AShape, TSampleDialogValues& AValues);
// Choosing what the sample shows: edges from the sample for an island or a hole, else
// generated; a wall takes the side template; the edge settings become the kind's defaults but
// keep the outline colour that AOptions holds.
TSampleTilesetOptions SampleKindChanged(const TSampleTilesetOptions& AOptions);

struct TSampleDialogEnabling {
    bool Edges = false;         // "Bordo"
    bool EdgeColumn = false;    // the generated-edge settings and their title
    bool ShapeRelief = false;   // "Forma del bordo" and "Rilievo"
    bool OutlineButton = false;
    bool CapPlinth = false;
    bool OutsideButton = false;
    bool ClearSecond = false;   // "Togli"
};
TSampleDialogEnabling SampleDialogEnabling(const TSampleTilesetOptions& AOptions, bool AOutlineAuto, bool AHasSecond);

// What the dialog reports under its preview. APitchRead: the pixel pitch was read from the
// picture, so a preview left empty points to the field that sets it.
std::string SampleInfoText(const TSampleAnalysis* AAnalysis, const TSpriteDocument* ADocument,
                           const std::string& ALastError, bool APitchRead);

// Zoom and pan of the preview: box sizes in logical pixels, AScale device pixels per logical
// pixel, picture sizes in picture pixels; the zoom runs 1..16 device pixels per picture pixel.
inline constexpr int32_t kSamplePreviewMaxZoom = 16;
int32_t SamplePreviewFitZoom(int32_t APictureWidth, int32_t APictureHeight, double ABoxWidth, double ABoxHeight,
                             double AScale);
TPointF ClampSamplePreviewPan(TPointF APan, int32_t APictureWidth, int32_t APictureHeight, double ABoxWidth,
                              double ABoxHeight, double AScale, int32_t AZoom);
// The pan that keeps the picture pixel under the box point APoint in place when the zoom goes
// from AOldZoom to ANewZoom (not yet clamped).
TPointF SamplePreviewPanAfterZoom(TPointF APan, TPointF APoint, double AScale, int32_t AOldZoom, int32_t ANewZoom);

// The picture as the preview shows it: pixels below half alpha become the 4-pixel checker of
// the two colours, every pixel opaque.
TRgbaImage SamplePreviewPicture(const TRgbaImage& APicture, TAlphaColor ACheckerA, TAlphaColor ACheckerB);

// Reads a sample picture: PNG only, at most kMaxSampleSide a side (checked from the header,
// before anything is decoded). Raises ESpriteError with a translated message.
TRgbaImage LoadSamplePicture(const std::string& AFileName);

enum class TSamplePreviewMode { TestMap, Atlas, Cleaned };

struct TSamplePreviewRequest {
    TSampleTilesetOptions Options;
    TSamplePreviewMode Mode = TSamplePreviewMode::TestMap;
    bool Suggest = false;  // first fit the options to the sample (the dialog's first preview)
    TAlphaColor CheckerA = 0xFFFFFFFF, CheckerB = 0xFFCCCCCC;
};

struct TSamplePreviewResult {
    bool Cancelled = false;
    bool Suggested = false;
    TSampleTilesetOptions Options;  // the suggested options when Suggested
    TRgbaImage Picture;             // checkered and opaque; empty when there is nothing to show
    std::string Info;
};

// The picture of a tileset document's tile map (the export's renderer, handed in by the window).
using TSampleMapRenderer = std::function<TRgbaImage(const TSpriteDocument&)>;

// The first sample, the optional second one and their analyses. The dialog's window thread and
// its preview thread both use it: the analyses and their texture caches are used by one caller
// at a time, and a cancelled preview stops at its next step.
class TSampleWorkbench {
public:
    explicit TSampleWorkbench(TRgbaImage AFirst);
    ~TSampleWorkbench();

    void SetSecond(TRgbaImage ASecond);
    void ClearSecond();
    bool HasSecond() const;
    const TRgbaImage& First() const { return *FFirst; }

    TSamplePreviewResult Preview(const TSamplePreviewRequest& ARequest, const TSampleMapRenderer& ARenderMap,
                                 const std::function<bool()>& ACancelled);
    // The document for the options, or null with the error text.
    std::unique_ptr<TSpriteDocument> Build(const TSampleTilesetOptions& AOptions, std::string& AError);
    // Analyses made so far (a test sees that unchanged clean-up options reuse them).
    int32_t AnalysisRuns() const;

private:
    // With FWork held: the analyses brought up to date for the clean-up options.
    void Analyse(const TSampleCleanOptions& AClean);
    std::unique_ptr<TSpriteDocument> Generate(const TSampleTilesetOptions& AOptions, std::string& AError);

    std::shared_ptr<const TRgbaImage> FFirst;
    mutable std::mutex FState;  // the second sample and its version
    std::shared_ptr<const TRgbaImage> FSecond;
    uint64_t FSamplesVersion = 0;

    mutable std::mutex FWork;  // everything below
    std::unique_ptr<TSampleAnalysis> FAnalysis, FSecondAnalysis;
    TSampleCleanOptions FAnalysedClean;
    uint64_t FAnalysedVersion = 0;
    bool FAnalysed = false;
    std::string FLastError;
    int32_t FAnalysisRuns = 0;
};

} // namespace qm
