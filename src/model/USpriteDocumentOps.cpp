// The structure operations of TSpriteDocument: layers, frames, tags, cel links, canvas size,
// kind, sheet with tileset and font, palette state and frame-data helpers.

#include <unordered_map>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Removes the item first and then inserts it into the shortened list, so ATo is the item's final
// index: moving index 0 to 2 in [A,B,C,D] gives [B,C,A,D]. Callers check that both indices exist,
// so the insert position never passes the end.
template <typename T>
void MoveItem(std::vector<T>& AList, int32_t AFrom, int32_t ATo)
{
    T item = std::move(AList[static_cast<size_t>(AFrom)]);
    AList.erase(AList.begin() + AFrom);
    AList.insert(AList.begin() + ATo, std::move(item));
}

// Where old content lands along one axis of a resized canvas.
int32_t AnchorOffset(int32_t AOld, int32_t ANew, TCanvasAnchor AAnchor, bool AHorizontal)
{
    // The anchor's value is read as a cell of a 3 x 3 grid: index % 3 gives the column and index /
    // 3 the row. Position 0 keeps the old origin, 1 centres and 2 aligns the far edges. Growing
    // from 10 to 15 centred gives 2; shrinking from 15 to 10 centred gives -2, since -2.5
    // truncates toward zero. A negative offset moves old content left or up and crops it.
    const int32_t index = static_cast<int32_t>(AAnchor);
    const int32_t position = AHorizontal ? index % 3 : index / 3;
    if (position == 0) return 0;
    if (position == 1) return (ANew - AOld) / 2; // truncates toward zero
    return ANew - AOld;
}

// Shared by AddFrame, DuplicateFrame and DuplicateFrameLinked, so each of the three refuses a
// static document with the same message.
[[noreturn]] void RaiseStaticHasOneFrame()
{
    throw ESpriteError(Translate("Un documento statico ha un solo frame"));
}

} // namespace

TSpriteLayer& TSpriteDocument::AddLayer(const std::string& AName, int32_t AIndex)
{
    // Layers are appended at the end for "on top", so 3 layers with AIndex -1 gives index 3.
    // AIndex equal to LayerCount is accepted as an append.
    if (AIndex < 0) AIndex = LayerCount();
    if (AIndex > LayerCount()) throw ESpriteError(TranslateFmt("Indice di layer non valido: %d", AIndex));
    auto layer = std::make_unique<TSpriteLayer>(AName);
    std::vector<std::shared_ptr<TPixelBuffer>> cels;
    cels.reserve(FFrames.size());
    // The blank cels are built before anything changes, so a failed allocation leaves layers and
    // frames as they were.
    for (size_t f = 0; f < FFrames.size(); ++f) cels.push_back(std::make_shared<TPixelBuffer>(FWidth, FHeight));
    AttachLayer(*layer);
    TSpriteLayer& result = *layer;
    FLayers.insert(FLayers.begin() + AIndex, std::move(layer));
    // Each frame gets its cel at the same index as the new layer, which keeps one cel per layer in
    // every frame.
    for (size_t f = 0; f < FFrames.size(); ++f) FFrames[f]->InsertCel(AIndex, std::move(cels[f]));
    Raise(TDocumentChangeKind::Layers, AIndex);
    return result;
}

TSpriteLayer& TSpriteDocument::DuplicateLayer(int32_t AIndex)
{
    CheckLayerIndex(AIndex);
    auto layer = FLayers[static_cast<size_t>(AIndex)]->Clone();
    // One copy per distinct source buffer, so the copy is linked exactly as the source.
    std::unordered_map<const TPixelBuffer*, std::shared_ptr<TPixelBuffer>> copies;
    std::vector<std::shared_ptr<TPixelBuffer>> cels;
    cels.reserve(FFrames.size());
    for (const auto& frame : FFrames) {
        const auto& source = frame->CelPtr(AIndex);
        // Keyed on the source buffer's address: the first frame that shows a buffer clones it, and
        // later frames with the same buffer get that same clone. If frames 0 and 2 share X and
        // frame 1 holds Y, the copy holds X', Y', X', so its frames 0 and 2 are linked too.
        auto [it, added] = copies.try_emplace(source.get());
        if (added) it->second = source->Clone();
        cels.push_back(it->second);
    }
    AttachLayer(*layer);
    TSpriteLayer& result = *layer;
    FLayers.insert(FLayers.begin() + AIndex + 1, std::move(layer));
    for (size_t f = 0; f < FFrames.size(); ++f) FFrames[f]->InsertCel(AIndex + 1, std::move(cels[f]));
    Raise(TDocumentChangeKind::Layers, AIndex + 1);
    return result;
}

