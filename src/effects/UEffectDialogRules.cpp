/*
 * Holds the rules behind the effect dialog, the combinations dialog and the Effects menu, kept
 * apart from any widgets: which rows and switches show or are enabled, the info line, and the
 * personal-combination list operations. RenderEffectPreview validates the effect and builds its
 * plan. For each step it builds or reuses an input, computes motion and renders an output. It then
 * takes the union of painted pixels and active points to choose a view with an 8-pixel margin, and
 * composes one checkerboarded picture per step. Both preview functions check for cancellation
 * between steps and return what they have with Cancelled set. Combination rows list the available
 * built-ins first, then the personal ones.
 */
#include "effects/UEffectDialogRules.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "algorithms/UCompositor.h"
#include "effects/UEffectCombinations.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectSettingsText.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// The order of this array is the order of the families within each menu half.
constexpr TEffectFamily kFamilies[] = {TEffectFamily::Light,  TEffectFamily::Particles, TEffectFamily::Transform,
                                       TEffectFamily::Holes,  TEffectFamily::Water,     TEffectFamily::Surface,
                                       TEffectFamily::Backdrop, TEffectFamily::Motion,  TEffectFamily::Ui,
                                       TEffectFamily::Action, TEffectFamily::Script};

// Trims only spaces, tabs, carriage returns and line feeds.
std::string Trimmed(const std::string& AText)
{
    const auto first = AText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = AText.find_last_not_of(" \t\r\n");
    return AText.substr(first, last - first + 1);
}

// Lowers ASCII letters only, so "É" and "é" still differ.
std::string Lower(std::string AText)
{
    for (char& c : AText)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return AText;
}

} // namespace

// ---- the effect dialog ----

std::string EffectCaption(const TEffect& AEffect)
{
    const std::string name = Translate(AEffect.Name());
    // Animated effects get a marker after their translated name.
    return AEffect.Animated() ? TranslateFmt("%s (animato)", name) : name;
}

// Example: a static effect with one location parameter in a four-frame document gets PerFrame,
// Scope, Follow and Play, but not Frames or Swap.
TEffectDialogRows EffectDialogRowsFor(const TEffect& AEffect, int32_t ADocumentFrames)
{
    TEffectDialogRows rows;
    const std::vector<TEffectParam> params = AEffect.Params();
    const auto points = std::count_if(params.begin(), params.end(),
                                      [](const TEffectParam& P) { return P.Kind == TEffectParamKind::Location; });
    rows.Frames = AEffect.Animated();
    rows.PerFrame = ADocumentFrames > 1;
    rows.Scope = rows.PerFrame && !AEffect.Animated();
    rows.Follow = rows.PerFrame && points > 0;
    rows.Play = AEffect.Animated() || ADocumentFrames > 1;
    rows.Swap = points > 1;
    return rows;
}

bool EffectParamEnabled(const TEffect& AEffect, const std::vector<TEffectParam>& AParams, int32_t AParam,
                        const std::vector<bool>& AChecked)
{
    // An index outside the parameter list counts as disabled.
    if (AParam < 0 || AParam >= static_cast<int32_t>(AParams.size())) return false;
    const TEffectParam& param = AParams[static_cast<size_t>(AParam)];
    // A parameter enabled by another follows that one's check box, which must be a Bool. An
    // unknown controlling name or a non-Bool controller leaves the parameter enabled. A controller
    // beyond the end of AChecked counts as unchecked.
    if (param.EnabledBy.empty()) return true;
    const int32_t j = AEffect.ParamIndex(param.EnabledBy);
    if (j < 0 || j >= static_cast<int32_t>(AParams.size())) return true;
    if (AParams[static_cast<size_t>(j)].Kind != TEffectParamKind::Bool) return true;
    return j < static_cast<int32_t>(AChecked.size()) && AChecked[static_cast<size_t>(j)];
}

