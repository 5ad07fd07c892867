// The "Livelli" side panel and the Layer menu: the layer list with its rows and buttons, the
// opacity and blend controls, reference layers, merging and flattening.

#include "mainwindow/parts/ULayersPart.h"

#include "mainwindow/parts/UClipboardPicture.h"
#include "mainwindow/parts/UPartWidgets.h"

#include "model/UChosenFile.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTextUtils.h"
#include "operations/UEditingCommandRules.h"
#include "operations/ULayerOps.h"
#include "operations/ui/UFormCanvasSize.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFieldValues.h"
#include "shell/ui/UInputQuery.h"
#include "tools/UToolContext.h"
#include "views/UDockLayout.h"
#include "views/ULayerPanel.h"
#include "views/USidePanel.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QImageReader>
#include <QSpinBox>
#include <QToolButton>

#include <filesystem>

namespace qm {

namespace {

// Only marked for translation here; ActReferenceFromFile translates it when the dialog opens. Each
// "|" pairs a description with its patterns.
constexpr const char* kReferenceFilter = TrNoop("Immagini (*.png;*.jpg;*.jpeg;*.bmp;*.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif");
// The largest of these formats at the largest reference picture is a PNG of 16 bits a channel.
constexpr uint64_t kMaxReferenceFileBytes = kChosenPngBytes;

} // namespace

// Each Layer menu action name maps to a lambda that calls the matching handler on this part. The
// menus reach the handlers only through these names.
void TLayersPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.insert({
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
    });
}

// Builds the panel from top to bottom: header buttons, the layer list, then one row with the
// opacity box docked left and the blend box filling the rest. The panel's callbacks and the
// controls' signals are hooked up only at the end, once every control exists.
void TLayersPart::BuildWidgets()
{
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    // Captures the theme by reference, so it is only valid inside this method, where every button
    // is made.
    const auto button = [&theme](TIconId AIcon, const char* AHint, std::function<void()> AOnClick) {
        return NewIconButton(nullptr, theme, AIcon, AHint, std::move(AOnClick));
    };
    FLayersSection = FHost.AddSidePanel("layers", TIconId::PanelLayers, Translate("Livelli"));
    // The panel's own buttons leave it with the keys on the new row, so that F2 names it next.
    HeaderTool(FLayersSection, button(TIconId::Plus, "Nuovo livello", [this] {
        ActNewLayer();
        FocusLayerPanel();
    }));
    HeaderTool(FLayersSection, button(TIconId::Duplicate, "Duplica il livello", [this] {
        ActDuplicateLayer();
        FocusLayerPanel();
    }));
    // Unlike new and duplicate, delete leaves the focus where it was.
    HeaderTool(FLayersSection, button(TIconId::Trash, "Elimina il livello", [this] { ActDeleteLayer(); }));
    FLayerPanel = new TLayerPanel;
    FLayersSection->AddContent(FLayerPanel, QMargins(-4, 4, -4, 0));
    FLayerPanel->SetTheme(theme);
    QWidget* layerRow = NewRow(nullptr, 26);
    FLayersSection->AddContent(layerRow, QMargins(0, 8, 0, 0));
    // Parented to the row, so the row's dock layout places it and the row owns it.
    FLayerOpacity = new QSpinBox(layerRow);
    // Narrow enough to leave the blend box room for its longest mode in every language.
    FLayerOpacity->resize(84, 26);
    // The box works in percent; LayerOpacityPercent and LayerOpacityFromPercent convert to and
    // from the layer's 8-bit opacity.
    FLayerOpacity->setRange(0, 100);
    FLayerOpacity->setToolTip(QString::fromStdString(Translate("Opacità del livello (%)")));
    Dock(FLayerOpacity, TDockAlign::Left);
    FLayerBlend = new QComboBox(layerRow);
    // The item order must follow TBlendMode's values, because the combo index is cast straight to
    // and from TBlendMode (UpdateLayerControls and LayerBlendChange).
    for (const char* blend : {TrNoop("Normale"), TrNoop("Moltiplica"), TrNoop("Schermo")})
        FLayerBlend->addItem(QString::fromStdString(Translate(blend)));
    FLayerBlend->setToolTip(QString::fromStdString(Translate("Fusione del livello")));
    Dock(FLayerBlend, TDockAlign::Client, QMargins(8, 0, 0, 0));

    // A row that was clicked (or keyed) leaves the panel with the focus, so F2, Space, L and the
    // arrows reach it next; the panel itself takes no focus on a press.
    const auto focusPanel = [this] { FocusLayerPanel(); };
    // Selecting, hiding and locking a row all hand the focus back to the panel afterwards.
    // Renaming, moving and editing an effect do not.
    FLayerPanel->OnSelectLayer = [this, focusPanel](TLayerPanel&, int32_t ALayer) {
        LayerSelect(ALayer);
        focusPanel();
    };
    FLayerPanel->OnToggleVisible = [this, focusPanel](TLayerPanel&, int32_t ALayer) {
        LayerToggleVisible(ALayer);
        focusPanel();
    };
    FLayerPanel->OnToggleLock = [this, focusPanel](TLayerPanel&, int32_t ALayer) {
        LayerToggleLock(ALayer);
        focusPanel();
    };
    FLayerPanel->OnRenameLayer = [this](TLayerPanel&, int32_t ALayer) { LayerRename(ALayer); };
    FLayerPanel->OnMoveLayer = [this](TLayerPanel&, int32_t AFrom, int32_t ATo) { LayerMove(AFrom, ATo); };
    // Effects are edited by the host, not by this part.
    FLayerPanel->OnEditEffect = [this](TLayerPanel&, int32_t ALayer) { FHost.LayerEditEffect(ALayer); };
    // A typed value counts once it is complete (Enter or leaving the box), not per digit.
    FLayerOpacity->setKeyboardTracking(false);
    // With the control as the context object, Qt drops the connection when the control is
    // destroyed.
    QObject::connect(FLayerOpacity, &QSpinBox::valueChanged, FLayerOpacity, [this] { LayerOpacityChange(); });
    QObject::connect(FLayerBlend, &QComboBox::currentIndexChanged, FLayerBlend, [this] { LayerBlendChange(); });
}

