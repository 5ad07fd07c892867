#pragma once
// The main window's own keys. A key event is looked at before the focused control sees it (Tab
// with modifiers switches documents, floating content hears Enter and Esc, everything is
// swallowed while a script runs); what the control leaves goes to the window's key table
// (shell/UWindowKeys.h): panning, snap suspension, colour steps, zoom, swap, frame moves, tool
// keys and tool letters, the focus moving between the window's areas. Held keys end when they
// are released or when the window is left.

#include "mainwindow/UWindowHost.h"
#include "tools/UToolTypes.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QEvent;
class QKeyEvent;
class QObject;
class QWidget;

namespace qm {

class TTileMapView;
class TToolRegistry;

// What the keys drive beyond the host.
struct TWindowKeyTargets {
    // A script runs: no key reaches anything and no shortcut fires.
    std::function<bool()> ScriptRunning;
    // Switches to the next (true) or previous document tab.
    std::function<void(bool ANext)> StepTab;
    // Goes to the next (true) or previous frame.
    std::function<void(bool ANext)> StepFrame;
    // Zooms the canvas in (true) or out.
    std::function<void(bool AIn)> Zoom;
    // Swaps the primary and secondary colours.
    std::function<void()> SwapColors;
    // The map view of a tileset document; null before the parts are built.
    std::function<TTileMapView*()> MapView;
    // The pixel tools, found by their letters outside map mode.
    std::function<TToolRegistry*()> Tools;
    // The areas the focus moves between, in order: the tool options, the toolbox, the canvas (the
    // map view in map mode), the first side panel shown and the frame strip (any may be null).
    std::function<std::vector<QWidget*>()> FocusAreas;
    // True for a control inside any side panel: the side panels count as one area, the fourth.
    std::function<bool(const QWidget*)> InSidePanel;
};

class TWindowKeys {
public:
    // AWindow is the window whose key events these are.
    TWindowKeys(IWindowHost& AHost, QWidget& AWindow, TWindowKeyTargets ATargets);
    TWindowKeys(const TWindowKeys&) = delete;
    TWindowKeys& operator=(const TWindowKeys&) = delete;

    // The window's application-wide event filter: true when the event was used.
    bool Filter(QObject* AWatched, QEvent* AEvent);
    // A key the focused control left to the window; true when the key was used.
    bool FormKeyDown(QKeyEvent* AEvent);
    // Space panning and snap suspension end, as when their keys are released.
    void EndHeldKeys();
    // Moves the colour index that a pointer button paints with by AStep.
    void StepColor(TPointerButton AButton, int32_t AStep);
    // Moves the keyboard focus to the next (or previous) area of the window.
    void FocusNextArea(bool AForward);

private:
    // The keys go back to AHome, or else to the control that had them before a one-line field
    // took them, or else to the canvas (the map view in map mode): the first of them that is there
    // (neither gone nor hidden nor disabled).
    void ReturnKeys(QWidget* AHome);
    // The window's keys before the focused control sees them; true when the key was used.
    bool KeyDown(QKeyEvent* AEvent);
    void FormKeyUp(QKeyEvent* AEvent);

    IWindowHost& FHost;
    QWidget& FWindow;
    TWindowKeyTargets FTargets;
    // The last control of the window that took the focus and is no text field.
    QPointer<QWidget> FKeysHome;
    // The last control of the window that took the focus, a field included, other than the menu
    // bar: the control that had the keys before the menus.
    QPointer<QWidget> FMenusHome;
    // Tab moved the keys while a question about the value it confirmed had the window's
    // activation: the control it reached takes them when the window is active again.
    bool FTabbedAway = false;
};

} // namespace qm
