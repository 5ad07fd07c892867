// Script commands and script runs: the Script menu with one item per command script, running a
// command script on the active document behind an input blocker with a window that can stop it,
// the scripts window, the script editor and what its run requests do for each kind of script.

#include "mainwindow/parts/UEffectsPart.h"

#include "effects/UEffectOps.h"
#include "effects/UEffectTypes.h"
#include "model/UExportTargets.h"
#include "model/UPalette.h"
#include "model/UTextUtils.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptCommand.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/UScriptWindows.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "scripting/ui/UCodeEditor.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "scripting/ui/UFormScripts.h"
#include "scripting/ui/UScriptParamsEditor.h"
#include "export/UExportProposal.h"
#include "export/UExportRunner.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/UAppInfo.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormImportReport.h"
#include "shell/ui/UShellOpen.h"
#include "tools/UToolContext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qm {

namespace {

// A run gets the running window only once it has lasted this long: ScriptProgress compares
// TickCountMs() - FScriptStart with it, so a run whose progress reports all come within 400 ms
// never shows the window, while one still reporting at 1000 ms or later gets it on that report.
constexpr uint64_t kRunningWindowDelayMs = 1000;

// An invisible layer over the whole window that takes the mouse while a script runs.
class TScriptBlocker : public QWidget {
public:
    // It covers nothing until ShowScriptBlocker gives it the window's rectangle. It shows the wait
    // cursor over the whole window, and with WA_NoSystemBackground it paints no background, so the
    // window beneath stays visible.
    explicit TScriptBlocker(QWidget* AParent) : QWidget(AParent)
    {
        setObjectName("ScriptBlocker");
        setCursor(Qt::WaitCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    // Mouse, wheel and context-menu events are accepted and reported as handled, so they stop here
    // and never reach the widgets under the blocker. Every other event, such as paint, show or
    // resize, goes to QWidget as usual.
    bool event(QEvent* AEvent) override
    {
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            AEvent->accept();
            return true;
        default: return QWidget::event(AEvent);
        }
    }
};

// The exporter test's folder: a fresh private folder in the temporary folder per test; the one
// of the previous test goes first.
std::string FreshScriptTestFolder()
{
    // Lives for the whole process, so each call can remove the folder of the call before. Removal
    // errors are gathered in error and not reported.
    static std::string previous;
    std::error_code error;
    if (!previous.empty()) std::filesystem::remove_all(previous, error);
    previous.clear();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, readable only by its
    // owner, so after the call pattern holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path(error) / "Quillmere-script-test-XXXXXX").string();
    // On failure previous is already empty, so the next call removes nothing.
    if (!::mkdtemp(pattern.data())) throw ESpriteError(std::strerror(errno));
    previous = pattern;
    return pattern;
}

// Lists every regular file under AFolder as a path relative to it. The walk ends at the first
// error and keeps what it has, so a missing folder gives an empty list.
std::vector<std::string> FilesBelow(const std::string& AFolder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(AFolder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error)) files.push_back(std::filesystem::relative(it->path(), AFolder, error).string());
    // Directory iteration order is unspecified; sorting keeps the report's file lines in a stable
    // order.
    std::sort(files.begin(), files.end());
    return files;
}


// The controls of the script export dialog that its caller reads.
struct TScriptExportParts {
    // Held here so that ExportWithScript can still read ValuesJson() after exec() returns. The raw
    // pointers below are children of the dialog and are valid only while it lives.
    std::unique_ptr<TScriptParamsEditor> Editor;
    QSpinBox* Scale = nullptr;
    QComboBox* Variants = nullptr;
    // The combo's texts in order, which VariantFromChoice needs to turn currentIndex() back into a
    // variant selection.
    std::vector<std::string> VariantItems;
    QCheckBox* Update = nullptr;
};

// Builds the dialog from top to bottom through the builder, whose vertical position moves on with
// each control and Gap. The caller owns the returned dialog and must keep it alive while it reads
// AParts.
std::unique_ptr<QDialog> CreateScriptExportDialog(QWidget* AOwner, const IThemePtr& ATheme,
                                                  const TSpriteDocument& ADocument, const TScriptInfo& AInfo,
                                                  const std::string& AValuesJson, TScriptExportParts& AParts)
{
    auto form = std::make_unique<QDialog>(AOwner);
    const int width = 520;
    TDialogBuilder builder(form.get(), ATheme, Translate("Esporta con uno script") + " \u00B7 " + AInfo.Name, width, 200);
    // The description label is placed by hand at the builder's current Y with a height of 40, so
    // Gap(48) moves past it and leaves 8 pixels below.
    if (!AInfo.Description.empty()) {
        QLabel* description = builder.AddLabel(AInfo.Description, true);
        description->setGeometry(16, static_cast<int>(builder.Y()), width - 32, 40);
        description->setWordWrap(true);
        builder.Gap(48);
    }
    AParts.Editor = std::make_unique<TScriptParamsEditor>(form.get(), builder, AInfo, &ADocument, AValuesJson);
    builder.Gap(4);
    AParts.Scale = builder.AddSpin(Translate("Scala"), 1, 16, 1);
    int32_t index = 0;
    // VariantChoices sets index to the item that starts selected.
    AParts.VariantItems = VariantChoices(ADocument, TExportVariants::Base, {}, index);
    AParts.Variants = builder.AddCombo(Translate("Varianti di palette"), AParts.VariantItems, index);
    // With no palette variants the combo is still filled but disabled.
    AParts.Variants->setEnabled(ADocument.Palette().VariantCount() > 0);
    // Starts unchecked; when checked, the target is kept among the document's targets after a
    // successful export.
    AParts.Update = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(4);
    builder.Finish("Esporta");
    return form;
}

} // namespace