// Skips setFocus when the panel already has it, so no extra focus-in is sent.
void TLayersPart::FocusLayerPanel()
{
    if (FLayerPanel && !FLayerPanel->hasFocus()) FLayerPanel->setFocus(Qt::MouseFocusReason);
}

// The panel is rebound to the session's document before the controls are refreshed, because
// UpdateLayerControls reads the active layer from that document.
void TLayersPart::SessionBound()
{
    if (FLayerPanel) FLayerPanel->SetDocument(FHost.Document());
    UpdateLayerControls();
}

// When the widgets were never built there is nothing to detach. Otherwise the panel lets go of
// both the document and the context.
void TLayersPart::Release()
{
    if (!FLayerPanel) return;
    FLayerPanel->SetDocument(nullptr);
    FLayerPanel->SetContext(nullptr);
}

// The panel's active row is set even when the controls are missing. When the index is out of
// range, for example -1 with no layer, the boxes keep their last values.
void TLayersPart::UpdateLayerControls()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !FLayerPanel) return;
    const int32_t index = FHost.Context()->LayerIndex();
    FLayerPanel->SetActiveLayer(index);
    if (!FLayerOpacity || !FLayerBlend) return;
    if (index < 0 || index >= document->LayerCount()) return;
    const TSpriteLayer& layer = document->GetLayer(index);
    // The controls' change handlers ignore what the part fills in itself.
    FUpdatingLayerControls = true;
    ShowFieldValue(*FLayerOpacity, LayerOpacityPercent(layer.Opacity()));
    FLayerBlend->setCurrentIndex(static_cast<int>(layer.BlendMode()));
    FUpdatingLayerControls = false;
}

// A fresh TLayerOps is built for each command, bound to the current document and history. It is
// null when either one is missing, and every caller returns on null.
std::unique_ptr<TLayerOps> TLayersPart::Ops() const
{
    if (!FHost.Document() || !FHost.History()) return nullptr;
    return std::make_unique<TLayerOps>(*FHost.Document(), *FHost.History());
}