TEffectFrameSwitches EffectFrameSwitchesEnabled(const TEffectDialogRows& ARows, int32_t AFrameModeIndex,
                                                bool APerFrameChecked)
{
    TEffectFrameSwitches result;
    if (!ARows.PerFrame) return result;
    // A static effect always allows per-frame work; an animated one allows it only in frame mode
    // 1. Scope and Follow also need the per-frame box checked.
    result.PerFrame = !ARows.Frames || AFrameModeIndex == 1;
    result.Scope = ARows.Scope && result.PerFrame && APerFrameChecked;
    result.Follow = ARows.Follow && result.PerFrame && APerFrameChecked;
    return result;
}

int32_t EffectDialogSeed(uint32_t ASeed)
{
    // Seeds above 99999 show as 99999, so 123456 gives 99999, and the cast to int32_t cannot
    // overflow.
    return static_cast<int32_t>(std::min<uint32_t>(ASeed, 99999u));
}

std::vector<int32_t> ActivePointParams(const TEffect& AEffect, const std::vector<TEffectParam>& AParams,
                                       const TEffectSettings& ASettings)
{
    std::vector<int32_t> points;
    // Keeps only location parameters that the effect reports active for these settings.
    for (int32_t i = 0; i < static_cast<int32_t>(AParams.size()); ++i)
        if (AParams[static_cast<size_t>(i)].Kind == TEffectParamKind::Location && AEffect.PointActive(ASettings, i))
            points.push_back(i);
    return points;
}

void OverCheckerboard(TRgbaImage& APicture, int32_t AOriginX, int32_t AOriginY, TAlphaColor ACheckerA,
                      TAlphaColor ACheckerB)
{
    // Floor division by 4, so negative coordinates keep 4-pixel squares. -1 and -4 fall in square
    // -1, -5 in square -2, and no square straddles zero.
    const auto cell = [](int32_t V) { return V >= 0 ? V / 4 : -((-V + 3) / 4); };
    for (int32_t y = 0; y < APicture.Height; ++y) {
        TAlphaColor* row = APicture.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(APicture.Width);
        for (int32_t x = 0; x < APicture.Width; ++x) {
            // Alpha is the top byte, so fully opaque pixels keep their colour.
            if ((row[x] >> 24) == 255) continue;
            // Adding the origin ties the pattern to document coordinates, so the squares stay put
            // wherever the view starts.
            const bool even = ((cell(AOriginX + x) + cell(AOriginY + y)) & 1) == 0;
            // The pixel is blended over the checker colour of its square.
            row[x] = BlendColor(even ? ACheckerA : ACheckerB, row[x], 255, TBlendMode::Normal);
        }
    }
}

// An error replaces the whole text. Otherwise the order is clip note, plan summary, colour count,
// drag hint, for example "Part of the effect leaves the canvas. <plan> New colours in the palette:
// 3. Drag the points…".
std::string EffectPreviewInfo(const std::string& AError, int32_t ANewColours, const std::string& APlanSummary,
                              bool AHasActivePoints, bool AClipped, bool AHasSelection, bool AInsideOnly)
{
    if (!AError.empty()) return AError;
    std::string text = ANewColours < 1 ? Translate("Nessun colore nuovo: l'effetto usa i colori della palette.")
                                       : TranslateFmt("Colori nuovi nella palette: %d.", ANewColours);
    if (!APlanSummary.empty()) text = APlanSummary + " " + text;
    if (AHasActivePoints) text += " " + Translate("Trascina i punti nell'anteprima per spostarli.");
    if (AClipped) {
        // The selection note is used only when a selection exists and the effect is limited to
        // inside it.
        const std::string note = AHasSelection && AInsideOnly
                                     ? Translate("Una parte dell'effetto esce dalla selezione: allargala per vederlo tutto.")
                                     : Translate("Una parte dell'effetto esce dal canvas.");
        text = note + " " + text;
    }
    return text;
}

