#pragma once
// The editor's main window.

#include "shell/UPreferences.h"
#include "shell/UShortcuts.h"
#include "shell/UTheme.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace qm {

class TToolContext;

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

    // Command guards: document and palette commands run their edit through these; each returns
    // false after showing an expected refusal (ESpriteError), other exceptions pass on.
    bool RunDocumentCommand(const std::function<void()>& AEdit);
    bool RunPaletteCommand(const std::function<void()>& AEdit);
    // Puts floating selection content down as one step under its own description.
    void CommitFloating();
    // An error text (already translated): a dialog, or the status bar in capture mode.
    void ShowError(const std::string& AText);

    // Menu bar and commands
    // Builds every action and the whole menu tree, once.
    void BuildMenus();
    // A command of the window's action list: caption translated from ASource (kept in FSources
    // for re-translation), default shortcut (0: none) and handler.
    QAction* NewAction(const std::string& ASource, TShortCut AShortcut, std::function<void()> AOnExecute);
    // The Italian source text of an action or menu, "" for objects the menus did not make.
    std::string SourceText(const QObject* AObject) const;
    // The caption of the last and of the previous command executed.
    const std::string& LastAction() const { return FLastAction; }
    const std::string& PreviousAction() const { return FPreviousAction; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;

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

    // Command guards: the tool context whose edit they cancel and whose floating content they
    // commit (owned by the start-up code; none while it is not there).
    TToolContext* FContext = nullptr;

    // Menu bar and commands
    void BuildEffectsMenu(QMenu* AMenu);
    void BuildLanguageMenu(QMenu* AMenu);
    // Runs an action's handler: the handler decides check marks itself, and the captions of the
    // last two commands are kept for the crash log and the error report.
    void ActionListExecute(QAction* AAction, const std::function<void()>& AOnExecute);
    // The handlers the window has, by the command names of the menu tree.
    std::unordered_map<std::string, std::function<void()>> MenuCommands();
    std::vector<QAction*> FActions;
    std::unordered_map<const QObject*, std::string> FSources;
    std::string FLastAction, FPreviousAction;
    QAction *FActUndo = nullptr, *FActRedo = nullptr, *FActGrid = nullptr, *FActOnion = nullptr;
    QAction *FActShowFrameData = nullptr, *FActShowNineSlice = nullptr, *FActShowGrids = nullptr;
    QAction *FActRulers = nullptr, *FActShowGuides = nullptr, *FActLockGuides = nullptr, *FActSnapGuides = nullptr;
    QAction *FActSnap = nullptr, *FActShowOccluders = nullptr, *FActIsolated = nullptr, *FActAxisGuides = nullptr;
    QAction *FActIsoSymmetry = nullptr, *FActParallaxPreview = nullptr, *FActRecord = nullptr;
    QAction *FActCaptureFrame = nullptr, *FActRotations = nullptr, *FActSheetLayout = nullptr;
    QAction *FActSelectCell = nullptr, *FActSheetToAnimation = nullptr, *FActFramesToSheet = nullptr;
    QAction *FActExportSheetDocument = nullptr, *FActTilesetLayout = nullptr, *FActWrapTiles = nullptr;
    QAction *FActShowCollisions = nullptr, *FActShowMissing = nullptr, *FActPlayAnimations = nullptr;
    QAction *FActLockPalette = nullptr, *FActRenameVariant = nullptr, *FActDeleteVariant = nullptr;
    QAction *FActReloadPalette = nullptr, *FActUnlinkPalette = nullptr, *FActProjectFolder = nullptr;
    QAction *FActNextTab = nullptr, *FActPrevTab = nullptr, *FActNineSlicePreview = nullptr;
    QAction *FActExportGodotFrames = nullptr, *FActExportGodotAnimations = nullptr, *FActExportStyleBox = nullptr;
    QAction *FActExportParallax = nullptr, *FActExportBmFont = nullptr, *FActEditEffect = nullptr;
    QAction* FActForgetEffect = nullptr;
    // Radio groups, in Tag order.
    std::vector<QAction*> FActCheckViews, FActLights, FWrapActions, FSymmetryActions, FActTerrainOverlay;
    std::vector<QAction*> FGroupActions, FTilesetActions, FAnimatedEffectActions, FLanguageItems;
    QMenu *FRecentMenu = nullptr, *FLanguageMenu = nullptr, *FScriptMenu = nullptr, *FWindowMenu = nullptr;
    QMenu *FTerrainOverlayMenu = nullptr, *FCombinationMenu = nullptr;
    int FScriptFixedCount = 0;
    int FWindowFixedCount = 0;
};

} // namespace qm
