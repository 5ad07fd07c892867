#pragma once
// The editor's main window.

#include "effects/UEffectTypes.h"
#include "shell/UActionRegistry.h"
#include "shell/UPreferences.h"
#include "shell/UShortcuts.h"
#include "shell/UTheme.h"
#include "views/core/UDocumentSession.h"
#include "views/core/UIconSet.h"
#include "views/core/UViewFilters.h"
#include "mainwindow/UWindowHost.h"
#include "mainwindow/UWindowPart.h"
#include "model/UGridSettings.h"
#include "operations/UEditingCommandRules.h"
#include "operations/UEditOps.h"
#include "operations/ULayerOps.h"
#include "operations/UPaletteLinkCheck.h"
#include "operations/UPaletteOps.h"
#include "operations/UOutline.h"
#include "operations/URotations.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <exception>

#include "files/UFileCommands.h"
#include "tools/UToolTypes.h"
#include "views/UDockLayout.h"
#include "views/core/UIconSet.h"

class QAction;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QImage;
class QKeySequence;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;
class QLineEdit;
class QCheckBox;

namespace qm {

class TColorPairView;
class TTerrainPart;
class TDocumentTabs;
class TLayerPanel;
class TPaletteGroupsView;
class TMapToolContext;
class TTileMapPart;
class TTileMapView;
struct TSampleTilesetOptions;
class TPaletteLibrary;
class THistory;
class TNormalPicker;
class TPaletteView;
class TPixelCanvasView;
class TAutosaveWriter;
class TRecoveryStore;
class TSidePanel;
class TToolContext;
class TToolOptionsBar;
class TToolRegistry;
class TToolbox;
class TFormScriptEditor;
class TScriptInfo;
struct TScriptRunReport;
enum class TSymmetryMode;
class TAnimationPart;
// Project folder panel
class TProjectPanel;
class TThumbnailLoader;
struct TProjectEntry;
enum class TProjectAction;
// Procedural terrain
struct TTerrainGenParams;

// Batch and import commands
class TFormBatch;
// Tileset exports
class TFormGodotExport;
enum class TTilesetExportFormat;
class TPalette;
struct TBatchOptions;
struct TBatchResult;
// File commands and close query
class TDocumentSession;
class TFormSaveChanges;
struct TRecoveryEntry;
enum class TImageImportMode;
// The second line of a document's entry in the save-changes list: its file, or a note that it
// was never saved.
std::string SaveChangesLocation(const TDocumentSession& ASession);

TStartOptions ParseStartOptions(const std::vector<std::string>& AArgs);

class TFormMain : public QMainWindow, public IWindowHost {
    Q_OBJECT
public:
    // Reads the command line itself (QCoreApplication::arguments) unless given the arguments.
    explicit TFormMain(const std::vector<std::string>* AArgs = nullptr);
    ~TFormMain() override;

    TPreferences& Preferences() override { return *FPreferences; }
    std::shared_ptr<TTheme> Theme() const override { return FTheme; }
    const TStartOptions& StartOptions() const override { return FOptions; }
    // Files handed over by later launches, in the order they arrived.
    const std::vector<std::string>& ReceivedFiles() const { return FReceivedFiles; }

    // The tokens of a theme id with the preferences' fonts, checkerboard and grid opacity.
    TThemeTokens TokensFor(const std::string& AThemeId) const;
    // Moves open windows and the application style to new tokens.
    void ChangeTheme(const TThemeTokens& ATokens);

    // Command guards: document and palette commands run their edit through these; each returns
    // false after showing an expected refusal (ESpriteError), other exceptions pass on.
    bool RunDocumentCommand(const std::function<void()>& AEdit) override;
    bool RunPaletteCommand(const std::function<void()>& AEdit);
    // Puts floating selection content down as one step under its own description.
    void CommitFloating() override;
    // An error text (already translated): a dialog, or the status bar in capture mode.
    void ShowError(const std::string& AText) override;
    // Main window layout and side panels
    TSidePanel* AddSidePanel(QWidget* AParent, const std::string& AId, TIconId AIcon, const std::string& ATitle);
    TSidePanel* AddSidePanel(const std::string& AId, TIconId AIcon, const std::string& ATitle) override;
    QWidget* DialogOwner() override { return this; }
    void PrepareCommand() override;
    void FilesWritten() override;
    // The window's parts in the order they hear its lifecycle.
    const std::vector<std::unique_ptr<TWindowPart>>& Parts() const { return FParts; }
    TSidePanel* FindSidePanel(const std::string& AId) const;
    void ApplyPanelOrder() override;
    void ResetPanelLayout();
    void UpdateKeyHints();
    const std::vector<std::string>& PanelOrder() const { return FPanelOrder; }
    const std::vector<TSidePanel*>& SidePanels() const { return FSidePanels; }
    TToolbox* Toolbox() const { return FToolbox; }
    TToolOptionsBar* OptionsBar() const { return FOptionsBar; }
    TPixelCanvasView* CanvasView() const override { return FCanvasView; }
    TPoint CurrentTile() const override { return FActive ? FActive->CurrentTile : TPoint{-1, -1}; }
    void SetCurrentTile(const TPoint& ATile) override;
    QScrollArea* PanelScroll() const { return FPanelScroll; }
    QWidget* DropLine() const { return FDropLine; }
    QLabel* StatusKeys() const { return FStatusKeys; }
    QLabel* StatusMessage() const { return FStatusMessage; }
    // Document sessions: the open documents in tab order, the active one bound to the tool
    // context and the views.
    int64_t UndoMemoryBytes() const;
    // Neither activates the session nor refreshes anything.
    TDocumentSession* AddSession(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName);
    void ReplaceActiveSession(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName);
    // Every command that makes a new document shows it through here: it takes the place of the
    // untouched blank document, or opens a new tab.
    void OpenDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName) override;
    void ActivateSession(TDocumentSession* ASession);
    // The activation the user asks for.
    void SwitchToSession(TDocumentSession* ASession);
    // False when the user kept the document open.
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
    void UpdateLayerControls();
    void UpdateColorLabel();
    void UpdatePaletteInfo();
    void UpdateGroupActions();
    const TSessionList& Sessions() const { return FSessions; }
    TDocumentSession* ActiveSession() const override { return FActive; }
    TSpriteDocument* Document() const override { return FDocument; }
    THistory* History() const override { return FHistory; }
    const std::string& FileName() const override { return FFileName; }
    TToolContext* Context() const override { return FContext; }
    TToolRegistry* Registry() const { return FRegistry.get(); }
    TMapToolContext* MapContext() const override { return FMapContext.get(); }
    TToolRegistry* MapRegistry() const override { return FMapRegistry.get(); }
    TPaletteLibrary* Library() const { return FLibrary.get(); }
    TRecoveryStore* Recovery() const { return FRecovery.get(); }
    TDocumentTabs* DocTabs() const { return FDocTabs; }
    TPaletteView* PaletteView() const { return FPaletteView; }
    void SetStatusMessage(const std::string& AText) override;

