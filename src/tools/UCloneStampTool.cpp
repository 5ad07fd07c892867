/*
 * Keeps a brush buffer captured from the selection (Capture) or handed in (SetBrush), tagged as
 * colour or normals data. Hover restores the dirty area and stamps the brush centred on the
 * pointer into an open edit as a preview. A press starts a stroke there, moves stamp copies only
 * on a grid of brush-sized steps from that origin, and release commits and resumes the hover
 * preview. EnsureEdit refuses a brush whose kind differs from the active layer, and StampAt
 * bypasses selection clipping and skips index 0.
 */
#include "tools/UCloneStampTool.h"

#include "algorithms/UIndexScan.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Sets the context's selection bypass for the lifetime of one stamp, cleared again even
// when a plot throws.
class TIgnoreSelectionScope {
public:
    // Guard object: the bypass is set on construction and cleared on destruction.
    explicit TIgnoreSelectionScope(TToolContext& AContext) : FContext(AContext) { FContext.SetIgnoreSelection(true); }
    ~TIgnoreSelectionScope() { FContext.SetIgnoreSelection(false); }
    TIgnoreSelectionScope(const TIgnoreSelectionScope&) = delete;
    TIgnoreSelectionScope& operator=(const TIgnoreSelectionScope&) = delete;

private:
    TToolContext& FContext;
};

const char* const kNoBrushText = TrNoop("Timbro: seleziona una parte, poi scegli di nuovo il timbro");

} // namespace

TCloneStampTool::TCloneStampTool(TToolContext& AContext) : TToolBase(AContext, "clone-stamp", TrNoop("Timbro")) {}

TCloneStampTool::~TCloneStampTool() = default;

std::vector<TToolKeyHint> TCloneStampTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Ctrl+clic sul pulsante"), TrNoop("da tutti i livelli visibili"))};
}

bool TCloneStampTool::Capture(bool AAllLayers)
{
    TSpriteDocument* document = FContext.Document();
    if (document == nullptr) return false;
    const TSelection& selection = document->Selection();
    if (selection.IsEmpty()) {
        // An empty selection keeps any previous brush; the hint shows only when there is none yet.
        if (!FBrush) FContext.ShowStatus(Translate(kNoBrushText));
        return false;
    }
    const TRect bounds = selection.Bounds();
    auto brush = TPixelBuffer::Create(bounds.Width(), bounds.Height());
    // With all layers, the index the visible image shows: the top-most visible colour layer
    // that is not transparent there.
    std::unique_ptr<TPixelBuffer> composed;
    if (AAllLayers) composed = VisibleIndexBuffer(*document, FContext.FrameIndex());
    const TPixelBuffer& source = composed ? *composed : FContext.ActiveCel();
    for (int32_t y = bounds.Top; y < bounds.Bottom; ++y) {
        uint8_t* target = brush->RowData(y - bounds.Top);
        const uint8_t* from = source.RowData(y);
        // Only selected pixels are copied, so a non-rectangular selection becomes a shaped brush.
        for (int32_t x = bounds.Left; x < bounds.Right; ++x)
            if (selection.Contains(x, y)) target[x - bounds.Left] = from[x];
    }
    FBrush = std::move(brush);
    // A brush from all layers counts as colour; one from the layer takes the active layer's kind.
    FBrushNormals = !AAllLayers && FContext.NormalsActive();
    if (AAllLayers)
        FContext.ShowStatus(
            TranslateFmt("Timbro: %d × %d pixel da tutti i livelli visibili", bounds.Width(), bounds.Height()));
    else
        FContext.ShowStatus(TranslateFmt("Timbro: %d × %d pixel dal livello attivo (Ctrl+clic sul timbro: tutti i livelli)",
                                         bounds.Width(), bounds.Height()));
    return true;
}

void TCloneStampTool::SetBrush(std::unique_ptr<TPixelBuffer> ABrush, const std::string& AName)
{
    // Cancels the open hover edit and any stroke, which used the old brush.
    Cancel();
    FBrush = std::move(ABrush);
    FBrushNormals = false;
    if (FBrush)
        FContext.ShowStatus(TranslateFmt("Timbro \"%s\": %d × %d pixel", AName, FBrush->Width(), FBrush->Height()));
}

