// Lifecycle, listeners, document notifications and the edit transaction of the tool context.

#include "tools/UToolContext.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "model/UCelPatchCommand.h"
#include "model/UCompositeCommand.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Grows ARect to also cover the single pixel at (X, Y).
void IncludePixel(TRect& ARect, int32_t X, int32_t Y) { ARect = ARect.Union({X, Y, X + 1, Y + 1}); }

// (size + v mod size) mod size, with mod taking the sign of the dividend: always 0..size-1.
} // namespace

TToolContext::TToolContext(THistory* AHistory) : FHistory(AHistory) {}

TToolContext::~TToolContext()
{
    // Unsubscribing first keeps document changes from calling into a half-destroyed context.
    if (FDocument) FDocument->Unsubscribe(this);
    // Nothing may reach listeners from a context that is going away.
    FHandlers.Clear();
    ClearFloating();
    // CloseEdit rather than CancelEdit: the handlers are already gone, so no notification is sent.
    CloseEdit();
}

// ---- Document, history, layer and frame ---------------------------------------------------

void TToolContext::SetDocument(TSpriteDocument* AValue)
{
    if (AValue == FDocument) return;
    // FNormalPrimary is never left at 0 after a document switch.
    if (FNormalPrimary == 0) FNormalPrimary = 1;
    // The open edit and everything below belong to the old document, so they go before FDocument
    // changes.
    CancelEdit();
    FSpare.reset();
    FSpareOf.reset();
    SetPreviewSelection(nullptr);
    ClearOverlayLine();
    if (FDocument) FDocument->Unsubscribe(this);
    FDocument = AValue;
    DropRefusal();  // the window's status goes with the document it told about
    // The context registers with itself as owner, matching the Unsubscribe(this) calls.
    if (FDocument)
        FDocument->Subscribe(this, [this](TSpriteDocument&, const TDocumentChange& AChange) { DocumentChanged(AChange); });
    FLayerIndex = 0;
    FFrameIndex = 0;
    if (FDocument) {
        // Index 1 when the palette has entries, else 0.
        FPrimary = FDocument->Palette().Count() == 0 ? 0 : 1;
        FSecondary = 0;
        CenterSymmetryAxes();
    }
    FPreviewTileset = nullptr;
    FTerrainSet = 0;
    FTerrain = 0;
    ValidateTerrain();
    FPreviewFrameData = nullptr;
    FDataSelection = TFrameDataRef::None();
    FFrameDataType = 0;
    ValidateFrameData();
    // These notifications go out only after all state is set, and each of these kinds also runs
    // CheckRefusal.
    Notify(TToolContextEventKind::FrameData);
    Notify(TToolContextEventKind::Colors);
    Notify(TToolContextEventKind::Layer);
    Notify(TToolContextEventKind::Frame);
    Notify(TToolContextEventKind::Terrain);
}

void TToolContext::SetHistory(THistory* AValue)
{
    if (AValue == FHistory) return;
    // An open edit is dropped rather than committed into a history it was not begun under.
    CancelEdit();
    FHistory = AValue;
}

void TToolContext::SetLayerIndex(int32_t AValue)
{
    if (AValue == FLayerIndex) return;
    // The open edit copied the cel of the old index, so it cannot be committed to the new one.
    CancelEdit();
    FLayerIndex = AValue;
    Notify(TToolContextEventKind::Layer);
}

void TToolContext::SetFrameIndex(int32_t AValue)
{
    if (AValue == FFrameIndex) return;
    CancelEdit();
    FFrameIndex = AValue;
    // A data selection belongs to a single frame.
    SetDataSelection(TFrameDataRef::None());
    Notify(TToolContextEventKind::Frame);
}

TPixelBuffer& TToolContext::ActiveCel() const
{
    // Callers must check for a document; without one this throws std::logic_error.
    if (!FDocument) throw std::logic_error("TToolContext::ActiveCel without a document");
    return FDocument->Cel(FLayerIndex, FFrameIndex);
}

bool TToolContext::CanEditLayer(int32_t ALayerIndex) const
{
    // False for no document or an index outside 0..LayerCount-1, before the layer is read.
    return FDocument && ALayerIndex >= 0 && ALayerIndex < FDocument->LayerCount() &&
           FDocument->GetLayer(ALayerIndex).IsEditable();
}

