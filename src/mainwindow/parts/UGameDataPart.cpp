// The window's small editors of data that games read: the "Dati del frame" side panel with the
// frame-data types and events and the coordinate editor of the chosen box or point, a layer's
// parallax settings and their preview, the physics and data layers of a tileset and the
// collisions traced from the tiles' opaque pixels.

#include "mainwindow/parts/UGameDataPart.h"

#include "export/ui/UFormParallax.h"
#include "export/ui/UFormParallaxPreview.h"
#include "mainwindow/parts/UPartWidgets.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"
#include "operations/ULayerOps.h"
#include "shell/UTheme.h"
#include "shell/ui/UFieldValues.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormFrameDataType.h"
#include "tilegen/UTileOps.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tilemaps/ui/UFrameDataPanel.h"
#include "tilemaps/ui/UTileDialogs.h"
#include "tools/UFrameDataOps.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"
#include "views/UDockLayout.h"
#include "views/USidePanel.h"
#include "views/core/UDataEditorRules.h"

#include <QAction>
#include <QLabel>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>

namespace qm {

void TGameDataPart::AddMenuCommands(TMenuCommands& ACommands)
{
    // Each command name maps to its handler, so the menu can call it.
    ACommands.emplace("ActLayerParallax", [this] { ActLayerParallax(); });
    ACommands.emplace("ActParallaxPreview", [this] { ActParallaxPreview(); });
    ACommands.emplace("ActCollisionsFromAlpha", [this] { ActCollisionsFromAlpha(); });
    ACommands.emplace("ActNewPhysicsLayer", [this] { ActNewPhysicsLayer(); });
    ACommands.emplace("ActDeletePhysicsLayer", [this] { ActDeletePhysicsLayer(); });
    ACommands.emplace("ActNewDataLayer", [this] { ActNewDataLayer(); });
    ACommands.emplace("ActDeleteDataLayer", [this] { ActDeleteDataLayer(); });
}

void TGameDataPart::BuildWidgets()
{
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const TThemeTokens tokens = theme->GetTokens();
    FFrameDataSection = FHost.AddSidePanel("frame-data", TIconId::FrameData, Translate("Dati del frame"));
    // The header tools act on the context's current frame data type.
    HeaderTool(FFrameDataSection,
               NewIconButton(nullptr, theme, TIconId::Plus, "Nuovo tipo di dato", [this] { ActNewFrameDataType(); }));
    HeaderTool(FFrameDataSection, NewIconButton(nullptr, theme, TIconId::Pencil, "Modifica il tipo di dato",
                                                [this] { ActEditFrameDataType(); }));
    HeaderTool(FFrameDataSection, NewIconButton(nullptr, theme, TIconId::Trash, "Elimina il tipo di dato",
                                                [this] { ActDeleteFrameDataType(); }));
    FFrameDataPanel = new TFrameDataPanel;
    FFrameDataSection->AddContent(FFrameDataPanel, QMargins(0, 8, 0, 0));
    // The starting height is the 22 px caption plus two 24 px rows, each with a 4 px gap: 22 + 2 ×
    // 28 = 78. RefreshDataEditor replaces it with the state's EditorHeight.
    FDataEditor = NewRow(nullptr, 22 + 2 * (24 + 4));
    FFrameDataSection->AddContent(FDataEditor, QMargins(0, 6, 0, 0));
    FDataCaption = new QLabel(FDataEditor);
    FDataCaption->resize(200, 22);
    FDataCaption->setWordWrap(true);
    StyleLabel(FDataCaption, tokens.Fonts.UIFamily, 11, tokens.Colors.TextMuted);
    Dock(FDataCaption, TDockAlign::Top);
    // The two rows are docked on top under the caption in the order caption, position, size.
    // StackInOrder restores this order after their visibility changes.
    FDataRow = NewRow(FDataEditor, 24);
    Dock(FDataRow, TDockAlign::Top, QMargins(0, 4, 0, 0));
    FDataSizeRow = NewRow(FDataEditor, 24);
    Dock(FDataSizeRow, TDockAlign::Top, QMargins(0, 4, 0, 0));
    // The copy tools sit outside the coordinate editor, so they show even when no box or point is
    // chosen.
    FDataTools = NewRow(nullptr, 26);
    FFrameDataSection->AddContent(FDataTools, QMargins(0, 6, 0, 0));
    NewIconButton(FDataTools, theme, TIconId::PrevFrame, "Copia i dati dal frame precedente",
                  [this] { ActCopyDataFromPrevious(); });
    NewIconButton(FDataTools, theme, TIconId::Duplicate, "Copia i dati di questo frame nei frame selezionati",
                  [this] { ActCopyDataToSelected(); });
    FFrameDataSection->hide();

    // The caption paints in the theme's muted text.
    theme->Subscribe(FFrameDataSection, [this](ITheme& ATheme) {
        const TThemeTokens current = ATheme.GetTokens();
        // The theme handler restyles only the caption, the one label styled here.
        StyleLabel(FDataCaption, current.Fonts.UIFamily, 11, current.Colors.TextMuted);
    });
    // The section is captured as a plain key because it is being destroyed when this runs; the
    // copied shared_ptr keeps the theme alive until it is unsubscribed.
    QObject::connect(FFrameDataSection, &QObject::destroyed, FFrameDataSection,
                     [theme, section = static_cast<void*>(FFrameDataSection)] { theme->Unsubscribe(section); });
}

void TGameDataPart::MenusBuilt()
{
    // Until this runs, FActParallaxPreview is null and RefreshDataEditor leaves the command's
    // state alone.
    FActParallaxPreview = FHost.CommandAction("ActParallaxPreview");
    TToolContext* context = FHost.Context();
    FFrameDataPanel->SetTheme(FHost.Theme());
    FFrameDataPanel->SetContext(context);
    // The panel's own requests (edit a type, toggle an event) are routed to the edits in this
    // part.
    FFrameDataPanel->OnEditType = [this](TFrameDataPanel&, int32_t AType) { FrameDataTypeEditRequest(AType); };
    FFrameDataPanel->OnToggleEvent = [this](TFrameDataPanel&, int32_t AType) { FrameDataToggleEvent(AType); };
    // Every change of the tool context (frame, data selection, document) may change what the
    // coordinate editor shows.
    if (context) context->Subscribe(this, [this](TToolContext&, const TToolContextEvent&) { RefreshDataEditor(); });
    // The first fill happens once the context is known.
    RefreshDataEditor();
}

void TGameDataPart::SessionBound()
{
    // The panel is given the newly bound document, and the editor is refilled from it.
    if (FFrameDataPanel) FFrameDataPanel->SetDocument(FHost.Document());
    RefreshDataEditor();
}

void TGameDataPart::Release()
{
    // Unsubscribe uses `this`, the same key MenusBuilt subscribed with.
    if (TToolContext* context = FHost.Context()) context->Unsubscribe(this);
    if (!FFrameDataPanel) return;
    FFrameDataPanel->SetDocument(nullptr);
    FFrameDataPanel->SetContext(nullptr);
}

// ---- Coordinate editor ---------------------------------------------------------------------------

void TGameDataPart::EnsureWidgets()
{
    // A non-null FDataX means all four spins exist. A null FDataRow means BuildWidgets has not run
    // yet, so there is nowhere to put them.
    if (FDataX || !FDataRow) return;
    FDataX = AddDataSpin(FDataRow, Translate("x"), 0);
    FDataX->setObjectName("DataX");
    FDataY = AddDataSpin(FDataRow, Translate("y"), 0);
    FDataY->setObjectName("DataY");
    // Width and height start at 1, while x and y may be 0.
    FDataW = AddDataSpin(FDataSizeRow, Translate("Larghezza"), 1);
    FDataW->setObjectName("DataW");
    FDataH = AddDataSpin(FDataSizeRow, Translate("Altezza"), 1);
    FDataH->setObjectName("DataH");
}

QSpinBox* TGameDataPart::AddDataSpin(QWidget* ARow, const std::string& AHint, int AMinimum)
{
    auto* spin = new QSpinBox(ARow);
    spin->resize(104, 24);
    // 4096 is only the starting top. RefreshDataEditor narrows the maximum to the document's size
    // before showing values.
    spin->setRange(AMinimum, 4096);
    spin->setToolTip(QString::fromStdString(AHint));
    spin->setKeyboardTracking(false);
    // A typed value below the minimum (a width of 0) becomes the minimum, not the old value.
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    Dock(spin, TDockAlign::Left, QMargins(0, 0, 4, 0));
    // Any one spin's change writes all four values through DataEditorChange.
    QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), spin, [this] { DataEditorChange(); });
    return spin;
}