// RunDocumentCommand reports whether the command went through. Only then does the new layer,
// placed from the current index, become active; on failure added stays -1 and is never used.
void TLayersPart::ActNewLayer()
{
    auto ops = Ops();
    if (!ops) return;
    const int32_t current = FHost.Context()->LayerIndex();
    int32_t added = -1;
    if (FHost.RunDocumentCommand([&] { added = ops->AddLayer(current); })) FHost.Context()->SetLayerIndex(added);
}

void TLayersPart::ActDuplicateLayer()
{
    auto ops = Ops();
    if (!ops) return;
    const int32_t current = FHost.Context()->LayerIndex();
    int32_t copy = -1;
    if (FHost.RunDocumentCommand([&] { copy = ops->DuplicateLayer(current); })) FHost.Context()->SetLayerIndex(copy);
}

// The new active layer comes from LayerAfterDelete and the count after deletion. The controls are
// refreshed whether or not the delete succeeded.
void TLayersPart::ActDeleteLayer()
{
    auto ops = Ops();
    if (!ops) return;
    const int32_t current = FHost.Context()->LayerIndex();
    if (FHost.RunDocumentCommand([&] { ops->DeleteLayer(current); }))
        FHost.Context()->SetLayerIndex(LayerAfterDelete(current, FHost.Document()->LayerCount()));
    UpdateLayerControls();
}

void TLayersPart::ActRenameLayer()
{
    if (FHost.Document()) LayerRename(FHost.Context()->LayerIndex());
}

// The dialog is modal, so the document's identity is taken before it and checked after. If another
// document became active meanwhile, the rename is dropped. An empty name is ignored.
void TLayersPart::LayerRename(int32_t ALayerIndex)
{
    auto ops = Ops();
    if (!ops || ALayerIndex < 0 || ALayerIndex >= FHost.Document()->LayerCount()) return;
    std::vector<std::string> answer = {FHost.Document()->GetLayer(ALayerIndex).Name()};
    const uint64_t identity = ActiveIdentity();
    if (!InputQuery(FHost.DialogOwner(), FHost.Theme(), Translate("Rinomina livello"), {Translate("Nome")}, answer) ||
        answer.front().empty() || !StillActive(identity))
        return;
    FHost.RunDocumentCommand([&] { ops->RenameLayer(ALayerIndex, answer.front()); });
}

// Reads the current flag and stores its inverse as one document command. Lock works the same way
// below.
void TLayersPart::LayerToggleVisible(int32_t ALayerIndex)
{
    auto ops = Ops();
    if (!ops || ALayerIndex < 0 || ALayerIndex >= FHost.Document()->LayerCount()) return;
    const bool visible = FHost.Document()->GetLayer(ALayerIndex).Visible();
    FHost.RunDocumentCommand([&] { ops->SetVisible(ALayerIndex, !visible); });
}

void TLayersPart::LayerToggleLock(int32_t ALayerIndex)
{
    auto ops = Ops();
    if (!ops || ALayerIndex < 0 || ALayerIndex >= FHost.Document()->LayerCount()) return;
    const bool locked = FHost.Document()->GetLayer(ALayerIndex).Locked();
    FHost.RunDocumentCommand([&] { ops->SetLocked(ALayerIndex, !locked); });
}

// Takes its indices as given: ActLayerUp and ActLayerDown bound them, and the panel supplies drag
// targets. On success the moved layer stays active at its new index.
void TLayersPart::LayerMove(int32_t AFrom, int32_t ATo)
{
    auto ops = Ops();
    if (!ops) return;
    if (FHost.RunDocumentCommand([&] { ops->MoveLayer(AFrom, ATo); })) FHost.Context()->SetLayerIndex(ATo);
    UpdateLayerControls();
}

// Up means toward a higher index. With 3 layers and the current one at 2, the test 2 < 2 fails and
// nothing moves.
void TLayersPart::ActLayerUp()
{
    if (!FHost.Document()) return;
    const int32_t current = FHost.Context()->LayerIndex();
    if (current < FHost.Document()->LayerCount() - 1) LayerMove(current, current + 1);
}

