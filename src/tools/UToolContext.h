#pragma once
// The editing context that every tool of an editor window shares: the document and its
// history, the current layer and frame, colours, view and tool settings, and the edit
// transaction through which every pixel tool changes a cel. A stroke plots into a private
// working copy while the document stays unchanged; FlushPreview tells the views what to
// recompose; CommitEdit turns the change into one undoable cel patch, CancelEdit drops it.
// Belongs to the user-interface thread; listeners run synchronously.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "model/UCommand.h"
#include "model/UCoreTypes.h"
#include "model/UEvents.h"
#include "model/UFrameData.h"
#include "model/UPixelBuffer.h"
#include "tools/UToolTypes.h"

namespace qm {

class TSpriteDocument;
class THistory;
class TSelection;
class TTileset;

enum class TSymmetryMode { None, Vertical, Horizontal, Both };
// How the isometric solid tools preview the solid under the pointer before a drag.
enum class TIsoSolidPreview { None, Colors, Outline };

// The line the canvas draws over the picture (the ruler's measure), in document pixels.
struct TOverlayLine {
    bool Active = false;
    TPoint A;
    TPoint B;
};

// The box, point or event selected by the frame-data tool; a negative Index means none.
struct TFrameDataRef {
    TFrameDataKind Kind = TFrameDataKind::Box;
    int32_t Index = -1;

    static TFrameDataRef None() { return {}; }
    static TFrameDataRef Create(TFrameDataKind AKind, int32_t AIndex) { return {AKind, AIndex}; }
    bool IsNone() const { return Index < 0; }
    // Two none references are the same whatever their kind.
    bool SameAs(const TFrameDataRef& AOther) const
    {
        return (IsNone() && AOther.IsNone()) || (Kind == AOther.Kind && Index == AOther.Index);
    }
};

class TToolContext {
public:
    explicit TToolContext(THistory* AHistory);
    // Unsubscribes from the document and drops any edit or floating content without
    // committing and without raising events.
    ~TToolContext();
    TToolContext(const TToolContext&) = delete;
    TToolContext& operator=(const TToolContext&) = delete;

    // ---- Document, history, layer and frame -------------------------------------------
    TSpriteDocument* Document() const { return FDocument; }
    void SetDocument(TSpriteDocument* AValue);
    THistory* History() const { return FHistory; }
    void SetHistory(THistory* AValue);
    int32_t LayerIndex() const { return FLayerIndex; }
    void SetLayerIndex(int32_t AValue);
    int32_t FrameIndex() const { return FFrameIndex; }
    void SetFrameIndex(int32_t AValue);

    // The document's cel of the current layer and frame; throws the document's range error
    // for indices out of range.
    TPixelBuffer& ActiveCel() const;
    // A document exists, the index is within its layers and that layer is editable
    // (visible, unlocked, not a reference layer).
    bool CanEditLayer(int32_t ALayerIndex) const;
    // True without a document or with an empty selection; False outside the canvas.
    bool InSelection(int32_t X, int32_t Y) const;
    // Runs a command through the history: how a tool commits an edit that is not a cel patch.
    void ExecuteCommand(std::unique_ptr<ICommand> ACommand);
    void OptionsChanged();
    // AMessage is already translated.
    void ShowStatus(const std::string& AMessage);
    // A refused edit's reason (already translated) as a status text. It stands while the current
    // layer stays the same layer, as visible, locked and of the same kind, the palette as locked
    // as it was and the document of the same kind; once one of them changes (the user unlocks the
    // layer, say) a StatusWithdrawn event takes it back.
    void ShowRefusal(const std::string& AMessage);
    // Whether the cause of a refusal still holds, asked of the context as it is now.
    using TRefusalHolds = std::function<bool(const TToolContext& AContext)>;
    // A refusal (already translated) that stands while AHolds answers true: once a change of the
    // document or of the context's own state (layer, frame, colours, terrain, frame-data type,
    // isometric settings) makes it answer false, a StatusWithdrawn event takes it back. Causes
    // outside the context (the clipboard, a list's selection) are checked when whoever owns them
    // calls CheckRefusal.
    void ShowRefusal(const std::string& AMessage, TRefusalHolds AHolds);
    // Withdraws the refusal shown when its cause no longer holds.
    void CheckRefusal();
    // Forgets the refusal shown without withdrawing it (its cause may name what is going away).
    void DropRefusal();
    // A terrain of a terrain set is chosen (the set has one).
    bool TerrainChosen() const { return FTerrainSet >= 0 && FTerrain >= 0; }
    // The cause of "Crea prima un terreno…": a tileset with no terrain to choose.
    static bool NoTerrainChosen(const TToolContext& AContext);
    // The cause of a refusal of the document's kind: the document is (is not) of AKind.
    static TRefusalHolds DocumentKindIs(TDocumentKind AKind);
    static TRefusalHolds DocumentKindIsNot(TDocumentKind AKind);
    // A yes-or-no question to the user (title and text already translated), answered by the
    // window that set the way of asking; without one the answer is no, so nothing is given up
    // unasked.
    using TQuestion = std::function<bool(const std::string& ATitle, const std::string& AText)>;
    void SetQuestion(TQuestion AValue) { FQuestion = std::move(AValue); }
    bool Ask(const std::string& ATitle, const std::string& AText) const { return FQuestion && FQuestion(ATitle, AText); }

