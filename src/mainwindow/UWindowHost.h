#pragma once
// What the main window offers the parts it hosts, and nothing else: a part reaches the window
// only through this interface (never through the window's own header).

#include "model/UCoreTypes.h"
#include "views/core/UIconSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace qm {

class ITool;
class TDocumentSession;
class THistory;
class TMapToolContext;
class TPixelCanvasView;
class TPreferences;
class TSidePanel;
class TSpriteDocument;
class TTheme;
class TToolContext;
class TToolRegistry;
struct TExportTarget;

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
    // Shows a new document: in place of the untouched blank one, or in a new tab.
    virtual void OpenDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName) = 0;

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

    // Runs an export target for the active document at once (a failed outcome raises ESpriteError
    // with its text) and keeps a target with the document as one undoable step.
    virtual void ExportNow(const TExportTarget& ATarget) = 0;
    virtual void RememberExportTarget(const TExportTarget& ATarget) = 0;
    // Files were written: the parts that list files look again.
    virtual void FilesWritten() = 0;

    // The animation panel and the frame commands.
    // Puts floating selection content down as a step of its own (the tool's edit goes on).
    virtual void CommitFloating() = 0;
    // The area round the canvas: the animation panel docks to its bottom, the record bar to its top
    // (and the tile-map part's tab bar and map view into it).
    virtual QWidget* CentreArea() const = 0;
    // The status bar's frame field ("" empties it).
    virtual void SetFrameStatus(const std::string& AText) = 0;
    // What the preview shows while the player plays: frame AFrame (-1: the current frame again),
    // mirrored or not.
    virtual void SetPreviewFrame(int32_t AFrame) = 0;
    virtual void SetPreviewMirrored(bool AMirrored) = 0;
    // The canvas's onion skin; the menu's check follows it.
    virtual bool OnionEnabled() const = 0;
    virtual void SetOnionEnabled(bool AEnabled) = 0;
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
    // The pointer's position text of the status bar.
    virtual void ShowPointerStatus(const std::string& AText) = 0;

protected:
    ~IWindowHost() = default;
};

} // namespace qm