void TSpriteDocument::DeleteLayer(int32_t AIndex)
{
    // The index is checked before the count, so a bad index reports the index error even on a
    // one-layer document.
    CheckLayerIndex(AIndex);
    if (LayerCount() == 1) throw ESpriteError(Translate("Il documento deve avere almeno un layer"));
    // The cels are dropped before the layer itself, and the change carries no layer index because
    // the deleted one no longer exists.
    for (auto& frame : FFrames) frame->DeleteCel(AIndex);
    FLayers.erase(FLayers.begin() + AIndex);
    Raise(TDocumentChangeKind::Layers);
}

void TSpriteDocument::MoveLayer(int32_t AFrom, int32_t ATo)
{
    CheckLayerIndex(AFrom);
    CheckLayerIndex(ATo);
    if (AFrom == ATo) return;
    MoveItem(FLayers, AFrom, ATo);
    // Each frame gets the same reorder as the layer list, so cel l still belongs to layer l.
    for (auto& frame : FFrames) frame->MoveCel(AFrom, ATo);
    Raise(TDocumentChangeKind::Layers);
}

TSpriteFrame& TSpriteDocument::InsertFrame(int32_t AIndex, std::unique_ptr<TSpriteFrame> AFrame)
{
    TSpriteFrame& result = *AFrame;
    FFrames.insert(FFrames.begin() + AIndex, std::move(AFrame));
    ShiftTagsForInsert(AIndex);
    Raise(TDocumentChangeKind::Frames, -1, AIndex);
    return result;
}

TSpriteFrame& TSpriteDocument::AddFrame(int32_t AIndex, int32_t ADuration)
{
    // The FrameCount() > 0 test is what refuses a static document; the invariant keeps its count
    // at one.
    if (FKind == TDocumentKind::Static && FrameCount() > 0) RaiseStaticHasOneFrame();
    if (AIndex < 0) AIndex = FrameCount();
    if (AIndex > FrameCount()) throw ESpriteError(TranslateFmt("Indice di frame non valido: %d", AIndex));
    auto frame = std::make_unique<TSpriteFrame>(ADuration);
    for (int32_t l = 0; l < LayerCount(); ++l) frame->InsertCel(l, std::make_shared<TPixelBuffer>(FWidth, FHeight));
    return InsertFrame(AIndex, std::move(frame));
}

TSpriteFrame& TSpriteDocument::DuplicateFrame(int32_t AIndex)
{
    CheckFrameIndex(AIndex);
    if (FKind == TDocumentKind::Static) RaiseStaticHasOneFrame();
    // The copy goes directly after its source. Through ShiftTagsForInsert, a tag ending at the
    // source does not take in the copy, while one ending later grows by one.
    return InsertFrame(AIndex + 1, FFrames[static_cast<size_t>(AIndex)]->Clone());
}

TSpriteFrame& TSpriteDocument::DuplicateFrameLinked(int32_t AIndex)
{
    CheckFrameIndex(AIndex);
    if (FKind == TDocumentKind::Static) RaiseStaticHasOneFrame();
    return InsertFrame(AIndex + 1, FFrames[static_cast<size_t>(AIndex)]->CloneLinked());
}

void TSpriteDocument::DeleteFrame(int32_t AIndex)
{
    CheckFrameIndex(AIndex);
    if (FrameCount() == 1) throw ESpriteError(Translate("Il documento deve avere almeno un frame"));
    // The frame is erased before the tags shift. Tags that lose their last frame are removed by
    // ShiftTagsForDelete and raise no Tags change of their own, only this Frames change.
    FFrames.erase(FFrames.begin() + AIndex);
    ShiftTagsForDelete(AIndex);
    Raise(TDocumentChangeKind::Frames);
}