    // ---- Listeners -----------------------------------------------------------------------
    // One handler per owner; subscribing again under the same owner replaces the handler.
    void Subscribe(const void* AOwner, TToolContextHandler AHandler);
    void Unsubscribe(const void* AOwner);
    void Notify(TToolContextEventKind AKind, const TRect& AArea = {}, const std::string& AMessage = {});

    // ---- Edit transaction ----------------------------------------------------------------
    // Opens an edit of the current cel (or continues the open one). Refuses reference,
    // hidden and locked layers with a status text.
    bool BeginEdit();
    // BeginEdit for a press at APress: an edit opened now takes its wrap cell from APress
    // (AnchorWrapCell); a continued edit keeps its own.
    bool BeginEdit(const TPoint& APress, bool AClipToWrapCell = false);
    // Tile wrap of the open edit: the wrap cell becomes the sheet cell under APoint; a point in
    // no cell (margin, spacing, outside) leaves the cell to the first plot that lies in one.
    // With AClipToWrapCell the plots outside the cell are dropped instead of folded into it:
    // tools that paint a region (fills, gradients, wide brushes, stamps) stay inside the cell.
    void AnchorWrapCell(const TPoint& APoint, bool AClipToWrapCell);
    // The single entry of every pixel write: wrap, symmetry, selection, wrap cell and
    // only-opaque rules apply. Does nothing without an open edit.
    void Plot(int32_t X, int32_t Y, uint8_t AIndex, bool AOnlyOpaque = false);
    // Pixels AX0..AX1 (inclusive) of row AY, as Plot would write them left to right.
    void PlotSpan(int32_t AY, int32_t AX0, int32_t AX1, uint8_t AIndex);
    void RestorePixel(int32_t X, int32_t Y);
    void RestoreArea(const TRect& AArea);
    void RestoreDirty();
    // Takes the pixels of ABuffer (the cel's size); the caller keeps ABuffer.
    void ReplaceWorking(const TPixelBuffer& ABuffer);
    // The untouched cel under edit, or the active cel without an edit; 0 outside.
    uint8_t OriginalPixel(int32_t X, int32_t Y) const;
    void FlushPreview();
    // Bounding rectangle of the pixels where the working copy differs from the untouched cel.
    TRect ChangedRect() const;
    // Closes the edit and executes one undo step: the cel patch of ChangedRect, followed by
    // AExtra when given (both in one composite). Nothing changed and no AExtra: cancels.
    // When the history refuses the command the views are still told (Preview, EditEnded
    // with an empty area) before the exception propagates.
    void CommitEdit(const TText& ADescription, std::unique_ptr<ICommand> AExtra = nullptr);
    // Drops floating content and the working copy; nothing reaches the history.
    void CancelEdit();

    bool IsEditing() const { return FWorking != nullptr; }
    TPixelBuffer* Working() const { return FWorking.get(); }
    int32_t EditLayer() const { return FEditLayer; }
    int32_t EditFrame() const { return FEditFrame; }

