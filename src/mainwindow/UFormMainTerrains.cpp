// Terrain sets and terrains, the seam check, the "Tile" panel's tile properties and the frame-data
// commands: the handlers of the Tileset menu's terrain entries and of the "Terreni", "Tile" and
// "Dati del frame" side panels.

#include "mainwindow/UFormMain.h"

#include "tilemaps/ui/UFormTileReport.h"
#include "tilemaps/ui/UTilePreview.h"

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UMainMenuTree.h"
#include "tilemaps/USeamCheck.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tilemaps/ui/UFrameDataPanel.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tilemaps/ui/UTerrainPanel.h"
#include "tools/UFrameDataOps.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"
#include "shell/ui/UFormFrameDataType.h"
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// Sets a flag for the lifetime of the guard (also when an exception leaves the scope).
class TFlagGuard {
public:
    // The constructor sets the flag. The destructor always writes false, not the earlier value,
    // even when an exception unwinds the scope.
    explicit TFlagGuard(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

// Dynamic property that tags each data-row control with its data layer index. RefreshTileProps and
// DataValueChange read it back.
constexpr const char* kDataLayerProperty = "qmDataLayer";

} // namespace

std::unordered_map<std::string, std::function<void()>> TFormMain::TerrainMenuCommands()
{
    return {
        {"ActNewTerrainSet", [this] { ActNewTerrainSet(); }},
        {"ActTerrainSetMode", [this] { ActTerrainSetMode(); }},
        {"ActDeleteTerrainSet", [this] { ActDeleteTerrainSet(); }},
        {"ActNewTerrain", [this] { ActNewTerrain(); }},
        {"ActEditTerrain", [this] { ActEditTerrain(); }},
        {"ActDeleteTerrain", [this] { ActDeleteTerrain(); }},
        {"ActCheckSeams", [this] { ActCheckSeams(); }},
    };
}

// The address of FUpdatingTerrains is the subscription key; ReleaseTilesetPanels unsubscribes with
// the same key. Terrain events refill the terrain set combo. With keyboard tracking off, the spin
// boxes report a value only when it is committed, not on each keystroke.
void TFormMain::InitTilesetPanels()
{
    if (FContext)
        FContext->Subscribe(&FUpdatingTerrains, [this](TToolContext&, const TToolContextEvent& AEvent) {
            if (AEvent.Kind == TToolContextEventKind::Terrain) RefreshTerrainSets();
        });
    if (FCanvasView)
        FCanvasView->OnPress = [this](TPixelCanvasView&, int32_t X, int32_t Y, bool AInside) { CanvasPress(X, Y, AInside); };
    if (FTerrainSetCombo)
        connect(FTerrainSetCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { TerrainSetComboChange(); });
    if (FTerrainPanel) {
        FTerrainPanel->SetTheme(FTheme);
        FTerrainPanel->SetContext(FContext);
        FTerrainPanel->OnEditTerrain = [this](TTerrainPanel&, int32_t ATerrain) { TerrainPanelEditTerrain(ATerrain); };
    }
    if (FFrameDataPanel) {
        FFrameDataPanel->SetTheme(FTheme);
        FFrameDataPanel->SetContext(FContext);
        FFrameDataPanel->OnEditType = [this](TFrameDataPanel&, int32_t AType) { FrameDataTypeEditRequest(AType); };
        FFrameDataPanel->OnToggleEvent = [this](TFrameDataPanel&, int32_t AType) { FrameDataToggleEvent(AType); };
    }
    if (FProbSpin) {
        FProbSpin->setKeyboardTracking(false);
        connect(FProbSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { ProbChange(); });
    }
    if (FFramesSpin) {
        FFramesSpin->setKeyboardTracking(false);
        connect(FFramesSpin, qOverload<int>(&QSpinBox::valueChanged), this, [this] { FramesChange(); });
    }
    if (FDurationsEdit) connect(FDurationsEdit, &QLineEdit::editingFinished, this, [this] { DurationsExit(); });
}

void TFormMain::ReleaseTilesetPanels()
{
    // The panels are detached from both document and context, so they hold no pointers once the
    // window's context goes away.
    if (FContext) FContext->Unsubscribe(&FUpdatingTerrains);
    for (TBoundView* view : std::initializer_list<TBoundView*>{FTerrainPanel, FFrameDataPanel}) {
        if (!view) continue;
        view->SetDocument(nullptr);
        view->SetContext(nullptr);
    }
}

void TFormMain::BindTilesetPanels()
{
    // Every bound panel gets the new document. The data-row signature is reset so RebuildDataRows
    // builds again, the seam marks are cleared and the panel shows no tile, all before the
    // refresh.
    for (TBoundView* view : std::initializer_list<TBoundView*>{FTerrainPanel, FFrameDataPanel})
        if (view) view->SetDocument(FDocument);
    FDataSignature = "\x03";  // no signature: the rows are made again for the new document
    if (FCanvasView) FCanvasView->SetSeamMarks({});
    ShowTileInPanel({-1, -1});
    TilesetHistoryChanged();
}

void TFormMain::TilesetHistoryChanged()
{
    // The panels, tab bar and commands that follow the document's kind, the terrain sets with them.
    UpdateDocumentActions();
    // Tile properties and the data editor are refreshed after the document actions are updated.
    RefreshTileProps();
    RefreshDataEditor();
}

// ---- Terrain sets and terrains ---------------------------------------------------------------

void TFormMain::RefreshTerrainSets()
{
    // FUpdatingTerrains stops a terrain event raised during the refill from re-entering. The
    // signal blocker keeps clear() and addItem() from reaching TerrainSetComboChange.
    if (!FTerrainSetCombo || !FDocument || FUpdatingTerrains) return;
    {
        TFlagGuard guard(FUpdatingTerrains);
        const QSignalBlocker block(FTerrainSetCombo);
        FTerrainSetCombo->clear();
        if (const TTileset* tileset = FDocument->Tileset())
            for (const std::string& item : TerrainSetItems(*tileset)) FTerrainSetCombo->addItem(Q(item));
        // The context's set is kept when it fits the combo. A set index of 2 with only 2 items
        // gives -1, which means no selection.
        FTerrainSetCombo->setCurrentIndex(FContext->TerrainSet() < FTerrainSetCombo->count() ? FContext->TerrainSet() : -1);
        FTerrainSetCombo->setEnabled(FTerrainSetCombo->count() > 0);
    }
    // Built once: the actions of Tileset-flagged menu rows whose command is in MenuCommands().
    // FRowActions is matched to MainMenuRows by index, and the loop stops at the shorter of the
    // two.
    if (FServedTilesetActions.empty()) {
        const auto commands = MenuCommands();
        const std::vector<TMenuRow>& rows = MainMenuRows();
        for (size_t i = 0; i < rows.size() && i < FRowActions.size(); ++i)
            if (FRowActions[i] && (rows[i].Flags & MenuRowFlags::Tileset) && commands.count(rows[i].Command))
                FServedTilesetActions.insert(FRowActions[i]);
    }
    // An action is enabled only when it is served and TilesetEntryEnabled accepts it for the
    // current set and terrain.
    for (QAction* action : FTilesetActions)
        action->setEnabled(FServedTilesetActions.count(action) > 0 &&
                           TilesetEntryEnabled(SourceText(action), FDocument, FContext->TerrainSet(), FContext->Terrain()));
}

void TFormMain::TerrainSetComboChange()
{
    // A negative index comes from an emptied combo and is ignored, as are changes made during a
    // refill.
    if (FUpdatingTerrains || !FTerrainSetCombo || FTerrainSetCombo->currentIndex() < 0) return;
    FContext->SetTerrainSet(FTerrainSetCombo->currentIndex());
}

bool TFormMain::CurrentTerrainSetValid() const
{
    // True only for a tileset whose current terrain set index lies in [0, number of sets).
    return FDocument && FDocument->IsTileset() && FContext->TerrainSet() >= 0 &&
           FContext->TerrainSet() < static_cast<int32_t>(FDocument->Tileset()->TerrainSets().size());
}

// A new set starts in corners-and-sides mode and is named from "Terreno %d" with 1. The lambda
// captures by reference, so the returned index is selected only when the command succeeds.
void TFormMain::ActNewTerrainSet()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    TTerrainMode mode = TTerrainMode::CornersAndSides;
    if (!ShowTerrainSetModeDialog(this, FTheme, Translate("Nuovo terrain set"), mode)) return;
    int32_t set = -1;
    if (RunDocumentCommand([&] {
            TTilesetOps ops(*FDocument, *FHistory);
            set = ops.AddTerrainSet(mode, TranslateFmt("Terreno %d", 1));
        }))
        FContext->SetTerrainSet(set);
}

