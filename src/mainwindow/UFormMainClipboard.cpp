// Clipboard and selection commands: cut, copy and paste through the system clipboard with the
// window's own copy of the palette indices, clearing, selecting, the transforms and scrolling.

#include "mainwindow/UFormMain.h"

#include "algorithms/UPixelScale.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/UMapTools.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

namespace qm {

TRgbaImage TFormMain::PictureOf(const QImage& AImage)
{
    // Converting to straight (non-premultiplied) ARGB32 first lets each scan line be copied into
    // the picture unchanged, row by row, whatever format the clipboard delivered.
    const QImage straight = AImage.convertToFormat(QImage::Format_ARGB32);
    TRgbaImage picture(straight.width(), straight.height());
    for (int y = 0; y < straight.height(); ++y) {
        const auto* row = reinterpret_cast<const TAlphaColor*>(straight.constScanLine(y));
        std::copy(row, row + straight.width(), picture.Row(y));
    }
    return picture;
}

std::unique_ptr<TRgbaImage> TFormMain::ReadClipboardPicture(int32_t AMaxSide, TClipboardProblem& AProblem)
{
    // The problem is reset up front, so a nullptr return with None means the clipboard simply held
    // nothing usable, as when there is no clipboard or no mime data.
    AProblem = TClipboardProblem::None;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data) return nullptr;
    const auto tooLarge = [AMaxSide](const QSize& ASize) { return ASize.width() > AMaxSide || ASize.height() > AMaxSide; };
    // Encoded pictures are measured before they are decoded, so a huge one costs no memory; the
    // first format that decodes wins.
    bool encoded = false;
    // Only non-empty "image/" formats count; one whose header cannot be read or gives no valid
    // size is skipped and the next format is tried.
    for (const QString& format : data->formats()) {
        if (!format.startsWith("image/")) continue;
        QByteArray bytes = data->data(format);
        if (bytes.isEmpty()) continue;
        encoded = true;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid()) continue;
        // A size over the limit on either side stops the whole search at once: with AMaxSide 1024,
        // a 1025 × 10 picture gives TooLarge while 1024 × 1024 goes on to decoding.
        if (tooLarge(size)) {
            AProblem = TClipboardProblem::TooLarge;
            return nullptr;
        }
        const QImage image = reader.read();
        // A format that fails to decode falls through to the next one, and the first success is
        // returned.
        if (!image.isNull()) return std::make_unique<TRgbaImage>(PictureOf(image));
    }
    // Encoded data that does not decode is not handed to the platform's own decoder either.
    if (encoded) {
        AProblem = TClipboardProblem::Unreadable;
        return nullptr;
    }
    // Reached only when no encoded image format carried bytes; the platform's image is checked
    // against the same limit after it is already decoded.
    if (!data->hasImage()) return nullptr;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return nullptr;
    if (tooLarge(image.size())) {
        AProblem = TClipboardProblem::TooLarge;
        return nullptr;
    }
    return std::make_unique<TRgbaImage>(PictureOf(image));
}

void TFormMain::ClearInternalClipboard() { FClipboard.Clear(); }

void TFormMain::CopySelection()
{
    if (!FDocument || !FHistory) return;
    // Committing any floating paste and cancelling the tool's edit first means the copy sees the
    // finished pixels of the layer.
    CommitFloating();
    FContext->CancelEdit();
    TPoint origin;
    std::unique_ptr<TPixelBuffer> buffer =
        TEditOps(*FDocument, *FHistory).CopyContent(FContext->LayerIndex(), FContext->FrameIndex(), origin);
    // With no buffer, the internal clipboard and the system clipboard keep whatever they held
    // before.
    if (!buffer) {
        SetStatusMessage(Translate("Niente da copiare: la selezione è vuota o trasparente"));
        return;
    }
    // The old record is cleared only once the new content exists, then buffer, origin, a clone of
    // the palette and a stamp of the rendered picture are stored together.
    ClearInternalClipboard();
    const TRgbaImage picture = ClipboardPicture(*buffer, FDocument->Palette());
    FClipboard.Buffer = std::move(buffer);
    FClipboard.Origin = origin;
    FClipboard.Palette = FDocument->Palette().Clone();
    FClipboard.Stamp = ClipboardStampOf(picture);
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        QImage image(picture.Width, picture.Height, QImage::Format_ARGB32);
        for (int32_t y = 0; y < picture.Height; ++y)
            std::copy(picture.Row(y), picture.Row(y) + picture.Width, reinterpret_cast<TAlphaColor*>(image.scanLine(y)));
        // The same picture goes to the system clipboard, premultiplied, so other programs get the
        // colours while this window keeps the indices.
        clipboard->setImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    SetStatusMessage(TranslateFmt("Copiati %d × %d pixel", picture.Width, picture.Height));
}

