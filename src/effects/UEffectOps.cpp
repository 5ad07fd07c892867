/*
 * Applies effects to a sprite document and records each run so that it can be redrawn or stripped
 * later. ApplyEffectToDocument checks the request with ValidateEffect and builds a plan of steps
 * with BuildEffectPlan. It renders every step from inputs built out of the unchanged document,
 * then adds frames and the output layer, writes the painted pixels and takes away the removed
 * ones. A TLayerEffect saved on the written layer keeps the settings, the selection, the frame ids
 * and the removed pixels. Combinations apply several effects in sequence, each onto a new layer
 * above the previous one. RunEffect and RunEffectCombination wrap the work in an undo snapshot.
 */
#include "effects/UEffectOps.h"

#include <algorithm>
#include <cctype>

#include "algorithms/UCompositor.h"
#include "algorithms/URgbaImage.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

bool IsColorLayer(const TSpriteDocument& ADocument, int32_t ALayer)
{
    return ALayer >= 0 && ALayer < ADocument.LayerCount() && ADocument.GetLayer(ALayer).IsColor();
}

// Sheets with columns, tilesets and fonts refuse animated effects.
bool RefusesAnimation(const TSpriteDocument& ADocument)
{
    return ADocument.Sheet().Columns > 0 || ADocument.IsTileset() || ADocument.IsFont();
}

std::string LowerAscii(std::string AText)
{
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    for (char& c : AText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return AText;
}

// A count of zero or less gives an empty list.
std::vector<int32_t> FrameRange(int32_t AFirst, int32_t ACount)
{
    std::vector<int32_t> frames;
    for (int32_t f = AFirst; f < AFirst + ACount; ++f) frames.push_back(f);
    return frames;
}

TPoint CentreOffset(const TRect& A, const TRect& B)
{
    // Half the difference of the summed edges, in integer division. Example: A = [0, 4) and B =
    // [2, 8) give (2 + 8 - 0 - 4) / 2 = 3.
    return {(B.Left + B.Right - A.Left - A.Right) / 2, (B.Top + B.Bottom - A.Top - A.Bottom) / 2};
}

} // namespace

// The whole document when nothing is selected. Otherwise the selection's bounds clipped to the
// document, which may be empty.
TRect EffectZone(const TSpriteDocument& ADocument)
{
    if (ADocument.Selection().IsEmpty()) return ADocument.Bounds();
    return ADocument.Selection().Bounds().Intersect(ADocument.Bounds());
}

// The area buffer marks with 1 each zone pixel that is inside the document and inside any
// selection. The source buffer holds the indices there: the visible composite with AllLayers, else
// the active colour layer's cel, else 0. An empty zone becomes 1 x 1 at its corner, so the buffers
// are never zero-sized. The inks are mapped into APalette, so callers that must keep the document
// palette unchanged pass a clone.
std::unique_ptr<TEffectInput> BuildEffectInput(const TSpriteDocument& ADocument, const TEffect& AEffect,
                                               const TEffectSettings& ASettings, int32_t ALayer, int32_t AFrame,
                                               TPalette& APalette)
{
    const TEffectSettings settings = AEffect.Normalized(ASettings);
    TRect zone = settings.InsideOnly ? EffectZone(ADocument) : ADocument.Bounds();
    if (zone.IsEmpty()) zone = TRect::FromSize(zone.Left, zone.Top, 1, 1);
    const int32_t w = zone.Width();
    const int32_t h = zone.Height();
    auto area = TPixelBuffer::Create(w, h);
    auto source = TPixelBuffer::Create(w, h);
    const TSelection& selection = ADocument.Selection();
    const bool selected = !selection.IsEmpty();
    const bool ownLayer = IsColorLayer(ADocument, ALayer) && AFrame >= 0 && AFrame < ADocument.FrameCount();
    const TPixelBuffer* cel = ownLayer ? &ADocument.Cel(ALayer, AFrame) : nullptr;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t docY = zone.Top + y;
        uint8_t* areaRow = area->RowData(y);
        uint8_t* sourceRow = source->RowData(y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t docX = zone.Left + x;
            if (docX < 0 || docY < 0 || docX >= ADocument.Width() || docY >= ADocument.Height()) continue;
            if (selected && !selection.Contains(docX, docY)) continue;
            areaRow[x] = 1;
            if (settings.AllLayers)
                sourceRow[x] = SampleVisibleIndex(ADocument, AFrame, docX, docY);
            else if (cel)
                sourceRow[x] = cel->GetPixel(docX, docY);
        }
    }
    auto input = std::make_unique<TEffectInput>(zone, std::move(area), std::move(source), APalette,
                                                !settings.InsideOnly);
    if (AEffect.NeedsComposite()) {
        // The composite covers the whole zone, including pixels outside the selection.
        auto composite = TPixelBuffer::Create(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                composite->SetPixel(x, y, SampleVisibleIndex(ADocument, AFrame, zone.Left + x, zone.Top + y));
        input->SetComposite(std::move(composite));
    }
    input->Settings = settings;
    input->Ink = ColorsToPaletteIndices(APalette, AEffect.Inks(settings), !settings.ExistingColors);
    return input;
}

