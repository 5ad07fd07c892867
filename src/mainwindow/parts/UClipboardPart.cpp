// The clipboard and selection commands: cut, copy and paste through the system clipboard with the
// part's own copy of the palette indices, clearing, selecting, the transforms and scrolling.

#include "mainwindow/parts/UClipboardPart.h"

#include "mainwindow/parts/UClipboardPicture.h"

#include "algorithms/UPixelScale.h"
#include "algorithms/UPixelTransforms.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "operations/UEditOps.h"
#include "operations/ULayerOps.h"
#include "shell/UTheme.h"
#include "shell/ui/UInputQuery.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/UMapTools.h"
#include "tools/UToolContext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>

namespace qm {

// Registers each clipboard, selection, transform and scroll command under its action name. Every
// lambda captures this, so the part has to outlive the command table that holds them.
void TClipboardPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.insert({
        {"ActCut", [this] { ActCut(); }},
        {"ActCopy", [this] { ActCopy(); }},
        {"ActPaste", [this] { ActPaste(); }},
        {"ActPasteNewLayer", [this] { ActPasteNewLayer(); }},
        {"ActClear", [this] { ActClear(); }},
        {"ActSelectAll", [this] { ActSelectAll(); }},
        {"ActDeselect", [this] { ActDeselect(); }},
        {"ActInvertSelection", [this] { ActInvertSelection(); }},
        {"ActFlipHorizontal", [this] { ActFlipHorizontal(); }},
        {"ActFlipVertical", [this] { ActFlipVertical(); }},
        {"ActRotateClockwise", [this] { ActRotateClockwise(); }},
        {"ActRotateCounterClockwise", [this] { ActRotateCounterClockwise(); }},
        {"ActRotate180", [this] { ActRotate180(); }},
        {"ActScroll", [this] { ActScroll(); }},
    });
}

void TClipboardPart::BuildWidgets()
{
    // A refusal about what the clipboard held goes once the clipboard changes (the count of its
    // changes goes up first: it was connected first).
    ClipboardGeneration();
    // The connection's context is the dialog owner, so the slot stops being called once that
    // object is gone. Without a clipboard object nothing is connected, and refusals are then only
    // rechecked by other means.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        QObject::connect(clipboard, &QClipboard::dataChanged, FHost.DialogOwner(), [this] {
            // The tool context re-evaluates the refusal it is showing. The predicates set in
            // PasteFromClipboard compare ClipboardGeneration against the value they captured, so
            // they see the new count here.
            if (TToolContext* context = FHost.Context()) context->CheckRefusal();
        });
}

void TClipboardPart::ClearInternalClipboard() { FClipboard.Clear(); }

void TClipboardPart::CopySelection()
{
    // Without a document or a history nothing is copied and the internal clipboard keeps what it
    // had.
    if (!FHost.Document() || !FHost.History()) return;
    FHost.PrepareCommand();
    const TToolContext& context = *FHost.Context();
    TPoint origin;
    // CopyContent returns null when the selection on the active layer and frame gives nothing to
    // copy, and it writes where the copied content sits into origin.
    std::unique_ptr<TPixelBuffer> buffer =
        TEditOps(*FHost.Document(), *FHost.History()).CopyContent(context.LayerIndex(), context.FrameIndex(), origin);
    if (!buffer) {
        // The refusal stays up for as long as the same copy, redone on the context's current
        // document, layer and frame, would still return nothing.
        FHost.Context()->ShowRefusal(Translate("Niente da copiare: la selezione è vuota o trasparente"),
                                     [](const TToolContext& AContext) {
                                         if (!AContext.Document() || !AContext.History()) return false;
                                         TPoint at;
                                         return !TEditOps(*AContext.Document(), *AContext.History())
                                                     .CopyContent(AContext.LayerIndex(), AContext.FrameIndex(), at);
                                     });
        return;
    }
    // The internal copy is emptied only after a successful copy, so a refused copy leaves the
    // earlier content in place.
    ClearInternalClipboard();
    // The picture is rendered from the buffer with the document's palette before the buffer is
    // moved into the internal clipboard on the next line.
    const TRgbaImage picture = ClipboardPicture(*buffer, FHost.Document()->Palette());
    FClipboard.Buffer = std::move(buffer);
    FClipboard.Origin = origin;
    // A clone of the palette is kept with the copied indices, together with the position of the
    // copied content.
    FClipboard.Palette = FHost.Document()->Palette().Clone();
    // The stamp is computed from the same picture that is written to the system clipboard below.
    FClipboard.Stamp = ClipboardStampOf(picture);
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // The rows go into a straight-alpha ARGB32 image, one row per scanline. The image is
        // converted to premultiplied alpha only when it is handed to the system clipboard.
        QImage image(picture.Width, picture.Height, QImage::Format_ARGB32);
        for (int32_t y = 0; y < picture.Height; ++y)
            std::copy(picture.Row(y), picture.Row(y) + picture.Width, reinterpret_cast<TAlphaColor*>(image.scanLine(y)));
        clipboard->setImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    FHost.SetStatusMessage(TranslateFmt("Copiati %d × %d pixel", picture.Width, picture.Height));
}