void TFormMain::ActCopy()
{
    if (MapMode()) {
        CopyMapCells();
        return;
    }
    CopySelection();
}

bool TFormMain::CopyMapCells()
{
    if (!FMapContext || !CopyMapSelection(*FMapContext)) return false;
    SetStatusMessage(Translate("Celle copiate nel pennello della mappa"));
    return true;
}

void TFormMain::ActCut()
{
    if (MapMode()) {
        // Cells are cleared only when copying them succeeded, so a failed copy never loses the map
        // selection.
        if (CopyMapCells()) ClearMapSelection(*FMapContext, Translate("Taglia"));
        return;
    }
    CopySelection();
    // The clear runs only when the internal clipboard holds content; it is a document command
    // under the name "Taglia".
    if (!FClipboard.HasContent() || !FDocument) return;
    TEditOps ops(*FDocument, *FHistory);
    const int32_t layer = FContext->LayerIndex();
    const int32_t frame = FContext->FrameIndex();
    RunDocumentCommand([&] { ops.ClearContent(layer, frame, "Taglia"); });
}

void TFormMain::ActPaste()
{
    if (MapMode()) {
        // The map brush holds the copied cells: pasting is stamping it.
        if (const std::shared_ptr<ITool> brush = FMapRegistry->Find("map-brush")) SelectTool(brush);
        return;
    }
    PasteFromClipboard(false);
}

void TFormMain::ActPasteNewLayer() { PasteFromClipboard(true); }

void TFormMain::PasteFromClipboard(bool AIntoNewLayer)
{
    if (!FDocument || !FHistory) return;
    CommitFloating();
    FContext->CancelEdit();
    TClipboardProblem problem = TClipboardProblem::None;
    // Both problems from reading the system clipboard are reported before the internal copy is
    // considered, so an oversized or unreadable foreign picture is not replaced by an older
    // internal one.
    const std::unique_ptr<TRgbaImage> picture = ReadClipboardPicture(TPixelBuffer::kMaxSide, problem);
    if (problem == TClipboardProblem::TooLarge) {
        SetStatusMessage(Translate("L'immagine negli appunti è troppo grande"));
        return;
    }
    if (problem == TClipboardProblem::Unreadable) {
        SetStatusMessage(Translate("L'immagine negli appunti non è leggibile"));
        return;
    }
    // ResolvePaste weighs the system picture, which may be nullptr, against the internal record
    // and the document, and reports a foreign picture that is still too large as its own source.
    TPasteContent content = ResolvePaste(picture.get(), FClipboard, *FDocument);
    if (content.Source == TPasteSource::ForeignTooLarge) {
        SetStatusMessage(Translate("L'immagine negli appunti è troppo grande"));
        return;
    }
    if (!content.Buffer) {
        SetStatusMessage(Translate("Gli appunti non contengono un'immagine"));
        return;
    }
    if (AIntoNewLayer) {
        TLayerOps ops(*FDocument, *FHistory);
        const int32_t current = FContext->LayerIndex();
        int32_t added = -1;
        // The new layer becomes current only if the command ran; a failed command abandons the
        // paste.
        if (!RunDocumentCommand([&] { added = ops.AddLayer(current); })) return;
        FContext->SetLayerIndex(added);
    }
    StartPaste(std::move(content.Buffer), content.Origin);
}