void TSpriteDocument::MoveFrame(int32_t AFrom, int32_t ATo)
{
    CheckFrameIndex(AFrom);
    CheckFrameIndex(ATo);
    if (AFrom == ATo) return;
    // The cels travel with their frame because the frame owns them; tag ranges stay on the same
    // indices.
    MoveItem(FFrames, AFrom, ATo);
    Raise(TDocumentChangeKind::Frames);
}

void TSpriteDocument::SetFrameDuration(int32_t AIndex, int32_t ADuration)
{
    CheckFrameIndex(AIndex);
    TSpriteFrame& frame = *FFrames[static_cast<size_t>(AIndex)];
    // An unchanged duration raises nothing.
    if (frame.Duration() == ADuration) return;
    frame.SetDuration(ADuration);
    Raise(TDocumentChangeKind::Frames, -1, AIndex);
}

TAnimTag& TSpriteDocument::AddTag(const std::string& AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection)
{
    CheckFrameIndex(AFrom);
    CheckFrameIndex(ATo);
    // From equal to To is accepted, giving a one-frame tag.
    if (ATo < AFrom) throw ESpriteError(Translate("Il tag finisce prima di cominciare"));
    auto tag = std::make_unique<TAnimTag>(AName, AFrom, ATo, ADirection);
    // The colour cycles by the tag count at the moment of adding, so after deletions two tags can
    // share a colour.
    tag->SetColor(DefaultTagColors[static_cast<size_t>(TagCount()) % DefaultTagColors.size()]);
    TAnimTag& result = *tag;
    FTags.push_back(std::move(tag));
    Raise(TDocumentChangeKind::Tags);
    return result;
}

void TSpriteDocument::DeleteTag(int32_t AIndex)
{
    // Called only for its std::out_of_range on a bad index, so nothing is erased unless the index
    // exists.
    GetTag(AIndex);
    FTags.erase(FTags.begin() + AIndex);
    Raise(TDocumentChangeKind::Tags);
}

// A tag that starts before AIndex and ends at or after it grows by one frame.
void TSpriteDocument::ShiftTagsForInsert(int32_t AIndex)
{
    for (auto& tag : FTags) {
        // A tag starting at or after the insert point moves whole. For a tag 2..5, an insert at 2
        // gives 3..6, an insert at 4 gives 2..6, and an insert at 6 leaves it as it is.
        if (tag->FromFrame() >= AIndex) tag->SetFromFrame(tag->FromFrame() + 1);
        if (tag->ToFrame() >= AIndex) tag->SetToFrame(tag->ToFrame() + 1);
    }
}

void TSpriteDocument::ShiftTagsForDelete(int32_t AIndex)
{
    // Walks backward so that erasing entry i does not skip the entry after it.
    for (size_t i = FTags.size(); i-- > 0;) {
        TAnimTag& tag = *FTags[i];
        if (tag.FromFrame() > AIndex) tag.SetFromFrame(tag.FromFrame() - 1);
        if (tag.ToFrame() >= AIndex) tag.SetToFrame(tag.ToFrame() - 1);
        // A tag 3..3 hit by deleting frame 3 keeps From 3, gets To 2, and is erased. A tag 2..5
        // becomes 2..4, and a tag 4..6 becomes 3..5.
        if (tag.ToFrame() < tag.FromFrame()) FTags.erase(FTags.begin() + static_cast<ptrdiff_t>(i));
    }
}

void TSpriteDocument::LinkCels(int32_t ALayerIndex, const std::vector<int32_t>& AFrames, int32_t ASource)
{
    CheckLayerIndex(ALayerIndex);
    CheckFrameIndex(ASource);
    // Held in a local shared pointer so the source buffer stays alive while frames are repointed.
    // ASource itself, or a frame listed twice, is skipped by the equality test below.
    const std::shared_ptr<TPixelBuffer> source = FFrames[static_cast<size_t>(ASource)]->CelPtr(ALayerIndex);
    for (const int32_t f : AFrames) {
        CheckFrameIndex(f);
        TSpriteFrame& frame = *FFrames[static_cast<size_t>(f)];
        if (frame.CelPtr(ALayerIndex) == source) continue;
        frame.ReplaceCel(ALayerIndex, source);
        // Each repointed frame raises a Pixels change over the whole canvas, since its whole
        // picture may differ.
        Changed(TDocumentChange::Create(TDocumentChangeKind::Pixels, ALayerIndex, f, Bounds()));
    }
}