void TClipboardPart::ActCopy()
{
    // In map mode the selected map cells are copied instead, and the pixel clipboard is left
    // untouched.
    if (FHost.MapMode()) {
        CopyMapCells();
        return;
    }
    CopySelection();
}

bool TClipboardPart::CopyMapCells()
{
    // This fails either when there is no map context or when CopyMapSelection copies nothing. In
    // both cases no status message is set.
    if (!FHost.MapContext() || !CopyMapSelection(*FHost.MapContext())) return false;
    FHost.SetStatusMessage(Translate("Celle copiate nel pennello della mappa"));
    return true;
}

void TClipboardPart::ActCut()
{
    if (FHost.MapMode()) {
        // A map cut clears the cells only after they were copied into the map brush, and the clear
        // step is named "Taglia".
        if (CopyMapCells()) ClearMapSelection(*FHost.MapContext(), Translate("Taglia"));
        return;
    }
    CopySelection();
    if (!FClipboard.HasContent() || !FHost.Document()) return;
    TEditOps ops(*FHost.Document(), *FHost.History());
    const int32_t layer = FHost.Context()->LayerIndex();
    const int32_t frame = FHost.Context()->FrameIndex();
    // Layer and frame are read before the command, and the lambda captures them by reference. The
    // clear runs as one document command named "Taglia".
    FHost.RunDocumentCommand([&] { ops.ClearContent(layer, frame, "Taglia"); });
}

void TClipboardPart::ActPaste()
{
    if (FHost.MapMode()) {
        // The map brush holds the copied cells: pasting is stamping it.
        FHost.MapContext()->RequestTool("map-brush");
        return;
    }
    PasteFromClipboard(false);
}

void TClipboardPart::ActPasteNewLayer() { PasteFromClipboard(true); }

void TClipboardPart::PasteFromClipboard(bool AIntoNewLayer)
{
    // Without a document or a history nothing is read from the clipboard and no refusal is shown.
    if (!FHost.Document() || !FHost.History()) return;
    FHost.PrepareCommand();
    TClipboardProblem problem = TClipboardProblem::None;
    // A picture larger than TPixelBuffer::kMaxSide on either side is refused by
    // ReadClipboardPicture before decoding, and the reason is set in problem.
    const std::unique_ptr<TRgbaImage> picture = ReadClipboardPicture(TPixelBuffer::kMaxSide, problem);
    // What the clipboard holds stands in the way until it changes.
    const auto refuse = [this](const std::string& AText) {
        // The generation is captured when the refusal is made. The refusal holds until the system
        // clipboard changes, whatever layer or frame becomes active in the meantime.
        FHost.Context()->ShowRefusal(AText, [generation = ClipboardGeneration()](const TToolContext&) {
            return ClipboardGeneration() == generation;
        });
    };
    if (problem == TClipboardProblem::TooLarge) {
        refuse(Translate("L'immagine negli appunti è troppo grande"));
        return;
    }
    if (problem == TClipboardProblem::Unreadable) {
        refuse(Translate("L'immagine negli appunti non è leggibile"));
        return;
    }
    // ResolvePaste chooses the content from the system picture, which may be null, the part's
    // internal copy and the document. Its Source and Buffer decide what happens next.
    TPasteContent content = ResolvePaste(picture.get(), FClipboard, *FHost.Document());
    // This size refusal comes from ResolvePaste, even though the read itself passed the size
    // check.
    if (content.Source == TPasteSource::ForeignTooLarge) {
        refuse(Translate("L'immagine negli appunti è troppo grande"));
        return;
    }
    // A null buffer means neither the system clipboard nor the internal copy gave pixels to paste.
    if (!content.Buffer) {
        refuse(Translate("Gli appunti non contengono un'immagine"));
        return;
    }
    if (AIntoNewLayer) {
        TLayerOps ops(*FHost.Document(), *FHost.History());
        const int32_t current = FHost.Context()->LayerIndex();
        int32_t added = -1;
        // If the layer command does not run, the paste is abandoned and the active layer stays as
        // it was.
        if (!FHost.RunDocumentCommand([&] { added = ops.AddLayer(current); })) return;
        // The new layer becomes active before StartPaste, so the floating paste lands on it.
        FHost.Context()->SetLayerIndex(added);
    }
    // Ownership of the pasted buffer passes to the host together with its origin.
    FHost.StartPaste(std::move(content.Buffer), content.Origin);
}

void TClipboardPart::ActClear()
{
    if (FHost.MapMode()) {
        // In map mode only the map selection is emptied, in one step named after this caption.
        ClearMapSelection(*FHost.MapContext(), Translate("Svuota la selezione della mappa"));
        return;
    }
    if (!FHost.Document()) return;
    TEditOps ops(*FHost.Document(), *FHost.History());
    const int32_t layer = FHost.Context()->LayerIndex();
    const int32_t frame = FHost.Context()->FrameIndex();
    // Clearing the pixel selection runs as one document command named "Cancella" on the active
    // layer and frame.
    FHost.RunDocumentCommand([&] { ops.ClearContent(layer, frame, "Cancella"); });
}

