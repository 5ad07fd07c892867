#pragma once
// The "Effetti" and "Script" menus and their commands. Effects (UEffectsPart.cpp): applying one
// effect through its dialog, repeating the last one, the combinations (the personal ones kept in
// their file), script effects, and redrawing or forgetting an effect layer. Scripts
// (UEffectsPartScripts.cpp): one Script menu item per command script, running a command script on
// the active document behind an input blocker with a window that can stop it, the scripts window,
// the script editor and what its run requests do for each kind of script. Closing while a script
// runs asks whether to stop it.

#include "mainwindow/UWindowPart.h"

#include "effects/UEffectTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QTimer;
class QWidget;

namespace qm {

class TFormScriptEditor;
class TScriptInfo;
struct TScriptRunReport;

class TEffectsPart final : public TWindowPart {
public:
    // Reads the personal combinations (not in capture mode).
    explicit TEffectsPart(IWindowHost& AHost);
    // Waits for the scripts still being read.
    ~TEffectsPart() override;

    void AddMenuCommands(TMenuCommands& ACommands) override;
    // Fills the "Effetti" menu and the Script menu's dynamic items.
    void MenusBuilt() override;
    void Retranslated() override;
    // While a script runs: asks whether to stop it and close once it has stopped; false then.
    bool CloseRequested() override;

    // Shows what went wrong reading the personal combinations at start, if anything did.
    void ReportCombinationsProblem();
    // The animated effects are allowed for the active document's kind, or not.
    void EnableAnimatedEffects(bool AEnabled);

    // Effects
    // APerFrame, when given, is what the dialog's "Su ogni frame" starts with (a repeat keeps the
    // last run's); otherwise the document decides.
    void ApplyEffect(const TEffect& AEffect, std::optional<bool> APerFrame = std::nullopt);
    void ActRepeatEffect();
    void ApplyCombination(const TEffectCombination& ACombination);
    void ActCombinations();
    void EditLayerEffect(int32_t ALayer);
    void ActEditEffect();
    void ActForgetEffect();
    // The layer panel's request to redraw a layer's effect: the layer becomes the active one.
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
    const std::vector<TEffectCombination>& PersonalCombinations() const { return FPersonalCombinations; }

    // Scripts
    void RebuildScriptMenu();
    // Runs the command script AId on the active document; with a report, what a run from the
    // script editor gets back goes there instead of the window's messages.
    void RunScript(const std::string& AId, TScriptRunReport* AReport);
    void ScriptStopRequest();
    void ActScriptEditor();
    void ShowScriptEditor(const std::string& AFileName);
    void ScriptEditorRun(const TScriptInfo& AInfo, TScriptRunReport& AReport);
    void ActManageScripts();
    void ActOpenScriptsFolder();
    void ActReloadScripts();
    void ActExportWithScript();
    // No command may start while a script runs.
    bool ScriptRunning() const { return FScriptRunning; }
    // Runs never nest, whatever their kinds (a command, the editor's trial of an exporter or an
    // effect, an export with a script, a script effect's dialog): while one goes on another is
    // refused, with the reason in AReport or, without one, in a message. True when refused.
    bool ScriptRunRefused(TScriptRunReport* AReport);
    TFormScriptEditor* ScriptEditor() const { return FScriptEditor; }
    QDialog* RunningForm() const { return FRunningForm; }
    QMenu* ScriptMenu() const { return FScriptMenu; }

private:
    // A run that wrote layer AWritten (>= 0) makes it the active one, and records AActive, the
    // layer active before, for the run's undo.
    void MoveToWrittenLayer(int32_t AActive, int32_t AWritten);
    // Effects
    void BuildEffectsMenu(QMenu* AMenu);
    QAction* NewEffectAction(const std::string& ACaption, std::function<void()> AOnExecute);
    void RegisterEffectAction(const std::string& AId, const std::string& AName, QAction* AAction);
    std::map<std::pair<bool, TEffectFamily>, QMenu*> FEffectFamilyMenus;
    // The actions of the effects' menu entries, with the animated ones among them.
    std::vector<QAction*> FEffectActions, FAnimatedEffectActions;
    std::vector<QAction*> FScriptEffectItems, FScriptEffectActions, FCombinationActions;
    std::vector<std::string> FScriptEffectIds;
    std::vector<TEffectCombination> FCombinationList;
    std::vector<TEffectCombination> FPersonalCombinations;
    std::string FCombinationsProblem;
    QMenu* FCombinationMenu = nullptr;
    QAction *FActRepeatEffect = nullptr, *FActCombinations = nullptr;
    QAction *FActEditEffect = nullptr, *FActForgetEffect = nullptr;
    std::string FLastEffect;  // the effect's id: the registry owns effects and may drop script ones
    std::string FLastEffectValues;
    // "Su ogni frame" of that application, which the settings' text does not keep.
    bool FLastPerFrame = false;

