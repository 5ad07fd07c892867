/*
 * Carries out the undoable frame commands of TFrameOps. Each method first checks its input and
 * raises ESpriteError before anything changes. Structural edits such as adding, deleting, moving,
 * pasting or recording frames are handed as a lambda to a TStructureCommand that the history
 * executes. Pixel edits such as copy-previous, shift and flip instead collect one TCelPatchCommand
 * per editable layer and cel, plus a frame-data command, into a TCompositeCommand. That composite
 * is recorded only when it holds at least one patch.
 */
#include "operations/UFrameOps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "algorithms/UNormalMap.h"
#include "algorithms/UPixelTransforms.h"
#include "model/UCelPatchCommand.h"
#include "model/UCompositeCommand.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UStructureCommand.h"
#include "tools/UFrameDataOps.h"

namespace qm {

namespace {

// Records ACommand when it holds anything.
void ExecuteComposite(THistory& AHistory, std::unique_ptr<TCompositeCommand> ACommand)
{
    // An empty composite, for example when every layer is hidden or locked or no cel would change,
    // is dropped so the history gets no empty undo step.
    if (ACommand->Count() > 0) AHistory.Execute(std::move(ACommand));
}

// Null patches are skipped, so the composite's Count reflects only real changes; FrameDataPatch
// answers null when nothing changes.
void AddPatch(TCompositeCommand& AComposite, std::unique_ptr<ICommand> APatch)
{
    if (APatch) AComposite.Add(std::move(APatch));
}

} // namespace

// Every structural command goes through this, so each one is a single undo step named
// ADescription.
void TFrameOps::RecordStructure(const std::string& ADescription, std::function<void()> AEdit)
{
    FHistory.Execute(std::make_unique<TStructureCommand>(FDocument, ADescription, std::move(AEdit)));
}

void TFrameOps::CheckRange(int32_t AFrom, int32_t ATo) const
{
    // With 5 frames, 1..3 passes, while 3..1 (ATo < AFrom) and 0..5 (ATo past the last frame) are
    // refused.
    if (AFrom < 0 || ATo >= FDocument.FrameCount() || ATo < AFrom)
        throw ESpriteError(Translate("Intervallo di frame non valido"));
}

void TFrameOps::CheckAnimation() const
{
    // Commands that add frames call this, because a static document keeps exactly one frame until
    // ConvertToAnimation.
    if (FDocument.Kind() == TDocumentKind::Static)
        throw ESpriteError(Translate("Un documento statico ha un solo frame: convertilo prima in animazione"));
}

std::unique_ptr<ICommand> TFrameOps::FrameDataPatch(int32_t AFrom, int32_t ATo, const std::string& ADescription,
                                                    const std::function<void(TFrameData&)>& AChange) const
{
    // The command is only built here, not executed; callers add it to their composite. Frames are
    // reached with at(), so an index outside the frame data throws std::out_of_range.
    const TFrameDataOps ops(FDocument, FHistory);
    return ops.BuildCommand(ADescription, [&](TFrameDataState& AState) {
        for (int32_t f = AFrom; f <= ATo; ++f) AChange(*AState.Data().at(static_cast<size_t>(f)));
    });
}

int32_t TFrameOps::AddFrame(int32_t AAfter, bool ACopyPrevious)
{
    CheckAnimation();
    // With 4 frames, -1 becomes 3, so the new frame goes to index 4 and 4 is returned.
    if (AAfter < 0) AAfter = FDocument.FrameCount() - 1;
    const std::string description = ACopyPrevious ? Translate("Nuovo frame (copia)") : Translate("Nuovo frame");
    RecordStructure(description, [this, AAfter, ACopyPrevious] {
        // A plain new frame takes the duration of frame AAfter, so timing stays even.
        if (ACopyPrevious) FDocument.DuplicateFrame(AAfter);
        else
            FDocument.AddFrame(AAfter + 1, FDocument.GetFrame(AAfter).Duration());
    });
    return AAfter + 1;
}

int32_t TFrameOps::DuplicateRange(int32_t AFrom, int32_t ATo, bool ALinked, const std::string& ADescription)
{
    CheckRange(AFrom, ATo);
    CheckAnimation();
    RecordStructure(ADescription, [this, AFrom, ATo, ALinked] {
        // Each copy of frame AFrom+k is moved to ATo+k+1, just after the copies made before it.
        // For 2..3: duplicating 2 and moving the copy to 4 gives 2,3,2'; duplicating 3 and moving
        // its copy to 5 gives 2,3,2',3'.
        for (int32_t k = 0; k <= ATo - AFrom; ++k) {
            if (ALinked) FDocument.DuplicateFrameLinked(AFrom + k);
            else
                FDocument.DuplicateFrame(AFrom + k);
            FDocument.MoveFrame(AFrom + k + 1, ATo + k + 1);
        }
    });
    return ATo + 1;
}

int32_t TFrameOps::DuplicateFrames(int32_t AFrom, int32_t ATo)
{
    return DuplicateRange(AFrom, ATo, false, Translate("Duplica frame"));
}

int32_t TFrameOps::DuplicateFramesLinked(int32_t AFrom, int32_t ATo)
{
    return DuplicateRange(AFrom, ATo, true, Translate("Duplica collegato"));
}

void TFrameOps::LinkCels(int32_t ALayer, std::span<const int32_t> AFrames, int32_t ASource)
{
    FDocument.CheckLayerIndex(ALayer);
    FDocument.CheckFrameIndex(ASource);
    // Cels are compared by address: a frame already sharing the source's buffer is left out. If
    // none remain, no step is recorded.
    const TPixelBuffer* source = &FDocument.Cel(ALayer, ASource);
    std::vector<int32_t> frames;
    for (int32_t f : AFrames) {
        FDocument.CheckFrameIndex(f);
        if (&FDocument.Cel(ALayer, f) != source) frames.push_back(f);
    }
    if (frames.empty()) return;
    RecordStructure(Translate("Collega i cel"),
                    [this, ALayer, frames, ASource] { FDocument.LinkCels(ALayer, frames, ASource); });
}

void TFrameOps::UnlinkCels(int32_t ALayer, std::span<const int32_t> AFrames)
{
    FDocument.CheckLayerIndex(ALayer);
    std::vector<int32_t> frames;
    for (int32_t f : AFrames) {
        FDocument.CheckFrameIndex(f);
        // Only frames whose cel is actually linked are unlinked; the rest are ignored.
        if (FDocument.IsCelLinked(ALayer, f)) frames.push_back(f);
    }
    if (frames.empty()) return;
    RecordStructure(Translate("Scollega i cel"), [this, ALayer, frames] { FDocument.UnlinkCels(ALayer, frames); });
}

void TFrameOps::DeleteFrames(int32_t AFrom, int32_t ATo)
{
    CheckRange(AFrom, ATo);
    // Deleting every frame is refused: with 3 frames the range 0..2 covers all 3.
    if (ATo - AFrom + 1 >= FDocument.FrameCount())
        throw ESpriteError(Translate("Il documento deve avere almeno un frame"));
    RecordStructure(Translate("Elimina frame"), [this, AFrom, ATo] {
        // Deleting from the highest index down keeps the lower indices of the range valid while
        // frames are removed.
        for (int32_t f = ATo; f >= AFrom; --f) FDocument.DeleteFrame(f);
    });
}

int32_t TFrameOps::MoveFrames(int32_t AFrom, int32_t ATo, int32_t ADest)
{
    CheckRange(AFrom, ATo);
    const int32_t count = ATo - AFrom + 1;
    // The block must fit: with 10 frames and block 2..4 (count 3), a destination of 9 is clamped
    // to 7, so the block ends at 9.
    ADest = std::clamp(ADest, 0, FDocument.FrameCount() - count);
    if (ADest == AFrom) return ADest;
    RecordStructure(Translate("Sposta frame"), [this, AFrom, ADest, count] {
        // Moving earlier goes first to last and moving later goes last to first, so each remaining
        // block frame is still at its original index. For 2..4 to 5: 4 goes to 7, 3 to 6, then 2
        // to 5.
        if (ADest < AFrom)
            for (int32_t n = 0; n < count; ++n) FDocument.MoveFrame(AFrom + n, ADest + n);
        else
            for (int32_t n = count - 1; n >= 0; --n) FDocument.MoveFrame(AFrom + n, ADest + n);
    });
    return ADest;
}

void TFrameOps::SetDurations(int32_t AFrom, int32_t ATo, int32_t ADuration)
{
    CheckRange(AFrom, ATo);
    if (ADuration <= 0) throw ESpriteError(Translate("La durata deve essere di almeno 1 ms"));
    bool same = true;
    // The loop stops at the first frame whose duration differs; only if every frame already has
    // ADuration is no step recorded.
    for (int32_t f = AFrom; f <= ATo && same; ++f) same = FDocument.GetFrame(f).Duration() == ADuration;
    if (same) return;
    RecordStructure(Translate("Durata del frame"), [this, AFrom, ATo, ADuration] {
        for (int32_t f = AFrom; f <= ATo; ++f) FDocument.SetFrameDuration(f, ADuration);
    });
}

int32_t TFrameOps::PasteFrames(std::span<const TSpriteFrame* const> AFrames, int32_t AAfter)
{
    if (AFrames.empty()) throw ESpriteError(Translate("Non ci sono frame da incollare"));
    CheckAnimation();
    // Every frame must be non-null, have one cel per document layer and a first cel of the
    // document's size. All are checked before recording, so a bad frame refuses the whole paste.
    for (const TSpriteFrame* frame : AFrames)
        if (!frame || frame->CelCount() != FDocument.LayerCount() || frame->GetCel(0).Width() != FDocument.Width() ||
            frame->GetCel(0).Height() != FDocument.Height())
            throw ESpriteError(
                Translate("I frame copiati hanno livelli o dimensioni diversi da questo documento"));
    // The lambda keeps the span, so it reads the caller's frames when it runs.
    RecordStructure(Translate("Incolla frame"), [this, AFrames, AAfter] {
        for (size_t k = 0; k < AFrames.size(); ++k) {
            const TSpriteFrame& source = *AFrames[k];
            // Frame k goes to AAfter+1+k, which keeps the pasted frames in their given order.
            const int32_t index = AAfter + 1 + static_cast<int32_t>(k);
            FDocument.AddFrame(index, source.Duration());
            for (int32_t l = 0; l < FDocument.LayerCount(); ++l) FDocument.Cel(l, index).Assign(source.GetCel(l));
            if (FDocument.AllowsFrameData() && !source.Data().IsEmpty()) {
                // The frame-data types are ensured before the data is set, and only in documents
                // that allow frame data.
                FDocument.EnsureFrameDataTypes(source.Data());
                FDocument.SetFrameData(index, source.Data());
            }
        }
    });
    return AAfter + 1;
}

void TFrameOps::CopyPreviousFrame(int32_t AFrame)
{
    // Frame 0 is refused, since it has no frame before it.
    if (AFrame <= 0) throw ESpriteError(Translate("Il primo frame non ha un frame precedente"));
    const std::string description = Translate("Copia il frame precedente");
    auto composite = std::make_unique<TCompositeCommand>(description);
    for (int32_t l = 0; l < FDocument.LayerCount(); ++l) {
        if (!FDocument.GetLayer(l).IsEditable()) continue;
        // The patch turns each editable cel of AFrame into the cel of the frame before it. Hidden
        // or locked layers are left as they are.
        AddPatch(*composite, TCelPatchCommand::FromDiff(FDocument, l, AFrame, FDocument.Cel(l, AFrame),
                                                        FDocument.Cel(l, AFrame - 1), description));
    }
    ExecuteComposite(FHistory, std::move(composite));
}

void TFrameOps::ShiftFrame(int32_t AFrameIndex, int32_t DX, int32_t DY)
{
    const std::string description = Translate("Sposta il contenuto del frame");
    auto composite = std::make_unique<TCompositeCommand>(description);
    for (int32_t l = 0; l < FDocument.LayerCount(); ++l) {
        if (!FDocument.GetLayer(l).IsEditable()) continue;
        const TPixelBuffer& cel = FDocument.Cel(l, AFrameIndex);
        // Resizing to the same size with offset DX, DY moves the contents; pixels pushed past the
        // edge are dropped.
        const auto moved = cel.Resized(cel.Width(), cel.Height(), DX, DY);
        AddPatch(*composite, TCelPatchCommand::FromDiff(FDocument, l, AFrameIndex, cel, *moved, description));
    }
    if (FDocument.AllowsFrameData() && !FDocument.GetFrame(AFrameIndex).Data().IsEmpty()) {
        const int32_t width = FDocument.Width();
        const int32_t height = FDocument.Height();
        // The width and height are captured by value, so the frame data is offset and then clipped
        // to the canvas as it is now.
        AddPatch(*composite, FrameDataPatch(AFrameIndex, AFrameIndex, description, [=](TFrameData& AData) {
                     AData.Offset(DX, DY);
                     AData.ClipTo(width, height);
                 }));
    }
    ExecuteComposite(FHistory, std::move(composite));
}

void TFrameOps::FlipFrames(int32_t AFrom, int32_t ATo, bool AHorizontal)
{
    CheckRange(AFrom, ATo);
    const std::string description =
        AHorizontal ? Translate("Ribalta i frame orizzontalmente") : Translate("Ribalta i frame verticalmente");
    auto composite = std::make_unique<TCompositeCommand>(description);
    for (int32_t f = AFrom; f <= ATo; ++f)
        for (int32_t l = 0; l < FDocument.LayerCount(); ++l) {
            const TSpriteLayer& layer = FDocument.GetLayer(l);
            if (!layer.IsEditable()) continue;
            const TPixelBuffer& cel = FDocument.Cel(l, f);
            auto flipped = AHorizontal ? FlipBufferHorizontal(cel) : FlipBufferVertical(cel);
            // On a normals layer the stored normal indices are also mirrored along the same axis,
            // so they match the flipped pixels.
            if (layer.IsNormals()) MirrorNormalIndices(*flipped, AHorizontal);
            AddPatch(*composite, TCelPatchCommand::FromDiff(FDocument, l, f, cel, *flipped, description));
        }
    // Frame data of the whole range is flipped within the canvas size, in one command next to the
    // cel patches.
    if (FDocument.AllowsFrameData()) {
        const int32_t width = FDocument.Width();
        const int32_t height = FDocument.Height();
        const TFlipAxis axis = AHorizontal ? TFlipAxis::Horizontal : TFlipAxis::Vertical;
        AddPatch(*composite, FrameDataPatch(AFrom, ATo, description,
                                            [=](TFrameData& AData) { AData.Flip(axis, width, height); }));
    }
    ExecuteComposite(FHistory, std::move(composite));
}

void TFrameOps::ResizeCanvas(int32_t AWidth, int32_t AHeight, TCanvasAnchor AAnchor)
{
    // Resizing to the current size records no step.
    if (AWidth == FDocument.Width() && AHeight == FDocument.Height()) return;
    RecordStructure(Translate("Dimensione del canvas"),
                    [this, AWidth, AHeight, AAnchor] { FDocument.Resize(AWidth, AHeight, AAnchor); });
}

int32_t TFrameOps::RecordFrame(int32_t ACurrent, int32_t APrevious, bool AAtEnd)
{
    if (FDocument.Sheet().IsSheet())
        throw ESpriteError(Translate("I fogli e i tileset non hanno frame da registrare"));
    if (ACurrent < 0 || ACurrent >= FDocument.FrameCount())
        throw ESpriteError(Translate("Intervallo di frame non valido"));
    int32_t newIndex = -1;
    // newIndex is written by the lambda, so the value returned stays -1 unless the edit has run by
    // the time Execute returns.
    RecordStructure(Translate("Registra frame"), [this, ACurrent, APrevious, AAtEnd, &newIndex] {
        FDocument.ConvertToAnimation();
        // Unchanged layers of consecutive captures share their cels.
        if (APrevious >= 0 && APrevious < FDocument.FrameCount() && APrevious != ACurrent)
            for (int32_t l = 0; l < FDocument.LayerCount(); ++l) {
                if (!FDocument.GetLayer(l).IsEditable()) continue;
                const TPixelBuffer& previous = FDocument.Cel(l, APrevious);
                const TPixelBuffer& current = FDocument.Cel(l, ACurrent);
                if (&previous != &current && previous.SameAs(&current))
                    FDocument.LinkCels(l, std::vector<int32_t>{ACurrent}, APrevious);
            }
        // This is the last index before the copy is added, used to tell which tags end at the end
        // of the animation.
        const int32_t lastBefore = FDocument.FrameCount() - 1;
        if (AAtEnd) {
            // Tag bounds are saved and restored around the duplicate and move. The only tag that
            // changes is one containing ACurrent and ending at the old last frame, which grows to
            // the copy. For example, with 5 frames and tag 2..4 with ACurrent 3, the copy lands at
            // 5 and the tag becomes 2..5.
            std::vector<std::pair<int32_t, int32_t>> bounds;
            for (int32_t t = 0; t < FDocument.TagCount(); ++t)
                bounds.emplace_back(FDocument.GetTag(t).FromFrame(), FDocument.GetTag(t).ToFrame());
            FDocument.DuplicateFrame(ACurrent);
            FDocument.MoveFrame(ACurrent + 1, FDocument.FrameCount() - 1);
            newIndex = FDocument.FrameCount() - 1;
            for (int32_t t = 0; t < FDocument.TagCount(); ++t) {
                TAnimTag& tag = FDocument.GetTag(t);
                tag.SetFromFrame(bounds[static_cast<size_t>(t)].first);
                tag.SetToFrame(bounds[static_cast<size_t>(t)].second);
                if (tag.Contains(ACurrent) && tag.ToFrame() == lastBefore) tag.SetToFrame(newIndex);
            }
        } else {
            // The copy follows ACurrent, and a tag ending exactly at ACurrent grows to cover it:
            // tag 1..3 with ACurrent 3 becomes 1..4.
            FDocument.DuplicateFrame(ACurrent);
            newIndex = ACurrent + 1;
            for (int32_t t = 0; t < FDocument.TagCount(); ++t) {
                TAnimTag& tag = FDocument.GetTag(t);
                if (tag.ToFrame() == ACurrent && tag.FromFrame() <= ACurrent) tag.SetToFrame(newIndex);
            }
        }
        if (FDocument.TagCount() > 0) FDocument.TagChanged();
    });
    return newIndex;
}

void TFrameOps::ConvertToAnimation()
{
    // A document that is already an animation records no step.
    if (FDocument.Kind() == TDocumentKind::Animation) return;
    RecordStructure(Translate("Converti in animazione"), [this] { FDocument.ConvertToAnimation(); });
}

} // namespace qm