// With AllLayers, the visible colour layers are returned and ALayer is ignored; without it, only
// ALayer.
std::vector<int32_t> AffectedLayers(const TSpriteDocument& ADocument, const TEffectSettings& ASettings, int32_t ALayer)
{
    if (!ASettings.AllLayers) return {ALayer};
    std::vector<int32_t> layers;
    for (int32_t i = 0; i < ADocument.LayerCount(); ++i)
        if (ADocument.GetLayer(i).IsColor() && ADocument.GetLayer(i).Visible()) layers.push_back(i);
    return layers;
}

// Returns an empty string when the run may go ahead, else the translated reason of the first check
// that fails. The checks run in order: a colour layer and a frame in range, animation allowed, the
// layers whose pixels are moved, then a shape in the zone.
std::string ValidateEffect(const TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                           int32_t ALayer, int32_t AFrame)
{
    const TEffectSettings settings = AEffect.Normalized(ASettings);
    if (!IsColorLayer(ADocument, ALayer) || AFrame < 0 || AFrame >= ADocument.FrameCount())
        return Translate("Scegli un livello di colore");
    if (AEffect.Animated() && RefusesAnimation(ADocument))
        return Translate("Gli effetti animati non si usano nei fogli, nei tileset e nei font.");
    if (AEffect.TakesPixels(settings)) {
        if (!settings.AllLayers) {
            const TSpriteLayer& layer = ADocument.GetLayer(ALayer);
            if (layer.Locked() || !layer.Visible())
                return Translate(
                    "Questo effetto sposta i pixel del livello attivo: il livello deve essere visibile e non bloccato.");
        } else {
            for (int32_t i : AffectedLayers(ADocument, settings, ALayer))
                if (ADocument.GetLayer(i).Locked())
                    return Translate(
                        "Questo effetto sposta i pixel di tutti i livelli visibili: nessuno deve essere bloccato.");
        }
    }
    if (AEffect.NeedsShape()) {
        // The shape test builds a full input, so it works on a clone to leave the document palette
        // unchanged.
        const auto palette = ADocument.Palette().Clone();
        if (!BuildEffectInput(ADocument, AEffect, settings, ALayer, AFrame, *palette)->HasShape())
            return Translate(
                "Nella zona non ci sono pixel da cui partire: disegna qualcosa o seleziona un'altra parte.");
    }
    return {};
}

// A still effect gives one step unless it is per-frame in a document with several frames. An
// animated effect gives Frames steps. In ExistingFrames mode it writes from AFrame on, and only
// the frames past the end are added: with 5 frames, AFrame 3 and Frames 4, Added = 2. Otherwise
// Frames - 1 new frames are added.
TEffectPlan BuildEffectPlan(const TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                            int32_t AFrame)
{
    const TEffectSettings settings = AEffect.Normalized(ASettings);
    const int32_t n = ADocument.FrameCount();
    const int32_t last = n - 1;
    TEffectPlan plan;
    plan.First = AFrame;
    plan.Count = 1;
    if (AEffect.Animated()) {
        plan.Count = settings.Frames;
        if (settings.FrameMode == TEffectFrameMode::ExistingFrames) {
            plan.Existing = true;
            plan.Added = std::max(0, AFrame + settings.Frames - n);
        } else {
            plan.Added = settings.Frames - 1;
        }
    } else if (settings.PerFrame && n > 1) {
        plan.PerFrame = true;
        plan.First = 0;
        int32_t to = last;
        switch (settings.FrameScope) {
        case TEffectFrameScope::Tag:
            // A tag scope without a tag at AFrame keeps First 0 and to = last, so every frame is
            // drawn.
            if (const TAnimTag* tag = ADocument.TagAt(AFrame)) {
                plan.First = std::clamp(tag->FromFrame(), 0, last);
                to = std::clamp(tag->ToFrame(), plan.First, last);
            }
            break;
        case TEffectFrameScope::All:
            break;
        case TEffectFrameScope::Selected:
            // An invalid selected range falls back to AFrame alone. A valid one is cut at the last
            // frame.
            if (settings.SelectedFrom < 0 || settings.SelectedTo < settings.SelectedFrom || settings.SelectedFrom >= n) {
                plan.First = to = AFrame;
            } else {
                plan.First = settings.SelectedFrom;
                to = std::min(settings.SelectedTo, last);
            }
            break;
        }
        plan.Count = to - plan.First + 1;
    }
    for (int32_t i = 0; i < plan.Count; ++i) {
        // A still effect renders step 0 on each frame with that frame's own shape. An animated one
        // renders step i. In existing mode it shows frame AFrame + i, capped at the current last
        // frame because the added frames do not exist yet. The shape follows that frame only when
        // PerFrame is set.
        if (!AEffect.Animated()) {
            plan.RenderSteps.push_back(0);
            plan.ShapeFrames.push_back(plan.First + i);
            plan.ViewFrames.push_back(plan.First + i);
        } else {
            plan.RenderSteps.push_back(i);
            const int32_t view = plan.Existing ? std::min(AFrame + i, last) : AFrame;
            plan.ViewFrames.push_back(view);
            plan.ShapeFrames.push_back(plan.Existing && settings.PerFrame ? view : AFrame);
        }
    }
    return plan;
}

