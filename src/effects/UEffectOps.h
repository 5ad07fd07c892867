#pragma once
// Applying effects to documents: the input of a run, its validation and frame plan, the run
// itself as one undoable step on an effect layer that remembers it, the redraw and strip of such
// layers, and the settings text of a run. Everything runs on the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/UEffectSettingsText.h"
#include "effects/UEffectTypes.h"
#include "model/UCoreTypes.h"
#include "model/ULayerRecords.h"

namespace qm {

class THistory;
class TPalette;
class TSpriteDocument;
struct TRgbaImage;

// Which frames one run writes, adds and takes its shapes from.
struct TEffectPlan {
    int32_t First = 0;
    int32_t Count = 1;
    int32_t Added = 0;
    bool Existing = false;
    bool PerFrame = false;
    std::vector<int32_t> RenderSteps; // Render's frame argument per written frame
    std::vector<int32_t> ShapeFrames; // the frame that gives the shape per step
    std::vector<int32_t> ViewFrames;  // the frame the dialog shows behind each step
};

// Raised by a redraw that would delete effect frames which other layers changed.
class EEffectFramesInUse : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

// ---- building inputs and plans ----

// The selection bounds on the canvas, or the whole canvas without a selection.
TRect EffectZone(const TSpriteDocument& ADocument);
// Source pixels of ALayer (or of every visible colour layer) in AFrame; inks are mapped into
// APalette, which may grow unless the settings keep to existing colours.
std::unique_ptr<TEffectInput> BuildEffectInput(const TSpriteDocument& ADocument, const TEffect& AEffect,
                                               const TEffectSettings& ASettings, int32_t ALayer, int32_t AFrame,
                                               TPalette& APalette);
std::vector<int32_t> AffectedLayers(const TSpriteDocument& ADocument, const TEffectSettings& ASettings,
                                    int32_t ALayer);
// Empty when the run may proceed, else the translated reason.
std::string ValidateEffect(const TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                           int32_t ALayer, int32_t AFrame);
TEffectPlan BuildEffectPlan(const TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                            int32_t AFrame);
std::string PlanSummary(const TEffectPlan& APlan);
// The input of step AIndex with the points AReference uses, moved with the shape when the
// settings ask; AOffset receives that movement.
std::unique_ptr<TEffectInput> BuildStepInput(const TSpriteDocument& ADocument, const TEffect& AEffect,
                                             const TEffectSettings& ASettings, int32_t ALayer,
                                             const TEffectPlan& APlan, int32_t AIndex, TPalette& APalette,
                                             const TEffectInput& AReference, TPoint& AOffset);
TPoint ShapeCentreOffset(const TEffectInput& AFrom, const TEffectInput& ATo);
TRect ShapeBoundsOf(const TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                    int32_t ALayer, int32_t AFrame);
void ComputeMotion(const TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                   int32_t ALayer, const TEffectPlan& APlan, int32_t AIndex, TEffectInput& AInput);

// ---- frames ----

// Appends linked copies of the last frame up to ACount frames; tags that ended on the old last
// frame are stretched to the new one.
void EnsureFrameCount(TSpriteDocument& ADocument, int32_t ACount);
void AddPlanFrames(TSpriteDocument& ADocument, const TEffectPlan& APlan, const TEffectSettings& ASettings,
                   int32_t AFrame, const std::string& ATagName);
// ABase, or "ABase 2", "ABase 3", ... until no tag has the name (compared ignoring case).
std::string UniqueTagName(const TSpriteDocument& ADocument, const std::string& ABase);
// One byte per pixel of ABounds (1 = selected); empty with (0, 0, 0, 0) without a selection.
std::vector<uint8_t> SelectionMaskBytes(const TSpriteDocument& ADocument, TRect& ABounds);

// ---- running ----

// Applies the effect in place and returns the index of the layer written: ATarget when it is
// 0 or more, else a new layer (at AInsertAt when that is 0 or more). Raises ESpriteError with
// the reason of a refusal before anything changes.
int32_t ApplyEffectToDocument(TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                              int32_t ALayer, int32_t AFrame, int32_t AInsertAt = -1, int32_t ATarget = -1);
// The same as one undoable step; -1 when the step did not run.
int32_t RunEffect(TSpriteDocument& ADocument, THistory& AHistory, const TEffect& AEffect,
                  const TEffectSettings& ASettings, int32_t ALayer, int32_t AFrame);
// AStatus followed by a note when frames the effect of layer AWrittenLayer wrote share their
// cels on another layer (frames an animated run added are linked copies): a touch-up on one of
// them shows on all. AStatus alone otherwise.
std::string WithLinkedFramesNote(const std::string& AStatus, const TSpriteDocument& ADocument, int32_t AWrittenLayer);
// One rendered step shown in place over AArea (document coordinates), in the colours the document
// shows: APalette is its palette grown by the run's inks, and the painted indices take the colours
// of the variant the document shows, as the canvas will after the run.
TRgbaImage ComposeEffectPreview(const TSpriteDocument& ADocument, const TEffectInput& AInput,
                                const TEffectOutput& AOutput, const TPalette& APalette, int32_t ALayer, int32_t AFrame,
                                const TRect& AArea, bool ABelow);
TEffectSettings DefaultEffectSettings(const TEffect& AEffect, const TSpriteDocument& ADocument);
TEffectSettings InitialEffectSettings(const TEffect& AEffect, const TSpriteDocument& ADocument, int32_t AFrame,
                                      bool AUseStored, const std::string& AStored);

// ---- combinations ----

// At least one item, and every item names a registered effect.
bool CombinationAvailable(const TEffectCombination& ACombination);
// Applies the items in order, each on a new layer above the previous one; returns the last
// layer written. Raises ESpriteError when the combination or one of its effects cannot run.
// ACancelled is asked before each item: once it answers true the rest is left out (a preview
// that nobody waits for any more).
int32_t ApplyCombinationToDocument(TSpriteDocument& ADocument, const TEffectCombination& ACombination,
                                   int32_t ALayer, int32_t AFrame, const std::function<bool()>& ACancelled = {});
// The same as one undoable step; -1 when the step did not run.
int32_t RunEffectCombination(TSpriteDocument& ADocument, THistory& AHistory, const TEffectCombination& ACombination,
                             int32_t ALayer, int32_t AFrame);
// A personal combination with one item per effect layer of the document, bottom to top.
TEffectCombination CombinationFromDocument(const TSpriteDocument& ADocument, const std::string& AName);

// ---- effect layers: redraw and strip ----

// The effect a layer remembers, with its record and the current indices of its source layer
// and frame. Raises ESpriteError when the layer remembers nothing usable.
const TEffect& ReadLayerEffect(const TSpriteDocument& ADocument, int32_t ALayer, TLayerEffect& ARecord,
                               int32_t& ASourceLayer, int32_t& ASourceFrame);
const TEffect& LayerEffectOf(const TSpriteDocument& ADocument, int32_t ALayer, int32_t& ASourceLayer,
                             int32_t& ASourceFrame);
TEffectSettings LayerEffectSettings(const TSpriteDocument& ADocument, int32_t ALayer);
TEffectSettings SettingsForRegenerate(const TSpriteDocument& ADocument, const TEffect& AEffect,
                                      const TEffectSettings& ASettings, const TLayerEffect& ARecord);
// Takes the effect's output out of ADocument; not undoable, meant for a copy.
void StripLayerEffect(TSpriteDocument& ADocument, int32_t ALayer);
int32_t RegenerateInDocument(TSpriteDocument& ADocument, int32_t ALayer, const TEffectSettings& ASettings);
// The redraw as one undoable step; -1 when the step did not run.
int32_t RunRegenerateEffect(TSpriteDocument& ADocument, THistory& AHistory, int32_t ALayer,
                            const TEffectSettings& ASettings);
void RestoreRemovedPixels(TSpriteDocument& ADocument, const TLayerEffect& ARecord);
void ClearLayerCels(TSpriteDocument& ADocument, int32_t ALayer);
void RestoreEffectSelection(TSpriteDocument& ADocument, const TLayerEffect& ARecord);
bool IntArrayContains(const std::vector<int32_t>& AArray, int32_t AValue);

} // namespace qm
