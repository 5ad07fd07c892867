// The action registry over the menu tree, the user's shortcut overrides of actions and tools, and
// the shortcut editor command.

#include "mainwindow/UFormMain.h"

#include "model/ULocalization.h"
#include "shell/UActionAliases.h"
#include "shell/UMainMenuTree.h"
#include "shell/ui/UFormShortcuts.h"
#include "shell/ui/UShortcutKeys.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "views/UToolbox.h"

#include <QAction>

#include <algorithm>

namespace qm {

void TFormMain::BuildActionRegistry()
{
    // Only the rows whose command the window has a handler for are registered.
    const auto commands = MenuCommands();
    FActionInfos = qm::BuildActionRegistry(MainMenuRows(),
                                           [&commands](const std::string& ACommand) { return commands.contains(ACommand); });
}

QAction* TFormMain::ActionOf(const TActionInfo& AInfo) const
{
    if (AInfo.Row < 0) {
        const auto found = FDynamicActions.find(AInfo.Id);
        return found == FDynamicActions.end() ? nullptr : found->second;
    }
    if (AInfo.Row >= static_cast<int32_t>(FRowActions.size())) return nullptr;
    return FRowActions[static_cast<size_t>(AInfo.Row)];
}

void TFormMain::RegisterDynamicAction(const std::string& AId, const std::string& AName, QAction* AAction)
{
    std::erase_if(FActionInfos, [&AId](const TActionInfo& AInfo) { return AInfo.Row < 0 && AInfo.Id == AId; });
    FActionInfos.push_back(TActionInfo{AId, AName, -1, 0});
    FDynamicActions[AId] = AAction;
}

void TFormMain::UnregisterDynamicActions(const std::vector<QAction*>& AActions)
{
    std::erase_if(FActionInfos, [this, &AActions](const TActionInfo& AInfo) {
        if (AInfo.Row >= 0) return false;
        const auto found = FDynamicActions.find(AInfo.Id);
        if (found == FDynamicActions.end()) return true;
        if (std::find(AActions.begin(), AActions.end(), found->second) == AActions.end()) return false;
        FDynamicActions.erase(found);
        return true;
    });
}

QAction* TFormMain::FindAction(const std::string& AId) const
{
    for (const TActionInfo& info : FActionInfos)
        if (info.Id == AId) return ActionOf(info);
    return nullptr;
}

std::vector<std::string> TFormMain::ActionIds() const { return ActionIdsOf(FActionInfos); }

void TFormMain::ApplyShortcutOverrides()
{
    const std::map<std::string, uint16_t>& overrides = FPreferences->ActionShortcuts();
    for (const TActionInfo& info : FActionInfos) {
        QAction* action = ActionOf(info);
        if (!action) continue;
        const auto found = overrides.find(info.Id);
        if (found == overrides.end() && info.Row < 0) {
            action->setShortcut(QKeySequence());  // the dynamic menus' entries have no key of their own
        } else if (found == overrides.end()) {
            // The built-in keys, a second one included.
            const TMenuRow& row = MainMenuRows()[static_cast<size_t>(info.Row)];
            QList<QKeySequence> keys;
            if (row.Shortcut != 0) keys.push_back(ShortcutToKeySequence(row.Shortcut));
            if (row.SecondShortcut != 0) keys.push_back(ShortcutToKeySequence(row.SecondShortcut));
            action->setShortcuts(keys);
        } else {
            action->setShortcut(ShortcutToKeySequence(EffectiveShortcut(info, overrides)));
        }
    }
    // The toolbox shows the tools' letters; built again only when one of them changed, since
    // each build makes and styles every button anew (several times over at start-up otherwise).
    const auto toolKeys = [this] {
        std::vector<char16_t> keys;
        for (int32_t i = 0; i < FRegistry->GetCount(); ++i) keys.push_back(FRegistry->GetEntry(i).Shortcut);
        return keys;
    };
    const std::vector<char16_t> before = toolKeys();
    ApplyToolOverrides(*FRegistry, FPreferences->ToolShortcuts());
    if (FToolbox && toolKeys() != before) {
        FToolbox->Rebuild();
        if (FCanvasView && FCanvasView->GetTool()) FToolbox->SetActiveTool(FCanvasView->GetTool());
    }
    UpdateKeyHints();
}

void TFormMain::EditShortcuts()
{
    std::vector<std::string> captions;
    std::vector<TShortCut> current;
    for (const TActionInfo& info : FActionInfos) {
        const QAction* action = ActionOf(info);
        captions.push_back(action->text().toStdString());
        current.push_back(ShortcutFromKeySequence(action->shortcut()));
    }
    TFormShortcuts dialog(this, FTheme, ShortcutEditorRows(FActionInfos, captions, current, ToolKeysOf(*FRegistry)));
    if (dialog.exec() != QDialog::Accepted) return;
    StoreShortcutRows(dialog.Entries(), FPreferences->ActionShortcuts(), FPreferences->ToolShortcuts());
    ApplyShortcutOverrides();
    SavePreferences();
}

} // namespace qm

namespace qm {

std::vector<QAction*> TFormMain::CommandActions(const std::string& ACommand) const
{
    std::vector<QAction*> actions;
    const std::vector<TMenuRow>& rows = MainMenuRows();
    for (size_t i = 0; i < rows.size() && i < FRowActions.size(); ++i)
        if (FRowActions[i] && ACommand == rows[i].Command) actions.push_back(FRowActions[i]);
    return actions;
}

QAction* TFormMain::TriggeredAction() const { return qobject_cast<QAction*>(sender()); }

} // namespace qm
