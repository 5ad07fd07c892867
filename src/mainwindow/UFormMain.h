#pragma once
// The editor's main window.

#include "shell/UPreferences.h"
#include "shell/UTheme.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/UToolTypes.h"
#include "views/UDockLayout.h"
#include "views/core/UIconSet.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenuBar;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QLineEdit;

namespace qm {

class TDirectionRose;
class THistory;
class TNormalPicker;
class TPaletteView;
class TPixelCanvasView;
class TSidePanel;
class TToolContext;
class TToolOptionsBar;
class TToolRegistry;
class TToolbox;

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

TStartOptions ParseStartOptions(const std::vector<std::string>& AArgs);

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // Reads the command line itself (QCoreApplication::arguments) unless given the arguments.
    explicit TFormMain(const std::vector<std::string>* AArgs = nullptr);
    ~TFormMain() override;

    TPreferences& Preferences() { return *FPreferences; }
    std::shared_ptr<TTheme> Theme() const { return FTheme; }
    const TStartOptions& StartOptions() const { return FOptions; }
    // Files handed over by later launches, in the order they arrived.
    const std::vector<std::string>& ReceivedFiles() const { return FReceivedFiles; }

    // The tokens of a theme id with the preferences' fonts, checkerboard and grid opacity.
    TThemeTokens TokensFor(const std::string& AThemeId) const;
    // Moves open windows and the application style to new tokens.
    void ChangeTheme(const TThemeTokens& ATokens);

    // Main window layout and side panels
    TSidePanel* AddSidePanel(QWidget* AParent, const std::string& AId, TIconId AIcon, const std::string& ATitle);
    TSidePanel* FindSidePanel(const std::string& AId) const;
    void ApplyPanelOrder();
    void ResetPanelLayout();
    void UpdateKeyHints();
    const std::vector<std::string>& PanelOrder() const { return FPanelOrder; }
    const std::vector<TSidePanel*>& SidePanels() const { return FSidePanels; }
    TToolbox* Toolbox() const { return FToolbox; }
    TToolOptionsBar* OptionsBar() const { return FOptionsBar; }
    TPixelCanvasView* CanvasView() const { return FCanvasView; }
    QScrollArea* PanelScroll() const { return FPanelScroll; }
    QWidget* DropLine() const { return FDropLine; }
    QLabel* StatusKeys() const { return FStatusKeys; }
    QLabel* StatusMessage() const { return FStatusMessage; }
    // Command guards: document and palette commands run their edit through these; each returns
    // false after showing an expected refusal (ESpriteError), other exceptions pass on.
    bool RunDocumentCommand(const std::function<void()>& AEdit);
    bool RunPaletteCommand(const std::function<void()>& AEdit);
    // Puts floating selection content down as one step under its own description.
    void CommitFloating();
    // An error text (already translated): a dialog, or the status bar in capture mode.
    void ShowError(const std::string& AText);

    // Keyboard handling and status texts
    // Makes a pixel tool current (nothing for none).
    void SelectTool(const std::shared_ptr<ITool>& ATool);
    // Moves the colour index that a pointer button paints with by AStep.
    void StepColor(TPointerButton AButton, int32_t AStep);
    // Moves the keyboard focus to the next (or previous) area of the window.
    void FocusNextArea(bool AForward);
    void ActUndo();
    void ActRedo();
    void ActZoomIn();
    void ActZoomOut();
    void ActFitToWindow();
    // Toggles the pixel grid; an action that sent it gets the new state as its check mark.
    void ActPixelGrid();
    void PaletteMoveEntry(int32_t AFrom, int32_t ATo);
    TToolContext* ToolContext() const { return FContext.get(); }
    QLabel* StatusPos() const { return FStatusPos; }
    QLabel* StatusZoom() const { return FStatusZoom; }
    int32_t SheetCell() const { return FSheetCell; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    // Keyboard handling and status texts
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void ApplyTheme(ITheme& ATheme);
    void FilesReceived(const std::vector<std::string>& APaths);
    void SaveState();

    TStartOptions FOptions;
    std::unique_ptr<TPreferences> FPreferences;
    std::shared_ptr<TTheme> FTheme;
    std::vector<std::string> FReceivedFiles;
    QLabel* FStatus = nullptr;
    bool FStateSaved = false;

    // Main window layout and side panels
    void BuildPanels();
    TFillRect* AddBar(QWidget* AParent, TDockAlign AAlign, int32_t ASize, uint8_t ASides);
    QLabel* AddStatusLabel(QWidget* ABar, int32_t AWidth);
    QToolButton* AddIconButton(QWidget* AParent, TIconId AIcon, const std::string& AHint, std::function<void()> AOnClick);
    void ApplyLayoutColors();
    void ApplyPanelPreferences();
    void SavePanelPreferences();
    void SidePanelToggled(TSidePanel& ASender);
    void SidePanelDragStart(TSidePanel& ASender);
    void SidePanelDragMove(TSidePanel& ASender, QPointF AScreenPoint);
    void SidePanelDragEnd(TSidePanel& ASender, bool ACancelled);
    void SidePanelMoveRequest(TSidePanel& ASender, int ADelta);
    std::unique_ptr<TToolContext> FContext;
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
    QLabel* FColorLabel = nullptr;
    TSidePanel* FColorsSection = nullptr;
    TNormalPicker* FNormalPicker = nullptr;
    QScrollArea* FPanelScroll = nullptr;
    QWidget* FPanelContent = nullptr;
    TSidePanel* FPickerSection = nullptr;
    TSidePanel* FTerrainSection = nullptr;
    QComboBox* FTerrainSetCombo = nullptr;
    TSidePanel* FTileSection = nullptr;
    QToolButton* FPreviewModeButton = nullptr;
    QWidget* FTileProps = nullptr;
    QDoubleSpinBox* FProbSpin = nullptr;
    QSpinBox* FFramesSpin = nullptr;
    QLineEdit* FDurationsEdit = nullptr;
    QLabel* FCollisionsLabel = nullptr;
    QWidget* FDataRows = nullptr;
    TSidePanel* FDirectionSection = nullptr;
    QComboBox* FDirectionCombo = nullptr;
    TDirectionRose* FDirectionRose = nullptr;
    TSidePanel* FFrameDataSection = nullptr;
    QWidget* FDataEditor = nullptr;
    QLabel* FDataCaption = nullptr;
    QWidget* FDataRow = nullptr;
    QWidget* FDataSizeRow = nullptr;
    QWidget* FDataTools = nullptr;
    TSidePanel* FLayersSection = nullptr;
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
    QWidget* FCentre = nullptr;
    TFillRect* FTabBar = nullptr;
    QToolButton* FTabTileset = nullptr;
    QToolButton* FTabMap = nullptr;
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

    // Keyboard handling and status texts
    void InitKeyHandling();
    // The window's keys before the focused control sees them; true when the key was used.
    bool KeyDown(class QKeyEvent* AEvent);
    bool FormKeyDown(QKeyEvent* AEvent);
    void FormKeyUp(QKeyEvent* AEvent);
    // Space panning and snap suspension end, as when their keys are released.
    void EndHeldKeys();
    void ContextChanged(const TToolContextEvent& AEvent);
    void ToolboxToolSelected();
    void CanvasCursorMove(int32_t X, int32_t Y, bool AInside);
    void CanvasZoomChange();
    void SetStatusMessage(const std::string& AText);
    std::shared_ptr<ITool> FDrawTool;
    std::shared_ptr<ITool> FToolBeforePaste;
    TToolModifiers FToolClickShift;
    int32_t FSheetCell = -1;
    bool FScriptRunning = false;
};

} // namespace qm
