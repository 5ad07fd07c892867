// The window's own keys (panning, snap suspension, colour steps, zoom, swap, frame moves, tool
// keys and tool letters), tool selection, the status bar's pointer, zoom and message texts, and
// the small commands Undo, Redo, zoom, fit and pixel grid.

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UViewPart.h"

#include "mainwindow/parts/UPalettePart.h"
#include "mainwindow/parts/UTerrainPart.h"
#include "mainwindow/parts/UTileMapPart.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "operations/UFrameOps.h"
#include "shell/UWindowKeys.h"
#include "tools/UCloneStampTool.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "tilemaps/ui/UTileMapView.h"
#include "views/UColorPairView.h"
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"
#include "views/UToolModifierKeys.h"

namespace qm {

namespace {

// The one character a key press typed, 0 for none (control characters count as none).
char32_t TypedChar(const QKeyEvent& AEvent)
{
    const QString text = AEvent.text();
    if (text.isEmpty()) return 0;
    const char32_t c = text.toUcs4().value(0);
    return c < 0x20 || c == 0x7F ? 0 : c;
}

uint16_t KeyCode(const QKeyEvent& AEvent)
{
    // Shift+Tab arrives as Backtab.
    if (AEvent.key() == Qt::Key_Backtab) return WindowKeys::Tab;
    if (AEvent.key() == Qt::Key_F6) return WindowKeys::F6;
    return ToolKeyFromQtKey(AEvent.key());
}

bool IsTextField(const QWidget* AWidget)
{
    if (!AWidget) return false;
    if (qobject_cast<const QLineEdit*>(AWidget) || qobject_cast<const QAbstractSpinBox*>(AWidget) ||
        qobject_cast<const QTextEdit*>(AWidget) || qobject_cast<const QPlainTextEdit*>(AWidget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(AWidget);
    return combo && combo->isEditable();
}

// Focuses the area itself, or the first control inside it that takes the focus by Tab.
bool FocusArea(QWidget* AArea)
{
    if (!AArea || !AArea->isVisible() || !AArea->isEnabled()) return false;
    if (AArea->focusPolicy() & Qt::TabFocus) {
        AArea->setFocus(Qt::TabFocusReason);
        return true;
    }
    for (QWidget* child : AArea->findChildren<QWidget*>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisible() && child->isEnabled()) {
            child->setFocus(Qt::TabFocusReason);
            return true;
        }
    return false;
}

} // namespace

void TFormMain::InitKeyHandling()
{
    qApp->installEventFilter(this);
    if (FContext) FContext->Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) { ContextChanged(AEvent); });
    if (FToolbox) FToolbox->OnToolSelected = [this](TToolbox&) { ToolboxToolSelected(); };
    if (FCanvasView) {
        FCanvasView->OnCursorMove = [this](TPixelCanvasView&, int32_t X, int32_t Y, bool AInside) {
            CanvasCursorMove(X, Y, AInside);
        };
        FCanvasView->OnZoomChange = [this](TPixelCanvasView&) { CanvasZoomChange(); };
    }
    CanvasZoomChange();
}

bool TFormMain::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(AWatched, AEvent);
    // A key event travels from the focused control up to the window; the window looks at it
    // first, once, when it reaches its first receiver.
    auto* widget = qobject_cast<QWidget*>(AWatched);
    QWidget* focus = QApplication::focusWidget();
    if (!widget || widget->window() != this || widget != (focus ? focus : this))
        return QMainWindow::eventFilter(AWatched, AEvent);
    auto* key = static_cast<QKeyEvent*>(AEvent);
    if (type == QEvent::ShortcutOverride) {
        // While a script runs no action shortcut fires either.
        if (!ScriptRunning()) return false;
        key->accept();
        return true;
    }
    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat()) FormKeyUp(key);
        return false;
    }
    return KeyDown(key);
}