void TClipboardPart::ActSelectAll()
{
    if (FHost.MapMode()) {
        // In map mode the map's own selection covers the whole map and the pixel selection is left
        // as it was.
        SelectWholeMap(*FHost.MapContext());
        return;
    }
    if (!FHost.Document()) return;
    TEditOps ops(*FHost.Document(), *FHost.History());
    FHost.RunDocumentCommand([&] { ops.SelectAll(); });
}

void TClipboardPart::ActDeselect()
{
    if (FHost.MapMode()) {
        // The map selection is replaced by an empty one directly, not through a document command.
        FHost.MapContext()->SetSelection({});
        return;
    }
    if (!FHost.Document()) return;
    TEditOps ops(*FHost.Document(), *FHost.History());
    FHost.RunDocumentCommand([&] { ops.Deselect(); });
}

void TClipboardPart::ActInvertSelection()
{
    // This has no map-mode branch, so it always works on the pixel document's selection.
    if (!FHost.Document()) return;
    TEditOps ops(*FHost.Document(), *FHost.History());
    FHost.RunDocumentCommand([&] { ops.InvertSelection(); });
}

void TClipboardPart::DoTransform(TTransformKind AKind, int32_t AFactor)
{
    if (!FHost.Document()) return;
    TEditOps ops(*FHost.Document(), *FHost.History());
    const int32_t layer = FHost.Context()->LayerIndex();
    const int32_t frame = FHost.Context()->FrameIndex();
    // The transform runs on the active layer and frame. AFactor is passed on together with a fixed
    // 1 and nearest-neighbour scaling, and every caller here passes 2.
    FHost.RunDocumentCommand([&] { ops.Transform(layer, frame, AKind, AFactor, 1, TScaleMethod::Nearest); });
}

// Floating content (a paste, a lifted selection) is flipped where it floats: the pixels under it
// stay, the float stays, and so does the tool that moves it.
bool TClipboardPart::FlipFloating(bool AHorizontal)
{
    TToolContext* context = FHost.Context();
    // A flip in place needs all four: a context, a floating state, floating content and a floating
    // mask. Otherwise the caller transforms the layer instead.
    if (!context || !context->IsFloating() || !context->FloatingContent() || !context->FloatingMask()) return false;
    const auto flip = AHorizontal ? FlipBufferHorizontal : FlipBufferVertical;
    // The content and the mask go through the same flip, so the mask keeps covering the same
    // pixels. The float's position stays as it was.
    context->ReplaceFloating(flip(*context->FloatingContent()), flip(*context->FloatingMask()), context->FloatingPos());
    return true;
}

void TClipboardPart::ActFlipHorizontal()
{
    // When nothing floats, the layer itself is flipped. The rotations below have no floating
    // branch and always transform the layer.
    if (!FlipFloating(true)) DoTransform(TTransformKind::FlipHorizontal, 2);
}

void TClipboardPart::ActFlipVertical()
{
    if (!FlipFloating(false)) DoTransform(TTransformKind::FlipVertical, 2);
}
void TClipboardPart::ActRotateClockwise() { DoTransform(TTransformKind::RotateClockwise, 2); }
void TClipboardPart::ActRotateCounterClockwise() { DoTransform(TTransformKind::RotateCounterClockwise, 2); }
void TClipboardPart::ActRotate180() { DoTransform(TTransformKind::Rotate180, 2); }

void TClipboardPart::ActScroll()
{
    if (!FHost.Document()) return;
    // Both fields start at "0". If they are accepted unchanged, ScrollWrapped still runs, with a
    // shift of 0 on each axis.
    std::vector<std::string> answers = {"0", "0"};
    const uint64_t identity = ActiveIdentity();
    // The dialog is modal. The identity check drops the scroll if another document became active
    // while it was open, just as cancelling does.
    if (!InputQuery(FHost.DialogOwner(), FHost.Theme(), Translate("Scorri con avvolgimento"),
                    {Translate("Pixel verso destra"), Translate("Pixel verso il basso")}, answers) ||
        !StillActive(identity))
        return;
    int32_t dx = 0, dy = 0;
    // A field that is not a whole number stops the scroll and changes nothing. Negative numbers
    // are accepted.
    if (!ParseWholeNumber(answers[0], dx) || !ParseWholeNumber(answers[1], dy)) {
        FHost.SetStatusMessage(Translate("Scrivi numeri interi, anche negativi"));
        return;
    }
    TEditOps ops(*FHost.Document(), *FHost.History());
    const int32_t layer = FHost.Context()->LayerIndex();
    const int32_t frame = FHost.Context()->FrameIndex();
    // The wrapped scroll runs on the active layer and frame as one document command.
    FHost.RunDocumentCommand([&] { ops.ScrollWrapped(layer, frame, dx, dy); });
}

} // namespace qm