bool TToolContext::InSelection(int32_t X, int32_t Y) const
{
    // With no document or an empty selection, every pixel counts as selected.
    if (!FDocument) return true;
    const TSelection& selection = FDocument->Selection();
    return selection.IsEmpty() || selection.Contains(X, Y);
}

void TToolContext::ExecuteCommand(std::unique_ptr<ICommand> ACommand)
{
    if (!ACommand) return;
    // Without a history the command still runs but leaves no undo step.
    if (FHistory)
        FHistory->Execute(std::move(ACommand));
    else
        ACommand->Execute();
}

void TToolContext::OptionsChanged() { Notify(TToolContextEventKind::ToolOptions); }

void TToolContext::ShowStatus(const std::string& AMessage) { Notify(TToolContextEventKind::Status, {}, AMessage); }

void TToolContext::ShowRefusal(const std::string& AMessage)
{
    // The cause is captured now; the refusal holds until any of its fields differs from the
    // current state.
    ShowRefusal(AMessage, [cause = CurrentRefusalCause()](const TToolContext& AContext) {
        return AContext.CurrentRefusalCause() == cause;
    });
}

void TToolContext::ShowRefusal(const std::string& AMessage, TRefusalHolds AHolds)
{
    FRefusal = AMessage;
    FRefusalHolds = std::move(AHolds);
    ShowStatus(AMessage);
}

// Fields not reached stay at their defaults: all of them without a document, the layer fields when
// the layer index is out of range.
TToolContext::TRefusalCause TToolContext::CurrentRefusalCause() const
{
    TRefusalCause cause;
    if (!FDocument) return cause;
    cause.Kind = static_cast<int32_t>(FDocument->Kind());
    cause.PaletteLocked = FDocument->Palette().Locked();
    if (FLayerIndex < 0 || FLayerIndex >= FDocument->LayerCount()) return cause;
    const TSpriteLayer& layer = FDocument->GetLayer(FLayerIndex);
    cause.LayerId = layer.Id();
    cause.Visible = layer.Visible();
    cause.Locked = layer.Locked();
    cause.Reference = layer.IsReference();
    cause.Normals = layer.IsNormals();
    return cause;
}

void TToolContext::CheckRefusal()
{
    // A refusal with no predicate is withdrawn at the first check.
    if (FRefusal.empty() || (FRefusalHolds && FRefusalHolds(*this))) return;
    // The text is moved out before DropRefusal clears it, so listeners learn which message went
    // away.
    const std::string withdrawn = std::move(FRefusal);
    DropRefusal();
    Notify(TToolContextEventKind::StatusWithdrawn, {}, withdrawn);
}

bool TToolContext::NoTerrainChosen(const TToolContext& AContext)
{
    return AContext.FDocument && AContext.FDocument->IsTileset() && !AContext.TerrainChosen();
}

TToolContext::TRefusalHolds TToolContext::DocumentKindIs(TDocumentKind AKind)
{
    return [AKind](const TToolContext& AContext) { return AContext.FDocument && AContext.FDocument->Kind() == AKind; };
}

TToolContext::TRefusalHolds TToolContext::DocumentKindIsNot(TDocumentKind AKind)
{
    return [AKind](const TToolContext& AContext) { return AContext.FDocument && AContext.FDocument->Kind() != AKind; };
}

void TToolContext::DropRefusal()
{
    FRefusal.clear();
    FRefusalHolds = nullptr;
}

// ---- Listeners ---------------------------------------------------------------------------

void TToolContext::Subscribe(const void* AOwner, TToolContextHandler AHandler)
{
    // A null handler is ignored and never stored.
    if (!AHandler) return;
    FHandlers.Subscribe(AOwner, std::move(AHandler));
}

void TToolContext::Unsubscribe(const void* AOwner) { FHandlers.Unsubscribe(AOwner); }

