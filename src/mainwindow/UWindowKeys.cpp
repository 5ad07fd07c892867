// The window's own keys (panning, snap suspension, colour steps, zoom, swap, frame moves, tool
// keys and tool letters, the focus moving between areas, F10 for the menus): the key events are
// translated for the window's key table and its decisions carried out. A value typed into a field
// of the window and not yet confirmed is confirmed before anything else acts: before Tab chooses
// the next control, a click elsewhere in the window, a shortcut or menu key, the window's keys.
// Escape drops it instead, so that none of those applies it.

#include "mainwindow/UWindowKeys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UFrameOps.h"
#include "shell/UWindowKeys.h"
#include "shell/ui/UFieldValues.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "tilemaps/ui/UTileMapView.h"
#include "views/UPixelCanvasView.h"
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

// A text field that edits a number: Alt with an arrow stays the window's there.
bool IsNumberField(const QWidget* AWidget) { return qobject_cast<const QAbstractSpinBox*>(AWidget) != nullptr; }

// A button that uses the arrows only to pass the keys to its neighbour: a radio button or a
// button of a group uses them to choose within the group.
bool IsPlainButton(const QWidget* AWidget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(AWidget);
    return button && !button->autoExclusive() && !button->group();
}

bool IsArrowKey(int AKey) { return AKey == Qt::Key_Left || AKey == Qt::Key_Up || AKey == Qt::Key_Right || AKey == Qt::Key_Down; }

// A field that Enter confirms: a spin box, a line edit, an editable combo box.
bool IsOneLineField(const QWidget* AWidget)
{
    return IsTextField(AWidget) && !qobject_cast<const QTextEdit*>(AWidget) && !qobject_cast<const QPlainTextEdit*>(AWidget);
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

// Confirms a value typed into AField and not yet confirmed, as leaving the field would: a spin box
// takes its text, a one-line field that confirms by leaving reports its edited text finished.
void ConfirmTypedValue(QWidget* AField)
{
    if (auto* box = qobject_cast<QAbstractSpinBox*>(AField)) {
        box->interpretText();
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(AField);
    if (!edit || !edit->isModified() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ||
        qobject_cast<QComboBox*>(edit->parentWidget()))
        return;
    edit->setModified(false);
    if (edit->hasAcceptableInput()) emit edit->editingFinished();
}

} // namespace

TWindowKeys::TWindowKeys(IWindowHost& AHost, QWidget& AWindow, TWindowKeyTargets ATargets)
    : FHost(AHost), FWindow(AWindow), FTargets(std::move(ATargets))
{
}

bool TWindowKeys::Filter(QObject* AWatched, QEvent* AEvent)
{
    const QEvent::Type type = AEvent->type();
    if (type == QEvent::FocusIn) {
        auto* widget = qobject_cast<QWidget*>(AWatched);
        if (!widget || widget->window() != &FWindow || widget == &FWindow) return false;
        // The control that Tab chose while a question had the window's activation hears of the
        // keys only when the window has it back, as a return to the window: it gets what Tab
        // gives, its text selected to be typed over.
        if (FTabbedAway && static_cast<QFocusEvent*>(AEvent)->reason() == Qt::ActiveWindowFocusReason)
            SelectFieldText(widget);
        FTabbedAway = false;
        // The menu bar holds the keys only while a title of it shows them. Its key mode ends
        // when the window loses its activation, yet the window's return hands it the keys again:
        // with no title lit, a tool's letter would open the menu of that letter. They go back to
        // the control that had them before the menus, a field as well as any other.
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            if (!bar->activeAction() && !QApplication::activePopupWidget()) {
                ReturnKeys(FMenusHome);
                return true;
            }
            return false;
        }
        FMenusHome = widget;
        if (!IsTextField(widget)) FKeysHome = widget;
        return false;
    }
    // A value typed into a field of the window counts before whatever acts next: a click
    // anywhere else in the window (the canvas and the buttons keep the focus where it is) and
    // a shortcut or menu key.
    if (type == QEvent::MouseButtonPress || type == QEvent::Shortcut) {
        QWidget* field = QApplication::focusWidget();
        if (!field || field->window() != &FWindow) return false;
        auto* pressed = qobject_cast<QWidget*>(AWatched);
        if (type == QEvent::Shortcut || (pressed && pressed != field && !field->isAncestorOf(pressed)))
            ConfirmTypedValue(field);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    // A key event travels from the focused control up to the window; the window looks at it
    // first, once, when it reaches its first receiver.
    auto* widget = qobject_cast<QWidget*>(AWatched);
    QWidget* focus = QApplication::focusWidget();
    if (!widget || widget->window() != &FWindow || widget != (focus ? focus : &FWindow)) return false;
    auto* key = static_cast<QKeyEvent*>(AEvent);
    if (type == QEvent::ShortcutOverride) {
        // While a script runs no action shortcut fires either.
        if (!FTargets.ScriptRunning()) return false;
        key->accept();
        return true;
    }
    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat()) FormKeyUp(key);
        return false;
    }
    return KeyDown(key);
}