// Frame numbers are shown 1-based. Example: Existing, First 3, Count 4, Added 2 gives frames 4–5
// plus 2 added. A single still step, or new frames with nothing added, gives an empty text.
std::string PlanSummary(const TEffectPlan& APlan)
{
    if (APlan.PerFrame && APlan.Count == 1) return TranslateFmt("Disegna sul frame %d.", APlan.First + 1);
    if (APlan.PerFrame && APlan.Count > 1)
        return TranslateFmt("Disegna sui frame %d–%d, ognuno con la sua forma.", APlan.First + 1,
                            APlan.First + APlan.Count);
    if (APlan.Existing && APlan.Added == 0)
        return TranslateFmt("Scrive sui frame %d–%d.", APlan.First + 1, APlan.First + APlan.Count);
    if (APlan.Existing && APlan.Count - APlan.Added == 1)
        return TranslatePlural("Scrive sul frame %d e aggiunge %d frame.", "Scrive sul frame %d e aggiunge %d frame.",
                               APlan.Added, APlan.First + 1, APlan.Added);
    if (APlan.Existing)
        return TranslatePlural("Scrive sui frame %d–%d e aggiunge %d frame.", "Scrive sui frame %d–%d e aggiunge %d frame.",
                               APlan.Added, APlan.First + 1, APlan.First + APlan.Count - APlan.Added, APlan.Added);
    if (APlan.Added > 0)
        return TranslatePlural("Scrive sul frame %d e aggiunge %d frame dopo.", "Scrive sul frame %d e aggiunge %d frame dopo.",
                               APlan.Added, APlan.First + 1, APlan.Added);
    return {};
}

// Builds the input of step AIndex from its own shape frame. Each Location parameter is placed at
// the reference input's point for it, moved by AOffset. AOffset is the shift of the shape's centre
// when PointsFollow is set, else zero, so the points stay where they were in the reference.
std::unique_ptr<TEffectInput> BuildStepInput(const TSpriteDocument& ADocument, const TEffect& AEffect,
                                             const TEffectSettings& ASettings, int32_t ALayer,
                                             const TEffectPlan& APlan, int32_t AIndex, TPalette& APalette,
                                             const TEffectInput& AReference, TPoint& AOffset)
{
    const TEffectSettings settings = AEffect.Normalized(ASettings);
    auto input = BuildEffectInput(ADocument, AEffect, settings, ALayer,
                                  APlan.ShapeFrames[static_cast<size_t>(AIndex)], APalette);
    AOffset = settings.PointsFollow ? ShapeCentreOffset(AReference, *input) : TPoint{};
    const std::vector<TEffectParam> params = AEffect.Params();
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].Kind != TEffectParamKind::Location) continue;
        const TPoint p = AReference.PointOf(static_cast<int32_t>(i), static_cast<TEffectAnchor>(params[i].DefaultValue));
        input->Settings.Points[i] = TPoint{p.X + AOffset.X, p.Y + AOffset.Y};
    }
    return input;
}

// Zero when either input has no shape.
TPoint ShapeCentreOffset(const TEffectInput& AFrom, const TEffectInput& ATo)
{
    if (!AFrom.HasShape() || !ATo.HasShape()) return {};
    return CentreOffset(AFrom.ShapeBounds(), ATo.ShapeBounds());
}