    // Start-up builders for the menu code.
    // An action captioned with the translation of ASource (remembered for re-translation).
    QAction* NewAction(const std::string& ASource, const QKeySequence& AShortcut, std::function<void()> AOnExecute);
    void SaveWindowPlacement();
    const std::vector<QAction*>& Actions() const { return FActions; }
    const std::string& LastAction() const { return FLastAction; }
    const std::string& PreviousAction() const { return FPreviousAction; }
    const std::vector<TEffectCombination>& PersonalCombinations() const { return FPersonalCombinations; }
    // Runs the measurement scenarios on the window and writes their JSON to AFileName.
    void RunPerfCapture(const std::string& AFileName);

    // File commands: new, open, save, save as, PNG import and export, and the files handed over by
    // the command line or a later launch. SaveTo and SaveAs answer whether the file was written;
    // ConfirmDiscard whether the active document may be dropped.
    void ActNew();
    void ActOpen();
    void ActSave();
    void ActSaveAs();
    bool SaveAs();
    bool SaveTo(const std::string& AFileName);
    bool ConfirmDiscard();
    // Only existing regular files are opened; anything else is refused with a message.
    void OpenFile(const std::string& APath);
    void FilesReceived(const std::vector<std::string>& APaths);
    void ImportAsepriteFile(const std::string& AFileName);
    void ActImportPng();
    void ImportPngFile(const std::string& APath);
    void ActExportPng();
    void ActExportIndexedPng();
    void ActExit();
    // Runs the active document's enabled export targets (not those waiting for the user's word on
    // their destinations) and returns the summary for the status line.
    std::string ReexportAll();
    void AddRecentFile(const std::string& AFileName);
    std::string DefaultDialogFolder() const override;

    // Close query and unexpected errors. AppException gets every exception that escapes an event
    // handler (through TEditorApplication); the crash dialog ends with kCrashOpenLogs when its log
    // button was pressed.
    static constexpr int kCrashOpenLogs = 2;
    void FormCloseQuery(bool& ACanClose);
    void AppException(std::exception_ptr AError);
    QDialog* CreateCrashDialog(const std::string& AMessage, int32_t ARecoveryCopies, const std::string& ALogFile);

    // Autosave and the crash-recovery offer: the timers are started once the documents are open;
    // AutosaveTick answers how many snapshots it wrote.
    void StartRecoveryTimers();
    int32_t AutosaveTick();
    void OfferRecovery();
    TFormSaveChanges* RecoveryChecklist(const std::vector<TRecoveryEntry>& AEntries);

    // Keyboard handling and status texts
    // Makes a pixel tool current (nothing for none).
    void SelectTool(const std::shared_ptr<ITool>& ATool) override;
    // Moves the colour index that a pointer button paints with by AStep.
    void StepColor(TPointerButton AButton, int32_t AStep);
    // Moves the keyboard focus to the next (or previous) area of the window.
    void FocusNextArea(bool AForward);
    void ActUndo();
    void ActRedo();
    // One undo (or redo) step after the tool's edit is dropped.
    void StepHistory(bool ARedo);
    void ActZoomIn();
    void ActZoomOut();
    void ActFitToWindow();
    // Toggles the pixel grid; an action that sent it gets the new state as its check mark.
    void ActPixelGrid();
    void PaletteMoveEntry(int32_t AFrom, int32_t ATo);
    QLabel* StatusPos() const { return FStatusPos; }
    QLabel* StatusZoom() const { return FStatusZoom; }
    int32_t SheetCell() const { return FSheetCell; }
    // Effects menu and effect commands (UFormMainEffects.cpp)
    void ApplyEffect(const TEffect& AEffect);
    void ActRepeatEffect();
    void ApplyCombination(const TEffectCombination& ACombination);
    void ActCombinations();
    void EditLayerEffect(int32_t ALayer);
    void ActEditEffect();
    void ActForgetEffect();
    void LayerEditEffect(int32_t ALayer);
    void RebuildCombinationMenu();
    void RebuildScriptEffects();
    void UpdateEffectFamilyCaptions();
    void UpdateEffectActions();
    QMenu* CombinationMenu() const { return FCombinationMenu; }
    QAction* RepeatEffectAction() const { return FActRepeatEffect; }
    QAction* CombinationsAction() const { return FActCombinations; }
    QAction* EditEffectAction() const { return FActEditEffect; }
    QAction* ForgetEffectAction() const { return FActForgetEffect; }
    QAction* EffectAction(const std::string& AEffectId) const;
    const std::string& LastEffectValues() const { return FLastEffectValues; }
    std::string LastEffectId() const { return FLastEffect; }
    // Menu bar and commands
    // Builds every action and the whole menu tree, once.
    void BuildMenus();
    // The Italian source text of an action or menu, "" for objects the menus did not make.
    std::string SourceText(const QObject* AObject) const;
    // The menu bar that holds the menus: the layout's own when it has one.
    QMenuBar* MenuBar();