bool TWindowKeys::KeyDown(QKeyEvent* AEvent)
{
    // 1. Keys are swallowed while a script runs.
    if (FTargets.ScriptRunning()) return true;
    // An open menu or popup has the keys; one it passes on to the window acts on nothing behind it.
    if (QApplication::activePopupWidget()) return false;
    const uint16_t code = KeyCode(*AEvent);
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers() & ~Qt::KeypadModifier;
    // Escape in a field drops the value typed there: the field shows the document's value again
    // and keeps nothing of the edit for the next click or key to confirm. The key goes on to
    // whatever heard it before (floating content, the control).
    if (AEvent->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && DropTypedValue(QApplication::focusWidget()))
        SelectFieldText(QApplication::focusWidget());
    // 2. Tab with the modifiers held, compared with the tab actions' current shortcuts; plain
    // Tab goes on and moves the focus.
    if (code == WindowKeys::Tab) {
        // Without the actions their default shortcuts count.
        const QAction* nextAction = FHost.CommandAction("ActNextTab");
        const QAction* previousAction = FHost.CommandAction("ActPrevTab");
        const QKeySequence next = nextAction ? nextAction->shortcut() : QKeySequence(Qt::CTRL | Qt::Key_Tab);
        const QKeySequence previous =
            previousAction ? previousAction->shortcut() : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab);
        // Shift+Tab may be spelt with Backtab; both spellings match.
        const auto matches = [modifiers](const QKeySequence& AShortcut) {
            return !AShortcut.isEmpty() && (AShortcut == QKeySequence(QKeyCombination(modifiers, Qt::Key_Tab)) ||
                                            AShortcut == QKeySequence(QKeyCombination(modifiers, Qt::Key_Backtab)));
        };
        if (matches(next)) {
            FTargets.StepTab(true);
            return true;
        }
        if (matches(previous)) {
            FTargets.StepTab(false);
            return true;
        }
        // Plain Tab leaves the field with its value counted first, so that the control the value
        // enables (the durations of a tile's frames) is there when Tab chooses where to go.
        if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
            ConfirmTypedValue(QApplication::focusWidget());
            FTabbedAway = !FWindow.isActiveWindow();
        }
    }
    // 3. F10 opens the menus from any control, unless the user gave it to a command (a command's
    // shortcut fires before the key reaches the window).
    if (AEvent->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
        if (auto* bar = FWindow.findChild<QMenuBar*>())
            for (QAction* top : bar->actions())
                if (top->menu() && top->isVisible() && top->isEnabled()) {
                    ConfirmTypedValue(QApplication::focusWidget());
                    bar->setActiveAction(top);
                    return true;
                }
    }
    // 4. Floating content hears Enter and Esc before anything else does.
    TToolContext* context = FHost.Context();
    TPixelCanvasView* canvas = FHost.CanvasView();
    if (context && context->IsFloating() && (code == WindowKeys::Enter || code == WindowKeys::Escape) &&
        modifiers == Qt::NoModifier && canvas) {
        canvas->ToolKey(code, modifiers);
        return true;
    }
    // 5. The window's keys that its table gives every control but a text field come before the
    // control, whichever control took the keys by a click: Alt with an arrow (frame moves and
    // shifts), which a button would spend on moving the keys to its neighbour, a combo box on
    // opening its list and a spin box on ten steps of its value; and the arrows of a plain
    // button, whose only use of them is moving the keys on (they go to the button when the
    // window has no use for them either).
    const QWidget* focus = QApplication::focusWidget();
    const bool arrow = IsArrowKey(AEvent->key());
    if (arrow && (modifiers & Qt::AltModifier) && (!IsTextField(focus) || IsNumberField(focus))) {
        return FormKeyDown(AEvent);
    }
    if (arrow && IsPlainButton(focus) && FormKeyDown(AEvent)) return true;
    // 6. Everything else reaches the focused control first; what it leaves comes back to the
    // window's key table (FormKeyDown).
    return false;
}