bool TFormMain::KeyDown(QKeyEvent* AEvent)
{
    // 1. Keys are swallowed while a script runs.
    if (ScriptRunning()) return true;
    const uint16_t code = KeyCode(*AEvent);
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers() & ~Qt::KeypadModifier;
    // 2. Tab with the modifiers held, compared with the tab actions' current shortcuts; plain
    // Tab goes on and moves the focus.
    if (code == WindowKeys::Tab) {
        // Without the actions their default shortcuts count.
        const QKeySequence next = FActNextTab ? FActNextTab->shortcut() : QKeySequence(Qt::CTRL | Qt::Key_Tab);
        const QKeySequence previous =
            FActPrevTab ? FActPrevTab->shortcut() : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab);
        // Shift+Tab may be spelt with Backtab; both spellings match.
        const auto matches = [modifiers](const QKeySequence& AShortcut) {
            return !AShortcut.isEmpty() && (AShortcut == QKeySequence(QKeyCombination(modifiers, Qt::Key_Tab)) ||
                                            AShortcut == QKeySequence(QKeyCombination(modifiers, Qt::Key_Backtab)));
        };
        if (matches(next)) {
            ActNextTab();
            return true;
        }
        if (matches(previous)) {
            ActPrevTab();
            return true;
        }
    }
    // 3. Floating content hears Enter and Esc before anything else does.
    if (FContext && FContext->IsFloating() && (code == WindowKeys::Enter || code == WindowKeys::Escape) &&
        modifiers == Qt::NoModifier && FCanvasView) {
        FCanvasView->ToolKey(code, modifiers);
        return true;
    }
    // 4. Everything else reaches the focused control first; what it leaves comes back to the
    // window's key table (keyPressEvent).
    return false;
}

void TFormMain::keyPressEvent(QKeyEvent* AEvent)
{
    if (FormKeyDown(AEvent)) {
        AEvent->accept();
        return;
    }
    QMainWindow::keyPressEvent(AEvent);
}

bool TFormMain::FormKeyDown(QKeyEvent* AEvent)
{
    const uint16_t code = KeyCode(*AEvent);
    const char32_t typed = TypedChar(*AEvent);
    const TToolModifiers shift = ModifiersOf(AEvent->modifiers());
    TWindowKeyState state;
    state.InTextField = IsTextField(QApplication::focusWidget());
    const TSpriteDocument* document = FContext ? FContext->Document() : nullptr;
    state.IsoGrid = document && document->Grids().IsoEnabled;
    const TWindowKeyDecision decision = DecideWindowKeyDown(code, typed, shift, state);
    switch (decision.Command) {
    case TWindowKeyCommand::None: return false;
    case TWindowKeyCommand::FocusArea: FocusNextArea(decision.Step > 0); return true;
    case TWindowKeyCommand::SpacePan:
        if (FCanvasView) FCanvasView->SetSpacePan(true);
        if (TTileMapView* mapView = MapView()) mapView->SetSpacePan(true);
        return true;
    case TWindowKeyCommand::ShiftFrame: {
        TSpriteDocument* active = FContext ? FContext->Document() : nullptr;
        THistory* history = FContext ? FContext->History() : nullptr;
        if (active && history) {
            const int32_t frame = FContext->FrameIndex();
            RunDocumentCommand([&] { TFrameOps(*active, *history).ShiftFrame(frame, decision.DX, decision.DY); });
        }
        return true;
    }
    case TWindowKeyCommand::PreviousFrame:
    case TWindowKeyCommand::NextFrame:
        if (decision.Command == TWindowKeyCommand::NextFrame) FAnimation->ActNextFrame();
        else FAnimation->ActPreviousFrame();
        return true;
    case TWindowKeyCommand::Swallow: return true;
    case TWindowKeyCommand::ToolKey:
        if (MapMode()) return MapView() && MapView()->ToolKey(code, AEvent->modifiers() & ~Qt::KeypadModifier);
        return FCanvasView && FCanvasView->ToolKey(code, AEvent->modifiers() & ~Qt::KeypadModifier);
    case TWindowKeyCommand::ClearSelection:
        // In map mode the map tool hears Delete (the select tool clears the selected cells).
        if (MapMode()) return MapView() && MapView()->ToolKey(code, AEvent->modifiers() & ~Qt::KeypadModifier);
        // Clearing the selection's content is a clipboard command; until it is there, Delete
        // goes on to the focused control.
        return false;
    case TWindowKeyCommand::StepColor: StepColor(decision.Button, decision.Step); return true;
    case TWindowKeyCommand::IsoLevel: FContext->SetIsoLevel(FContext->IsoLevel() + decision.Step); return true;
    case TWindowKeyCommand::SuspendSnap:
        if (FContext && !FContext->SnapSuspended()) {
            FContext->SetSnapSuspended(true);
            SetStatusMessage(Translate("Snap sospeso"));
        }
        return true;
    case TWindowKeyCommand::CyclePlane: FContext->CyclePlane(); return true;
    case TWindowKeyCommand::ZoomIn: ActZoomIn(); return true;
    case TWindowKeyCommand::ZoomOut: ActZoomOut(); return true;
    case TWindowKeyCommand::SwapColors:
        if (FColorPair) FColorPair->Swap();
        return true;
    case TWindowKeyCommand::ToolShortcut: {
        TToolRegistry* registry = MapMode() ? FMapRegistry.get() : FRegistry.get();
        const std::shared_ptr<ITool> tool =
            registry ? registry->FindByShortcut(static_cast<char16_t>(decision.Letter)) : nullptr;
        if (!tool) return false;
        SelectTool(tool);
        return true;
    }
    }
    return false;
}

