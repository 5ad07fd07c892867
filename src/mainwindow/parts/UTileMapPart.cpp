// Map mode of a tileset document: the tile-map view and its overview in place of the canvas,
// the tile picker in the side panels, the map tools in the toolbox, and the commands of the test
// map and of the coverage report.

#include "mainwindow/parts/UTileMapPart.h"
#include "mainwindow/UWindowStatusBar.h"

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/UTheme.h"
#include "tilegen/UMapTerrain.h"
#include "tilemaps/UMapCommands.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/ui/UFormTileReport.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tilemaps/ui/UMapPreview.h"
#include "tilemaps/ui/UTileMapView.h"
#include "tilemaps/ui/UTilePicker.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "tools/UTilesetOps.h"
#include "views/UDockLayout.h"
#include "views/USidePanel.h"

#include <QAction>
#include <QMessageBox>
#include <QToolButton>

namespace qm {

void TTileMapPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActShowMap", [this] { ActToggleMap(); });
    ACommands.emplace("ActMapSize", [this] { ActMapSize(); });
    ACommands.emplace("ActMapRandom", [this] { ActMapRandom(); });
    ACommands.emplace("ActMapClear", [this] { ActMapClear(); });
    ACommands.emplace("ActToggleMissing", [this] { ActShowMissing(); });
    ACommands.emplace("ActToggleTileAnimations", [this] { ActPlayAnimations(); });
    ACommands.emplace("ActCoverageReport", [this] { ActCoverageReport(); });
}

void TTileMapPart::BuildWidgets()
{
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const TThemeTokens tokens = theme->GetTokens();

    // The picker panel stays hidden until SetMapMode turns map mode on.
    FPickerSection = FHost.AddSidePanel("map-tiles", TIconId::Grid, Translate("Tile per la mappa"));
    FPickerSection->hide();
    FTilePicker = new TTilePicker;
    FTilePicker->SetTheme(theme);
    FPickerSection->AddContent(FTilePicker, QMargins(8, 4, 8, 4));
    FTilePicker->OnPick = [this](TTilePicker&, const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight) {
        TilePickerPick(ATiles, AWidth, AHeight);
    };

    // The tab bar across the top of the centre, under the document tabs.
    QWidget* centre = FHost.CentreArea();
    // The tab bar is hidden here; SessionBound shows it only for a tileset document.
    FTabBar = new TFillRect(centre, tokens.Colors.BgPanel, tokens.Colors.Line, TFillRect::SideBottom);
    FTabBar->resize(100, 32);
    DockLayoutOf(FTabBar).setContentsMargins(8, 4, 8, 4);
    Dock(FTabBar, TDockAlign::Top);
    FTabTileset = new QToolButton(FTabBar);
    FTabTileset->setText(QString::fromStdString(Translate("Tileset")));
    FTabTileset->resize(120, 24);
    Dock(FTabTileset, TDockAlign::Left);
    FTabMap = new QToolButton(FTabBar);
    FTabMap->setText(QString::fromStdString(Translate("Mappa di prova")));
    FTabMap->resize(140, 24);
    Dock(FTabMap, TDockAlign::Left, QMargins(4, 0, 0, 0));
    // Both tabs are checkable, so a click toggles the clicked button. MapTabClick then picks the
    // mode from which tab was clicked, and SetMapMode re-syncs both check marks. A click on the
    // already-checked tab therefore ends up checked again.
    for (QToolButton* tab : {FTabTileset, FTabMap}) {
        tab->setCheckable(true);
        QObject::connect(tab, &QToolButton::clicked, tab, [this, tab] { MapTabClick(tab); });
    }
    FTabTileset->setChecked(true);
    FTabBar->hide();
    // The subscription is keyed on the tab bar. On a theme change it refills the bar and restrokes
    // the same sides it already has.
    theme->Subscribe(FTabBar, [this](ITheme& ATheme) {
        const TThemeTokens current = ATheme.GetTokens();
        FTabBar->SetFill(current.Colors.BgPanel);
        FTabBar->SetStroke(current.Colors.Line, FTabBar->Sides());
    });
    // The pointer is captured as void* because the bar is being destroyed when this runs; it only
    // serves as the key for Unsubscribe.
    QObject::connect(FTabBar, &QObject::destroyed, FTabBar, [theme, bar = static_cast<void*>(FTabBar)] { theme->Unsubscribe(bar); });

    FMapView = new TTileMapView(centre);
    FMapView->setObjectName("MapView");
    FMapView->SetTheme(theme);
    // The map view shares the host's tool context and map context with the map tools.
    FMapView->SetContext(FHost.Context());
    FMapView->SetMapContext(FHost.MapContext());
    FMapView->OnCursorMove = [this](TTileMapView&, int32_t X, int32_t Y, bool AInside) { MapCursorMove(X, Y, AInside); };
    Dock(FMapView, TDockAlign::Client);
    FMapView->hide();

    FMapPreview = new TMapPreview(FHost.PreviewArea());
    FMapPreview->SetTheme(theme);
    Dock(FMapPreview, TDockAlign::Client);
    FMapPreview->hide();
}

