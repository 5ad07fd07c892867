// Effect layers read back: the record a run left on its layer, the redraw with new settings
// and the strip that takes the effect's output out of a document.

#include <algorithm>

#include "effects/UEffectOps.h"
#include "model/ULocalization.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

class TEffectWritingScope {
public:
    // Pairs BeginEffectWriting with EndEffectWriting, so the end call also runs when the code
    // between them throws. Copying is deleted so that one begin is never ended twice.
    explicit TEffectWritingScope(TSpriteDocument& ADocument) : FDocument(ADocument) { FDocument.BeginEffectWriting(); }
    ~TEffectWritingScope() { FDocument.EndEffectWriting(); }
    TEffectWritingScope(const TEffectWritingScope&) = delete;
    TEffectWritingScope& operator=(const TEffectWritingScope&) = delete;

private:
    // Held by reference: the document must outlive the scope.
    TSpriteDocument& FDocument;
};

// The frames of an effect that inserted them still in place: the longest run SF, SF + 1, ...
// of the record's frame ids in order.
int32_t FramesInPlace(const TSpriteDocument& ADocument, const TLayerEffect& ARecord, int32_t ASourceFrame)
{
    // k counts the ids found where the run expects them. Each id is compared with SourceFrame + k,
    // and an id found elsewhere is skipped without resetting k. Example: SF = 3 and ids now at 3,
    // 4, 9, 5 give 3 → k 1, 4 → k 2, 9 skipped, 5 → k 3.
    int32_t k = 0;
    for (int32_t id : ARecord.FrameIds)
        if (ADocument.IndexOfFrameId(id) == ASourceFrame + k) ++k;
    // At least 1, so the source frame counts even when no recorded id is found, for example with
    // an empty FrameIds.
    return std::max(k, 1);
}

// Every layer but AEffectLayer shows in frame AFrame what it shows in ASourceFrame, through a
// shared cel or equal pixels.
bool FrameFreeToDelete(const TSpriteDocument& ADocument, int32_t AEffectLayer, int32_t ASourceFrame, int32_t AFrame)
{
    // A frame is free when, on every other layer, its cel is in the source frame's link group or
    // its pixels equal the source cel's. The first layer that fails both tests makes the answer
    // false.
    for (int32_t j = 0; j < ADocument.LayerCount(); ++j) {
        if (j == AEffectLayer) continue;
        const std::vector<int32_t> group = ADocument.CelLinkGroup(j, ASourceFrame);
        const bool shared = ADocument.IsCelLinked(j, AFrame) && IntArrayContains(group, AFrame);
        if (!shared && !ADocument.Cel(j, AFrame).SameAs(&ADocument.Cel(j, ASourceFrame))) return false;
    }
    return true;
}

} // namespace

// Resolves the stored ids to the current layer and frame indices, so layers and frames moved since
// the run are still found. It throws ESpriteError with a translated message for a layer out of
// range, a layer without a record, an unknown effect id, or a source layer or frame that no longer
// exists.
const TEffect& ReadLayerEffect(const TSpriteDocument& ADocument, int32_t ALayer, TLayerEffect& ARecord,
                               int32_t& ASourceLayer, int32_t& ASourceFrame)
{
    if (ALayer < 0 || ALayer >= ADocument.LayerCount() || ADocument.GetLayer(ALayer).Effect().IsEmpty())
        throw ESpriteError(Translate("Il livello non ricorda nessun effetto."));
    ARecord = ADocument.GetLayer(ALayer).Effect();
    const TEffect* effect = FindEffect(ARecord.EffectId);
    if (!effect) throw ESpriteError(TranslateFmt("Effetto sconosciuto: %s", ARecord.EffectId));
    ASourceLayer = ADocument.IndexOfLayerId(ARecord.SourceLayerId);
    if (ASourceLayer < 0) throw ESpriteError(Translate("Il livello da cui partiva l'effetto non c'è più."));
    ASourceFrame = ADocument.IndexOfFrameId(ARecord.SourceFrameId);
    if (ASourceFrame < 0) throw ESpriteError(Translate("Il frame da cui partiva l'effetto non c'è più."));
    return *effect;
}

const TEffect& LayerEffectOf(const TSpriteDocument& ADocument, int32_t ALayer, int32_t& ASourceLayer,
                             int32_t& ASourceFrame)
{
    TLayerEffect record;
    return ReadLayerEffect(ADocument, ALayer, record, ASourceLayer, ASourceFrame);
}

// The record's stored JSON values read back as settings of the recorded effect. Throws like
// ReadLayerEffect.
TEffectSettings LayerEffectSettings(const TSpriteDocument& ADocument, int32_t ALayer)
{
    TLayerEffect record;
    int32_t sourceLayer = -1;
    int32_t sourceFrame = -1;
    const TEffect& effect = ReadLayerEffect(ADocument, ALayer, record, sourceLayer, sourceFrame);
    return EffectSettingsFromJson(effect, record.Values);
}

