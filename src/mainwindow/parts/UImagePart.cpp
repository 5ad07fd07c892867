// The commands that open a dialog and then change the document's size or content as one step:
// canvas size, resize, scale, generated rotations, array, outline, and the custom stamps.

#include "mainwindow/parts/UImagePart.h"

#include "algorithms/UPixelScale.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "model/UStructureCommand.h"
#include "operations/UArrayOps.h"
#include "operations/UEditOps.h"
#include "operations/UFrameOps.h"
#include "operations/UOutline.h"
#include "operations/UPaletteOps.h"
#include "operations/UResize.h"
#include "operations/URotations.h"
#include "operations/UStampLibrary.h"
#include "operations/ui/UFormArray.h"
#include "operations/ui/UFormCanvasSize.h"
#include "operations/ui/UFormOutline.h"
#include "operations/ui/UFormResize.h"
#include "operations/ui/UFormRotations.h"
#include "operations/ui/UFormStamps.h"
#include "shell/ui/UFormChoice.h"
#include "tools/UCloneStampTool.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"

#include <QAction>
#include <QDialog>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace qm {

namespace {

// The demo stamps of capture mode: ellipses of four sizes and colours.
void WriteDemoStamps(const std::string& AFolder)
{
    // Each of the four stamps has its own colour and name at the same index i, so the two arrays
    // must stay the same length as the loop count.
    static const TAlphaColor colors[4] = {0xFF4C9A44u, 0xFFE47EA0u, 0xFF8C8780u, 0xFF9A6A40u};
    static const char* const names[4] = {TrNoop("Cespuglio"), TrNoop("Fiori"), TrNoop("Roccia"), TrNoop("Staccionata")};
    for (int i = 0; i < 4; ++i) {
        // Width and height grow by 4 and 2 per stamp, so stamp 0 is 8×8 and stamp 3 is 20×14.
        const int32_t w = 8 + 4 * i;
        const int32_t h = 8 + 2 * i;
        TRgbaImage image(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The pixel centre is mapped to −1…1 across the width, so the pixels are
                // symmetric. With w = 8, x = 0 gives (0 − 4 + 0.5) / 4 = −0.875 and x = 7 gives
                // 0.875. Pixels outside the unit circle of dx, dy are skipped, which leaves an
                // ellipse.
                const double dx = (x - w / 2.0 + 0.5) / (w / 2.0);
                const double dy = (y - h / 2.0 + 0.5) / (h / 2.0);
                if (dx * dx + dy * dy > 1.0) continue;
                // Every pixel where x + y is a multiple of 3 takes the masked variant of the
                // colour instead, which gives a diagonal texture. For example, (0,0), (1,2) and
                // (3,0) take the variant.
                const TAlphaColor color = (x + y) % 3 != 0 ? colors[i] : ((colors[i] & 0x00C0C0C0u) | 0xFF000000u);
                image.Row(y)[x] = color;
            }
        // The name is translated into the current language before being sanitised, so the demo
        // stamps are named in the language the window shows.
        SaveStamp(AFolder, SanitizeStampName(Translate(names[i])), image);
    }
}

} // namespace

void TImagePart::AddMenuCommands(TMenuCommands& ACommands)
{
    // Each command name is bound to a lambda that captures this, so the part must outlive the
    // command table that holds these entries.
    ACommands.emplace("ActCanvasSize", [this] { ActCanvasSize(); });
    ACommands.emplace("ActResizeDocument", [this] { ActResizeDocument(); });
    ACommands.emplace("ActScaleDialog", [this] { ActScaleDialog(); });
    ACommands.emplace("ActGenerateRotations", [this] { ActGenerateRotations(); });
    ACommands.emplace("ActArray", [this] { ActArray(); });
    ACommands.emplace("ActOutline", [this] { ActOutline(); });
    ACommands.emplace("ActCreateStamp", [this] { ActCreateStamp(); });
    ACommands.emplace("ActUseStamp", [this] { ActUseStamp(); });
}

std::vector<int32_t> TImagePart::CommandFrameRange() const
{
    // The span is inclusive: first = 2 and last = 4 give {2, 3, 4}. When last is below first, the
    // loop adds nothing.
    int32_t first = 0, last = 0;
    FHost.Frames().SelectedFrames(first, last);
    std::vector<int32_t> frames;
    for (int32_t f = first; f <= last; ++f) frames.push_back(f);
    return frames;
}

