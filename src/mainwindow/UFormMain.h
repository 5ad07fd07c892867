#pragma once
// The editor's main window.

#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "views/core/UDocumentSession.h"
#include "views/core/UIconSet.h"
#include "views/core/UViewFilters.h"
#include "mainwindow/USidePanelColumn.h"
#include "mainwindow/UWindowActions.h"
#include "mainwindow/UWindowHost.h"
#include "mainwindow/UWindowPart.h"
#include "mainwindow/UWindowStatusBar.h"

#include "tools/UToolTypes.h"
#include "views/UDockLayout.h"

#include <QMainWindow>

#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QDialog;
class QKeySequence;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;

namespace qm {

class TColorPairView;
class TViewPart;
class TTerrainPart;
class TDocumentTabs;
class TLayersPart;
class TPalettePart;
class TMapToolContext;
class TTileMapPart;
class TTileMapView;
class TPaletteLibrary;
class THistory;
class TNormalPicker;
class TPixelCanvasView;
class TSidePanel;
class TToolContext;
class TToolOptionsBar;
class TToolRegistry;
class TToolbox;
class TAnimationPart;
class TBatchPart;
class TEffectsPart;
class TProjectPart;

class TDocumentSession;
class TExportTargetsPart;
class TFilesPart;
class TWindowAutosave;
class TWindowBackstop;
class TWindowKeys;
TStartOptions ParseStartOptions(const std::vector<std::string>& AArgs);

class TFormMain : public QMainWindow, public IWindowHost {
    Q_OBJECT
public:
    // Reads the command line itself (QCoreApplication::arguments) unless given the arguments.
    explicit TFormMain(const std::vector<std::string>* AArgs = nullptr);
    ~TFormMain() override;

