// The window's small editors of data that games read: the frame-data types and events, the
// coordinate editor under the frame-data panel, a layer's parallax settings and their preview,
// the physics and data layers of a tileset and the collisions traced from the tiles' opaque pixels.

#include "mainwindow/UFormMain.h"

#include "export/ui/UFormParallax.h"
#include "export/ui/UFormParallaxPreview.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"
#include "operations/ULayerOps.h"
#include "shell/ui/UFormChoice.h"
#include "tilegen/UTileOps.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tilemaps/ui/UFrameDataPanel.h"
#include "tilemaps/ui/UTileDialogs.h"
#include "tools/UFrameDataOps.h"
#include "shell/ui/UFormFrameDataType.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"
#include "views/UDockLayout.h"
#include "views/core/UDataEditorRules.h"

#include <QAction>
#include <QLabel>
#include <QScopeGuard>
#include <QSpinBox>

#include <cmath>

namespace qm {

std::unordered_map<std::string, std::function<void()>> TFormMain::GameDataMenuCommands()
{
    // Maps each menu action name to the method it runs.
    return {
        {"ActLayerParallax", [this] { ActLayerParallax(); }},
        {"ActParallaxPreview", [this] { ActParallaxPreview(); }},
        {"ActCollisionsFromAlpha", [this] { ActCollisionsFromAlpha(); }},
        {"ActNewPhysicsLayer", [this] { ActNewPhysicsLayer(); }},
        {"ActDeletePhysicsLayer", [this] { ActDeletePhysicsLayer(); }},
        {"ActNewDataLayer", [this] { ActNewDataLayer(); }},
        {"ActDeleteDataLayer", [this] { ActDeleteDataLayer(); }},
    };
}

// ---- Coordinate editor ---------------------------------------------------------------------------

QSpinBox* TFormMain::AddDataSpin(QWidget* ARow, const std::string& AHint, int AMinimum)
{
    // The spin box is parented to ARow, so Qt deletes it with the row.
    auto* spin = new QSpinBox(ARow);
    spin->resize(104, 24);
    // The starting upper bound of 4096 is lowered to the document's size by RefreshDataEditor.
    spin->setRange(AMinimum, 4096);
    spin->setToolTip(QString::fromStdString(AHint));
    // With keyboard tracking off, valueChanged fires when typing ends rather than on each key.
    // Typing "120" therefore makes one undoable edit instead of three.
    spin->setKeyboardTracking(false);
    // A typed value below the minimum (a width of 0) becomes the minimum, not the old value.
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    Dock(spin, TDockAlign::Left, QMargins(0, 0, 4, 0));
    // Every value change, typed or stepped, goes through DataEditorChange.
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this] { DataEditorChange(); });
    return spin;
}

void TFormMain::InitGameDataEditor()
{
    // The panel is optional; its callbacks route type edits and event toggles back to this window.
    if (FFrameDataPanel) {
        FFrameDataPanel->SetTheme(FTheme);
        FFrameDataPanel->SetContext(FContext);
        FFrameDataPanel->OnEditType = [this](TFrameDataPanel&, int32_t AType) { FrameDataTypeEditRequest(AType); };
        FFrameDataPanel->OnToggleEvent = [this](TFrameDataPanel&, int32_t AType) { FrameDataToggleEvent(AType); };
    }
    // The spin boxes are made only when both rows exist. Position starts at 0, while width and
    // height start at 1.
    if (!FDataRow || !FDataSizeRow) return;
    FDataX = AddDataSpin(FDataRow, Translate("x"), 0);
    FDataX->setObjectName("DataX");
    FDataY = AddDataSpin(FDataRow, Translate("y"), 0);
    FDataY->setObjectName("DataY");
    FDataW = AddDataSpin(FDataSizeRow, Translate("Larghezza"), 1);
    FDataW->setObjectName("DataW");
    FDataH = AddDataSpin(FDataSizeRow, Translate("Altezza"), 1);
    FDataH->setObjectName("DataH");
    RefreshDataEditor();
}

