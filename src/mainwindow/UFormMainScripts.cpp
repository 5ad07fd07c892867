// Script commands and script runs: the Script menu with one item per command script, running a
// command script on the active document behind an input blocker with a window that can stop it,
// the scripts window, the script editor and what its run requests do for each kind of script.

#include "mainwindow/UFormMain.h"

#include "effects/UEffectOps.h"
#include "effects/UEffectTypes.h"
#include "model/UExportTargets.h"
#include "model/UPalette.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptCommand.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/UScriptWindows.h"
#include "scripting/ui/UCodeEditor.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "scripting/ui/UFormScripts.h"
#include "scripting/ui/UScriptParamsEditor.h"
#include "export/UExportRunner.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"
#include "tools/UFrameDataOps.h"
#include "shell/UAppInfo.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormImportReport.h"
#include "shell/ui/UShellOpen.h"
#include "tools/UToolContext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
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

// RunScript runs a command script inside the call itself. ScriptProgress, the callback for its
// progress reports, keeps the window painting and hands FScriptStop back to the runtime. The
// shared flags FScriptRunning, FScriptStop, FScriptName, FScriptStart and FCloseAfterScript tie
// RunScript, the exporter test in ScriptEditorRun, ScriptCloseQuery and the editor's library
// callback together. RebuildScriptMenu makes one action per command script, found by tag in
// FScriptIds. ActExportWithScript builds an export target from a dialog, runs it once, and can
// keep it among the document's targets. This constant is the running time, in milliseconds, before
// the window with the stop button appears.
constexpr uint64_t kRunningWindowDelayMs = 1000;

