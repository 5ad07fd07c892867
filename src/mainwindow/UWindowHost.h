#pragma once
// What the main window offers the parts it hosts, and nothing else: a part reaches the window
// only through this interface (never through the window's own header).

#include "model/UCoreTypes.h"
#include "views/core/UDocumentHolds.h"
#include "views/core/UDocumentSession.h"
#include "views/core/UIconSet.h"
#include "views/core/UViewFilters.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QKeySequence;
class QMenu;
class QWidget;

namespace qm {

class ITool;
class TDocumentSession;
class TExportTargetTrust;
class TFillRect;
class THistory;
class TMapToolContext;
class TPixelBuffer;
class TPaletteLibrary;
class TPixelCanvasView;
class TPreferences;
class TSidePanel;
class TSpriteDocument;
class TTheme;
enum class TCheckView;
class TToolContext;
class TToolRegistry;
class TWindowStatusBar;
class TWindowActions;
struct TExportOutcome;
struct TExportTarget;
struct TExportWriteRules;

// What the command line asks of the window besides the paths to open.
struct TStartOptions {
    bool CaptureMode = false;     // "--capture=": the user's settings are neither read nor written
    std::string CaptureTarget;
    std::string PerfTarget;       // "--perf="
    std::string Theme;            // "--theme="
    std::string UIFont;           // "--ui-font="
    std::string MonoFont;         // "--mono-font="
    std::vector<std::string> Paths;
};

// The export entry, served by the export targets' part: runs a one-off export of the held
// document at once through the export runner's one road (WriteExport: no project file or open
// document's file is replaced, the files are marked and recorded as every run does, the document
// is written in the colours of the target it runs and keeps (OneOffTarget: its dialog's variant
// choice, or the colours shown), without the kind check of a stored target; a failed outcome raises
// ESpriteError with its text) and keeps a target with the document as one undoable step. Before
// writing, the runs ask once about the existing files the export would replace, the one the user
// named included, unless they are its own; false (and nothing written) when the user keeps them.
// A run may turn the window's event loop (its question, a wait for a folder another run holds, a
// progress dialog): AHold is the hold the command took on the document it began with, before its
// first question, and the run reads and writes that document, whichever is active meanwhile.
// A one-off that would write the files of an enabled target of the document of its kind and path
// otherwise (other settings) asks first, naming that target, which writes them back on its next
// run; AKeepsTarget: the command keeps ATarget in that target's place once written
// (RememberExportTarget), so it asks nothing of it.
using THeldWriteProc = std::function<void(TSpriteDocument& ADocument, const std::string& AStagedOutput)>;
class IExportEntry {
public:
    virtual bool ExportNow(const TDocumentHold& AHold, const TExportTarget& ATarget, bool AKeepsTarget = false) = 0;
    // The same for an export whose writer the caller runs itself (AWrite, handed the held
    // document) and that writes the files of ATarget: its named file at the path given, inside
    // the run's staging folder.
    virtual bool ExportWith(const TDocumentHold& AHold, const TExportTarget& ATarget, const THeldWriteProc& AWrite,
                            bool AKeepsTarget = false) = 0;
    // The two steps of ExportNow, for a caller with work between them: the question, which adds
    // the files agreed to ARules (false when the user keeps them), then the run under ARules as a
    // one-off (TExportWriteRules::OneOff; KeepsTarget as AKeepsTarget above), recorded with the
    // held document's session.
    virtual bool ConfirmExport(const TDocumentHold& AHold, const TExportTarget& ATarget, TExportWriteRules& ARules) = 0;
    virtual TExportOutcome RunExport(const TDocumentHold& AHold, const TExportTarget& ATarget, const TExportWriteRules& ARules) = 0;
    // What every export from the window writes under: the files the open tabs stand for (their
    // project files, and what the unsaved ones were imported from) are protected.
    virtual TExportWriteRules WriteRules() const = 0;
    // ASession: the exported document's session, which the command held through its run (the
    // active one when null).
    virtual void RememberExportTarget(const TExportTarget& ATarget, TDocumentSession* ASession = nullptr) = 0;
    // After an open: the targets at these indices of the active document's list (as the project's
    // load report gives them) point outside its folder and wait for the user's word.
    virtual void HoldOutsideTargets(const std::vector<int32_t>& AIndices) = 0;
    // After a save: asks about those, then runs every enabled target of the held document;
    // answers the summary for the status line, and AHeldText tells how many were not run.
    virtual std::string ConfirmAndReexportAll(const TDocumentHold& AHold, std::string& AHeldText) = 0;
    // Which of the session's targets wait for the user's word (a copy: runs outside the window's
    // own re-export, such as the batch, hold them back the same way).
    virtual TExportTargetTrust ExportTrust(const TDocumentSession& ASession) const = 0;

protected:
    ~IExportEntry() = default;
};

// Palette files, served by the palette part.
class IPaletteFiles {
public:
    // Applies a palette file to the active document, asking how its pixels follow.
    virtual void ApplyPaletteFile(const std::string& APath, const std::string& ATitle) = 0;
    // Links the active document's palette to a file.
    virtual void LinkPaletteFile(const std::string& APath) = 0;
    // Before a save: a linked palette file gets the document's colours (false when the user
    // stopped the save).
    virtual bool SaveLinkedPalette() = 0;
    // After a save: the other tabs linked to APath follow; answers the notice for the status line.
    virtual std::string SyncOtherLinkedSessions(const std::string& APath) = 0;

protected:
    ~IPaletteFiles() = default;
};

// The frames and the player, served by the animation part.
class IAnimationFrames {
public:
    // Playback stops; the preview shows the current frame again.
    virtual void StopPlayback() = 0;
    // Goes to frame AIndex (kept within the document), floating content put down first.
    virtual void GoToFrame(int32_t AIndex) = 0;
    // The frames a frame command works on: the film strip's range when it holds the current frame,
    // else the current frame.
    virtual void SelectedFrames(int32_t& AFirst, int32_t& ALast) const = 0;
    // The animation panel's playback range: 0 for every frame, else the tag's index + 1.
    virtual int32_t PlaybackRangeIndex() const = 0;
    // Tells on the status line how many frames outside AFrames an edit of them changed through
    // cels they share on ALayers.
    virtual void ReportLinkedFrames(const std::vector<int32_t>& AFrames, const std::vector<int32_t>& ALayers) = 0;

protected:
    ~IAnimationFrames() = default;
};

class IWindowHost {
public:
    // The active session; all null (and "") while no document is bound.
    virtual TDocumentSession* ActiveSession() const = 0;
    virtual TSpriteDocument* Document() const = 0;
    virtual THistory* History() const = 0;
    virtual const std::string& FileName() const = 0;
    virtual TToolContext* Context() const = 0;
    virtual TMapToolContext* MapContext() const = 0;

