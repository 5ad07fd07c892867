// The commands that open a dialog and then change the document's size or content as one step:
// canvas size, resize, scale, generated rotations, array, outline, and the custom stamps.

#include "mainwindow/UFormMain.h"

#include "algorithms/UPixelScale.h"
#include "files/UProjectFile.h"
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
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"

#include <QAction>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace qm {

namespace {

// The demo stamps of capture mode: ellipses of four sizes and colours.
void WriteDemoStamps(const std::string& AFolder)
{
    static const TAlphaColor colors[4] = {0xFF4C9A44u, 0xFFE47EA0u, 0xFF8C8780u, 0xFF9A6A40u};
    static const char* const names[4] = {TrNoop("Cespuglio"), TrNoop("Fiori"), TrNoop("Roccia"), TrNoop("Staccionata")};
    for (int i = 0; i < 4; ++i) {
        const int32_t w = 8 + 4 * i;
        const int32_t h = 8 + 2 * i;
        TRgbaImage image(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double dx = (x - w / 2.0 + 0.5) / (w / 2.0);
                const double dy = (y - h / 2.0 + 0.5) / (h / 2.0);
                if (dx * dx + dy * dy > 1.0) continue;
                const TAlphaColor color = (x + y) % 3 != 0 ? colors[i] : ((colors[i] & 0x00C0C0C0u) | 0xFF000000u);
                image.Row(y)[x] = color;
            }
        SaveStamp(AFolder, SanitizeStampName(Translate(names[i])), image);
    }
}

} // namespace

std::unordered_map<std::string, std::function<void()>> TFormMain::ImageMenuCommands()
{
    return {
        {"ActCanvasSize", [this] { ActCanvasSize(); }},
        {"ActResizeDocument", [this] { ActResizeDocument(); }},
        {"ActScaleDialog", [this] { ActScaleDialog(); }},
        {"ActGenerateRotations", [this] { ActGenerateRotations(); }},
        {"ActArray", [this] { ActArray(); }},
        {"ActOutline", [this] { ActOutline(); }},
        {"ActCreateStamp", [this] { ActCreateStamp(); }},
        {"ActUseStamp", [this] { ActUseStamp(); }},
    };
}

std::vector<int32_t> TFormMain::CommandFrameRange() const
{
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    std::vector<int32_t> frames;
    for (int32_t f = first; f <= last; ++f) frames.push_back(f);
    return frames;
}

void TFormMain::ActCanvasSize()
{
    if (!FDocument) return;
    if (FDocument->Sheet().IsSheet()) {
        // A sheet's canvas follows its layout: the layout command changes it.
        if (FActSheetLayout && FActSheetLayout->isEnabled()) FActSheetLayout->trigger();
        else SetStatusMessage(Translate("La tela di un foglio segue la sua disposizione"));
        return;
    }
    TFormCanvasSize form(this, FTheme, *FDocument);
    if (form.exec() != QDialog::Accepted) return;
    const int32_t width = form.NewWidth();
    const int32_t height = form.NewHeight();
    const TCanvasAnchor anchor = form.Anchor();
    RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).ResizeCanvas(width, height, anchor); });
    if (FCanvasView) FCanvasView->FitToView();
}

void TFormMain::ActResizeDocument()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    TFormResize form(this, FTheme, *FDocument, &CloneDocument, FContext ? FContext->FrameIndex() : 0);
    if (form.exec() != QDialog::Accepted) return;
    const TResizeOptions options = form.GetOptions();
    RunDocumentCommand([&] { RunResizeDocument(*FDocument, *FHistory, options); });
    if (FCanvasView) FCanvasView->FitToView();
}

void TFormMain::ActScaleDialog()
{
    if (!FDocument) return;
    int numerator = 1;
    int denominator = 1;
    int method = 0;
    if (!ShowScaleDialog(this, FTheme, numerator, denominator, method)) return;
    RunDocumentCommand([&] {
        TEditOps(*FDocument, *FHistory)
            .Transform(FContext->LayerIndex(), FContext->FrameIndex(), TTransformKind::Scale, numerator, denominator,
                       static_cast<TScaleMethod>(method));
    });
}

void TFormMain::ActGenerateRotations()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    const std::vector<int32_t> range = CommandFrameRange();
    TFormRotations form(this, FTheme, *FDocument, &CloneDocument, FContext ? FContext->FrameIndex() : 0, range.front(),
                        range.back(), FLastRotation);
    if (form.exec() != QDialog::Accepted) return;
    const TRotationOptions options = form.GetOptions();
    FLastRotation = options;
    const int32_t width = FDocument->Width();
    const int32_t height = FDocument->Height();
    const int32_t frames = FDocument->FrameCount();
    RunDocumentCommand([&] { RunGenerateRotations(*FDocument, *FHistory, options); });
    if ((FDocument->Width() != width || FDocument->Height() != height) && FCanvasView) FCanvasView->FitToView();
    if (FDocument->FrameCount() > frames && FContext) FContext->SetFrameIndex(frames);
}

void TFormMain::ActArray()
{
    if (!FDocument || !FContext) return;
    CommitFloating();
    FContext->CancelEdit();
    const std::string refusal = CheckArrayTarget(*FDocument, FContext->LayerIndex());
    if (!refusal.empty()) {
        ShowError(refusal);
        return;
    }
    TFormArray form(this, FTheme, *FDocument, &CloneDocument, FContext->LayerIndex(), FContext->FrameIndex());
    if (form.exec() != QDialog::Accepted) return;
    const TArrayOptions options = form.GetOptions();
    RememberArrayOptions(options);
    int32_t target = -1;
    RunDocumentCommand([&] {
        target = RunArray(*FDocument, *FHistory, FContext->LayerIndex(), FContext->FrameIndex(), options,
                          Translate("Array"), Translate("Array"));
    });
    if (target >= 0) FContext->SetLayerIndex(target);
}

