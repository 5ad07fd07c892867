#pragma once
// Terrain sets and terrains, the seam check and the "Tile" panel of a tileset document: the
// handlers of the Tileset menu's terrain entries, the "Terreni" side panel, and the "Tile" side
// panel with the tile's preview, properties and data-layer values. The tile the panel shows is the
// tool context's current tile, or the tile under the pointer while none is chosen.

#include "mainwindow/UWindowPart.h"

#include "model/UCoreTypes.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QObject;
class QSpinBox;
class QToolButton;
class QWidget;

namespace qm {

class TSidePanel;
class TTerrainPanel;
class TTileInfo;
class TTilePreview;

class TTerrainPart final : public TWindowPart {
public:
    explicit TTerrainPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void BuildWidgets() override;
    void MenusBuilt() override;
    void SessionBound() override;
    void DocumentChanged() override;
    // A press on a tileset cell makes it the current tile.
    void CanvasPress(int32_t X, int32_t Y, bool AInside) override;
    void Retranslated() override;
    void Release() override;

    void ActNewTerrainSet();
    void ActTerrainSetMode();
    void ActDeleteTerrainSet();
    void ActNewTerrain();
    void ActEditTerrain();
    void ActDeleteTerrain();
    void ActCheckSeams();
    void TerrainPanelEditTerrain(int32_t ATerrain);
    void RefreshTerrainSets();
    void TerrainSetComboChange();
    // Shows a tileset cell (a negative column for none) in the "Tile" panel.
    void ShowTileInPanel(TPoint ACell);
    // The tileset cell under the pointer goes to the tile panel while no tile is chosen.
    void TileHover(int32_t X, int32_t Y, bool AInside);
    void RefreshTileProps();
    void RebuildDataRows();
    // One tileset edit of the tile the panel shows; true when it added a step.
    bool EditCurrentTile(const std::string& ADescription, const std::function<void(TTileInfo&)>& AEdit);
    void ProbChange();
    void FramesChange();
    void DurationsExit();
    void DataValueChange(QObject* ASender);

    TPoint PanelTile() const { return FPanelTile; }
    int32_t SeamDepth() const { return FSeamDepth; }
    // The panels' controls, built when first asked for.
    TTerrainPanel* TerrainPanel() { return Built(FTerrainPanel); }
    QComboBox* TerrainSetCombo() { return Built(FTerrainSetCombo); }
    TTilePreview* TilePreview() { return Built(FTilePreview); }
    QDoubleSpinBox* ProbSpin() { return Built(FProbSpin); }
    QSpinBox* FramesSpin() { return Built(FFramesSpin); }
    QLineEdit* DurationsEdit() { return Built(FDurationsEdit); }
    QLabel* CollisionsLabel() { return Built(FCollisionsLabel); }
    QWidget* DataRows() { return Built(FDataRows); }
    QWidget* TileProps() { return Built(FTileProps); }

private:
    // Sizes the tile properties' label column to the longest label of the current language.
    void LayOutTileProps();
    // The panels' header tools and content, built once: the first time either panel is about to
    // show or a control is asked for. The panels' headers exist from the start.
    void EnsureWidgets() override;
    bool CurrentTerrainSetValid() const;
    void ShowSeamReport(const std::string& ASummary, const std::vector<std::string>& ARows);

    TSidePanel* FTerrainSection = nullptr;
    QComboBox* FTerrainSetCombo = nullptr;
    TTerrainPanel* FTerrainPanel = nullptr;
    TSidePanel* FTileSection = nullptr;
    QToolButton* FPreviewModeButton = nullptr;
    TTilePreview* FTilePreview = nullptr;
    QWidget* FTileProps = nullptr;
    std::vector<QLabel*> FTileLabels;
    QDoubleSpinBox* FProbSpin = nullptr;
    QSpinBox* FFramesSpin = nullptr;
    QLineEdit* FDurationsEdit = nullptr;
    QLabel* FCollisionsLabel = nullptr;
    QWidget* FDataRows = nullptr;
    bool FWidgetsBuilt = false;
    bool FUpdatingTerrains = false;
    bool FUpdatingTileProps = false;
    std::string FDataSignature;
    int32_t FSeamDepth = 0;
    TPoint FPanelTile{-1, -1};
    // The tile whose properties the fields show.
    TPoint FFieldsTile{-1, -1};
};

} // namespace qm