void TFormMain::ActTerrainSetMode()
{
    if (!CurrentTerrainSetValid()) return;
    const int32_t set = FContext->TerrainSet();
    // The dialog starts from the set's current mode and edits the same variable, which the lambda
    // reads by reference.
    TTerrainMode mode = FDocument->Tileset()->TerrainSets()[static_cast<size_t>(set)]->Mode();
    if (!ShowTerrainSetModeDialog(this, FTheme, Translate("Modalità del terrain set"), mode)) return;
    RunDocumentCommand([&] { TTilesetOps(*FDocument, *FHistory).SetTerrainSetMode(set, mode); });
}

void TFormMain::ActDeleteTerrainSet()
{
    if (!CurrentTerrainSetValid()) return;
    const int32_t set = FContext->TerrainSet();
    RunDocumentCommand([&] { TTilesetOps(*FDocument, *FHistory).DeleteTerrainSet(set); });
}

void TFormMain::ActNewTerrain()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    // Without a valid set, this creates a set and returns; the terrain is added on a later call.
    if (!CurrentTerrainSetValid()) {
        ActNewTerrainSet();
        return;
    }
    const int32_t set = FContext->TerrainSet();
    // Name and colour are proposals for the set: NewTerrainName and NextTerrainColor give them,
    // and the dialog may change both.
    std::string name = NewTerrainName(*FDocument->Tileset(), set);
    int32_t color = TTilesetOps(*FDocument, *FHistory).NextTerrainColor(set);
    if (!ShowTerrainDialog(this, FTheme, Translate("Nuovo terreno"), name, color)) return;
    int32_t terrain = -1;
    // The new terrain is selected only if the command succeeded and AddTerrain returned an index
    // of 0 or more.
    if (RunDocumentCommand([&] { terrain = TTilesetOps(*FDocument, *FHistory).AddTerrain(set, name, color); }) &&
        terrain >= 0)
        FContext->SetTerrain(terrain);
}

