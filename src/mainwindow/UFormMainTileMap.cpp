// Map mode of a tileset document: the tile-map view and its overview in place of the canvas,
// the tile picker and the tile preview in the side panels, the map tools in the toolbox, and
// the commands of the test map and of the coverage report.

#include "mainwindow/UFormMain.h"

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilegen/UMapTerrain.h"
#include "tilemaps/UMapCommands.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/ui/UFormTileReport.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tilemaps/ui/UMapPreview.h"
#include "tilemaps/ui/UTileMapView.h"
#include "tilemaps/ui/UTilePicker.h"
#include "tilemaps/ui/UTilePreview.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "tools/UTilesetOps.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

namespace qm {

void TFormMain::BuildMapViews()
{
    // The map view, the map overview and the tile picker are created once and start hidden;
    // SetMapMode alone shows them.
    FMapView = new TTileMapView(FCentre);
    FMapView->setObjectName("MapView");
    FMapView->SetTheme(FTheme);
    FMapView->SetContext(FContext);
    FMapView->SetMapContext(FMapContext.get());
    FMapView->OnCursorMove = [this](TTileMapView&, int32_t X, int32_t Y, bool AInside) { MapCursorMove(X, Y, AInside); };
    Dock(FMapView, TDockAlign::Client);
    FMapView->hide();

    FMapPreview = new TMapPreview(FPreviewFrame);
    FMapPreview->SetTheme(FTheme);
    Dock(FMapPreview, TDockAlign::Client);
    FMapPreview->hide();

    FTilePicker = new TTilePicker;
    FTilePicker->SetTheme(FTheme);
    FPickerSection->AddContent(FTilePicker, QMargins(8, 4, 8, 4));
    FTilePicker->OnPick = [this](TTilePicker&, const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight) {
        TilePickerPick(ATiles, AWidth, AHeight);
    };

    // Each connection captures its own button, so MapTabClick can tell which tab was clicked.
    for (QToolButton* tab : {FTabTileset, FTabMap})
        connect(tab, &QToolButton::clicked, this, [this, tab] { MapTabClick(tab); });
}

std::unordered_map<std::string, std::function<void()>> TFormMain::MapMenuCommands()
{
    return {
        {"ActShowMap", [this] { ActToggleMap(); }},
        {"ActMapSize", [this] { ActMapSize(); }},
        {"ActMapRandom", [this] { ActMapRandom(); }},
        {"ActMapClear", [this] { ActMapClear(); }},
        {"ActToggleMissing", [this] { ActShowMissing(); }},
        {"ActToggleTileAnimations", [this] { ActPlayAnimations(); }},
        {"ActCoverageReport", [this] { ActCoverageReport(); }},
    };
}

// Runs when the document changes. The three map widgets get the new document, and the tab bar
// shows only for a tileset. Any other document forces the canvas back.
void TFormMain::BindMapViews()
{
    if (FMapView) FMapView->SetDocument(FDocument);
    if (FMapPreview) FMapPreview->SetDocument(FDocument);
    if (FTilePicker) FTilePicker->SetDocument(FDocument);
    const bool tileset = FDocument && FDocument->IsTileset();
    if (FTabBar) FTabBar->setVisible(tileset);
    if (!tileset) SetMapMode(false);
}

void TFormMain::SetMapMode(bool AOn)
{
    // on stays false for a document that is not a tileset, even when AOn asks for the map.
    const bool on = AOn && FDocument && FDocument->IsTileset();
    const auto setTabs = [this, on] {
        if (FTabTileset) FTabTileset->setChecked(!on);
        if (FTabMap) FTabMap->setChecked(on);
    };
    // When the mode already matches, only the tabs' check states are set again; no tool or view
    // changes.
    if (on == FMapMode) {
        setTabs();
        return;
    }
    if (on) {
        // Leaving the canvas commits floating pixels and cancels the pixel tool and the context's
        // edit. The pixel tool is kept in FDrawTool so that returning to the canvas restores it.
        CommitFloating();
        if (FCanvasView && FCanvasView->GetTool()) FCanvasView->GetTool()->Cancel();
        if (FContext) FContext->CancelEdit();
        if (FCanvasView && FCanvasView->GetTool()) FDrawTool = FCanvasView->GetTool();
    } else {
        // Leaving the map cancels its tool and ends a map stroke still in progress, passing false
        // and an empty caption.
        if (FMapView && FMapView->GetTool()) FMapView->GetTool()->Cancel();
        if (FMapContext && FMapContext->InStroke()) FMapContext->EndStroke(false, "");
    }
    FMapMode = on;
    setTabs();
    if (FCanvasView) FCanvasView->setVisible(!on);
    if (FPreview) FPreview->setVisible(!on);
    if (FMapView) FMapView->setVisible(on);
    if (FMapPreview) FMapPreview->setVisible(on);
    if (FPickerSection) FPickerSection->setVisible(on);
    // The panel order is applied after the picker section's visibility changes.
    ApplyPanelOrder();
    if (on) {
        if (FToolbox) FToolbox->SetRegistry(FMapRegistry.get());
        if (FTilePicker) {
            // The picker's top-left selected cell becomes the current tile, but only when it maps
            // to an atlas cell (X of 0 or more).
            const TPoint cell = FTilePicker->AtlasCell(FTilePicker->Selection().Left, FTilePicker->Selection().Top);
            if (cell.X >= 0) SetCurrentTile(cell);
        }
        // The first time the map shows, the map brush is chosen.
        if (!FMapTool) FMapTool = FMapRegistry->Find("map-brush");
        SelectTool(FMapTool);
        if (FMapView) FMapView->setFocus(Qt::OtherFocusReason);
    } else {
        if (FToolbox) FToolbox->SetRegistry(FRegistry.get());
        if (!FDrawTool) FDrawTool = FRegistry->Find("pencil");
        SelectTool(FDrawTool);
    }
    if (FStatusPos) FStatusPos->clear();
}

// The map counterpart of SelectTool: the tool goes to the map view, the toolbox and the options
// bar. The bar's icon falls back to the enum's zero value when the tool is not registered or its
// icon name is unknown.
void TFormMain::SelectMapTool(const std::shared_ptr<ITool>& ATool)
{
    FMapTool = ATool;
    if (FMapView) FMapView->SetTool(ATool);
    if (FToolbox) FToolbox->SetActiveTool(ATool);
    if (auto* base = dynamic_cast<TToolBase*>(ATool.get())) base->SyncOptions();
    if (FOptionsBar) {
        TIconId icon = static_cast<TIconId>(0);
        const int32_t index = FMapRegistry->IndexOf(ATool->GetId());
        if (index < 0 || !TryIconIdFromName(FMapRegistry->GetEntry(index).IconName, icon)) icon = static_cast<TIconId>(0);
        FOptionsBar->SetTool(ATool, icon);
    }
    SetStatusMessage("");
    UpdateKeyHints();
}

bool TFormMain::IsMapTool(const std::shared_ptr<ITool>& ATool) const
{
    // True only when the map registry lists the id and holds this very object, so another tool
    // that uses the same id is not taken for a map tool.
    return ATool && FMapRegistry && FMapRegistry->IndexOf(ATool->GetId()) >= 0 &&
           FMapRegistry->Find(ATool->GetId()) == ATool;
}

// The map tab turns map mode on; any other sender turns it off.
void TFormMain::MapTabClick(QToolButton* ASender) { SetMapMode(ASender == FTabMap); }

void TFormMain::ActToggleMap() { SetMapMode(!FMapMode); }

void TFormMain::MapCursorMove(int32_t X, int32_t Y, bool AInside)
{
    const TTileMap* map = FMapView ? FMapView->ShownMap() : nullptr;
    if (FStatusPos) FStatusPos->setText(QString::fromStdString(MapCursorText(map, X, Y, AInside)));
}

void TFormMain::TilePickerPick(const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight)
{
    // The picked tiles become the brush pattern, and the first valid one becomes the current tile.
    FMapContext->SetBrush(PickedPattern(ATiles, AWidth, AHeight));
    if (!ATiles.empty() && ATiles.front().X >= 0) SetCurrentTile(ATiles.front());
    const std::shared_ptr<ITool> current = FMapView ? FMapView->GetTool() : nullptr;
    // Unless the tool in use keeps itself after a pick, the map brush takes over. Outside map mode
    // it is only stored, ready for the next switch.
    if (!current || !KeepsToolAfterPick(current->GetId())) {
        if (const std::shared_ptr<ITool> brush = FMapRegistry->Find("map-brush")) {
            if (FMapMode) SelectTool(brush);
            else FMapTool = brush;
        }
    }
}

void TFormMain::ShowNotice(const std::string& AText)
{
    // In capture mode a notice goes to the status bar instead of a modal box, so nothing waits for
    // a click.
    if (FOptions.CaptureMode) {
        SetStatusMessage(AText);
        return;
    }
    QMessageBox box(QMessageBox::Information, windowTitle(), QString::fromStdString(AText), QMessageBox::Ok, this);
    box.exec();
}

// Resizes the map as one undoable tileset edit. The dialog starts from the current size, and the
// view is fitted again afterwards.
void TFormMain::ActMapSize()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    const TTileMap& map = FDocument->Tileset()->Map();
    int32_t columns = map.Width(), rows = map.Height();
    if (!ShowMapSizeDialog(this, FTheme, columns, rows)) return;
    RunDocumentCommand([&] {
        TTilesetOps(*FDocument, *FHistory).Edit(Translate("Dimensione della mappa"),
                                                [columns, rows](TTileset& ATileset) { ATileset.Map().Resize(columns, rows); });
    });
    if (FMapView) FMapView->FitToView();
}