    virtual std::shared_ptr<TTheme> Theme() const = 0;
    virtual TPreferences& Preferences() = 0;
    virtual const TStartOptions& StartOptions() const = 0;
    // A script runs: it may be changing the active document.
    virtual bool ScriptRunning() const = 0;
    // A command that keeps a document while the event loop turns (a script run, a worker behind
    // a progress dialog) holds it until the hold goes out of scope: the document is
    // neither closed nor replaced meanwhile, the window does not close, and files handed over by
    // another launch wait until no hold is left. The command's results go to the held document
    // (FindSessionByIdentity), whichever is active when it ends. 0 holds nothing.
    virtual TDocumentHold HoldDocument(uint64_t AIdentity) = 0;
    // The owner of the dialogs a part opens.
    virtual QWidget* DialogOwner() = 0;

    // Before a command changes the document: floating content is put down as a step of its own
    // and the tool's edit in progress is cancelled.
    virtual void PrepareCommand() = 0;
    // Runs the edit after PrepareCommand; false after an expected refusal, shown on the status line.
    virtual bool RunDocumentCommand(const std::function<void()>& AEdit) = 0;
    virtual void SetStatusMessage(const std::string& AText) = 0;
    // An error text (already translated): a dialog, or the status line in capture mode.
    virtual void ShowError(const std::string& AText) = 0;
    virtual std::string DefaultDialogFolder() const = 0;
    // Shows a document read from its project file AFileName, or a new empty one (no name): in
    // place of the untouched blank one, or in a new tab.
    virtual void OpenDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName) = 0;
    // The same for a document made in the window that exists nowhere on disk as it is: imported,
    // generated, built from a sample, recovered (AFileName: the project it is a copy of, or
    // none). It counts as unsaved until it is saved, so closing it asks, and the next document
    // opened takes a tab of its own instead of its place. A tab of AFileName that has nothing of
    // its own to lose (unchanged, its file on disk, no command holding it) gives the document its
    // place, so that its save writes that file.
    virtual void OpenUnsavedDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName) = 0;
    // An unsaved document read from files of another kind; ASource (the file, or the first of
    // them) names it in the questions about saving it and becomes the session's ImportedFiles
    // (a caller that read several files sets them all there), which no write replaces.
    virtual void OpenImportedDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& ASource) = 0;

    // A side panel in the right-hand column's scrolling area, under its stable identifier.
    virtual TSidePanel* AddSidePanel(const std::string& AId, TIconId AIcon, const std::string& ATitle) = 0;
    // Re-stacks the side panels after one was shown or hidden.
    virtual void ApplyPanelOrder() = 0;
    // The registered action of a command by its registry identifier (the source captions of its
    // menu path joined by "/"), or null.
    virtual QAction* FindAction(const std::string& AId) const = 0;
    // The actions the menu rows of a command made ("ActExportBmFont"), in menu order: one for most
    // commands, one per member for a radio group. Empty before the menus are built.
    virtual std::vector<QAction*> CommandActions(const std::string& ACommand) const = 0;
    QAction* CommandAction(const std::string& ACommand) const
    {
        const std::vector<QAction*> actions = CommandActions(ACommand);
        return actions.empty() ? nullptr : actions.front();
    }

    virtual IExportEntry& Exports() = 0;
    // The status bar: its message (which a click after a failed re-export turns into the targets
    // dialog), the pointer's position, the frame and the isolated pixels.
    virtual TWindowStatusBar& StatusBar() const = 0;
    // Files were written: the parts that list files look again.
    virtual void FilesWritten() = 0;

    // The animation panel and the frame commands.
    // Puts floating selection content down as a step of its own (the tool's edit goes on).
    virtual void CommitFloating() = 0;
    // The area round the canvas: the animation panel docks to its bottom, the record bar to its top
    // (and the tile-map part's tab bar and map view into it).
    virtual QWidget* CentreArea() const = 0;
    // The "Anteprima" panel's view of the canvas, which the player drives while it plays (null
    // before the window is built).
    virtual TPixelCanvasView* PreviewView() const = 0;
    // The canvas's onion skin; the menu's check follows it.
    virtual bool OnionEnabled() const = 0;
    virtual void SetOnionEnabled(bool AEnabled) = 0;
    virtual IAnimationFrames& Frames() const = 0;

    // ---- Tileset documents: the terrain, tile map and game-data parts ----
    // The canvas that shows the active document (the seam check marks the cells on it).
    virtual TPixelCanvasView* CanvasView() const = 0;
    // The tileset cell (column, row) the user chose in the active document, (-1, -1) for none.
    // Choosing one (also the same one again) shows it in the "Tile" panel.
    virtual TPoint CurrentTile() const = 0;
    virtual void SetCurrentTile(const TPoint& ATile) = 0;
    // The frame of the "Anteprima" panel, where the canvas's preview is: the map's overview docks
    // there as the map view docks in the centre area.
    virtual QWidget* PreviewArea() const = 0;
    // Map mode of a tileset document: the tile-map part answers and switches it.
    virtual bool MapMode() const = 0;
    virtual void SetMapMode(bool AOn) = 0;
    // The window's side of the switch. Before the map shows: the canvas's floating content goes
    // down, its tool and edit are cancelled and its tool is kept for the way back.
    virtual void LeaveCanvas() = 0;
    // The canvas and its preview shown again, with the pixel tools in the toolbox and the kept
    // tool selected; or hidden, with the map tools in the toolbox.
    virtual void ShowCanvas(bool AShown) = 0;
    virtual TToolRegistry* MapRegistry() const = 0;
    // Makes a tool current, as a click in the toolbox does (a map tool goes to the map view).
    virtual void SelectTool(const std::shared_ptr<ITool>& ATool) = 0;

    // What the image, sheet and tile generation commands ask of the other concerns.
    // Palette edits run through their own guard; false after an expected refusal.
    virtual bool RunPaletteCommand(const std::function<void()>& AEdit) = 0;
    // Fits the canvas to the window after the document changed size.
    virtual void FitCanvasToView() = 0;
    // Selects the pixel tool registered under AId and returns it; null when there is none.
    virtual std::shared_ptr<ITool> SelectToolById(const std::string& AId) = 0;
    // The sheet cell under the pointer, or a negative number.
    virtual int32_t SheetCell() const = 0;

    // The action whose trigger runs the menu handler running now, or null: a radio group's handler
    // reads the chosen member's tag from it.
    virtual QAction* TriggeredAction() const = 0;
    // The bar under the menu bar that the isometric grid's controls fill; hidden until shown.
    virtual TFillRect* IsoPanel() const = 0;
    // The toolbox follows the document's grid: the isometric tools show only on the isometric
    // grid (one in hand gives way to the pencil when the grid goes), and the key hints are
    // written again.
    virtual void ToolsFollowGrid() = 0;
    // Every view of the colours (canvas, preview, frame strip, palette, groups) shows the check.
    virtual void ShowCheckView(TCheckView AView) = 0;
    // The occluder overlay follows the document's export settings again; ATolerance >= 0 is the
    // tolerance just chosen for an export of a picture that is no tileset.
    virtual void OccludersChanged(int32_t ATolerance) = 0;

    // Layers, palette and clipboard.
    // Opens the effect a layer was drawn with for editing (the layer panel's effect mark).
    virtual void LayerEditEffect(int32_t ALayer) = 0;
    // The open documents in tab order (tabs linked to one palette file are kept in step).
    virtual const TSessionList& Sessions() const = 0;
    virtual TPaletteLibrary* Library() const = 0;
    // The colours panel's caption reads the palette again (after a change that is no undo step).
    virtual void UpdateColorLabel() = 0;
    virtual IPaletteFiles& PaletteFiles() = 0;
    // Pasted pixels float under the move tool; the tool used before comes back once they are put
    // down (unless another tool was chosen meanwhile).
    virtual void StartPaste(std::unique_ptr<TPixelBuffer> ABuffer, TPoint AOrigin) = 0;

    // The project panel: its place right of the tool column (which stays leftmost), and the file
    // commands its entries lead to: opening a file, importing a picture, applying or linking a
    // palette file, running a project file's export targets, a batch over files.
    virtual void DockBesideTools(QWidget* APanel) = 0;
    virtual void OpenFile(const std::string& APath) = 0;
    virtual void ImportPngFile(const std::string& APath) = 0;
    virtual void ReexportProjectFile(const std::string& AFileName) = 0;
    virtual void OpenBatch(const std::vector<std::string>& APaths) = 0;

    // What the File menu's commands ask of the window and of the other concerns.
    // Makes an open document the active one, as a click on its tab does.
    virtual void SwitchToSession(TDocumentSession* ASession) = 0;
    // The active document was written to AFileName in the current format: it is that file's
    // document now, its history is marked saved and its recovery snapshot goes.
    virtual void MarkSaved(const std::string& AFileName) = 0;
    // Writes the preferences to their file (not in capture mode).
    virtual void SavePreferences() = 0;
    // The submenu of AParent that the menu tree made for the row captioned ASource, or null.
    virtual QMenu* SubMenu(QMenu* AParent, const std::string& ASource) const = 0;

    // The effects and the scripts.
    // An action captioned with the translation of ASource (captions follow the language); its
    // handler runs only when ActionListExecute lets it.
    virtual QAction* NewAction(const std::string& ASource, const QKeySequence& AShortcut,
                               std::function<void()> AOnExecute) = 0;
    // A submenu of AParent captioned with the translation of ASource, known by that source as the
    // menus of the tree are.
    virtual QMenu* NewMenu(QMenu* AParent, const std::string& ASource) = 0;
    // True when an action may run (no script is running); records it as the last action.
    virtual bool ActionListExecute(QAction* AAction) = 0;
    // Entries of the dynamic menus in the action registry: added (replacing one of the same
    // identifier) and removed with their actions.
    virtual void RegisterDynamicAction(const std::string& AId, const std::string& AName, QAction* AAction) = 0;
    virtual void UnregisterDynamicActions(const std::vector<QAction*>& AActions) = 0;
    // The menu bar's menu made for a top row of the menu tree ("Effetti"), or null.
    virtual QMenu* TopMenu(const std::string& ASource) const = 0;
    // The layer controls follow the active layer and its effect again.
    virtual void UpdateLayerControls() = 0;

    // ---- The "?" menu: command search, guide, error report and donation ----
    // The action registry, to read: its entries (every menu-tree row the window serves, then the
    // dynamic menus' entries) with the action that runs each, and the commands run last.
    virtual const TWindowActions& Actions() const = 0;
    // The pixel tools, as the toolbox lists them, and the toolbox groups the active document's
    // kind hides.
    virtual TToolRegistry* Registry() const = 0;
    virtual uint32_t ToolboxHiddenGroups() const = 0;
    // The shortcut editor, where the guide's button leads.
    virtual void EditShortcuts() = 0;
    // The row under the menu bar with the tool's options: the donation button docks at its right end.
    virtual QWidget* OptionsRow() const = 0;

protected:
    ~IWindowHost() = default;
};

} // namespace qm