void TFormMain::FormKeyUp(QKeyEvent* AEvent)
{
    const TWindowKeyUp up = DecideWindowKeyUp(KeyCode(*AEvent), TypedChar(*AEvent));
    if (up.EndSpacePan && FCanvasView) FCanvasView->SetSpacePan(false);
    if (up.EndSpacePan && MapView()) MapView()->SetSpacePan(false);
    if (up.EndSnapSuspension && FContext && FContext->SnapSuspended()) {
        FContext->SetSnapSuspended(false);
        SetStatusMessage("");
    }
}

void TFormMain::EndHeldKeys()
{
    if (FCanvasView) FCanvasView->SetSpacePan(false);
    if (TTileMapView* mapView = MapView()) mapView->SetSpacePan(false);
    if (FContext && FContext->SnapSuspended()) {
        FContext->SetSnapSuspended(false);
        SetStatusMessage("");
    }
}

void TFormMain::changeEvent(QEvent* AEvent)
{
    QMainWindow::changeEvent(AEvent);
    // A key release that goes to another window never reaches this one: held keys end when
    // the window is left.
    if (AEvent->type() == QEvent::ActivationChange && !isActiveWindow()) EndHeldKeys();
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFormMain::FormActivate()
{
    if (FOptions.CaptureMode || !FActive) return;
    FilesWritten();
    if (FPalette) FPalette->WindowActivated();
}

void TFormMain::SelectTool(const std::shared_ptr<ITool>& ATool)
{
    if (!ATool) return;
    if (MapMode() && IsMapTool(ATool)) {
        SelectMapTool(ATool);
        return;
    }
    FDrawTool = ATool;
    FToolBeforePaste.reset();
    CommitFloating();
    if (FCanvasView && FCanvasView->GetTool() && FCanvasView->GetTool() != ATool) FCanvasView->GetTool()->Cancel();
    if (FContext) {
        FContext->CancelEdit();
        FContext->ClearOverlayLine();
    }
    if (FCanvasView) FCanvasView->SetTool(ATool);
    if (FToolbox) FToolbox->SetActiveTool(ATool);
    if (auto* base = dynamic_cast<TToolBase*>(ATool.get())) base->SyncOptions();
    if (FOptionsBar) {
        TIconId icon = TIconId::Pencil;
        const int32_t index = FRegistry ? FRegistry->IndexOf(ATool->GetId()) : -1;
        if (index < 0 || !TryIconIdFromName(FRegistry->GetEntry(index).IconName, icon)) icon = static_cast<TIconId>(0);
        FOptionsBar->SetTool(ATool, icon);
    }
    SetStatusMessage("");
    UpdateKeyHints();
    FViewPart->UpdateNineSliceOverlay();
    if (auto* stamp = dynamic_cast<TCloneStampTool*>(ATool.get()))
        stamp->Capture(FToolClickShift.Contains(TToolModifier::Ctrl));
}

void TFormMain::SelectMapTool(const std::shared_ptr<ITool>& ATool)
{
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

bool TFormMain::IsMapTool(const std::shared_ptr<ITool>& ATool) const
{
    return ATool && FMapRegistry && FMapRegistry->IndexOf(ATool->GetId()) >= 0 &&
           FMapRegistry->Find(ATool->GetId()) == ATool;
}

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
    if (FToolbox) FToolbox->SetRegistry(AShown ? FRegistry.get() : FMapRegistry.get());
    if (!AShown) return;
    if (!FDrawTool) FDrawTool = FRegistry->Find("pencil");
    SelectTool(FDrawTool);
}

void TFormMain::ShowPointerStatus(const std::string& AText)
{
    if (FStatusPos) FStatusPos->setText(QString::fromStdString(AText));
}

void TFormMain::ToolboxToolSelected()
{
    if (!FToolbox) return;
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
    const std::shared_ptr<ITool> previous = FCanvasView ? FCanvasView->GetTool() : nullptr;
    SelectTool(FRegistry->Find("move"));
    auto mask = TPixelBuffer::Create(ABuffer->Width(), ABuffer->Height());
    mask->Clear(1);
    if (!FContext->BeginFloating(std::move(ABuffer), std::move(mask), AOrigin, nullptr, true, Translate("Incolla"))) return;
    FToolBeforePaste = previous;
    SetStatusMessage(Translate("Trascina per spostare · Invio conferma, Esc annulla"));
}

void TFormMain::StepColor(TPointerButton AButton, int32_t AStep)
{
    if (!FContext) return;
    const TSpriteDocument* document = FContext->Document();
    const int32_t count = document ? document->Palette().Count() : 0;
    FContext->SetColor(AButton, SteppedColorIndex(FContext->ColorFor(AButton), AStep, count));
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
    case TToolContextEventKind::Frame: FAnimation->UpdateFrameControls(); break;
    case TToolContextEventKind::Terrain: UpdateTilesetActions(); break;
    case TToolContextEventKind::EditEnded:
        if (FToolBeforePaste && !FContext->IsFloating()) {
            std::shared_ptr<ITool> previous = std::move(FToolBeforePaste);
            FToolBeforePaste.reset();
            SetStatusMessage("");
            if (FCanvasView && previous != FCanvasView->GetTool())
                QTimer::singleShot(0, this, [this, previous] { SelectTool(previous); });
        }
        break;
    case TToolContextEventKind::ToolOptions:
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
    FSheetCell = status.SheetCell;
    if (FStatusPos) FStatusPos->setText(QString::fromStdString(status.Text));
    if (FTerrainPart) FTerrainPart->TileHover(X, Y, AInside);
}

void TFormMain::CanvasZoomChange()
{
    if (FStatusZoom && FCanvasView) FStatusZoom->setText(QString::fromStdString(ZoomStatusText(FCanvasView->GetZoom())));
}

void TFormMain::FocusNextArea(bool AForward)
{
    QWidget* firstPanel = nullptr;
    for (const std::string& id : FPanelOrder)
        if (TSidePanel* panel = FindSidePanel(id); panel && panel->isVisible()) {
            firstPanel = panel;
            break;
        }
    TTileMapView* const mapView = MapView();
    QWidget* const canvas = MapMode() && mapView ? static_cast<QWidget*>(mapView) : FCanvasView;
    QWidget* const areas[] = {FOptionsBar, FToolbox, canvas, firstPanel, FAnimation->FilmStrip()};
    const int32_t count = static_cast<int32_t>(std::size(areas));
    int32_t current = 2;
    const QWidget* focus = QApplication::focusWidget();
    for (int32_t i = 0; i < count; ++i)
        if (focus && areas[i] && (areas[i] == focus || areas[i]->isAncestorOf(focus))) current = i;
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t next = ((current + (AForward ? step : -step)) % count + count) % count;
        QWidget* area = areas[next];
        if (area == FCanvasView && FCanvasView && FCanvasView->isVisible()) {
            FCanvasView->FocusFromKeyboard();
            return;
        }
        if (area && area == mapView && mapView->isVisible()) {
            mapView->setFocus(Qt::TabFocusReason);
            return;
        }
        if (FocusArea(area)) return;
    }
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
    if (!FContext || !FContext->History()) return;
    if (FCanvasView && FCanvasView->GetTool()) FCanvasView->GetTool()->Cancel();
    FContext->CancelEdit();
    THistory& history = *FContext->History();
    if (ARedo && history.CanRedo())
        history.Redo();
    else if (!ARedo && history.CanUndo())
        history.Undo();
}

void TFormMain::ActZoomIn()
{
    if (FCanvasView) FCanvasView->ZoomIn();
}

void TFormMain::ActZoomOut()
{
    if (FCanvasView) FCanvasView->ZoomOut();
}

void TFormMain::ActFitToWindow()
{
    if (FCanvasView) FCanvasView->FitToView();
}

void TFormMain::ActPixelGrid()
{
    if (!FCanvasView) return;
    const bool shown = !FCanvasView->GetShowPixelGrid();
    FCanvasView->SetShowPixelGrid(shown);
    if (auto* action = qobject_cast<QAction*>(sender())) action->setChecked(shown);
}

} // namespace qm