// Works on a palette clone, so measuring never adds colours to the document.
TRect ShapeBoundsOf(const TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                    int32_t ALayer, int32_t AFrame)
{
    const auto palette = ADocument.Palette().Clone();
    return BuildEffectInput(ADocument, AEffect, ASettings, ALayer, AFrame, *palette)->ShapeBounds();
}

// Motion is set only for effects that use it and plans whose steps read different shape frames. It
// is the centre shift between frame f and a neighbour c: the frame before, or for frame 0 the
// frame after with the sign flipped. Either way it reads as the movement from the earlier frame to
// the later one. An empty shape on either side leaves no motion.
void ComputeMotion(const TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                   int32_t ALayer, const TEffectPlan& APlan, int32_t AIndex, TEffectInput& AInput)
{
    AInput.HasMotion = false;
    AInput.Motion = {};
    if (!AEffect.UsesMotion() || APlan.ShapeFrames.empty()) return;
    if (std::all_of(APlan.ShapeFrames.begin(), APlan.ShapeFrames.end(),
                    [&](int32_t f) { return f == APlan.ShapeFrames[0]; }))
        return;
    if (ADocument.FrameCount() < 2) return;
    const int32_t f = APlan.ShapeFrames[static_cast<size_t>(AIndex)];
    const int32_t c = f >= 1 ? f - 1 : f + 1;
    const TRect a = ShapeBoundsOf(ADocument, AEffect, ASettings, ALayer, c);
    const TRect b = ShapeBoundsOf(ADocument, AEffect, ASettings, ALayer, f);
    if (a.IsEmpty() || b.IsEmpty()) return;
    TPoint motion = CentreOffset(a, b);
    if (f < c) motion = {-motion.X, -motion.Y};
    AInput.Motion = motion;
    AInput.HasMotion = true;
}

// Appends linked copies of the last frame until there are ACount frames. Tags that ended on the
// old last frame are stretched to the new one.
void EnsureFrameCount(TSpriteDocument& ADocument, int32_t ACount)
{
    const int32_t oldCount = ADocument.FrameCount();
    if (oldCount >= ACount) return;
    while (ADocument.FrameCount() < ACount) ADocument.DuplicateFrameLinked(ADocument.FrameCount() - 1);
    bool stretched = false;
    for (int32_t i = 0; i < ADocument.TagCount(); ++i) {
        TAnimTag& tag = ADocument.GetTag(i);
        if (tag.ToFrame() == oldCount - 1) {
            tag.SetToFrame(ADocument.FrameCount() - 1);
            stretched = true;
        }
    }
    if (stretched) ADocument.TagChanged();
}

// In existing mode, frames are only appended at the end. Otherwise Count - 1 linked copies are
// inserted right after AFrame, each copying the one before it. All Count frames get the run's
// duration and, when a name is given, a forward tag spanning them.
void AddPlanFrames(TSpriteDocument& ADocument, const TEffectPlan& APlan, const TEffectSettings& ASettings,
                   int32_t AFrame, const std::string& ATagName)
{
    ADocument.ConvertToAnimation();
    if (APlan.Existing) {
        EnsureFrameCount(ADocument, AFrame + APlan.Count);
        return;
    }
    for (int32_t k = 1; k < APlan.Count; ++k) ADocument.DuplicateFrameLinked(AFrame + k - 1);
    for (int32_t f = AFrame; f < AFrame + APlan.Count; ++f) ADocument.SetFrameDuration(f, ASettings.Duration);
    if (!ATagName.empty())
        ADocument.AddTag(UniqueTagName(ADocument, ATagName), AFrame, AFrame + APlan.Count - 1,
                         TAnimDirection::Forward);
}

// Compares names ignoring ASCII case. When the base is taken it tries "%s 2", "%s 3" and so on,
// and the first one free is returned, so the loop ends once it passes the number of tags.
std::string UniqueTagName(const TSpriteDocument& ADocument, const std::string& ABase)
{
    const auto taken = [&](const std::string& AName) {
        const std::string lower = LowerAscii(AName);
        for (int32_t i = 0; i < ADocument.TagCount(); ++i)
            if (LowerAscii(ADocument.GetTag(i).Name()) == lower) return true;
        return false;
    };
    if (!taken(ABase)) return ABase;
    for (int32_t n = 2;; ++n) {
        const std::string name = fmt::sprintf("%s %d", ABase, n);
        if (!taken(name)) return name;
    }
}