void TImagePart::ActCanvasSize()
{
    if (!FHost.Document()) return;
    if (FHost.Document()->Sheet().IsSheet()) {
        // A sheet's canvas follows its layout: the layout command changes it.
        QAction* layout = FHost.CommandAction("ActSheetLayout");
        // The layout command is used only when it exists and is enabled; otherwise the refusal is
        // shown. The refusal's lambda tests whether the current document is still a sheet.
        if (layout && layout->isEnabled()) layout->trigger();
        else
            FHost.Context()->ShowRefusal(Translate("La tela di un foglio segue la sua disposizione"),
                                         [](const TToolContext& AContext) {
                                             return AContext.Document() && AContext.Document()->Sheet().IsSheet();
                                         });
        return;
    }
    // exec() runs a modal loop during which the active document can change. The identity taken
    // here is checked with StillActive afterwards, and the command is dropped when it no longer
    // matches.
    const uint64_t identity = ActiveIdentity();
    TFormCanvasSize form(FHost.DialogOwner(), FHost.Theme(), *FHost.Document());
    if (form.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const int32_t width = form.NewWidth();
    const int32_t height = form.NewHeight();
    const TCanvasAnchor anchor = form.Anchor();
    // Width, height and anchor are locals read before the command runs, so the dialog's results
    // are fixed before the document changes.
    FHost.RunDocumentCommand([&] { TFrameOps(*FHost.Document(), *FHost.History()).ResizeCanvas(width, height, anchor); });
    // The canvas has a new size, so the view is fitted to it again.
    FHost.FitCanvasToView();
}

void TImagePart::ActResizeDocument()
{
    if (!FHost.Document()) return;
    FHost.PrepareCommand();
    TToolContext* context = FHost.Context();
    const uint64_t identity = ActiveIdentity();
    // Without a tool context the dialog starts from frame 0.
    TFormResize form(FHost.DialogOwner(), FHost.Theme(), *FHost.Document(), &CloneDocument, context ? context->FrameIndex() : 0);
    if (form.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TResizeOptions options = form.GetOptions();
    FHost.RunDocumentCommand([&] { RunResizeDocument(*FHost.Document(), *FHost.History(), options); });
    FHost.FitCanvasToView();
}

void TImagePart::ActScaleDialog()
{
    if (!FHost.Document()) return;
    // These are the values the dialog opens with (1/1 and method 0). ShowScaleDialog writes the
    // user's choice back into them.
    int numerator = 1;
    int denominator = 1;
    int method = 0;
    const uint64_t identity = ActiveIdentity();
    if (!ShowScaleDialog(FHost.DialogOwner(), FHost.Theme(), numerator, denominator, method) ||
        !StillActive(identity))
        return;
    FHost.RunDocumentCommand([&] {
        TToolContext* context = FHost.Context();
        TEditOps(*FHost.Document(), *FHost.History())
            .Transform(context->LayerIndex(), context->FrameIndex(), TTransformKind::Scale, numerator, denominator,
                       static_cast<TScaleMethod>(method));
    });
}

void TImagePart::ActGenerateRotations()
{
    if (!FHost.Document()) return;
    FHost.PrepareCommand();
    TToolContext* context = FHost.Context();
    const std::vector<int32_t> range = CommandFrameRange();
    const uint64_t identity = ActiveIdentity();
    TFormRotations form(FHost.DialogOwner(), FHost.Theme(), *FHost.Document(), &CloneDocument, context ? context->FrameIndex() : 0,
                        range.front(), range.back(), FLastRotation);
    if (form.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TRotationOptions options = form.GetOptions();
    // The accepted options are kept so that the next opening of the dialog starts from them.
    FLastRotation = options;
    // Size and frame count are read before the command so that what it changed can be detected
    // afterwards.
    const int32_t width = FHost.Document()->Width();
    const int32_t height = FHost.Document()->Height();
    const int32_t frames = FHost.Document()->FrameCount();
    FHost.RunDocumentCommand([&] { RunGenerateRotations(*FHost.Document(), *FHost.History(), options); });
    // The view is refitted only when the document's size actually changed.
    if (FHost.Document()->Width() != width || FHost.Document()->Height() != height) FHost.FitCanvasToView();
    // When frames were appended, the context moves to the first new one. With 4 frames before and
    // 12 after, it moves to index 4.
    if (FHost.Document()->FrameCount() > frames && context) context->SetFrameIndex(frames);
}

void TImagePart::ActArray()
{
    TToolContext* context = FHost.Context();
    if (!FHost.Document() || !context) return;
    FHost.PrepareCommand();
    // An empty string means the active layer can take an array; any other text is the refusal
    // shown to the user.
    const std::string refusal = CheckArrayTarget(*FHost.Document(), context->LayerIndex());
    if (!refusal.empty()) {
        FHost.ShowError(refusal);
        return;
    }
    const uint64_t identity = ActiveIdentity();
    TFormArray form(FHost.DialogOwner(), FHost.Theme(), *FHost.Document(), &CloneDocument, context->LayerIndex(),
                    context->FrameIndex());
    if (form.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TArrayOptions options = form.GetOptions();
    RememberArrayOptions(options);
    // The target stays −1 when the command does not run. The layer switches only to a non-negative
    // index that RunArray returned.
    int32_t target = -1;
    FHost.RunDocumentCommand([&] {
        target = RunArray(*FHost.Document(), *FHost.History(), context->LayerIndex(), context->FrameIndex(), options,
                          Translate("Array"), Translate("Array"));
    });
    if (target >= 0) context->SetLayerIndex(target);
}

void TImagePart::ActOutline()
{
    TToolContext* context = FHost.Context();
    if (!FHost.Document() || !context) return;
    FHost.PrepareCommand();
    // Primary index 0 is refused, because the outline takes its colour from the primary index.
    if (context->PrimaryIndex() == 0) {
        FHost.ShowError(Translate("Il contorno usa il colore primario: scegli un colore della palette"));
        return;
    }
    const bool animation = FHost.Document()->Kind() == TDocumentKind::Animation;
    // A static document has no other frames, so the remembered frame choice is reset to the
    // current frame.
    if (FHost.Document()->Kind() == TDocumentKind::Static) FOutlineFrames = TOutlineFrames::Current;
    const uint64_t identity = ActiveIdentity();
    TFormOutline form(FHost.DialogOwner(), FHost.Theme(), FOutlineOptions, FOutlineFrames, animation);
    if (form.exec() != QDialog::Accepted || !StillActive(identity)) return;
    FOutlineOptions = form.GetOptions();
    FOutlineFrames = form.GetFrames();
    // Colour and layer name are set on a copy, so FOutlineOptions keeps only what the dialog
    // offers next time.
    TOutlineOptions options = FOutlineOptions;
    options.Color = context->PrimaryIndex();
    options.LayerName = Translate("Contorno");
    const int32_t layer = context->LayerIndex();
    // Only the active-layer target needs an in-range, editable layer. Other targets skip this
    // check.
    if (options.Target == TOutlineTarget::ActiveLayer &&
        (layer < 0 || layer >= FHost.Document()->LayerCount() || !FHost.Document()->GetLayer(layer).IsEditable())) {
        FHost.ShowError(Translate("Il livello attivo è bloccato o nascosto"));
        return;
    }
    std::vector<int32_t> frames;
    switch (FOutlineFrames) {
    case TOutlineFrames::Selected: frames = CommandFrameRange(); break;
    case TOutlineFrames::All:
        for (int32_t f = 0; f < FHost.Document()->FrameCount(); ++f) frames.push_back(f);
        break;
    case TOutlineFrames::Current: frames = {context->FrameIndex()}; break;
    }
    TSpriteDocument& document = *FHost.Document();
    const bool done = FHost.RunDocumentCommand([&] {
        // Layer, frames and options are captured by value, so the command keeps its own copies
        // after this method returns. Only the document is held by reference.
        FHost.History()->Execute(std::make_unique<TStructureCommand>(document, Translate("Contorno"), [&document, layer, frames, options] {
            ApplyOutline(document, layer, frames, options, &document.Selection());
        }));
    });
    // When the command did not run, neither the linked-frame report nor the layer change happens.
    if (!done) return;
    // A pass on the active layer reports the frames it touched on that layer. Otherwise the layer
    // just above the active one becomes the active layer.
    if (options.Target == TOutlineTarget::ActiveLayer) FHost.Frames().ReportLinkedFrames(frames, {layer});
    else context->SetLayerIndex(layer + 1);
}

std::string TImagePart::StampsFolder()
{
    // Outside capture mode the folder is the stamps subfolder of the default folder, and it is not
    // created here.
    if (!FHost.StartOptions().CaptureMode) return (std::filesystem::path(TPreferences::DefaultFolder()) / "stamps").string();
    // Capture mode fills a private folder of its own afresh, so pictures never show the user's stamps.
    if (FCaptureStamps) {
        std::error_code error;
        // Any earlier capture folder is removed first, so each call starts from an empty folder.
        // Errors go into the error code and are ignored.
        std::filesystem::remove_all(*FCaptureStamps, error);
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-capture-stamps-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory. When it fails, the
    // empty path returned means no folder.
    if (!::mkdtemp(pattern.data())) return {};
    // The deleter removes the folder when the last shared owner lets go. Reassigning the pointer
    // here also releases the previous folder.
    FCaptureStamps = std::shared_ptr<std::string>(new std::string(pattern), [](std::string* APath) {
        std::error_code error;
        std::filesystem::remove_all(*APath, error);
        delete APath;
    });
    try {
        WriteDemoStamps(pattern);
    } catch (const std::exception&) {
        // The browser shows whatever could be written.
    }
    return pattern;
}

void TImagePart::ActCreateStamp()
{
    TToolContext* context = FHost.Context();
    if (!FHost.Document() || !context) return;
    FHost.PrepareCommand();
    // A stamp is cut from the selection, so an empty selection is refused before the dialog opens.
    if (FHost.Document()->Selection().IsEmpty()) {
        FHost.ShowError(Translate("Seleziona la parte da salvare come timbro"));
        return;
    }
    TFormStampCreate form(FHost.DialogOwner(), FHost.Theme(), *FHost.Document(), context->FrameIndex(), context->LayerIndex(), false,
                          Translate("Timbro"));
    if (form.exec() != QDialog::Accepted) return;
    const std::string name = form.StampName();
    const TRgbaImage image = form.Image();
    // An empty name is refused with a message, while an empty image at the next step returns
    // without one.
    if (name.empty()) {
        FHost.ShowError(Translate("Scrivi un nome per il timbro"));
        return;
    }
    if (image.Width <= 0 || image.Height <= 0) return;
    const std::string folder = StampsFolder();
    // A stamp picture open in a tab keeps its bytes.
    if (const std::string open = OpenTabFileAmong({StampWriteFile(folder, name)}, OpenTabFiles(FHost.Sessions()));
        !open.empty()) {
        FHost.ShowError(OpenTabRefusalText(open));
        return;
    }
    // An existing stamp of the same name is replaced only after the user confirms.
    if (StampExists(folder, name) &&
        !ShowConfirm(FHost.DialogOwner(), FHost.Theme(), Translate("Crea timbro personalizzato"),
                     TranslateFmt("Esiste già un timbro \"%s\". Sostituirlo?", name), Translate("Sostituisci"),
                     Translate("Annulla"), true))
        return;
    try {
        SaveStamp(folder, name, image);
        FHost.SetStatusMessage(
            TranslateFmt("Timbro \"%s\" salvato: lo trovi in Modifica → Timbri → Usa un timbro personalizzato", name));
    } catch (const ESpriteError& e) {
        FHost.ShowError(e.what());
    }
}

void TImagePart::ActUseStamp()
{
    if (!FHost.Document()) return;
    FHost.PrepareCommand();
    // In capture mode StampsFolder rebuilds the demo folder each time this dialog opens.
    TFormStamps form(FHost.DialogOwner(), FHost.Theme(), StampsFolder());
    if (form.exec() != QDialog::Accepted) return;
    const std::string name = form.SelectedName();
    const std::string file = form.SelectedFile();
    // Loading and applying the stamp can throw ESpriteError, which is shown as an error instead of
    // propagating.
    try {
        UseStamp(name, file);
    } catch (const ESpriteError& e) {
        FHost.ShowError(e.what());
    }
}

void TImagePart::UseStamp(const std::string& AName, const std::string& AFile)
{
    // The stamp paints on the pixel canvas: the map view gives way to it.
    if (FHost.MapMode()) FHost.SetMapMode(false);
    TSpriteDocument& document = *FHost.Document();
    const TRgbaImage image = LoadStamp(AFile);
    // The palette is cloned so that StampToPixels can add colours without touching the document's
    // palette.
    const std::unique_ptr<TPalette> palette = document.Palette().Clone();
    std::unique_ptr<TPixelBuffer> brush = StampToPixels(*palette, image, true);
    // The clone is applied only when it grew. KeepIndices leaves existing indices in place, so the
    // brush's indices into the clone stay valid in the document.
    if (palette->Count() > document.Palette().Count())
        FHost.RunPaletteCommand([&] {
            TPaletteOps(document, *FHost.History())
                .ApplyPalette(*palette, TPaletteApplyMode::KeepIndices, Translate("Usa il timbro"));
        });
    const std::shared_ptr<ITool> tool = FHost.SelectToolById("clone-stamp");
    // The brush is handed over only when the selected tool is the clone stamp tool; otherwise it
    // is dropped.
    if (auto* stamp = dynamic_cast<TCloneStampTool*>(tool.get())) stamp->SetBrush(std::move(brush), AName);
}

} // namespace qm