TEffectPreview RenderEffectPreview(const TSpriteDocument& ADocument, const TEffect& AEffect,
                                   const TEffectSettings& ASettings, int32_t ALayer, int32_t AFrame,
                                   TAlphaColor ACheckerA, TAlphaColor ACheckerB,
                                   const std::function<bool()>& ACancelled)
{
    const auto cancelled = [&] { return ACancelled && ACancelled(); };
    TEffectPreview result;
    // The normalized settings are used for validation, planning and rendering alike.
    const TEffectSettings settings = AEffect.Normalized(ASettings);
    const std::vector<TEffectParam> params = AEffect.Params();
    // A validation error does not stop the loop. Steps are still composed without an effect, so
    // the preview shows the document unchanged along with the error text.
    std::string err = ValidateEffect(ADocument, AEffect, settings, ALayer, AFrame);
    const TEffectPlan plan = BuildEffectPlan(ADocument, AEffect, settings, AFrame);
    result.ViewFrames = plan.ViewFrames;
    // One shift per planned step, zero unless the step builds its own input.
    result.StepShift.assign(static_cast<size_t>(std::max(0, plan.Count)), TPoint{});
    // New colours go into this copy, so the document's palette never changes, and NewColours is
    // the count difference.
    std::unique_ptr<TPalette> palette = ADocument.Palette().Clone();
    std::unique_ptr<TEffectInput> input = BuildEffectInput(ADocument, AEffect, settings, ALayer, AFrame, *palette);
    result.Zone = input->Zone();
    result.Resolved.assign(params.size(), TPoint{});
    // Resolved is indexed by parameter index. Entries for non-location parameters stay at (0, 0).
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].Kind == TEffectParamKind::Location)
            result.Resolved[i] =
                input->PointOf(static_cast<int32_t>(i), static_cast<TEffectAnchor>(params[i].DefaultValue));
    const std::vector<int32_t> active = ActivePointParams(AEffect, params, settings);

    // Starts from the effect's area in input coordinates; painted pixels and points can only widen
    // it.
    TRect bounds = input->AreaBounds();
    std::vector<std::unique_ptr<TEffectOutput>> outputs;
    for (int32_t k = 0; k < plan.Count; ++k) {
        if (cancelled()) {
            result.Cancelled = true;
            return result;
        }
        auto out = std::make_unique<TEffectOutput>(input->Width(), input->Height());
        std::unique_ptr<TEffectInput> own;
        TPoint shift{};
        const TEffectInput* stepInput = input.get();
        const size_t step = static_cast<size_t>(k);
        // A step whose shape comes from another frame gets its own input built from that frame,
        // along with the shift it reports. Otherwise the shared input is reused.
        if (step < plan.ShapeFrames.size() && plan.ShapeFrames[step] != AFrame) {
            own = BuildStepInput(ADocument, AEffect, settings, ALayer, plan, k, *palette, *input, shift);
            stepInput = own.get();
        }
        result.StepShift[step] = shift;
        // Motion goes into the step's own input when it has one, else into the shared input, which
        // is recomputed at each step that uses it.
        TEffectInput& writable = own ? *own : *input;
        ComputeMotion(ADocument, AEffect, settings, ALayer, plan, k, writable);
        // Renders only while no error is known and when the input has a shape or the effect needs
        // none. A throw is kept as the error, and it stops rendering for the remaining steps.
        if (err.empty() && (stepInput->HasShape() || !AEffect.NeedsShape())) {
            try {
                // RenderSteps maps a step to the effect frame rendered; without an entry the step
                // number itself is used.
                const int32_t frame = step < plan.RenderSteps.size() ? plan.RenderSteps[step] : k;
                AEffect.Render(*stepInput, frame, *out);
            } catch (const std::exception& error) {
                err = error.what();
            }
        }
        result.Clipped = result.Clipped || out->Clipped;
        const TPixelBuffer& paint = out->Paint();
        // Every nonzero paint pixel widens the bounds by that one pixel.
        for (int32_t y = 0; y < input->Height(); ++y)
            for (int32_t x = 0; x < input->Width(); ++x)
                if (paint.GetPixel(x, y) != 0) bounds = bounds.Union(TRect::FromSize(x, y, 1, 1));
        for (const int32_t i : active) {
            const TPoint p = result.Resolved[static_cast<size_t>(i)];
            // Active points, moved by the step's shift, are included so their handles stay inside
            // the view.
            bounds = bounds.Union(TRect::FromSize(p.X + shift.X, p.Y + shift.Y, 1, 1));
        }
        outputs.push_back(std::move(out));
    }
    const TRect documentBounds{0, 0, ADocument.Width(), ADocument.Height()};
    const TRect moved = bounds.Offset(result.Zone.Left, result.Zone.Top);
    // Example: document bounds from 10 to 20 give a view from 2 to 28 before clipping to the
    // document. An empty result falls back to the whole document.
    result.View = TRect{moved.Left - 8, moved.Top - 8, moved.Right + 8, moved.Bottom + 8}.Intersect(documentBounds);
    if (result.View.IsEmpty()) result.View = documentBounds;

    for (size_t k = 0; k < outputs.size(); ++k) {
        if (cancelled()) {
            result.Cancelled = true;
            return result;
        }
        // ViewFrames names the document frame shown behind each step; without an entry it is the
        // dialog's frame.
        const int32_t frame = k < result.ViewFrames.size() ? result.ViewFrames[k] : AFrame;
        TRgbaImage picture = ComposeEffectPreview(ADocument, *input, *outputs[k], *palette, ALayer, frame,
                                                  result.View, AEffect.PlaceBelow());
        OverCheckerboard(picture, result.View.Left, result.View.Top, ACheckerA, ACheckerB);
        result.Pictures.push_back(std::move(picture));
        // Clamped so that a frame number outside the document still reads a valid duration.
        const int32_t shown = std::clamp(frame, 0, ADocument.FrameCount() - 1);
        result.Durations.push_back(ADocument.GetFrame(shown).Duration());
    }
    result.NewColours = palette->Count() - ADocument.Palette().Count();
    result.Error = err;
    result.Info = EffectPreviewInfo(err, result.NewColours, PlanSummary(plan), !active.empty(), result.Clipped,
                                    !ADocument.Selection().IsEmpty(), settings.InsideOnly);
    return result;
}