void TSpriteDocument::UnlinkCels(int32_t ALayerIndex, const std::vector<int32_t>& AFrames)
{
    CheckLayerIndex(ALayerIndex);
    for (const int32_t f : AFrames) {
        CheckFrameIndex(f);
        TSpriteFrame& frame = *FFrames[static_cast<size_t>(f)];
        if (!frame.IsLinked(ALayerIndex)) continue;
        // The frame gets its own copy of the current pixels; the other frames of its link group
        // keep the original buffer. If frames 0, 1 and 2 are linked, unlinking 1 leaves 0 and 2
        // still sharing.
        frame.ReplaceCel(ALayerIndex, frame.GetCel(ALayerIndex).Clone());
        Changed(TDocumentChange::Create(TDocumentChangeKind::Pixels, ALayerIndex, f, Bounds()));
    }
}

void TSpriteDocument::Resize(int32_t ANewWidth, int32_t ANewHeight, TCanvasAnchor AAnchor)
{
    // The new size is checked before anything changes.
    CheckBufferSize(ANewWidth, ANewHeight);
    const int32_t dx = AnchorOffset(FWidth, ANewWidth, AAnchor, true);
    const int32_t dy = AnchorOffset(FHeight, ANewHeight, AAnchor, false);
    // Every distinct buffer is resized once and replaces it in every frame, so links survive.
    std::unordered_map<const TPixelBuffer*, std::shared_ptr<TPixelBuffer>> resized;
    for (const auto& frame : FFrames)
        for (int32_t l = 0; l < LayerCount(); ++l) {
            const TPixelBuffer* cel = frame->CelPtr(l).get();
            auto [it, added] = resized.try_emplace(cel);
            // Each distinct buffer is resized once. Together with the new selection, every new
            // object is built before the first assignment, so a throw while building leaves the
            // document untouched.
            if (added) it->second = cel->Resized(ANewWidth, ANewHeight, dx, dy);
        }
    auto selection = FSelection->Resized(ANewWidth, ANewHeight, dx, dy);
    bool anyData = false;
    for (auto& frame : FFrames) {
        for (int32_t l = 0; l < LayerCount(); ++l) frame->ReplaceCel(l, resized.at(frame->CelPtr(l).get()));
        if (frame->Data().IsEmpty()) continue;
        anyData = true;
        frame->Data().Offset(dx, dy);
        // Frame data gets the same shift as the pixels and is then cut to the new canvas. One
        // FrameData change covers all frames, raised before Size.
        frame->Data().ClipTo(ANewWidth, ANewHeight);
    }
    FWidth = ANewWidth;
    FHeight = ANewHeight;
    FSelection = std::move(selection);
    // Guides move by the same offsets as the content.
    FGrids->OffsetGuides(dx, dy, ANewWidth, ANewHeight);
    if (anyData) Raise(TDocumentChangeKind::FrameData);
    Raise(TDocumentChangeKind::Size);
    // The sheet must measure the canvas, so any real change of size drops it; a resize to the same
    // size keeps it. FSheet is reset before the tileset and font go, so their pruning already sees
    // a document that is no sheet.
    if (FSheet.IsSheet() && (FSheet.SheetWidth() != FWidth || FSheet.SheetHeight() != FHeight)) {
        FSheet = TSheetLayout::None();
        Raise(TDocumentChangeKind::Sheet);
        SetTileset(nullptr);
        SetFont(nullptr);
        // Dropping a tileset or font prunes the cuts on its own; a plain sheet must too, or
        // cuts of cells that no longer exist would stay on a document that is no sheet.
        PruneNineSlices();
    }
}

void TSpriteDocument::ConvertToAnimation()
{
    // Already an animation: nothing changes and no change is raised.
    if (FKind == TDocumentKind::Animation) return;
    FKind = TDocumentKind::Animation;
    Raise(TDocumentChangeKind::Kind);
}