void TGameDataPart::RefreshDataEditor()
{
    const TSpriteDocument* document = FHost.Document();
    const TToolContext* context = FHost.Context();
    // A sheet has no parallax to preview.
    if (FActParallaxPreview && document) FActParallaxPreview->setEnabled(!document->Sheet().IsSheet());
    if (!FDataEditor || !document || !context) return;
    // While this flag is set, the spins' valueChanged signals reach DataEditorChange and return at
    // once, so filling the editor records no edit. The guard clears it on every return.
    FUpdatingDataEditor = true;
    const auto cleared = qScopeGuard([this] { FUpdatingDataEditor = false; });
    const int32_t frame = context->FrameIndex();
    // A frame index outside the document is passed on as null data.
    const TFrameData* data = frame >= 0 && frame < document->FrameCount() ? &document->GetFrame(frame).Data() : nullptr;
    const TDataEditorState state = DataEditorState(data, context->DataSelection());
    FDataCaption->setText(QString::fromStdString(state.Caption));
    FDataCaption->setFixedHeight(state.CaptionHeight);
    // The spins are built only the first time a box or point needs them.
    if (state.ShowPosition || state.ShowSize) EnsureWidgets();
    FDataRow->setVisible(state.ShowPosition);
    FDataSizeRow->setVisible(state.ShowSize);
    FDataEditor->setFixedHeight(state.EditorHeight);
    StackInOrder({FDataCaption, FDataRow, FDataSizeRow});
    // With no position shown, the spin values are left as they were.
    if (!state.ShowPosition) return;
    // The maxima are set before the values, since QSpinBox clamps a value to its range. For
    // example, in a 64×32 document x and width stop at 64, and y and height at 32.
    FDataX->setMaximum(document->Width());
    FDataW->setMaximum(document->Width());
    FDataY->setMaximum(document->Height());
    FDataH->setMaximum(document->Height());
    ShowFieldValue(*FDataX, state.Rect.Left);
    ShowFieldValue(*FDataY, state.Rect.Top);
    ShowFieldValue(*FDataW, state.Rect.Width());
    ShowFieldValue(*FDataH, state.Rect.Height());
}