// The command names must match the ones the host's actions use. "ActReloadScripts" is also looked
// up through CommandActions to disable and re-enable its actions.
void TEffectsPart::AddScriptMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActScriptEditor", [this] { ActScriptEditor(); });
    ACommands.emplace("ActManageScripts", [this] { ActManageScripts(); });
    ACommands.emplace("ActOpenScriptsFolder", [this] { ActOpenScriptsFolder(); });
    ACommands.emplace("ActReloadScripts", [this] { ActReloadScripts(); });
    ACommands.emplace("ActExportWithScript", [this] { ActExportWithScript(); });
}

void TEffectsPart::ReadScripts()
{
    // Without a script file nothing runs to read the folders: the library is read at once.
    bool any = false;
    // Stops at the first .lua file in either folder. A folder that is empty or cannot be listed
    // leaves any unchanged.
    for (const std::string& folder : {ScriptLibrary().BuiltinFolder(), ScriptLibrary().PersonalFolder()}) {
        std::error_code error;
        if (!folder.empty())
            for (auto it = std::filesystem::directory_iterator(folder, error);
                 !error && it != std::filesystem::directory_iterator() && !any; it.increment(error))
                any = HasExtension(it->path().filename().string(), ".lua");
    }
    // No read is started here, so FReadsPending stays as it was and no ScriptsRead comes from this
    // call.
    if (!any) {
        SyncScriptEffects(ScriptLibrary());
        return;
    }
    StartScriptRead();
}

// Each call adds one to FReadsPending, and each completion taken in by ScriptsRead takes one off.
// Commands queued in WithScriptsRead wait until the count is back to zero. Example: two reloads in
// a row give 2; after the first read ends the count is 1 and the queue still waits.
void TEffectsPart::StartScriptRead()
{
    ++FReadsPending;
    // The weak pointer lets the queued call see whether the part still exists when it finally runs
    // on the window's thread. If the part is gone, ScriptsRead is not called.
    const std::weak_ptr<int> alive = FAlive;
    QObject* window = FHost.DialogOwner();
    // The callback runs on the reading thread. invokeMethod with QueuedConnection posts the lambda
    // to the window's thread, so ScriptsRead always runs there.
    ScriptLibrary().RefreshInBackground([this, alive, window] {
        // The part waits for this thread before it goes, and the window outlives the part.
        QMetaObject::invokeMethod(
            window, [this, alive] {
                if (alive.lock()) ScriptsRead();
            },
            Qt::QueuedConnection);
    });
}

// The fast path runs AThen at once only when the library is up to date, no read is pending and
// nothing is queued. Otherwise the command joins the queue behind earlier ones, so commands run in
// the order they were given.
void TEffectsPart::WithScriptsRead(std::function<void(bool AGoOn)> AThen)
{
    const bool read = !ScriptLibrary().UpToDate();
    if (!read && FReadsPending == 0 && FWaitingCommands.empty()) {
        AThen(true);
        return;
    }
    // Held from the click: the document is neither closed nor replaced while the command waits.
    FWaitingCommands.push_back({HoldActive(), std::move(AThen)});
    // When the library is current but other reads or commands are still outstanding, the queue is
    // tried now. RunWaitingCommands does nothing while FReadsPending is above zero.
    if (!read) {
        RunWaitingCommands();
        return;
    }
    // The status line tells the user about the read while the command waits for it.
    FHost.SetStatusMessage(Translate("Lettura degli script…"));
    StartScriptRead();
}

