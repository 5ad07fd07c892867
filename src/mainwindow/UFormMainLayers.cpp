// Layer commands: the Layer menu, the layer panel's rows and buttons, the opacity and blend
// controls, reference layers; and what the editing commands share (the input question, the
// operations over the active document, the menu handlers and the panel bindings).

#include "mainwindow/UFormMain.h"

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTextUtils.h"
#include "operations/ui/UFormCanvasSize.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UInputQuery.h"
#include "tools/UToolContext.h"
#include "views/ULayerPanel.h"
#include "views/UPaletteGroupsView.h"
#include "views/UPaletteView.h"

#include <QComboBox>
#include <QDialog>
#include <QImageReader>
#include <QSpinBox>

#include <filesystem>

namespace qm {

namespace {

// Stored untranslated (TrNoop) and passed through Translate only when the open dialog is shown, so
// the filter text follows the language in use; the part after the bar repeats the extensions the
// description names.
constexpr const char* kReferenceFilter = TrNoop("Immagini (*.png;*.jpg;*.jpeg;*.bmp;*.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif");

} // namespace

// Maps each menu action name to its handler; every lambda captures this, so the map must not
// outlive the form, and each handler reads the document and context only when it runs, not when
// the map is built.
std::unordered_map<std::string, std::function<void()>> TFormMain::EditingMenuCommands()
{
    return {
        // Layers
        {"ActNewLayer", [this] { ActNewLayer(); }},
        {"ActDuplicateLayer", [this] { ActDuplicateLayer(); }},
        {"ActDeleteLayer", [this] { ActDeleteLayer(); }},
        {"ActRenameLayer", [this] { ActRenameLayer(); }},
        {"ActReferenceFromFile", [this] { ActReferenceFromFile(); }},
        {"ActReferenceFromClipboard", [this] { ActReferenceFromClipboard(); }},
        {"ActReferenceProps", [this] { ActReferenceProps(); }},
        {"ActLayerUp", [this] { ActLayerUp(); }},
        {"ActLayerDown", [this] { ActLayerDown(); }},
        {"ActMergeDown", [this] { ActMergeDown(); }},
        {"ActMergeVisible", [this] { ActMergeVisible(); }},
        {"ActFlatten", [this] { ActFlatten(); }},
        // Palette editing
        {"ActAddColor", [this] { ActAddColor(); }},
        {"ActDuplicateColor", [this] { ActDuplicateColor(); }},
        {"ActEditColor", [this] { ActEditColor(); }},
        {"ActRenameColor", [this] { ActRenameColor(); }},
        {"ActRemoveColor", [this] { ActRemoveColor(); }},
        {"ActNewGroup", [this] { ActNewGroup(); }},
        {"ActRenameGroup", [this] { ActRenameGroup(); }},
        {"ActSortGroup", [this] { ActSortGroup(); }},
        {"ActDeleteGroup", [this] { ActDeleteGroup(); }},
        {"ActPaletteProperties", [this] { ActPaletteProperties(); }},
        {"ActLockPalette", [this] { ActLockPalette(); }},
        // Palette files, library, variants and the linked file
        {"ActImportPalette", [this] { ActImportPalette(); }},
        {"ActExtractPalette", [this] { ActExtractPalette(); }},
        {"ActExportPalette", [this] { ActExportPalette(); }},
        {"ActPaletteLibrary", [this] { ActPaletteLibrary(); }},
        {"ActSaveToLibrary", [this] { ActSaveToLibrary(); }},
        {"ActNewVariant", [this] { ActNewVariant(); }},
        {"ActRenameVariant", [this] { ActRenameVariant(); }},
        {"ActDeleteVariant", [this] { ActDeleteVariant(); }},
        {"ActLinkPalette", [this] { ActLinkPalette(); }},
        {"ActReloadPalette", [this] { ActReloadPalette(); }},
        {"ActUnlinkPalette", [this] { ActUnlinkPalette(); }},
        // Clipboard, selection and transforms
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
    };
}

// Binds the layer panel, the opacity and blend controls, the variant combo and the palette views
// to their handlers; each binding is skipped when its widget is null, and UpdatePaletteInfo runs
// last so the palette controls match the state from the start.
void TFormMain::InitEditingCommands()
{
    if (FLayerPanel) {
        // Row clicks reach the same handlers as the Layer menu; the rename and toggle handlers
        // check the index range themselves.
        FLayerPanel->OnSelectLayer = [this](TLayerPanel&, int32_t ALayer) { LayerSelect(ALayer); };
        FLayerPanel->OnToggleVisible = [this](TLayerPanel&, int32_t ALayer) { LayerToggleVisible(ALayer); };
        FLayerPanel->OnToggleLock = [this](TLayerPanel&, int32_t ALayer) { LayerToggleLock(ALayer); };
        FLayerPanel->OnRenameLayer = [this](TLayerPanel&, int32_t ALayer) { LayerRename(ALayer); };
        FLayerPanel->OnMoveLayer = [this](TLayerPanel&, int32_t AFrom, int32_t ATo) { LayerMove(AFrom, ATo); };
    }
    if (FLayerOpacity) {
        // A typed value counts once it is complete (Enter or leaving the box), not per digit.
        FLayerOpacity->setKeyboardTracking(false);
        // valueChanged also fires when code sets the value; LayerOpacityChange ignores those calls
        // while FUpdatingLayerControls is set.
        connect(FLayerOpacity, &QSpinBox::valueChanged, this, [this] { LayerOpacityChange(); });
    }
    if (FLayerBlend) connect(FLayerBlend, &QComboBox::currentIndexChanged, this, [this] { LayerBlendChange(); });
    if (FVariantCombo) connect(FVariantCombo, &QComboBox::currentIndexChanged, this, [this] { VariantComboChange(); });
    if (FPaletteView) FPaletteView->OnEntryDoubleClick = [this](TPaletteView&, int32_t) { ActEditColor(); };
    if (FGroupsView) {
        FGroupsView->OnSelectGroup = [this](TPaletteGroupsView&) { UpdateGroupActions(); };
        // The clicked group is selected first because ActRenameGroup works on the selected group.
        FGroupsView->OnGroupDoubleClick = [this](TPaletteGroupsView& ASender, int32_t AGroup) {
            ASender.SetSelectedGroup(AGroup);
            ActRenameGroup();
        };
    }
    UpdatePaletteInfo();
}

// Null when there is no document or history, and every command treats null as nothing to do; each
// call builds a fresh object bound by reference to the current document and history, so it must
// not be kept past a document switch.
std::unique_ptr<TLayerOps> TFormMain::LayerOps()
{
    if (!FDocument || !FHistory) return nullptr;
    return std::make_unique<TLayerOps>(*FDocument, *FHistory);
}

std::unique_ptr<TPaletteOps> TFormMain::PaletteOps()
{
    if (!FDocument || !FHistory) return nullptr;
    return std::make_unique<TPaletteOps>(*FDocument, *FHistory);
}

// AValues carries the starting answers in and the typed answers out; a false result makes every
// caller here drop the command.
bool TFormMain::InputQuery(const std::string& ACaption, const std::vector<std::string>& APrompts,
                           std::vector<std::string>& AValues)
{
    return qm::InputQuery(this, FTheme, ACaption, APrompts, AValues);
}

void TFormMain::ActNewLayer()
{
    auto ops = LayerOps();
    if (!ops) return;
    // The new layer is placed relative to the layer active now; added stays -1 unless the command
    // ran, and the active index changes only when RunDocumentCommand reports success.
    const int32_t current = FContext->LayerIndex();
    int32_t added = -1;
    if (RunDocumentCommand([&] { added = ops->AddLayer(current); })) FContext->SetLayerIndex(added);
}

void TFormMain::ActDuplicateLayer()
{
    auto ops = LayerOps();
    if (!ops) return;
    const int32_t current = FContext->LayerIndex();
    int32_t copy = -1;
    if (RunDocumentCommand([&] { copy = ops->DuplicateLayer(current); })) FContext->SetLayerIndex(copy);
}

void TFormMain::ActDeleteLayer()
{
    auto ops = LayerOps();
    if (!ops) return;
    // LayerCount is read after the command returns, so LayerAfterDelete gets the count without the
    // deleted layer; the controls are refreshed whether or not the delete ran.
    const int32_t current = FContext->LayerIndex();
    if (RunDocumentCommand([&] { ops->DeleteLayer(current); }))
        FContext->SetLayerIndex(LayerAfterDelete(current, FDocument->LayerCount()));
    UpdateLayerControls();
}

void TFormMain::ActRenameLayer()
{
    if (FDocument) LayerRename(FContext->LayerIndex());
}

void TFormMain::LayerRename(int32_t ALayerIndex)
{
    auto ops = LayerOps();
    if (!ops || ALayerIndex < 0 || ALayerIndex >= FDocument->LayerCount()) return;
    // The question opens with the layer's current name, and an empty answer leaves the name
    // unchanged.
    std::vector<std::string> answer = {FDocument->GetLayer(ALayerIndex).Name()};
    if (!InputQuery(Translate("Rinomina livello"), {Translate("Nome")}, answer) || answer.front().empty()) return;
    RunDocumentCommand([&] { ops->RenameLayer(ALayerIndex, answer.front()); });
}

void TFormMain::LayerToggleVisible(int32_t ALayerIndex)
{
    auto ops = LayerOps();
    if (!ops || ALayerIndex < 0 || ALayerIndex >= FDocument->LayerCount()) return;
    // The state is read before the command and its opposite is set through the ops, so each toggle
    // is recorded in the history like any other edit.
    const bool visible = FDocument->GetLayer(ALayerIndex).Visible();
    RunDocumentCommand([&] { ops->SetVisible(ALayerIndex, !visible); });
}

void TFormMain::LayerToggleLock(int32_t ALayerIndex)
{
    auto ops = LayerOps();
    if (!ops || ALayerIndex < 0 || ALayerIndex >= FDocument->LayerCount()) return;
    const bool locked = FDocument->GetLayer(ALayerIndex).Locked();
    RunDocumentCommand([&] { ops->SetLocked(ALayerIndex, !locked); });
}

void TFormMain::LayerMove(int32_t AFrom, int32_t ATo)
{
    auto ops = LayerOps();
    if (!ops) return;
    // The active index follows the moved layer to ATo, and only when the move ran.
    if (RunDocumentCommand([&] { ops->MoveLayer(AFrom, ATo); })) FContext->SetLayerIndex(ATo);
    UpdateLayerControls();
}

void TFormMain::ActLayerUp()
{
    if (!FDocument) return;
    const int32_t current = FContext->LayerIndex();
    // Up means a higher index; with 3 layers the top is 2, so current 1 calls LayerMove(1, 2)
    // while current 2 does nothing.
    if (current < FDocument->LayerCount() - 1) LayerMove(current, current + 1);
}

void TFormMain::ActLayerDown()
{
    if (!FDocument) return;
    const int32_t current = FContext->LayerIndex();
    // Layer 0 is the bottom and cannot move down.
    if (current > 0) LayerMove(current, current - 1);
}

void TFormMain::LayerSelect(int32_t ALayerIndex)
{
    // A floating selection is committed while the previous layer is still the active one, before
    // the index changes.
    CommitFloating();
    FContext->SetLayerIndex(ALayerIndex);
}

void TFormMain::LayerOpacityChange()
{
    // Skipped while FUpdatingLayerControls is set, so refreshing the controls from the document
    // does not record an opacity change.
    if (FUpdatingLayerControls || !FDocument || !FLayerOpacity) return;
    auto ops = LayerOps();
    const int32_t current = FContext->LayerIndex();
    const uint8_t opacity = LayerOpacityFromPercent(FLayerOpacity->value());
    RunDocumentCommand([&] { ops->SetOpacity(current, opacity); });
}

void TFormMain::LayerBlendChange()
{
    // An index of -1 means no item is chosen; the combo's item order must match TBlendMode's
    // order, since the index is cast straight to it.
    if (FUpdatingLayerControls || !FDocument || !FLayerBlend || FLayerBlend->currentIndex() < 0) return;
    auto ops = LayerOps();
    const int32_t current = FContext->LayerIndex();
    const auto mode = static_cast<TBlendMode>(FLayerBlend->currentIndex());
    RunDocumentCommand([&] { ops->SetBlendMode(current, mode); });
}

void TFormMain::ActReferenceFromFile()
{
    if (!FDocument) return;
    const std::string path = ChooseOpenFile(this, Translate(kReferenceFilter), DefaultDialogFolder());
    if (path.empty()) return;
    QImageReader reader(QString::fromStdString(path));
    // The size is known before anything is decoded: an oversized picture is refused unread.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxReferenceSide || size.height() > kMaxReferenceSide)) {
        ShowError(Translate("L'immagine è troppo grande per un livello di riferimento (al massimo 8192 × 8192)"));
        return;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        ShowError(Translate("Impossibile aprire il file: ") + path);
        return;
    }
    // The layer is named after the file name without folder or extension, so a path ending in
    // sky.png gives "sky".
    AddReferenceLayer(PictureOf(image), std::filesystem::path(path).stem().string());
}