// Row-major bytes inside the selection's bounds, 1 for a selected pixel and 0 otherwise. This is
// the layout RestoreEffectSelection reads back. With no selection, the bounds and the mask are
// both empty.
std::vector<uint8_t> SelectionMaskBytes(const TSpriteDocument& ADocument, TRect& ABounds)
{
    const TSelection& selection = ADocument.Selection();
    if (selection.IsEmpty()) {
        ABounds = TRect{};
        return {};
    }
    ABounds = selection.Bounds();
    std::vector<uint8_t> mask;
    mask.reserve(static_cast<size_t>(ABounds.Width()) * ABounds.Height());
    for (int32_t y = ABounds.Top; y < ABounds.Bottom; ++y)
        for (int32_t x = ABounds.Left; x < ABounds.Right; ++x) mask.push_back(selection.Contains(x, y) ? 1 : 0);
    return mask;
}

// Every step is rendered before frames or a layer are added, because the inputs read the
// document's pixels and layer indices as they were. A target of 0 or more writes into that
// existing layer. Otherwise a layer is inserted at AInsertAt, or for a negative AInsertAt at
// ALayer or just above it. Validation failures throw ESpriteError.
int32_t ApplyEffectToDocument(TSpriteDocument& ADocument, const TEffect& AEffect, const TEffectSettings& ASettings,
                              int32_t ALayer, int32_t AFrame, int32_t AInsertAt, int32_t ATarget)
{
    const TEffectSettings settings = AEffect.Normalized(ASettings);
    if (const std::string reason = ValidateEffect(ADocument, AEffect, settings, ALayer, AFrame); !reason.empty())
        throw ESpriteError(reason);
    const std::string layerName = Translate(AEffect.Name());
    const TEffectPlan plan = BuildEffectPlan(ADocument, AEffect, settings, AFrame);
    const bool takes = AEffect.TakesPixels(settings);

    TLayerEffect record;
    record.EffectId = AEffect.Id();
    record.Values = EffectSettingsToJson(AEffect, settings, true);
    record.SelectionMask = SelectionMaskBytes(ADocument, record.SelectionBounds);
    record.SourceLayerId = ADocument.GetLayer(ALayer).Id();
    record.SourceFrameId = ADocument.GetFrame(AFrame).Id();
    record.NewFrames = AEffect.Animated() && !plan.Existing;

    // This input uses the document palette itself, so ink colours added while mapping stay in the
    // document.
    auto input = BuildEffectInput(ADocument, AEffect, settings, ALayer, AFrame, ADocument.Palette());
    record.Zone = input->Zone();
    const int32_t w = input->Width();
    const int32_t h = input->Height();

    std::vector<std::unique_ptr<TEffectOutput>> outputs;
    bool removalsDiffer = false;
    for (int32_t i = 0; i < plan.Count; ++i) {
        auto output = std::make_unique<TEffectOutput>(w, h);
        const size_t step = static_cast<size_t>(i);
        // Steps on AFrame reuse the main input. Other steps get their own input with points
        // carried over from the main one. When such a step has no shape and the effect needs one,
        // rendering is skipped and its output stays empty.
        if (plan.ShapeFrames[step] == AFrame) {
            ComputeMotion(ADocument, AEffect, settings, ALayer, plan, i, *input);
            AEffect.Render(*input, plan.RenderSteps[step], *output);
        } else {
            TPoint offset;
            auto stepInput =
                BuildStepInput(ADocument, AEffect, settings, ALayer, plan, i, ADocument.Palette(), *input, offset);
            ComputeMotion(ADocument, AEffect, settings, ALayer, plan, i, *stepInput);
            if (stepInput->HasShape() || !AEffect.NeedsShape())
                AEffect.Render(*stepInput, plan.RenderSteps[step], *output);
        }
        // When any step removes different pixels than step 0, linked cels of the affected layers
        // cannot share one buffer, so they are unlinked over the range below.
        if (i > 0 && !output->Remove().SameAs(&outputs[0]->Remove())) removalsDiffer = true;
        outputs.push_back(std::move(output));
    }

    // Only frames are added here, so layer indices stay valid until the insert below.
    if (AEffect.Animated()) AddPlanFrames(ADocument, plan, settings, AFrame, layerName);

    std::vector<int32_t> affected = AffectedLayers(ADocument, settings, ALayer);
    int32_t written = ATarget;
    if (written < 0) {
        // Inserting at written shifts every layer index at or above it by one. Example: ALayer 2
        // with PlaceBelow gives written = 2, and the source layer moves to 3.
        written = AInsertAt >= 0 ? AInsertAt : AEffect.PlaceBelow() ? ALayer : ALayer + 1;
        for (int32_t& l : affected)
            if (l >= written) ++l;
        const int32_t source = ALayer >= written ? ALayer + 1 : ALayer;
        TSpriteLayer& layer = ADocument.AddLayer(layerName, written);
        // Pixels moved from a single layer keep that layer's opacity and blend mode on the new
        // layer.
        if (takes && !settings.AllLayers) {
            layer.SetOpacity(ADocument.GetLayer(source).Opacity());
            layer.SetBlendMode(ADocument.GetLayer(source).BlendMode());
        }
    }

    const std::vector<int32_t> range = FrameRange(plan.First, plan.Count);
    if (takes && removalsDiffer)
        for (int32_t l : affected) ADocument.UnlinkCels(l, range);
    // Every written frame gets a cel of its own on the written layer: frames appended as linked
    // copies, or a target layer with linked cels, must not receive several steps in one buffer.
    ADocument.UnlinkCels(written, range);

    const TRect zone = input->Zone();
    for (int32_t i = 0; i < plan.Count; ++i) {
        const int32_t f = plan.First + i;
        const TEffectOutput& output = *outputs[static_cast<size_t>(i)];
        record.FrameIds.push_back(ADocument.GetFrame(f).Id());
        TPixelBuffer& cel = ADocument.Cel(written, f);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* paint = output.Paint().RowData(y);
            for (int32_t x = 0; x < w; ++x)
                if (paint[x] != 0 && input->CanPaint(x, y)) cel.SetPixel(zone.Left + x, zone.Top + y, paint[x]);
        }
        ADocument.NotifyPixelsChanged(written, f, zone);

        // When the cel's link group reaches frames outside the range, the frames inside are split
        // off, so the frames outside keep their pixels.
        if (!takes || output.Remove().IsEmpty()) continue;
        for (int32_t l : affected) {
            const std::vector<int32_t> group = ADocument.CelLinkGroup(l, f);
            if (std::any_of(group.begin(), group.end(),
                            [&](int32_t g) { return g < plan.First || g >= plan.First + plan.Count; })) {
                std::vector<int32_t> inside;
                for (int32_t g : group)
                    if (g >= plan.First && g < plan.First + plan.Count) inside.push_back(g);
                ADocument.UnlinkCels(l, inside);
            }
            TPixelBuffer& source = ADocument.Cel(l, f);
            // A zone-sized buffer in which only the non-zero pixels taken are set. An entry is
            // stored only when something was taken.
            std::vector<uint8_t> removed(static_cast<size_t>(w) * h, 0);
            bool any = false;
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* remove = output.Remove().RowData(y);
                for (int32_t x = 0; x < w; ++x) {
                    if (remove[x] == 0 || !input->InArea(x, y)) continue;
                    const uint8_t old = source.GetPixel(zone.Left + x, zone.Top + y);
                    if (old == 0) continue;
                    removed[static_cast<size_t>(y) * w + x] = old;
                    source.SetPixel(zone.Left + x, zone.Top + y, 0);
                    any = true;
                }
            }
            if (any)
                record.Removed.push_back(
                    TEffectRemoved{ADocument.GetLayer(l).Id(), ADocument.GetFrame(f).Id(), std::move(removed)});
            ADocument.NotifyPixelsChanged(l, f, zone);
        }
    }
    // Replaces any earlier record on the written layer.
    ADocument.GetLayer(written).SetEffect(record);
    return written;
}