    // Action registry and shortcut overrides (UFormMainActions.cpp): every menu-tree row whose
    // command the window serves, under its stable identifier.
    const std::vector<TActionInfo>& ActionInfos() const { return FActionInfos; }
    QAction* ActionOf(const TActionInfo& AInfo) const;
    // The registered action with that identifier, or null.
    QAction* FindAction(const std::string& AId) const override;
    std::vector<QAction*> CommandActions(const std::string& ACommand) const override;
    std::vector<std::string> ActionIds() const;
    void BuildActionRegistry();
    // Entries of the dynamic menus: added (replacing one of the same identifier) and removed with
    // their actions.
    void RegisterDynamicAction(const std::string& AId, const std::string& AName, QAction* AAction);
    void UnregisterDynamicActions(const std::vector<QAction*>& AActions);
    void ApplyShortcutOverrides();
    void EditShortcuts();

    // Preferences, recent files and the interface language (UFormMainPreferences.cpp).
    void ApplyPreferences();
    void SavePreferences();
    void ActPreferences();
    void RebuildRecentMenu();
    void RecentFileClick(const std::string& APath);
    void ClearRecentFiles();
    void UpdateLanguageChecks();
    // "" for the system's language; stores the choice and retranslates when the language changes.
    void SetInterfaceLanguage(const std::string& ACode);
    static std::string SystemLanguage();
    void RetranslateTo(const std::string& ACode);
    QMenu* RecentMenu() const { return FRecentMenu; }
    QMenu* LanguageMenu() const { return FLanguageMenu; }
    QTimer* AutosaveTimer() const { return FAutosaveTimer; }

    // Autosave off the interface thread (UFormMainAutosave.cpp): blocks until the writes started
    // by earlier ticks have ended and their results are shown.
    void FinishAutosaveWrites();
    bool AutosaveBusy() const;

    // Command search, guide, About box and support commands (UFormMainSearch.cpp).
    void ActCommandSearch();
    void ActHelp();
    void ActOpenSample();
    void ActReportBug();
    void OpenDonatePage();
    void AskDonation();
    void ActAbout();
    // View, guide, grid, symmetry and isometric commands (UFormMainView.cpp,
    // UFormMainIsometric.cpp, UFormMainSymmetry.cpp).
    void ActToggleOnion();
    void ActOnionSettings();
    void ActCheckView();
    void ActToggleIsolated();
    void ActToggleRulers();
    void ActToggleGuides();
    void ActToggleLockGuides();
    void ActToggleSnapGuides();
    void ActClearGuides();
    void ActTestLight();
    void ActNewNormalLayer();
    void ActFillFlat();
    void ApplyCheckView(TCheckView AView, bool AShowIsolated);
    void ApplyGuideState(bool AShowRulers, bool AShowGuides, bool AGuidesLocked, bool ASnapGuides);
    void ApplyTestLight(int32_t ALight);
    void SetGuides(const std::vector<TGuide>& AGuides, const std::string& ADescription);
    void UpdateIsolatedStatus();
    void CanvasGuidesChanged(const std::vector<TGuide>& AGuides);
    void CanvasGuideEdit(int32_t AIndex);
    void ActShowFrameData();
    void ActShowNineSlice();
    void ActShowOccluders();
    void ActWrapMode();
    void SetWrapMode(int32_t AMode);
    // Script commands and script runs (UFormMainScripts.cpp).
    void RebuildScriptMenu();
    // Runs the command script AId on the active document; with a report, what a run from the
    // script editor gets back goes there instead of the window's messages.
    void RunScript(const std::string& AId, TScriptRunReport* AReport);
    void ScriptStopRequest() { FScriptStop = true; }
    void ActScriptEditor();
    void ShowScriptEditor(const std::string& AFileName);
    void ScriptEditorRun(const TScriptInfo& AInfo, TScriptRunReport& AReport);
    void ActManageScripts();
    void ActOpenScriptsFolder();
    void ActReloadScripts();
    void ActExportWithScript();
    bool ScriptRunning() const { return FScriptRunning; }
    TFormScriptEditor* ScriptEditor() const { return FScriptEditor; }
    QDialog* RunningForm() const { return FRunningForm; }
    QMenu* ScriptMenu() const { return FScriptMenu; }
    void ActShowCollisions();
    void UpdateNineSliceOverlay();
    void UpdateOccluderView();
    // The view flags of the preferences: read into the canvas at start, written back from it.
    void ApplyViewPreferences();
    void SaveViewPreferences();
    // Enables the view commands that depend on the document's kind and grid.
    void UpdateViewActions();
    void ActGrids();
    void ActShowGrids();
    void ActSnap();
    void ActIsoSettings();
    void ActAxisGuides();
    void ActIsoSymmetry();
    void ActTilingPreview();
    // Replaces the document's grid settings as one undoable step (none when they are the same).
    void ApplyGrids(std::unique_ptr<TGridSettings> ASettings, const std::string& ADescription);
    void UpdateIsoPanel();
    // The bar's captions, lists and hints in the current language and theme.
    void RetranslateIsoPanel();
    void IsoPlaneChange();
    void IsoLevelChange();
    void IsoLightChange();
    void IsoPreviewChange();
    void FaceSwatchClick(int32_t ATag);
    void FacesFromGroupClick();
    void ActSymmetry();
    void ActAxisPosition();
    void SetSymmetryMode(TSymmetryMode AMode);
    TFillRect* IsoPanel() const { return FIsoPanel; }
    TFillRect* ToolPanel() const { return FToolPanel; }
    TPixelCanvasView* PreviewView() const { return FPreview; }
    QComboBox* IsoPlaneCombo() const { return FIsoPlaneCombo; }
    QSpinBox* IsoLevelSpin() const { return FIsoLevelSpin; }
    QComboBox* IsoLightCombo() const { return FIsoLightCombo; }
    QComboBox* IsoPreviewCombo() const { return FIsoPreviewCombo; }
    const std::vector<QWidget*>& FaceSwatches() const { return FFaceSwatches; }
    QToolButton* FacesFromGroupButton() const { return FFacesButton; }