void TFormMain::ActEditTerrain()
{
    if (!CurrentTerrainSetValid()) return;
    const int32_t set = FContext->TerrainSet(), terrain = FContext->Terrain();
    const auto& terrains = FDocument->Tileset()->TerrainSets()[static_cast<size_t>(set)]->Terrains();
    // The context's terrain may be stale or -1, so it is checked against the set's terrain count
    // before it is read.
    if (terrain < 0 || terrain >= static_cast<int32_t>(terrains.size())) return;
    std::string name = terrains[static_cast<size_t>(terrain)].Name;
    int32_t color = terrains[static_cast<size_t>(terrain)].Color;
    if (!ShowTerrainDialog(this, FTheme, Translate("Modifica il terreno"), name, color)) return;
    RunDocumentCommand([&] { TTilesetOps(*FDocument, *FHistory).EditTerrain(set, terrain, name, color); });
}

void TFormMain::ActDeleteTerrain()
{
    if (!CurrentTerrainSetValid()) return;
    const int32_t set = FContext->TerrainSet(), terrain = FContext->Terrain();
    // The bound comes from TerrainRowCount for this document and set.
    if (terrain < 0 || terrain >= TerrainRowCount(FDocument, set)) return;
    RunDocumentCommand([&] { TTilesetOps(*FDocument, *FHistory).DeleteTerrain(set, terrain); });
}

// The panel's terrain index is ignored: the dialog edits the context's current terrain.
void TFormMain::TerrainPanelEditTerrain(int32_t) { ActEditTerrain(); }

// ---- Seam check ------------------------------------------------------------------------------

