/*
 * Edits on the document's selection and on one cel of a layer, each recorded in FHistory as a
 * command. Selection changes go through ApplySelection as a TSelectionCommand. Pixel edits check
 * the layer, build an edited clone of the cel and record only the difference through
 * TCelPatchCommand::FromDiff, executing it only when a patch comes back. The working area is the
 * selection's bounds, or the whole canvas when nothing is selected. Transform also moves the
 * selection with its content, both in one composite step.
 */
#include "operations/UEditOps.h"
#include "operations/UResize.h"

#include <algorithm>

#include "algorithms/UNormalMap.h"
#include "algorithms/UPixelScale.h"
#include "algorithms/UPixelTransforms.h"
#include "model/UCelPatchCommand.h"
#include "model/UCompositeCommand.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USelectionCommand.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Scale has no turn or flip, so it yields an unchanged copy.
std::unique_ptr<TPixelBuffer> TurnOrFlip(const TPixelBuffer& ABuffer, TTransformKind AKind)
{
    switch (AKind) {
    case TTransformKind::FlipHorizontal: return FlipBufferHorizontal(ABuffer);
    case TTransformKind::FlipVertical: return FlipBufferVertical(ABuffer);
    case TTransformKind::RotateClockwise: return RotateBuffer90(ABuffer, true);
    case TTransformKind::RotateCounterClockwise: return RotateBuffer90(ABuffer, false);
    case TTransformKind::Rotate180: return RotateBuffer180(ABuffer);
    case TTransformKind::Scale: break;
    }
    return ABuffer.Clone();
}

// On a normals layer the pixel values themselves are rewritten with the same turn or mirror: 1 for
// a quarter turn clockwise, -1 for counter-clockwise and 2 for a half turn.
void RewriteNormals(TPixelBuffer& ABuffer, TTransformKind AKind)
{
    switch (AKind) {
    case TTransformKind::FlipHorizontal: MirrorNormalIndices(ABuffer, true); break;
    case TTransformKind::FlipVertical: MirrorNormalIndices(ABuffer, false); break;
    case TTransformKind::RotateClockwise: RotateNormalIndices(ABuffer, 1); break;
    case TTransformKind::RotateCounterClockwise: RotateNormalIndices(ABuffer, -1); break;
    case TTransformKind::Rotate180: RotateNormalIndices(ABuffer, 2); break;
    case TTransformKind::Scale: break;
    }
}

std::string TransformDescription(TTransformKind AKind, int32_t AFactor, int32_t ADen)
{
    switch (AKind) {
    case TTransformKind::FlipHorizontal: return Translate("Ribalta orizzontalmente");
    case TTransformKind::FlipVertical: return Translate("Ribalta verticalmente");
    case TTransformKind::RotateClockwise: return Translate("Ruota di 90° in senso orario");
    case TTransformKind::RotateCounterClockwise: return Translate("Ruota di 90° in senso antiorario");
    case TTransformKind::Rotate180: return Translate("Ruota di 180°");
    case TTransformKind::Scale: break;
    }
    // Whole factors read as ×2; fractions keep their denominator, as in 3/2.
    return ADen == 1 ? TranslateFmt("Scala ×%d", AFactor) : TranslateFmt("Scala %d/%d", AFactor, ADen);
}

// Half of AValue rounded towards minus infinity.
int32_t FloorHalf(int32_t AValue) { return AValue >= 0 ? AValue / 2 : -((1 - AValue) / 2); }

// The scaled side: at least 1, computed without overflow; too large a side is refused by the
// pixel buffer's own size check.
int32_t ScaledSide(int32_t ASide, int32_t AFactor, int32_t ADen)
{
    // The division truncates: side 5 at 3/2 gives 7, and side 1 at 1/3 gives 0, which is raised to
    // 1. The upper clamp keeps an oversized side above the limit instead of letting it wrap in
    // int32.
    const int64_t side = static_cast<int64_t>(ASide) * AFactor / ADen;
    return static_cast<int32_t>(std::clamp<int64_t>(side, 1, TPixelBuffer::kMaxSide + 1));
}

} // namespace

TRect TEditOps::WorkingRect() const
{
    const TSelection& selection = FDocument.Selection();
    return selection.IsEmpty() ? FDocument.Bounds() : selection.Bounds();
}

void TEditOps::CheckEditable(int32_t ALayer) const
{
    const TSpriteLayer& layer = FDocument.GetLayer(ALayer);
    // Refusals come in this order: reference layer, then hidden, then locked.
    if (layer.IsReference()) throw ESpriteError(Translate("Livello di riferimento: scegli un altro livello per disegnare"));
    if (!layer.Visible())
        throw ESpriteError(TranslateFmt("Il livello «%s» è nascosto: mostralo per modificarlo", layer.Name()));
    if (layer.Locked())
        throw ESpriteError(TranslateFmt("Il livello «%s» è bloccato: sbloccalo per modificarlo", layer.Name()));
}

