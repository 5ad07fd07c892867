/*
 * Owns a document's layers, frames, tags, palette, selection, grids and export settings, and turns
 * each change into a TDocumentChange sent to subscribers through Raise or Changed. A new document
 * starts with one layer and one frame that holds one canvas-sized cel. Frames of one layer may
 * share a cel buffer (linked cels); UniqueCels, CelLinkGroup and NotifyPixelsChanged account for
 * this, so that a shared buffer is handled once or is reported for every frame it appears in.
 * Several setters compare with the current value first and raise nothing when it is unchanged.
 */
#include "model/USpriteDocument.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "model/UDocumentSnapshot.h"
#include "model/ULocalization.h"

namespace qm {

namespace {

// Shared by all documents. fetch_add returns the old count, so identities start at 1 and each
// document gets a distinct one, even across threads.
std::atomic<uint64_t> GDocumentIdentityCounter{0};

// Bounds-checked lookup for the Get* accessors; a bad index throws std::out_of_range rather than
// the ESpriteError of CheckLayerIndex and CheckFrameIndex.
template <typename T>
T& ItemAt(const std::vector<std::unique_ptr<T>>& AList, int32_t AIndex, const char* AWhat)
{
    if (AIndex < 0 || AIndex >= static_cast<int32_t>(AList.size()))
        throw std::out_of_range(std::string(AWhat) + " index " + std::to_string(AIndex) + " out of range");
    return *AList[static_cast<size_t>(AIndex)];
}

} // namespace

TSpriteDocument::TSpriteDocument(TDocumentKind AKind, int32_t AWidth, int32_t AHeight)
    : FIdentity(GDocumentIdentityCounter.fetch_add(1, std::memory_order_relaxed) + 1), FKind(AKind), FWidth(AWidth),
      FHeight(AHeight)
{
    // Runs before the palette, selection and cels are allocated, so a bad size throws before any
    // of them is built.
    CheckBufferSize(AWidth, AHeight);
    FDirections = TDirectionSettings::Default();
    FPalette = std::make_unique<TPalette>();
    // Routes each change the palette reports to PaletteChanged, which remaps cels when asked to.
    FPalette->SetOnChange(
        [this](const TPalette&, const TIndexMap& AMap, bool ARemapped) { PaletteChanged(AMap, ARemapped); });
    FSelection = std::make_unique<TSelection>(AWidth, AHeight);
    FGrids = std::make_unique<TGridSettings>();
    FFrameDataTypes = std::make_unique<TFrameDataTypes>();
    FExportTargets = std::make_unique<TExportTargets>();
    auto layer = std::make_unique<TSpriteLayer>(Translate("Livello 1"));
    // Hooked up before the layer enters the list, so its changes reach LayerChanged.
    AttachLayer(*layer);
    FLayers.push_back(std::move(layer));
    auto frame = std::make_unique<TSpriteFrame>(100);
    frame->InsertCel(0, std::make_shared<TPixelBuffer>(AWidth, AHeight));
    FFrames.push_back(std::move(frame));
}

TSpriteDocument::~TSpriteDocument() = default;

void TSpriteDocument::Subscribe(const void* AOwner, TDocumentChangedEvent AHandler)
{
    // An empty handler is ignored, and a second Subscribe by the same owner keeps the first
    // handler.
    if (!AHandler || FHandlers.IsSubscribed(AOwner)) return;
    FHandlers.Subscribe(AOwner, std::move(AHandler));
}

void TSpriteDocument::Unsubscribe(const void* AOwner) { FHandlers.Unsubscribe(AOwner); }

void TSpriteDocument::Changed(const TDocumentChange& AChange) { FHandlers.Notify(*this, AChange); }

void TSpriteDocument::Raise(TDocumentChangeKind AKind, int32_t ALayerIndex, int32_t AFrameIndex)
{
    Changed(TDocumentChange::Create(AKind, ALayerIndex, AFrameIndex));
}

void TSpriteDocument::NotifyPixelsChanged(int32_t ALayerIndex, int32_t AFrameIndex, const TRect& AArea)
{
    const bool layerValid = ALayerIndex >= 0 && ALayerIndex < LayerCount();
    // A write marks the layer as hand-edited only while FEffectWriting is zero.
    if (layerValid && FEffectWriting == 0) FLayers[static_cast<size_t>(ALayerIndex)]->MarkEffectHandEdited();
    // A linked cel is reported once for each frame that shares it, so every frame showing it
    // repaints. Example: a cel shared by frames 0, 2 and 5 raises three Pixels changes.
    // Out-of-range indices fall through to a single change that carries the indices as given.
    if (layerValid && AFrameIndex >= 0 && AFrameIndex < FrameCount() && IsCelLinked(ALayerIndex, AFrameIndex)) {
        for (const int32_t frame : CelLinkGroup(ALayerIndex, AFrameIndex))
            Changed(TDocumentChange::Create(TDocumentChangeKind::Pixels, ALayerIndex, frame, AArea));
        return;
    }
    Changed(TDocumentChange::Create(TDocumentChangeKind::Pixels, ALayerIndex, AFrameIndex, AArea));
}

void TSpriteDocument::PaletteChanged(const TIndexMap& AMap, bool ARemapped)
{
    // UniqueCels lists each shared buffer once, so a linked cel is remapped only once; remapping
    // it twice with 1→2 and 2→3 would turn 1 into 3.
    if (ARemapped)
        for (TPixelBuffer* cel : UniqueCels(TCelScope::ColorOnly)) cel->Remap(AMap);
    Raise(TDocumentChangeKind::Palette);
}

void TSpriteDocument::LayerChanged(TSpriteLayer& ASender)
{
    Raise(TDocumentChangeKind::Layers, IndexOfLayer(&ASender));
}

void TSpriteDocument::AttachLayer(TSpriteLayer& ALayer)
{
    ALayer.SetOnChange([this](TSpriteLayer& ASender) { LayerChanged(ASender); });
}

TSpriteLayer& TSpriteDocument::GetLayer(int32_t AIndex) { return ItemAt(FLayers, AIndex, "layer"); }
const TSpriteLayer& TSpriteDocument::GetLayer(int32_t AIndex) const { return ItemAt(FLayers, AIndex, "layer"); }
TSpriteFrame& TSpriteDocument::GetFrame(int32_t AIndex) { return ItemAt(FFrames, AIndex, "frame"); }
const TSpriteFrame& TSpriteDocument::GetFrame(int32_t AIndex) const { return ItemAt(FFrames, AIndex, "frame"); }
TAnimTag& TSpriteDocument::GetTag(int32_t AIndex) { return ItemAt(FTags, AIndex, "tag"); }
const TAnimTag& TSpriteDocument::GetTag(int32_t AIndex) const { return ItemAt(FTags, AIndex, "tag"); }

int32_t TSpriteDocument::IndexOfLayer(const TSpriteLayer* ALayer) const
{
    for (size_t i = 0; i < FLayers.size(); ++i)
        if (FLayers[i].get() == ALayer) return static_cast<int32_t>(i);
    return -1;
}

int32_t TSpriteDocument::IndexOfLayerId(int32_t AId) const
{
    for (size_t i = 0; i < FLayers.size(); ++i)
        if (FLayers[i]->Id() == AId) return static_cast<int32_t>(i);
    return -1;
}

int32_t TSpriteDocument::IndexOfFrameId(int32_t AId) const
{
    for (size_t i = 0; i < FFrames.size(); ++i)
        if (FFrames[i]->Id() == AId) return static_cast<int32_t>(i);
    return -1;
}

void TSpriteDocument::CheckLayerIndex(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= LayerCount())
        throw ESpriteError(TranslateFmt("Indice di layer non valido: %d", AIndex));
}