// ---- the combinations dialog ----

std::vector<TEffectCombination> CombinationRows(const std::vector<TEffectCombination>& APersonal)
{
    std::vector<TEffectCombination> rows;
    // A built-in is listed only when CombinationAvailable accepts it.
    for (TEffectCombination& combination : BuiltinEffectCombinations())
        if (CombinationAvailable(combination)) rows.push_back(std::move(combination));
    rows.insert(rows.end(), APersonal.begin(), APersonal.end());
    return rows;
}

std::string CombinationRowText(const TEffectCombination& ACombination)
{
    return TranslateFmt("%s   ·   %s", EffectCombinationCaption(ACombination),
                        ACombination.Builtin ? Translate("inclusa") : Translate("personale"));
}

// Searches from the end, so the last personal row with the exact name wins. Built-ins never match.
// Without a match the first row is chosen, and an empty list gives -1.
int32_t CombinationRowToSelect(const std::vector<TEffectCombination>& ARows, const std::string& AName)
{
    if (ARows.empty()) return -1;
    for (int32_t i = static_cast<int32_t>(ARows.size()) - 1; i >= 0; --i) {
        const TEffectCombination& row = ARows[static_cast<size_t>(i)];
        if (!row.Builtin && !AName.empty() && row.Name == AName) return i;
    }
    return 0;
}

// Compares case-insensitively for ASCII against personal names only. With "fire" and "Fire 2"
// taken, typing "Fire" gives "Fire 3". Blank text gives an empty name.
std::string UniqueCombinationName(const std::vector<TEffectCombination>& APersonal, const std::string& ATyped)
{
    const std::string base = Trimmed(ATyped);
    if (base.empty()) return {};
    const auto taken = [&](const std::string& AName) {
        const std::string lower = Lower(AName);
        return std::any_of(APersonal.begin(), APersonal.end(),
                           [&](const TEffectCombination& C) { return Lower(C.Name) == lower; });
    };
    std::string candidate = base;
    for (int32_t n = 2; taken(candidate); ++n) candidate = TranslateFmt("%s %d", base, n);
    return candidate;
}