// Called from ScriptsRead, from WithScriptsRead and from its own retry timer.
void TEffectsPart::RunWaitingCommands()
{
    // A command that runs lets the window's events in; those that wait behind it go on after it.
    if (FRunningWaiting) return;
    // The queue is emptied only when no read is pending.
    while (!FWaitingCommands.empty() && FReadsPending == 0) {
        // While a run, a modal dialog or a popup is open, the queue is retried later. A
        // single-shot 50 ms timer is created once, parented to the window, and restarted on each
        // attempt.
        if (FScriptRunning || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            if (!FWaitingRetry) {
                FWaitingRetry = new QTimer(FHost.DialogOwner());
                FWaitingRetry->setSingleShot(true);
                FWaitingRetry->setInterval(50);
                const std::weak_ptr<int> alive = FAlive;
                // The timer is the connection's context, and the alive check stops the retry once
                // the part is gone.
                QObject::connect(FWaitingRetry, &QTimer::timeout, FWaitingRetry, [this, alive] {
                    if (alive.lock()) RunWaitingCommands();
                });
            }
            FWaitingRetry->start();
            return;
        }
        // The entry is taken off the queue before it runs, so a re-entrant call never sees it
        // again.
        TWaitingCommand command = std::move(FWaitingCommands.front());
        FWaitingCommands.pop_front();
        // The document the command was given for, shown again; its hold goes once it has run.
        TDocumentSession* session = HeldSession(command.Hold);
        if (session) FHost.SwitchToSession(session);
        // The command goes on only when its document's session still exists, or when its hold has
        // identity 0; otherwise it gets Then(false) and no tab switch is made.
        const bool goOn = session || command.Hold.Identity() == 0;
        FRunningWaiting = true;
        // FRunningWaiting is cleared before the exception goes on, so later calls are not refused
        // forever. The command's hold is released as the stack unwinds.
        try {
            command.Then(goOn);
        } catch (...) {
            FRunningWaiting = false;
            throw;
        }
        FRunningWaiting = false;
    }
}

// The queue is swapped out first, so a Then(false) that queues a new command does not touch the
// deque being walked. Each dropped command is told exactly once, in queue order, and its hold goes
// with dropped.
void TEffectsPart::DropWaitingCommands()
{
    std::deque<TWaitingCommand> dropped;
    dropped.swap(FWaitingCommands);
    for (TWaitingCommand& command : dropped) command.Then(false);
}

// While a run goes on, this call polls every 100 ms and does not take one off FReadsPending yet,
// so waiting commands also stay queued until the run ends.
void TEffectsPart::ScriptsRead()
{
    // A run's own menu item stays until the run has ended.
    if (FScriptRunning) {
        const std::weak_ptr<int> alive = FAlive;
        QTimer::singleShot(100, FHost.DialogOwner(), [this, alive] {
            if (alive.lock()) ScriptsRead();
        });
        return;
    }
    // The guard keeps the count from going below zero.
    if (FReadsPending > 0) --FReadsPending;
    RebuildScriptMenu();
    // The first read taken in after a reload request re-enables every action of that command and
    // shows the script counts.
    if (FReloadWaiting) {
        FReloadWaiting = false;
        for (QAction* action : FHost.CommandActions("ActReloadScripts")) action->setEnabled(true);
        ReportScriptCount();
    }
    // Each folder error of the read is put in the status line in turn.
    for (const std::string& error : ScriptLibrary().FolderErrors()) FHost.SetStatusMessage(error);
    RunWaitingCommands();
}

// Script effects are rebuilt even when the Script menu does not exist yet.
void TEffectsPart::RebuildScriptMenu()
{
    RebuildScriptEffects();
    if (!FScriptMenu) return;
    // The items go later: the item that started this may still be reporting its trigger.
    const QList<QAction*> items = FScriptMenu->actions();
    // Walks backwards from the end down to FScriptFixedCount, so the fixed items at the front
    // stay. Items not tracked in FScriptActions, such as the placeholder for no commands, are
    // deleted here; tracked ones are deleted just below, after they are unregistered.
    for (int i = static_cast<int>(items.size()) - 1; i >= FScriptFixedCount; --i) {
        QAction* item = items[i];
        FScriptMenu->removeAction(item);
        if (std::find(FScriptActions.begin(), FScriptActions.end(), item) == FScriptActions.end()) item->deleteLater();
    }
    // Unregistered before deletion so the host no longer refers to actions that are about to go.
    FHost.UnregisterDynamicActions(FScriptActions);
    for (QAction* action : FScriptActions) action->deleteLater();
    FScriptActions.clear();
    FScriptIds.clear();
    // The items come once the library has been read (ScriptsRead).
    if (ScriptLibrary().Refreshing()) return;
    for (const TScriptInfoPtr& info : ScriptLibrary().OfKind(TScriptKind::Command)) {
        // The action captures its position and looks the id up when triggered, with a bounds
        // check. The id is then copied into the waiting callback, so a rebuild during the wait
        // cannot change which script runs. Example: the third command script gets tag 2.
        const int32_t tag = static_cast<int32_t>(FScriptIds.size());
        FScriptIds.push_back(info->Id);
        QAction* action = NewEffectAction(info->Name, [this, tag] {
            if (tag >= 0 && tag < static_cast<int32_t>(FScriptIds.size()))
                WithScriptsRead([this, id = FScriptIds[static_cast<size_t>(tag)]](bool AGoOn) {
                    if (AGoOn) RunScript(id, nullptr);
                });
        });
        action->setToolTip(QString::fromStdString(info->Description));
        action->setStatusTip(QString::fromStdString(info->Description));
        action->setData(tag);
        FScriptMenu->addAction(action);
        FScriptActions.push_back(action);
        RegisterEffectAction("Script/script:" + info->Id, "Script › " + info->Name, action);
    }
    // The disabled placeholder is not tracked in FScriptActions, so the next rebuild removes it
    // through the loop over the menu's items.
    if (FScriptActions.empty()) {
        QAction* none = FScriptMenu->addAction(QString::fromStdString(Translate("Nessun comando da script")));
        none->setEnabled(false);
    }
}

