#pragma once
// One concern of the main window (a panel, a family of commands): it owns its widgets, actions
// and state and hears the window's lifecycle through these hooks, each empty by default. The
// window calls every part's hook in the order the parts are listed.

#include "mainwindow/UWindowHost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace qm {

// Menu-tree command names ("ActNew") and what they run.
using TMenuCommands = std::unordered_map<std::string, std::function<void()>>;

class TWindowPart {
public:
    explicit TWindowPart(IWindowHost& AHost) : FHost(AHost) {}
    virtual ~TWindowPart() = default;
    TWindowPart(const TWindowPart&) = delete;
    TWindowPart& operator=(const TWindowPart&) = delete;

    // The handlers of the menu rows this part serves, added to ACommands.
    virtual void AddMenuCommands(TMenuCommands& ACommands) { (void)ACommands; }
    // Builds the part's widgets (side panels through the host) while the window builds its own.
    virtual void BuildWidgets() {}
    // The menus and the action registry exist: the part finds its actions now.
    virtual void MenusBuilt() {}
    // Another document became the active one (or the same one was bound again).
    virtual void SessionBound() {}
    // The active document's history changed: an edit, an undo or a redo.
    virtual void DocumentChanged() {}
    // A press on the canvas at document pixel (X, Y).
    virtual void CanvasPress(int32_t X, int32_t Y, bool AInside)
    {
        (void)X;
        (void)Y;
        (void)AInside;
    }
    // Files were written somewhere (a save, an export).
    virtual void FilesWritten() {}
    // The interface language changed: texts built in code from the state are made again.
    virtual void Retranslated() {}
    // The commands' keys changed (the user's shortcuts, or a change of language that gave a
    // command's Alt letter to a menu title or back): texts that name a command's key are made again.
    virtual void KeysChanged() {}
    // The window is asked to close; false keeps it open.
    virtual bool CloseRequested() { return true; }
    // The control tree is about to go: workers stop, views let go of documents and contexts.
    virtual void Release() {}

protected:
    // The active document's identity, 0 without one. A command that asks in a dialog before it
    // edits remembers the document the dialog is about by it, and afterwards goes on only while
    // StillActive says that this document (and so its history) is still the active one.
    uint64_t ActiveIdentity() const;
    bool StillActive(uint64_t AIdentity) const;
    // A hold on the active document (none without one), for a command that keeps it while the
    // event loop turns (IWindowHost::HoldDocument).
    TDocumentHold HoldActive() { return FHost.HoldDocument(ActiveIdentity()); }
    // The open session of the document a hold is on, or null.
    TDocumentSession* HeldSession(const TDocumentHold& AHold) const
    {
        return FindSessionByIdentity(FHost.Sessions(), AHold.Identity());
    }

    // A part whose panel is hidden at start builds the panel's controls here, once, the first
    // time they are needed; its accessors hand a control out through Built.
    virtual void EnsureWidgets() {}
    template <typename TControl>
    const TControl& Built(const TControl& AControl)
    {
        EnsureWidgets();
        return AControl;
    }

    IWindowHost& FHost;
};

} // namespace qm