void TToolContext::Notify(TToolContextEventKind AKind, const TRect& AArea, const std::string& AMessage)
{
    const TToolContextEvent event{AKind, AArea, AMessage};
    FHandlers.Notify(*this, event);
    // A change of the context's own state may take a refusal's cause away.
    switch (AKind) {
    case TToolContextEventKind::Colors:
    case TToolContextEventKind::Layer:
    case TToolContextEventKind::Frame:
    case TToolContextEventKind::Iso:
    case TToolContextEventKind::Terrain:
    case TToolContextEventKind::FrameData:
    // Status and StatusWithdrawn are not listed, so ShowRefusal's own status notification cannot
    // withdraw the refusal just set, and the withdrawal cannot recurse.
    case TToolContextEventKind::ToolOptions: CheckRefusal(); break;
    default: break;
    }
}

// ---- Document notifications --------------------------------------------------------------

void TToolContext::DocumentChanged(const TDocumentChange& AChange)
{
    // The layer and frame index come into the document's range first, whatever changed: one
    // step may change the structure and the kind at once and tell them in any order (an undo
    // of a recorded frame tells the kind before the frames), and whatever hears any of its
    // changes, this context's own refusal check included, may read the indices.
    const int32_t layer = std::clamp(FLayerIndex, 0, std::max(0, FDocument->LayerCount() - 1));
    // Example: with no layers, max(0, -1) is 0, so the index becomes 0.
    const int32_t frame = std::clamp(FFrameIndex, 0, std::max(0, FDocument->FrameCount() - 1));
    if (layer != FLayerIndex || frame != FFrameIndex) {
        // An edit opened at the old indices would patch the wrong cel.
        CancelEdit();
        const bool layerMoved = layer != FLayerIndex;
        const bool frameMoved = frame != FFrameIndex;
        FLayerIndex = layer;
        FFrameIndex = frame;
        if (layerMoved) Notify(TToolContextEventKind::Layer);
        if (frameMoved) Notify(TToolContextEventKind::Frame);
    }
    switch (AChange.Kind) {
    case TDocumentChangeKind::Layers:
    case TDocumentChangeKind::Frames:
    case TDocumentChangeKind::Pixels:
        // A structural or pixel change may have replaced the cel the open edit copied.
        DropStaleEdit();
        break;
    case TDocumentChangeKind::Palette: {
        const int32_t count = FDocument->Palette().Count();
        // Example: a palette shrunk to 5 entries pulls a primary of 7 down to 5.
        if (FPrimary > count) FPrimary = static_cast<uint8_t>(count);
        if (FSecondary > count) FSecondary = static_cast<uint8_t>(count);
        Notify(TToolContextEventKind::Colors);
        break;
    }
    case TDocumentChangeKind::Size:
        // The working copy must keep the cel's size, so a resize ends the edit.
        CancelEdit();
        CenterSymmetryAxes();
        break;
    case TDocumentChangeKind::Tileset:
        ValidateTerrain();
        break;
    case TDocumentChangeKind::FrameData:
        ValidateFrameData();
        break;
    case TDocumentChangeKind::Sheet:
        ValidateFrameData();
        OptionsChanged();
        break;
    case TDocumentChangeKind::NineSlice:
        OptionsChanged();
        break;
    default:
        break;
    }
    // Whatever changed (a layer, the kind, the tileset, the selection...) may take a refusal's
    // cause away.
    CheckRefusal();
}

// A structural change (layers or frames moved, deleted or relinked) can leave the open edit's
// indices naming another cel than the one it copied; committing would then patch the wrong
// layer or frame, so such an edit is dropped.
void TToolContext::DropStaleEdit()
{
    if (!FWorking) return;
    const bool same = FEditLayer >= 0 && FEditLayer < FDocument->LayerCount() && FEditFrame >= 0 &&
                      FEditFrame < FDocument->FrameCount() &&
                      FDocument->GetFrame(FEditFrame).CelPtr(FEditLayer) == FOriginal;
    if (!same) CancelEdit();
}

// ---- Edit transaction --------------------------------------------------------------------