    // Scripts
    void AddScriptMenuCommands(TMenuCommands& ACommands);
    // The window starts: the script library is read, off the window's thread when there are
    // personal scripts (their top level may run up to its limit); the script menu and effects
    // fill once it is read.
    void ReadScripts();
    void ScriptsRead();
    // Every read of the script folders: off the window's thread, stopped when the window
    // closes; the menus and the script effects follow once it has ended (ScriptsRead).
    void StartScriptRead();
    // A command given for the active document that needs the library as the files are on
    // disk: AThen at once (true) when the library holds them, else once the read it starts has
    // been taken in, the status line saying so meanwhile. The command's document is held from
    // here, through the read, to its end, and is the active one again when AThen runs: a tab
    // chosen or a file handed over meanwhile changes nothing of what it acts on. AThen(false)
    // when the request is dropped (the window closes).
    void WithScriptsRead(std::function<void(bool AGoOn)> AThen);
    // Goes on with the commands that wait for a read, once every read asked for has been taken
    // in and the window is free: no dialog or menu open (such a window runs its own event loop
    // inside the command that opened it) and no run going on.
    void RunWaitingCommands();
    // The window closes: the commands that wait for a read go without running.
    void DropWaitingCommands();
    struct TWaitingCommand {
        TDocumentHold Hold;
        std::function<void(bool AGoOn)> Then;
    };
    std::deque<TWaitingCommand> FWaitingCommands;
    // Reads asked for whose end ScriptsRead has not taken in yet.
    int32_t FReadsPending = 0;
    bool FRunningWaiting = false;
    QTimer* FWaitingRetry = nullptr;
    void ExportWithScript();
    // "Script: %d comandi, %d export" in the status line.
    void ReportScriptCount();
    // "Ricarica gli script" waits, disabled, for the read going on.
    bool FReloadWaiting = false;
    void ScriptProgress(bool& AStop);
    void ShowScriptBlocker(bool AVisible);
    // The run's guard: the blocker, the running window after a while, and a close asked
    // meanwhile done once it ends.
    void BeginScriptRun(const std::string& AName);
    void EndScriptRun();
    // The lines a run printed, as a run from the menu shows them (in capture mode beside
    // AStatus in the status line).
    void ShowScriptMessages(const std::string& AName, const std::string& AStatus, const std::vector<std::string>& ALines);
    QMenu* FScriptMenu = nullptr;
    int FScriptFixedCount = 0;
    std::vector<QAction*> FScriptActions;
    std::vector<std::string> FScriptIds;
    bool FScriptRunning = false;
    bool FScriptStop = false;
    uint64_t FScriptStart = 0;
    std::string FScriptName;
    QDialog* FRunningForm = nullptr;
    QWidget* FScriptBlocker = nullptr;
    TFormScriptEditor* FScriptEditor = nullptr;
    bool FCloseAfterScript = false;
    // The library's reading thread reports through it only while the part lives.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

} // namespace qm