void TFormMain::ActCheckSeams()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    // The depth is raised to at least 1 before the dialog shows it. The dialog may change it, and
    // the value is kept for the next check.
    FSeamDepth = std::max(FSeamDepth, 1);
    if (!ShowSeamCheckDialog(this, FTheme, FSeamDepth)) return;
    const std::vector<TSeamIssue> issues = CheckSeams(*FDocument, FSeamDepth);
    std::vector<std::string> rows;
    rows.reserve(issues.size());
    for (const TSeamIssue& issue : issues) rows.push_back(SeamIssueText(issue));
    // Marks are set even for an empty result, which replaces the marks of an earlier check.
    if (FCanvasView) FCanvasView->SetSeamMarks(SeamMarks(*FDocument, issues, FSeamDepth));
    if (issues.empty()) {
        SetStatusMessage(Translate("Giunzioni: tutti i bordi con la stessa firma coincidono"));
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        Q(Translate("Tutti i bordi con la stessa firma coincidono.")), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // SeamSummary receives the issue count. The same text goes to the status and to the report's
    // header.
    const std::string summary = SeamSummary(issues.size());
    SetStatusMessage(summary);
    ShowSeamReport(summary, rows);
}

// The report of the seam check: the summary over one line per issue.
void TFormMain::ShowSeamReport(const std::string& ASummary, const std::vector<std::string>& ARows)
{
    std::vector<TTileReportRow> rows;
    // Each issue line becomes a report row created with -1.
    for (const std::string& row : ARows) rows.push_back(TTileReportRow::Create(row, -1));
    TFormTileReport report(this, FTheme, Translate("Controllo delle giunzioni"), ASummary, rows, {}, nullptr);
    report.exec();
}

// ---- The "Tile" panel ----------------------------------------------------------------------------

void TFormMain::CanvasPress(int32_t X, int32_t Y, bool AInside)
{
    // Every window part gets the press first, inside the canvas or not. The tile panel reacts only
    // to presses inside a tileset.
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->CanvasPress(X, Y, AInside);
    if (!AInside || !FDocument) return;
    if (FDocument->IsTileset()) {
        int32_t column = 0, row = 0;
        // CellAt turns the pixel into a column and row. A press outside every cell leaves the
        // current tile unchanged.
        if (FDocument->Sheet().CellAt(X, Y, column, row)) {
            FCurrentTile = {column, row};
            ShowTileInPanel(FCurrentTile);
        }
    }
}

void TFormMain::ShowTileInPanel(TPoint ACell)
{
    // Any negative X normalises the cell to {-1, -1}, which means no tile. The title then reads
    // "Tile" instead of "Tile x, y".
    FPanelTile = ACell.X < 0 ? TPoint{-1, -1} : ACell;
    if (FTileSection)
        FTileSection->SetTitle(FPanelTile.X < 0 ? Translate("Tile") : TranslateFmt("Tile %d, %d", FPanelTile.X, FPanelTile.Y));
    if (FTilePreview) FTilePreview->SetTile(FPanelTile);
    RefreshTileProps();
}

void TFormMain::RefreshTileProps()
{
    if (!FTileProps || !FDocument || !FDocument->IsTileset()) return;
    // While the guard is up, the setValue calls below raise ProbChange, FramesChange and
    // DataValueChange. EditCurrentTile and the handlers return early, so a refresh never writes to
    // history.
    TFlagGuard guard(FUpdatingTileProps);
    // The rows are rebuilt first, so the tagged controls filled below match the current data
    // layers.
    RebuildDataRows();
    const TTileset& tileset = *FDocument->Tileset();
    const TPoint cell = FPanelTile;
    const bool shown = cell.X >= 0;
    const TTileInfo defaults;
    const TTileInfo* stored = shown ? tileset.Tile(cell.X, cell.Y) : nullptr;
    // With no tile shown, or no stored info for it, default-constructed info fills the controls.
    const TTileInfo& info = stored ? *stored : defaults;
    FTileProps->setEnabled(shown);
    if (FDataRows) FDataRows->setEnabled(shown);
    FProbSpin->setValue(info.Probability);
    FFramesSpin->setValue(info.Frames);
    FDurationsEdit->setText(Q(DurationsText(info)));
    // Durations can be edited only when the tile has more than one frame.
    FDurationsEdit->setEnabled(info.Frames > 1);
    FCollisionsLabel->setText(Q(TranslateFmt("Collisioni: %d", static_cast<int32_t>(info.Collisions.size()))));
    if (!FDataRows) return;
    // Only children tagged with a layer index are filled. A check box is ticked when the value
    // reads "true" in any case.
    for (QObject* child : FDataRows->children()) {
        const QVariant tag = child->property(kDataLayerProperty);
        if (!tag.isValid()) continue;
        const std::string value = info.DataValue(tag.toInt());
        if (auto* edit = qobject_cast<QLineEdit*>(child)) edit->setText(Q(value));
        else if (auto* check = qobject_cast<QCheckBox*>(child))
            check->setChecked(Q(value).compare("true", Qt::CaseInsensitive) == 0);
    }
}