bool TToolContext::BeginEdit()
{
    // Reentrant: an open edit is reported as begun, so callers may call this on every press or
    // move.
    if (FWorking) return true;
    if (!FDocument) return false;
    if (FLayerIndex < 0 || FLayerIndex >= FDocument->LayerCount() || FFrameIndex < 0 ||
        FFrameIndex >= FDocument->FrameCount())
        return false;
    const TSpriteLayer& layer = FDocument->GetLayer(FLayerIndex);
    // The checks run in this order, so a hidden reference layer reports the reference message.
    if (layer.IsReference()) {
        ShowRefusal(Translate("Livello di riferimento: scegli un altro livello per disegnare"));
        return false;
    }
    if (!layer.Visible()) {
        ShowRefusal(TranslateFmt("Il livello «%s» è nascosto: mostralo per disegnarci", layer.Name()));
        return false;
    }
    if (layer.Locked()) {
        ShowRefusal(TranslateFmt("Il livello «%s» è bloccato: sbloccalo per disegnarci", layer.Name()));
        return false;
    }
    // The cel is kept in FOriginal, so DropStaleEdit can tell whether it has since been replaced.
    FOriginal = FDocument->GetFrame(FFrameIndex).CelPtr(FLayerIndex);
    FWorking = TakeWorkingCopy();
    FEditLayer = FLayerIndex;
    FEditFrame = FFrameIndex;
    FDirty = {};
    FPending = {};
    FWrapCell = {};
    FClipToWrapCell = false;
    return true;
}

std::unique_ptr<TPixelBuffer> TToolContext::TakeWorkingCopy()
{
    // The spare is taken either way; when it cannot be reused, the assignment in the else branch
    // frees it.
    std::unique_ptr<TPixelBuffer> working = std::move(FSpare);
    TPixelBuffer& cel = *FOriginal;
    // The kept copy serves when it is of this very cel, of its size, and the cel's record of
    // changes reaches back to when the copy was kept.
    const bool reusable = working && FSpareOf.lock() == FOriginal && working->Width() == cel.Width() &&
                          working->Height() == cel.Height() && cel.TouchedSince() <= FSpareStamp;
    if (reusable) {
        // Only what the last edit wrote, plus what changed in the cel since the copy was kept, is
        // copied back from the cel; the rest of the copy already matches.
        TRect stale = FSpareStale;
        if (cel.Stamp() != FSpareStamp) stale = stale.Union(cel.Touched());
        stale = cel.ClipRect(stale);
        const TPixelBuffer& source = cel;
        for (int32_t y = stale.Top; y < stale.Bottom; ++y)
            std::memcpy(working->RowData(y) + stale.Left, source.RowData(y) + stale.Left,
                        static_cast<size_t>(stale.Width()));
    } else {
        working = cel.Clone();
    }
    FSpareOf.reset();
    // Both records start empty, so the working copy's touched area covers this edit alone when
    // CloseEdit keeps it as FSpareStale.
    cel.ResetTouched();
    working->ResetTouched();
    FEditStamp = cel.Stamp();
    return working;
}

bool TToolContext::BeginEdit(const TPoint& APress, bool AClipToWrapCell)
{
    // An edit already open keeps its first anchor; later presses do not move the wrap cell.
    if (FWorking) return true;
    if (!BeginEdit()) return false;
    AnchorWrapCell(APress, AClipToWrapCell);
    return true;
}

void TToolContext::AnchorWrapCell(const TPoint& APoint, bool AClipToWrapCell)
{
    if (!FWorking) return;
    FClipToWrapCell = AClipToWrapCell;
    FWrapCell = {};
    // FWrapCell stays empty unless tiles wrap and the press lands inside a sheet cell.
    if (!FDocument || !FWrapTiles) return;
    const TSheetLayout& sheet = FDocument->Sheet();
    int32_t column = -1;
    int32_t row = -1;
    if (sheet.IsSheet() && sheet.CellAt(APoint.X, APoint.Y, column, row)) FWrapCell = sheet.CellRect(column, row);
}