// An invisible layer over the whole window that takes the mouse while a script runs.
class TScriptBlocker : public QWidget {
public:
    explicit TScriptBlocker(QWidget* AParent) : QWidget(AParent)
    {
        setObjectName("ScriptBlocker");
        // The wait cursor covers the whole window while the blocker is shown.
        setCursor(Qt::WaitCursor);
        // No background is painted, so the window underneath stays visible.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    bool event(QEvent* AEvent) override
    {
        // Only mouse, wheel and context menu events are swallowed; keyboard events fall through to
        // the base class.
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
    // The static keeps the last test's folder across calls, so only the most recent test folder
    // exists at a time.
    static std::string previous;
    std::error_code error;
    if (!previous.empty()) std::filesystem::remove_all(previous, error);
    previous.clear();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with owner-only
    // permissions.
    std::string pattern = (std::filesystem::temp_directory_path(error) / "Quillmere-script-test-XXXXXX").string();
    // On failure, previous stays empty and the system error text is thrown.
    if (!::mkdtemp(pattern.data())) throw ESpriteError(std::strerror(errno));
    previous = pattern;
    return pattern;
}

std::vector<std::string> FilesBelow(const std::string& AFolder)
{
    std::vector<std::string> files;
    std::error_code error;
    // Iteration stops at the first error, and the files listed so far are returned.
    for (auto it = std::filesystem::recursive_directory_iterator(AFolder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error)) files.push_back(std::filesystem::relative(it->path(), AFolder, error).string());
    // Sorting gives the report a stable order whatever the directory order is.
    std::sort(files.begin(), files.end());
    return files;
}


// The controls of the script export dialog that its caller reads.
struct TScriptExportParts {
    // The editor is owned here, so its values must be read while the parts object is still in
    // scope.
    std::unique_ptr<TScriptParamsEditor> Editor;
    QSpinBox* Scale = nullptr;
    QComboBox* Variants = nullptr;
    // The item list is kept so that VariantFromChoice can map the combo index back to a variant
    // setting.
    std::vector<std::string> VariantItems;
    QCheckBox* Update = nullptr;
};

std::unique_ptr<QDialog> CreateScriptExportDialog(QWidget* AOwner, const IThemePtr& ATheme,
                                                  const TSpriteDocument& ADocument, const TScriptInfo& AInfo,
                                                  const std::string& AValuesJson, TScriptExportParts& AParts)
{
    auto form = std::make_unique<QDialog>(AOwner);
    const int width = 520;
    TDialogBuilder builder(form.get(), ATheme, Translate("Esporta con uno script") + " \u00B7 " + AInfo.Name, width, 200);
    if (!AInfo.Description.empty()) {
        QLabel* description = builder.AddLabel(AInfo.Description, true);
        // The description gets a 40-pixel box, and Gap(48) then leaves 8 pixels below it.
        description->setGeometry(16, static_cast<int>(builder.Y()), width - 32, 40);
        description->setWordWrap(true);
        builder.Gap(48);
    }
    AParts.Editor = std::make_unique<TScriptParamsEditor>(form.get(), builder, AInfo, &ADocument, AValuesJson);
    builder.Gap(4);
    AParts.Scale = builder.AddSpin(Translate("Scala"), 1, 16, 1);
    int32_t index = 0;
    // VariantChoices sets index to the entry that starts selected.
    AParts.VariantItems = VariantChoices(ADocument, TExportVariants::Base, {}, index);
    AParts.Variants = builder.AddCombo(Translate("Varianti di palette"), AParts.VariantItems, index);
    // With no palette variants the combo is disabled and keeps its initial choice.
    AParts.Variants->setEnabled(ADocument.Palette().VariantCount() > 0);
    AParts.Update = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(4);
    builder.Finish("Esporta");
    return form;
}

} // namespace

std::unordered_map<std::string, std::function<void()>> TFormMain::ScriptMenuCommands()
{
    return {
        {"ActScriptEditor", [this] { ActScriptEditor(); }},
        {"ActManageScripts", [this] { ActManageScripts(); }},
        {"ActOpenScriptsFolder", [this] { ActOpenScriptsFolder(); }},
        {"ActReloadScripts", [this] { ActReloadScripts(); }},
        {"ActExportWithScript", [this] { ActExportWithScript(); }},
    };
}

void TFormMain::RebuildScriptMenu()
{
    RebuildScriptEffects();
    if (!FScriptMenu) return;
    // The items go later: the item that started this may still be reporting its trigger.
    const QList<QAction*> items = FScriptMenu->actions();
    // Items are removed from the end down to FScriptFixedCount, so the fixed items stay. For
    // example, with 3 fixed items and 5 in all, indices 4 and 3 go.
    for (int i = static_cast<int>(items.size()) - 1; i >= FScriptFixedCount; --i) {
        QAction* item = items[i];
        FScriptMenu->removeAction(item);
        // Items that are not script actions, such as the "none" placeholder, are deleted here;
        // script actions are deleted below, after they are unregistered.
        if (std::find(FScriptActions.begin(), FScriptActions.end(), item) == FScriptActions.end()) item->deleteLater();
    }
    UnregisterDynamicActions(FScriptActions);
    for (QAction* action : FScriptActions) action->deleteLater();
    FScriptActions.clear();
    FScriptIds.clear();
    for (const TScriptInfoPtr& info : ScriptLibrary().OfKind(TScriptKind::Command)) {
        // The tag is the action's position in FScriptIds and is stored in the action's data.
        const int32_t tag = static_cast<int32_t>(FScriptIds.size());
        FScriptIds.push_back(info->Id);
        QAction* action = NewEffectAction(info->Name, [this, tag] {
            // After a rebuild, FScriptIds is renumbered; a tag outside its range does nothing.
            if (tag >= 0 && tag < static_cast<int32_t>(FScriptIds.size()))
                RunScript(FScriptIds[static_cast<size_t>(tag)], nullptr);
        });
        action->setToolTip(QString::fromStdString(info->Description));
        action->setStatusTip(QString::fromStdString(info->Description));
        action->setData(tag);
        FScriptMenu->addAction(action);
        FScriptActions.push_back(action);
        RegisterEffectAction("Script/script:" + info->Id, "Script › " + info->Name, action);
    }
    // With no command scripts, a disabled placeholder keeps the menu from being empty.
    if (FScriptActions.empty()) {
        QAction* none = FScriptMenu->addAction(QString::fromStdString(Translate("Nessun comando da script")));
        none->setEnabled(false);
    }
}

void TFormMain::ShowScriptBlocker(bool AVisible)
{
    // The blocker is created on first show only; hiding never creates one.
    if (AVisible && !FScriptBlocker) FScriptBlocker = new TScriptBlocker(this);
    if (!FScriptBlocker) return;
    if (AVisible) {
        // The blocker covers the window at show time; ScriptProgress resizes it if the window
        // changes size.
        FScriptBlocker->setGeometry(rect());
        FScriptBlocker->show();
        FScriptBlocker->raise();
    } else {
        FScriptBlocker->hide();
    }
}

void TFormMain::ScriptProgress(bool& AStop)
{
    // The window appears only at a report 1000 ms or more into the run; a script that ends after
    // 300 ms never shows it.
    if (!FRunningForm && TickCountMs() - FScriptStart >= kRunningWindowDelayMs) {
        FRunningForm = CreateScriptRunningWindow(this, FTheme, FScriptName, [this] { ScriptStopRequest(); });
        FRunningForm->show();
    }
    if (FScriptBlocker && FScriptBlocker->geometry() != rect()) FScriptBlocker->setGeometry(rect());
    // The window keeps painting and its timers keep running from the first report on; input
    // waits for the running window, whose "Interrompi" then works while the blocker takes the
    // mouse and the key handling ignores keys.
    QCoreApplication::processEvents(FRunningForm ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    AStop = FScriptStop;
}

bool TFormMain::ScriptCloseQuery(bool& ACanClose)
{
    // False means no run is active and the close goes on normally; true means the close is refused
    // here with ACanClose false.
    if (!FScriptRunning) return false;
    ACanClose = false;
    // A stop already requested refuses the close again without asking a second time.
    if (FScriptStop) return true;
    if (ShowConfirm(this, FTheme, Translate("Script in esecuzione"),
                    TranslateFmt("«%s» è in esecuzione. Interromperlo e chiudere?", FScriptName), TrNoop("Interrompi"),
                    TrNoop("Annulla"))) {
        FScriptStop = true;
        // The window is not closed now: RunScript queues close() once the run has ended.
        FCloseAfterScript = true;
    }
    return true;
}

void TFormMain::RunScript(const std::string& AId, TScriptRunReport* AReport)
{
    // Runs do not nest.
    if (FScriptRunning || !FDocument || !FHistory || !FContext) return;
    // With a report (the editor's run), errors go into it with script and line; without one they
    // go to an error box.
    const auto report = [this, AReport](const std::string& AText, const std::string& AScript = {}, int32_t ALine = 0) {
        if (AReport) {
            AReport->Error = AText;
            AReport->ErrorScript = AScript;
            AReport->ErrorLine = ALine;
        } else {
            ShowError(AText);
        }
    };
    CommitFloating();
    FContext->CancelEdit();
    // The library is reloaded before the lookup, so the script's current file on disk is what
    // runs; a missing id also rebuilds the menu.
    ScriptLibrary().Refresh();
    const TScriptInfoPtr info = ScriptLibrary().Find(AId);
    if (!info) {
        report(TranslateFmt("Script non trovato: %s", AId));
        RebuildScriptMenu();
        return;
    }
    if (!info->Error.empty()) {
        report(info->Name + ": " + info->Error, std::filesystem::path(info->FileName).filename().string(),
               info->ErrorLine);
        return;
    }
    if (!info->AllowsDocument(ScriptDocumentKind(*FDocument))) {
        report(TranslateFmt("«%s» non vale per questo documento", info->Name));
        return;
    }
    std::string params;
    if (const auto found = FPreferences->ScriptParams().find(info->Id); found != FPreferences->ScriptParams().end())
        params = found->second;
    // In capture mode the stored parameters are used without a dialog. Cancelling the dialog ends
    // the run with nothing changed; accepted values are remembered per script id.
    if (!info->Params.empty() && !FOptions.CaptureMode) {
        if (!EditScriptParams(this, FTheme, *info, FDocument, params)) return;
        FPreferences->ScriptParams()[info->Id] = params;
    }
    const TScriptDocContext context{true, FContext->LayerIndex(), FContext->FrameIndex(), FContext->PrimaryIndex(),
                                    FContext->SecondaryIndex()};
    const std::string name = info->Name;
    FScriptName = name;
    FScriptStop = false;
    // The start time is what ScriptProgress measures against kRunningWindowDelayMs.
    FScriptStart = TickCountMs();
    FScriptRunning = true;
    ShowScriptBlocker(true);
    TScriptRunResult result;
    std::exception_ptr failure;
    try {
        result = RunScriptCommand(*FDocument, *FHistory, *info, params, context,
                                  [this](TLuaRuntime&, bool& AStop) { ScriptProgress(AStop); }, 0);
    } catch (...) {
        // The exception is kept rather than handled here, so the cleanup below runs after both
        // success and failure.
        failure = std::current_exception();
    }
    FScriptRunning = false;
    ShowScriptBlocker(false);
    if (FRunningForm) {
        FRunningForm->hide();
        FRunningForm->deleteLater();
        FRunningForm = nullptr;
    }
    if (FCloseAfterScript) {
        FCloseAfterScript = false;
        // The queued close runs after this call returns, when FScriptRunning is false, so
        // ScriptCloseQuery lets it pass.
        QTimer::singleShot(0, this, [this] { close(); });
    }
    // The layer controls are updated whether the script succeeded or not.
    UpdateLayerControls();
    if (!failure) {
        const std::string status = result.Changed ? TranslateFmt("Script «%s» eseguito", name)
                                                  : TranslateFmt("Script «%s»: nessuna modifica", name);
        SetStatusMessage(status);
        if (AReport) {
            AReport->Lines.insert(AReport->Lines.end(), result.Output.begin(), result.Output.end());
            AReport->Lines.push_back(status);
        } else if (!result.Output.empty()) {
            // In capture mode only the first output line reaches the status bar, with no dialog.
            if (FOptions.CaptureMode)
                SetStatusMessage(status + "  \u00B7  " + result.Output.front());
            else
                ShowImportReport(this, FTheme, name, Translate("Messaggi dello script:"), result.Output, false, "OK");
        }
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ELuaScriptError& E) {
        // An interruption is reported as status, not as an error; with a report it becomes a line
        // and Error stays empty.
        if (E.Kind() == TLuaErrorKind::Interrupted) {
            const std::string status = TranslateFmt("Script «%s» interrotto: il documento non è cambiato", name);
            SetStatusMessage(status);
            if (AReport) AReport->Lines.push_back(status);
        } else if (AReport) {
            report(E.what(), E.Script(), E.Line());
        } else {
            ShowError(TranslateFmt("Lo script «%s» si è fermato con un errore; il documento non è cambiato.", name) +
                      "\n\n" + E.what());
        }
    } catch (const std::exception& E) {
        // Any other exception is reported with the script's name in front, and with no script or
        // line.
        report(name + ": " + E.what());
    }
}

void TFormMain::ActScriptEditor() { ShowScriptEditor({}); }

void TFormMain::ShowScriptEditor(const std::string& AFileName)
{
    if (!FScriptEditor) {
        // The editor is created once and reused; its callbacks are set only then.
        FScriptEditor = TFormScriptEditor::CreateEditor(this, FTheme);
        FScriptEditor->SetOnRun([this](TFormScriptEditor&, const TScriptInfo& AInfo, TScriptRunReport& AReport) {
            ScriptEditorRun(AInfo, AReport);
        });
        FScriptEditor->SetOnLibraryChanged([this] {
            // A library change during a run does not rebuild the menu.
            if (!FScriptRunning) RebuildScriptMenu();
        });
    }
    FScriptEditor->show();
    // The same file is not reopened, so its current state in the editor stays.
    if (!AFileName.empty() && AFileName != FScriptEditor->FileName()) FScriptEditor->OpenFile(AFileName);
    FScriptEditor->raise();
    FScriptEditor->activateWindow();
    FScriptEditor->Editor()->setFocus();
}

void TFormMain::ScriptEditorRun(const TScriptInfo& AInfo, TScriptRunReport& AReport)
{
    // Command scripts take the normal run path, with errors and output going into the editor's
    // report.
    if (AInfo.Kind == TScriptKind::Command) {
        RunScript(AInfo.Id, &AReport);
        return;
    }
    if (!FDocument || !FContext) return;
    try {
        if (AInfo.Kind == TScriptKind::Effect) {
            // Effect scripts are registered under "script:" plus their id.
            const TEffect* effect = FindEffect("script:" + AInfo.Id);
            if (!effect) {
                AReport.Error = TranslateFmt("Script non trovato: %s", AInfo.Id);
                return;
            }
            CommitFloating();
            FContext->CancelEdit();
            const auto& remembered = FPreferences->EffectParams();
            const auto stored = remembered.find(effect->Id());
            const int32_t layer = FContext->LayerIndex(), frame = FContext->FrameIndex();
            // Remembered settings for this effect are used when present; otherwise the effect's
            // initial settings apply.
            const TEffectSettings settings =
                InitialEffectSettings(*effect, *FDocument, frame, stored != remembered.end(),
                                      stored != remembered.end() ? stored->second : std::string());
            const std::string reason = ValidateEffect(*FDocument, *effect, settings, layer, frame);
            // A validation failure is reported and nothing is rendered.
            if (!reason.empty()) {
                AReport.Error = reason;
                return;
            }
            {
                // The palette is cloned so the test render works on a copy. The block frees the
                // input and output before ApplyEffect.
                const std::unique_ptr<TPalette> palette = FDocument->Palette().Clone();
                const std::unique_ptr<TEffectInput> input =
                    BuildEffectInput(*FDocument, *effect, settings, layer, frame, *palette);
                TEffectOutput output(input->Width(), input->Height());
                // When the effect needs a shape and the input has none, the render is skipped but
                // the success line is still added.
                if (input->HasShape() || !effect->NeedsShape()) effect->Render(*input, 0, output);
            }
            AReport.Lines.push_back(Translate("Frame 0 provato senza errori: si apre la finestra dell'effetto."));
            // In capture mode the test ends here; otherwise the effect's window opens.
            if (!FOptions.CaptureMode) ApplyEffect(*effect);
            return;
        }
        // An exporter writes the active document into a fresh test folder.
        const std::string folder = FreshScriptTestFolder();
        TExportTarget target = TExportTarget::Default(TExportKind::Script);
        target.Script = AInfo.Id;
        target.Scale = 1;
        // With no declared extension, ".png" is used, so the target is test.png in the new folder.
        const std::string extension = AInfo.Extension.empty() ? std::string(".png") : AInfo.Extension;
        target.Path = (std::filesystem::path(folder) / ("test" + extension)).string();
        std::vector<std::string> lines;
        {
            FScriptName = AInfo.Name;
            FScriptStop = false;
            FScriptStart = TickCountMs();
            FScriptRunning = true;
            ShowScriptBlocker(true);
            const TScriptExportScope scope(
                TScriptRunControl{[this](TLuaRuntime&, bool& AStop) { ScriptProgress(AStop); }, nullptr, 0});
            try {
                lines = RunScriptExport(*FDocument, target, target.Path);
            } catch (...) {
                // The same cleanup runs before rethrowing, so the catches below can fill the
                // report with the blocker already gone.
                FScriptRunning = false;
                ShowScriptBlocker(false);
                if (FRunningForm) FRunningForm->deleteLater();
                FRunningForm = nullptr;
                throw;
            }
            FScriptRunning = false;
            ShowScriptBlocker(false);
            if (FRunningForm) FRunningForm->deleteLater();
            FRunningForm = nullptr;
        }
        AReport.Lines.insert(AReport.Lines.end(), lines.begin(), lines.end());
        AReport.Lines.push_back(TranslateFmt("File scritti in %s:", folder));
        // Each written file is listed with a two-space indent, relative to the test folder.
        for (const std::string& file : FilesBelow(folder)) AReport.Lines.push_back("  " + file);
        if (!FOptions.CaptureMode) OpenFolder(folder);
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

void TFormMain::ActManageScripts()
{
    ScriptLibrary().Refresh();
    std::string editFile;
    {
        // The dialog is scoped so it is destroyed before the menu is rebuilt and the editor is
        // opened.
        std::unique_ptr<TFormScripts> form(TFormScripts::CreateDialog(this, FTheme));
        form->exec();
        editFile = form->EditFile();
    }
    RebuildScriptMenu();
    if (!editFile.empty()) ShowScriptEditor(editFile);
}

void TFormMain::ActOpenScriptsFolder()
{
    const std::string folder = PersonalScriptsFolder();
    // An empty scripts folder and a failed open both give the same error.
    if (folder.empty() || !OpenFolder(ResolvePackagedPath(folder)))
        ShowError(Translate("Impossibile aprire la cartella degli script"));
}

void TFormMain::ActReloadScripts()
{
    ScriptLibrary().Refresh();
    RebuildScriptMenu();
    // The counts are taken after the refresh, so they match the rebuilt menu.
    SetStatusMessage(TranslateFmt("Script: %d comandi, %d export",
                                  static_cast<int>(ScriptLibrary().OfKind(TScriptKind::Command).size()),
                                  static_cast<int>(ScriptLibrary().OfKind(TScriptKind::Exporter).size())));
}

void TFormMain::ActExportWithScript()
{
    if (!FDocument || !FHistory || !FContext) return;
    CommitFloating();
    FContext->CancelEdit();
    ScriptLibrary().Refresh();
    std::vector<TScriptInfoPtr> candidates;
    for (const TScriptInfoPtr& info : ScriptLibrary().OfKind(TScriptKind::Exporter))
        if (info->AllowsDocument(ScriptDocumentKind(*FDocument))) candidates.push_back(info);
    if (candidates.empty()) {
        ShowError(Translate("Nessuno script di export vale per questo documento."));
        return;
    }
    TScriptInfoPtr info = candidates.front();
    // A single candidate is used without asking; cancelling the choice returns with nothing
    // exported.
    if (candidates.size() > 1) {
        std::vector<std::string> names;
        for (const TScriptInfoPtr& candidate : candidates) names.push_back(candidate->Name);
        const int chosen = ShowChoice(this, FTheme, Translate("Esporta con uno script"), Translate("Script di export:"),
                                      names, 0, TrNoop("Avanti"));
        if (chosen < 0) return;
        info = candidates[static_cast<size_t>(chosen)];
    }
    TExportTarget target = TExportTarget::Default(TExportKind::Script);
    target.Script = info->Id;
    bool remember = false;
    {
        TScriptExportParts parts;
        const std::unique_ptr<QDialog> form =
            CreateScriptExportDialog(this, FTheme, *FDocument, *info, target.ScriptParams, parts);
        // Cancelling the dialog leaves the document and its targets unchanged.
        if (form->exec() != QDialog::Accepted) return;
        target.ScriptParams = parts.Editor->ValuesJson();
        target.Scale = parts.Scale->value();
        VariantFromChoice(*FDocument, parts.VariantItems, parts.Variants->currentIndex(), target.Variants,
                          target.VariantName);
        remember = parts.Update->isChecked();
    }
    const std::string extension = info->Extension;
    // The filter reads "Name (*.ext)|*.ext"; substr(1) then drops the dot, so ".gif" becomes "gif"
    // as the default extension.
    const std::string filter = info->Name + " (*" + extension + ")|*" + extension;
    const std::string proposed =
        FFileName.empty() ? std::string() : WithScriptExtension(FFileName, *info);
    const std::string chosen = ChooseSaveFile(this, filter, extension.substr(1), DefaultDialogFolder(), proposed);
    if (chosen.empty()) return;
    target.Path = WithScriptExtension(chosen, *info);
    const TExportOutcome outcome = RunExportTarget(*FDocument, target);
    if (!outcome.Error.empty()) {
        ShowError(Translate("Impossibile esportare con lo script: ") + outcome.Error);
        return;
    }
    SetStatusMessage(Translate("Esportato in ") + target.Path);
    if (!remember) return;
    // Kept among the document's targets, so that every save runs it again.
    const std::unique_ptr<TExportTargets> targets = FDocument->ExportTargets().Clone();
    // A script target with the same path is replaced; otherwise one is added, so remembering the
    // same export twice keeps one entry.
    const int32_t same = targets->IndexOfSame(TExportKind::Script, target.Path);
    if (same >= 0)
        targets->SetItem(same, target);
    else
        targets->Add(target);
    // The new target list is applied through TFrameDataOps with the history and a label for the
    // change.
    TFrameDataOps(*FDocument, *FHistory).SetExportTargets(*targets, Translate("Destinazione d'export"));
}

} // namespace qm