void TGameDataPart::DataEditorChange()
{
    TSpriteDocument* active = FHost.Document();
    const TToolContext* context = FHost.Context();
    if (FUpdatingDataEditor || !active || !context) return;
    const TFrameDataRef selection = context->DataSelection();
    // With nothing selected, no edit is made.
    if (selection.IsNone()) return;
    const int32_t frame = context->FrameIndex();
    const int32_t x = FDataX->value(), y = FDataY->value();
    const int32_t w = FDataW->value(), h = FDataH->value();
    TSpriteDocument& document = *active;
    FHost.RunDocumentCommand([&] {
        TFrameDataOps(document, *FHost.History()).Edit(Translate("Coordinate del dato"), [&](TFrameDataState& AState) {
            // The frame is checked again against the edit's own data list. An index outside it
            // changes nothing, though the command still runs.
            if (frame < 0 || frame >= static_cast<int32_t>(AState.Data().size())) return;
            // The document's size is passed along as the bounds for the new coordinates.
            ApplyDataCoordinates(*AState.Data()[static_cast<size_t>(frame)], selection, x, y, w, h, document.Width(),
                                 document.Height());
        });
    });
    // The editor is refilled from the document after the command.
    RefreshDataEditor();
}

// ---- Layer parallax ----------------------------------------------------------------------------

