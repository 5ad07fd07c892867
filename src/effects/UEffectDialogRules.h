#pragma once
// What the effect dialog and the combinations dialog show and allow, without a window: which
// rows the effect dialog has, which of them are enabled, the preview of one run (pictures over
// a checkerboard, the information text, the colours a run would add), the rows of the
// combinations list and the edits of the personal combinations. The previews work on a copy of
// the document that nobody else touches, so they may run on a worker thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "effects/UEffectTypes.h"
#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

// ---- the effect dialog ----

// The translated effect name; for an animated effect placed in "%s (animato)".
std::string EffectCaption(const TEffect& AEffect);

// The rows beyond the parameters that the dialog has for an effect on a document.
struct TEffectDialogRows {
    bool Frames = false;   // frame count, frame duration and the frame-mode combo
    bool PerFrame = false; // "Su ogni frame"
    bool Scope = false;    // the frame scope of a still effect
    bool Follow = false;   // "I punti seguono la forma"
    bool Play = false;     // the play button and the frame label
    bool Swap = false;     // "Scambia i punti"
};
TEffectDialogRows EffectDialogRowsFor(const TEffect& AEffect, int32_t ADocumentFrames);

// Whether parameter AParam is enabled, given which parameters are check boxes that are on
// (AChecked has one entry per parameter; only the entries of Bool parameters are read).
bool EffectParamEnabled(const TEffect& AEffect, const std::vector<TEffectParam>& AParams, int32_t AParam,
                        const std::vector<bool>& AChecked);

// The enablement of the frame switches: "Su ogni frame" is enabled without a frame-mode row or
// while the mode is existing frames; the scope and the follow switch while it is enabled and on.
struct TEffectFrameSwitches {
    bool PerFrame = false;
    bool Scope = false;
    bool Follow = false;
};
TEffectFrameSwitches EffectFrameSwitchesEnabled(const TEffectDialogRows& ARows, int32_t AFrameModeIndex,
                                                bool APerFrameChecked);

// The seed the dialog's spin box shows: the settings' seed, unsigned, at most 99999.
int32_t EffectDialogSeed(uint32_t ASeed);

// One preview of a run: one picture per step of the plan, over the checkerboard.
struct TEffectPreview {
    std::vector<TRgbaImage> Pictures;
    std::vector<int32_t> ViewFrames;  // the document frame behind each picture
    std::vector<int32_t> Durations;   // that frame's duration
    std::vector<TPoint> StepShift;    // per step, how far the points moved with the shape
    std::vector<TPoint> Resolved;     // per parameter, the zone position of a point parameter
    TRect Zone;                       // the input's zone, document coordinates
    TRect View;                       // the document area the pictures cover
    std::string Error;                // the refusal or the rendering failure, translated
    std::string Info;                 // the information text under the preview
    int32_t NewColours = 0;           // colours the run would add to the palette
    bool Clipped = false;
    bool Cancelled = false;           // ACancelled answered true: the rest is incomplete
};

// Renders the preview of AEffect with ASettings on ADocument (a copy the caller owns; neither it
// nor its palette changes). ACancelled is asked between steps; when it answers true the preview
// stops and comes back marked Cancelled.
TEffectPreview RenderEffectPreview(const TSpriteDocument& ADocument, const TEffect& AEffect,
                                   const TEffectSettings& ASettings, int32_t ALayer, int32_t AFrame,
                                   TAlphaColor ACheckerA, TAlphaColor ACheckerB,
                                   const std::function<bool()>& ACancelled = {});

// The information text of a preview: the error, or the colours report with the plan summary in
// front, the clipping note in front of that and the drag hint at the end.
std::string EffectPreviewInfo(const std::string& AError, int32_t ANewColours, const std::string& APlanSummary,
                              bool AHasActivePoints, bool AClipped, bool AHasSelection, bool AInsideOnly);

// Pixels not fully opaque are laid over a 4 x 4 checkerboard aligned with the document: the cell
// of document position (AOriginX + x, AOriginY + y) is ACheckerA where the cell numbers' sum is
// even, ACheckerB where it is odd.
void OverCheckerboard(TRgbaImage& APicture, int32_t AOriginX, int32_t AOriginY, TAlphaColor ACheckerA,
                      TAlphaColor ACheckerB);