// Returns false without touching the list when the trimmed text is blank or equal to the old name.
// Otherwise every combination with exactly the old name takes the new unique name.
bool RenamePersonalCombination(std::vector<TEffectCombination>& APersonal, const std::string& AOld,
                               const std::string& ATyped, std::string& ANewName)
{
    const std::string typed = Trimmed(ATyped);
    if (typed.empty() || typed == AOld) return false;
    ANewName = UniqueCombinationName(APersonal, typed);
    for (TEffectCombination& combination : APersonal)
        if (combination.Name == AOld) combination.Name = ANewName;
    return true;
}

// Removes every combination with exactly that name and returns how many there were, 0 when none
// matched.
int32_t DeletePersonalCombination(std::vector<TEffectCombination>& APersonal, const std::string& AName)
{
    const auto before = APersonal.size();
    std::erase_if(APersonal, [&](const TEffectCombination& C) { return C.Name == AName; });
    return static_cast<int32_t>(before - APersonal.size());
}

// Options and Starts run in parallel. The last applied effect comes first when it is still found,
// then the document's effect layers when there are any. Both can be absent, leaving the lists
// empty.
TCombinationSources NewCombinationSources(const std::string& ALastEffect, const std::string& ALastValues,
                                          const TSpriteDocument& ADocument)
{
    TCombinationSources sources;
    if (const TEffect* last = ALastEffect.empty() ? nullptr : FindEffect(ALastEffect)) {
        sources.Options.push_back(TranslateFmt("Dall'ultimo effetto applicato (%s)", Translate(last->Name())));
        TEffectCombination start;
        start.Items.push_back({last->Id(), ALastValues});
        sources.Starts.push_back(std::move(start));
    }
    TEffectCombination fromDocument = CombinationFromDocument(ADocument, "");
    if (!fromDocument.Items.empty()) {
        sources.Options.push_back(TranslatePlural("Dai livelli-effetto del documento (%d effetto)",
                                                  "Dai livelli-effetto del documento (%d effetti)",
                                                  static_cast<int64_t>(fromDocument.Items.size())));
        // The combination read from the document is marked personal.
        fromDocument.Builtin = false;
        sources.Starts.push_back(std::move(fromDocument));
    }
    return sources;
}

std::string NoCombinationSourceMessage()
{
    return Translate("Applica prima un effetto.") + " " +
           Translate("Una combinazione nuova parte dall'ultimo effetto applicato o dai livelli creati dagli effetti.");
}

// Applies the combination to ACopy, which the caller must not need unchanged, then renders frames
// from it.
TCombinationPreview RenderCombinationPreview(TSpriteDocument& ACopy, const TEffectCombination& ACombination,
                                             int32_t ALayer, int32_t AFrame, TAlphaColor ACheckerA,
                                             TAlphaColor ACheckerB, const std::function<bool()>& ACancelled)
{
    const auto cancelled = [&] { return ACancelled && ACancelled(); };
    TCombinationPreview preview;
    std::string names;
    int32_t frames = 1;
    bool framesFound = false;
    for (const TEffectCombinationItem& item : ACombination.Items) {
        const TEffect* effect = FindEffect(item.EffectId);
        if (!effect) continue;
        if (!names.empty()) names += " + ";
        names += Translate(effect->Name());
        // The first animated effect's frame count sets how many frames are shown. A combination
        // with no animated effect shows one frame.
        if (!framesFound && effect->Animated()) {
            frames = EffectSettingsFromJson(*effect, item.Values).Frames;
            framesFound = true;
        }
    }
    preview.Info = names;
    try {
        // An ESpriteError is appended to the info line, and the frames are still rendered from the
        // copy as the failed apply left it.
        ApplyCombinationToDocument(ACopy, ACombination, ALayer, AFrame, ACancelled);
    } catch (const ESpriteError& error) {
        preview.Info = names + ". " + error.what();
    }
    // Stops at the document's last frame, and a negative start frame begins at 0.
    const int32_t end = std::min(AFrame + frames, ACopy.FrameCount());
    for (int32_t f = std::max(0, AFrame); f < end; ++f) {
        if (cancelled()) {
            preview.Cancelled = true;
            return preview;
        }
        TRgbaImage picture = RenderFrame(ACopy, f);
        OverCheckerboard(picture, 0, 0, ACheckerA, ACheckerB);
        preview.Pictures.push_back(std::move(picture));
        preview.Durations.push_back(ACopy.GetFrame(f).Duration());
    }
    return preview;
}