void TGameDataPart::ActLayerParallax()
{
    if (!FHost.Document() || !FHost.Context()) return;
    const int32_t layer = FHost.Context()->LayerIndex();
    // A layer index outside the document ends the command before the dialog opens.
    if (layer < 0 || layer >= FHost.Document()->LayerCount()) return;
    // The dialog edits a copy. The document changes only through SetParallax, after an accepted
    // dialog while the same document is still active.
    TLayerParallax value = FHost.Document()->GetLayer(layer).Parallax();
    const uint64_t identity = ActiveIdentity();
    if (!ShowParallaxDialog(FHost.DialogOwner(), FHost.Theme(), FHost.Document()->GetLayer(layer).Name(), value) ||
        !StillActive(identity))
        return;
    FHost.RunDocumentCommand([&] { TLayerOps(*FHost.Document(), *FHost.History()).SetParallax(layer, value); });
}

void TGameDataPart::ActParallaxPreview()
{
    // The sheet check matches the command's enabled state kept by RefreshDataEditor.
    if (!FHost.Document() || !FHost.Context() || FHost.Document()->Sheet().IsSheet()) return;
    // The preview is modal and only reads the document at the context's frame.
    TFormParallaxPreview preview(FHost.DialogOwner(), FHost.Theme(), *FHost.Document(), FHost.Context()->FrameIndex());
    preview.exec();
}

// ---- Physics and data layers of a tileset ---------------------------------------------------

void TGameDataPart::ActNewPhysicsLayer()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset()) return;
    const auto count = static_cast<int32_t>(FHost.Document()->Tileset()->PhysicsLayers().size());
    // The proposed name counts on from the existing layers; for example, with two layers it is
    // "Fisica 3".
    TPhysicsLayer layer = TPhysicsLayer::Create(TranslateFmt("Fisica %d", count + 1), 1, 1);
    const uint64_t identity = ActiveIdentity();
    if (!ShowPhysicsLayerDialog(FHost.DialogOwner(), FHost.Theme(), layer) || !StillActive(identity)) return;
    FHost.RunDocumentCommand([&] {
        TTilesetOps(*FHost.Document(), *FHost.History()).Edit(Translate("Nuovo livello fisico"), [&](TTileset& ATileset) {
            // An accepted layer is appended after the existing ones.
            ATileset.PhysicsLayers().push_back(layer);
        });
    });
}

void TGameDataPart::ActDeletePhysicsLayer()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset() || FHost.Document()->Tileset()->PhysicsLayers().empty()) return;
    std::vector<std::string> names;
    // The names are listed in layer order, so the index ShowChoice answers is the layer's index. A
    // negative index means the choice was cancelled.
    for (const TPhysicsLayer& layer : FHost.Document()->Tileset()->PhysicsLayers()) names.push_back(layer.Name);
    const uint64_t identity = ActiveIdentity();
    const int index = ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Elimina un livello fisico"),
                                 Translate("Livello da eliminare, con i suoi poligoni:"), names, 0, Translate("Elimina"));
    if (index < 0 || !StillActive(identity)) return;
    FHost.RunDocumentCommand([&] {
        TTilesetOps(*FHost.Document(), *FHost.History()).Edit(Translate("Elimina il livello fisico"), [&](TTileset& ATileset) {
            ATileset.DeletePhysicsLayer(index);
        });
    });
}

