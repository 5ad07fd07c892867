#pragma once
// The window's actions and the action registry over them: every action and menu the window made
// with the Italian source text it is captioned from, the action each menu-tree row made, the
// registry's entries (the served rows of the tree and the dynamic menus' entries), the user's
// shortcut overrides and the last commands run.

#include "mainwindow/UWindowPart.h"
#include "shell/UActionRegistry.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QObject;

namespace qm {

class IWindowHost;
class TToolRegistry;

// What the window does for its actions.
struct TWindowActionHooks {
    // Whether an action may run now (no script is running).
    std::function<bool()> MayRun;
    // The shortcuts were applied: the toolbox shows the tools' letters again when one of them
    // changed (AToolKeysChanged), and the key hints follow.
    std::function<void(bool AToolKeysChanged)> KeysApplied;
    // The shortcut editor stored the user's keys in the preferences: they go to disk.
    std::function<void()> SavePreferences;
};

class TWindowActions {
public:
    // AOwner parents the actions and is the context of their triggers, so that its sender() is the
    // triggered action; ATools are the tools whose letters the shortcut overrides change.
    TWindowActions(QObject& AOwner, IWindowHost& AHost, TToolRegistry& ATools, TWindowActionHooks AHooks);
    TWindowActions(const TWindowActions&) = delete;
    TWindowActions& operator=(const TWindowActions&) = delete;

    // An action captioned with the translation of ASource (remembered for re-translation); its
    // handler runs only when ActionListExecute lets it.
    QAction* NewAction(const std::string& ASource, const QKeySequence& AShortcut, std::function<void()> AOnExecute);
    // A submenu of AParent captioned with the translation of ASource.
    QMenu* NewMenu(QMenu* AParent, const std::string& ASource);
    // An action or menu made elsewhere follows the language from now on, captioned from ASource.
    void Remember(QObject* AObject, const std::string& ASource);
    // Every action NewAction made, in the order made.
    const std::vector<QAction*>& All() const { return FActions; }
    // The Italian source text of an action or menu, "" for objects the window did not make.
    std::string SourceText(const QObject* AObject) const;
    // The menu bar's menu made for a top row of the menu tree ("Effetti"), or null.
    QMenu* TopMenu(const std::string& ASource) const;
    // The submenu of AParent made for the menu-tree row captioned ASource, or null.
    QMenu* SubMenu(QMenu* AParent, const std::string& ASource) const;
    // Every remembered action and menu captioned again in the current language.
    void Retranslate() const;

    // Builds the whole menu tree into ABar, once: each action row runs its command's handler in
    // ACommands (a row without one stays disabled). AMade hears every menu (AAction null) and
    // action (AMenu null) as it is made, with its row, before the rows below it are added.
    void BuildMenuTree(QMenuBar& ABar, const TMenuCommands& ACommands,
                       const std::function<void(const TMenuRow& ARow, QMenu* AMenu, QAction* AAction)>& AMade);
    // The action each menu-tree row made (null for menus and separators); empty before the tree.
    const std::vector<QAction*>& RowActions() const { return FRowActions; }

    // True when an action may run; records it as the last action.
    bool ActionListExecute(QAction* AAction);
    // The caption of the last command run and of the one before it.
    const std::string& LastAction() const { return FLastAction; }
    const std::string& PreviousAction() const { return FPreviousAction; }

    // The registry: every menu-tree row whose command ACommands serves, under its stable identifier.
    void BuildActionRegistry(const TMenuCommands& ACommands);
    const std::vector<TActionInfo>& ActionInfos() const { return FActionInfos; }
    QAction* ActionOf(const TActionInfo& AInfo) const;
    // The registered action with that identifier, or null.
    QAction* FindAction(const std::string& AId) const;
    // The actions the menu rows of a command made, in menu order.
    std::vector<QAction*> CommandActions(const std::string& ACommand) const;
    std::vector<std::string> ActionIds() const;
    // Entries of the dynamic menus: added (replacing one of the same identifier) and removed with
    // their actions.
    void RegisterDynamicAction(const std::string& AId, const std::string& AName, QAction* AAction);
    void UnregisterDynamicActions(const std::vector<QAction*>& AActions);

    // The user's keys of actions and tools from the preferences, the built-in ones elsewhere.
    void ApplyShortcutOverrides();
    // The shortcut editor's rows: every registered action under its own translated caption (a
    // menu row's, whatever the state has made of it since) with its current key, then the tools.
    std::vector<TShortcutEntry> ShortcutRows() const;
    // The keys the menu bar's titles take in the current language (Alt with a title's letter),
    // each with its title as the bar shows it.
    std::map<TShortCut, std::string> MenuTitleKeys() const;
    // The shortcut editor: what it keeps is applied and stored.
    void EditShortcuts();

private:
    QObject& FOwner;
    IWindowHost& FHost;
    TToolRegistry& FTools;
    TWindowActionHooks FHooks;
    std::vector<QAction*> FActions;
    std::map<const QObject*, std::string> FSources;
    std::string FLastAction;
    std::string FPreviousAction;
    std::vector<QAction*> FRowActions;
    std::vector<TActionInfo> FActionInfos;
    // The actions of the dynamic menus' registry entries (combinations, script effects), by identifier.
    std::map<std::string, QAction*> FDynamicActions;
};

} // namespace qm