// Uses the largest whole zoom z measured in box units times the scale, falling back to a
// shrink-to-fit factor below 1. Example: a 100 × 80 box, a 16 × 16 picture and scale 2 give z =
// min(12, 10) = 10 and an 80 × 80 rectangle. Left becomes 10 and top becomes 0.
TPreviewRect PreviewDrawRect(double ABoxW, double ABoxH, int32_t APictureW, int32_t APictureH, double AScale)
{
    TPreviewRect rect;
    if (APictureW <= 0 || APictureH <= 0 || ABoxW <= 0 || ABoxH <= 0) return rect;
    const double s = AScale > 0 ? AScale : 1.0;
    const int32_t z = std::min(static_cast<int32_t>(std::trunc(ABoxW * s / APictureW)),
                               static_cast<int32_t>(std::trunc(ABoxH * s / APictureH)));
    if (z >= 1) {
        rect.Width = APictureW * z / s;
        rect.Height = APictureH * z / s;
    } else {
        // Keeps the picture's aspect ratio while fitting it inside the box.
        const double factor = std::min(ABoxW / APictureW, ABoxH / APictureH);
        rect.Width = APictureW * factor;
        rect.Height = APictureH * factor;
    }
    // Centering offsets are rounded on the scaled grid, so they fall on whole scaled units.
    rect.Left = RoundHalfEven((ABoxW - rect.Width) / 2 * s) / s;
    rect.Top = RoundHalfEven((ABoxH - rect.Height) / 2 * s) / s;
    return rect;
}

// ---- the Effects menu ----

std::vector<TEffectMenuGroup> EffectMenuGroups()
{
    std::vector<TEffectMenuGroup> groups;
    // All static groups come before all animated ones, each half in kFamilies order.
    for (const bool animated : {false, true})
        for (const TEffectFamily family : kFamilies) {
            TEffectMenuGroup group;
            group.Animated = animated;
            group.Family = family;
            // Source holds the untranslated text; EffectMenuGroupCaption gives the translated
            // caption.
            group.Source = std::string(animated ? TrNoop("Animati: ") : TrNoop("Statici: ")) + EffectFamilyName(family);
            // The Script group is always listed and carries no effect indexes. Every other group
            // is listed only when it has an effect.
            bool present = family == TEffectFamily::Script;
            for (int32_t i = 0; i < EffectCount(); ++i) {
                const TEffect& effect = EffectAt(i);
                if (effect.Family() != family || effect.Animated() != animated) continue;
                present = true;
                if (family != TEffectFamily::Script) group.Effects.push_back(i);
            }
            if (present) groups.push_back(std::move(group));
        }
    return groups;
}

std::string EffectMenuGroupCaption(bool AAnimated, TEffectFamily AFamily)
{
    const std::string family = Translate(EffectFamilyName(AFamily));
    return AAnimated ? TranslateFmt("Animati: %s", family) : TranslateFmt("Statici: %s", family);
}

std::string CombinationActionId(const TEffectCombination& ACombination)
{
    // The two prefixes keep a personal combination's action apart from a built-in one of the same
    // name.
    return std::string(ACombination.Builtin ? "Effetti/combination:" : "Effetti/combination-personal:") +
           ACombination.Name;
}

} // namespace qm