void TEditOps::ApplySelection(std::unique_ptr<TSelection> ASelection, const TText& ADescription)
{
    // An unchanged selection adds no history step.
    if (ASelection->SameAs(&FDocument.Selection())) return;
    FHistory.Execute(std::make_unique<TSelectionCommand>(FDocument, FDocument.Selection().Clone(),
                                                         std::move(ASelection), ADescription));
}

void TEditOps::SelectAll()
{
    auto selection = TSelection::Create(FDocument.Width(), FDocument.Height());
    selection->SelectAll();
    ApplySelection(std::move(selection), Translate("Seleziona tutto"));
}

void TEditOps::SelectRect(const TRect& ARect, const TText& ADescription)
{
    auto selection = TSelection::Create(FDocument.Width(), FDocument.Height());
    selection->SelectRect(ARect);
    ApplySelection(std::move(selection), ADescription);
}

void TEditOps::Deselect()
{
    ApplySelection(TSelection::Create(FDocument.Width(), FDocument.Height()), Translate("Deseleziona"));
}

// Inverting starts from a clone, so the document's own selection changes only through the command.
void TEditOps::InvertSelection()
{
    auto selection = FDocument.Selection().Clone();
    selection->Invert();
    ApplySelection(std::move(selection), Translate("Inverti la selezione"));
}

// Copies the working area's selected pixels into a buffer of that size, with AOrigin set to its
// top-left corner. It answers null when every copied pixel is 0, with AOrigin still set.
std::unique_ptr<TPixelBuffer> TEditOps::CopyContent(int32_t ALayer, int32_t AFrame, TPoint& AOrigin) const
{
    const TRect area = WorkingRect();
    AOrigin = {area.Left, area.Top};
    const TSelection& selection = FDocument.Selection();
    const bool all = selection.IsEmpty();
    const TPixelBuffer& cel = FDocument.Cel(ALayer, AFrame);
    auto content = TPixelBuffer::Create(area.Width(), area.Height());
    bool any = false;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* source = cel.RowData(y);
        const uint8_t* mask = selection.Mask().RowData(y);
        uint8_t* target = content->RowData(y - area.Top);
        for (int32_t x = area.Left; x < area.Right; ++x)
            if (all || mask[x] != 0) {
                target[x - area.Left] = source[x];
                any = any || source[x] != 0;
            }
    }
    if (!any) return nullptr;
    return content;
}

void TEditOps::ClearContent(int32_t ALayerIndex, int32_t AFrameIndex, const std::string& ADescription)
{
    CheckEditable(ALayerIndex);
    const TPixelBuffer& cel = FDocument.Cel(ALayerIndex, AFrameIndex);
    auto after = cel.Clone();
    const TSelection& selection = FDocument.Selection();
    // Without a selection the whole cel is cleared; otherwise every selected pixel is set to 0.
    if (selection.IsEmpty())
        after->Clear(0);
    else
        for (int32_t y = 0; y < after->Height(); ++y) {
            const uint8_t* mask = selection.Mask().RowData(y);
            uint8_t* row = after->RowData(y);
            for (int32_t x = 0; x < after->Width(); ++x)
                if (mask[x] != 0) row[x] = 0;
        }
    auto patch = TCelPatchCommand::FromDiff(FDocument, ALayerIndex, AFrameIndex, cel, *after, Translate(ADescription));
    // A null patch records no step.
    if (patch) FHistory.Execute(std::move(patch));
}