void TFormMain::RebuildDataRows()
{
    if (!FDataRows) return;
    const TTileset* tileset = FDocument ? FDocument->Tileset() : nullptr;
    const std::string signature = TileDataSignature(tileset);
    // An unchanged signature keeps the existing widgets and their values. BindTilesetPanels forces
    // a rebuild by resetting FDataSignature.
    if (signature == FDataSignature) return;
    FDataSignature = signature;
    // Every direct child widget is deleted before the rows are laid out again; with no tileset the
    // area stays at height 0.
    for (QWidget* child : FDataRows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    FDataRows->setFixedHeight(0);
    if (!tileset) return;
    int32_t index = 0;
    for (const TDataLayer& layer : tileset->DataLayers()) {
        auto* label = new QLabel(Q(layer.Name), FDataRows);
        // Each row is 30 pixels tall: a label at x 0, 96 wide, and a control at x 100, 112 wide,
        // both 24 high. Three layers give a height of 90.
        label->setGeometry(0, 30 * index, 96, 24);
        QWidget* control = nullptr;
        // Bool layers get a check box that reports each toggle. Other kinds get a line edit that
        // reports when editing finishes.
        if (layer.Kind == TDataKind::Bool) {
            auto* check = new QCheckBox(FDataRows);
            connect(check, &QCheckBox::toggled, this, [this, check] { DataValueChange(check); });
            control = check;
        } else {
            auto* edit = new QLineEdit(FDataRows);
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] { DataValueChange(edit); });
            control = edit;
        }
        control->setGeometry(100, 30 * index, 112, 24);
        control->setProperty(kDataLayerProperty, index);
        label->show();
        control->show();
        ++index;
    }
    FDataRows->setFixedHeight(30 * index);
    // The section is realigned because the rows' height changed.
    if (FTileSection) FTileSection->Realign();
}

bool TFormMain::EditCurrentTile(const std::string& ADescription, const std::function<void(TTileInfo&)>& AEdit)
{
    const TPoint cell = FPanelTile;
    // Refuses during a refresh, with no tile shown, or outside a tileset. The cell is read once,
    // so the command edits the tile shown when the change began.
    if (FUpdatingTileProps || cell.X < 0 || !FDocument || !FDocument->IsTileset()) return false;
    bool changed = false;
    RunDocumentCommand([&] {
        TTilesetOps ops(*FDocument, *FHistory);
        changed = EditTileInfo(ops, cell, ADescription, AEdit);
    });
    // An edit that changed nothing (a frame count cut back to what it was) shows the tile again.
    if (!changed) RefreshTileProps();
    return changed;
}

void TFormMain::ProbChange()
{
    const double value = FProbSpin->value();
    EditCurrentTile(Translate("Probabilità"), [value](TTileInfo& AInfo) { AInfo.Probability = value; });
}

void TFormMain::FramesChange()
{
    if (FUpdatingTileProps || !FDocument) return;
    // FramesForTile derives the count from the spin value, the sheet's column count and the tile's
    // column.
    const int32_t count = FramesForTile(FFramesSpin->value(), FDocument->Sheet().Columns, FPanelTile.X);
    EditCurrentTile(Translate("Frame dell'animazione"), [count](TTileInfo& AInfo) { AInfo.SetFrames(count, 100); });
}

