// The capture and restore of a document's structure: TSpriteDocument to and from
// TDocumentSnapshot.

#include "model/USpriteDocument.h"

#include <cstdint>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tbb/parallel_for.h>

#include "model/UDocumentSnapshot.h"

namespace qm {

namespace {

// Large cels are copied on oneTBB's workers: a fresh copy of a large cel pays for its pages
// wherever it runs, so the copies gain from every core. Small cels are copied faster in line
// by one thread, which reuses the memory its allocator already holds.
bool CopyCelsInParallel(int64_t ACelBytes) { return ACelBytes >= (int64_t{1} << 20); }

// Where the first of a list of layers or frames with an id stands: one flat table with open
// addressing, made in one allocation, so that putting back thousands of frames costs the same
// per frame as putting back a few (a node per entry would make the allocator's work grow with
// the heap it leaves behind).
class TIdPositions {
public:
    static constexpr size_t kNone = SIZE_MAX;
    // An empty slot (no list holds that many layers or frames).
    static constexpr uint32_t kEmpty = UINT32_MAX;

    template <class TItems>
    explicit TIdPositions(const TItems& AItems)
    {
        size_t slots = 16;
        while (slots < 2 * AItems.size()) slots *= 2;
        FMask = slots - 1;
        FSlots.assign(slots, {0, kEmpty});
        for (size_t i = 0; i < AItems.size(); ++i) {
            const int32_t id = AItems[i]->Id();
            size_t slot = SlotOf(id);
            while (FSlots[slot].second != kEmpty && FSlots[slot].first != id) slot = (slot + 1) & FMask;
            if (FSlots[slot].second == kEmpty) FSlots[slot] = {id, static_cast<uint32_t>(i)};
        }
    }

    // kNone when no item holds AId.
    size_t Find(int32_t AId) const
    {
        for (size_t slot = SlotOf(AId);; slot = (slot + 1) & FMask) {
            if (FSlots[slot].second == kEmpty) return kNone;
            if (FSlots[slot].first == AId) return FSlots[slot].second;
        }
    }

private:
    size_t SlotOf(int32_t AId) const { return (static_cast<uint32_t>(AId) * 0x9E3779B1u) & FMask; }