bool TWindowKeys::FormKeyDown(QKeyEvent* AEvent)
{
    // A key that an open menu passes on (a menu hands the keys it has no use for to the menu bar,
    // whence they reach the window) is no tool letter nor any other key of the window's table:
    // the user aims it at the menu.
    if (QApplication::activePopupWidget()) return false;
    // Enter that a one-line field of a panel used to confirm its value and passed on: the field
    // is done, so it hands the keys back instead of keeping the window's keys from the canvas.
    // A question about the value may have taken the focus out of the window meanwhile: then the
    // field is the one the window keeps for its return.
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    const QWidget* origin = QApplication::focusWidget() ? QApplication::focusWidget() : FWindow.focusWidget();
    if (enter && (AEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && IsOneLineField(origin)) {
        ReturnKeys(FKeysHome);
        return true;
    }
    const uint16_t code = KeyCode(*AEvent);
    const char32_t typed = TypedChar(*AEvent);
    const TToolModifiers shift = ModifiersOf(AEvent->modifiers());
    TToolContext* context = FHost.Context();
    TPixelCanvasView* canvas = FHost.CanvasView();
    TWindowKeyState state;
    state.InTextField = IsTextField(QApplication::focusWidget());
    state.InNumberField = IsNumberField(QApplication::focusWidget());
    const TSpriteDocument* document = context ? context->Document() : nullptr;
    state.IsoGrid = document && document->Grids().IsoEnabled;
    const TWindowKeyDecision decision = DecideWindowKeyDown(code, typed, shift, state);
    // A value typed into a field and not yet confirmed counts before the window's key acts, as
    // when the keys leave the field: the frame's duration typed before Alt+arrow moves to another
    // frame stays with the frame it was typed for.
    if (decision.Command != TWindowKeyCommand::None && decision.Command != TWindowKeyCommand::Swallow)
        ConfirmTypedValue(QApplication::focusWidget());
    switch (decision.Command) {
    case TWindowKeyCommand::None: return false;
    case TWindowKeyCommand::FocusArea: FocusNextArea(decision.Step > 0); return true;
    case TWindowKeyCommand::SpacePan:
        if (canvas) canvas->SetSpacePan(true);
        if (TTileMapView* mapView = FTargets.MapView()) mapView->SetSpacePan(true);
        return true;
    case TWindowKeyCommand::ShiftFrame: {
        TSpriteDocument* active = context ? context->Document() : nullptr;
        THistory* history = context ? context->History() : nullptr;
        if (active && history) {
            const int32_t frame = context->FrameIndex();
            FHost.RunDocumentCommand([&] { TFrameOps(*active, *history).ShiftFrame(frame, decision.DX, decision.DY); });
        }
        return true;
    }
    case TWindowKeyCommand::PreviousFrame:
    case TWindowKeyCommand::NextFrame:
        FTargets.StepFrame(decision.Command == TWindowKeyCommand::NextFrame);
        return true;
    case TWindowKeyCommand::Swallow: return true;
    case TWindowKeyCommand::ToolKey:
        if (FHost.MapMode()) {
            TTileMapView* mapView = FTargets.MapView();
            return mapView && mapView->ToolKey(code, AEvent->modifiers() & ~Qt::KeypadModifier);
        }
        return canvas && canvas->ToolKey(code, AEvent->modifiers() & ~Qt::KeypadModifier);
    case TWindowKeyCommand::ClearSelection:
        // In map mode the map tool hears Delete (the select tool clears the selected cells).
        if (FHost.MapMode()) {
            TTileMapView* mapView = FTargets.MapView();
            return mapView && mapView->ToolKey(code, AEvent->modifiers() & ~Qt::KeypadModifier);
        }
        // Clearing the selection's content is a clipboard command; until it is there, Delete
        // goes on to the focused control.
        return false;
    case TWindowKeyCommand::StepColor: StepColor(decision.Button, decision.Step); return true;
    case TWindowKeyCommand::IsoLevel: context->SetIsoLevel(context->IsoLevel() + decision.Step); return true;
    case TWindowKeyCommand::SuspendSnap:
        if (context && !context->SnapSuspended()) {
            context->SetSnapSuspended(true);
            FHost.SetStatusMessage(Translate("Snap sospeso"));
        }
        return true;
    case TWindowKeyCommand::CyclePlane: context->CyclePlane(); return true;
    case TWindowKeyCommand::ZoomIn: FTargets.Zoom(true); return true;
    case TWindowKeyCommand::ZoomOut: FTargets.Zoom(false); return true;
    case TWindowKeyCommand::SwapColors: FTargets.SwapColors(); return true;
    case TWindowKeyCommand::ToolShortcut: {
        TToolRegistry* registry = FHost.MapMode() ? FHost.MapRegistry() : FTargets.Tools();
        const std::shared_ptr<ITool> tool =
            registry ? registry->FindByShortcut(static_cast<char16_t>(decision.Letter)) : nullptr;
        if (!tool) return false;
        FHost.SelectTool(tool);
        return true;
    }
    }
    return false;
}

void TWindowKeys::FormKeyUp(QKeyEvent* AEvent)
{
    const TWindowKeyUp up = DecideWindowKeyUp(KeyCode(*AEvent), TypedChar(*AEvent));
    TToolContext* context = FHost.Context();
    TPixelCanvasView* canvas = FHost.CanvasView();
    if (up.EndSpacePan && canvas) canvas->SetSpacePan(false);
    if (up.EndSpacePan)
        if (TTileMapView* mapView = FTargets.MapView()) mapView->SetSpacePan(false);
    if (up.EndSnapSuspension && context && context->SnapSuspended()) {
        context->SetSnapSuspended(false);
        FHost.SetStatusMessage("");
    }
}

void TWindowKeys::EndHeldKeys()
{
    TToolContext* context = FHost.Context();
    if (TPixelCanvasView* canvas = FHost.CanvasView()) canvas->SetSpacePan(false);
    if (TTileMapView* mapView = FTargets.MapView()) mapView->SetSpacePan(false);
    if (context && context->SnapSuspended()) {
        context->SetSnapSuspended(false);
        FHost.SetStatusMessage("");
    }
}

void TWindowKeys::StepColor(TPointerButton AButton, int32_t AStep)
{
    TToolContext* context = FHost.Context();
    if (!context) return;
    const TSpriteDocument* document = context->Document();
    const int32_t count = document ? document->Palette().Count() : 0;
    context->SetColor(AButton, SteppedColorIndex(context->ColorFor(AButton), AStep, count));
}

void TWindowKeys::FocusNextArea(bool AForward)
{
    const std::vector<QWidget*> areas = FTargets.FocusAreas();
    TPixelCanvasView* const canvas = FHost.CanvasView();
    TTileMapView* const mapView = FTargets.MapView();
    const int32_t count = static_cast<int32_t>(areas.size());
    // Without the focus in any area the canvas's place counts as the current one.
    constexpr int32_t kCanvasArea = 2, kSidePanelArea = 3;
    int32_t current = kCanvasArea;
    const QWidget* focus = QApplication::focusWidget();
    for (int32_t i = 0; i < count; ++i)
        if (focus && areas[i] && (areas[i] == focus || areas[i]->isAncestorOf(focus))) current = i;
    if (focus && FTargets.InSidePanel && FTargets.InSidePanel(focus)) current = kSidePanelArea;
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t next = ((current + (AForward ? step : -step)) % count + count) % count;
        QWidget* area = areas[static_cast<size_t>(next)];
        if (area == canvas && canvas && canvas->isVisible()) {
            canvas->FocusFromKeyboard();
            return;
        }
        if (area && area == mapView && mapView->isVisible()) {
            mapView->setFocus(Qt::TabFocusReason);
            return;
        }
        if (FocusArea(area)) return;
    }
}

void TWindowKeys::ReturnKeys(QWidget* AHome)
{
    for (QWidget* home : {AHome, FKeysHome.data()})
        if (home && home->isVisible() && home->isEnabled()) {
            home->setFocus(Qt::OtherFocusReason);
            return;
        }
    TTileMapView* const mapView = FTargets.MapView ? FTargets.MapView() : nullptr;
    if (FHost.MapMode() && mapView && mapView->isVisible()) {
        mapView->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (TPixelCanvasView* canvas = FHost.CanvasView(); canvas && canvas->isVisible()) canvas->setFocus(Qt::OtherFocusReason);
}

} // namespace qm