void TGameDataPart::ActNewDataLayer()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset()) return;
    const auto count = static_cast<int32_t>(FHost.Document()->Tileset()->DataLayers().size());
    // The proposed name counts on from the existing data layers, in the same way as the physics
    // layers.
    TDataLayer layer = TDataLayer::Create(TranslateFmt("Dato %d", count + 1), TDataKind::Int);
    const uint64_t identity = ActiveIdentity();
    if (!ShowDataLayerDialog(FHost.DialogOwner(), FHost.Theme(), layer) || !StillActive(identity)) return;
    FHost.RunDocumentCommand([&] {
        TTilesetOps(*FHost.Document(), *FHost.History()).Edit(Translate("Nuovo livello di dati"), [&](TTileset& ATileset) {
            ATileset.DataLayers().push_back(layer);
        });
    });
}

void TGameDataPart::ActDeleteDataLayer()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset() || FHost.Document()->Tileset()->DataLayers().empty()) return;
    std::vector<std::string> names;
    // As with physics layers, the list order matches the layer order, so ShowChoice's index
    // deletes the chosen layer.
    for (const TDataLayer& layer : FHost.Document()->Tileset()->DataLayers()) names.push_back(layer.Name);
    const uint64_t identity = ActiveIdentity();
    const int index = ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Elimina un livello di dati"),
                                 Translate("Livello da eliminare, con i suoi valori:"), names, 0, Translate("Elimina"));
    if (index < 0 || !StillActive(identity)) return;
    FHost.RunDocumentCommand([&] {
        TTilesetOps(*FHost.Document(), *FHost.History()).Edit(Translate("Elimina il livello di dati"), [&](TTileset& ATileset) {
            ATileset.DeleteDataLayer(index);
        });
    });
}

void TGameDataPart::ActCollisionsFromAlpha()
{
    if (!FHost.Document() || !FHost.Document()->IsTileset()) return;
    // A tileset without physics layers first asks for a new one. That dialog may be cancelled, or
    // the active document may change, so the next line checks everything again.
    if (FHost.Document()->Tileset()->PhysicsLayers().empty()) ActNewPhysicsLayer();
    if (!FHost.Document() || !FHost.Document()->IsTileset() || FHost.Document()->Tileset()->PhysicsLayers().empty()) return;
    std::vector<std::string> names;
    for (const TPhysicsLayer& layer : FHost.Document()->Tileset()->PhysicsLayers()) names.push_back(layer.Name);
    int32_t layer = 0;
    const TPoint current = FHost.CurrentTile();
    // With no current tile (X negative), the dialog starts with "all tiles". It may change both
    // this and the chosen layer.
    bool allTiles = current.X < 0;
    const uint64_t identity = ActiveIdentity();
    if (!ShowCollisionsDialog(FHost.DialogOwner(), FHost.Theme(), names, layer, allTiles) || !StillActive(identity)) return;
    try {
        TTileOps ops(*FHost.Document(), *FHost.History());
        // Either every drawn tile or only the current one gets collisions; an exception from the
        // tile operations becomes an error message.
        const std::vector<TPoint> tiles = allTiles ? ops.DrawnTiles() : std::vector<TPoint>{current};
        FHost.PrepareCommand();
        ops.CollisionsFromAlpha(tiles, layer);
    } catch (const std::exception& e) {
        FHost.ShowError(e.what());
    }
}

// ---- Frame data ------------------------------------------------------------------------------------

void TGameDataPart::ActNewFrameDataType()
{
    if (!FHost.Document() || !FHost.Document()->AllowsFrameData()) return;
    // The proposed type is derived from the existing types.
    TFrameDataType type = ProposedFrameDataType(FHost.Document()->FrameDataTypes());
    const uint64_t identity = ActiveIdentity();
    if (!EditFrameDataType(FHost.DialogOwner(), FHost.Theme(), Translate("Nuovo tipo di dato"), type) ||
        !StillActive(identity))
        return;
    // Only when the command succeeds does the context's frame data type become the last one in the
    // list.
    if (FHost.RunDocumentCommand([&] { TFrameDataOps(*FHost.Document(), *FHost.History()).AddType(type); }))
        FHost.Context()->SetFrameDataType(FHost.Document()->FrameDataTypes().Count() - 1);
}