TPoint TCloneStampTool::BrushOrigin(const TToolPointer& P) const
{
    // Centred with integer halves, e.g. a 5 x 4 brush at (10, 10) starts at (8, 8).
    return {P.X - FBrush->Width() / 2, P.Y - FBrush->Height() / 2};
}

bool TCloneStampTool::CanPreview() const
{
    const TSpriteDocument* document = FContext.Document();
    if (document == nullptr || !FBrush) return false;
    const int32_t layer = FContext.LayerIndex();
    if (layer < 0 || layer >= document->LayerCount()) return false;
    // Previews only on an editable layer of the brush's kind.
    return FContext.CanEditLayer(layer) && document->GetLayer(layer).IsNormals() == FBrushNormals;
}

bool TCloneStampTool::EnsureEdit(bool AForPreview)
{
    // An edit already open, such as the hover preview, is reused.
    if (FContext.IsEditing()) return true;
    if (AForPreview && !CanPreview()) return false;
    // The predicate tells when the refusal still applies: the brush and active layer kinds differ.
    if (FBrush && FContext.Document() != nullptr && FContext.NormalsActive() != FBrushNormals) {
        FContext.ShowRefusal(Translate("Timbro: il pennello e il livello attivo sono di tipo diverso (colori o normali)"),
                             [normals = FBrushNormals](const TToolContext& AContext) {
                                 return AContext.Document() && AContext.NormalsActive() != normals;
                             });
        return false;
    }
    return FContext.BeginEdit();
}

void TCloneStampTool::StampAt(const TPoint& AOrigin)
{
    const TIgnoreSelectionScope bypass(FContext);
    for (int32_t y = 0; y < FBrush->Height(); ++y) {
        const uint8_t* row = FBrush->RowData(y);
        for (int32_t x = 0; x < FBrush->Width(); ++x)
            if (row[x] != 0) FContext.Plot(AOrigin.X + x, AOrigin.Y + y, row[x], false);
    }
}

void TCloneStampTool::UpdateHover(const TToolPointer& P)
{
    if (!FBrush || FStroking || !EnsureEdit(true)) return;
    // Removes the previous hover stamp before drawing the new one.
    FContext.RestoreDirty();
    // The stamp is a region: with tile wrap it stays inside the cell under the pointer.
    FContext.AnchorWrapCell(P.Point(), true);
    StampAt(BrushOrigin(P));
    FContext.FlushPreview();
}

void TCloneStampTool::PointerHover(const TToolPointer& P) { UpdateHover(P); }

void TCloneStampTool::PointerDown(const TToolPointer& P)
{
    if (!FBrush) {
        FContext.ShowStatus(Translate(kNoBrushText));
        return;
    }
    if (!EnsureEdit(false)) return;
    // Clears the hover preview so the stroke starts clean within the same edit.
    FContext.RestoreDirty();
    FContext.AnchorWrapCell(P.Point(), true);
    FStroking = true;
    FOrigin = BrushOrigin(P);
    FLastCell = {0, 0};
    StampAt(FOrigin);
    FContext.FlushPreview();
}

void TCloneStampTool::PointerMove(const TToolPointer& P)
{
    if (!FStroking) return;
    const TPoint origin = BrushOrigin(P);
    const int32_t width = FBrush->Width();
    const int32_t height = FBrush->Height();
    // The nearest grid cell, halves rounded up.
    const TPoint cell{FloorInt(static_cast<double>(origin.X - FOrigin.X) / width + 0.5),
                      FloorInt(static_cast<double>(origin.Y - FOrigin.Y) / height + 0.5)};
    // Stamps only when the pointer enters a different grid cell.
    if (cell == FLastCell) return;
    FLastCell = cell;
    StampAt({FOrigin.X + cell.X * width, FOrigin.Y + cell.Y * height});
    FContext.FlushPreview();
}

void TCloneStampTool::PointerUp(const TToolPointer& P)
{
    if (!FStroking) return;
    FStroking = false;
    FContext.CommitEdit(Translate("Timbro"));
    // After the commit, hover opens a fresh preview edit at the release point.
    UpdateHover(P);
}

void TCloneStampTool::Cancel()
{
    FStroking = false;
    // Also discards an open hover preview edit.
    if (FContext.IsEditing()) FContext.CancelEdit();
}

} // namespace qm