    // ---- Colours and sampling --------------------------------------------------------------
    uint8_t PrimaryIndex() const { return FPrimary; }
    void SetPrimaryIndex(uint8_t AValue);
    uint8_t SecondaryIndex() const { return FSecondary; }
    void SetSecondaryIndex(uint8_t AValue);
    int32_t NormalPrimary() const { return FNormalPrimary; }
    void SetNormalPrimary(int32_t AValue);
    int32_t NormalSecondary() const { return FNormalSecondary; }
    void SetNormalSecondary(int32_t AValue);
    bool NormalsActive() const;
    // The index a tool paints with for a button; an index beyond the palette paints 0.
    uint8_t ColorFor(TPointerButton AButton) const;
    void SetColor(TPointerButton AButton, uint8_t AIndex);
    // The index under the pointer: of the frame's visible image when AComposite (except on a
    // normals layer), else of the active cel; 0 outside the cel or without a document.
    uint8_t SamplePixel(int32_t X, int32_t Y, bool AComposite) const;
    // False (with a status text) on a normals layer.
    bool RequireColorLayer();

    // ---- Symmetry ------------------------------------------------------------------------
    TSymmetryMode Symmetry() const { return FSymmetry; }
    void SetSymmetry(TSymmetryMode AValue);
    // Axes in half pixels: a pixel x mirrors to AxisX2 - x - 1.
    int32_t AxisX2() const { return FAxisX2; }
    void SetAxisX2(int32_t AValue);
    int32_t AxisY2() const { return FAxisY2; }
    void SetAxisY2(int32_t AValue);
    void CenterSymmetryAxes();

    // ---- Floating content ----------------------------------------------------------------
    // Takes ownership of AContent and AMask in every case; ALift (pixels to clear under the
    // float, may be null) stays the caller's. False when something floats or the edit is
    // refused.
    bool BeginFloating(std::unique_ptr<TPixelBuffer> AContent, std::unique_ptr<TPixelBuffer> AMask,
                       const TPoint& APos, const TSelection* ALift, bool ASelectResult,
                       const TText& ADescription);
    // Lifts (or copies) the selected pixels of the active cel, the whole cel without a selection.
    bool BeginLift(bool ACopy, const TText& ADescription);
    void MoveFloatingTo(const TPoint& APos);
    // Takes ownership of both buffers in every case.
    void ReplaceFloating(std::unique_ptr<TPixelBuffer> AContent, std::unique_ptr<TPixelBuffer> AMask,
                         const TPoint& APos);
    void SetFloatingWrap(bool AX, bool AY);
    // One undo step: the pixels and, when the footprint is to stay selected, the selection.
    // An empty ADescription uses the description given when the float began.
    void CommitFloating(const TText& ADescription);
    bool IsFloating() const { return FFloat != nullptr; }
    const TPixelBuffer* FloatingContent() const { return FFloat.get(); }
    const TPixelBuffer* FloatingMask() const { return FFloatMask.get(); }
    TPoint FloatingPos() const { return FFloatPos; }
    bool FloatingWrapX() const { return FFloatWrapX; }
    bool FloatingWrapY() const { return FFloatWrapY; }

    // ---- Overlays ------------------------------------------------------------------------
    // Takes ownership; null removes the preview selection.
    void SetPreviewSelection(std::unique_ptr<TSelection> ASelection);
    const TSelection* PreviewSelection() const { return FPreviewSelection.get(); }
    void SetOverlayLine(const TPoint& AA, const TPoint& AB);
    void ClearOverlayLine();
    const TOverlayLine& OverlayLine() const { return FOverlayLine; }
    void SetPivot(int32_t AX2, int32_t AY2);
    void HidePivot();
    bool PivotShown() const { return FPivotShown; }
    int32_t PivotX2() const { return FPivotX2; }
    int32_t PivotY2() const { return FPivotY2; }
    int32_t PivotAnchor() const { return FPivotAnchor; }
    void SetPivotAnchor(int32_t AValue) { FPivotAnchor = AValue; }