void TFormMain::StartPaste(std::unique_ptr<TPixelBuffer> ABuffer, TPoint AOrigin)
{
    if (!ABuffer) return;
    const std::shared_ptr<ITool> previous = FCanvasView ? FCanvasView->GetTool() : nullptr;
    SelectTool(FRegistry->Find("move"));
    // A mask cleared to 1 marks every pixel of the pasted buffer as part of the floating
    // selection, so it moves as one rectangle.
    auto mask = TPixelBuffer::Create(ABuffer->Width(), ABuffer->Height());
    mask->Clear(1);
    if (!FContext->BeginFloating(std::move(ABuffer), std::move(mask), AOrigin, nullptr, true, Translate("Incolla"))) return;
    // The tool in use before the paste is remembered only when floating actually began.
    FToolBeforePaste = previous;
    SetStatusMessage(Translate("Trascina per spostare · Invio conferma, Esc annulla"));
}

void TFormMain::ActClear()
{
    if (MapMode()) {
        ClearMapSelection(*FMapContext, Translate("Svuota la selezione della mappa"));
        return;
    }
    if (!FDocument) return;
    TEditOps ops(*FDocument, *FHistory);
    const int32_t layer = FContext->LayerIndex();
    const int32_t frame = FContext->FrameIndex();
    // Same clearing as cut but named "Cancella", and it touches neither clipboard.
    RunDocumentCommand([&] { ops.ClearContent(layer, frame, "Cancella"); });
}

void TFormMain::ActSelectAll()
{
    if (MapMode()) {
        SelectWholeMap(*FMapContext);
        return;
    }
    if (!FDocument) return;
    TEditOps ops(*FDocument, *FHistory);
    RunDocumentCommand([&] { ops.SelectAll(); });
}

void TFormMain::ActDeselect()
{
    if (MapMode()) {
        // An empty selection deselects every map cell, without going through the document's
        // history.
        FMapContext->SetSelection({});
        return;
    }
    if (!FDocument) return;
    TEditOps ops(*FDocument, *FHistory);
    RunDocumentCommand([&] { ops.Deselect(); });
}

void TFormMain::ActInvertSelection()
{
    // There is no map-mode branch: inversion always acts on the pixel selection of the document.
    if (!FDocument) return;
    TEditOps ops(*FDocument, *FHistory);
    RunDocumentCommand([&] { ops.InvertSelection(); });
}

void TFormMain::DoTransform(TTransformKind AKind, int32_t AFactor)
{
    if (!FDocument) return;
    TEditOps ops(*FDocument, *FHistory);
    const int32_t layer = FContext->LayerIndex();
    const int32_t frame = FContext->FrameIndex();
    // Every transform works on the current layer and frame with nearest-neighbour sampling; the
    // flips and rotations below all pass 2 as the factor.
    RunDocumentCommand([&] { ops.Transform(layer, frame, AKind, AFactor, 1, TScaleMethod::Nearest); });
}

void TFormMain::ActFlipHorizontal() { DoTransform(TTransformKind::FlipHorizontal, 2); }
void TFormMain::ActFlipVertical() { DoTransform(TTransformKind::FlipVertical, 2); }
void TFormMain::ActRotateClockwise() { DoTransform(TTransformKind::RotateClockwise, 2); }
void TFormMain::ActRotateCounterClockwise() { DoTransform(TTransformKind::RotateCounterClockwise, 2); }
void TFormMain::ActRotate180() { DoTransform(TTransformKind::Rotate180, 2); }

void TFormMain::ActScroll()
{
    if (!FDocument) return;
    // Both answers start at "0", so confirming the dialog unchanged scrolls by nothing.
    std::vector<std::string> answers = {"0", "0"};
    if (!InputQuery(Translate("Scorri con avvolgimento"), {Translate("Pixel verso destra"), Translate("Pixel verso il basso")},
                    answers))
        return;
    int32_t dx = 0, dy = 0;
    // Either answer failing to parse cancels the whole scroll; negative numbers are accepted and
    // scroll left or up.
    if (!ParseWholeNumber(answers[0], dx) || !ParseWholeNumber(answers[1], dy)) {
        SetStatusMessage(Translate("Scrivi numeri interi, anche negativi"));
        return;
    }
    TEditOps ops(*FDocument, *FHistory);
    const int32_t layer = FContext->LayerIndex();
    const int32_t frame = FContext->FrameIndex();
    RunDocumentCommand([&] { ops.ScrollWrapped(layer, frame, dx, dy); });
}

} // namespace qm
