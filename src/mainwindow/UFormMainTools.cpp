// Tool selection, the window's key events handed to its keys (UWindowKeys.cpp), the status bar's
// pointer, zoom and message texts, and the small commands Undo, Redo, zoom, fit and pixel grid.

#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowKeys.h"
#include "mainwindow/USidePanelColumn.h"
#include "mainwindow/UWindowStatusBar.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UViewPart.h"

#include "mainwindow/parts/UPalettePart.h"
#include "mainwindow/parts/UTerrainPart.h"
#include "mainwindow/parts/UTileMapPart.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "shell/UWindowKeys.h"
#include "tools/UCloneStampTool.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "tilemaps/UMapViewRules.h"
#include "tilemaps/ui/UTileMapView.h"
#include "views/UColorPairView.h"
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"

namespace qm {

void TFormMain::InitKeyHandling()
{
    // Gathers the callbacks through which the key handler reaches the window's commands, views and
    // panels.
    TWindowKeyTargets targets;
    targets.ScriptRunning = [this] { return ScriptRunning(); };
    targets.StepTab = [this](bool ANext) {
        if (ANext) ActNextTab();
        else ActPrevTab();
    };
    targets.StepFrame = [this](bool ANext) {
        if (ANext) FAnimation->ActNextFrame();
        else FAnimation->ActPreviousFrame();
    };
    targets.Zoom = [this](bool AIn) {
        if (AIn) ActZoomIn();
        else ActZoomOut();
    };
    targets.SwapColors = [this] {
        if (FColorPair) FColorPair->Swap();
    };
    targets.MapView = [this] { return MapView(); };
    targets.Tools = [this] { return FRegistry.get(); };
    // Order of the focus areas: options bar, toolbox, the view shown (the map view in map mode),
    // the first visible side panel in panel order, then the film strip. The panel entry is null
    // when no panel is visible.
    targets.FocusAreas = [this] {
        QWidget* firstPanel = nullptr;
        for (const std::string& id : FPanelColumn->PanelOrder())
            if (TSidePanel* panel = FPanelColumn->FindSidePanel(id); panel && panel->isVisible()) {
                firstPanel = panel;
                break;
            }
        TTileMapView* const mapView = MapView();
        QWidget* const canvas = MapMode() && mapView ? static_cast<QWidget*>(mapView) : FCanvasView;
        QWidget* const filmStrip = FAnimation->FilmStrip();
        return std::vector<QWidget*>{FOptionsBar, FToolbox, canvas, firstPanel, filmStrip};
    };
    // True when the widget is the panels' scroll area, a side panel, or inside either.
    targets.InSidePanel = [this](const QWidget* AWidget) {
        // The scroll box round the scrolling panels belongs to them.
        if (const QScrollArea* scroll = FPanelColumn->PanelScroll(); scroll && (scroll == AWidget || scroll->isAncestorOf(AWidget)))
            return true;
        for (const TSidePanel* panel : FPanelColumn->SidePanels())
            if (panel && (panel == AWidget || panel->isAncestorOf(AWidget))) return true;
        return false;
    };
    // FKeys is created before the filter is installed, because eventFilter uses it without a null
    // check.
    FKeys = std::make_unique<TWindowKeys>(*this, *this, std::move(targets));
    // Installed on the application, so the events of every object pass through eventFilter.
    qApp->installEventFilter(this);
    if (FContext) FContext->Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) { ContextChanged(AEvent); });
    if (FToolbox) FToolbox->OnToolSelected = [this](TToolbox&) { ToolboxToolSelected(); };
    if (FCanvasView) {
        FCanvasView->OnCursorMove = [this](TPixelCanvasView&, int32_t X, int32_t Y, bool AInside) {
            CanvasCursorMove(X, Y, AInside);
        };
        FCanvasView->OnZoomChange = [this](TPixelCanvasView&) { CanvasZoomChange(); };
    }
    // Sets the zoom text once, before any zoom change has happened.
    CanvasZoomChange();
}

bool TFormMain::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // An event the key handler takes is consumed; any other goes on to the base filter.
    return FKeys->Filter(AWatched, AEvent) || QMainWindow::eventFilter(AWatched, AEvent);
}

void TFormMain::keyPressEvent(QKeyEvent* AEvent)
{
    // A key the window's keys handle is accepted and not passed to the base class.
    if (FKeys->FormKeyDown(AEvent)) {
        AEvent->accept();
        return;
    }
    QMainWindow::keyPressEvent(AEvent);
}