void TFormMain::ActMapRandom()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    const TTileset* tileset = FDocument->Tileset();
    const int32_t set = FContext->TerrainSet();
    // The terrain set index must fall within the tileset's sets, and that set must hold at least
    // one terrain. Otherwise only a hint goes to the status bar.
    if (set < 0 || set >= static_cast<int32_t>(tileset->TerrainSets().size()) ||
        tileset->TerrainSets()[static_cast<size_t>(set)]->Terrains().empty()) {
        SetStatusMessage(Translate("Crea prima un terreno nel pannello Terreni"));
        return;
    }
    RunDocumentCommand([&] {
        TTilesetOps(*FDocument, *FHistory).Edit(Translate("Riempi la mappa a caso"), [set](TTileset& ATileset) {
            // The fill gets the map's stored seed plus one.
            FillMapWithTerrains(ATileset.Map(), &ATileset, set, ATileset.Map().Seed() + 1);
        });
    });
    // Switches to the map so the new fill is in view.
    SetMapMode(true);
}

void TFormMain::ActMapClear()
{
    if (!FDocument || !FDocument->IsTileset()) return;
    RunDocumentCommand([&] {
        // Clearing the map is one undoable edit.
        TTilesetOps(*FDocument, *FHistory).Edit(Translate("Svuota la mappa"), [](TTileset& ATileset) { ATileset.Map().Clear(); });
    });
}