bool TToolContext::WrapPoint(int32_t& X, int32_t& Y)
{
    if (!FDocument) return true;
    const TSheetLayout& sheet = FDocument->Sheet();
    if (!sheet.IsSheet()) {
        if (FWrapCanvasX) X = WrapCoordinate(X, FDocument->Width());
        if (FWrapCanvasY) Y = WrapCoordinate(Y, FDocument->Height());
        return true;
    }
    if (!FWrapTiles) return true;
    // A region tool paints the press point's cell only; pressed in no cell, it paints nothing.
    if (FClipToWrapCell) return FWrapCell.Contains(X, Y);
    if (FWrapCell.IsEmpty()) {
        int32_t column = -1;
        int32_t row = -1;
        if (!sheet.CellAt(X, Y, column, row)) return false;
        FWrapCell = sheet.CellRect(column, row);
    }
    // Example: cell Left 16, width 16, X 35 maps to 16 + 3 = 19.
    X = FWrapCell.Left + WrapCoordinate(X - FWrapCell.Left, FWrapCell.Width());
    Y = FWrapCell.Top + WrapCoordinate(Y - FWrapCell.Top, FWrapCell.Height());
    return true;
}

int32_t TToolContext::SymmetryPoints(int32_t X, int32_t Y, std::array<TPoint, 4>& APoints) const
{
    // Example: FAxisX2 32 mirrors X 3 to 28 and X 16 to 15.
    const int32_t mx = FAxisX2 - X - 1;
    const int32_t my = FAxisY2 - Y - 1;
    APoints[0] = {X, Y};
    switch (FSymmetry) {
    case TSymmetryMode::None:
        return 1;
    case TSymmetryMode::Vertical:
        APoints[1] = {mx, Y};
        return 2;
    case TSymmetryMode::Horizontal:
        APoints[1] = {X, my};
        return 2;
    case TSymmetryMode::Both:
        APoints[1] = {mx, Y};
        APoints[2] = {X, my};
        APoints[3] = {mx, my};
        return 4;
    }
    // Reached only for a value outside the enum; it plots the point itself.
    return 1;
}

bool TToolContext::InWrapCell(int32_t X, int32_t Y) const
{
    // With tile wrapping on a sheet, pixels in no cell are dropped.
    if (!FDocument || !FWrapTiles) return true;
    const TSheetLayout& sheet = FDocument->Sheet();
    if (!sheet.IsSheet()) return true;
    int32_t column = -1;
    int32_t row = -1;
    return sheet.CellAt(X, Y, column, row);
}

void TToolContext::SetWorkingPixel(int32_t X, int32_t Y, uint8_t AIndex)
{
    // Unchanged pixels are skipped so FDirty and FPending do not grow; callers must pass in-bounds
    // coordinates, as Plot checks.
    if (std::as_const(*FWorking).Data()[static_cast<size_t>(Y) * FWorking->Width() + X] == AIndex) return;
    FWorking->SetPixel(X, Y, AIndex);
    IncludePixel(FDirty, X, Y);
    IncludePixel(FPending, X, Y);
}

void TToolContext::WriteWorkingBlock(const TPixelBuffer& ASource, const TRect& ARect)
{
    // Clipped to both buffers; per row only the span from the first to the last changed pixel
    // widens the dirty areas.
    const TRect area = FWorking->ClipRect(ARect).Intersect(ASource.Bounds());
    if (area.IsEmpty()) return;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* src = ASource.RowData(y);
        uint8_t* dst = FWorking->RowData(y);
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t x = area.Left; x < area.Right; ++x) {
            if (dst[x] == src[x]) continue;
            dst[x] = src[x];
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) {
            const TRect run{first, y, last + 1, y + 1};
            FDirty = FDirty.Union(run);
            FPending = FPending.Union(run);
        }
    }
}

void TToolContext::Plot(int32_t X, int32_t Y, uint8_t AIndex, bool AOnlyOpaque)
{
    if (!FWorking) return;
    int32_t x = X;
    int32_t y = Y;
    // Order: wrap first, then mirror, then per point the bounds, selection, wrap cell and
    // opaque-only tests.
    if (!WrapPoint(x, y)) return;
    std::array<TPoint, 4> points;
    const int32_t count = SymmetryPoints(x, y, points);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t px = points[i].X;
        const int32_t py = points[i].Y;
        if (!FWorking->InBounds(px, py)) continue;
        if (!FIgnoreSelection && !InSelection(px, py)) continue;
        if (!InWrapCell(px, py)) continue;
        // Opaque-only compares with the cel as it was at BeginEdit, not the working copy.
        if (AOnlyOpaque && FOriginal->GetPixel(px, py) == 0) continue;
        uint8_t index = AIndex;
        if (FIsoSwapFaces && px != x) {
            // A horizontally mirrored plot paints the opposite side face.
            const uint8_t left = GetFaceColor(TIsoPlane::Left);
            const uint8_t right = GetFaceColor(TIsoPlane::Right);
            if (index == left)
                index = right;
            else if (index == right)
                index = left;
        }
        SetWorkingPixel(px, py, index);
    }
}