// Returns -1 when the snapshot reports that nothing ran.
int32_t RunEffect(TSpriteDocument& ADocument, THistory& AHistory, const TEffect& AEffect,
                  const TEffectSettings& ASettings, int32_t ALayer, int32_t AFrame)
{
    int32_t result = -1;
    const TText step = TText::TranslateFmt("Effetto: %s", TText::Translate(AEffect.Name()));
    const bool ran = RunWithSnapshot(ADocument, AHistory, step, [&] {
        result = ApplyEffectToDocument(ADocument, AEffect, ASettings, ALayer, AFrame);
        return true;
    });
    return ran ? result : -1;
}

// Collects the written frames whose cels on another layer are linked to a different written frame.
// It then appends a note with the range of those frames, 1-based. With none, the status comes back
// unchanged.
std::string WithLinkedFramesNote(const std::string& AStatus, const TSpriteDocument& ADocument, int32_t AWrittenLayer)
{
    if (AWrittenLayer < 0 || AWrittenLayer >= ADocument.LayerCount()) return AStatus;
    std::vector<int32_t> written;
    for (int32_t id : ADocument.GetLayer(AWrittenLayer).Effect().FrameIds)
        if (const int32_t f = ADocument.IndexOfFrameId(id); f >= 0) written.push_back(f);
    int32_t first = -1, last = -1;
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
        if (l == AWrittenLayer) continue;
        for (int32_t f : written)
            for (int32_t g : ADocument.CelLinkGroup(l, f))
                if (g != f && IntArrayContains(written, g)) {
                    first = first < 0 ? f : std::min(first, f);
                    last = std::max(last, f);
                }
    }
    if (first < 0) return AStatus;
    // clang-format off
    return AStatus + " \u00B7 " + TranslateFmt("Nei frame %d–%d i cel degli altri livelli restano collegati: un ritocco su uno si vede su tutti (\"Scollega\" nella timeline li separa).", first + 1, last + 1);
    // clang-format on
}