void TSpriteDocument::CheckFrameIndex(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= FrameCount())
        throw ESpriteError(TranslateFmt("Indice di frame non valido: %d", AIndex));
}

bool TSpriteDocument::IsCelLinked(int32_t ALayerIndex, int32_t AFrameIndex) const
{
    return Cel(ALayerIndex, AFrameIndex).Holders() > 1;
}

std::vector<int32_t> TSpriteDocument::CelLinkGroup(int32_t ALayerIndex, int32_t AFrameIndex) const
{
    const TPixelBuffer& cel = Cel(ALayerIndex, AFrameIndex);
    // An unshared cel answers with its own frame without any scan; otherwise frames are matched by
    // buffer address, in ascending order.
    if (cel.Holders() <= 1) return {AFrameIndex};
    std::vector<int32_t> group;
    for (int32_t f = 0; f < FrameCount(); ++f)
        if (&FFrames[static_cast<size_t>(f)]->GetCel(ALayerIndex) == &cel) group.push_back(f);
    return group;
}

std::vector<TPixelBuffer*> TSpriteDocument::UniqueCels(TCelScope AScope) const
{
    std::vector<TPixelBuffer*> cels;
    std::unordered_set<const TPixelBuffer*> seen;
    for (const auto& frame : FFrames)
        for (int32_t l = 0; l < LayerCount(); ++l) {
            // For ColorOnly, only layers whose IsColor is true count. The order runs frame by
            // frame, layer by layer within each frame, with each buffer kept at its first
            // appearance.
            if (AScope == TCelScope::ColorOnly && !FLayers[static_cast<size_t>(l)]->IsColor()) continue;
            TPixelBuffer* cel = frame->CelPtr(l).get();
            if (seen.insert(cel).second) cels.push_back(cel);
        }
    return cels;
}