void TFormMain::ActReferenceFromClipboard()
{
    if (!FDocument) return;
    TClipboardProblem problem = TClipboardProblem::None;
    // A problem is reported apart from the result: a problem shows an error, while no problem and
    // no usable picture only means the clipboard holds no image and gets a status message.
    const std::unique_ptr<TRgbaImage> picture = ReadClipboardPicture(kMaxReferenceSide, problem);
    if (problem != TClipboardProblem::None) {
        ShowError(problem == TClipboardProblem::TooLarge
                      ? Translate("L'immagine è troppo grande per un livello di riferimento (al massimo 8192 × 8192)")
                      : Translate("L'immagine negli appunti non è leggibile"));
        return;
    }
    if (!picture || picture->Width < 1 || picture->Height < 1) {
        SetStatusMessage(Translate("Negli appunti non c'è un'immagine"));
        return;
    }
    AddReferenceLayer(*picture, Translate("Riferimento"));
}

void TFormMain::AddReferenceLayer(const TRgbaImage& AImage, const std::string& AName)
{
    auto ops = LayerOps();
    if (!ops || AImage.Width < 1 || AImage.Height < 1) return;
    // Repeats the side limit for pictures whose size was not known before decoding and for every
    // other caller.
    if (AImage.Width > kMaxReferenceSide || AImage.Height > kMaxReferenceSide) {
        ShowError(Translate("L'immagine è troppo grande per un livello di riferimento (al massimo 8192 × 8192)"));
        return;
    }
    // Committed before the layer is added, so a floating selection is settled on the layer it was
    // on.
    CommitFloating();
    TReferenceImage reference = TReferenceImage::Create(AImage.Width, AImage.Height, AImage.Pixels);
    // The reference is scaled and placed to fit the document's size before it becomes a layer.
    reference.FitTo(FDocument->Width(), FDocument->Height());
    const int32_t current = FContext->LayerIndex();
    int32_t added = -1;
    if (RunDocumentCommand([&] { added = ops->AddReferenceLayer(current, reference, AName); }))
        FContext->SetLayerIndex(added);
}

