// The "?" menu: command search, guide, samples, error report, donation and About box.

#include "mainwindow/parts/UHelpPart.h"

#include "mainwindow/UWindowActions.h"
#include "mainwindow/parts/UPartWidgets.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UAppInfo.h"
#include "shell/UAuthorInfo.h"
#include "shell/UBugReport.h"
#include "shell/UCrashLog.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormAbout.h"
#include "shell/ui/UFormBugReport.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormCommandSearch.h"
#include "shell/ui/UFormHelp.h"
#include "shell/ui/UShellOpen.h"
#include "shell/ui/UShortcutKeys.h"
#include "tools/UToolRegistry.h"
#include "views/UDockLayout.h"
#include "views/UPixelIcon.h"

#include <QAction>
#include <QToolButton>

#include <filesystem>

namespace qm {

namespace {

// Three vectors parallel to the window's action list. Entry i of each describes ActionInfos()[i],
// and command search and help pair captions and shortcuts with actions by that index.
struct TActionState {
    std::vector<std::string> Captions;
    std::vector<TShortCut> Shortcuts;
    std::vector<bool> Enabled;
};

} // namespace

// Each action gives its current caption and shortcut. The flag is true only when the action is
// both enabled and visible, so hidden commands count as unavailable.
static TActionState ReadActionState(const TWindowActions& AActions)
{
    TActionState state;
    for (const TActionInfo& info : AActions.ActionInfos()) {
        const QAction* action = AActions.ActionOf(info);
        state.Captions.push_back(action->text().toStdString());
        state.Shortcuts.push_back(ShortcutFromKeySequence(action->shortcut()));
        state.Enabled.push_back(action->isEnabled() && action->isVisible());
    }
    return state;
}

// ActBugReport runs ActReportBug. ActDonate opens the page directly, without the question the beer
// button asks first.
void THelpPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActHelp", [this] { ActHelp(); });
    ACommands.emplace("ActCommandSearch", [this] { ActCommandSearch(); });
    ACommands.emplace("ActOpenSample", [this] { ActOpenSample(); });
    ACommands.emplace("ActBugReport", [this] { ActReportBug(); });
    ACommands.emplace("ActDonate", [this] { OpenDonatePage(); });
    ACommands.emplace("ActAbout", [this] { ActAbout(); });
}

void THelpPart::BuildWidgets()
{
    // The button docks on the right of the options row. Its width is forced to 28 while its height
    // is kept. The icon is read back from the "qmIcon" property as a TPixelIcon to mute its
    // colour. MenusBuilt settles its visibility.
    FBeerButton = NewIconButton(FHost.OptionsRow(), FHost.Theme(), TIconId::Beer, "Offrimi una birra",
                                [this] { AskDonation(); });
    FBeerButton->resize(28, FBeerButton->height());
    Dock(FBeerButton, TDockAlign::Right, QMargins(4, 6, 8, 6));
    static_cast<TPixelIcon*>(FBeerButton->property("qmIcon").value<void*>())->SetColorRole(TIconColorRole::TextMuted);
}

// The tools the toolbox shows: in map mode the map tools, which go to the map view.
TToolRegistry& THelpPart::ShownTools() const
{
    return FHost.MapMode() && FHost.MapRegistry() ? *FHost.MapRegistry() : *FHost.Registry();
}

void THelpPart::ActCommandSearch()
{
    const TWindowActions& actions = FHost.Actions();
    const TActionState state = ReadActionState(actions);
    const std::vector<TActionInfo>& infos = actions.ActionInfos();
    // The search's own entry is found by Id and passed as skip so it is not listed; -1 when it is
    // absent.
    int skip = -1;
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].Id == "?/Cerca un comando") skip = static_cast<int>(i);
    TToolRegistry& registry = ShownTools();
    const std::vector<TCommandItem> items =
        CommandSearchItems(infos, state.Captions, state.Shortcuts, state.Enabled, skip, ToolKeysOf(registry),
                           FHost.ToolboxHiddenGroups(), ShortcutText);
    TFormCommandSearch dialog(FHost.DialogOwner(), FHost.Theme(), items);
    if (dialog.exec() != QDialog::Accepted) return;
    const int tag = dialog.Chosen();
    // Tags at or above kToolTagBase name a tool of the same registry the items were built from:
    // kToolTagBase + 2 selects entry 2, a map tool in map mode. Lower non-negative tags index the
    // actions. Any other tag does nothing.
    if (tag >= kToolTagBase) {
        const int index = tag - kToolTagBase;
        if (index < registry.GetCount()) FHost.SelectTool(registry.GetEntry(index).Tool);
    } else if (tag >= 0 && tag < static_cast<int>(infos.size())) {
        if (QAction* action = actions.ActionOf(infos[static_cast<size_t>(tag)])) action->trigger();
    }
}