void TTileMapPart::MenusBuilt()
{
    // The toggle actions are looked up once menus exist. Either may be null, so the toggles check
    // before setting the check mark.
    FActShowMissing = FHost.CommandAction("ActToggleMissing");
    FActPlayAnimations = FHost.CommandAction("ActToggleTileAnimations");
}

// The current document is handed to each widget. A document that is not a tileset hides the tab
// bar and forces map mode off. The map size stored here is the baseline DocumentChanged compares
// against.
void TTileMapPart::SessionBound()
{
    TSpriteDocument* document = FHost.Document();
    if (FMapView) FMapView->SetDocument(document);
    if (FMapPreview) FMapPreview->SetDocument(document);
    if (FTilePicker) FTilePicker->SetDocument(document);
    const bool tileset = document && document->IsTileset();
    if (FTabBar) FTabBar->setVisible(tileset);
    if (!tileset) SetMapMode(false);
    FMapColumns = tileset ? document->Tileset()->Map().Width() : 0;
    FMapRows = tileset ? document->Tileset()->Map().Height() : 0;
}

void TTileMapPart::DocumentChanged()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return;
    const TTileMap& map = document->Tileset()->Map();
    // Only a change of map size refits the view. For example, going from 20×15 to 30×15 refits,
    // while any other edit leaves the zoom alone.
    if (map.Width() == FMapColumns && map.Height() == FMapRows) return;
    FMapColumns = map.Width();
    FMapRows = map.Height();
    if (FMapView) FMapView->FitToView();
}

void TTileMapPart::Release()
{
    TMapToolContext* map = FHost.MapContext();
    // An unfinished map stroke is ended with false and an empty text before the part is released.
    if (map && map->InStroke()) map->EndStroke(false, "");
}

QWidget* TTileMapPart::TabBar() const { return FTabBar; }

void TTileMapPart::SetMapMode(bool AOn)
{
    const TSpriteDocument* document = FHost.Document();
    // A request for map mode is ignored unless the document is a tileset.
    const bool on = AOn && document && document->IsTileset();
    const auto setTabs = [this, on] {
        if (FTabTileset) FTabTileset->setChecked(!on);
        if (FTabMap) FTabMap->setChecked(on);
    };
    // Same mode: only the tabs are re-synced, which undoes the toggle of a click on the
    // already-checked tab.
    if (on == FMapMode) {
        setTabs();
        return;
    }
    // Entering map mode leaves the canvas first. Leaving it cancels the map tool and ends any open
    // stroke, so no half-drawn stroke survives on the hidden map.
    if (on) {
        FHost.LeaveCanvas();
    } else {
        if (FMapView && FMapView->GetTool()) FMapView->GetTool()->Cancel();
        TMapToolContext* map = FHost.MapContext();
        if (map && map->InStroke()) map->EndStroke(false, "");
    }
    FMapMode = on;
    setTabs();
    FHost.ShowCanvas(!on);
    if (FMapView) FMapView->setVisible(on);
    if (FMapPreview) FMapPreview->setVisible(on);
    if (FPickerSection) FPickerSection->setVisible(on);
    // Panel order is reapplied after the picker panel's visibility changed.
    FHost.ApplyPanelOrder();
    if (on) {
        if (FTilePicker) {
            // The picker selection's top-left corner becomes the current tile. A negative column
            // means no tile there, and the current tile stays.
            const TPoint cell = FTilePicker->AtlasCell(FTilePicker->Selection().Left, FTilePicker->Selection().Top);
            if (cell.X >= 0) FHost.SetCurrentTile(cell);
        }
        // The map tool is remembered between toggles; the first entry defaults to "map-brush".
        if (!FMapTool) FMapTool = FHost.MapRegistry()->Find("map-brush");
        FHost.SelectTool(FMapTool);
        if (FMapView) FMapView->setFocus(Qt::OtherFocusReason);
    }
    // Clears the pointer text left over from whichever view was shown before.
    FHost.StatusBar().SetPointer("");
}