void TFormMain::ActOutline()
{
    if (!FDocument || !FContext) return;
    CommitFloating();
    FContext->CancelEdit();
    if (FContext->PrimaryIndex() == 0) {
        ShowError(Translate("Il contorno usa il colore primario: scegli un colore della palette"));
        return;
    }
    const bool animation = FDocument->Kind() == TDocumentKind::Animation;
    if (FDocument->Kind() == TDocumentKind::Static) FOutlineFrames = TOutlineFrames::Current;
    TFormOutline form(this, FTheme, FOutlineOptions, FOutlineFrames, animation);
    if (form.exec() != QDialog::Accepted) return;
    FOutlineOptions = form.GetOptions();
    FOutlineFrames = form.GetFrames();
    TOutlineOptions options = FOutlineOptions;
    options.Color = FContext->PrimaryIndex();
    options.LayerName = Translate("Contorno");
    const int32_t layer = FContext->LayerIndex();
    if (options.Target == TOutlineTarget::ActiveLayer &&
        (layer < 0 || layer >= FDocument->LayerCount() || !FDocument->GetLayer(layer).IsEditable())) {
        ShowError(Translate("Il livello attivo è bloccato o nascosto"));
        return;
    }
    std::vector<int32_t> frames;
    switch (FOutlineFrames) {
    case TOutlineFrames::Selected: frames = CommandFrameRange(); break;
    case TOutlineFrames::All:
        for (int32_t f = 0; f < FDocument->FrameCount(); ++f) frames.push_back(f);
        break;
    case TOutlineFrames::Current: frames = {FContext->FrameIndex()}; break;
    }
    TSpriteDocument& document = *FDocument;
    const bool done = RunDocumentCommand([&] {
        FHistory->Execute(std::make_unique<TStructureCommand>(document, Translate("Contorno"), [&document, layer, frames, options] {
            ApplyOutline(document, layer, frames, options, &document.Selection());
        }));
    });
    if (!done) return;
    if (options.Target == TOutlineTarget::ActiveLayer) ReportLinkedFrames(frames, {layer});
    else FContext->SetLayerIndex(layer + 1);
}

std::string TFormMain::StampsFolder()
{
    if (!FOptions.CaptureMode) return (std::filesystem::path(TPreferences::DefaultFolder()) / "stamps").string();
    // Capture mode fills a private folder of its own afresh, so pictures never show the user's stamps.
    if (FCaptureStamps) {
        std::error_code error;
        std::filesystem::remove_all(*FCaptureStamps, error);
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-capture-stamps-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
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

void TFormMain::ActCreateStamp()
{
    if (!FDocument || !FContext) return;
    CommitFloating();
    FContext->CancelEdit();
    if (FDocument->Selection().IsEmpty()) {
        ShowError(Translate("Seleziona la parte da salvare come timbro"));
        return;
    }
    TFormStampCreate form(this, FTheme, *FDocument, FContext->FrameIndex(), FContext->LayerIndex(), false,
                          Translate("Timbro"));
    if (form.exec() != QDialog::Accepted) return;
    const std::string name = form.StampName();
    const TRgbaImage image = form.Image();
    if (name.empty()) {
        ShowError(Translate("Scrivi un nome per il timbro"));
        return;
    }
    if (image.Width <= 0 || image.Height <= 0) return;
    const std::string folder = StampsFolder();
    if (StampExists(folder, name) &&
        !ShowConfirm(this, FTheme, Translate("Crea timbro personalizzato"),
                     TranslateFmt("Esiste già un timbro \"%s\". Sostituirlo?", name), Translate("Sostituisci"),
                     Translate("Annulla")))
        return;
    try {
        SaveStamp(folder, name, image);
        SetStatusMessage(
            TranslateFmt("Timbro \"%s\" salvato: lo trovi in Modifica → Timbri → Usa un timbro personalizzato", name));
    } catch (const ESpriteError& e) {
        ShowError(e.what());
    }
}

void TFormMain::ActUseStamp()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    TFormStamps form(this, FTheme, StampsFolder());
    if (form.exec() != QDialog::Accepted) return;
    const std::string name = form.SelectedName();
    const std::string file = form.SelectedFile();
    try {
        UseStamp(name, file);
    } catch (const ESpriteError& e) {
        ShowError(e.what());
    }
}

void TFormMain::UseStamp(const std::string& AName, const std::string& AFile)
{
    const TRgbaImage image = LoadStamp(AFile);
    const std::unique_ptr<TPalette> palette = FDocument->Palette().Clone();
    std::unique_ptr<TPixelBuffer> brush = StampToPixels(*palette, image, true);
    if (palette->Count() > FDocument->Palette().Count())
        RunPaletteCommand([&] {
            TPaletteOps(*FDocument, *FHistory)
                .ApplyPalette(*palette, TPaletteApplyMode::KeepIndices, Translate("Usa il timbro"));
        });
    const std::shared_ptr<ITool> tool = FRegistry ? FRegistry->Find("clone-stamp") : nullptr;
    if (!tool) return;
    SelectTool(tool);
    if (auto* stamp = dynamic_cast<TCloneStampTool*>(tool.get())) stamp->SetBrush(std::move(brush), AName);
}

} // namespace qm