// Removed pixels are cleared on a clone of the cel, which RenderFrameArea draws in place of
// ALayer, so the document is never changed. With AllLayers, they are cleared straight in the
// composited picture instead. Painted pixels are drawn opaque. With ABelow they are mixed with the
// picture through BlendColor rather than replacing it.
TRgbaImage ComposeEffectPreview(const TSpriteDocument& ADocument, const TEffectInput& AInput,
                                const TEffectOutput& AOutput, const TPalette& APalette, int32_t ALayer, int32_t AFrame,
                                const TRect& AArea, bool ABelow)
{
    const TRect zone = AInput.Zone();
    std::unique_ptr<TPixelBuffer> cel;
    if (ALayer >= 0 && ALayer < ADocument.LayerCount() && AFrame >= 0 && AFrame < ADocument.FrameCount()) {
        cel = ADocument.Cel(ALayer, AFrame).Clone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x)
                if (AOutput.Remove().GetPixel(x, y) != 0 && AInput.InArea(x, y))
                    cel->SetPixel(zone.Left + x, zone.Top + y, 0);
    }
    TRgbaImage picture = RenderFrameArea(ADocument, AFrame, AArea, cel ? ALayer : -1, cel.get());
    // A copy of a palette shows the base colours; the painted indices show what the document shows.
    const std::unique_ptr<TPalette> shown = APalette.Clone();
    shown->SetActiveVariant(ADocument.Palette().ActiveVariant());
    const auto inPicture = [&](int32_t docX, int32_t docY) {
        // Skips zone pixels that fall outside the rendered area.
        return docX >= AArea.Left && docY >= AArea.Top && docX - AArea.Left < picture.Width &&
               docY - AArea.Top < picture.Height;
    };
    for (int32_t y = 0; y < AInput.Height(); ++y)
        for (int32_t x = 0; x < AInput.Width(); ++x) {
            const int32_t docX = zone.Left + x;
            const int32_t docY = zone.Top + y;
            if (!inPicture(docX, docY)) continue;
            TAlphaColor& pixel = picture.Pixels[static_cast<size_t>(docY - AArea.Top) * picture.Width +
                                                static_cast<size_t>(docX - AArea.Left)];
            if (AInput.Settings.AllLayers && AOutput.Remove().GetPixel(x, y) != 0 && AInput.InArea(x, y)) pixel = 0;
            const uint8_t index = AOutput.Paint().GetPixel(x, y);
            if (index == 0 || !AInput.CanPaint(x, y)) continue;
            const TAlphaColor color = shown->DisplayColor(index) | 0xFF000000u;
            pixel = ABelow ? BlendColor(color, pixel, 255, TBlendMode::Normal) : color;
        }
    return picture;
}

// A parameter named "light" starts from the document's grid light.
TEffectSettings DefaultEffectSettings(const TEffect& AEffect, const TSpriteDocument& ADocument)
{
    TEffectSettings settings = AEffect.DefaultSettings();
    const int32_t light = AEffect.ParamIndex("light");
    if (light >= 0) settings.Values[static_cast<size_t>(light)] = static_cast<int32_t>(ADocument.Grids().Light);
    return settings;
}

// A new animated run on any frame but the last defaults to ExistingFrames. PerFrame is always set
// here: on only when there are several frames and AFrame lies in a tag, whatever the stored value
// held.
TEffectSettings InitialEffectSettings(const TEffect& AEffect, const TSpriteDocument& ADocument, int32_t AFrame,
                                      bool AUseStored, const std::string& AStored)
{
    TEffectSettings settings;
    if (AUseStored) {
        settings = EffectSettingsFromJson(AEffect, AStored);
    } else {
        settings = DefaultEffectSettings(AEffect, ADocument);
        if (AEffect.Animated() && AFrame != ADocument.FrameCount() - 1)
            settings.FrameMode = TEffectFrameMode::ExistingFrames;
    }
    settings.PerFrame = ADocument.FrameCount() > 1 && ADocument.TagAt(AFrame) != nullptr;
    return settings;
}