void TFormMain::changeEvent(QEvent* AEvent)
{
    QMainWindow::changeEvent(AEvent);
    // A key release that goes to another window never reaches this one: held keys end when
    // the window is left.
    if (AEvent->type() == QEvent::ActivationChange && !isActiveWindow() && FKeys) FKeys->EndHeldKeys();
    // Becoming the active window runs FormActivate.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFormMain::FormActivate()
{
    // Does nothing in capture mode or without an active document; otherwise written files are
    // handled first.
    if (FOptions.CaptureMode || !FActive) return;
    FilesWritten();
    // A document a running command holds takes its linked file's colours at the next activation.
    if (FPalette && !FHolds.Held(FActive->Document().Identity())) FPalette->WindowActivated();
}

void TFormMain::SelectTool(const std::shared_ptr<ITool>& ATool)
{
    // A null tool is ignored. A map tool chosen while the map shows goes to SelectMapTool.
    if (!ATool) return;
    if (MapMode() && IsMapTool(ATool)) {
        SelectMapTool(ATool);
        return;
    }
    FDrawTool = ATool;
    // While the map shows, its tool stays in use, on the tool column and the options bar; a pixel
    // tool chosen meanwhile waits for the canvas.
    if (MapMode()) return;
    // A tool picked by hand ends the wait to return to the tool used before a paste.
    FToolBeforePaste.reset();
    CommitFloating();
    // Only a different tool is cancelled, so picking the current tool again keeps it, though the
    // context's edit and overlay line are still dropped.
    if (FCanvasView && FCanvasView->GetTool() && FCanvasView->GetTool() != ATool) FCanvasView->GetTool()->Cancel();
    if (FContext) {
        FContext->CancelEdit();
        FContext->ClearOverlayLine();
    }
    if (FCanvasView) FCanvasView->SetTool(ATool);
    if (FToolbox) FToolbox->SetActiveTool(ATool);
    if (auto* base = dynamic_cast<TToolBase*>(ATool.get())) base->SyncOptions();
    if (FOptionsBar) {
        // The icon falls back to the enum's zero value when the tool is not registered or its icon
        // name is unknown.
        TIconId icon = TIconId::Pencil;
        const int32_t index = FRegistry ? FRegistry->IndexOf(ATool->GetId()) : -1;
        if (index < 0 || !TryIconIdFromName(FRegistry->GetEntry(index).IconName, icon)) icon = static_cast<TIconId>(0);
        FOptionsBar->SetTool(ATool, icon);
    }
    SetStatusMessage("");
    UpdateKeyHints();
    FViewPart->UpdateNineSliceOverlay();
    // A clone stamp chosen with Ctrl held on the toolbox click captures at once, using the
    // modifiers ToolboxToolSelected set.
    if (auto* stamp = dynamic_cast<TCloneStampTool*>(ATool.get()))
        stamp->Capture(FToolClickShift.Contains(TToolModifier::Ctrl));
}

void TFormMain::SelectMapTool(const std::shared_ptr<ITool>& ATool)
{
    // The map view is reached through the tile map part, not held here.
    if (FTileMapPart) FTileMapPart->SetMapTool(ATool);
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

std::shared_ptr<ITool> TFormMain::ToolInUse() const
{
    // Gives the tool that receives input now: the map view's tool in map mode, otherwise the
    // canvas tool, or null.
    TTileMapView* mapView = MapView();
    if (MapMode() && mapView) return mapView->GetTool();
    return FCanvasView ? FCanvasView->GetTool() : nullptr;
}

bool TFormMain::IsMapTool(const std::shared_ptr<ITool>& ATool) const
{
    return ATool && FMapRegistry && FMapRegistry->IndexOf(ATool->GetId()) >= 0 &&
           FMapRegistry->Find(ATool->GetId()) == ATool;
}

// Same steps as entering map mode: commit floating pixels, cancel the tool and the edit, and keep
// the pixel tool for later.
void TFormMain::LeaveCanvas()
{
    CommitFloating();
    if (FCanvasView && FCanvasView->GetTool()) FCanvasView->GetTool()->Cancel();
    if (FContext) FContext->CancelEdit();
    if (FCanvasView && FCanvasView->GetTool()) FDrawTool = FCanvasView->GetTool();
}

void TFormMain::ShowCanvas(bool AShown)
{
    if (FCanvasView) FCanvasView->setVisible(AShown);
    if (FPreview) FPreview->setVisible(AShown);
    // Hiding the canvas puts the map tools in the toolbox. Showing it restores FDrawTool, or the
    // pencil when none was set.
    if (FToolbox) FToolbox->SetRegistry(AShown ? FRegistry.get() : FMapRegistry.get());
    if (!AShown) return;
    if (!FDrawTool) FDrawTool = FRegistry->Find("pencil");
    SelectTool(FDrawTool);
}

void TFormMain::ToolboxToolSelected()
{
    if (!FToolbox) return;
    // The toolbox click's modifiers last only while SelectTool runs. TClear's destructor resets
    // them on every exit, an exception included.
    FToolClickShift = FToolbox->ClickShift();
    struct TClear {
        TToolModifiers& Shift;
        ~TClear() { Shift = TToolModifiers(); }
    } clear{FToolClickShift};
    SelectTool(FToolbox->GetActiveTool());
}

void TFormMain::StartPaste(std::unique_ptr<TPixelBuffer> ABuffer, TPoint AOrigin)
{
    if (!ABuffer) return;
    // The tool in use is recorded before the move tool replaces it.
    const std::shared_ptr<ITool> previous = FCanvasView ? FCanvasView->GetTool() : nullptr;
    SelectTool(FRegistry->Find("move"));
    // The mask is cleared to 1 over the whole buffer, so every pasted pixel floats.
    auto mask = TPixelBuffer::Create(ABuffer->Width(), ABuffer->Height());
    mask->Clear(1);
    // If floating is refused, the move tool stays selected and no return to the previous tool is
    // arranged.
    if (!FContext->BeginFloating(std::move(ABuffer), std::move(mask), AOrigin, nullptr, true, Translate("Incolla"))) return;
    // Set only after SelectTool, because SelectTool clears FToolBeforePaste.
    FToolBeforePaste = previous;
    SetStatusMessage(Translate("Trascina per spostare · Invio conferma, Esc annulla"));
}

void TFormMain::ContextChanged(const TToolContextEvent& AEvent)
{
    switch (AEvent.Kind) {
    case TToolContextEventKind::Colors:
        UpdateColorLabel();
        if (FPalette) FPalette->UpdatePaletteInfo();
        break;
    case TToolContextEventKind::Layer:
        UpdateLayerControls();
        UpdateColorLabel();
        break;
    case TToolContextEventKind::Status: SetStatusMessage(AEvent.Message); break;
    case TToolContextEventKind::StatusWithdrawn: FStatusBar->WithdrawMessage(AEvent.Message); break;
    case TToolContextEventKind::Frame: FAnimation->UpdateFrameControls(); break;
    case TToolContextEventKind::Terrain: UpdateTilesetActions(); break;
    case TToolContextEventKind::EditEnded:
        // When an edit ends with nothing left floating and a paste was pending, the previous tool
        // comes back. singleShot(0) runs SelectTool, which cancels edits, after the context's
        // notification has returned.
        if (FToolBeforePaste && !FContext->IsFloating()) {
            std::shared_ptr<ITool> previous = std::move(FToolBeforePaste);
            FToolBeforePaste.reset();
            SetStatusMessage("");
            if (FCanvasView && previous != FCanvasView->GetTool())
                QTimer::singleShot(0, this, [this, previous] { SelectTool(previous); });
        }
        break;
    case TToolContextEventKind::ToolOptions:
        // Options changed elsewhere are pulled into the canvas tool, and the options bar shows the
        // new values.
        if (FCanvasView)
            if (auto* base = dynamic_cast<TToolBase*>(FCanvasView->GetTool().get())) {
                base->SyncOptions();
                if (FOptionsBar) FOptionsBar->RefreshValues();
            }
        break;
    default: break;
    }
}

void TFormMain::CanvasCursorMove(int32_t X, int32_t Y, bool AInside)
{
    const TPointerStatus status =
        PointerStatusText(FContext ? FContext->Document() : nullptr, X, Y, AInside, FContext ? FContext->IsoLevel() : 0);
    // FSheetCell keeps the last sheet cell, so the refusal check runs only when the pointer enters
    // another cell, not on every pixel.
    const bool cellChanged = FSheetCell != status.SheetCell;
    FSheetCell = status.SheetCell;
    FStatusBar->SetPointer(status.Text);
    // A refusal that asked for the pointer over a sheet cell.
    if (cellChanged && FContext) FContext->CheckRefusal();
    if (FTerrainPart) FTerrainPart->TileHover(X, Y, AInside);
}

void TFormMain::CanvasZoomChange()
{
    if (FCanvasView) FStatusBar->SetZoom(ZoomStatusText(FCanvasView->GetZoom()));
}

void TFormMain::ActUndo()
{
    StepHistory(false);
}

void TFormMain::ActRedo()
{
    StepHistory(true);
}

// Undo and redo drop the tool's own edit first, so nothing half-drawn outlives the step.
void TFormMain::StepHistory(bool ARedo)
{
    // Nothing happens without a context and a history.
    if (!FContext || !FContext->History()) return;
    if (FCanvasView && FCanvasView->GetTool()) FCanvasView->GetTool()->Cancel();
    FContext->CancelEdit();
    THistory& history = *FContext->History();
    // When there is nothing to undo or redo, the stroke has still been cancelled but no step runs.
    if (ARedo ? !history.CanRedo() : !history.CanUndo()) return;
    // The step's own caption, and the active layer a command moved, go back with the step.
    const std::string description = ARedo ? history.RedoDescription() : history.UndoDescription();
    int32_t layerBefore = -1, layerAfter = -1;
    const bool movedLayer = ARedo ? history.RedoLayers(layerBefore, layerAfter) : history.UndoLayers(layerBefore, layerAfter);
    if (ARedo) history.Redo();
    else history.Undo();
    const int32_t layer = ARedo ? layerAfter : layerBefore;
    // The layer moves back only when the step recorded a layer change and the index is below the
    // layer count.
    if (movedLayer && FDocument && layer < FDocument->LayerCount()) FContext->SetLayerIndex(layer);
    SetStatusMessage(ARedo ? TranslateFmt("Ripetuto: %s", description) : TranslateFmt("Annullato: %s", description));
}

namespace {

// One step of the map view's zoom about its middle, as a notch of the wheel there.
void StepMapZoom(TTileMapView& AView, bool AIn)
{
    int32_t zoom = 0;
    TPointF origin;
    AView.GetViewport(zoom, origin);
    // Nothing zooms without a map shown or with a zoom of zero or less.
    if (!AView.ShownMap() || zoom <= 0) return;
    TMapViewport viewport{zoom, origin.X, origin.Y};
    // The centre is given in device pixels, with the ratio at least 1. For example, an 800×600
    // view at ratio 2 zooms about (800, 600).
    const double s = std::max(1.0, AView.devicePixelRatioF());
    ZoomMapAround(viewport, MapWheelZoom(zoom, AIn), AView.width() * s / 2, AView.height() * s / 2);
    // The viewport is set only when the zoom changed, so at a zoom limit the map does not move.
    if (viewport.Zoom != zoom)
        AView.SetViewport(viewport.Zoom, TPointF{static_cast<float>(viewport.OriginX), static_cast<float>(viewport.OriginY)});
}

} // namespace

// The zoom commands act on the view shown: the map view in map mode, the canvas elsewhere.
void TFormMain::ActZoomIn()
{
    if (TTileMapView* mapView = MapMode() ? MapView() : nullptr) StepMapZoom(*mapView, true);
    else if (FCanvasView) FCanvasView->ZoomIn();
}

void TFormMain::ActZoomOut()
{
    if (TTileMapView* mapView = MapMode() ? MapView() : nullptr) StepMapZoom(*mapView, false);
    else if (FCanvasView) FCanvasView->ZoomOut();
}

void TFormMain::ActFitToWindow()
{
    // Fits the map view in map mode, otherwise the canvas.
    if (TTileMapView* mapView = MapMode() ? MapView() : nullptr) mapView->FitToView();
    else FitCanvasToView();
}

void TFormMain::ActPixelGrid()
{
    if (!FCanvasView) return;
    const bool shown = !FCanvasView->GetShowPixelGrid();
    FCanvasView->SetShowPixelGrid(shown);
    // The action that sent the command is checked to match. A call that has no sending QAction
    // leaves the checks unchanged.
    if (auto* action = qobject_cast<QAction*>(sender())) action->setChecked(shown);
}

} // namespace qm