// The bottom layer, index 0, cannot move down.
void TLayersPart::ActLayerDown()
{
    if (!FHost.Document()) return;
    const int32_t current = FHost.Context()->LayerIndex();
    if (current > 0) LayerMove(current, current - 1);
}

// Floating content is committed before the active layer changes.
void TLayersPart::LayerSelect(int32_t ALayerIndex)
{
    FHost.CommitFloating();
    FHost.Context()->SetLayerIndex(ALayerIndex);
}

// Ignores changes the part fills in itself. The value is converted from percent back to the
// layer's byte.
void TLayersPart::LayerOpacityChange()
{
    if (FUpdatingLayerControls || !FHost.Document() || !FLayerOpacity) return;
    auto ops = Ops();
    const int32_t current = FHost.Context()->LayerIndex();
    const uint8_t opacity = LayerOpacityFromPercent(FLayerOpacity->value());
    FHost.RunDocumentCommand([&] { ops->SetOpacity(current, opacity); });
}

void TLayersPart::LayerBlendChange()
{
    // currentIndex is -1 while the combo is empty, which maps to no blend mode.
    if (FUpdatingLayerControls || !FHost.Document() || !FLayerBlend || FLayerBlend->currentIndex() < 0) return;
    auto ops = Ops();
    const int32_t current = FHost.Context()->LayerIndex();
    const auto mode = static_cast<TBlendMode>(FLayerBlend->currentIndex());
    FHost.RunDocumentCommand([&] { ops->SetBlendMode(current, mode); });
}

// Chooses a file, reads it with a size cap, checks the picture's size from its header, decodes it,
// then adds it as a reference layer named after the file.
void TLayersPart::ActReferenceFromFile()
{
    if (!FHost.Document()) return;
    const std::string path = ChooseOpenFile(FHost.DialogOwner(), Translate(kReferenceFilter), FHost.DefaultDialogFolder());
    if (path.empty()) return;
    // Read through the opener, so a pipe, a device or a file whose read would wait never holds the
    // window; the picture is decoded from memory afterwards.
    std::string read;
    // EChosenFileError carries its own message. Any other failure gets a generic message with the
    // path.
    try {
        read = ReadChosenFile(path, kMaxReferenceFileBytes);
    } catch (const EChosenFileError& e) {
        FHost.ShowError(e.what());
        return;
    } catch (const std::exception&) {
        FHost.ShowError(Translate("Impossibile aprire il file: ") + path);
        return;
    }
    // fromRawData does not copy, so read must outlive bytes, buffer and reader. It does: all four
    // are locals of this scope.
    QByteArray bytes = QByteArray::fromRawData(read.data(), static_cast<qsizetype>(read.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is known before anything is decoded: an oversized picture is refused unread.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxReferenceSide || size.height() > kMaxReferenceSide)) {
        FHost.ShowError(Translate("L'immagine è troppo grande per un livello di riferimento (al massimo 8192 × 8192)"));
        return;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        FHost.ShowError(Translate("Impossibile aprire il file: ") + path);
        return;
    }
    // The layer takes the file's stem: "/pics/sky.png" gives "sky".
    AddReferenceLayer(PictureOf(image), std::filesystem::path(path).stem().string());
}

// A clipboard that could not be read, or is too large, is reported as an error. A clipboard with
// no picture gets a refusal instead.
void TLayersPart::ActReferenceFromClipboard()
{
    if (!FHost.Document()) return;
    TClipboardProblem problem = TClipboardProblem::None;
    const std::unique_ptr<TRgbaImage> picture = ReadClipboardPicture(kMaxReferenceSide, problem);
    if (problem != TClipboardProblem::None) {
        FHost.ShowError(problem == TClipboardProblem::TooLarge
                      ? Translate("L'immagine è troppo grande per un livello di riferimento (al massimo 8192 × 8192)")
                      : Translate("L'immagine negli appunti non è leggibile"));
        return;
    }
    if (!picture || picture->Width < 1 || picture->Height < 1) {
        // The refusal stays while the clipboard's generation is unchanged, that is, until
        // something new is copied.
        FHost.Context()->ShowRefusal(Translate("Negli appunti non c'è un'immagine"),
                                     [generation = ClipboardGeneration()](const TToolContext&) {
                                         return ClipboardGeneration() == generation;
                                     });
        return;
    }
    AddReferenceLayer(*picture, Translate("Riferimento"));
}