// The point parameters active for the settings, in parameter order.
std::vector<int32_t> ActivePointParams(const TEffect& AEffect, const std::vector<TEffectParam>& AParams,
                                       const TEffectSettings& ASettings);

// ---- the combinations dialog ----

// The rows of the list: the available built-in combinations, then every personal one.
std::vector<TEffectCombination> CombinationRows(const std::vector<TEffectCombination>& APersonal);
// "%s   ·   %s" with the caption and "inclusa" or "personale", translated.
std::string CombinationRowText(const TEffectCombination& ACombination);
// The row to select after filling: the last personal row named exactly AName, else 0 (-1 for
// an empty list).
int32_t CombinationRowToSelect(const std::vector<TEffectCombination>& ARows, const std::string& AName);
// The typed name trimmed; while a personal combination has it (ignoring case), "%s %d" with 2,
// 3, ... Empty when the trimmed name is empty.
std::string UniqueCombinationName(const std::vector<TEffectCombination>& APersonal, const std::string& ATyped);
// Gives every personal combination named exactly AOld the unique form of ATyped; false (nothing
// changed) when the trimmed text is empty or equals AOld exactly. ANewName receives the name.
bool RenamePersonalCombination(std::vector<TEffectCombination>& APersonal, const std::string& AOld,
                               const std::string& ATyped, std::string& ANewName);
// Removes every personal combination named exactly AName; the number removed.
int32_t DeletePersonalCombination(std::vector<TEffectCombination>& APersonal, const std::string& AName);

// Where a new combination may start from: the last effect applied, the document's effect layers.
struct TCombinationSources {
    std::vector<std::string> Options; // translated, in offer order
    std::vector<TEffectCombination> Starts; // the combination each option gives (unnamed)
};
TCombinationSources NewCombinationSources(const std::string& ALastEffect, const std::string& ALastValues,
                                          const TSpriteDocument& ADocument);
// The message shown when there is nothing to start from.
std::string NoCombinationSourceMessage();

// The preview of a combination applied to ACopy (changed by it) at ALayer and AFrame. ACancelled
// is asked before each effect; once it answers true the preview stops, marked Cancelled.
struct TCombinationPreview {
    std::vector<TRgbaImage> Pictures;
    std::vector<int32_t> Durations;
    std::string Info;
    bool Cancelled = false;
};
TCombinationPreview RenderCombinationPreview(TSpriteDocument& ACopy, const TEffectCombination& ACombination,
                                             int32_t ALayer, int32_t AFrame, TAlphaColor ACheckerA,
                                             TAlphaColor ACheckerB, const std::function<bool()>& ACancelled = {});

// Where a picture of APictureW x APictureH goes in a box of ABoxW x ABoxH logical pixels at
// AScale device pixels per logical pixel: a whole number of device pixels per picture pixel
// when one fits, else fitted; centred on whole device pixels.
struct TPreviewRect {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};
TPreviewRect PreviewDrawRect(double ABoxW, double ABoxH, int32_t APictureW, int32_t APictureH, double AScale);

// ---- the Effects menu ----

// One family submenu of the "Effetti" menu.
struct TEffectMenuGroup {
    bool Animated = false;
    TEffectFamily Family = TEffectFamily::Light;
    std::string Source;            // "Statici: " or "Animati: " and the family name (Italian)
    std::vector<int32_t> Effects;  // registry indices; empty for the Script submenus
};
// Static groups first, then the animated ones, families in their order; a family appears when
// a registered effect has it and that animation, the Script family always.
std::vector<TEffectMenuGroup> EffectMenuGroups();
// "Statici: %s" or "Animati: %s" with the translated family name.
std::string EffectMenuGroupCaption(bool AAnimated, TEffectFamily AFamily);
// "Effetti/combination:" or "Effetti/combination-personal:" followed by the name.
std::string CombinationActionId(const TEffectCombination& ACombination);

} // namespace qm