std::array<bool, 256> TSpriteDocument::UsedIndices() const
{
    std::array<bool, 256> used{};
    for (const TPixelBuffer* cel : UniqueCels(TCelScope::ColorOnly)) {
        const uint8_t* data = cel->Data();
        const auto width = static_cast<size_t>(cel->Width());
        // A row equal to the last one read adds no index; sprites repeat rows often (empty
        // rows, flat areas), and comparing costs far less than marking byte by byte.
        const uint8_t* last = nullptr;
        // Example: rows A, A, B, A mark A, skip the second A, mark B and mark A again, because
        // only the previous marked row is compared.
        for (const uint8_t* row = data; row < data + cel->ByteSize(); row += width) {
            if (last && std::memcmp(row, last, width) == 0) continue;
            last = row;
            for (size_t x = 0; x < width; ++x) used[row[x]] = true;
        }
    }
    return used;
}

const TAnimTag* TSpriteDocument::TagAt(int32_t AFrame) const
{
    // With overlapping tags the first in list order wins; nullptr when no tag holds the frame.
    for (const auto& tag : FTags)
        if (tag->Contains(AFrame)) return tag.get();
    return nullptr;
}

TAnimTag* TSpriteDocument::TagAt(int32_t AFrame)
{
    return const_cast<TAnimTag*>(static_cast<const TSpriteDocument*>(this)->TagAt(AFrame));
}

std::string TSpriteDocument::TagDisplayName(int32_t AIndex) const
{
    const TAnimTag& tag = GetTag(AIndex);
    // Plain name while directions are off; otherwise the name is combined with its facing
    // according to FDirections.Naming.
    if (!FDirections.Enabled()) return tag.Name();
    return DirectionalName(tag.Name(), tag.Facing(), FDirections.Naming);
}

int32_t TSpriteDocument::IndexOfTag(const std::string& AName, TFacing AFacing) const
{
    // Name and facing must both match, so tags that share a name are told apart by facing.
    for (size_t i = 0; i < FTags.size(); ++i)
        if (FTags[i]->Name() == AName && FTags[i]->Facing() == AFacing) return static_cast<int32_t>(i);
    return -1;
}

int32_t TSpriteDocument::NineSliceCellAt(int32_t X, int32_t Y) const
{
    // Returns -1 for no sheet, -2 for a pixel in a margin, a gap or past the last cell, and
    // otherwise row × Columns + column; for example, column 1, row 2 with 4 columns is 9.
    if (!FSheet.IsSheet()) return -1;
    int32_t column = -1, row = -1;
    if (!FSheet.CellAt(X, Y, column, row)) return -2;
    return row * FSheet.Columns + column;
}

TRect TSpriteDocument::NineSliceRect(int32_t ACell) const
{
    // A negative cell (the -1 or -2 of NineSliceCellAt), or a layout that is no sheet, gives the
    // whole document bounds.
    if (ACell >= 0 && FSheet.IsSheet()) return FSheet.CellRect(ACell);
    return Bounds();
}