void TSpriteDocument::ConvertToStatic()
{
    if (FKind == TDocumentKind::Static) return;
    if (FrameCount() != 1)
        throw ESpriteError(Translate("Solo un'animazione di un frame diventa un documento statico"));
    // Tags is raised even when there were no tags, and before Kind.
    FTags.clear();
    FKind = TDocumentKind::Static;
    Raise(TDocumentChangeKind::Tags);
    Raise(TDocumentChangeKind::Kind);
}

void TSpriteDocument::SetSheet(const TSheetLayout& ALayout)
{
    // Only a sheet layout is measured; the plain layout is always accepted.
    if (ALayout.IsSheet() && (ALayout.SheetWidth() != FWidth || ALayout.SheetHeight() != FHeight))
        throw ESpriteError(Translate("Il foglio deve essere grande quanto il canvas"));
    if (ALayout.SameAs(FSheet)) return;
    FSheet = ALayout;
    Raise(TDocumentChangeKind::Sheet);
    // A sheet allows no frame data, so any data already present is cleared.
    if (ALayout.IsSheet()) ClearFrameData();
    if (FFont) {
        if (!ALayout.IsSheet())
            SetFont(nullptr);
        else if (ALayout.Count() < FFont->Count()) {
            FFont->Truncate(ALayout.Count());
            Raise(TDocumentChangeKind::Font);
        }
    }
    PruneNineSlices();
}

void TSpriteDocument::SetTileset(const TTileset* ASource)
{
    if (ASource) {
        if (!FSheet.IsSheet()) throw ESpriteError(Translate("Un tileset richiede la disposizione a foglio"));
        if (FFont) throw ESpriteError(Translate("Un font bitmap non può essere anche un tileset"));
        // An equal tileset raises nothing; an existing tileset object is reused and takes the new
        // content.
        if (ASource->SameAs(FTileset.get())) return;
        if (!FTileset) FTileset = std::make_unique<TTileset>();
        FTileset->Assign(*ASource);
    } else {
        if (!FTileset) return;
        FTileset.reset();
    }
    Raise(TDocumentChangeKind::Tileset);
    // With a tileset AllowsNineSlice is false, so this drops every cut.
    PruneNineSlices();
}

void TSpriteDocument::ApplyMapCellChanges(const TMapCellChanges& AChanges, bool AForward)
{
    // Without a tileset or with no cells, nothing is written and no change is raised.
    if (!FTileset || AChanges.IsEmpty()) return;
    AChanges.ApplyTo(FTileset->Map(), AForward);
    Changed(TDocumentChange::Create(TDocumentChangeKind::Tileset, -1, -1, AChanges.Area()));
}

void TSpriteDocument::SetFont(const TBitmapFont* ASource)
{
    if (ASource) {
        if (!FSheet.IsSheet()) throw ESpriteError(Translate("Un font bitmap richiede la disposizione a foglio"));
        if (FTileset) throw ESpriteError(Translate("Un font bitmap non può essere anche un tileset"));
        // The font may use fewer cells than the sheet has, never more.
        if (ASource->Count() > FSheet.Count())
            throw ESpriteError(Translate("Il font ha più caratteri delle celle del foglio"));
        if (ASource->SameAs(FFont.get())) return;
        if (!FFont) FFont = std::make_unique<TBitmapFont>(1, 1);
        FFont->Assign(*ASource);
    } else {
        if (!FFont) return;
        FFont.reset();
    }
    Raise(TDocumentChangeKind::Font);
    PruneNineSlices();
}

void TSpriteDocument::PruneNineSlices()
{
    const bool sheet = FSheet.IsSheet();
    TNineSlices kept;
    for (const TNineSlice& slice : FNineSlices) {
        // A cut fits when it covers the whole canvas (cell -1) on a plain document, or names an
        // existing cell on a sheet. On an 8-cell sheet, cuts for -1, 3 and 9 keep only 3. A
        // tileset or font drops them all.
        const bool fits = (slice.Cell == -1 && !sheet) || (slice.Cell >= 0 && sheet && slice.Cell < FSheet.Count());
        if (AllowsNineSlice() && fits) kept.push_back(slice);
    }
    // The kept list is a subset of the old one, so an equal size means nothing was dropped and no
    // change is raised.
    if (kept.size() == FNineSlices.size()) return;
    FNineSlices = std::move(kept);
    Raise(TDocumentChangeKind::NineSlice);
}