void TEditOps::Transform(int32_t ALayer, int32_t AFrame, TTransformKind AKind, int32_t AFactor, int32_t ADen,
                         TScaleMethod AMethod)
{
    CheckEditable(ALayer);
    // Factors below 1 are refused before anything is read; turns and flips ignore the factors.
    if (AKind == TTransformKind::Scale && (AFactor < 1 || ADen < 1))
        throw ESpriteError(TranslateFmt("Fattore di scala non valido: %d/%d", AFactor, ADen));
    const TRect area = WorkingRect();
    const TSelection& selection = FDocument.Selection();
    const bool hasSelection = !selection.IsEmpty();
    // The description is computed once and shared by the patch, the selection command and the
    // composite.
    const std::string description = TransformDescription(AKind, AFactor, ADen);
    const bool normals = FDocument.GetLayer(ALayer).IsNormals();
    const TPixelBuffer& cel = FDocument.Cel(ALayer, AFrame);

    // The mask marks every position taken, 0-valued pixels included, so those move and are cleared
    // like the rest.
    auto content = TPixelBuffer::Create(area.Width(), area.Height());
    auto mask = TPixelBuffer::Create(area.Width(), area.Height());
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* source = cel.RowData(y);
        const uint8_t* selected = selection.Mask().RowData(y);
        uint8_t* contentRow = content->RowData(y - area.Top);
        uint8_t* maskRow = mask->RowData(y - area.Top);
        for (int32_t x = area.Left; x < area.Right; ++x)
            if (!hasSelection || selected[x] != 0) {
                contentRow[x - area.Left] = source[x];
                maskRow[x - area.Left] = 1;
            }
    }

    std::unique_ptr<TPixelBuffer> newContent;
    std::unique_ptr<TPixelBuffer> newMask;
    if (AKind == TTransformKind::Scale) {
        // Scaling passes the palette's luminance table, or an empty one on a normals layer.
        const TLightnessTable table = normals ? TLightnessTable{} : PaletteLuminanceTable(FDocument);
        newContent = ScalePixelArt(*content, ScaledSide(area.Width(), AFactor, ADen),
                                   ScaledSide(area.Height(), AFactor, ADen), AMethod, table, false);
        // The mask is scaled by nearest neighbour and then widened to every non-zero scaled pixel.
        // This way a pixel that the scaling method places outside the nearest-neighbour shape is
        // still written.
        newMask = ScaleNearest(*mask, newContent->Width(), newContent->Height());
        for (size_t i = 0; i < newMask->ByteSize(); ++i)
            if (newContent->Data()[i] != 0) newMask->Data()[i] = 1;
    } else {
        newContent = TurnOrFlip(*content, AKind);
        if (normals) RewriteNormals(*newContent, AKind);
        newMask = TurnOrFlip(*mask, AKind);
    }
    const int32_t newWidth = newContent->Width();
    const int32_t newHeight = newContent->Height();
    // Scaling keeps the top-left corner, while turns and flips keep the centre, rounding down. A 4
    // by 3 area turned to 3 by 4 gets left + FloorHalf(1) = left and top + FloorHalf(-1) = top -
    // 1.
    const int32_t left = AKind == TTransformKind::Scale ? area.Left : area.Left + FloorHalf(area.Width() - newWidth);
    const int32_t top = AKind == TTransformKind::Scale ? area.Top : area.Top + FloorHalf(area.Height() - newHeight);

    // The old positions are cleared before the new ones are written, so the transformed pixels win
    // wherever the two overlap.
    auto after = cel.Clone();
    for (int32_t y = 0; y < area.Height(); ++y) {
        const uint8_t* maskRow = mask->RowData(y);
        uint8_t* row = after->RowData(area.Top + y);
        for (int32_t x = 0; x < area.Width(); ++x)
            if (maskRow[x] != 0) row[area.Left + x] = 0;
    }
    for (int32_t y = 0; y < newHeight; ++y) {
        const uint8_t* maskRow = newMask->RowData(y);
        const uint8_t* contentRow = newContent->RowData(y);
        for (int32_t x = 0; x < newWidth; ++x)
            if (maskRow[x] != 0) after->SetPixel(left + x, top + y, contentRow[x]);
    }

    // The cel patch and the selection move form one step, which is executed only when at least one
    // of them exists.
    auto composite = std::make_unique<TCompositeCommand>(description);
    if (auto patch = TCelPatchCommand::FromDiff(FDocument, ALayer, AFrame, cel, *after, description))
        composite->Add(std::move(patch));
    if (hasSelection) {
        // The new selection is the transformed mask placed where the content went, so it follows a
        // turned or scaled piece.
        auto placed = TPixelBuffer::Create(FDocument.Width(), FDocument.Height());
        for (int32_t y = 0; y < newHeight; ++y) {
            const uint8_t* maskRow = newMask->RowData(y);
            for (int32_t x = 0; x < newWidth; ++x)
                if (maskRow[x] != 0) placed->SetPixel(left + x, top + y, 1);
        }
        auto moved = TSelection::Create(FDocument.Width(), FDocument.Height());
        moved->ReplaceMask(std::move(placed));
        if (!moved->SameAs(&selection))
            composite->Add(std::make_unique<TSelectionCommand>(FDocument, selection.Clone(), std::move(moved),
                                                               description));
    }
    if (composite->Count() > 0) FHistory.Execute(std::move(composite));
}

// Offsets the working area's pixels by DX, DY with wrap-around inside that area, then writes the
// result back over the area in a clone of the cel.
void TEditOps::ScrollWrapped(int32_t ALayerIndex, int32_t AFrameIndex, int32_t DX, int32_t DY)
{
    CheckEditable(ALayerIndex);
    const TRect area = WorkingRect();
    const TPixelBuffer& cel = FDocument.Cel(ALayerIndex, AFrameIndex);
    const auto region = cel.CopyRect(area);
    const auto scrolled = WrapOffsetBuffer(*region, DX, DY);
    auto after = cel.Clone();
    after->Paste(*scrolled, area.Left, area.Top, false);
    auto patch = TCelPatchCommand::FromDiff(FDocument, ALayerIndex, AFrameIndex, cel, *after, Translate("Scorri"));
    if (patch) FHistory.Execute(std::move(patch));
}

} // namespace qm