void TFormMain::RefreshDataEditor()
{
    // A sheet has no parallax to preview.
    if (FActParallaxPreview && FDocument) FActParallaxPreview->setEnabled(!FDocument->Sheet().IsSheet());
    if (!FDataEditor || !FDataX || !FDocument || !FContext) return;
    // The flag makes DataEditorChange ignore the setValue calls below. The scope guard clears it
    // on every return, including the early one after the layout.
    FUpdatingDataEditor = true;
    const auto cleared = qScopeGuard([this] { FUpdatingDataEditor = false; });
    const int32_t frame = FContext->FrameIndex();
    // data is null when the current frame is out of range, and DataEditorState receives that null.
    const TFrameData* data =
        frame >= 0 && frame < FDocument->FrameCount() ? &FDocument->GetFrame(frame).Data() : nullptr;
    const TDataEditorState state = DataEditorState(data, FContext->DataSelection());
    FDataCaption->setText(QString::fromStdString(state.Caption));
    FDataCaption->setFixedHeight(state.CaptionHeight);
    FDataRow->setVisible(state.ShowPosition);
    FDataSizeRow->setVisible(state.ShowSize);
    FDataEditor->setFixedHeight(state.EditorHeight);
    StackInOrder({FDataCaption, FDataRow, FDataSizeRow});
    if (!state.ShowPosition) return;
    // The maximums are set before the values, so a value up to the document's size is not clipped
    // by an older, smaller maximum.
    FDataX->setMaximum(FDocument->Width());
    FDataW->setMaximum(FDocument->Width());
    FDataY->setMaximum(FDocument->Height());
    FDataH->setMaximum(FDocument->Height());
    FDataX->setValue(state.Rect.Left);
    FDataY->setValue(state.Rect.Top);
    FDataW->setValue(state.Rect.Width());
    FDataH->setValue(state.Rect.Height());
}

void TFormMain::DataEditorChange()
{
    // Changes made while the editor is being refreshed are ignored; nothing is edited without a
    // data selection.
    if (FUpdatingDataEditor || !FDocument || !FContext) return;
    const TFrameDataRef selection = FContext->DataSelection();
    if (selection.IsNone()) return;
    const int32_t frame = FContext->FrameIndex();
    // All four values are read together, so one change writes the whole rectangle.
    const int32_t x = FDataX->value(), y = FDataY->value();
    const int32_t w = FDataW->value(), h = FDataH->value();
    TSpriteDocument& document = *FDocument;
    RunDocumentCommand([&] {
        TFrameDataOps(document, *FHistory).Edit(Translate("Coordinate del dato"), [&](TFrameDataState& AState) {
            // The frame is checked again against the edited state, so an out-of-range frame leaves
            // the data unchanged.
            if (frame < 0 || frame >= static_cast<int32_t>(AState.Data().size())) return;
            ApplyDataCoordinates(*AState.Data()[static_cast<size_t>(frame)], selection, x, y, w, h, document.Width(),
                                 document.Height());
        });
    });
    // The spins are reloaded from the stored data after the edit.
    RefreshDataEditor();
}

// ---- Layer parallax ----------------------------------------------------------------------------

void TFormMain::ActLayerParallax()
{
    if (!FDocument || !FContext) return;
    const int32_t layer = FContext->LayerIndex();
    // An out-of-range layer index does nothing.
    if (layer < 0 || layer >= FDocument->LayerCount()) return;
    // The dialog edits a copy, which is written back through an undoable command only when
    // accepted.
    TLayerParallax value = FDocument->GetLayer(layer).Parallax();
    if (!ShowParallaxDialog(this, FTheme, FDocument->GetLayer(layer).Name(), value)) return;
    RunDocumentCommand([&] { LayerOps()->SetParallax(layer, value); });
}