// An animated effect is forced to ExistingFrames because the frames of its first run are already
// in the document. A still per-frame run on selected frames takes its range from the current
// positions of the first and last recorded frames. The given range is kept when either frame is
// gone or their order is reversed.
TEffectSettings SettingsForRegenerate(const TSpriteDocument& ADocument, const TEffect& AEffect,
                                      const TEffectSettings& ASettings, const TLayerEffect& ARecord)
{
    TEffectSettings settings = AEffect.Normalized(ASettings);
    if (AEffect.Animated()) {
        settings.FrameMode = TEffectFrameMode::ExistingFrames;
    } else if (settings.PerFrame && settings.FrameScope == TEffectFrameScope::Selected && !ARecord.FrameIds.empty()) {
        const int32_t first = ADocument.IndexOfFrameId(ARecord.FrameIds.front());
        const int32_t last = ADocument.IndexOfFrameId(ARecord.FrameIds.back());
        if (first >= 0 && last >= first) {
            settings.SelectedFrom = first;
            settings.SelectedTo = last;
        }
    }
    return settings;
}

// Puts back the pixels the run took, but only where the saved index is non-zero and the cel is
// transparent now, so anything painted there since then stays. Entries whose layer or frame is
// gone, or whose byte count differs from the zone's area, are skipped: a 4 x 3 zone needs exactly
// 12 bytes.
void RestoreRemovedPixels(TSpriteDocument& ADocument, const TLayerEffect& ARecord)
{
    const TRect zone = ARecord.Zone;
    if (zone.Width() <= 0 || zone.Height() <= 0) return;
    const size_t expected = static_cast<size_t>(zone.Width()) * static_cast<size_t>(zone.Height());
    for (const TEffectRemoved& removed : ARecord.Removed) {
        const int32_t layer = ADocument.IndexOfLayerId(removed.LayerId);
        const int32_t frame = ADocument.IndexOfFrameId(removed.FrameId);
        if (layer < 0 || frame < 0 || removed.Pixels.size() != expected) continue;
        TPixelBuffer& cel = ADocument.Cel(layer, frame);
        for (int32_t y = 0; y < zone.Height(); ++y)
            for (int32_t x = 0; x < zone.Width(); ++x) {
                const uint8_t index = removed.Pixels[static_cast<size_t>(y) * zone.Width() + x];
                if (index != 0 && cel.GetPixel(zone.Left + x, zone.Top + y) == 0)
                    cel.SetPixel(zone.Left + x, zone.Top + y, index);
            }
        ADocument.NotifyPixelsChanged(layer, frame, zone);
    }
}

// Sets every non-empty cel of the layer to index 0 and reports the whole document area as changed.
// Empty cels are left untouched and no change is reported for them.
void ClearLayerCels(TSpriteDocument& ADocument, int32_t ALayer)
{
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f) {
        TPixelBuffer& cel = ADocument.Cel(ALayer, f);
        if (cel.IsEmpty()) continue;
        cel.Clear(0);
        ADocument.NotifyPixelsChanged(ALayer, f, ADocument.Bounds());
    }
}

// Rebuilds the selection from the row-major mask saved inside SelectionBounds. With empty bounds
// or a mask of the wrong size, the selection becomes an empty one of the document's size.
void RestoreEffectSelection(TSpriteDocument& ADocument, const TLayerEffect& ARecord)
{
    TSelection selection(ADocument.Width(), ADocument.Height());
    const TRect b = ARecord.SelectionBounds;
    if (b.Width() > 0 && b.Height() > 0 &&
        ARecord.SelectionMask.size() == static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height())) {
        for (int32_t y = 0; y < b.Height(); ++y)
            for (int32_t x = 0; x < b.Width(); ++x)
                if (ARecord.SelectionMask[static_cast<size_t>(y) * b.Width() + x] != 0)
                    selection.SetPixel(b.Left + x, b.Top + y, true);
    }
    ADocument.SetSelection(selection);
}

// Reads the record first, so an invalid record throws before anything changes. The pixels are
// restored before the layer is cleared, and both steps run inside the writing scope.
void StripLayerEffect(TSpriteDocument& ADocument, int32_t ALayer)
{
    TLayerEffect record;
    int32_t sourceLayer = -1;
    int32_t sourceFrame = -1;
    ReadLayerEffect(ADocument, ALayer, record, sourceLayer, sourceFrame);
    {
        TEffectWritingScope writing(ADocument);
        RestoreRemovedPixels(ADocument, record);
        ClearLayerCels(ADocument, ALayer);
        RestoreEffectSelection(ADocument, record);
    }
    // Only for a run that inserted frames: every frame after the current position of the last
    // recorded frame is deleted from the end. Nothing is deleted when that frame is gone or lies
    // before the source frame.
    if (record.NewFrames && !record.FrameIds.empty()) {
        const int32_t last = ADocument.IndexOfFrameId(record.FrameIds.back());
        if (last >= 0 && last >= sourceFrame)
            while (ADocument.FrameCount() - 1 > last) ADocument.DeleteFrame(ADocument.FrameCount() - 1);
    }
}