void TTileMapPart::SetMapTool(const std::shared_ptr<ITool>& ATool)
{
    // The tool is stored even without a view, so it can be selected on the next entry into map
    // mode.
    FMapTool = ATool;
    if (FMapView) FMapView->SetTool(ATool);
}

void TTileMapPart::MapTabClick(QToolButton* ASender) { SetMapMode(ASender == FTabMap); }

void TTileMapPart::ActToggleMap() { SetMapMode(!FMapMode); }

void TTileMapPart::MapCursorMove(int32_t X, int32_t Y, bool AInside)
{
    // ShownMap can be null, and MapCursorText receives null then.
    const TTileMap* map = FMapView ? FMapView->ShownMap() : nullptr;
    FHost.StatusBar().SetPointer(MapCursorText(map, X, Y, AInside));
}

void TTileMapPart::TilePickerPick(const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight)
{
    // The brush becomes the picked rectangle of AWidth by AHeight tiles. The first picked tile
    // becomes current when its column is not negative.
    FHost.MapContext()->SetBrush(PickedPattern(ATiles, AWidth, AHeight));
    if (!ATiles.empty() && ATiles.front().X >= 0) FHost.SetCurrentTile(ATiles.front());
    const std::shared_ptr<ITool> current = FMapView ? FMapView->GetTool() : nullptr;
    // Unless the current tool keeps itself after a pick, the brush takes over. In map mode it is
    // selected at once; otherwise it is stored for the next entry into map mode.
    if (!current || !KeepsToolAfterPick(current->GetId())) {
        if (const std::shared_ptr<ITool> brush = FHost.MapRegistry()->Find("map-brush")) {
            if (FMapMode) FHost.SelectTool(brush);
            else FMapTool = brush;
        }
    }
}

void TTileMapPart::ShowNotice(const std::string& AText)
{
    // In capture mode a notice goes to the status bar instead of a modal box.
    if (FHost.StartOptions().CaptureMode) {
        FHost.SetStatusMessage(AText);
        return;
    }
    QWidget* owner = FHost.DialogOwner();
    QMessageBox box(QMessageBox::Information, owner->windowTitle(), QString::fromStdString(AText), QMessageBox::Ok, owner);
    box.exec();
}

void TTileMapPart::ActMapSize()
{
    TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return;
    const TTileMap& map = document->Tileset()->Map();
    int32_t columns = map.Width(), rows = map.Height();
    // The identity check after the modal size dialog skips the resize if another document became
    // active meanwhile.
    const uint64_t identity = ActiveIdentity();
    if (!ShowMapSizeDialog(FHost.DialogOwner(), FHost.Theme(), columns, rows) || !StillActive(identity)) return;
    FHost.RunDocumentCommand([&] {
        TTilesetOps(*document, *FHost.History()).Edit(Translate("Dimensione della mappa"), [columns, rows](TTileset& ATileset) {
            ATileset.Map().Resize(columns, rows);
        });
    });
    // The view is refit even if DocumentChanged already refit it for the new size.
    if (FMapView) FMapView->FitToView();
}