void TFormMain::ActShowMissing()
{
    if (!FMapView) return;
    // Toggles the view's flag, then sets the menu action's check from the value the view reports.
    FMapView->SetShowMissing(!FMapView->GetShowMissing());
    if (FActShowMissing) FActShowMissing->setChecked(FMapView->GetShowMissing());
}

void TFormMain::ActPlayAnimations()
{
    if (!FMapView) return;
    FMapView->SetPlayAnimations(!FMapView->GetPlayAnimations());
    if (FActPlayAnimations) FActPlayAnimations->setChecked(FMapView->GetPlayAnimations());
}

// Builds the coverage report of the current terrain set. The caller owns the returned form. It
// returns null when there is no terrain set, and also when no rows exist, after a notice that
// gives the summary.
TFormTileReport* TFormMain::CoverageReport()
{
    if (!FDocument || !FDocument->IsTileset() || !FContext || FContext->TerrainSet() < 0) return nullptr;
    const TCoverageView view = BuildCoverageView(*FDocument, FContext->TerrainSet());
    if (view.Rows.empty()) {
        ShowNotice(view.Summary + "\n\n" + Translate("Nessuna tile duplicata o senza terreno."));
        return nullptr;
    }
    const int32_t set = view.SetIndex;
    // missing is copied so the callback keeps its own list after view goes out of scope.
    const std::vector<TTileCombination> missing = view.Missing;
    return new TFormTileReport(this, FTheme, Translate("Copertura delle combinazioni"), view.Summary, view.Rows,
                               view.Colors, [this, set, missing](int32_t ATag) {
                                   // A row's tag is an index into missing. A tag outside it, such
                                   // as -1, makes the callback return false.
                                   if (ATag < 0 || ATag >= static_cast<int32_t>(missing.size())) return false;
                                   return CreateCombinationTile(set, missing[static_cast<size_t>(ATag)]);
                               });
}

// Finds a free sheet cell. With none, it shows a notice and returns false. Otherwise a single
// undoable edit creates the tile at that cell and applies the combination to it.
bool TFormMain::CreateCombinationTile(int32_t ASet, const TTileCombination& ACombination)
{
    if (!FDocument || !FDocument->IsTileset()) return false;
    TPoint cell;
    if (!FindFreeTileCell(*FDocument, cell)) {
        ShowNotice(Translate("Non c'è una cella libera: allarga il tileset dal menu Tileset."));
        return false;
    }
    const bool done = RunDocumentCommand([&] {
        TTilesetOps(*FDocument, *FHistory).Edit(Translate("Crea la tile della combinazione"), [&](TTileset& ATileset) {
            ApplyTileCombination(ATileset.EnsureTile(cell.X, cell.Y), ASet, ACombination);
        });
    });
    // false when the document command failed; then no status text is set.
    if (!done) return false;
    SetStatusMessage(TranslateFmt("Combinazione assegnata alla tile %d, %d", cell.X, cell.Y));
    return true;
}

void TFormMain::ActCoverageReport()
{
    // unique_ptr takes over the form CoverageReport allocated. A null result opens nothing.
    std::unique_ptr<TFormTileReport> report(CoverageReport());
    if (report) report->exec();
}

} // namespace qm