// The blocker is created on the first show and then reused. Hiding it before it exists does
// nothing. Each show takes the window's current rectangle and raises the blocker above the other
// children.
void TEffectsPart::ShowScriptBlocker(bool AVisible)
{
    QWidget* window = FHost.DialogOwner();
    if (AVisible && !FScriptBlocker) FScriptBlocker = new TScriptBlocker(window);
    if (!FScriptBlocker) return;
    if (AVisible) {
        FScriptBlocker->setGeometry(window->rect());
        FScriptBlocker->show();
        FScriptBlocker->raise();
    } else {
        FScriptBlocker->hide();
    }
}

// Used as the progress callback of every run. It opens the running window once, after the delay,
// with a stop button wired to ScriptStopRequest.
void TEffectsPart::ScriptProgress(bool& AStop)
{
    if (!FRunningForm && TickCountMs() - FScriptStart >= kRunningWindowDelayMs) {
        FRunningForm = CreateScriptRunningWindow(FHost.DialogOwner(), FHost.Theme(), FScriptName, [this] { ScriptStopRequest(); });
        FRunningForm->show();
    }
    // Keeps the blocker covering the window if the window is resized during the run.
    if (const QRect area = FHost.DialogOwner()->rect(); FScriptBlocker && FScriptBlocker->geometry() != area)
        FScriptBlocker->setGeometry(area);
    // The window keeps painting and its timers keep running from the first report on; input
    // waits for the running window, whose "Interrompi" then works while the blocker takes the
    // mouse and the key handling ignores keys.
    QCoreApplication::processEvents(FRunningForm ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Read after processEvents, so a stop clicked while events were being handled is seen in this
    // same report.
    AStop = FScriptStop;
}

// The flag is picked up by the next ScriptProgress.
void TEffectsPart::ScriptStopRequest()
{
    FScriptStop = true;
    // The running window says so until the script has heard it.
    if (!FRunningForm) return;
    // The label and button are found by the object names the running window gives them; if either
    // is missing, it is left as it is. The disabled button cannot send a second request.
    if (auto* label = FRunningForm->findChild<QLabel*>("running"))
        label->setText(QString::fromStdString(TranslateFmt("Interruzione di «%s»…", FScriptName)));
    if (auto* stop = FRunningForm->findChild<QPushButton*>("stop")) stop->setEnabled(false);
}

// While a run goes on this always returns false. If a stop is already on its way, the call refuses
// quietly. If the user confirms, the close comes from EndScriptRun once the run has stopped. If
// the user cancels, the run goes on.
bool TEffectsPart::CloseRequested()
{
    if (!FScriptRunning) {
        // A command still waiting for a read does not start as the window goes.
        DropWaitingCommands();
        return true;
    }
    if (FScriptStop) return false;
    if (ShowConfirm(FHost.DialogOwner(), FHost.Theme(), Translate("Script in esecuzione"),
                    TranslateFmt("«%s» è in esecuzione. Interromperlo e chiudere?", FScriptName), TrNoop("Interrompi"),
                    TrNoop("Annulla"))) {
        FScriptStop = true;
        FCloseAfterScript = true;
    }
    return false;
}

// Only reports whether a run is going on; it neither queues nor waits.
bool TEffectsPart::ScriptRunRefused(TScriptRunReport* AReport)
{
    if (!FScriptRunning) return false;
    const std::string text = TranslateFmt("«%s» è in esecuzione, quindi questo script non è partito", FScriptName);
    if (AReport) AReport->Error = text;
    else FHost.ShowError(text);
    return true;
}

// Must be paired with EndScriptRun on every path. Callers catch everything around the run so that
// the blocker and running state never stay behind after an exception. It clears the stop flag and
// records the start time for the running-window delay.
void TEffectsPart::BeginScriptRun(const std::string& AName)
{
    FScriptName = AName;
    FScriptStop = false;
    FScriptStart = TickCountMs();
    FScriptRunning = true;
    ShowScriptBlocker(true);
}

// The blocker is hidden but kept. The running window is deleted on the next event-loop pass.
void TEffectsPart::EndScriptRun()
{
    FScriptRunning = false;
    ShowScriptBlocker(false);
    if (FRunningForm) {
        FRunningForm->hide();
        FRunningForm->deleteLater();
        FRunningForm = nullptr;
    }
    if (FCloseAfterScript) {
        FCloseAfterScript = false;
        QWidget* window = FHost.DialogOwner();
        // Posted with a zero delay, so the close happens after the current call chain returns.
        // CloseRequested then sees no run going on and lets the window close.
        QTimer::singleShot(0, window, [window] { window->close(); });
    }
}

// Returns without a word when a run is refused or the host has no document, history or context.
// The report lambda fills AReport, with the script and line when it has them, or shows an error
// when there is no report.
void TEffectsPart::RunScript(const std::string& AId, TScriptRunReport* AReport)
{
    if (ScriptRunRefused(AReport) || !FHost.Document() || !FHost.History() || !FHost.Context()) return;
    const auto report = [this, AReport](const std::string& AText, const std::string& AScript = {}, int32_t ALine = 0) {
        if (AReport) {
            AReport->Error = AText;
            AReport->ErrorScript = AScript;
            AReport->ErrorLine = ALine;
        } else {
            FHost.ShowError(AText);
        }
    };
    FHost.PrepareCommand();
    // The folders have just been read off the window's thread (WithScriptsRead, for the menu's
    // items and the editor's run alike): the lookup reads nothing.
    const TScriptInfoPtr info = ScriptLibrary().Find(AId);
    if (!info) {
        report(TranslateFmt("Script non trovato: %s", AId));
        // The menu is rebuilt so an item for a script that no longer exists goes away.
        RebuildScriptMenu();
        return;
    }
    // A script that failed to load is reported with its file name and the line of its error.
    if (!info->Error.empty()) {
        report(info->Name + ": " + info->Error, std::filesystem::path(info->FileName).filename().string(),
               info->ErrorLine);
        return;
    }
    if (!info->AllowsDocument(ScriptDocumentKind(*FHost.Document()))) {
        report(TranslateFmt("«%s» non vale per questo documento", info->Name));
        return;
    }
    // The run lets the window's events in: nothing may close or replace its document meanwhile.
    const TDocumentHold hold = HoldActive();
    TDocumentSession& session = *HeldSession(hold);
    std::string params;
    // Parameters remembered for this id are used when present; otherwise the run starts with an
    // empty string.
    if (const auto found = FHost.Preferences().ScriptParams().find(info->Id); found != FHost.Preferences().ScriptParams().end())
        params = found->second;
    // The parameter dialog appears only when the script declares parameters and the app is not in
    // capture mode. Accepted values are stored under the script's id before the run. In capture
    // mode the stored values are used without asking.
    if (!info->Params.empty() && !FHost.StartOptions().CaptureMode) {
        if (!EditScriptParams(FHost.DialogOwner(), FHost.Theme(), *info, &session.Document(), params)) {
            // The editor must not take a cancelled run for one that went well.
            if (AReport) AReport->Error = Translate("Parametri annullati: lo script non è partito");
            return;
        }
        FHost.Preferences().ScriptParams()[info->Id] = params;
    }
    // The layer, frame and both colour indices are taken before the run starts.
    const TScriptDocContext context{true, FHost.Context()->LayerIndex(), FHost.Context()->FrameIndex(), FHost.Context()->PrimaryIndex(),
                                    FHost.Context()->SecondaryIndex()};
    const std::string name = info->Name;
    BeginScriptRun(name);
    TScriptRunResult result;
    std::exception_ptr failure;
    // The exception is held so that EndScriptRun always runs first, and the blocker is gone before
    // any error dialog opens.
    try {
        result = RunScriptCommand(session.Document(), session.History(), *info, params, context,
                                  [this](TLuaRuntime&, bool& AStop) { ScriptProgress(AStop); }, 0);
    } catch (...) {
        failure = std::current_exception();
    }
    EndScriptRun();
    // Layer controls are refreshed after both success and failure.
    FHost.UpdateLayerControls();
    if (!failure) {
        // Whether the document changed decides the status text. An editor run gets the script's
        // output followed by the status; a menu run shows the output only when there is some.
        const std::string status = result.Changed ? TranslateFmt("Script «%s» eseguito", name)
                                                  : TranslateFmt("Script «%s»: nessuna modifica", name);
        FHost.SetStatusMessage(status);
        if (AReport) {
            AReport->Lines.insert(AReport->Lines.end(), result.Output.begin(), result.Output.end());
            AReport->Lines.push_back(status);
        } else {
            ShowScriptMessages(name, status, result.Output);
        }
        return;
    }
    // Rethrown only to sort it by type. An interruption is not an error: it sets the status and
    // marks the report. Lua errors give the editor their script and line. Any other std::exception
    // is prefixed with the script's name. Exceptions of other types leave RunScript.
    try {
        std::rethrow_exception(failure);
    } catch (const ELuaScriptError& E) {
        if (E.Kind() == TLuaErrorKind::Interrupted) {
            const std::string status = TranslateFmt("Script «%s» interrotto: il documento non è cambiato", name);
            FHost.SetStatusMessage(status);
            if (AReport) {
                AReport->Lines.push_back(status);
                AReport->Interrupted = true;
            }
        } else if (AReport) {
            report(E.what(), E.Script(), E.Line());
        } else {
            FHost.ShowError(TranslateFmt("Lo script «%s» si è fermato con un errore; il documento non è cambiato.", name) +
                      "\n\n" + E.what());
        }
    } catch (const std::exception& E) {
        report(name + ": " + E.what());
    }
}

void TEffectsPart::ShowScriptMessages(const std::string& AName, const std::string& AStatus,
                                      const std::vector<std::string>& ALines)
{
    // Nothing is shown when the script printed nothing. In capture mode only the first line
    // appears, beside the status.
    if (ALines.empty()) return;
    if (FHost.StartOptions().CaptureMode)
        FHost.SetStatusMessage(AStatus + "  \u00B7  " + ALines.front());
    else
        ShowImportReport(FHost.DialogOwner(), FHost.Theme(), AName, Translate("Messaggi dello script:"), ALines, false, "OK");
}

void TEffectsPart::ActScriptEditor() { ShowScriptEditor({}); }

// The editor is created once and reused, and its three callbacks are wired only then. A library
// change with a continuation is queued through WithScriptsRead; without one, it only starts a
// read.
void TEffectsPart::ShowScriptEditor(const std::string& AFileName)
{
    if (!FScriptEditor) {
        FScriptEditor = TFormScriptEditor::CreateEditor(FHost.DialogOwner(), FHost.Theme());
        FScriptEditor->SetOnRun([this](TFormScriptEditor&, const TScriptInfo& AInfo, TScriptRunReport& AReport) {
            ScriptEditorRun(AInfo, AReport);
        });
        // A save has the folders read again; a run goes on once that read has been taken in,
        // on the document it was asked for.
        FScriptEditor->SetOnLibraryChanged([this](std::function<void(bool)> AThen) {
            if (AThen) WithScriptsRead(std::move(AThen));
            else StartScriptRead();
        });
        FScriptEditor->SetOpenFiles([this] { return OpenTabFiles(FHost.Sessions()); });
    }
    FScriptEditor->show();
    // The file is opened only when it differs from the editor's current one, so showing the editor
    // again does not reload it.
    if (!AFileName.empty() && AFileName != FScriptEditor->FileName()) FScriptEditor->OpenFile(AFileName);
    FScriptEditor->raise();
    FScriptEditor->activateWindow();
    FScriptEditor->Editor()->setFocus();
}

// Sorts the run by kind. A command goes to RunScript, which does its own refusal check. An effect
// renders frame 0 once as a trial and then opens its dialog. An exporter writes the active
// document into a fresh test folder.
void TEffectsPart::ScriptEditorRun(const TScriptInfo& AInfo, TScriptRunReport& AReport)
{
    if (AInfo.Kind == TScriptKind::Command) {
        RunScript(AInfo.Id, &AReport);
        return;
    }
    if (ScriptRunRefused(&AReport) || !FHost.Document() || !FHost.Context()) return;
    try {
        if (AInfo.Kind == TScriptKind::Effect) {
            // Script effects are registered under "script:" followed by the script's id.
            const TEffect* effect = FindEffect("script:" + AInfo.Id);
            if (!effect) {
                AReport.Error = TranslateFmt("Script non trovato: %s", AInfo.Id);
                return;
            }
            FHost.PrepareCommand();
            // Recorded before the trial, so the effect dialog opens only if the same document is
            // still active afterwards.
            const uint64_t identity = ActiveIdentity();
            const auto& remembered = FHost.Preferences().EffectParams();
            const auto stored = remembered.find(effect->Id());
            const int32_t layer = FHost.Context()->LayerIndex(), frame = FHost.Context()->FrameIndex();
            const TEffectSettings settings =
                InitialEffectSettings(*effect, *FHost.Document(), frame, stored != remembered.end(),
                                      stored != remembered.end() ? stored->second : std::string());
            // A settings problem is reported as the error, and nothing renders.
            const std::string reason = ValidateEffect(*FHost.Document(), *effect, settings, layer, frame);
            if (!reason.empty()) {
                AReport.Error = reason;
                return;
            }
            {
                // The input is built against a palette clone owned by this block. The output is
                // dropped at the block's end, so the trial writes nothing into the document.
                const std::unique_ptr<TPalette> palette = FHost.Document()->Palette().Clone();
                const std::unique_ptr<TEffectInput> input =
                    BuildEffectInput(*FHost.Document(), *effect, settings, layer, frame, *palette);
                TEffectOutput output(input->Width(), input->Height());
                const TDocumentHold hold = HoldActive();
                BeginScriptRun(AInfo.Name);
                try {
                    // When the effect needs a shape and the input has none, nothing is rendered,
                    // and the trial line below is still added.
                    if (input->HasShape() || !effect->NeedsShape()) effect->Render(*input, 0, output);
                } catch (...) {
                    EndScriptRun();
                    throw;
                }
                EndScriptRun();
            }
            AReport.Lines.push_back(Translate("Frame 0 provato senza errori: si apre la finestra dell'effetto."));
            if (!FHost.StartOptions().CaptureMode && StillActive(identity)) ApplyEffect(*effect);
            return;
        }
        // An exporter writes the active document into a fresh test folder.
        const std::string folder = FreshScriptTestFolder();
        TExportTarget target = TExportTarget::Default(TExportKind::Script);
        target.Script = AInfo.Id;
        target.Scale = 1;
        // Without a declared extension the file is named test.png; with ".json" it would be
        // test.json inside the fresh folder.
        const std::string extension = AInfo.Extension.empty() ? std::string(".png") : AInfo.Extension;
        target.Path = (std::filesystem::path(folder) / ("test" + extension)).string();
        std::vector<std::string> lines;
        {
            const TDocumentHold hold = HoldActive();
            BeginScriptRun(AInfo.Name);
            // The scope carries the progress callback for the export and lasts until the run's
            // block ends.
            const TScriptExportScope scope(
                TScriptRunControl{[this](TLuaRuntime&, bool& AStop) { ScriptProgress(AStop); }, nullptr, 0});
            try {
                lines = RunScriptExport(*FHost.Document(), target, target.Path);
            } catch (...) {
                EndScriptRun();
                throw;
            }
            EndScriptRun();
        }
        // The report lists the script's own lines, then the folder, then each written file as a
        // sorted relative path indented by two spaces.
        AReport.Lines.insert(AReport.Lines.end(), lines.begin(), lines.end());
        AReport.Lines.push_back(TranslateFmt("File scritti in %s:", folder));
        for (const std::string& file : FilesBelow(folder)) AReport.Lines.push_back("  " + file);
        if (!FHost.StartOptions().CaptureMode) OpenFolder(folder);
    } catch (const EScriptLocatedError& E) {
        AReport.Error = E.what();
        AReport.ErrorScript = E.Script();
        AReport.ErrorLine = E.Line();
    } catch (const ELuaScriptError& E) {
        AReport.Error = E.what();
        AReport.ErrorScript = E.Script();
        AReport.ErrorLine = E.Line();
    } catch (const std::exception& E) {
        AReport.Error = E.what();
    }
}

// The read starts before the modal window opens. Afterwards, a read still going on, such as one
// its reload started, gets one more StartScriptRead so that ScriptsRead takes it in; otherwise the
// menu is rebuilt at once.
void TEffectsPart::ActManageScripts()
{
    // The window lists what has been read and fills again once this read ends.
    StartScriptRead();
    std::string editFile;
    {
        std::unique_ptr<TFormScripts> form(TFormScripts::CreateDialog(FHost.DialogOwner(), FHost.Theme()));
        form->exec();
        editFile = form->EditFile();
    }
    // A read its "Ricarica" started and that goes on is taken in by the menus once it ends.
    if (ScriptLibrary().Refreshing()) StartScriptRead();
    else RebuildScriptMenu();
    if (!editFile.empty()) ShowScriptEditor(editFile);
}

void TEffectsPart::ActOpenScriptsFolder()
{
    const std::string folder = PersonalScriptsFolder();
    // An empty folder path and a failed open give the same error.
    if (folder.empty() || !OpenFolder(ResolvePackagedPath(folder)))
        FHost.ShowError(Translate("Impossibile aprire la cartella degli script"));
}

// The disabled command stays disabled until ScriptsRead takes in the next completed read.
void TEffectsPart::ActReloadScripts()
{
    // The folders are read off the window's thread (a read going on goes over them once more),
    // and the command, disabled meanwhile, answers when it ends (ScriptsRead).
    FReloadWaiting = true;
    for (QAction* action : FHost.CommandActions("ActReloadScripts")) action->setEnabled(false);
    FHost.SetStatusMessage(Translate("Lettura degli script…"));
    StartScriptRead();
}

// Counts each kind separately with its own plural form. Example: 1 command, 3 effects and 2
// exporters give "Script: 1 comando, 3 effetti, 2 export".
void TEffectsPart::ReportScriptCount()
{
    const auto count = [](TScriptKind AKind) { return static_cast<int64_t>(ScriptLibrary().OfKind(AKind).size()); };
    FHost.SetStatusMessage(TranslateFmt("Script: %s, %s, %s",
                                        TranslatePlural("%d comando", "%d comandi", count(TScriptKind::Command)),
                                        TranslatePlural("%d effetto", "%d effetti", count(TScriptKind::Effect)),
                                        TranslatePlural("%d export", "%d export", count(TScriptKind::Exporter))));
}

void TEffectsPart::ActExportWithScript()
{
    // The library must match the files on disk before the exporters are listed.
    WithScriptsRead([this](bool AGoOn) {
        if (AGoOn) ExportWithScript();
    });
}

// After each modal step the active document's identity is checked again, and the export is
// abandoned if another document has become active.
void TEffectsPart::ExportWithScript()
{
    if (ScriptRunRefused(nullptr) || !FHost.Document() || !FHost.History() || !FHost.Context()) return;
    FHost.PrepareCommand();
    const uint64_t identity = ActiveIdentity();
    // Held from the first question to the target kept: the run lets the window's events in.
    const TDocumentHold hold = HoldActive();
    TDocumentSession& session = *HeldSession(hold);
    std::vector<TScriptInfoPtr> candidates;
    for (const TScriptInfoPtr& info : ScriptLibrary().OfKind(TScriptKind::Exporter))
        if (info->AllowsDocument(ScriptDocumentKind(*FHost.Document()))) candidates.push_back(info);
    // Only exporters that accept this document's kind are offered. With a single candidate no
    // choice dialog appears; a negative choice means it was cancelled.
    if (candidates.empty()) {
        FHost.ShowError(Translate("Nessuno script di export vale per questo documento."));
        return;
    }
    TScriptInfoPtr info = candidates.front();
    if (candidates.size() > 1) {
        std::vector<std::string> names;
        for (const TScriptInfoPtr& candidate : candidates) names.push_back(candidate->Name);
        const int chosen = ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Esporta con uno script"), Translate("Script di export:"),
                                      names, 0, TrNoop("Avanti"));
        if (chosen < 0 || !StillActive(identity)) return;
        info = candidates[static_cast<size_t>(chosen)];
    }
    TExportTarget target = TExportTarget::Default(TExportKind::Script);
    target.Script = info->Id;
    bool remember = false;
    {
        TScriptExportParts parts;
        const std::unique_ptr<QDialog> form =
            CreateScriptExportDialog(FHost.DialogOwner(), FHost.Theme(), *FHost.Document(), *info, target.ScriptParams, parts);
        if (form->exec() != QDialog::Accepted || !StillActive(identity)) return;
        // Read after exec() while the dialog and its parts are still in scope; both go at the
        // block's end.
        target.ScriptParams = parts.Editor->ValuesJson();
        target.Scale = parts.Scale->value();
        VariantFromChoice(*FHost.Document(), parts.VariantItems, parts.Variants->currentIndex(), target.Variants,
                          target.VariantName);
        remember = parts.Update->isChecked();
    }
    // substr(1) drops the leading dot for the file dialog's default suffix; for example, ".csv"
    // becomes "csv".
    const std::string extension = info->Extension;
    const std::string filter = info->Name + " (*" + extension + ")|*" + extension;
    // An unsaved document proposes no name. The proposal then goes through DistinctExportPath
    // before the file dialog shows it.
    const std::string proposed =
        FHost.FileName().empty() ? std::string() : WithScriptExtension(FHost.FileName(), *info);
    const std::string chosen = ChooseExportFile(FHost.DialogOwner(), filter, extension.substr(1), FHost.DefaultDialogFolder(),
                                                DistinctExportPath(session.Document(), target, proposed));
    if (chosen.empty() || !StillActive(identity)) return;
    // The chosen path is given the script's extension.
    target.Path = WithScriptExtension(chosen, *info);
    // The output it would be once kept as a target, so that its files stay its own then.
    target.Output = OneOffOutput(session.Document().ExportTargets(), target);
    // The question about existing files comes before the script runs.
    TExportWriteRules rules = FHost.Exports().WriteRules();
    rules.KeepsTarget = remember;
    if (!FHost.Exports().ConfirmExport(hold, target, rules)) return;
    TExportOutcome outcome;
    // Declared before the run and read after it; its lines are what ShowScriptMessages shows at
    // the end.
    const TScriptPrintedLines printed;
    {
        BeginScriptRun(info->Name);
        const TScriptExportScope scope(
            TScriptRunControl{[this](TLuaRuntime&, bool& AStop) { ScriptProgress(AStop); }, nullptr, 0});
        try {
            outcome = FHost.Exports().RunExport(hold, target, rules);
        } catch (...) {
            EndScriptRun();
            throw;
        }
        EndScriptRun();
    }
    // On error the message is shown and the target is not remembered.
    if (!outcome.Error.empty()) {
        FHost.ShowError(Translate("Impossibile esportare con lo script: ") + outcome.Error);
        return;
    }
    const std::string status = Translate("Esportato in ") + target.Path;
    FHost.SetStatusMessage(status);
    // Kept among the exported document's targets, so that every save runs it again.
    if (remember) FHost.Exports().RememberExportTarget(target, &session);
    ShowScriptMessages(info->Name, status, printed.Lines());
}

} // namespace qm