void TFormMain::ActReferenceProps()
{
    auto ops = LayerOps();
    if (!ops) return;
    const int32_t current = FContext->LayerIndex();
    // Only a reference layer has placement properties; any other layer, or an index out of range,
    // ends with a status hint.
    if (current < 0 || current >= FDocument->LayerCount() || !FDocument->GetLayer(current).IsReference()) {
        SetStatusMessage(Translate("Scegli prima un livello di riferimento"));
        return;
    }
    TFormReference dialog(this, FTheme, FDocument->GetLayer(current).Reference(), FDocument->Width(),
                          FDocument->Height());
    if (dialog.exec() != QDialog::Accepted) return;
    const TReferenceImage image = dialog.Image();
    // The placement from the accepted dialog is applied through the ops under the named history
    // entry; a cancelled dialog changes nothing.
    RunDocumentCommand([&] { ops->SetReference(current, image, Translate("Posizione e scala del riferimento")); });
}

void TFormMain::ActMergeDown()
{
    auto ops = LayerOps();
    if (!ops) return;
    const int32_t current = FContext->LayerIndex();
    // Computed before the merge because the upper layer no longer exists afterwards; current > 0
    // ensures there is a layer below to merge into.
    const bool blended = current > 0 && current < FDocument->LayerCount() && LayerNeedsBlending(*FDocument, current);
    int32_t merged = -1;
    if (!RunDocumentCommand([&] { merged = ops->MergeDown(current); })) return;
    FContext->SetLayerIndex(merged);
    UpdateLayerControls();
    if (blended) SetStatusMessage(Translate("Livelli uniti: opacità e fusione del livello di sopra non si conservano"));
}

void TFormMain::ActMergeVisible()
{
    auto ops = LayerOps();
    if (!ops) return;
    int32_t merged = -1;
    // The active index moves to the layer MergeVisible returns, and only when the command ran.
    if (!RunDocumentCommand([&] { merged = ops->MergeVisible(); })) return;
    FContext->SetLayerIndex(merged);
    UpdateLayerControls();
}

void TFormMain::ActFlatten()
{
    auto ops = LayerOps();
    if (!ops) return;
    if (!RunDocumentCommand([&] { ops->Flatten(); })) return;
    // After flattening, the active index is set to 0 and the layer controls are refreshed to
    // match.
    FContext->SetLayerIndex(0);
    UpdateLayerControls();
}

} // namespace qm