    std::vector<std::pair<int32_t, uint32_t>> FSlots;
    size_t FMask = 0;
};

} // namespace

std::unique_ptr<TDocumentSnapshot> TSpriteDocument::CaptureStructure(bool AShareCels) const
{
    auto snapshot = std::make_unique<TDocumentSnapshot>();
    TDocumentSnapshot& s = *snapshot;
    s.FKind = FKind;
    s.FWidth = FWidth;
    s.FHeight = FHeight;
    s.FSheet = FSheet;
    if (FTileset) s.FTileset = FTileset->Clone();
    if (FFont) s.FFont = FFont->Clone();
    for (const auto& layer : FLayers) s.FLayers.push_back(layer->CloneWithId());
    const int32_t layerCount = LayerCount();
    // Per layer, the first flat index at which each buffer was met: a later frame holding the
    // same buffer on that layer links to it (the first occurrence always holds the copy).
    std::vector<std::unordered_map<const TPixelBuffer*, int32_t>> firstSeen(static_cast<size_t>(layerCount));
    // The cels to copy, by their slot: copied in parallel once the walk has found them all.
    std::vector<std::pair<size_t, const TPixelBuffer*>> originals;
    s.FSharedCels = AShareCels;
    const bool parallel = !AShareCels && CopyCelsInParallel(int64_t{FWidth} * FHeight);
    for (int32_t j = 0; j < FrameCount(); ++j) {
        const TSpriteFrame& frame = *FFrames[static_cast<size_t>(j)];
        s.FFrameIds.push_back(frame.Id());
        s.FDurations.push_back(frame.Duration());
        for (int32_t i = 0; i < layerCount; ++i) {
            const TPixelBuffer* cel = frame.CelPtr(i).get();
            auto [it, added] = firstSeen[static_cast<size_t>(i)].try_emplace(cel, j * layerCount + i);
            if (added) {
                s.FCelLinks.push_back(-1);
                s.FCels.push_back(parallel ? nullptr : AShareCels ? cel->Share() : cel->Clone());
                if (parallel) originals.push_back({s.FCels.size() - 1, cel});
            } else {
                s.FCelLinks.push_back(it->second);
                s.FCels.push_back(nullptr);
            }
        }
        s.FFrameData.push_back(frame.Data().Clone());
    }
    tbb::parallel_for(size_t{0}, originals.size(), [&](size_t AIndex) {
        s.FCels[originals[AIndex].first] = originals[AIndex].second->Clone();
    });
    for (const auto& tag : FTags) s.FTags.push_back(tag->Clone());
    s.FFrameDataTypes->Assign(FFrameDataTypes.get());
    s.FDirections = FDirections;
    s.FNineSlices = FNineSlices;
    s.FGuides = FGrids->Guides;
    return snapshot;
}

void TSpriteDocument::RestoreLayers(const TDocumentSnapshot& ASnapshot)
{
    // Layers whose ids the snapshot holds stay the same objects, so views and commands that
    // point at them keep working; AssignProps runs unbound so it raises nothing per layer.
    std::vector<std::unique_ptr<TSpriteLayer>> old = std::move(FLayers);
    FLayers.clear();
    // Ids are unique, so the first layer holding one is the only one.
    const TIdPositions oldById(old);
    for (const auto& source : ASnapshot.Layers()) {
        std::unique_ptr<TSpriteLayer> layer;
        if (const size_t found = oldById.Find(source->Id()); found != TIdPositions::kNone) layer = std::move(old[found]);
        if (layer) {
            layer->SetOnChange(nullptr);
            layer->AssignProps(*source);
        } else
            layer = source->CloneWithId();
        AttachLayer(*layer);
        FLayers.push_back(std::move(layer));
    }
}

void TSpriteDocument::RestoreFrames(const TDocumentSnapshot& ASnapshot)
{
    const int32_t layerCount = static_cast<int32_t>(ASnapshot.Layers().size());
    std::vector<std::unique_ptr<TSpriteFrame>> old = std::move(FFrames);
    FFrames.clear();
    FFrames.reserve(static_cast<size_t>(ASnapshot.FrameCount()));
    const TIdPositions oldById(old);
    // A cel of the document that one frame alone holds, at the snapshot's frame and layer and
    // with the snapshot's pixels, stays as it is: putting back a snapshot of an edit that
    // changed little (a stopped script, most undo steps) compares those cels instead of
    // copying them. Such a cel is named by its place in its frame, which stays until that
    // frame's cels are replaced below.
    std::vector<const std::shared_ptr<TPixelBuffer>*> kept;
    if (!ASnapshot.SharedCels()) {
        kept.resize(ASnapshot.Cels().size());
        for (int32_t j = 0; j < ASnapshot.FrameCount(); ++j) {
            const size_t found = oldById.Find(ASnapshot.FrameIds()[static_cast<size_t>(j)]);
            if (found == TIdPositions::kNone) continue;
            const TSpriteFrame& current = *old[found];
            for (int32_t i = 0; i < layerCount && i < current.CelCount(); ++i) {
                const size_t flat = static_cast<size_t>(j * layerCount + i);
                if (ASnapshot.CelLinks()[flat] == -1 && current.CelPtr(i)->Holders() == 1) kept[flat] = &current.CelPtr(i);
            }
        }
    }
    const auto keepOrCopy = [&](size_t AIndex) -> std::shared_ptr<TPixelBuffer> {
        if (kept[AIndex] && (*kept[AIndex])->SameAs(ASnapshot.Cels()[AIndex].get())) return *kept[AIndex];
        return ASnapshot.Cels()[AIndex]->Clone();
    };
    // The snapshot's own cels are copied in parallel first; linked cels share them below.
    std::vector<std::shared_ptr<TPixelBuffer>> copies;
    if (!ASnapshot.SharedCels() && CopyCelsInParallel(int64_t{ASnapshot.Width()} * ASnapshot.Height())) {
        copies.resize(ASnapshot.Cels().size());
        tbb::parallel_for(size_t{0}, copies.size(), [&](size_t AIndex) {
            if (ASnapshot.CelLinks()[AIndex] == -1) copies[AIndex] = keepOrCopy(AIndex);
        });
    }
    std::vector<std::shared_ptr<TPixelBuffer>> cels(static_cast<size_t>(layerCount));
    for (int32_t j = 0; j < ASnapshot.FrameCount(); ++j) {
        const int32_t id = ASnapshot.FrameIds()[static_cast<size_t>(j)];
        std::unique_ptr<TSpriteFrame> frame;
        if (const size_t found = oldById.Find(id); found != TIdPositions::kNone) frame = std::move(old[found]);
        // A second frame of the same id is a new one: the cels kept for it were the first one's.
        const bool reused = frame != nullptr;
        if (!frame) {
            frame = std::make_unique<TSpriteFrame>(ASnapshot.Durations()[static_cast<size_t>(j)]);
            frame->SetId(id);
        }
        frame->SetDuration(ASnapshot.Durations()[static_cast<size_t>(j)]);
        // The new cels are found while the frame still holds its old ones, which may stay.
        for (int32_t i = 0; i < layerCount; ++i) {
            const size_t flat = static_cast<size_t>(j * layerCount + i);
            const int32_t link = ASnapshot.CelLinks()[flat];
            std::shared_ptr<TPixelBuffer>& cel = cels[static_cast<size_t>(i)];
            if (link == -1 && ASnapshot.SharedCels())
                cel = ASnapshot.Cels()[flat]->Share();
            else if (link == -1 && !copies.empty())
                cel = std::move(copies[flat]);
            else if (link == -1 && reused)
                cel = keepOrCopy(flat);
            else if (link == -1)
                cel = ASnapshot.Cels()[flat]->Clone();
            else
                cel = FFrames[static_cast<size_t>(link / layerCount)]->CelPtr(i);
        }
        while (frame->CelCount() > 0) frame->DeleteCel(frame->CelCount() - 1);
        for (int32_t i = 0; i < layerCount; ++i) frame->InsertCel(i, std::move(cels[static_cast<size_t>(i)]));
        frame->Data().Assign(ASnapshot.FrameData()[static_cast<size_t>(j)].get());
        FFrames.push_back(std::move(frame));
    }
}

void TSpriteDocument::RestoreStructure(const TDocumentSnapshot& ASnapshot)
{
    FKind = ASnapshot.Kind();
    const bool resized = FWidth != ASnapshot.Width() || FHeight != ASnapshot.Height();
    if (resized) {
        FWidth = ASnapshot.Width();
        FHeight = ASnapshot.Height();
        FSelection = std::make_unique<TSelection>(FWidth, FHeight);
    }
    RestoreLayers(ASnapshot);
    RestoreFrames(ASnapshot);
    FTags.clear();
    for (const auto& tag : ASnapshot.Tags()) FTags.push_back(tag->Clone());
    FFrameDataTypes->Assign(&ASnapshot.FrameDataTypes());
    FDirections = ASnapshot.Directions();
    if (!SameNineSlices(FNineSlices, ASnapshot.NineSlices())) {
        FNineSlices = ASnapshot.NineSlices();
        Raise(TDocumentChangeKind::NineSlice);
    }
    if (!SameGuides(FGrids->Guides, ASnapshot.Guides())) {
        FGrids->Guides = ASnapshot.Guides();
        Raise(TDocumentChangeKind::Grids);
    }
    if (resized) Raise(TDocumentChangeKind::Size);
    if (!FSheet.SameAs(ASnapshot.Sheet())) {
        FSheet = ASnapshot.Sheet();
        Raise(TDocumentChangeKind::Sheet);
    }
    // The font goes before a tileset is set and comes back only after the tileset is gone,
    // so the document never holds both on the way.
    if (!ASnapshot.Font()) SetFont(nullptr);
    SetTileset(ASnapshot.Tileset());
    if (ASnapshot.Font()) SetFont(ASnapshot.Font());
    // Setting the font or tileset prunes the cuts again; the captured ones are put back whole.
    if (!SameNineSlices(FNineSlices, ASnapshot.NineSlices())) {
        FNineSlices = ASnapshot.NineSlices();
        Raise(TDocumentChangeKind::NineSlice);
    }
    // Each change is told even when a subscriber fails on an earlier one: one that missed the
    // frames would go on pointing past them.
    std::exception_ptr first;
    for (const TDocumentChangeKind kind : {TDocumentChangeKind::Kind, TDocumentChangeKind::Layers, TDocumentChangeKind::Frames,
                                           TDocumentChangeKind::Tags, TDocumentChangeKind::FrameData}) {
        try {
            Raise(kind);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

} // namespace qm