void TSpriteDocument::SetSelection(const TSelection& ASource)
{
    // Checked before Assign, so a mismatch leaves the selection as it was and raises no event; a
    // matching selection raises Selection even when it is unchanged.
    if (ASource.Width() != FWidth || ASource.Height() != FHeight)
        throw ESpriteError(Translate("La selezione ha una dimensione diversa dal canvas"));
    FSelection->Assign(ASource);
    Raise(TDocumentChangeKind::Selection);
}

void TSpriteDocument::SetGrids(const TGridSettings& ASource)
{
    FGrids->Assign(ASource);
    Raise(TDocumentChangeKind::Grids);
}

void TSpriteDocument::SetFileName(std::string AValue)
{
    FFileName = std::move(AValue);
    // The targets folder is taken from the first non-empty project folder and then kept, so later
    // renames still place relative paths against it.
    if (FTargetsFolder.empty()) FTargetsFolder = ProjectFolder();
    FExportTargets->PlaceRelativePaths(FTargetsFolder);
}

std::string TSpriteDocument::ProjectFolder() const
{
    // Example: "art/hero.qm" gives "art"; a bare file name gives an empty folder.
    return FFileName.empty() ? std::string() : std::filesystem::path(FFileName).parent_path().string();
}

void TSpriteDocument::SetExportTargets(const TExportTargets& ASource)
{
    // Equal targets return early with no event. Otherwise relative paths are placed and outputs
    // distinguished before Raise, so subscribers see the final targets.
    if (FExportTargets->SameAs(&ASource)) return;
    FExportTargets->Assign(ASource);
    FExportTargets->PlaceRelativePaths(FTargetsFolder);
    FExportTargets->DistinguishOutputs();
    Raise(TDocumentChangeKind::ExportTargets);
}

TWrittenFiles TSpriteDocument::ExportWritesOf(const TExportTarget& ATarget) const
{
    const auto found = FExportWrites.find(ExportOutputKey(ATarget));
    // Looked up by ExportOutputKey, so targets with the same output key share one record; an empty
    // list when nothing was stored.
    return found == FExportWrites.end() ? TWrittenFiles() : found->second;
}

void TSpriteDocument::SetExportWritesOf(const TExportTarget& ATarget, TWrittenFiles AFiles)
{
    FExportWrites[ExportOutputKey(ATarget)] = std::move(AFiles);
}

void TSpriteDocument::SetFrameDataTypes(const TFrameDataTypes& ASource)
{
    if (FFrameDataTypes->SameAs(&ASource)) return;
    FFrameDataTypes->Assign(&ASource);
    Raise(TDocumentChangeKind::FrameData);
}

void TSpriteDocument::SetFrameData(int32_t AFrameIndex, const TFrameData& ASource)
{
    CheckFrameIndex(AFrameIndex);
    TFrameData& data = FFrames[static_cast<size_t>(AFrameIndex)]->Data();
    // No event when the data is unchanged; the change names only the frame, with layer -1.
    if (data.SameAs(&ASource)) return;
    data.Assign(&ASource);
    Raise(TDocumentChangeKind::FrameData, -1, AFrameIndex);
}

void TSpriteDocument::SetDirections(const TDirectionSettings& AValue)
{
    if (FDirections.SameAs(AValue)) return;
    FDirections = AValue;
    // Raises Tags because TagDisplayName depends on the direction settings.
    Raise(TDocumentChangeKind::Tags);
}

void TSpriteDocument::SetNineSlices(const TNineSlices& AValue)
{
    if (SameNineSlices(FNineSlices, AValue)) return;
    FNineSlices = AValue;
    Raise(TDocumentChangeKind::NineSlice);
}

void TSpriteDocument::SetActiveVariant(int32_t AVariant)
{
    if (AVariant == FPalette->ActiveVariant()) return;
    FPalette->SetActiveVariant(AVariant);
    Raise(TDocumentChangeKind::Palette);
}

void TSpriteDocument::TagChanged() { Raise(TDocumentChangeKind::Tags); }

} // namespace qm
