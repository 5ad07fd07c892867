// The tileset side of the window: the terrain list, the "Tile" panel with its data rows and the
// frame-data list in the main window, and the terrain, map and tile dialogs.

#include "tests/screenshots/NarrowWindow.h"
#include "tests/screenshots/ScreenshotWindows.h"

#include <QApplication>
#include <QDialog>

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UTerrainPart.h"
#include "tests/support/WindowParts.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "tilemaps/ui/UTerrainDialogs.h"
#include "tilemaps/ui/UTileDialogs.h"
#include "tools/UToolContext.h"

namespace qm {
namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A 16-pixel tileset of 8 x 4 tiles in three colours, with a blob set of three terrains, a
// corner set, two data layers and an animated tile.
std::unique_ptr<TSpriteDocument> SampleTileset()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 128, 64);
    BuildDefaultPalette(document->Palette());
    document->SetSheet(TSheetLayout::Create(16, 16, 8, 4, 0, 0));
    TPixelBuffer& cel = document->Cel(0, 0);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            const int32_t tile = (x / 16) + (y / 16) * 8;
            const bool edge = x % 16 < 2 || y % 16 < 2;
            cel.SetPixel(x, y, static_cast<uint8_t>(edge ? 2 + tile % 3 : 10 + tile % 4));
        }
    auto tileset = TTileset::Create();
    tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::CornersAndSides));
    tileset->TerrainSets()[0]->Terrains() = {TTerrain::Create("Erba", 0), TTerrain::Create("Acqua", 1),
                                            TTerrain::Create("Sabbia", 2)};
    tileset->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Corners));
    tileset->TerrainSets()[1]->Terrains() = {TTerrain::Create("Roccia", 7)};
    tileset->DataLayers() = {TDataLayer::Create("solido", TDataKind::Bool), TDataLayer::Create("attrito", TDataKind::Float)};
    TTileInfo& info = tileset->EnsureTile(1, 1);
    info.Probability = 0.5;
    info.SetFrames(3, 120);
    info.SetDataValue(0, "true");
    info.SetDataValue(1, "0.75");
    document->SetTileset(tileset.get());
    return document;
}

std::unique_ptr<QWidget> TilesetPanels(TFormMain& AMain)
{
    AMain.OpenDocument(SampleTileset(), "");
    Settle();
    AMain.Context()->SetTerrainSet(0);
    AMain.Context()->SetTerrain(1);
    test::PartOf<TTerrainPart>(AMain).ShowTileInPanel({1, 1});
    AMain.ActFitToWindow();
    Settle();
    QPixmap picture = AMain.grab();
    AMain.ActCloseTab();
    Settle();
    return std::make_unique<TPictureWidget>(picture);
}

std::unique_ptr<QWidget> FrameDataPanel(TFormMain& AMain)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 48, 48);
    BuildDefaultPalette(document->Palette());
    document->AddFrame(-1, 100);
    document->Cel(0, 0).FillRect({12, 8, 36, 44}, 5);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hitbox", TFrameDataKind::Box, 3));
    types.Add(TFrameDataType::Create("mano", TFrameDataKind::Point, 1));
    types.Add(TFrameDataType::Create("passo", TFrameDataKind::Event, 2));
    types.Add(TFrameDataType::Create("colpo", TFrameDataKind::Event, 4));
    document->SetFrameDataTypes(types);
    TFrameData data;
    data.AddBox("hitbox", {12, 8, 36, 44});
    data.AddBox("hitbox", {30, 20, 44, 30});
    data.SetPoint("mano", {34, 24});
    data.SetEvent("passo", true);
    document->SetFrameData(0, data);
    AMain.OpenDocument(std::move(document), "");
    Settle();
    AMain.Context()->SetFrameDataType(1);
    AMain.ActFitToWindow();
    Settle();
    QPixmap picture = AMain.grab();
    AMain.ActCloseTab();
    Settle();
    return std::make_unique<TPictureWidget>(picture);
}

std::unique_ptr<QWidget> Dialog(QDialog* AForm) { return std::unique_ptr<QWidget>(AForm); }