    // ---- Snapping ------------------------------------------------------------------------
    bool GuideSnap() const { return FGuideSnap; }
    void SetGuideSnap(bool AValue) { FGuideSnap = AValue; }
    int32_t GuideSnapDistance() const { return FGuideSnapDistance; }
    void SetGuideSnapDistance(int32_t AValue) { FGuideSnapDistance = AValue; }
    bool SnapSuspended() const { return FSnapSuspended; }
    void SetSnapSuspended(bool AValue) { FSnapSuspended = AValue; }
    TPoint SnapPoint(const TPoint& APoint) const;
    int32_t SnapPixelToGuides(int32_t AValue, bool AVertical) const;
    // Shift that brings the nearer edge line of a span onto the nearest guide within reach.
    int32_t GuideSnapDelta(int32_t ALow, int32_t AHigh, bool AVertical) const;
    int32_t SnapHalfToGuides(int32_t AValue2, bool AVertical) const;

    // ---- Plotting settings -------------------------------------------------------------------
    bool WrapTiles() const { return FWrapTiles; }
    void SetWrapTiles(bool AValue) { FWrapTiles = AValue; }
    bool WrapCanvasX() const { return FWrapCanvasX; }
    void SetWrapCanvasX(bool AValue) { FWrapCanvasX = AValue; }
    bool WrapCanvasY() const { return FWrapCanvasY; }
    void SetWrapCanvasY(bool AValue) { FWrapCanvasY = AValue; }
    bool IgnoreSelection() const { return FIgnoreSelection; }
    void SetIgnoreSelection(bool AValue) { FIgnoreSelection = AValue; }
    bool IsoSwapFaces() const { return FIsoSwapFaces; }
    void SetIsoSwapFaces(bool AValue) { FIsoSwapFaces = AValue; }

    // ---- Isometric state -------------------------------------------------------------------
    bool IsoActive() const;
    TIsoPlane IsoPlane() const { return FIsoPlane; }
    void SetIsoPlane(TIsoPlane AValue);
    int32_t IsoLevel() const { return FIsoLevel; }
    void SetIsoLevel(int32_t AValue);
    void CyclePlane();
    // 0 when the stored index lies beyond the document's palette.
    uint8_t GetFaceColor(TIsoPlane APlane) const;
    void SetFaceColor(TIsoPlane APlane, uint8_t AValue);
    // Brightest, middle and darkest colour of the palette group holding AIndex, handed to
    // the three faces by the document's light direction.
    bool FacesFromGroup(uint8_t AIndex);
    TIsoSolidPreview IsoSolidPreview() const { return FIsoSolidPreview; }
    void SetIsoSolidPreview(TIsoSolidPreview AValue) { FIsoSolidPreview = AValue; }

    // ---- Terrain selection -----------------------------------------------------------------
    int32_t TerrainSet() const { return FTerrainSet; }
    void SetTerrainSet(int32_t AValue);
    int32_t Terrain() const { return FTerrain; }
    void SetTerrain(int32_t AValue);
    void ValidateTerrain();
    // Shown instead of the document's tileset during a drag; not owned, null for none.
    void SetPreviewTileset(const TTileset* AValue);
    const TTileset* PreviewTileset() const { return FPreviewTileset; }

    // ---- Frame-data selection --------------------------------------------------------------
    int32_t FrameDataType() const { return FFrameDataType; }
    void SetFrameDataType(int32_t AValue);
    const TFrameDataRef& DataSelection() const { return FDataSelection; }
    void SetDataSelection(const TFrameDataRef& AValue);
    // Shown instead of the frame's data during a drag; not owned, null for none.
    void SetPreviewFrameData(const TFrameData* AValue);
    const TFrameData* PreviewFrameData() const { return FPreviewFrameData; }
    // The preview frame data, else the current frame's data, else null.
    const TFrameData* ShownFrameData() const;
    void ValidateFrameData();

private:
    // (size + v mod size) mod size with a mod that takes the dividend's sign: 0..size-1.
    static int32_t WrapCoordinate(int32_t AValue, int32_t ASize) { return (ASize + AValue % ASize) % ASize; }
    void DocumentChanged(const TDocumentChange& AChange);
    void DropStaleEdit();
    // What an edit's refusal was about: the current layer and what decides whether it and the
    // palette take edits, and the document's kind.
    struct TRefusalCause {
        int32_t LayerId = -1;  // -1: no layer
        bool Visible = false;
        bool Locked = false;
        bool Reference = false;
        bool Normals = false;
        bool PaletteLocked = false;
        int32_t Kind = -1;  // -1: no document
        bool operator==(const TRefusalCause&) const = default;
    };
    TRefusalCause CurrentRefusalCause() const;
    bool WrapPoint(int32_t& X, int32_t& Y);
    int32_t SymmetryPoints(int32_t X, int32_t Y, std::array<TPoint, 4>& APoints) const;
    bool InWrapCell(int32_t X, int32_t Y) const;
    void SetWorkingPixel(int32_t X, int32_t Y, uint8_t AIndex);
    // The working copy for an edit of FOriginal: the copy kept from the last edit brought up
    // to date where either side changed since, else a fresh copy of the cel.
    std::unique_ptr<TPixelBuffer> TakeWorkingCopy();
    // Writes the block ARect of ASource (laid out like the canvas) into the working copy,
    // growing the dirty and pending rectangles by the pixels that changed.
    void WriteWorkingBlock(const TPixelBuffer& ASource, const TRect& ARect);
    void CloseEdit();
    void ClearFloating();
    void RenderFloating();
    TPoint WrapFloatPoint(int32_t X, int32_t Y) const;
    std::unique_ptr<TSelection> FloatSelection() const;

