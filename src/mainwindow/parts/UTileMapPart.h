#pragma once
// Map mode of a tileset document: the tab bar that switches it, the tile-map view and its overview
// in place of the canvas and its preview, the tile picker in its side panel, the map tools' view,
// and the commands of the test map and of the coverage report.

#include "mainwindow/UWindowPart.h"

#include "model/UCoreTypes.h"

#include <memory>
#include <string>
#include <vector>

class QAction;
class QToolButton;
class QWidget;

namespace qm {

class ITool;
class TFillRect;
class TFormTileReport;
class TMapPreview;
class TSidePanel;
class TTileMapView;
class TTilePicker;
struct TTileCombination;

class TTileMapPart final : public TWindowPart {
public:
    explicit TTileMapPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void BuildWidgets() override;
    void MenusBuilt() override;
    void SessionBound() override;
    void DocumentChanged() override;
    void Release() override;

    // Only a tileset document has map mode; the window's canvas and tools follow the switch.
    void SetMapMode(bool AOn);
    bool MapMode() const { return FMapMode; }
    // The map tool the map view uses, kept while the canvas shows.
    void SetMapTool(const std::shared_ptr<ITool>& ATool);
    void MapTabClick(QToolButton* ASender);
    void ActToggleMap();
    void MapCursorMove(int32_t X, int32_t Y, bool AInside);
    void TilePickerPick(const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight);
    void ActMapSize();
    void ActMapRandom();
    void ActMapClear();
    void ActShowMissing();
    void ActPlayAnimations();
    // The coverage report of the current terrain set: a window for the caller to show and free,
    // or null after showing the summary alone.
    TFormTileReport* CoverageReport();
    void ActCoverageReport();
    bool CreateCombinationTile(int32_t ASet, const TTileCombination& ACombination);

    TTileMapView* MapView() const { return FMapView; }
    TMapPreview* MapPreview() const { return FMapPreview; }
    TTilePicker* TilePicker() const { return FTilePicker; }
    QWidget* TabBar() const;
    QToolButton* TabTileset() const { return FTabTileset; }
    QToolButton* TabMap() const { return FTabMap; }

private:
    // An information text (already translated): a message box, or the status bar in capture mode.
    void ShowNotice(const std::string& AText);

    bool FMapMode = false;
    std::shared_ptr<ITool> FMapTool;
    TFillRect* FTabBar = nullptr;
    QToolButton* FTabTileset = nullptr;
    QToolButton* FTabMap = nullptr;
    TTileMapView* FMapView = nullptr;
    TMapPreview* FMapPreview = nullptr;
    TSidePanel* FPickerSection = nullptr;
    TTilePicker* FTilePicker = nullptr;
    QAction* FActShowMissing = nullptr;
    QAction* FActPlayAnimations = nullptr;
    // The size of the map last shown: a new size (an edit, its undo, an import) fits the view again.
    int32_t FMapColumns = 0, FMapRows = 0;
};

} // namespace qm
