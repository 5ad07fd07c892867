#pragma once
// The document: the one object that owns a picture's palette, layers, frames with their
// cels, tags, selection, grids, sheet layout, tileset, bitmap font, frame-data types, export
// targets, direction settings and nine-slices, and the only source of change notifications.
// It keeps no history: undoable edits run through commands.
//
// Invariants: at least one layer and one frame; every frame holds one cel per layer, each
// Width x Height; a static document has one frame; a tileset or a font only on a sheet that
// measures the canvas, never both; every tag's range lies within the frames.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/UAnimTags.h"
#include "model/UBitmapFont.h"
#include "model/UCoreTypes.h"
#include "model/UEvents.h"
#include "model/UExportTargets.h"
#include "model/UFrameData.h"
#include "model/UGridSettings.h"
#include "model/UNineSlice.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USelection.h"
#include "model/USheetLayout.h"
#include "model/USpriteFrame.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"

namespace qm {

class TDocumentSnapshot;
class TSpriteDocument;

// A document subscriber: called with the document and the change, after the change.
using TDocumentChangedEvent = std::function<void(TSpriteDocument& ASender, const TDocumentChange& AChange)>;

// Which cels UniqueCels walks.
enum class TCelScope { All, ColorOnly };

// Copies of every cel in SnapshotCels order, kept by palette commands.
using TCelCopies = std::vector<std::unique_ptr<TPixelBuffer>>;

class TSpriteDocument {
public:
    // A side outside 1..4096 raises ESpriteError. One layer "Livello 1", one 100 ms frame
    // with a blank cel, an empty palette and selection; raises no change.
    TSpriteDocument(TDocumentKind AKind, int32_t AWidth, int32_t AHeight);
    ~TSpriteDocument();
    TSpriteDocument(const TSpriteDocument&) = delete;
    TSpriteDocument& operator=(const TSpriteDocument&) = delete;

    // Unique among all documents of the process, never reused: whatever remembers a document
    // across events (a tool's drag, a worker, a dialog) recognises it by this, not its address.
    uint64_t Identity() const { return FIdentity; }
    TDocumentKind Kind() const { return FKind; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // The palette is edited in place: its change event becomes a Palette change.
    TPalette& Palette() { return *FPalette; }
    const TPalette& Palette() const { return *FPalette; }
    const TSelection& Selection() const { return *FSelection; }
    const TGridSettings& Grids() const { return *FGrids; }
    const TSheetLayout& Sheet() const { return FSheet; }
    // Null when the document has none.
    const TTileset* Tileset() const { return FTileset.get(); }
    const TBitmapFont* Font() const { return FFont.get(); }
    const TFrameDataTypes& FrameDataTypes() const { return *FFrameDataTypes; }
    const TExportTargets& ExportTargets() const { return *FExportTargets; }
    // What the targets' last runs wrote (kept with the targets in the project file). Bookkeeping
    // of the exports, not a change of the document: no undo step, no change event.
    const TExportWrites& ExportWrites() const { return FExportWrites; }
    TWrittenFiles ExportWritesOf(const TExportTarget& ATarget) const;
    void SetExportWritesOf(const TExportTarget& ATarget, TWrittenFiles AFiles);
    void SetExportWrites(TExportWrites AWrites) { FExportWrites = std::move(AWrites); }
    int32_t LayerCount() const { return static_cast<int32_t>(FLayers.size()); }
    int32_t FrameCount() const { return static_cast<int32_t>(FFrames.size()); }
    int32_t TagCount() const { return static_cast<int32_t>(FTags.size()); }
    const TDirectionSettings& Directions() const { return FDirections; }
    const TNineSlices& NineSlices() const { return FNineSlices; }
    // The project file the document was read from or is kept in (a full path), "" when it has
    // none: its exports name it in their marks and never write over it. A target path typed
    // relative before the document had a file is the folder's of the first file it got, from then
    // on and whatever file it gets later: a document with a file holds full target paths only,
    // whenever its file or its targets are set (an undo or redo of a step taken before the first
    // save places the step's relative paths there, not in the folder of a later Save As).
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string AValue);
    // The project format version the document was read from; 0 when made in memory.
    int32_t LoadedFormatVersion() const { return FLoadedFormatVersion; }
    void SetLoadedFormatVersion(int32_t AValue) { FLoadedFormatVersion = AValue; }

    // Change notification. A subscriber is known by its owner key; subscribing again under
    // the same owner keeps one entry. Subscribers run from a copy of the list, in order.
    void Subscribe(const void* AOwner, TDocumentChangedEvent AHandler);
    void Unsubscribe(const void* AOwner);
    bool IsSubscribed(const void* AOwner) const { return FHandlers.IsSubscribed(AOwner); }
    void Changed(const TDocumentChange& AChange);
    // The one entry for pixel edits: marks a remembered effect as hand-edited (unless an
    // effect is writing), then raises one Pixels change per frame sharing the cel.
    void NotifyPixelsChanged(int32_t ALayerIndex, int32_t AFrameIndex, const TRect& AArea);
    // Bracket the writes of a layer's remembered effect so the layer is not marked as edited
    // by hand.
    void BeginEffectWriting() { ++FEffectWriting; }
    void EndEffectWriting() { --FEffectWriting; }

