/*
 * Drives the isometric tools that draw by dragging between two plane cells. The press opens an
 * edit and fixes the plane. Each move restores the working copy, calls the tool's DrawShape again
 * and shows the size, and the release commits one step and records the drag's cell delta. Between
 * drags, UpdateHover previews the solids BuildSolids would give for a drag of that same delta
 * starting at the pointer's cell. The preview is either drawn in colour into an edit owned by the
 * hover (FHoverEdit) or shown as a selection outline (FHoverOutline). A press reuses a hover edit
 * as the drag's edit, and ClearHover and DropHoverOutline undo whichever preview is shown.
 */
#include "tools/UIsoDragTool.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Holds where any of the solids covers the pixel.
TPixelPredicate SilhouettePredicate(const TIsoGrid& AGrid, const std::vector<TIsoSolid>& ASolids)
{
    // The lambda copies the grid and the solids, so the predicate does not depend on the caller's
    // vector staying alive.
    return [AGrid, ASolids](int32_t X, int32_t Y) {
        TIsoVec normal;
        return SolidFaceAt(AGrid, ASolids, X, Y, normal) != TIsoFace::None;
    };
}

TRect SolidsBounds(const TIsoGrid& AGrid, const std::vector<TIsoSolid>& ASolids)
{
    TRect bounds;
    // An empty list returns the default-constructed TRect unchanged.
    for (const TIsoSolid& solid : ASolids) bounds = bounds.Union(SolidBounds(AGrid, solid));
    return bounds;
}

} // namespace

TCellSpan TCellSpan::Between(const TPoint& AStart, const TPoint& AEnd)
{
    // Example: start (5,2) and end (3,4) give U0=3, V0=2, U1=6, V1=5. Both corner cells fall
    // inside the half-open span.
    return {static_cast<double>(std::min(AStart.X, AEnd.X)), static_cast<double>(std::min(AStart.Y, AEnd.Y)),
            static_cast<double>(std::max(AStart.X, AEnd.X) + 1), static_cast<double>(std::max(AStart.Y, AEnd.Y) + 1)};
}

TIsoDragTool::TIsoDragTool(TToolContext& AContext, std::string AId, std::string AName)
    : TIsoToolBase(AContext, std::move(AId), std::move(AName))
{
}

TIsoPlane TIsoDragTool::DragPlane() const { return FContext.IsoPlane(); }

// The default returns no solids, so a tool that does not override it never shows a hover preview.
std::vector<TIsoSolid> TIsoDragTool::BuildSolids(const TPoint&, const TPoint&) const { return {}; }

// With the default DragPlane this is always true. It can be false only in a tool whose DragPlane
// override differs from the context's plane.
bool TIsoDragTool::GetUsesIsoPlane() const { return DragPlane() == FContext.IsoPlane(); }

uint8_t TIsoDragTool::ButtonColor() const { return FContext.ColorFor(FButton); }

uint8_t TIsoDragTool::OtherColor() const
{
    // Any button other than Secondary is paired with Secondary; Secondary is paired with Primary.
    return FContext.ColorFor(FButton == TPointerButton::Secondary ? TPointerButton::Primary : TPointerButton::Secondary);
}

void TIsoDragTool::DrawSolids(const std::vector<TIsoSolid>& ASolids, bool AOutline)
{
    const TIsoGrid grid = IsoGrid();
    const std::array<uint8_t, 4> colors = FaceColors();
    RasterSolids(grid, ASolids, [this, &colors](int32_t X, int32_t Y, TIsoFace AFace, const TIsoVec&) {
        // Each face value indexes the four FaceColors entries directly; the write ignores opacity.
        FContext.Plot(X, Y, colors[static_cast<size_t>(AFace)], false);
    });
    if (!AOutline) return;
    // The border uses the secondary colour whatever button started the drag, and it is limited to
    // the union of the solids' bounds.
    PlotRegion(SolidsBounds(grid, ASolids), SilhouettePredicate(grid, ASolids), true,
               FContext.ColorFor(TPointerButton::Secondary));
}

void TIsoDragTool::PointerDown(const TToolPointer& P)
{
    // Removes the outline preview so it does not stay on screen during the drag.
    DropHoverOutline();
    // A hover edit becomes the drag's edit: restored, it is the untouched cel again.
    const bool hoverEdit = FHoverEdit && FContext.IsEditing();
    FHoverEdit = false;
    if (hoverEdit) FContext.RestoreDirty();
    if (!RequireIso() || !FContext.BeginEdit()) {
        // The hover edit was already restored. If the drag cannot start, that edit is cancelled so
        // no edit is left open.
        if (hoverEdit) FContext.CancelEdit();
        return;
    }
    // The hover's edit continues: its wrap cell is the press point's from now on.
    FContext.AnchorWrapCell(P.Point(), false);
    FixPlane(P, DragPlane());
    // FStart is taken after FixPlane so it is measured on the plane this drag keeps.
    FStart = PlaneCell(P);
    FButton = P.Button;
    FLast = P;
    FDown = true;
    Redraw();
}

void TIsoDragTool::PointerMove(const TToolPointer& P)
{
    if (!FDown) return;
    FLast = P;
    Redraw();
}

void TIsoDragTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    FLast = P;
    Redraw();
    FDown = false;
    const TPoint end = PlaneCell(P);
    // Example: start (2,3) and end (5,3) give FDelta (3,0). The next hover previews a 4 × 1 drag
    // from the pointer's cell.
    FDelta = {end.X - FStart.X, end.Y - FStart.Y};
    FContext.CommitEdit(GetName());
    // The hover preview resumes at once, with the delta just recorded.
    UpdateHover(P);
}

void TIsoDragTool::PointerHover(const TToolPointer& P) { UpdateHover(P); }

void TIsoDragTool::PointerLeave()
{
    // During a drag, leaving the canvas keeps the drag's drawing; only hover previews are cleared.
    if (!FDown) ClearHover();
}

bool TIsoDragTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (!FDown) return false;
    if (AKey == ToolKeys::Escape) {
        Cancel();
        return true;
    }
    if (FHeight == nullptr || (AKey != ToolKeys::Up && AKey != ToolKeys::Down)) return false;
    FHeight->SetValue(FHeight->Value() + (AKey == ToolKeys::Up ? 1 : -1));
    // The shape is redrawn right away with the new height, without waiting for a move.
    Redraw();
    return true;
}

void TIsoDragTool::Cancel()
{
    FDown = false;
    FHoverEdit = false;
    DropHoverOutline();
    FContext.CancelEdit();
    TIsoToolBase::Cancel();
}

void TIsoDragTool::Redraw()
{
    // Every redraw starts from the untouched cel, so shapes from earlier moves of the drag
    // disappear.
    FContext.RestoreDirty();
    const TPoint cell = PlaneCell(FLast);
    DrawShape(FStart, cell, FLast.Modifiers);
    FContext.FlushPreview();

    std::string status =
        TranslateFmt("%d × %d celle", std::abs(cell.X - FStart.X) + 1, std::abs(cell.Y - FStart.Y) + 1);
    if (FHeight != nullptr) status += TranslateFmt(" · altezza %d", FHeight->Value());
    FContext.ShowStatus(status);
}

bool TIsoDragTool::LayerDrawable() const
{
    const TSpriteDocument* document = FContext.Document();
    if (document == nullptr) return false;
    const int32_t index = FContext.LayerIndex();
    if (index < 0 || index >= document->LayerCount()) return false;
    const TSpriteLayer& layer = document->GetLayer(index);
    return layer.Kind() == TLayerKind::Normal && layer.Visible() && !layer.Locked();
}

void TIsoDragTool::UpdateHover(const TToolPointer& P)
{
    const TSpriteDocument* document = FContext.Document();
    // If any condition fails, the preview is removed. LayerDrawable returns false without a
    // document, so document is non-null by the time the bounds are tested.
    if (FDown || FContext.IsoSolidPreview() == TIsoSolidPreview::None || !FContext.IsoActive() || !LayerDrawable() ||
        P.X < 0 || P.Y < 0 || P.X >= document->Width() || P.Y >= document->Height()) {
        ClearHover();
        return;
    }
    FixPlane(P, DragPlane());
    const TPoint cell = PlaneCell(P);
    // The preview uses the size of the last completed drag, anchored at the cell under the
    // pointer.
    const TPoint end{cell.X + FDelta.X, cell.Y + FDelta.Y};
    const std::vector<TIsoSolid> solids = BuildSolids(cell, end);
    if (solids.empty()) {
        ClearHover();
        return;
    }

    if (FContext.IsoSolidPreview() == TIsoSolidPreview::Colors) {
        DropHoverOutline();
        // The context drops edits by itself (another layer or frame, a resize).
        if (FHoverEdit && !FContext.IsEditing()) FHoverEdit = false;
        if (!FHoverEdit) {
            // Only an edit of our own is drawn into: one that is open already belongs to
            // someone else.
            if (FContext.IsEditing() || !FContext.BeginEdit()) return;
            FHoverEdit = true;
        }
        // Restores before drawing so the preview at the previous pointer position disappears.
        FContext.RestoreDirty();
        DrawShape(cell, end, P.Modifiers);
        FContext.FlushPreview();
        return;
    }

    if (FHoverEdit) {
        // In outline mode any colour preview edit is cancelled first, so the cel shows no hover
        // pixels.
        FHoverEdit = false;
        FContext.CancelEdit();
    }
    // The silhouette of the solids, shown as a selection outline.
    const TIsoGrid grid = IsoGrid();
    // Clipping to the document keeps every SetPixel below inside the selection's size.
    const TRect area = SolidsBounds(grid, solids).Intersect(document->Bounds());
    const TPixelPredicate covered = SilhouettePredicate(grid, solids);
    auto outline = TSelection::Create(document->Width(), document->Height());
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x)
            if (covered(x, y)) outline->SetPixel(x, y, true);
    FContext.SetPreviewSelection(std::move(outline));
    FHoverOutline = true;
}

void TIsoDragTool::ClearHover()
{
    if (FHoverEdit) {
        FHoverEdit = false;
        // Cancels only if the edit is still open, since the context may already have dropped it.
        if (FContext.IsEditing()) FContext.CancelEdit();
    }
    DropHoverOutline();
}

void TIsoDragTool::DropHoverOutline()
{
    if (!FHoverOutline) return;
    FHoverOutline = false;
    FContext.SetPreviewSelection(nullptr);
}

} // namespace qm