void TFormMain::ActParallaxPreview()
{
    // Sheets have no preview here, matching the action disabled in RefreshDataEditor.
    if (!FDocument || !FContext || FDocument->Sheet().IsSheet()) return;
    TFormParallaxPreview preview(this, FTheme, *FDocument, FContext->FrameIndex());
    preview.exec();
}

// ---- Physics and data layers of a tileset ---------------------------------------------------

void TFormMain::ActNewPhysicsLayer()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    // The default name is numbered after the existing layers; with 2 layers it proposes "Fisica
    // 3".
    const auto count = static_cast<int32_t>(FDocument->Tileset()->PhysicsLayers().size());
    TPhysicsLayer layer = TPhysicsLayer::Create(TranslateFmt("Fisica %d", count + 1), 1, 1);
    if (!ShowPhysicsLayerDialog(this, FTheme, layer)) return;
    RunDocumentCommand([&] {
        TTilesetOps(*FDocument, *FHistory).Edit(Translate("Nuovo livello fisico"), [&](TTileset& ATileset) {
            ATileset.PhysicsLayers().push_back(layer);
        });
    });
}

void TFormMain::ActDeletePhysicsLayer()
{
    if (!FDocument || !FDocument->IsTileset() || FDocument->Tileset()->PhysicsLayers().empty()) return;
    std::vector<std::string> names;
    for (const TPhysicsLayer& layer : FDocument->Tileset()->PhysicsLayers()) names.push_back(layer.Name);
    // ShowChoice returns the chosen layer's index, or a negative value when cancelled.
    const int index = ShowChoice(this, FTheme, Translate("Elimina un livello fisico"),
                                 Translate("Livello da eliminare, con i suoi poligoni:"), names, 0, Translate("Elimina"));
    if (index < 0) return;
    RunDocumentCommand([&] {
        TTilesetOps(*FDocument, *FHistory).Edit(Translate("Elimina il livello fisico"), [&](TTileset& ATileset) {
            ATileset.DeletePhysicsLayer(index);
        });
    });
}

void TFormMain::ActNewDataLayer()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    const auto count = static_cast<int32_t>(FDocument->Tileset()->DataLayers().size());
    TDataLayer layer = TDataLayer::Create(TranslateFmt("Dato %d", count + 1), TDataKind::Int);
    if (!ShowDataLayerDialog(this, FTheme, layer)) return;
    RunDocumentCommand([&] {
        TTilesetOps(*FDocument, *FHistory).Edit(Translate("Nuovo livello di dati"), [&](TTileset& ATileset) {
            ATileset.DataLayers().push_back(layer);
        });
    });
}

void TFormMain::ActDeleteDataLayer()
{
    if (!FDocument || !FDocument->IsTileset() || FDocument->Tileset()->DataLayers().empty()) return;
    std::vector<std::string> names;
    for (const TDataLayer& layer : FDocument->Tileset()->DataLayers()) names.push_back(layer.Name);
    const int index = ShowChoice(this, FTheme, Translate("Elimina un livello di dati"),
                                 Translate("Livello da eliminare, con i suoi valori:"), names, 0, Translate("Elimina"));
    if (index < 0) return;
    RunDocumentCommand([&] {
        TTilesetOps(*FDocument, *FHistory).Edit(Translate("Elimina il livello di dati"), [&](TTileset& ATileset) {
            ATileset.DeleteDataLayer(index);
        });
    });
}