void TToolContext::PlotSpan(int32_t AY, int32_t AX0, int32_t AX1, uint8_t AIndex)
{
    if (!FWorking || AX1 < AX0) return;
    const bool sheet = FDocument && FDocument->Sheet().IsSheet();
    // Symmetry or wrapping can move single pixels, so such spans go pixel by pixel through Plot;
    // otherwise the row is written directly.
    const bool mapped = FSymmetry != TSymmetryMode::None || (!sheet && (FWrapCanvasX || FWrapCanvasY)) ||
                        (sheet && FWrapTiles);
    if (mapped) {
        // The 64-bit counter cannot overflow when AX1 is the largest int32_t.
        for (int64_t x = AX0; x <= AX1; ++x) Plot(static_cast<int32_t>(x), AY, AIndex, false);
        return;
    }
    if (AY < 0 || AY >= FWorking->Height()) return;
    const int32_t x0 = std::max(AX0, 0);
    const int32_t x1 = std::min(AX1, FWorking->Width() - 1);
    if (x1 < x0) return;
    const uint8_t* mask = nullptr;
    if (!FIgnoreSelection && FDocument && !FDocument->Selection().IsEmpty())
        mask = FDocument->Selection().Mask().RowData(AY);
    uint8_t* row = FWorking->RowData(AY);
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t x = x0; x <= x1; ++x) {
        // A zero in the selection mask row leaves that pixel alone.
        if ((mask && mask[x] == 0) || row[x] == AIndex) continue;
        row[x] = AIndex;
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return;
    const TRect run{first, AY, last + 1, AY + 1};
    FDirty = FDirty.Union(run);
    FPending = FPending.Union(run);
}

void TToolContext::RestorePixel(int32_t X, int32_t Y)
{
    if (!FWorking) return;
    int32_t x = X;
    int32_t y = Y;
    if (!WrapPoint(x, y)) return;
    std::array<TPoint, 4> points;
    const int32_t count = SymmetryPoints(x, y, points);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t px = points[i].X;
        const int32_t py = points[i].Y;
        if (!FWorking->InBounds(px, py)) continue;
        FWorking->SetPixel(px, py, FOriginal->GetPixel(px, py));
        // Only FPending grows: the pixel needs redrawing, and FDirty still bounds every pixel that
        // may differ from the cel.
        IncludePixel(FPending, px, py);
    }
}

void TToolContext::RestoreArea(const TRect& AArea)
{
    if (!FWorking) return;
    const TRect area = FWorking->ClipRect(AArea);
    if (area.IsEmpty()) return;
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        std::memcpy(FWorking->RowData(y) + area.Left, std::as_const(*FOriginal).RowData(y) + area.Left,
                    static_cast<size_t>(area.Width()));
    // The restored area is redrawn; FDirty is left as it was, and ChangedRect drops the pixels
    // that now match.
    FPending = FPending.Union(area);
}

void TToolContext::RestoreDirty() { RestoreArea(FDirty); }

void TToolContext::ReplaceWorking(const TPixelBuffer& ABuffer)
{
    // A buffer of another size would break the working copy's promise to match the cel.
    if (!FWorking || ABuffer.Width() != FWorking->Width() || ABuffer.Height() != FWorking->Height()) return;
    FWorking->Assign(ABuffer);
    // The whole buffer may have changed, so FDirty is set to all of it rather than widened.
    FDirty = FWorking->Bounds();
    FPending = FPending.Union(FWorking->Bounds());
}