// The size is checked here too, because the clipboard path reaches this method without a header
// check. The reference is fitted to the document's size before the layer is added relative to the
// current index.
void TLayersPart::AddReferenceLayer(const TRgbaImage& AImage, const std::string& AName)
{
    auto ops = Ops();
    if (!ops || AImage.Width < 1 || AImage.Height < 1) return;
    if (AImage.Width > kMaxReferenceSide || AImage.Height > kMaxReferenceSide) {
        FHost.ShowError(Translate("L'immagine è troppo grande per un livello di riferimento (al massimo 8192 × 8192)"));
        return;
    }
    FHost.CommitFloating();
    TReferenceImage reference = TReferenceImage::Create(AImage.Width, AImage.Height, AImage.Pixels);
    reference.FitTo(FHost.Document()->Width(), FHost.Document()->Height());
    const int32_t current = FHost.Context()->LayerIndex();
    int32_t added = -1;
    if (FHost.RunDocumentCommand([&] { added = ops->AddReferenceLayer(current, reference, AName); }))
        FHost.Context()->SetLayerIndex(added);
}

// Works only on a reference layer; otherwise a refusal is shown. Its predicate stays true while
// the context's current layer is not a reference.
void TLayersPart::ActReferenceProps()
{
    auto ops = Ops();
    if (!ops) return;
    const int32_t current = FHost.Context()->LayerIndex();
    if (current < 0 || current >= FHost.Document()->LayerCount() || !FHost.Document()->GetLayer(current).IsReference()) {
        FHost.Context()->ShowRefusal(Translate("Scegli prima un livello di riferimento"), [](const TToolContext& AContext) {
            const TSpriteDocument* document = AContext.Document();
            const int32_t layer = AContext.LayerIndex();
            return document && !(layer >= 0 && layer < document->LayerCount() && document->GetLayer(layer).IsReference());
        });
        return;
    }
    const TSpriteDocument& document = *FHost.Document();
    TFormReference dialog(FHost.DialogOwner(), FHost.Theme(), document.GetLayer(current).Reference(), document.Width(),
                          document.Height());
    const uint64_t identity = ActiveIdentity();
    // As with rename, the result is dropped if the active document changed while the dialog was
    // open.
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TReferenceImage image = dialog.Image();
    FHost.RunDocumentCommand([&] { ops->SetReference(current, image, Translate("Posizione e scala del riferimento")); });
}

// blended is computed before the merge, while the upper layer still exists. current > 0 is needed
// because the bottom layer has nothing below it.
void TLayersPart::ActMergeDown()
{
    auto ops = Ops();
    if (!ops) return;
    const int32_t current = FHost.Context()->LayerIndex();
    const TSpriteDocument& document = *FHost.Document();
    const bool blended = current > 0 && current < document.LayerCount() && LayerNeedsBlending(document, current);
    int32_t merged = -1;
    if (!FHost.RunDocumentCommand([&] { merged = ops->MergeDown(current); })) return;
    FHost.Context()->SetLayerIndex(merged);
    UpdateLayerControls();
    // The warning appears only after a successful merge whose upper layer needed blending.
    if (blended) FHost.SetStatusMessage(Translate("Livelli uniti: opacità e fusione del livello di sopra non si conservano"));
}

// The merged layer becomes active, and the controls show its opacity and blend.
void TLayersPart::ActMergeVisible()
{
    auto ops = Ops();
    if (!ops) return;
    int32_t merged = -1;
    if (!FHost.RunDocumentCommand([&] { merged = ops->MergeVisible(); })) return;
    FHost.Context()->SetLayerIndex(merged);
    UpdateLayerControls();
}

// After flattening, index 0 is made active.
void TLayersPart::ActFlatten()
{
    auto ops = Ops();
    if (!ops) return;
    if (!FHost.RunDocumentCommand([&] { ops->Flatten(); })) return;
    FHost.Context()->SetLayerIndex(0);
    UpdateLayerControls();
}

} // namespace qm
