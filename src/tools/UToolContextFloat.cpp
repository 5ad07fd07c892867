// Colours, symmetry, floating content, overlays and snapping of the tool context.

#include "tools/UToolContext.h"

#include <cstdlib>

#include "algorithms/UCompositor.h"
#include "algorithms/USnap.h"
#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USelection.h"
#include "model/USelectionCommand.h"
#include "model/USpriteDocument.h"

namespace qm {

// ---- Colours and sampling ------------------------------------------------------------------

void TToolContext::SetPrimaryIndex(uint8_t AValue)
{
    // Each setter here returns early on an unchanged value, so listeners get a Colors event only
    // when the stored colour really changes.
    if (AValue == FPrimary) return;
    FPrimary = AValue;
    Notify(TToolContextEventKind::Colors);
}

void TToolContext::SetSecondaryIndex(uint8_t AValue)
{
    if (AValue == FSecondary) return;
    FSecondary = AValue;
    Notify(TToolContextEventKind::Colors);
}

void TToolContext::SetNormalPrimary(int32_t AValue)
{
    if (AValue == FNormalPrimary) return;
    FNormalPrimary = AValue;
    Notify(TToolContextEventKind::Colors);
}

void TToolContext::SetNormalSecondary(int32_t AValue)
{
    if (AValue == FNormalSecondary) return;
    FNormalSecondary = AValue;
    Notify(TToolContextEventKind::Colors);
}

bool TToolContext::NormalsActive() const
{
    // The index is checked against LayerCount before GetLayer, so a current layer index left out
    // of range counts as not a normals layer instead of reaching the document's range check.
    return FDocument && FLayerIndex >= 0 && FLayerIndex < FDocument->LayerCount() &&
           FDocument->GetLayer(FLayerIndex).IsNormals();
}

uint8_t TToolContext::ColorFor(TPointerButton AButton) const
{
    // Normals keep an int32_t value, of which only the low byte is painted: 0x1234 paints 0x34.
    if (NormalsActive())
        return static_cast<uint8_t>((AButton == TPointerButton::Secondary ? FNormalSecondary : FNormalPrimary) & 0xFF);
    const uint8_t index = AButton == TPointerButton::Secondary ? FSecondary : FPrimary;
    // Without a document no palette bound applies and the stored index is returned as it is.
    if (FDocument && index > FDocument->Palette().Count()) return 0;
    return index;
}

void TToolContext::SetColor(TPointerButton AButton, uint8_t AIndex)
{
    const bool secondary = AButton == TPointerButton::Secondary;
    // The same button writes into the normal values on a normals layer and into the palette
    // indices elsewhere, so a colour picked on one kind of layer leaves the other kind's colours
    // as they were.
    if (NormalsActive()) {
        if (secondary)
            SetNormalSecondary(AIndex);
        else
            SetNormalPrimary(AIndex);
    } else if (secondary) {
        SetSecondaryIndex(AIndex);
    } else {
        SetPrimaryIndex(AIndex);
    }
}

uint8_t TToolContext::SamplePixel(int32_t X, int32_t Y, bool AComposite) const
{
    // These checks come before ActiveCel because ActiveCel throws on indices out of range, while
    // sampling must answer 0.
    if (!FDocument || FLayerIndex < 0 || FLayerIndex >= FDocument->LayerCount() || FFrameIndex < 0 ||
        FFrameIndex >= FDocument->FrameCount())
        return 0;
    const TPixelBuffer& cel = ActiveCel();
    if (!cel.InBounds(X, Y)) return 0;
    // A normals layer always samples its own cel, even when AComposite asks for the visible image.
    if (AComposite && !NormalsActive()) return SampleVisibleIndex(*FDocument, FFrameIndex, X, Y);
    return cel.GetPixel(X, Y);
}

bool TToolContext::RequireColorLayer()
{
    if (!NormalsActive()) return true;
    // The refusal stands while the current layer stays a normals layer; choosing a colour layer
    // makes the cause answer false and the status is withdrawn.
    ShowRefusal(Translate("Questo strumento usa la palette: non vale sul livello di normali"),
                [](const TToolContext& AContext) { return AContext.NormalsActive(); });
    return false;
}

// ---- Symmetry ------------------------------------------------------------------------------

void TToolContext::SetSymmetry(TSymmetryMode AValue)
{
    // Symmetry and both axes are drawn over the canvas, hence the Overlay event.
    if (AValue == FSymmetry) return;
    FSymmetry = AValue;
    Notify(TToolContextEventKind::Overlay);
}

void TToolContext::SetAxisX2(int32_t AValue)
{
    if (AValue == FAxisX2) return;
    FAxisX2 = AValue;
    Notify(TToolContextEventKind::Overlay);
}

void TToolContext::SetAxisY2(int32_t AValue)
{
    if (AValue == FAxisY2) return;
    FAxisY2 = AValue;
    Notify(TToolContextEventKind::Overlay);
}

void TToolContext::CenterSymmetryAxes()
{
    if (!FDocument) return;
    // Axes are in half pixels, so the width itself is the centre: for a width of 16 the axis is 16
    // and pixel x mirrors to 15 - x, pixel 0 onto 15. Unlike the setters, this notifies even when
    // the axes were already centred.
    FAxisX2 = FDocument->Width();
    FAxisY2 = FDocument->Height();
    Notify(TToolContextEventKind::Overlay);
}

// ---- Floating content ----------------------------------------------------------------------

bool TToolContext::BeginFloating(std::unique_ptr<TPixelBuffer> AContent, std::unique_ptr<TPixelBuffer> AMask,
                                 const TPoint& APos, const TSelection* ALift, bool ASelectResult,
                                 const TText& ADescription)
{
    // Refused buffers are freed when the arguments go out of scope.
    if (!AContent || !AMask || FFloat || !BeginEdit()) return false;
    // The buffers are taken only after BeginEdit succeeded, so a working copy exists for
    // RenderFloating below.
    FFloat = std::move(AContent);
    FFloatMask = std::move(AMask);
    FFloatPos = APos;
    FFloatSelects = ASelectResult;
    FFloatDescription = ADescription;
    if (ALift) {
        // The lift mask is clipped to the working copy, so a selection of another size only clears
        // the area both share; cleared pixels become index 0.
        const TRect area = FWorking->Bounds().Intersect(TRect{0, 0, ALift->Width(), ALift->Height()});
        for (int32_t y = area.Top; y < area.Bottom; ++y) {
            const uint8_t* lift = ALift->Mask().RowData(y);
            for (int32_t x = area.Left; x < area.Right; ++x)
                if (lift[x] != 0) SetWorkingPixel(x, y, 0);
        }
    }
    // The base is the working copy after the lift is cleared but before the float is drawn: each
    // render first restores its last footprint from it, so moving the float leaves no trail.
    FFloatBase = FWorking->Clone();
    // An empty shown rectangle means the first render has nothing to restore.
    FFloatShown = {};
    RenderFloating();
    return true;
}

bool TToolContext::BeginLift(bool ACopy, const TText& ADescription)
{
    if (!FDocument || FFloat) return false;
    if (FLayerIndex < 0 || FLayerIndex >= FDocument->LayerCount() || FFrameIndex < 0 ||
        FFrameIndex >= FDocument->FrameCount())
        return false;
    const TSelection& selection = FDocument->Selection();
    const bool hasSelection = !selection.IsEmpty();
    // Without a selection the whole document is lifted.
    const TRect source = hasSelection ? selection.Bounds() : FDocument->Bounds();
    const TPixelBuffer& cel = ActiveCel();
    auto content = TPixelBuffer::Create(source.Width(), source.Height());
    auto mask = TPixelBuffer::Create(source.Width(), source.Height());
    // Content and mask are laid out from the source's top-left corner; unselected pixels are
    // skipped, so in both buffers only selected positions are written and only those mask cells
    // are set to 1.
    for (int32_t y = source.Top; y < source.Bottom; ++y) {
        const uint8_t* celRow = cel.RowData(y);
        const uint8_t* selRow = hasSelection ? selection.Mask().RowData(y) : nullptr;
        uint8_t* contentRow = content->RowData(y - source.Top);
        uint8_t* maskRow = mask->RowData(y - source.Top);
        for (int32_t x = source.Left; x < source.Right; ++x) {
            if (selRow && selRow[x] == 0) continue;
            contentRow[x - source.Left] = celRow[x];
            maskRow[x - source.Left] = 1;
        }
    }
    std::unique_ptr<TSelection> lift;
    // A copy passes no lift, so the cel keeps its pixels; a move without a selection clears the
    // whole cel through a select-all.
    if (!ACopy) {
        if (hasSelection) {
            lift = selection.Clone();
        } else {
            lift = std::make_unique<TSelection>(FDocument->Width(), FDocument->Height());
            lift->SelectAll();
        }
    }
    // The float starts over its own origin, and its footprint is selected after the commit only
    // when it was lifted from a selection.
    return BeginFloating(std::move(content), std::move(mask), {source.Left, source.Top}, lift.get(), hasSelection,
                         ADescription);
}

void TToolContext::MoveFloatingTo(const TPoint& APos)
{
    // A move to the same position skips the redraw.
    if (!FFloat || APos == FFloatPos) return;
    FFloatPos = APos;
    RenderFloating();
}

void TToolContext::ReplaceFloating(std::unique_ptr<TPixelBuffer> AContent, std::unique_ptr<TPixelBuffer> AMask,
                                   const TPoint& APos)
{
    // Outside a float, or with a null buffer, nothing changes and the given buffers are freed on
    // return.
    if (!FFloat || !AContent || !AMask) return;
    FFloat = std::move(AContent);
    FFloatMask = std::move(AMask);
    FFloatPos = APos;
    RenderFloating();
}

void TToolContext::SetFloatingWrap(bool AX, bool AY)
{
    FFloatWrapX = AX;
    FFloatWrapY = AY;
    // ClearFloating resets these flags, so flags set before BeginFloating apply to the next float
    // and are gone after it ends.
    if (FFloat) RenderFloating();
}

TPoint TToolContext::WrapFloatPoint(int32_t X, int32_t Y) const
{
    if (FDocument) {
        // Example with a width of 16: X = -1 gives (16 + -1) % 16 = 15, X = 17 gives (16 + 1) % 16
        // = 1.
        if (FFloatWrapX && FDocument->Width() > 0) X = WrapCoordinate(X, FDocument->Width());
        if (FFloatWrapY && FDocument->Height() > 0) Y = WrapCoordinate(Y, FDocument->Height());
    }
    return {X, Y};
}

std::unique_ptr<TSelection> TToolContext::FloatSelection() const
{
    // Needs a document and a mask; the footprint follows the mask, wrapped like the drawn pixels,
    // not the content.
    auto selection = std::make_unique<TSelection>(FDocument->Width(), FDocument->Height());
    for (int32_t y = 0; y < FFloatMask->Height(); ++y) {
        const uint8_t* row = FFloatMask->RowData(y);
        for (int32_t x = 0; x < FFloatMask->Width(); ++x) {
            if (row[x] == 0) continue;
            const TPoint target = WrapFloatPoint(FFloatPos.X + x, FFloatPos.Y + y);
            selection->SetPixel(target.X, target.Y, true);
        }
    }
    return selection;
}

void TToolContext::RenderFloating()
{
    // Floating content outlives its edit only when CommitEdit was called directly; there is
    // nothing to draw into then.
    if (!FFloat || !FWorking) return;
    // The previous footprint is restored first, so only the current position shows the float.
    if (!FFloatShown.IsEmpty()) WriteWorkingBlock(*FFloatBase, FFloatShown);
    for (int32_t y = 0; y < FFloat->Height(); ++y) {
        const uint8_t* row = FFloat->RowData(y);
        for (int32_t x = 0; x < FFloat->Width(); ++x) {
            // The content's own 0 pixels are transparent, whatever the mask says.
            if (row[x] == 0) continue;
            const TPoint target = WrapFloatPoint(FFloatPos.X + x, FFloatPos.Y + y);
            if (FWorking->InBounds(target.X, target.Y)) SetWorkingPixel(target.X, target.Y, row[x]);
        }
    }
    // A wrapped float can fold anywhere on the cel, so the whole cel is remembered as its
    // footprint.
    FFloatShown = FFloatWrapX || FFloatWrapY
                      ? FWorking->Bounds()
                      : TRect::FromSize(FFloatPos.X, FFloatPos.Y, FFloat->Width(), FFloat->Height());
    // The preview follows the mask, so masked pixels whose content is 0 are still shown as
    // selected.
    SetPreviewSelection(FloatSelection());
    FlushPreview();
}

void TToolContext::CommitFloating(const TText& ADescription)
{
    if (!FFloat) return;
    const TText description = ADescription.IsEmpty() ? FFloatDescription : ADescription;
    std::unique_ptr<ICommand> selectionCommand;
    if (FDocument) {
        // Without FFloatSelects the selection after the commit is empty, so an existing selection
        // is cleared; a command is made only when the selection actually changes.
        auto after = FFloatSelects ? FloatSelection()
                                   : std::make_unique<TSelection>(FDocument->Width(), FDocument->Height());
        if (!after->SameAs(&FDocument->Selection()))
            selectionCommand = std::make_unique<TSelectionCommand>(*FDocument, FDocument->Selection().Clone(),
                                                                   std::move(after), description);
    }
    // The selection is built above, while the mask still exists; the float is then dropped so that
    // CommitEdit closes an edit with nothing floating, and its pixels are already in the working
    // copy.
    ClearFloating();
    SetPreviewSelection(nullptr);
    CommitEdit(description, std::move(selectionCommand));
}

void TToolContext::ClearFloating()
{
    // The working copy keeps the rendered pixels; only the floating state, its wrap flags and the
    // pivot go.
    FFloat.reset();
    FFloatMask.reset();
    FFloatBase.reset();
    FFloatShown = {};
    FFloatWrapX = false;
    FFloatWrapY = false;
    HidePivot();
}

// ---- Overlays ------------------------------------------------------------------------------

void TToolContext::SetPreviewSelection(std::unique_ptr<TSelection> ASelection)
{
    // Clearing an absent preview raises no event; any new selection always notifies.
    if (!ASelection && !FPreviewSelection) return;
    FPreviewSelection = std::move(ASelection);
    Notify(TToolContextEventKind::Overlay);
}

void TToolContext::SetOverlayLine(const TPoint& AA, const TPoint& AB)
{
    // Always notifies, even for an unchanged line.
    FOverlayLine = {true, AA, AB};
    Notify(TToolContextEventKind::Overlay);
}

void TToolContext::ClearOverlayLine()
{
    if (!FOverlayLine.Active) return;
    FOverlayLine.Active = false;
    Notify(TToolContextEventKind::Overlay);
}

void TToolContext::SetPivot(int32_t AX2, int32_t AY2)
{
    // Showing the pivot at the position it already has raises no event.
    if (FPivotShown && FPivotX2 == AX2 && FPivotY2 == AY2) return;
    FPivotShown = true;
    FPivotX2 = AX2;
    FPivotY2 = AY2;
    Notify(TToolContextEventKind::Overlay);
}

void TToolContext::HidePivot()
{
    if (!FPivotShown) return;
    FPivotShown = false;
    Notify(TToolContextEventKind::Overlay);
}

// ---- Snapping ------------------------------------------------------------------------------

TPoint TToolContext::SnapPoint(const TPoint& APoint) const
{
    // The iso level is passed along to the grid snap; a suspended snap returns the point
    // unchanged.
    if (!FDocument || FSnapSuspended) return APoint;
    return SnapToGrid(FDocument->Grids(), APoint, FIsoLevel);
}

int32_t TToolContext::SnapPixelToGuides(int32_t AValue, bool AVertical) const
{
    if (!FGuideSnap || !FDocument) return AValue;
    // The limit is one above the reach and compared with <, so a guide exactly at the snap
    // distance is still taken; a tie keeps the earlier guide.
    int64_t best = static_cast<int64_t>(FGuideSnapDistance) + 1;
    int32_t result = AValue;
    for (const TGuide& guide : FDocument->Grids().Guides) {
        if (guide.Vertical != AVertical) continue;
        const int64_t p = guide.Position;
        // A pixel before the guide touches it with its right (or bottom) edge.
        const bool before = AValue < p;
        // Example with a guide at 10: pixel 8 is before it, at distance 1, and snaps to 9; pixel
        // 12 is at distance 2 and snaps to 10.
        const int64_t distance = before ? p - AValue - 1 : AValue - p;
        if (distance < best) {
            best = distance;
            result = static_cast<int32_t>(before ? p - 1 : p);
        }
    }
    return result;
}

int32_t TToolContext::GuideSnapDelta(int32_t ALow, int32_t AHigh, bool AVertical) const
{
    if (!FGuideSnap || !FDocument) return 0;
    // Both edges of the span are tried against every guide and the smaller shift wins: span 5..20
    // with a guide at 22 shifts by +2 when the reach is at least 2.
    int64_t best = static_cast<int64_t>(FGuideSnapDistance) + 1;
    int64_t result = 0;
    for (const TGuide& guide : FDocument->Grids().Guides) {
        if (guide.Vertical != AVertical) continue;
        const int64_t p = guide.Position;
        if (std::llabs(p - ALow) < best) {
            best = std::llabs(p - ALow);
            result = p - ALow;
        }
        if (std::llabs(p - AHigh) < best) {
            best = std::llabs(p - AHigh);
            result = p - AHigh;
        }
    }
    return static_cast<int32_t>(result);
}

int32_t TToolContext::SnapHalfToGuides(int32_t AValue2, bool AVertical) const
{
    if (!FGuideSnap || !FDocument) return AValue2;
    // The reach is doubled into half pixels, plus 2 with a strict <, so it extends half a pixel
    // beyond the distance: with a distance of 3, value 13 (6.5 px) against a guide at 10 (20 half
    // pixels) differs by 7 < 8 and snaps to 20.
    int64_t best = 2 * static_cast<int64_t>(FGuideSnapDistance) + 2;
    int32_t result = AValue2;
    for (const TGuide& guide : FDocument->Grids().Guides) {
        if (guide.Vertical != AVertical) continue;
        const int64_t p2 = 2 * static_cast<int64_t>(guide.Position);
        if (std::llabs(p2 - AValue2) < best) {
            best = std::llabs(p2 - AValue2);
            result = static_cast<int32_t>(p2);
        }
    }
    return result;
}

} // namespace qm