// Redraws the layer's effect in place with new settings. Every check that can throw runs before
// any pixel or frame changes. Then the removed pixels, the cels and the selection are put back as
// they were before the run. Then the frame count is adjusted and the effect is reapplied from the
// recorded source layer and frame into this same layer.
int32_t RegenerateInDocument(TSpriteDocument& ADocument, int32_t ALayer, const TEffectSettings& ASettings)
{
    TLayerEffect record;
    int32_t sourceLayer = -1;
    int32_t sourceFrame = -1;
    const TEffect& effect = ReadLayerEffect(ADocument, ALayer, record, sourceLayer, sourceFrame);
    const TEffectSettings settings = effect.Normalized(ASettings);
    // settings is what the record stores. redraw is what renders, and it can differ in frame mode
    // and in the selected range.
    const TEffectSettings redraw = SettingsForRegenerate(ADocument, effect, settings, record);

    int32_t inPlace = 1;
    int32_t last = sourceFrame;
    int32_t size = 1;
    // The record's selection is restored below so that the reapplied effect sees the same zone.
    // The user's current selection is kept here and put back at the end.
    const auto kept = ADocument.Selection().Clone();
    TEffectWritingScope writing(ADocument);
    const bool inserted = effect.Animated() && record.NewFrames;
    if (inserted) {
        // Example: source frame 2 with 4 frames in place gives last = 5. Asking for 6 frames adds
        // 2 frames. Asking for 2 frames requires frames 4 and 5 to be free on the other layers,
        // and then deletes them.
        inPlace = FramesInPlace(ADocument, record, sourceFrame);
        last = sourceFrame + inPlace - 1;
        size = settings.Frames;
        if (size < inPlace)
            for (int32_t f = sourceFrame + size; f <= last; ++f)
                if (!FrameFreeToDelete(ADocument, ALayer, sourceFrame, f))
                    throw EEffectFramesInUse(Translate(
                        "Alcuni frame dell'effetto sono stati cambiati in altri livelli: non si possono togliere."));
    }

    RestoreRemovedPixels(ADocument, record);
    ClearLayerCels(ADocument, ALayer);
    RestoreEffectSelection(ADocument, record);

    if (inserted) {
        if (inPlace < size) {
            const int32_t more = size - inPlace;
            std::vector<int32_t> added;
            for (int32_t k = 1; k <= more; ++k) {
                // Each new frame is a linked copy of the one just before it, so frame last + k
                // appears right after the previous one.
                ADocument.DuplicateFrameLinked(last + k - 1);
                added.push_back(last + k);
            }
            // The effect layer gets cels of its own in the added frames, so that each step writes
            // into its own buffer.
            ADocument.UnlinkCels(ALayer, added);
            bool stretched = false;
            for (int32_t i = 0; i < ADocument.TagCount(); ++i) {
                TAnimTag& tag = ADocument.GetTag(i);
                if (tag.ToFrame() == last) {
                    tag.SetToFrame(last + more);
                    stretched = true;
                }
            }
            if (stretched) ADocument.TagChanged();
        } else {
            // Deletes from the end backward so that the indices still to delete stay valid. When
            // size equals inPlace the loop does nothing.
            for (int32_t f = last; f >= sourceFrame + size; --f) ADocument.DeleteFrame(f);
        }
        for (int32_t f = sourceFrame; f < sourceFrame + size; ++f) ADocument.SetFrameDuration(f, settings.Duration);
    }

    // ALayer is the target, so the effect is written into the existing layer and no layer is
    // inserted.
    const int32_t written = ApplyEffectToDocument(ADocument, effect, redraw, sourceLayer, sourceFrame, -1, ALayer);
    TLayerEffect stored = ADocument.GetLayer(written).Effect();
    // The record that ApplyEffectToDocument wrote holds the redraw settings. It is overwritten
    // with the user's settings, and NewFrames comes from the old record, because a redraw in
    // ExistingFrames mode would record false.
    stored.Values = EffectSettingsToJson(effect, settings, true);
    stored.NewFrames = record.NewFrames;
    stored.HandEdited = false;
    ADocument.GetLayer(written).SetEffect(stored);
    ADocument.SetSelection(*kept);
    return ALayer;
}

// The effect is looked up first to name the undo step, so an invalid record throws before any
// snapshot is taken. The result is -1 when RunWithSnapshot reports that nothing ran.
int32_t RunRegenerateEffect(TSpriteDocument& ADocument, THistory& AHistory, int32_t ALayer,
                            const TEffectSettings& ASettings)
{
    int32_t sourceLayer = -1;
    int32_t sourceFrame = -1;
    const TEffect& effect = LayerEffectOf(ADocument, ALayer, sourceLayer, sourceFrame);
    int32_t result = -1;
    const TText step = TText::TranslateFmt("Modifica l'effetto: %s", TText::Translate(effect.Name()));
    const bool ran = RunWithSnapshot(ADocument, AHistory, step, [&] {
        result = RegenerateInDocument(ADocument, ALayer, ASettings);
        return true;
    });
    return ran ? result : -1;
}

} // namespace qm