    // Raw access: a bad index raises std::out_of_range.
    TSpriteLayer& GetLayer(int32_t AIndex);
    const TSpriteLayer& GetLayer(int32_t AIndex) const;
    TSpriteFrame& GetFrame(int32_t AIndex);
    const TSpriteFrame& GetFrame(int32_t AIndex) const;
    // A tag edited in place is announced with TagChanged.
    TAnimTag& GetTag(int32_t AIndex);
    const TAnimTag& GetTag(int32_t AIndex) const;
    TPixelBuffer& Cel(int32_t ALayerIndex, int32_t AFrameIndex) { return GetFrame(AFrameIndex).GetCel(ALayerIndex); }
    const TPixelBuffer& Cel(int32_t ALayerIndex, int32_t AFrameIndex) const
    {
        return GetFrame(AFrameIndex).GetCel(ALayerIndex);
    }
    // -1 when absent.
    int32_t IndexOfLayer(const TSpriteLayer* ALayer) const;
    int32_t IndexOfLayerId(int32_t AId) const;
    int32_t IndexOfFrameId(int32_t AId) const;
    // ESpriteError "Indice di layer non valido: %d" / "Indice di frame non valido: %d".
    void CheckLayerIndex(int32_t AIndex) const;
    void CheckFrameIndex(int32_t AIndex) const;
    TRect Bounds() const { return {0, 0, FWidth, FHeight}; }
    bool IsTileset() const { return FTileset != nullptr; }
    bool IsFont() const { return FFont != nullptr; }
    bool AllowsNineSlice() const { return !IsTileset() && !IsFont(); }
    bool AllowsFrameData() const { return !FSheet.IsSheet() && !IsTileset(); }
    bool IsCelLinked(int32_t ALayerIndex, int32_t AFrameIndex) const;
    // Ascending frame indices holding the very same cel buffer on that layer; just
    // AFrameIndex when the cel is not linked.
    std::vector<int32_t> CelLinkGroup(int32_t ALayerIndex, int32_t AFrameIndex) const;
    // Every distinct cel buffer once, frames in order and layers in order within a frame;
    // ColorOnly leaves out reference and normal-map layers.
    std::vector<TPixelBuffer*> UniqueCels(TCelScope AScope) const;
    // True for every palette index found in a cel of a colour layer.
    std::array<bool, 256> UsedIndices() const;
    // The first tag whose range holds AFrame; null when none.
    TAnimTag* TagAt(int32_t AFrame);
    const TAnimTag* TagAt(int32_t AFrame) const;
    std::string TagDisplayName(int32_t AIndex) const;
    // First tag of that exact name and facing; -1 when none.
    int32_t IndexOfTag(const std::string& AName, TFacing AFacing) const;
    // -1 when not a sheet, -2 when no cell lies under X, Y, else the cell index.
    int32_t NineSliceCellAt(int32_t X, int32_t Y) const;
    // The rectangle of sheet cell ACell, or Bounds for -1 or a document that is no sheet.
    TRect NineSliceRect(int32_t ACell) const;

    // Setters that replace one part. SetSelection and SetGrids always raise their change;
    // the others only when the new value differs.
    void SetSelection(const TSelection& ASource);
    void SetGrids(const TGridSettings& ASource);
    void SetExportTargets(const TExportTargets& ASource);
    void SetFrameDataTypes(const TFrameDataTypes& ASource);
    void SetFrameData(int32_t AFrameIndex, const TFrameData& ASource);
    void SetDirections(const TDirectionSettings& AValue);
    void SetNineSlices(const TNineSlices& AValue);
    void SetActiveVariant(int32_t AVariant);
    // Announces a tag edited in place.
    void TagChanged();