    // ---- What the window offers its parts (documented in UWindowHost.h) ----
    TDocumentSession* ActiveSession() const override { return FActive; }
    TSpriteDocument* Document() const override { return FDocument; }
    THistory* History() const override { return FHistory; }
    const std::string& FileName() const override { return FFileName; }
    TToolContext* Context() const override { return FContext; }
    TMapToolContext* MapContext() const override { return FMapContext.get(); }
    std::shared_ptr<TTheme> Theme() const override { return FTheme; }
    TPreferences& Preferences() override { return *FPreferences; }
    const TStartOptions& StartOptions() const override { return FOptions; }
    TDocumentHold HoldDocument(uint64_t AIdentity) override { return FHolds.Take(AIdentity); }
    QWidget* DialogOwner() override { return this; }
    void PrepareCommand() override;
    bool RunDocumentCommand(const std::function<void()>& AEdit) override;
    bool RunPaletteCommand(const std::function<void()>& AEdit) override;
    void CommitFloating() override;
    void SetStatusMessage(const std::string& AText) override;
    void ShowError(const std::string& AText) override;
    // A refused command's reason in the status line, standing until its cause changes.
    void ShowRefusal(const std::string& AText);
    TWindowStatusBar& StatusBar() const override { return *FStatusBar; }
    std::string DefaultDialogFolder() const override;
    void OpenDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName) override;
    void OpenUnsavedDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName) override;
    void OpenImportedDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& ASource) override;
    void SwitchToSession(TDocumentSession* ASession) override;
    const TSessionList& Sessions() const override { return FSessions; }
    void MarkSaved(const std::string& AFileName) override;
    void OpenFile(const std::string& APath) override;
    void ImportPngFile(const std::string& APath) override;
    void ReexportProjectFile(const std::string& AFileName) override;
    void OpenBatch(const std::vector<std::string>& APaths) override;
    void FilesWritten() override;
    IExportEntry& Exports() override;
    IAnimationFrames& Frames() const override;
    IPaletteFiles& PaletteFiles() override;
    TPaletteLibrary* Library() const override { return FLibrary.get(); }
    void SavePreferences() override;

    TSidePanel* AddSidePanel(const std::string& AId, TIconId AIcon, const std::string& ATitle) override;
    void ApplyPanelOrder() override;
    void DockBesideTools(QWidget* APanel) override;
    QWidget* CentreArea() const override { return FCentre; }
    QWidget* PreviewArea() const override { return FPreviewFrame; }
    TFillRect* IsoPanel() const override { return FIsoPanel; }
    QWidget* OptionsRow() const override { return FOptionsRow; }

    TWindowActions& Actions() const override { return *FActions; }
    QAction* NewAction(const std::string& ASource, const QKeySequence& AShortcut, std::function<void()> AOnExecute) override;
    QMenu* NewMenu(QMenu* AParent, const std::string& ASource) override { return FActions->NewMenu(AParent, ASource); }
    QMenu* TopMenu(const std::string& ASource) const override { return FActions->TopMenu(ASource); }
    QMenu* SubMenu(QMenu* AParent, const std::string& ASource) const override { return FActions->SubMenu(AParent, ASource); }
    QAction* FindAction(const std::string& AId) const override { return FActions->FindAction(AId); }
    std::vector<QAction*> CommandActions(const std::string& ACommand) const override;
    QAction* TriggeredAction() const override;
    bool ActionListExecute(QAction* AAction) override { return FActions->ActionListExecute(AAction); }
    void RegisterDynamicAction(const std::string& AId, const std::string& AName, QAction* AAction) override;
    void UnregisterDynamicActions(const std::vector<QAction*>& AActions) override;
    void EditShortcuts() override { FActions->EditShortcuts(); }

    TPixelCanvasView* CanvasView() const override { return FCanvasView; }
    void FitCanvasToView() override;
    TPixelCanvasView* PreviewView() const override { return FPreview; }
    bool OnionEnabled() const override;
    void SetOnionEnabled(bool AEnabled) override;
    void ShowCheckView(TCheckView AView) override;
    void OccludersChanged(int32_t ATolerance) override;
    TToolRegistry* Registry() const override { return FRegistry.get(); }
    TToolRegistry* MapRegistry() const override { return FMapRegistry.get(); }
    void SelectTool(const std::shared_ptr<ITool>& ATool) override;
    std::shared_ptr<ITool> SelectToolById(const std::string& AId) override;
    uint32_t ToolboxHiddenGroups() const override;
    void ToolsFollowGrid() override;
    int32_t SheetCell() const override { return FSheetCell; }
    TPoint CurrentTile() const override { return FActive ? FActive->CurrentTile : TPoint{-1, -1}; }
    void SetCurrentTile(const TPoint& ATile) override;
    bool MapMode() const override;
    void SetMapMode(bool AOn) override;
    void LeaveCanvas() override;
    void ShowCanvas(bool AShown) override;
    void StartPaste(std::unique_ptr<TPixelBuffer> ABuffer, TPoint AOrigin) override;
    void UpdateColorLabel() override;
    void UpdateLayerControls() override;
    void LayerEditEffect(int32_t ALayer) override;

    // ---- The spine ----
    // The window's parts in the order they hear its lifecycle.
    const std::vector<std::unique_ptr<TWindowPart>>& Parts() const { return FParts; }
    // The tokens of a theme id with the preferences' fonts, checkerboard and grid opacity.
    TThemeTokens TokensFor(const std::string& AThemeId) const;
    // Moves open windows and the application style to new tokens.
    void ChangeTheme(const TThemeTokens& ATokens);

    // Layout: the right-hand column's side panels, the status bar, the areas the tests reach.
    TSidePanelColumn& PanelColumn() const { return *FPanelColumn; }
    TToolbox* Toolbox() const { return FToolbox; }
    TToolOptionsBar* OptionsBar() const { return FOptionsBar; }
    TFillRect* ToolPanel() const { return FToolPanel; }
    TDocumentTabs* DocTabs() const { return FDocTabs; }
    void UpdateKeyHints();

    // Document sessions: the open documents in tab order, the active one bound to the tool
    // context and the views.
    int64_t UndoMemoryBytes() const;
    // Neither activates the session nor refreshes anything.
    TDocumentSession* AddSession(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName);
    // The new document takes the place of AOld (its tab, where it stood), and is active; one that
    // a running command holds keeps its tab, and the new one comes last.
    void ReplaceSession(TDocumentSession* AOld, std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName);
    void ReplaceActiveSession(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName);
    void ActivateSession(TDocumentSession* ASession);
    // False when the user kept the document open or a running command holds it.
    bool CloseSession(TDocumentSession* ASession);
    void TabSelect(int32_t AIndex);
    void TabClose(int32_t AIndex);
    void WindowMenuClick(int32_t AIndex);
    void ActNextTab();
    void ActPrevTab();
    void ActCloseTab();
    void ActCloseOthers();
    void ActCloseAll();
    void UpdateTitle();
    void RefreshTabs();
    void UpdateUndoActions();
    void StoreSessionFiles();
    // The window became the active one: the project panel and the linked palette file look again.
    void FormActivate();
    // A press on the canvas at document pixel (X, Y): the parts hear it, then the sheet cell there
    // becomes the nine-slice preview's cell.
    void CanvasPress(int32_t X, int32_t Y, bool AInside);

    // The canvas commands the window's keys share with the View menu, and undo and redo.
    void ActUndo();
    void ActRedo();
    // One undo (or redo) step after the tool's edit is dropped.
    void StepHistory(bool ARedo);
    void ActZoomIn();
    void ActZoomOut();
    void ActFitToWindow();
    // Toggles the pixel grid; an action that sent it gets the new state as its check mark.
    void ActPixelGrid();
    // The menu's onion check (the animation panel's button follows it).
    void SetOnionChecked(bool AEnabled);

    // Menus: every action and the whole menu tree are built once.
    void BuildMenus();
    // The menu bar that holds the menus: the layout's own when it has one.
    QMenuBar* MenuBar();
    // Document-kind command state (UFormMainCommandState.cpp): the commands, side panels, tab bar
    // and tool groups that the active document's kind allows, and the size status.
    void UpdateDocumentActions();
    // The Tileset menu's entries that need a terrain set or a terrain follow the tool context's.
    void UpdateTilesetActions();
    void UpdateToolboxFilter();
    void UpdateSizeStatus();
    QWidget* TilesetTabBar() const;
    // A script runs (in the effects part): no command may start and keys are swallowed.
    bool ScriptRunning() const override;

    // Preferences and the interface language (UFormMainPreferences.cpp).
    void ApplyPreferences();
    void ActPreferences();
    void UpdateLanguageChecks();
    // "" for the system's language; stores the choice and retranslates when the language changes.
    void SetInterfaceLanguage(const std::string& ACode);
    static std::string SystemLanguage();
    void RetranslateTo(const std::string& ACode);
    QMenu* LanguageMenu() const { return FLanguageMenu; }

    // Close query and unexpected errors. AppException gets every exception that escapes an event
    // handler (through TEditorApplication); the crash dialog ends with kCrashOpenLogs when its log
    // button was pressed.
    static constexpr int kCrashOpenLogs = 2;
    void FormCloseQuery(bool& ACanClose);
    void AppException(std::exception_ptr AError);
    QDialog* CreateCrashDialog(const std::string& AMessage, int32_t ARecoveryCopies, const std::string& ALogFile);
    // Autosave, the recovery store and the crash-recovery offer.
    TWindowAutosave& Autosave() const { return *FAutosave; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    // The first showing fits the start-up document to the laid-out canvas.
    void showEvent(QShowEvent* AEvent) override;

private:
    // Fills FParts, in the order their hooks run.
    void CreateParts();
    // The last hold on a document has gone: waiting hand-offs and a waiting close go on.
    void HoldsReleased();
    // False (and a message) when a running command holds the session's document.
    bool SessionFree(const TDocumentSession& ASession);
    // Start-up and shutdown; document sessions.
    void LoadPaletteLibrary();
    void OpenCommandLineDocuments();
    void RestoreLastSession();
    void SaveState();
    void SaveWindowPlacement();
    void ReleaseViews();
    void DeactivateSession();
    void BindActiveSession();
    void SaveViewState();
    void RestoreViewState(TDocumentViewState& AState);
    void HistoryChanged(THistory& ASender);
    // Layout.
    void BuildPanels();
    TFillRect* AddBar(QWidget* AParent, TDockAlign AAlign, int32_t ASize, uint8_t ASides);
    QToolButton* AddIconButton(QWidget* AParent, TIconId AIcon, const std::string& AHint, std::function<void()> AOnClick);
    void ApplyTheme(ITheme& ATheme);
    void ApplyLayoutColors();
    // Widens the tool column until its buttons fit its height.
    void FitToolPanel();
    // The tool column's record button runs the "Registra frame" command and shows its check.
    void BindRecordButton();
    // Frees the control tree while the tool context, registry and documents it shows still exist.
    void ReleasePanels();
    // Keys and tools: the window's keys (UWindowKeys.h) are made with what they drive, and the
    // tool context, toolbox and canvas report to the window.
    void InitKeyHandling();
    void ContextChanged(const TToolContextEvent& AEvent);
    void ToolboxToolSelected();
    void CanvasCursorMove(int32_t X, int32_t Y, bool AInside);
    void CanvasZoomChange();
    // Map mode: a map tool goes to the map view, with the toolbox and options bar following.
    void SelectMapTool(const std::shared_ptr<ITool>& ATool);
    bool IsMapTool(const std::shared_ptr<ITool>& ATool) const;
    // The map view of the tile-map part (null before the parts are built).
    TTileMapView* MapView() const;
    // The tool a click on the shown view uses: the map's in map mode, else the canvas's.
    std::shared_ptr<ITool> ToolInUse() const;
    // Menus: the handlers the window has, by the command names of the menu tree.
    std::unordered_map<std::string, std::function<void()>> MenuCommands();
    // Per menu row: its command is served and no other guard holds it.
    const std::vector<bool>& KindServedRows();
    void BuildLanguageMenu(QMenu* AMenu);
    // The toolbox and the key hints follow the shortcuts just applied.
    void ShortcutsApplied(bool AToolKeysChanged);
    void LoadQtTranslations(const std::string& ACode);

    std::vector<std::unique_ptr<TWindowPart>> FParts;
    // The parts the spine itself calls on beyond their hooks; no part reaches another through these.
    TAnimationPart* FAnimation = nullptr;
    TViewPart* FViewPart = nullptr;
    TLayersPart* FLayers = nullptr;
    TPalettePart* FPalette = nullptr;
    TProjectPart* FProjectPart = nullptr;
    TBatchPart* FBatchPart = nullptr;
    TEffectsPart* FEffectsPart = nullptr;
    TTerrainPart* FTerrainPart = nullptr;
    TTileMapPart* FTileMapPart = nullptr;
    TExportTargetsPart* FExportTargets = nullptr;
    // Closing, the tabs and the command line ask it to save, to confirm dropping a document and to
    // open files.
    TFilesPart* FFiles = nullptr;

    TStartOptions FOptions;
    std::unique_ptr<TPreferences> FPreferences;
    std::shared_ptr<TTheme> FTheme;
    bool FStateSaved = false;
    bool FPreferencesApplied = false;
    std::string FQtLanguage;  // the language of the toolkit translations installed
    // Close query and unexpected errors: set while one is handled (another one is only shown).
    bool FHandlingError = false;
    // The documents running commands hold; a close asked for while some are held waits for them.
    TDocumentHolds FHolds;
    bool FCloseWhenReleased = false;

    // The tool context the command guards work on (owned by FContextHolder). The owners below are
    // declared so that destruction lets the sessions go before the contexts and registries.
    TToolContext* FContext = nullptr;
    std::unique_ptr<TToolRegistry> FRegistry;

    // Layout.
    QWidget* FRoot = nullptr;
    QMenuBar* FMenuBar = nullptr;
    TFillRect* FOptionsRow = nullptr;
    TToolOptionsBar* FOptionsBar = nullptr;
    TFillRect* FIsoPanel = nullptr;
    std::unique_ptr<TWindowStatusBar> FStatusBar;
    TFillRect* FToolPanel = nullptr;
    QObject* FToolPanelWatch = nullptr;
    TToolbox* FToolbox = nullptr;
    TFillRect* FRightColumn = nullptr;
    TFillRect* FPreviewFrame = nullptr;
    TPixelCanvasView* FPreview = nullptr;
    TFillRect* FColorRow = nullptr;
    TColorPairView* FColorPair = nullptr;
    QLabel* FColorLabel = nullptr;
    TSidePanel* FColorsSection = nullptr;
    TNormalPicker* FNormalPicker = nullptr;
    std::unique_ptr<TSidePanelColumn> FPanelColumn;
    QWidget* FCentre = nullptr;
    TDocumentTabs* FDocTabs = nullptr;
    TPixelCanvasView* FCanvasView = nullptr;

    std::unique_ptr<TWindowAutosave> FAutosave;
    // What the window does with a script run that cannot be ended.
    std::unique_ptr<TWindowBackstop> FBackstop;
    std::unique_ptr<TPaletteLibrary> FLibrary;
    std::unique_ptr<TToolContext> FContextHolder;
    std::unique_ptr<TMapToolContext> FMapContext;
    std::unique_ptr<TToolRegistry> FMapRegistry;
    // Sessions and tabs.
    TSessionList FSessions;
    TDocumentSession* FActive = nullptr;
    TSpriteDocument* FDocument = nullptr;
    THistory* FHistory = nullptr;
    std::string FFileName;
    int32_t FUntitledCount = 0;
    std::string FTabsSignature;
    int32_t FSheetCell = -1;
    bool FShown = false;
    // Files of the last session that could not be read at the start: kept for the next one.
    std::vector<std::string> FUnreadSessionFiles;

    std::unique_ptr<TWindowKeys> FKeys;
    // Tools: the pixel tool kept while map mode shows, the one before a paste, the shift state of
    // the last tool click.
    std::shared_ptr<ITool> FDrawTool;
    std::shared_ptr<ITool> FToolBeforePaste;
    TToolModifiers FToolClickShift;

    // Menus.
    QMenu* FWindowMenu = nullptr;
    int32_t FWindowFixedCount = 0;
    QAction* FActNextTab = nullptr;
    QAction* FActPrevTab = nullptr;
    QAction* FActUndo = nullptr;
    QAction* FActRedo = nullptr;
    std::vector<QAction*> FTilesetActions, FLanguageItems;
    QMenu* FLanguageMenu = nullptr;
    std::unique_ptr<TWindowActions> FActions;
    std::vector<bool> FKindServedRows;
    // The Tileset menu's entries whose command the window serves.
    std::set<const QAction*> FServedTilesetActions;
};

} // namespace qm
