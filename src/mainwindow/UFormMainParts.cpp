// The window's parts: the one list of them, in the order their lifecycle hooks run; and what the
// window does for its parts' requests that reach views of several concerns.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UExportTargetsPart.h"
#include "mainwindow/parts/UClipboardPart.h"
#include "mainwindow/parts/UBatchPart.h"
#include "mainwindow/parts/UEffectsPart.h"
#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/UFontPart.h"
#include "mainwindow/parts/UHelpPart.h"
#include "mainwindow/parts/UImagePart.h"
#include "mainwindow/parts/USheetPart.h"
#include "mainwindow/parts/UTileGenPart.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "views/UToolbox.h"
#include "mainwindow/parts/UGodotExportPart.h"
#include "mainwindow/parts/UTilesetExportPart.h"
#include "mainwindow/parts/UIsometricPart.h"
#include "mainwindow/parts/USymmetryPart.h"
#include "mainwindow/parts/UViewPart.h"
#include "mainwindow/parts/ULayersPart.h"
#include "mainwindow/parts/UPalettePart.h"
#include "mainwindow/parts/UProjectPart.h"
#include "mainwindow/parts/UGameDataPart.h"
#include "mainwindow/parts/UTerrainPart.h"
#include "mainwindow/parts/UTileMapPart.h"

#include "model/USpriteDocument.h"

namespace qm {

// Every loop over FParts (MenuCommands, CanvasPress, FilesWritten, KeysChanged and the
// retranslation) visits the parts in the order they are pushed here, so moving a line changes when
// that part's hooks run.
void TFormMain::CreateParts()
{
    // First: after a change of language the recent files' menu is built again before the other
    // parts' texts, as it always was.
    auto files = std::make_unique<TFilesPart>(*this);
    // The raw pointer is taken before ownership moves into FParts. Moving the unique_ptr does not
    // move the object, so the pointer stays valid as long as FParts holds it.
    FFiles = files.get();
    FParts.push_back(std::move(files));
    auto tileMap = std::make_unique<TTileMapPart>(*this);
    FTileMapPart = tileMap.get();
    FParts.push_back(std::move(tileMap));
    auto terrain = std::make_unique<TTerrainPart>(*this);
    FTerrainPart = terrain.get();
    FParts.push_back(std::move(terrain));
    FParts.push_back(std::make_unique<TFontPart>(*this));
    auto animation = std::make_unique<TAnimationPart>(*this);
    FAnimation = animation.get();
    FParts.push_back(std::move(animation));
    FParts.push_back(std::make_unique<TGameDataPart>(*this));
    FParts.push_back(std::make_unique<TImagePart>(*this));
    FParts.push_back(std::make_unique<TSheetPart>(*this));
    FParts.push_back(std::make_unique<TTileGenPart>(*this));
    auto exportTargets = std::make_unique<TExportTargetsPart>(*this);
    FExportTargets = exportTargets.get();
    FParts.push_back(std::move(exportTargets));
    FParts.push_back(std::make_unique<TGodotExportPart>(*this));
    FParts.push_back(std::make_unique<TTilesetExportPart>(*this));
    auto view = std::make_unique<TViewPart>(*this);
    FViewPart = view.get();
    FParts.push_back(std::move(view));
    FParts.push_back(std::make_unique<TIsometricPart>(*this));
    FParts.push_back(std::make_unique<TSymmetryPart>(*this));
    auto layers = std::make_unique<TLayersPart>(*this);
    FLayers = layers.get();
    FParts.push_back(std::move(layers));
    FParts.push_back(std::make_unique<TClipboardPart>(*this));
    auto palette = std::make_unique<TPalettePart>(*this);
    FPalette = palette.get();
    FParts.push_back(std::move(palette));
    auto project = std::make_unique<TProjectPart>(*this);
    FProjectPart = project.get();
    FParts.push_back(std::move(project));
    auto batch = std::make_unique<TBatchPart>(*this);
    FBatchPart = batch.get();
    FParts.push_back(std::move(batch));
    // After the batch: closing stops a running batch before it asks about a running script.
    auto effects = std::make_unique<TEffectsPart>(*this);
    FEffectsPart = effects.get();
    FParts.push_back(std::move(effects));
    // Last: the donation item's visibility is set once every other part has found its actions.
    FParts.push_back(std::make_unique<THelpPart>(*this));
}

// Without a tile map part, the window is never in map mode.
bool TFormMain::MapMode() const { return FTileMapPart && FTileMapPart->MapMode(); }

void TFormMain::SetMapMode(bool AOn)
{
    if (FTileMapPart) FTileMapPart->SetMapMode(AOn);
}

// Without a tile map part there is no map view, and nullptr is returned.
TTileMapView* TFormMain::MapView() const { return FTileMapPart ? FTileMapPart->MapView() : nullptr; }

void TFormMain::SetCurrentTile(const TPoint& ATile)
{
    // With no active tab, only the terrain panel is told about the tile.
    if (FActive) FActive->CurrentTile = ATile;
    if (FTerrainPart) FTerrainPart->ShowTileInPanel(ATile);
}

void TFormMain::CanvasPress(int32_t X, int32_t Y, bool AInside)
{
    // Each part sees the press in list order; AInside is passed through to every part unchanged.
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->CanvasPress(X, Y, AInside);
}

void TFormMain::FilesWritten()
{
    // Each part is told, in list order, that files were written.
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->FilesWritten();
}

void TFormMain::FitCanvasToView()
{
    if (FCanvasView) FCanvasView->FitToView();
}

// Without a toolbox, no group counts as hidden (0).
uint32_t TFormMain::ToolboxHiddenGroups() const { return FToolbox ? FToolbox->GetHiddenGroups() : 0; }

std::shared_ptr<ITool> TFormMain::SelectToolById(const std::string& AId)
{
    // A missing registry or an unknown id gives nullptr and leaves the current tool unchanged;
    // callers can test the result.
    const std::shared_ptr<ITool> tool = FRegistry ? FRegistry->Find(AId) : nullptr;
    if (tool) SelectTool(tool);
    return tool;
}

void TFormMain::ShowCheckView(TCheckView AView)
{
    // The main canvas and the preview show the same check view, and either may be absent.
    for (TPixelCanvasView* canvas : {FCanvasView, FPreview})
        if (canvas) canvas->SetCheckView(AView);
    FAnimation->SetCheckView(AView);
    FPalette->SetCheckView(AView);
}

void TFormMain::LayerEditEffect(int32_t ALayer)
{
    if (FEffectsPart) FEffectsPart->LayerEditEffect(ALayer);
}

void TFormMain::OccludersChanged(int32_t ATolerance)
{
    // A negative tolerance keeps the stored one, so the call only refreshes the occluder view.
    if (ATolerance >= 0) FViewPart->SetLastOccluderTolerance(ATolerance);
    FViewPart->UpdateOccluderView();
}

// Without an effects part, no script counts as running.
bool TFormMain::ScriptRunning() const { return FEffectsPart && FEffectsPart->ScriptRunning(); }
void TFormMain::OpenBatch(const std::vector<std::string>& APaths) { FBatchPart->OpenBatch(APaths); }
void TFormMain::OpenFile(const std::string& APath) { FFiles->OpenFile(APath); }
void TFormMain::ImportPngFile(const std::string& APath) { FFiles->ImportPngFile(APath); }
std::string TFormMain::DefaultDialogFolder() const { return FFiles->DefaultDialogFolder(); }

// The palette part answers the palette-file requests on the window's behalf.
IPaletteFiles& TFormMain::PaletteFiles() { return *FPalette; }
} // namespace qm