void TGameDataPart::FrameDataTypeEditRequest(int32_t AType)
{
    // An index outside the type list is refused. Otherwise the dialog edits a copy, which EditType
    // writes back when accepted.
    if (!FHost.Document() || AType < 0 || AType >= FHost.Document()->FrameDataTypes().Count()) return;
    TFrameDataType type = FHost.Document()->FrameDataTypes().GetItem(AType);
    const uint64_t identity = ActiveIdentity();
    if (!EditFrameDataType(FHost.DialogOwner(), FHost.Theme(), Translate("Modifica il tipo di dato"), type) ||
        !StillActive(identity))
        return;
    FHost.RunDocumentCommand([&] { TFrameDataOps(*FHost.Document(), *FHost.History()).EditType(AType, type); });
}

// The context's current type may be out of range; FrameDataTypeEditRequest refuses it.
void TGameDataPart::ActEditFrameDataType() { FrameDataTypeEditRequest(FHost.Context()->FrameDataType()); }

void TGameDataPart::ActDeleteFrameDataType()
{
    const int32_t type = FHost.Context()->FrameDataType();
    // Deleting a type asks no question and is a single command.
    if (!FHost.Document() || type < 0 || type >= FHost.Document()->FrameDataTypes().Count()) return;
    FHost.RunDocumentCommand([&] { TFrameDataOps(*FHost.Document(), *FHost.History()).DeleteType(type); });
}

void TGameDataPart::FrameDataToggleEvent(int32_t AType)
{
    if (!FHost.Document() || AType < 0 || AType >= FHost.Document()->FrameDataTypes().Count()) return;
    // The event is toggled by the type's name, taken before the edit runs.
    const std::string name = FHost.Document()->FrameDataTypes().GetItem(AType).Name;
    const int32_t frame = FHost.Context()->FrameIndex();
    FHost.RunDocumentCommand([&] {
        TFrameDataOps(*FHost.Document(), *FHost.History()).Edit(Translate("Evento del frame"), [&](TFrameDataState& AState) {
            if (frame < 0 || frame >= static_cast<int32_t>(AState.Data().size())) return;
            TFrameData& data = *AState.Data()[static_cast<size_t>(frame)];
            // The event flips: set when it was absent and cleared when it was present.
            data.SetEvent(name, !data.HasEvent(name));
        });
    });
}

void TGameDataPart::ActCopyDataFromPrevious()
{
    if (!FHost.Document()) return;
    const int32_t frame = FHost.Context()->FrameIndex();
    // CopyFromPrevious receives the context's frame as it is.
    FHost.RunDocumentCommand([&] { TFrameDataOps(*FHost.Document(), *FHost.History()).CopyFromPrevious(frame); });
}

void TGameDataPart::ActCopyDataToSelected()
{
    if (!FHost.Document()) return;
    const int32_t current = FHost.Context()->FrameIndex();
    // first and last start at the current frame, so with no wider selection they stay equal and
    // the command is refused.
    int32_t first = current, last = current;
    FHost.Frames().SelectedFrames(first, last);
    if (first == last) {
        // The film strip checks it again when its range changes.
        FHost.Context()->ShowRefusal(Translate("Seleziona nella film strip i frame in cui copiare i dati"),
                                     [this](const TToolContext& AContext) {
                                         // The context checks this again whenever the film strip's
                                         // range changes. The refusal holds while a document is
                                         // present and the range is still one frame.
                                         int32_t from = AContext.FrameIndex(), to = from;
                                         FHost.Frames().SelectedFrames(from, to);
                                         return AContext.Document() && from == to;
                                     });
        return;
    }
    // The current frame's data is copied into the selected range from first to last.
    FHost.RunDocumentCommand([&] { TFrameDataOps(*FHost.Document(), *FHost.History()).CopyToFrames(current, first, last); });
}

} // namespace qm