uint8_t TToolContext::OriginalPixel(int32_t X, int32_t Y) const
{
    // During an edit this reads the cel as copied at BeginEdit; otherwise the active cel, or 0
    // when the indices are out of range.
    if (FOriginal) return FOriginal->GetPixel(X, Y);
    if (!FDocument || FLayerIndex < 0 || FLayerIndex >= FDocument->LayerCount() || FFrameIndex < 0 ||
        FFrameIndex >= FDocument->FrameCount())
        return 0;
    return ActiveCel().GetPixel(X, Y);
}

void TToolContext::FlushPreview()
{
    if (FPending.IsEmpty()) return;
    const TRect area = FPending;
    // Cleared before notifying, so pixels plotted by a handler are gathered for the next flush.
    FPending = {};
    Notify(TToolContextEventKind::Preview, area);
}

TRect TToolContext::ChangedRect() const
{
    TRect result;
    if (!FWorking) return result;
    // FDirty may be wider than the real change; rows are rescanned against the cel so pixels set
    // back to their old value drop out.
    const TRect area = FWorking->ClipRect(FDirty);
    const TPixelBuffer& working = *FWorking;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* work = working.RowData(y);
        const uint8_t* orig = std::as_const(*FOriginal).RowData(y);
        int32_t first = area.Left;
        while (first < area.Right && work[first] == orig[first]) ++first;
        if (first == area.Right) continue;
        int32_t last = area.Right - 1;
        while (work[last] == orig[last]) --last;
        result = result.Union({first, y, last + 1, y + 1});
    }
    return result;
}

void TToolContext::CloseEdit()
{
    // The working copy is kept for the next edit of the same cel: it differs from the cel as
    // it was when the edit began only where the edit wrote, and the cel records its own
    // changes from then on (the commit's patch among them).
    if (FWorking && FOriginal) {
        // Without this, the next edit of the same cel would clone it again.
        FSpareStale = FWorking->Touched();
        FSpare = std::move(FWorking);
        FSpareOf = FOriginal;
        FSpareStamp = FEditStamp;
    }
    FWorking.reset();
    FOriginal.reset();
    FDirty = {};
    FPending = {};
}

void TToolContext::CommitEdit(const TText& ADescription, std::unique_ptr<ICommand> AExtra)
{
    if (!FWorking) return;
    // changed is the tight area for the patch; preview covers everything the views may have drawn.
    const TRect changed = ChangedRect();
    const TRect preview = FDirty.Union(FPending);
    // An edit that changed nothing and brings no extra command leaves no undo step.
    if (changed.IsEmpty() && !AExtra) {
        CancelEdit();
        return;
    }
    try {
        std::unique_ptr<ICommand> command;
        // The patch holds only the changed rectangle, with the old and the new pixels.
        if (!changed.IsEmpty())
            command = TCelPatchCommand::Create(*FDocument, FEditLayer, FEditFrame, TPoint{changed.Left, changed.Top},
                                               FOriginal->CopyRect(changed), FWorking->CopyRect(changed), ADescription);
        // The edit is closed before the history runs: the command's notifications must find
        // the views showing the document again.
        CloseEdit();
        if (command && AExtra) {
            // In the composite, the pixel patch comes before the extra command.
            auto composite = std::make_unique<TCompositeCommand>(ADescription);
            composite->Add(std::move(command));
            composite->Add(std::move(AExtra));
            command = std::move(composite);
        } else if (!command) {
            command = std::move(AExtra);
        }
        ExecuteCommand(std::move(command));
    } catch (...) {
        // The document did not take the change: the views must stop showing the stroke.
        CloseEdit();
        Notify(TToolContextEventKind::Preview, preview);
        Notify(TToolContextEventKind::EditEnded);
        throw;
    }
    // Views redraw the stroke's area, then hear that the edit ended and where the cel changed.
    Notify(TToolContextEventKind::Preview, preview);
    Notify(TToolContextEventKind::EditEnded, changed);
}

void TToolContext::CancelEdit()
{
    // Floating content is dropped even when no edit is open.
    const bool floated = IsFloating();
    ClearFloating();
    if (floated) SetPreviewSelection(nullptr);
    if (!FWorking) return;
    const TRect preview = FDirty.Union(FPending);
    CloseEdit();
    Notify(TToolContextEventKind::Preview, preview);
    Notify(TToolContextEventKind::EditEnded);
}

} // namespace qm