// An empty combination, or one naming any unknown effect, is unavailable.
bool CombinationAvailable(const TEffectCombination& ACombination)
{
    if (ACombination.Items.empty()) return false;
    return std::all_of(ACombination.Items.begin(), ACombination.Items.end(),
                       [](const TEffectCombinationItem& AItem) { return FindEffect(AItem.EffectId) != nullptr; });
}

// The first animated item fixes the frame count and adds the frames once, tagged with the
// combination's name. Later animated items write into the same frames, and still items run
// per-frame over them. Each item's layer goes just above the previous output. When an item takes
// pixels, the next one reads its output layer. Cancelling stops before the next item, and the
// result is the last layer written, or ALayer if none was.
int32_t ApplyCombinationToDocument(TSpriteDocument& ADocument, const TEffectCombination& ACombination,
                                   int32_t ALayer, int32_t AFrame, const std::function<bool()>& ACancelled)
{
    if (!CombinationAvailable(ACombination))
        throw ESpriteError(Translate("La combinazione usa effetti che non ci sono."));
    int32_t frames = 1;
    for (const TEffectCombinationItem& item : ACombination.Items) {
        const TEffect& effect = *FindEffect(item.EffectId);
        if (!effect.Animated()) continue;
        const TEffectSettings settings = EffectSettingsFromJson(effect, item.Values);
        if (RefusesAnimation(ADocument))
            throw ESpriteError(Translate("Gli effetti animati non si usano nei fogli, nei tileset e nei font."));
        const TEffectPlan plan = BuildEffectPlan(ADocument, effect, settings, AFrame);
        frames = plan.Count;
        AddPlanFrames(ADocument, plan, settings, AFrame, Translate(ACombination.Name));
        break;
    }
    int32_t source = ALayer;
    int32_t last = ALayer;
    for (const TEffectCombinationItem& item : ACombination.Items) {
        if (ACancelled && ACancelled()) break;
        const TEffect& effect = *FindEffect(item.EffectId);
        TEffectSettings settings = EffectSettingsFromJson(effect, item.Values);
        if (effect.Animated()) {
            settings.FrameMode = TEffectFrameMode::ExistingFrames;
            settings.Frames = frames;
            // Once the source is an earlier output layer, an animated item reads the shape of each
            // frame.
            settings.PerFrame = source != ALayer;
        } else if (frames > 1) {
            settings.PerFrame = true;
            settings.FrameScope = TEffectFrameScope::Selected;
            settings.SelectedFrom = AFrame;
            settings.SelectedTo = AFrame + frames - 1;
        }
        last = ApplyEffectToDocument(ADocument, effect, settings, source, AFrame, last + 1);
        if (effect.TakesPixels(effect.Normalized(settings))) source = last;
    }
    return last;
}

int32_t RunEffectCombination(TSpriteDocument& ADocument, THistory& AHistory, const TEffectCombination& ACombination,
                             int32_t ALayer, int32_t AFrame)
{
    int32_t result = -1;
    const TText step = TText::TranslateFmt("Combinazione: %s", TText::Translate(ACombination.Name));
    const bool ran = RunWithSnapshot(ADocument, AHistory, step, [&] {
        result = ApplyCombinationToDocument(ADocument, ACombination, ALayer, AFrame);
        return true;
    });
    return ran ? result : -1;
}

// One item per layer whose record names a known effect, in layer order. The values go through
// settings and back, so they come out normalised.
TEffectCombination CombinationFromDocument(const TSpriteDocument& ADocument, const std::string& AName)
{
    TEffectCombination combination{AName, false, {}};
    for (int32_t i = 0; i < ADocument.LayerCount(); ++i) {
        const TLayerEffect& record = ADocument.GetLayer(i).Effect();
        if (record.IsEmpty()) continue;
        const TEffect* effect = FindEffect(record.EffectId);
        if (!effect) continue;
        combination.Items.push_back(
            {effect->Id(), EffectSettingsToJson(*effect, EffectSettingsFromJson(*effect, record.Values), false)});
    }
    return combination;
}

bool IntArrayContains(const std::vector<int32_t>& AArray, int32_t AValue)
{
    return std::find(AArray.begin(), AArray.end(), AValue) != AArray.end();
}

} // namespace qm