    // Structure operations. Each checks its arguments before changing anything and raises
    // the changes it caused; none records undo information.
    // A negative AIndex means on top.
    TSpriteLayer& AddLayer(const std::string& AName, int32_t AIndex);
    // The copy goes above the source and shares cel buffers exactly as the source does.
    TSpriteLayer& DuplicateLayer(int32_t AIndex);
    void DeleteLayer(int32_t AIndex);
    void MoveLayer(int32_t AFrom, int32_t ATo);
    // A negative AIndex means at the end.
    TSpriteFrame& AddFrame(int32_t AIndex, int32_t ADuration);
    TSpriteFrame& DuplicateFrame(int32_t AIndex);
    TSpriteFrame& DuplicateFrameLinked(int32_t AIndex);
    void DeleteFrame(int32_t AIndex);
    // Tags are not adjusted.
    void MoveFrame(int32_t AFrom, int32_t ATo);
    void SetFrameDuration(int32_t AIndex, int32_t ADuration);
    TAnimTag& AddTag(const std::string& AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection);
    void DeleteTag(int32_t AIndex);
    // Frames handled before a bad index stay changed.
    void LinkCels(int32_t ALayerIndex, const std::vector<int32_t>& AFrames, int32_t ASource);
    void UnlinkCels(int32_t ALayerIndex, const std::vector<int32_t>& AFrames);
    // Old content lands where the anchor says; links survive; a sheet that no longer fits
    // is dropped with its tileset or font.
    void Resize(int32_t ANewWidth, int32_t ANewHeight, TCanvasAnchor AAnchor);
    void ConvertToAnimation();
    // Only a one-frame animation; drops every tag.
    void ConvertToStatic();
    void SetSheet(const TSheetLayout& ALayout);
    // Null removes the tileset or font.
    void SetTileset(const TTileset* ASource);
    // Writes a map edit's cells (AForward: the values after it, else before) into the
    // tileset's map and raises a Tileset change whose area is the cells touched, in map cells
    // (every other Tileset change has an empty area: anything may have changed). Nothing
    // without a tileset.
    void ApplyMapCellChanges(const TMapCellChanges& AChanges, bool AForward);
    void SetFont(const TBitmapFont* ASource);
    void PruneNineSlices();
    void ClearFrameData();

    // Palette state, used by palette operations and their commands.
    void ReplacePalette(const TPalette& ASource, const TIndexMap& AMap);
    // A copy of every cel, frames in order and layers within a frame (a linked cel once per
    // frame holding it).
    TCelCopies SnapshotCels() const;
    // Writes ACels (when given) into the cels in SnapshotCels order, in place so shared cels
    // stay shared, then copies APalette. A list that does not fit the document (too short,
    // or an entry missing or of another size than the canvas) raises ESpriteError before
    // anything is written. Raises no Pixels change.
    void RestorePaletteState(const TPalette& APalette, const TCelCopies* ACels);

    // Frame data helpers.
    // Adds a type for every box, point and event name of AData that has none yet.
    void EnsureFrameDataTypes(const TFrameData& AData);
    std::unique_ptr<TFrameDataState> CaptureFrameData() const;
    void RestoreFrameData(const TFrameDataState& AState);

    // The structure (everything but the palette, the selection, the grid settings other than
    // the guides, the export targets and the subscribers) as an independent copy. With
    // AShareCels the cels share their pixel storage with the document's until either side
    // writes (TPixelBuffer::Share), so the capture costs no pixel copies; the document's cels
    // copy theirs at their next write.
    std::unique_ptr<TDocumentSnapshot> CaptureStructure(bool AShareCels = false) const;
    // Makes the structure equal to ASnapshot, reusing the layer and frame objects whose ids
    // both share; ASnapshot can be restored any number of times. The cels of a snapshot captured
    // with shared cels are shared again, not copied.
    void RestoreStructure(const TDocumentSnapshot& ASnapshot);

private:
    // The folder of FFileName; "" without a file.
    std::string ProjectFolder() const;
    void PaletteChanged(const TIndexMap& AMap, bool ARemapped);
    void LayerChanged(TSpriteLayer& ASender);
    void AttachLayer(TSpriteLayer& ALayer);
    void Raise(TDocumentChangeKind AKind, int32_t ALayerIndex = -1, int32_t AFrameIndex = -1);
    TSpriteFrame& InsertFrame(int32_t AIndex, std::unique_ptr<TSpriteFrame> AFrame);
    void ShiftTagsForInsert(int32_t AIndex);
    void ShiftTagsForDelete(int32_t AIndex);
    void RestoreLayers(const TDocumentSnapshot& ASnapshot);
    void RestoreFrames(const TDocumentSnapshot& ASnapshot);

    uint64_t FIdentity;
    TDocumentKind FKind;
    int32_t FWidth;
    int32_t FHeight;
    std::unique_ptr<TPalette> FPalette;
    std::vector<std::unique_ptr<TSpriteLayer>> FLayers;
    std::vector<std::unique_ptr<TSpriteFrame>> FFrames;
    TSubscriberList<TSpriteDocument&, const TDocumentChange&> FHandlers;
    std::unique_ptr<TSelection> FSelection;
    std::vector<std::unique_ptr<TAnimTag>> FTags;
    int32_t FEffectWriting = 0;
    std::unique_ptr<TGridSettings> FGrids;
    TSheetLayout FSheet;
    std::unique_ptr<TTileset> FTileset;
    std::unique_ptr<TBitmapFont> FFont;
    std::unique_ptr<TFrameDataTypes> FFrameDataTypes;
    std::unique_ptr<TExportTargets> FExportTargets;
    TExportWrites FExportWrites;
    int32_t FLoadedFormatVersion = 0;
    std::string FFileName;
    // The folder of the first file name the document got, where its relative target paths lie.
    std::string FTargetsFolder;
    TDirectionSettings FDirections;
    TNineSlices FNineSlices;
};

} // namespace qm