// The terrain panel on a 1024-pixel screen in a long translation: the set's name reads whole;
// at 1024 x 768 in each language, the terrain and tile panels' rows whole.
std::unique_ptr<QWidget> NarrowTerrainPanel(TFormMain& AMain, const std::string& ALanguage, int AHeight = 700)
{
    return NarrowMainWindow(
        AMain, ALanguage,
        [&] {
            AMain.OpenDocument(SampleTileset(), "");
            Settle();
            AMain.Context()->SetTerrainSet(0);
            AMain.Context()->SetTerrain(1);
            test::PartOf<TTerrainPart>(AMain).ShowTileInPanel({1, 1});
        },
        [&] { AMain.ActCloseTab(); }, AHeight);
}

const TScreenshotRegistrar registrar({
    {"main-window-1024-tileset-it", [](TFormMain& AMain) { return NarrowTerrainPanel(AMain, "it", 768); }},
    {"main-window-1024-tileset-en", [](TFormMain& AMain) { return NarrowTerrainPanel(AMain, "en", 768); }},
    {"main-window-1024-tileset-de", [](TFormMain& AMain) { return NarrowTerrainPanel(AMain, "de", 768); }},
    {"main-window-1024-tileset-es", [](TFormMain& AMain) { return NarrowTerrainPanel(AMain, "es", 768); }},
    {"main-window-1024-tileset-fr", [](TFormMain& AMain) { return NarrowTerrainPanel(AMain, "fr", 768); }},
    {"main-window-1024-terrain-panel-en", [](TFormMain& AMain) { return NarrowTerrainPanel(AMain, "en"); }},
    {"main-window-1024-terrain-panel-es", [](TFormMain& AMain) { return NarrowTerrainPanel(AMain, "es"); }},
    {"main-window-tileset-panels", TilesetPanels},
    {"main-window-frame-data", FrameDataPanel},
    {"dialog-terrain",
     [](TFormMain& AMain) { return Dialog(CreateTerrainForm(nullptr, AMain.Theme(), Translate("Nuovo terreno"), "Terreno 2", 1)); }},
    {"dialog-terrain-set-mode",
     [](TFormMain& AMain) {
         return Dialog(CreateTerrainSetModeForm(nullptr, AMain.Theme(), Translate("Nuovo terrain set"),
                                                TTerrainMode::CornersAndSides));
     }},
    {"dialog-map-size", [](TFormMain& AMain) { return Dialog(CreateMapSizeForm(nullptr, AMain.Theme(), 32, 24)); }},
    {"dialog-map-png", [](TFormMain& AMain) { return Dialog(CreateMapPngForm(nullptr, AMain.Theme(), 1)); }},
    {"dialog-seam-check", [](TFormMain& AMain) { return Dialog(CreateSeamCheckForm(nullptr, AMain.Theme(), 1)); }},
    {"dialog-generate-tiles", [](TFormMain& AMain) { return Dialog(CreateGenerateTilesForm(nullptr, AMain.Theme(), false)); }},
    {"dialog-transformed-copy",
     [](TFormMain& AMain) { return Dialog(CreateTransformedCopyForm(nullptr, AMain.Theme(), 8, 4, {1, 1}, {2, 1}, 0)); }},
    {"dialog-collisions",
     [](TFormMain& AMain) {
         return Dialog(CreateCollisionsForm(nullptr, AMain.Theme(), {"Fisica 1", "Nemici"}, 0, true));
     }},
    {"dialog-physics-layer",
     [](TFormMain& AMain) { return Dialog(CreatePhysicsLayerForm(nullptr, AMain.Theme(), TPhysicsLayer::Create("Fisica 2", 1, 1))); }},
    {"dialog-data-layer",
     [](TFormMain& AMain) { return Dialog(CreateDataLayerForm(nullptr, AMain.Theme(), TDataLayer::Create("Dato 1", TDataKind::Int))); }},
    {"dialog-level-import",
     [](TFormMain& AMain) { return Dialog(CreateLevelImportForm(nullptr, AMain.Theme(), TLevelImportOptions{})); }},
});

} // namespace
} // namespace qm