    // Layer, palette, palette-file, palette-link and clipboard commands (UFormMainLayers.cpp,
    // UFormMainPalette.cpp, UFormMainPaletteLink.cpp, UFormMainClipboard.cpp).
    void ActNewLayer();
    void ActDuplicateLayer();
    void ActDeleteLayer();
    void ActRenameLayer();
    void LayerRename(int32_t ALayerIndex);
    void LayerToggleVisible(int32_t ALayerIndex);
    void LayerToggleLock(int32_t ALayerIndex);
    void LayerMove(int32_t AFrom, int32_t ATo);
    void ActLayerUp();
    void ActLayerDown();
    void LayerSelect(int32_t ALayerIndex);
    void LayerOpacityChange();
    void LayerBlendChange();
    void ActReferenceFromFile();
    void ActReferenceFromClipboard();
    void AddReferenceLayer(const TRgbaImage& AImage, const std::string& AName);
    void ActReferenceProps();
    void ActMergeDown();
    void ActMergeVisible();
    void ActFlatten();
    void ActAddColor();
    void ActDuplicateColor();
    void ActEditColor();
    void ActRenameColor();
    void ActRemoveColor();
    void ActNewGroup();
    void ActRenameGroup();
    void ActSortGroup();
    void ActDeleteGroup();
    void ActPaletteProperties();
    void ActLockPalette();
    void ApplyPaletteFile(const std::string& APath, const std::string& ATitle);
    void ChoosePaletteFile(const std::string& AFilter, const std::string& ATitle);
    void ActImportPalette();
    void ActExtractPalette();
    void ActExportPalette();
    void ActPaletteLibrary();
    void ActSaveToLibrary();
    void ActNewVariant();
    void ActRenameVariant();
    void ActDeleteVariant();
    void VariantComboChange();
    void UpdateVariantCombo();
    void LinkPaletteFile(const std::string& APath);
    std::string CheckPaletteLink(TDocumentSession* ASession, bool ADirect, bool AForce);
    bool SaveLinkedPalette();
    std::string SyncOtherLinkedSessions(const std::string& APath);
    void UpdateLinkRow();
    void FormActivate();
    void ActLinkPalette();
    void ActReloadPalette();
    void ActUnlinkPalette();
    void ActCut();
    void ActCopy();
    void ActPaste();
    void ActPasteNewLayer();
    void ActClear();
    void ActSelectAll();
    void ActDeselect();
    void ActInvertSelection();
    void ActFlipHorizontal();
    void ActFlipVertical();
    void ActRotateClockwise();
    void ActRotateCounterClockwise();
    void ActRotate180();
    void ActScroll();
    void CopySelection();
    void PasteFromClipboard(bool AIntoNewLayer);
    void StartPaste(std::unique_ptr<TPixelBuffer> ABuffer, TPoint AOrigin);
    void DoTransform(TTransformKind AKind, int32_t AFactor);
    void ClearInternalClipboard();
    // Map mode: the selected map cells into the map brush; false for an empty selection.
    bool CopyMapCells();
    const TPixelClipboard& PixelClipboard() const { return FClipboard; }
    QSpinBox* LayerOpacityControl() const { return FLayerOpacity; }
    QComboBox* LayerBlendControl() const { return FLayerBlend; }
    TLayerPanel* LayerPanel() const { return FLayerPanel; }
    TPaletteGroupsView* GroupsView() const { return FGroupsView; }
    QComboBox* VariantCombo() const { return FVariantCombo; }
    QWidget* LinkRow() const { return FLinkRow; }
    QLabel* LinkLabel() const { return FLinkLabel; }
    // Map mode of a tileset document (the tile-map part's), and the window's side of its switch.
    bool MapMode() const override;
    void SetMapMode(bool AOn) override;
    void LeaveCanvas() override;
    void ShowCanvas(bool AShown) override;
    void ShowPointerStatus(const std::string& AText) override;
    QWidget* PreviewArea() const override { return FPreviewFrame; }
    // A press on the canvas at document pixel (X, Y): the parts hear it, then the sheet cell there
    // becomes the nine-slice preview's cell.
    void CanvasPress(int32_t X, int32_t Y, bool AInside);
    // Document-kind command state, toolbox filter and size status (UFormMainCommandState.cpp):
    // the commands, side panels, tab bar and tool groups that the active document's kind allows.
    void UpdateDocumentActions();
    // The Tileset menu's entries that need a terrain set or a terrain follow the tool context's.
    void UpdateTilesetActions();
    void UpdateToolboxFilter();
    void UpdateSizeStatus();
    void ActWrapTiles();
    void TerrainOverlayClick(QAction* ASender);
    void SetTerrainOverlay(int32_t AValue);
    QLabel* StatusSize() const { return FStatusSize; }
    QWidget* TilesetTabBar() const;
    // Sheet commands and spritesheet import (UFormMainSheets.cpp).
    void ActSheetLayout();
    void ActSelectCell();
    void ActSheetToAnimation();
    void ActFramesToSheet();
    void ActExportSheetDocument();
    void ActImportSheetPng();
    void ActImportSpritesheet();
    void ActImportLevel();

private:
    std::unordered_map<std::string, std::function<void()>> CommandStateMenuCommands();
    std::unordered_map<std::string, std::function<void()>> SheetMenuCommands();
    // Per menu row: its command is served and no other guard holds it.
    const std::vector<bool>& KindServedRows();
    // Widens the tool column until its buttons fit its height.
    void FitToolPanel();
    std::vector<bool> FKindServedRows;
    QObject* FToolPanelWatch = nullptr;

public:
    // Tile generation commands and the RPG Maker import window (UFormMainTileGen.cpp).
    void ActGenerateTiles();
    void ActCopyTransformed();
    void ActImportRpgMaker();
    // Tileset exports for Godot, Tiled and LDtk and the test map as PNG (UFormMainTilesetExport.cpp).
    std::unique_ptr<TFormGodotExport> TilesetExportDialog(TTilesetExportFormat AFormat);
    void ActExportGodotTileset();
    void ActExportTiled();
    void ActExportLdtk();
    void ActExportMapPng();
    // Image size, rotation, array, outline and stamp commands (UFormMainImage.cpp).
    void ActCanvasSize();
    void ActResizeDocument();
    void ActScaleDialog();
    void ActGenerateRotations();
    void ActArray();
    void ActOutline();
    void ActCreateStamp();
    void ActUseStamp();
    // The custom stamps' folder; in capture mode a private folder filled afresh with demo stamps.
    std::string StampsFolder();
    void UseStamp(const std::string& AName, const std::string& AFile);
    // Batch and import commands (UFormMainBatch.cpp).
    std::string BatchFolder() const;
    void OpenBatch(const std::vector<std::string>& APaths);
    // The batch operation on a document open in a tab, through its history (not saved); a file
    // closed in the meantime is processed as a closed file.
    TBatchResult ApplyBatchToSession(const std::string& APath, const TBatchOptions& AOptions, const TPalette* ANew);
    void ActUndoBatch();
    void ActImportPngSequence();
    void ActExportAseprite();
    // The batch window open now, or null.
    TFormBatch* BatchForm() const { return FBatchForm; }
    // The animation part's share of the host (UFormMainAnimationHost.cpp).
    QWidget* CentreArea() const override { return FCentre; }
    void SetFrameStatus(const std::string& AText) override;
    void SetPreviewFrame(int32_t AFrame) override;
    void SetPreviewMirrored(bool AMirrored) override;
    void StopPlayback() override;
    void GoToFrame(int32_t AIndex) override;
    bool OnionEnabled() const override;
    void SetOnionEnabled(bool AEnabled) override;
    void SelectedFrames(int32_t& AFirst, int32_t& ALast) const override;
    int32_t PlaybackRangeIndex() const override;
    void ReportLinkedFrames(const std::vector<int32_t>& AFrames, const std::vector<int32_t>& ALayers) override;
    // The menu's onion check (the animation panel's button follows it).
    void SetOnionChecked(bool AEnabled);
    bool HasDirectionalAnimations() const;
    QLabel* StatusFrame() const { return FStatusFrame; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    // Keyboard handling and status texts
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    // Document sessions: the first showing fits the start-up document to the laid-out canvas.
    void showEvent(QShowEvent* AEvent) override;

private:
    void ApplyTheme(ITheme& ATheme);
    void SaveState();
    // Fills FParts, in the order their hooks run.
    void CreateParts();
    // The tool column's record button runs the "Registra frame" command and shows its check.
    void BindRecordButton();
    std::vector<std::unique_ptr<TWindowPart>> FParts;
    // The parts the spine itself tells about its own events, or asks for more than their hooks.
    TAnimationPart* FAnimation = nullptr;
    TTerrainPart* FTerrainPart = nullptr;
    TTileMapPart* FTileMapPart = nullptr;

    TStartOptions FOptions;
    std::unique_ptr<TPreferences> FPreferences;
    std::shared_ptr<TTheme> FTheme;
    std::vector<std::string> FReceivedFiles;
    QLabel* FStatus = nullptr;
    bool FStateSaved = false;

    // Command guards: the tool context whose edit they cancel and whose floating content they
    // commit (owned by the start-up code; none while it is not there).
    TToolContext* FContext = nullptr;
    // Main window layout and side panels
    void BuildPanels();
    TFillRect* AddBar(QWidget* AParent, TDockAlign AAlign, int32_t ASize, uint8_t ASides);
    QLabel* AddStatusLabel(QWidget* ABar, int32_t AWidth);
    QToolButton* AddIconButton(QWidget* AParent, TIconId AIcon, const std::string& AHint, std::function<void()> AOnClick);
    void ApplyLayoutColors();
    void ApplyPanelPreferences();
    void SidePanelToggled(TSidePanel& ASender);
    void SidePanelDragStart(TSidePanel& ASender);
    void SidePanelDragMove(TSidePanel& ASender, QPointF AScreenPoint);
    void SidePanelDragEnd(TSidePanel& ASender, bool ACancelled);
    void SidePanelMoveRequest(TSidePanel& ASender, int ADelta);
    // Frees the control tree while the tool context, registry and documents it shows still exist.
    void ReleasePanels();
    std::unique_ptr<TToolRegistry> FRegistry;
    QWidget* FRoot = nullptr;
    QMenuBar* FMenuBar = nullptr;
    TFillRect* FOptionsRow = nullptr;
    TToolOptionsBar* FOptionsBar = nullptr;
    QToolButton* FBeerButton = nullptr;
    TFillRect* FIsoPanel = nullptr;
    TFillRect* FStatusBar = nullptr;
    TFillRect* FToolPanel = nullptr;
    TToolbox* FToolbox = nullptr;
    TFillRect* FRightColumn = nullptr;
    TFillRect* FPreviewFrame = nullptr;
    TPixelCanvasView* FPreview = nullptr;
    TFillRect* FColorRow = nullptr;
    TColorPairView* FColorPair = nullptr;
    QLabel* FColorLabel = nullptr;
    TSidePanel* FColorsSection = nullptr;
    TNormalPicker* FNormalPicker = nullptr;
    QScrollArea* FPanelScroll = nullptr;
    QWidget* FPanelContent = nullptr;
    TSidePanel* FLayersSection = nullptr;
    TLayerPanel* FLayerPanel = nullptr;
    QSpinBox* FLayerOpacity = nullptr;
    QComboBox* FLayerBlend = nullptr;
    TSidePanel* FPaletteSection = nullptr;
    TPaletteView* FPaletteView = nullptr;
    QLabel* FPaletteInfo = nullptr;
    QToolButton* FLinkButton = nullptr;
    QToolButton* FLockButton = nullptr;
    QComboBox* FVariantCombo = nullptr;
    QWidget* FLinkRow = nullptr;
    QLabel* FLinkLabel = nullptr;
    TSidePanel* FGroupsSection = nullptr;
    TPaletteGroupsView* FGroupsView = nullptr;
    QWidget* FCentre = nullptr;
    TDocumentTabs* FDocTabs = nullptr;
    TPixelCanvasView* FCanvasView = nullptr;
    QLabel* FStatusPos = nullptr;
    QLabel* FStatusSize = nullptr;
    QLabel* FStatusZoom = nullptr;
    QLabel* FStatusFrame = nullptr;
    QLabel* FStatusIsolated = nullptr;
    QLabel* FStatusKeys = nullptr;
    QLabel* FStatusMessage = nullptr;
    std::vector<TSidePanel*> FSidePanels;
    std::vector<std::string> FPanelOrder;
    TFillRect* FDropLine = nullptr;
    std::string FDropNeighbor;
    bool FDropAfter = false;
    // Start-up and shutdown; document sessions.
    // True when the action may run (no script is running); records it as the last action.
    bool ActionListExecute(QAction* AAction);
    void LoadPaletteLibrary();
    void OpenCommandLineDocuments();
    void RestoreLastSession();
    void ReleaseViews();
    void DeactivateSession();
    void BindActiveSession();
    void SaveViewState();
    void RestoreViewState(TDocumentViewState& AState);
    void HistoryChanged(THistory& ASender);
    // Runs the capture of "--perf=" once the window is up, then ends the program.
    void PerfTimer();

    std::unique_ptr<TRecoveryStore> FRecovery;
    std::unique_ptr<TPaletteLibrary> FLibrary;
    std::unique_ptr<TToolContext> FContextHolder;  // FContext points at it
    std::unique_ptr<TMapToolContext> FMapContext;
    std::unique_ptr<TToolRegistry> FMapRegistry;
    std::vector<QAction*> FActions;
    std::map<const QObject*, std::string> FSources;
    std::string FLastAction;
    std::string FPreviousAction;
    TSessionList FSessions;
    TDocumentSession* FActive = nullptr;
    TSpriteDocument* FDocument = nullptr;
    THistory* FHistory = nullptr;
    std::string FFileName;
    int32_t FUntitledCount = 0;
    std::string FTabsSignature;
    int32_t FSheetCell = -1;
    int32_t FNineSliceCell = -1;
    QMenu* FWindowMenu = nullptr;
    int32_t FWindowFixedCount = 0;
    QAction* FActNextTab = nullptr;
    QAction* FActPrevTab = nullptr;
    QAction* FActUndo = nullptr;
    QAction* FActRedo = nullptr;
    // Set while a script runs: no command may start then.

    // Keyboard handling and status texts
    void InitKeyHandling();
    // The window's keys before the focused control sees them; true when the key was used.
    bool KeyDown(QKeyEvent* AEvent);
    bool FormKeyDown(QKeyEvent* AEvent);
    void FormKeyUp(QKeyEvent* AEvent);
    // Space panning and snap suspension end, as when their keys are released.
    void EndHeldKeys();
    void ContextChanged(const TToolContextEvent& AEvent);
    void ToolboxToolSelected();
    void CanvasCursorMove(int32_t X, int32_t Y, bool AInside);
    void CanvasZoomChange();
    std::shared_ptr<ITool> FDrawTool;
    std::shared_ptr<ITool> FToolBeforePaste;
    TToolModifiers FToolClickShift;
    bool FScriptRunning = false;
    std::vector<TEffectCombination> FPersonalCombinations;
    std::string FCombinationsProblem;
    bool FShown = false;

    // File commands: the export targets each session (by key) read as writing outside its
    // project's folder, held until the user confirms them; whether the last re-export failed.
    void ImportPngAs(const std::string& APath, TImageImportMode AMode);
    void MarkImported();
    void ExportFramePng(bool AIndexed);
    int32_t ConfirmHeldExports();
    std::map<int32_t, TExportTargetTrust> FExportTrust;
    bool FExportFailed = false;

    // Close query and unexpected errors: recovery copies of every modified document.
    int32_t SaveRecoveryCopies();
    bool FHandlingError = false;
    bool FScriptStop = false;
    QTimer* FAutosaveTimer = nullptr;
    // Menu bar and commands
    void BuildEffectsMenu(QMenu* AMenu);
    void BuildLanguageMenu(QMenu* AMenu);
    // The handlers the window has, by the command names of the menu tree.
    std::unordered_map<std::string, std::function<void()>> MenuCommands();
    QAction *FActGrid = nullptr, *FActOnion = nullptr, *FActNineSlicePreview = nullptr;
    QAction *FActShowFrameData = nullptr, *FActShowNineSlice = nullptr, *FActShowGrids = nullptr;
    QAction *FActRulers = nullptr, *FActShowGuides = nullptr, *FActLockGuides = nullptr, *FActSnapGuides = nullptr;
    QAction *FActSnap = nullptr, *FActShowOccluders = nullptr, *FActIsolated = nullptr, *FActAxisGuides = nullptr;
    QAction *FActIsoSymmetry = nullptr, *FActRotations = nullptr;
    QAction *FActSheetLayout = nullptr;
    QAction *FActSelectCell = nullptr, *FActSheetToAnimation = nullptr, *FActFramesToSheet = nullptr;
    QAction *FActExportSheetDocument = nullptr, *FActTilesetLayout = nullptr, *FActWrapTiles = nullptr;
    QAction* FActShowCollisions = nullptr;
    QAction *FActLockPalette = nullptr, *FActRenameVariant = nullptr, *FActDeleteVariant = nullptr;
    QAction *FActReloadPalette = nullptr, *FActUnlinkPalette = nullptr, *FActProjectFolder = nullptr;
    QAction *FActExportGodotFrames = nullptr, *FActExportGodotAnimations = nullptr, *FActExportStyleBox = nullptr;
    QAction *FActExportParallax = nullptr, *FActEditEffect = nullptr;
    QAction* FActForgetEffect = nullptr;
    // Radio groups, in Tag order.
    std::vector<QAction*> FActCheckViews, FActLights, FWrapActions, FSymmetryActions, FActTerrainOverlay;
    std::vector<QAction*> FGroupActions, FTilesetActions, FAnimatedEffectActions, FLanguageItems;
    QMenu *FRecentMenu = nullptr, *FLanguageMenu = nullptr, *FScriptMenu = nullptr;
    QMenu *FTerrainOverlayMenu = nullptr, *FCombinationMenu = nullptr;
    int FScriptFixedCount = 0;
    // Effects menu and effect commands
    QAction* NewEffectAction(const std::string& ACaption, std::function<void()> AOnExecute);
    void RegisterEffectAction(const std::string& AId, const std::string& AName, QAction* AAction);
    void BindEffectEvents();
    std::map<std::pair<bool, TEffectFamily>, QMenu*> FEffectFamilyMenus;
    std::vector<QAction*> FScriptEffectItems, FScriptEffectActions, FCombinationActions;
    std::vector<std::string> FScriptEffectIds;
    std::vector<TEffectCombination> FCombinationList;
    // The actions of the dynamic menus' registry entries (combinations, script effects), by identifier.
    std::map<std::string, QAction*> FDynamicActions;
    QAction *FActRepeatEffect = nullptr, *FActCombinations = nullptr;
    std::string FLastEffect;  // the effect's id: the registry owns effects and may drop script ones
    std::string FLastEffectValues;
    // Action registry, preferences, autosave: the action each menu-tree row made (null for menus
    // and separators), the registry, and the writer of recovery snapshots.
    std::vector<QAction*> FRowActions;
    std::vector<TActionInfo> FActionInfos;
    std::unique_ptr<TAutosaveWriter> FAutosaveWriter;
    int32_t FAutosaveWritten = 0;
    std::string FQtLanguage;  // the language of the toolkit translations installed
    void AutosaveWriteDone(int32_t AKey, const std::string& AError);
    void LoadQtTranslations(const std::string& ACode);
    void BindSupportCommands();
    bool FPreferencesApplied = false;
    // Fits the status bar's message and key hints into the bar side by side.
    QObject* FStatusWatch = nullptr;
    void FitStatusTexts();
    // Export targets: the targets dialog, re-export of every target, single targets run or kept,
    // the status line's click after a failed re-export, and the quick exports of the File menu.
public:
    TExportOutcome RunAndRecordTarget(const TExportTarget& ATarget);
    TExportOutcome LastExportOutcome(const TExportTarget& ATarget) const;
    // Runs the target for the active document; a failed outcome raises ESpriteError with its text.
    void ExportNow(const TExportTarget& ATarget) override;
    // Adds the target to the document, or replaces the one of the same kind and path: one undo step.
    void RememberExportTarget(const TExportTarget& ATarget) override;
    void ReexportProjectFile(const std::string& AFileName);
    void StatusMessageClick();
    bool ExportFailed() const { return FExportFailed; }

private:
    std::unordered_map<std::string, std::function<void()>> ExportTargetMenuCommands();
    void InitExportTargetCommands();
    // Asks about targets held outside the project's folder, then re-exports; AHeldText tells
    // how many were not run.
    std::string ConfirmAndReexportAll(std::string& AHeldText);
    void ActExportTargets();
    void ActReexportAll();
    void ActExportSheet();
    void ActExportGodotFrames();
    void ActExportGif();
    void ActExportSequence();
    int32_t GifRangeIndex() const;
    // View, guide, grid, symmetry and isometric commands.
    std::unordered_map<std::string, std::function<void()>> ViewMenuCommands();
    // Binds the canvas's guide and isolated-pixel events and applies the view preferences.
    void InitViewCommands();
    void BuildIsoPanel(TFillRect* APanel);
    int32_t FLastOccluderTolerance = 0;
    bool FUpdatingIso = false;
    std::vector<QLabel*> FIsoLabels;
    QComboBox *FIsoPlaneCombo = nullptr, *FIsoLightCombo = nullptr, *FIsoPreviewCombo = nullptr;
    QSpinBox* FIsoLevelSpin = nullptr;
    std::vector<QWidget*> FFaceSwatches;
    QToolButton* FFacesButton = nullptr;
    // Layer, palette, palette-link and clipboard commands.
    std::unordered_map<std::string, std::function<void()>> EditingMenuCommands();
    // Binds the layer panel, the layer controls, the palette panels and their buttons.
    void InitEditingCommands();
    // The layer operations and the palette operations over the active document.
    std::unique_ptr<TLayerOps> LayerOps();
    std::unique_ptr<TPaletteOps> PaletteOps();
    // The window's synchronous question with one line per prompt; answers are trimmed.
    bool InputQuery(const std::string& ACaption, const std::vector<std::string>& APrompts,
                    std::vector<std::string>& AValues);
    // The system clipboard's picture, null when it holds none. A picture wider or taller than
    // AMaxSide is refused before it is decoded, as is data that does not decode.
    enum class TClipboardProblem { None, TooLarge, Unreadable };
    std::unique_ptr<TRgbaImage> ReadClipboardPicture(int32_t AMaxSide, TClipboardProblem& AProblem);
    TLinkConflictChoice AskLinkConflict(TDocumentSession& ASession, const std::string& AFileName);
    // A decoded picture with straight alpha.
    static TRgbaImage PictureOf(const QImage& AImage);
    TPixelClipboard FClipboard;
    bool FUpdatingLayerControls = false;
    bool FUpdatingVariants = false;
    bool FCheckingLink = false;
    QToolButton* FUnlinkButton = nullptr;
    std::vector<QToolButton*> FVariantButtons;
    // Map mode: a map tool goes to the map view, with the toolbox and options bar following.
    void SelectMapTool(const std::shared_ptr<ITool>& ATool);
    bool IsMapTool(const std::shared_ptr<ITool>& ATool) const;
    // The map view of the tile-map part (null before the parts are built).
    TTileMapView* MapView() const;
    // Tileset exports; the Tileset menu's entries whose command the window serves.
    std::unordered_map<std::string, std::function<void()>> TilesetExportMenuCommands();
    std::set<const QAction*> FServedTilesetActions;
    // Procedural terrain: the generator dialog's last confirmed settings, kept while the window lives.
    std::unordered_map<std::string, std::function<void()>> TerrainGenMenuCommands();
    void ActGenerateTerrain();
    std::shared_ptr<TTerrainGenParams> FTerrainGenParams;
    bool FTerrainGenUsed = false;
    // Tile generation commands: a generation's error is shown in a message box; false then.
    std::unordered_map<std::string, std::function<void()>> TileGenMenuCommands();
    bool RunTileGeneration(const std::function<void()>& AGenerate);
    // Image size, rotation, array, outline and stamp commands: what the dialogs offer next time.
    std::unordered_map<std::string, std::function<void()>> ImageMenuCommands();
    // The film strip's chosen frames when the current frame lies among them, else the current frame.
    std::vector<int32_t> CommandFrameRange() const;
    TRotationOptions FLastRotation = TRotationOptions::Default();
    TOutlineOptions FOutlineOptions = TOutlineOptions::Default();
    TOutlineFrames FOutlineFrames = TOutlineFrames::Current;
    std::shared_ptr<std::string> FCaptureStamps;  // removed with the window
    // Batch and import commands: a running batch is stopped (after asking) before the window closes.
    std::unordered_map<std::string, std::function<void()>> BatchMenuCommands();
    bool StopBatchBeforeClosing();
    TFormBatch* FBatchForm = nullptr;
    // Script commands and script runs.
    std::unordered_map<std::string, std::function<void()>> ScriptMenuCommands();
    void ScriptProgress(bool& AStop);
    // Closing while a script runs asks whether to stop it; true when the close query ends there.
    bool ScriptCloseQuery(bool& ACanClose);
    void ShowScriptBlocker(bool AVisible);
    std::vector<QAction*> FScriptActions;
    std::vector<std::string> FScriptIds;
    uint64_t FScriptStart = 0;
    std::string FScriptName;
    QDialog* FRunningForm = nullptr;
    QWidget* FScriptBlocker = nullptr;
    TFormScriptEditor* FScriptEditor = nullptr;
    bool FCloseAfterScript = false;
    // Tileset from a sample: the command and the options last confirmed in its dialog (kept for
    // the life of the window, never in the preferences).
public:
    void ActTilesetFromSample();
    const TSampleTilesetOptions& SampleOptions() const { return *FSampleOptions; }

private:
    std::unordered_map<std::string, std::function<void()>> FromSampleMenuCommands();
    std::shared_ptr<TSampleTilesetOptions> FSampleOptions;
    // Godot exports of the File menu and the nine-slice preview.
    std::unordered_map<std::string, std::function<void()>> GodotMenuCommands();
    // The command's own check (false: nothing to do, or the reason shown), then the floating
    // selection committed and the tool edit cancelled.
    bool BeginGodotExport(TExportKind AKind);
    // Asks for the file, runs the target at once, reports it and keeps it when asked.
    void FinishGodotExport(TExportTarget ATarget, bool ARemember);
    void ActExportGodotAnimations();
    void ActExportStyleBox();
    void ActExportGodotPalette();
    void ActExportParallax();
    // The cell the nine-slice preview edits: -1 for a document that is no sheet, else the cell
    // last clicked when it still exists, else cell 0.
    int32_t CurrentNineSliceCell() const;
    void ActNineSlicePreview();

    // Project folder panel and its commands (UFormMainProject.cpp).
public:
    TProjectPanel* ProjectPanel() const { return FProjectPanel; }
    TThumbnailLoader* ThumbLoader() const { return FThumbLoader.get(); }
    bool ProjectPanelVisible() const;
    void ActProjectFolder();
    void SetProjectPanelVisible(bool AVisible);
    // Remembers the folder (first among the recent ones) and shows it.
    void SetProjectFolder(const std::string& AFolder);
    // Lists the project folder again while the panel is visible.
    void RefreshProjectPanel();
    void ProjectChooseFolder();
    void ProjectNavigate(const std::string& APath);
    void ProjectOpenEntry(const TProjectEntry& AEntry);
    void ProjectAction(TProjectAction AAction, const std::vector<TProjectEntry>& AEntries);
    void ProjectNeedThumbnails(const std::vector<TProjectEntry>& AEntries);
    void ProjectQueryState(const std::string& APath, bool& AOpen, bool& AModified) const;

private:
    void BuildProjectPanel();
    void ReleaseProjectPanel();
    // The panel's width (while shown) and view mode into the preferences.
    void SaveProjectPanelPreferences();
    std::unordered_map<std::string, std::function<void()>> ProjectMenuCommands();
    TProjectPanel* FProjectPanel = nullptr;
    std::unique_ptr<TThumbnailLoader> FThumbLoader;
    // Deliveries of the loader are queued calls on this object: freeing it drops those pending.
    QObject* FThumbReceiver = nullptr;
    struct TPendingThumbnail {
        std::string Key;
        TRgbaImage Image;
        bool Ok = false;
    };
    std::vector<TPendingThumbnail> FThumbPending;
    void QueueThumbnail(const std::string& AKey, const TRgbaImage& AImage, bool AOk);
    void FlushThumbnails();
};

} // namespace qm