void TTileMapPart::ActMapRandom()
{
    TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return;
    const TTileset* tileset = document->Tileset();
    const int32_t set = FHost.Context()->TerrainSet();
    // The chosen set must index an existing terrain set that has at least one terrain; otherwise a
    // refusal is shown and the map is untouched.
    if (set < 0 || set >= static_cast<int32_t>(tileset->TerrainSets().size()) ||
        tileset->TerrainSets()[static_cast<size_t>(set)]->Terrains().empty()) {
        FHost.Context()->ShowRefusal(Translate("Crea prima un terreno nel pannello Terreni"), TToolContext::NoTerrainChosen);
        return;
    }
    FHost.RunDocumentCommand([&] {
        TTilesetOps(*document, *FHost.History()).Edit(Translate("Riempi la mappa a caso"), [set](TTileset& ATileset) {
            // The fill is given the map's current seed plus one; for example, seed 7 fills with 8.
            FillMapWithTerrains(ATileset.Map(), &ATileset, set, ATileset.Map().Seed() + 1);
        });
    });
    // Map mode is switched on to show the filled map.
    SetMapMode(true);
}

void TTileMapPart::ActMapClear()
{
    TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return;
    FHost.RunDocumentCommand([&] {
        TTilesetOps(*document, *FHost.History()).Edit(Translate("Svuota la mappa"), [](TTileset& ATileset) {
            ATileset.Map().Clear();
        });
    });
}

void TTileMapPart::ActShowMissing()
{
    if (!FMapView) return;
    FMapView->SetShowMissing(!FMapView->GetShowMissing());
    if (FActShowMissing) FActShowMissing->setChecked(FMapView->GetShowMissing());
}

void TTileMapPart::ActPlayAnimations()
{
    if (!FMapView) return;
    FMapView->SetPlayAnimations(!FMapView->GetPlayAnimations());
    if (FActPlayAnimations) FActPlayAnimations->setChecked(FMapView->GetPlayAnimations());
}

// Returns a report dialog the caller owns, or nullptr. Null comes back when there is no tileset or
// chosen terrain set, or when there is nothing to list; in that last case a notice is shown
// instead.
TFormTileReport* TTileMapPart::CoverageReport()
{
    TSpriteDocument* document = FHost.Document();
    TToolContext* context = FHost.Context();
    if (!document || !document->IsTileset() || !context || context->TerrainSet() < 0) return nullptr;
    const TCoverageView view = BuildCoverageView(*document, context->TerrainSet());
    if (view.Rows.empty()) {
        ShowNotice(view.Summary + "\n\n" + Translate("Nessuna tile duplicata o senza terreno."));
        return nullptr;
    }
    // The set index and the missing combinations are copied into the callback, so it stays valid
    // for the dialog's life. A tag outside the missing list returns false.
    const int32_t set = view.SetIndex;
    const std::vector<TTileCombination> missing = view.Missing;
    return new TFormTileReport(FHost.DialogOwner(), FHost.Theme(), Translate("Copertura delle combinazioni"), view.Summary,
                               view.Rows, view.Colors, [this, set, missing](int32_t ATag) {
                                   if (ATag < 0 || ATag >= static_cast<int32_t>(missing.size())) return false;
                                   return CreateCombinationTile(set, missing[static_cast<size_t>(ATag)]);
                               });
}

bool TTileMapPart::CreateCombinationTile(int32_t ASet, const TTileCombination& ACombination)
{
    TSpriteDocument* document = FHost.Document();
    if (!document || !document->IsTileset()) return false;
    TPoint cell;
    // Without a free cell a notice tells the user to enlarge the tileset, and nothing is edited.
    if (!FindFreeTileCell(*document, cell)) {
        ShowNotice(Translate("Non c'è una cella libera: allarga il tileset dal menu Tileset."));
        return false;
    }
    const bool done = FHost.RunDocumentCommand([&] {
        TTilesetOps(*document, *FHost.History()).Edit(Translate("Crea la tile della combinazione"), [&](TTileset& ATileset) {
            // EnsureTile makes the tile at the free cell, then the combination is applied to it.
            ApplyTileCombination(ATileset.EnsureTile(cell.X, cell.Y), ASet, ACombination);
        });
    });
    // When RunDocumentCommand reports a failure, no status is shown and false goes back to the
    // report.
    if (!done) return false;
    FHost.SetStatusMessage(TranslateFmt("Combinazione assegnata alla tile %d, %d", cell.X, cell.Y));
    return true;
}

void TTileMapPart::ActCoverageReport()
{
    // The unique_ptr deletes the report after its modal run; a null report shows nothing.
    std::unique_ptr<TFormTileReport> report(CoverageReport());
    if (report) report->exec();
}

} // namespace qm