void TSpriteDocument::ClearFrameData()
{
    bool cleared = false;
    for (auto& frame : FFrames) {
        if (frame->Data().IsEmpty()) continue;
        frame->Data().Clear();
        cleared = true;
    }
    // At most one FrameData change, and none when every frame was already empty.
    if (cleared) Raise(TDocumentChangeKind::FrameData);
}

void TSpriteDocument::ReplacePalette(const TPalette& ASource, const TIndexMap& AMap)
{
    // Each distinct colour cel is remapped once. A shared buffer visited twice under a map sending
    // 3 to 5 and 5 to 7 would turn its 3s into 7s. Raises no change of its own.
    for (TPixelBuffer* cel : UniqueCels(TCelScope::ColorOnly)) cel->Remap(AMap);
    FPalette->Assign(ASource);
}

TCelCopies TSpriteDocument::SnapshotCels() const
{
    TCelCopies copies;
    // Reserves frames x layers entries; entry k is frame k / layers, layer k % layers. With 3
    // frames and 2 layers there are 6 copies.
    copies.reserve(FFrames.size() * FLayers.size());
    for (const auto& frame : FFrames)
        for (int32_t l = 0; l < LayerCount(); ++l) copies.push_back(frame->GetCel(l).Clone());
    return copies;
}

void TSpriteDocument::RestorePaletteState(const TPalette& APalette, const TCelCopies* ACels)
{
    if (ACels) {
        // Checked as a whole first: a list that runs out halfway must not leave the cels
        // half old and half restored.
        const size_t needed = FFrames.size() * FLayers.size();
        // A longer list is accepted; entries beyond frames x layers are ignored.
        bool fits = ACels->size() >= needed;
        for (size_t k = 0; fits && k < needed; ++k) {
            const TPixelBuffer* copy = (*ACels)[k].get();
            fits = copy && copy->Width() == FWidth && copy->Height() == FHeight;
        }
        if (!fits) throw ESpriteError(Translate("Copia dei cel non compatibile con il documento"));
        size_t k = 0;
        for (auto& frame : FFrames)
            for (int32_t l = 0; l < LayerCount(); ++l) frame->GetCel(l).Assign(*(*ACels)[k++]);
    }
    // The palette is copied even when no cels are given.
    FPalette->Assign(APalette);
}

void TSpriteDocument::EnsureFrameDataTypes(const TFrameData& AData)
{
    const auto ensure = [this](const std::string& AName, TFrameDataKind AKind) {
        // A name already known keeps its type, whatever kind it has. A name repeated within AData
        // is added only once, because IndexOf finds it after the first add.
        if (FFrameDataTypes->IndexOf(AName) >= 0) return;
        FFrameDataTypes->Add(TFrameDataType::Create(AName, AKind, FFrameDataTypes->NextColor()));
        // Each new type raises its own FrameData change.
        Raise(TDocumentChangeKind::FrameData);
    };
    for (const auto& box : AData.Boxes()) ensure(box.TypeName, TFrameDataKind::Box);
    for (const auto& point : AData.Points()) ensure(point.TypeName, TFrameDataKind::Point);
    for (const auto& event : AData.Events()) ensure(event, TFrameDataKind::Event);
}

std::unique_ptr<TFrameDataState> TSpriteDocument::CaptureFrameData() const
{
    auto state = std::make_unique<TFrameDataState>();
    state->Types().Assign(FFrameDataTypes.get());
    for (const auto& frame : FFrames) {
        // Data is kept by frame id, not position, so a restore after frames moved still finds each
        // frame's data.
        state->FrameIds().push_back(frame->Id());
        state->Data().push_back(frame->Data().Clone());
    }
    return state;
}

void TSpriteDocument::RestoreFrameData(const TFrameDataState& AState)
{
    FFrameDataTypes->Assign(&AState.Types());
    for (auto& frame : FFrames)
        if (const TFrameData* data = AState.DataOf(frame->Id())) frame->Data().Assign(data);
    Raise(TDocumentChangeKind::FrameData);
}

} // namespace qm