void TFormMain::DurationsExit()
{
    // The text is parsed and applied when editing finishes, as one undo step.
    const std::vector<int32_t> values = ParseDurations(FDurationsEdit->text().toStdString());
    EditCurrentTile(Translate("Durate dei frame"), [&values](TTileInfo& AInfo) { ApplyDurations(AInfo, values); });
}

void TFormMain::DataValueChange(QObject* ASender)
{
    if (FUpdatingTileProps || !ASender || !FDocument || !FDocument->Tileset()) return;
    // The sender's tag gives the layer; a tag outside the current layers is ignored.
    const int32_t index = ASender->property(kDataLayerProperty).toInt();
    const auto& layers = FDocument->Tileset()->DataLayers();
    if (index < 0 || index >= static_cast<int32_t>(layers.size())) return;
    std::string value;
    // A ticked box stores "true" and an unticked one stores no text. Line-edit text goes through
    // DataValueFromText for the layer's kind.
    if (auto* check = qobject_cast<QCheckBox*>(ASender)) value = check->isChecked() ? "true" : "";
    else if (auto* edit = qobject_cast<QLineEdit*>(ASender))
        value = DataValueFromText(layers[static_cast<size_t>(index)].Kind, edit->text().toStdString());
    EditCurrentTile(Translate("Dati della tile"), [index, &value](TTileInfo& AInfo) { AInfo.SetDataValue(index, value); });
}

// ---- Frame data ------------------------------------------------------------------------------------

void TFormMain::ActNewFrameDataType()
{
    if (!FDocument || !FDocument->AllowsFrameData()) return;
    // The dialog starts from a type proposed from the existing ones. After a successful add, the
    // last type, at Count() - 1, is selected.
    TFrameDataType type = ProposedFrameDataType(FDocument->FrameDataTypes());
    if (!EditFrameDataType(this, FTheme, Translate("Nuovo tipo di dato"), type)) return;
    if (RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).AddType(type); }))
        FContext->SetFrameDataType(FDocument->FrameDataTypes().Count() - 1);
}

void TFormMain::FrameDataTypeEditRequest(int32_t AType)
{
    // Called from the panel and from ActEditFrameDataType; any index outside the types is ignored.
    if (!FDocument || AType < 0 || AType >= FDocument->FrameDataTypes().Count()) return;
    TFrameDataType type = FDocument->FrameDataTypes().GetItem(AType);
    if (!EditFrameDataType(this, FTheme, Translate("Modifica il tipo di dato"), type)) return;
    RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).EditType(AType, type); });
}

// Edits the context's current frame data type; a stale index is rejected by the check.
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
    // The type's name is copied before the command, and the event is toggled by that name on the
    // current frame.
    const std::string name = FDocument->FrameDataTypes().GetItem(AType).Name;
    const int32_t frame = FContext->FrameIndex();
    RunDocumentCommand([&] {
        TFrameDataOps(*FDocument, *FHistory).Edit(Translate("Evento del frame"), [&](TFrameDataState& AState) {
            // The frame is checked against the state's own data, so a frame index out of range
            // leaves the state unchanged.
            if (frame < 0 || frame >= static_cast<int32_t>(AState.Data().size())) return;
            TFrameData& data = *AState.Data()[static_cast<size_t>(frame)];
            data.SetEvent(name, !data.HasEvent(name));
        });
    });
}

void TFormMain::ActCopyDataFromPrevious()
{
    if (!FDocument) return;
    const int32_t frame = FContext->FrameIndex();
    // CopyFromPrevious receives the current frame index.
    RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).CopyFromPrevious(frame); });
}

void TFormMain::ActCopyDataToSelected()
{
    if (!FDocument) return;
    const int32_t current = FContext->FrameIndex();
    // Both ends start at the current frame, and SelectedFrames may widen them. A selection of one
    // frame gets a hint instead of a copy.
    int32_t first = current, last = current;
    SelectedFrames(first, last);
    if (first == last) {
        SetStatusMessage(Translate("Seleziona nella film strip i frame in cui copiare i dati"));
        return;
    }
    RunDocumentCommand([&] { TFrameDataOps(*FDocument, *FHistory).CopyToFrames(current, first, last); });
}

} // namespace qm