    TSpriteDocument* FDocument = nullptr;
    THistory* FHistory = nullptr;
    TQuestion FQuestion;
    int32_t FLayerIndex = 0;
    int32_t FFrameIndex = 0;
    uint8_t FPrimary = 0;
    int32_t FNormalPrimary = 0;
    int32_t FNormalSecondary = 0;
    uint8_t FSecondary = 0;
    std::unique_ptr<TPixelBuffer> FWorking;
    // The document's cel under edit, held so that a structure change cannot free it under us.
    std::shared_ptr<TPixelBuffer> FOriginal;
    int32_t FEditLayer = -1;
    int32_t FEditFrame = -1;
    // The cel's stamp when the edit began (its touched rectangle starts there).
    uint64_t FEditStamp = 0;
    // The working copy of the last edit, kept so that the next edit of the same cel copies
    // only what changed instead of the whole cel: it equals FSpareOf as that cel was at stamp
    // FSpareStamp, except within FSpareStale (the pixels the edit wrote).
    std::unique_ptr<TPixelBuffer> FSpare;
    std::weak_ptr<TPixelBuffer> FSpareOf;
    uint64_t FSpareStamp = 0;
    TRect FSpareStale;
    TRect FDirty;
    TRect FPending;
    TSubscriberList<TToolContext&, const TToolContextEvent&> FHandlers;
    // The refusal shown last and whether its cause holds; an empty text for none.
    std::string FRefusal;
    TRefusalHolds FRefusalHolds;
    TSymmetryMode FSymmetry = TSymmetryMode::None;
    int32_t FAxisX2 = 0;
    int32_t FAxisY2 = 0;
    std::unique_ptr<TSelection> FPreviewSelection;
    TOverlayLine FOverlayLine;
    bool FPivotShown = false;
    int32_t FPivotX2 = 0;
    int32_t FPivotY2 = 0;
    int32_t FPivotAnchor = 0;
    bool FGuideSnap = false;
    int32_t FGuideSnapDistance = 0;
    std::unique_ptr<TPixelBuffer> FFloat;
    std::unique_ptr<TPixelBuffer> FFloatMask;
    TPoint FFloatPos;
    std::unique_ptr<TPixelBuffer> FFloatBase;
    TRect FFloatShown;
    bool FFloatSelects = false;
    bool FFloatWrapX = false;
    bool FFloatWrapY = false;
    TText FFloatDescription;
    TIsoPlane FIsoPlane = TIsoPlane::Top;
    TIsoSolidPreview FIsoSolidPreview = TIsoSolidPreview::None;
    int32_t FIsoLevel = 0;
    std::array<uint8_t, 3> FFaceColors{1, 1, 1};
    bool FSnapSuspended = false;
    bool FIsoSwapFaces = false;
    bool FWrapTiles = false;
    bool FWrapCanvasX = false;
    bool FWrapCanvasY = false;
    bool FIgnoreSelection = false;
    int32_t FTerrainSet = -1;
    int32_t FTerrain = -1;
    const TTileset* FPreviewTileset = nullptr;
    TRect FWrapCell;
    bool FClipToWrapCell = false;
    int32_t FFrameDataType = -1;
    TFrameDataRef FDataSelection;
    const TFrameData* FPreviewFrameData = nullptr;
};

} // namespace qm
