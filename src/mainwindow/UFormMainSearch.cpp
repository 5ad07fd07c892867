// The "?" menu: command search, guide, samples, error report, donation and About box.

#include "mainwindow/UFormMain.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UAppInfo.h"
#include "shell/UAuthorInfo.h"
#include "shell/UBugReport.h"
#include "shell/UCrashLog.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormAbout.h"
#include "shell/ui/UFormBugReport.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormCommandSearch.h"
#include "shell/ui/UFormHelp.h"
#include "shell/ui/UShellOpen.h"
#include "shell/ui/UShortcutKeys.h"
#include "tools/UToolRegistry.h"
#include "views/UToolbox.h"

#include <QAction>
#include <QToolButton>

#include <filesystem>

namespace qm {

namespace {

// Handles the main window's "?" menu. It offers a command search over a snapshot of every action's
// caption, shortcut and enabled state, and a help window that lists shortcuts. It opens sample
// projects after copying the bundled ones into the user's folder, and shows a bug-report dialog
// filled with version, system, document and crash-log details. It also has donation prompts and
// the About box. ReadActionState returns three vectors aligned with ActionInfos, so entry i of
// each describes the same action; ActCommandSearch and ActHelp both rely on that alignment.
struct TActionState {
    // Captions, Shortcuts and Enabled are parallel: entry i of each belongs to the i-th element of
    // ActionInfos.
    std::vector<std::string> Captions;
    std::vector<TShortCut> Shortcuts;
    std::vector<bool> Enabled;
};

} // namespace

static TActionState ReadActionState(const TWindowActions& AActions)
{
    TActionState state;
    for (const TActionInfo& info : AActions.ActionInfos()) {
        const QAction* action = AActions.ActionOf(info);
        state.Captions.push_back(action->text().toStdString());
        state.Shortcuts.push_back(ShortcutFromKeySequence(action->shortcut()));
        // An action counts as enabled only when it is also visible, so an action hidden by
        // BindSupportCommands is offered as unavailable.
        state.Enabled.push_back(action->isEnabled() && action->isVisible());
    }
    return state;
}

void TFormMain::ActCommandSearch()
{
    const TActionState state = ReadActionState(*FActions);
    const std::vector<TActionInfo>& infos = FActions->ActionInfos();
    // Index of the search command's own entry, passed as skip; it stays -1 when no id matches.
    int skip = -1;
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].Id == "?/Cerca un comando") skip = static_cast<int>(i);
    TToolRegistry& registry = *FRegistry;
    const std::vector<TCommandItem> items =
        CommandSearchItems(infos, state.Captions, state.Shortcuts, state.Enabled, skip, ToolKeysOf(registry),
                           FToolbox ? FToolbox->GetHiddenGroups() : 0, ShortcutText);
    TFormCommandSearch dialog(this, FTheme, items);
    if (dialog.exec() != QDialog::Accepted) return;
    const int tag = dialog.Chosen();
    // Tags from kToolTagBase up name registry entries: with kToolTagBase + 3 the tool at index 3
    // is selected, and an index past the registry's count is ignored.
    if (tag >= kToolTagBase) {
        const int index = tag - kToolTagBase;
        if (index < registry.GetCount()) SelectTool(registry.GetEntry(index).Tool);
    } else if (tag >= 0 && tag < static_cast<int>(infos.size())) {
        // ActionOf may give null, in which case nothing is triggered.
        if (QAction* action = FActions->ActionOf(infos[static_cast<size_t>(tag)])) action->trigger();
    }
}

void TFormMain::ActHelp()
{
    const TActionState state = ReadActionState(*FActions);
    const std::vector<THelpShortcut> shortcuts =
        HelpShortcutList(FActions->ActionInfos(), state.Captions, state.Shortcuts, ToolKeysOf(*FRegistry), ShortcutText);
    int result = QDialog::Rejected;
    {
        TFormHelp dialog(this, FTheme, shortcuts);
        result = dialog.exec();
    }
    if (result == TFormHelp::ResultCustomizeShortcuts) FActions->EditShortcuts();
}

void TFormMain::ActOpenSample()
{
    const std::string folder = UserSamplesFolder();
    const std::string bundled = BundledSamplesFolder();
    std::error_code error;
    // Copying only runs when a bundled samples folder exists; any exception, including a
    // filesystem_error from creating the folder, stops with a message.
    if (!bundled.empty()) {
        try {
            std::filesystem::create_directories(folder);
            CopyMissingSamples(bundled, folder);
        } catch (const std::exception& e) {
            ShowError(Translate("Impossibile copiare gli esempi: ") + e.what());
            return;
        }
    }
    // The error_code overload does not throw: a missing folder or a failed check both report that
    // no samples are installed.
    if (!std::filesystem::is_directory(folder, error)) {
        ShowError(Translate("Gli esempi non sono installati."));
        return;
    }
    const std::string path =
        ChooseOpenFile(this, Translate("Progetti di Quillmere (*.quillmere)|*.quillmere"), folder);
    // An empty path means the file dialog was cancelled.
    if (!path.empty()) OpenFile(path);
}

void TFormMain::ActReportBug()
{
    TBugReportInfo info;
    // Gives for example "<version> (Release, Linux x86-64, package)" for a packaged build, or the
    // same without ", package" otherwise.
    info.Version = AppVersion() + " (Release, Linux x86-64" + (IsPackagedApp() ? ", package" : "") + ")";
    info.System = SystemDescription();
    info.Language = CurrentLanguage();
    if (FDocument) info.Document = DocumentSummaryText(*FDocument);
    // The command before this one: this one is the last.
    info.LastAction = FActions->PreviousAction();
    // The crash log is looked up in the "logs" folder under the preferences folder; its name and
    // text are written into info.
    LatestCrashLog((std::filesystem::path(TPreferences::DefaultFolder()) / "logs").string(), 7, info.CrashLogName,
                   info.CrashLog);
    // The log text is cut to its first 4000 characters before it reaches the dialog.
    if (info.CrashLog.size() > 4000) info.CrashLog.resize(4000);
    TFormBugReport dialog(this, FTheme, info);
    dialog.exec();
}

void TFormMain::OpenDonatePage()
{
    const std::string address = DonatePageUrl();
    // With no donation address there is nothing to open.
    if (address.empty()) return;
    if (!OpenUrl(address)) ShowError(Translate("Impossibile aprire il browser: ") + address);
}

void TFormMain::AskDonation()
{
    TFormChoice dialog(this, FTheme, Translate("Offrimi una birra"),
                       Translate("Quillmere è gratuito. Se ti è utile, vuoi sostenere lo sviluppatore con una donazione?"),
                       {}, 0, TrNoop("Sì"), TrNoop("No"));
    if (dialog.exec() == QDialog::Accepted) OpenDonatePage();
}

void TFormMain::BindSupportCommands()
{
    // Without a donation address the donation items stay hidden.
    const bool donate = !DonatePageUrl().empty();
    if (QAction* action = FindAction("?/Offrimi una birra")) action->setVisible(donate);
    if (FBeerButton) {
        FBeerButton->setVisible(donate);
        // The button asks first through AskDonation rather than opening the page directly.
        connect(FBeerButton, &QToolButton::clicked, this, [this] { AskDonation(); });
    }
}

void TFormMain::ActAbout()
{
    TFormAbout dialog(this, FTheme);
    dialog.exec();
}

} // namespace qm