void TFormMain::ActCollisionsFromAlpha()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    // With no physics layer, the user is first offered a new one. The checks are repeated because
    // that dialog may be cancelled, leaving none.
    if (FDocument->Tileset()->PhysicsLayers().empty()) ActNewPhysicsLayer();
    if (!FDocument || !FDocument->IsTileset() || FDocument->Tileset()->PhysicsLayers().empty()) return;
    std::vector<std::string> names;
    for (const TPhysicsLayer& layer : FDocument->Tileset()->PhysicsLayers()) names.push_back(layer.Name);
    int32_t layer = 0;
    const TPoint current = CurrentTile();
    // With no current tile (X below 0) the dialog starts with all drawn tiles chosen.
    bool allTiles = current.X < 0;
    if (!ShowCollisionsDialog(this, FTheme, names, layer, allTiles)) return;
    try {
        TTileOps ops(*FDocument, *FHistory);
        // The tiles are either every drawn tile or just the current one, as chosen in the dialog.
        const std::vector<TPoint> tiles = allTiles ? ops.DrawnTiles() : std::vector<TPoint>{current};
        // Floating content is committed and any edit in progress is cancelled before the
        // collisions are traced.
        CommitFloating();
        if (FContext) FContext->CancelEdit();
        ops.CollisionsFromAlpha(tiles, layer);
    } catch (const std::exception& e) {
        // Any std::exception from the tile operations is shown as an error instead of escaping the
        // command.
        ShowError(e.what());
    }
}

// ---- Frame data ------------------------------------------------------------------------------------

void TFormMain::ActNewFrameDataType()
{
    if (!FDocument || !FDocument->AllowsFrameData()) return;
    // The proposal is built from the types already defined.
    TFrameDataType type = ProposedFrameDataType(FDocument->FrameDataTypes());
    if (!EditFrameDataType(this, FTheme, Translate("Nuovo tipo di dato"), type)) return;
    // After a successful add, the last type in the list becomes the current one.
    if (RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).AddType(type); }))
        FContext->SetFrameDataType(FDocument->FrameDataTypes().Count() - 1);
}

void TFormMain::FrameDataTypeEditRequest(int32_t AType)
{
    if (!FDocument || AType < 0 || AType >= FDocument->FrameDataTypes().Count()) return;
    TFrameDataType type = FDocument->FrameDataTypes().GetItem(AType);
    if (!EditFrameDataType(this, FTheme, Translate("Modifica il tipo di dato"), type)) return;
    RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).EditType(AType, type); });
}

// An out-of-range current type, such as -1, is ignored by FrameDataTypeEditRequest.
void TFormMain::ActEditFrameDataType() { FrameDataTypeEditRequest(FContext->FrameDataType()); }

void TFormMain::ActDeleteFrameDataType()
{
    const int32_t type = FContext->FrameDataType();
    if (!FDocument || type < 0 || type >= FDocument->FrameDataTypes().Count()) return;
    RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).DeleteType(type); });
}

void TFormMain::FrameDataToggleEvent(int32_t AType)
{
    if (!FDocument || AType < 0 || AType >= FDocument->FrameDataTypes().Count()) return;
    // The type's name is copied before the command, and the event is toggled by that name.
    const std::string name = FDocument->FrameDataTypes().GetItem(AType).Name;
    const int32_t frame = FContext->FrameIndex();
    RunDocumentCommand([&] {
        TFrameDataOps(*FDocument, *FHistory).Edit(Translate("Evento del frame"), [&](TFrameDataState& AState) {
            if (frame < 0 || frame >= static_cast<int32_t>(AState.Data().size())) return;
            TFrameData& data = *AState.Data()[static_cast<size_t>(frame)];
            // Each call flips the event: it is added when missing and removed when present.
            data.SetEvent(name, !data.HasEvent(name));
        });
    });
}

void TFormMain::ActCopyDataFromPrevious()
{
    if (!FDocument) return;
    const int32_t frame = FContext->FrameIndex();
    RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).CopyFromPrevious(frame); });
}

void TFormMain::ActCopyDataToSelected()
{
    if (!FDocument) return;
    const int32_t current = FContext->FrameIndex();
    // Both ends start at the current frame. If the selection is still a single frame there is
    // nowhere to copy to, and the user is told to select more.
    int32_t first = current, last = current;
    SelectedFrames(first, last);
    if (first == last) {
        SetStatusMessage(Translate("Seleziona nella film strip i frame in cui copiare i dati"));
        return;
    }
    // The data of the current frame is copied to the frames from first to last.
    RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).CopyToFrames(current, first, last); });
}

} // namespace qm