void THelpPart::ActHelp()
{
    const TActionState state = ReadActionState(FHost.Actions());
    const std::vector<THelpShortcut> shortcuts = HelpShortcutList(FHost.Actions().ActionInfos(), state.Captions,
                                                                  state.Shortcuts, ToolKeysOf(ShownTools()), ShortcutText);
    int result = QDialog::Rejected;
    {
        TFormHelp dialog(FHost.DialogOwner(), FHost.Theme(), shortcuts);
        result = dialog.exec();
    }
    if (result == TFormHelp::ResultCustomizeShortcuts) FHost.EditShortcuts();
}

void THelpPart::ActOpenSample()
{
    const std::string folder = UserSamplesFolder(UserDocumentsFolder());
    const std::string bundled = BundledSamplesFolder();
    std::error_code error;
    // Samples are copied only when a bundled folder exists; a copy failure is reported and ends
    // the command. Without one, an existing user folder still works. The error_code overload makes
    // a failing check count as "not installed" instead of throwing.
    if (!bundled.empty()) {
        try {
            std::filesystem::create_directories(folder);
            CopyMissingSamples(bundled, folder);
        } catch (const std::exception& e) {
            FHost.ShowError(Translate("Impossibile copiare gli esempi: ") + e.what());
            return;
        }
    }
    if (!std::filesystem::is_directory(folder, error)) {
        FHost.ShowError(Translate("Gli esempi non sono installati."));
        return;
    }
    const std::string path =
        ChooseOpenFile(FHost.DialogOwner(), Translate("Progetti di Quillmere (*.quillmere)|*.quillmere"), folder);
    if (!path.empty()) FHost.OpenFile(path);
}

void THelpPart::ActReportBug()
{
    TBugReportInfo info;
    // "package" is added only for a packaged app.
    info.Version = AppVersion() + " (Release, Linux x86-64" + (IsPackagedApp() ? ", package" : "") + ")";
    info.System = SystemDescription();
    info.Language = CurrentLanguage();
    if (const TSpriteDocument* document = FHost.Document()) info.Document = DocumentSummaryText(*document);
    // The command before this one: this one is the last.
    info.LastAction = FHost.Actions().PreviousAction();
    // The crash log is read from the logs folder under the preferences folder and cut to its first
    // 4000 bytes before the form shows it.
    LatestCrashLog((std::filesystem::path(TPreferences::DefaultFolder()) / "logs").string(), 7, info.CrashLogName,
                   info.CrashLog);
    if (info.CrashLog.size() > 4000) info.CrashLog.resize(4000);
    TFormBugReport dialog(FHost.DialogOwner(), FHost.Theme(), info);
    dialog.exec();
}

void THelpPart::OpenDonatePage()
{
    const std::string address = DonatePageUrl();
    // An empty address does nothing and shows no error. When the browser cannot be opened, the
    // error shows the address.
    if (address.empty()) return;
    if (!OpenUrl(address)) FHost.ShowError(Translate("Impossibile aprire il browser: ") + address);
}

void THelpPart::AskDonation()
{
    TFormChoice dialog(FHost.DialogOwner(), FHost.Theme(), Translate("Offrimi una birra"),
                       Translate("Quillmere è gratuito. Se ti è utile, vuoi sostenere lo sviluppatore con una donazione?"),
                       {}, 0, TrNoop("Sì"), TrNoop("No"));
    // Only an accepted answer opens the page; No or closing the form does nothing.
    if (dialog.exec() == QDialog::Accepted) OpenDonatePage();
}

void THelpPart::MenusBuilt()
{
    // The menu entry and the beer button are both hidden when there is no donation address. The
    // button is checked for null before use.
    const bool donate = !DonatePageUrl().empty();
    if (QAction* action = FHost.FindAction("?/Offrimi una birra")) action->setVisible(donate);
    if (FBeerButton) FBeerButton->setVisible(donate);
}

void THelpPart::ActAbout()
{
    TFormAbout dialog(FHost.DialogOwner(), FHost.Theme());
    dialog.exec();
}

} // namespace qm
