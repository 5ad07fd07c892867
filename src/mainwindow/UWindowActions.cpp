// The window's actions and their source texts, the menu tree built from the table, the action
// registry over it, the user's shortcut overrides of actions and tools, and the shortcut editor.

#include "mainwindow/UWindowActions.h"

#include "mainwindow/UWindowHost.h"
#include "model/ULocalization.h"
#include "shell/UMainMenuTree.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "shell/ui/UFormShortcuts.h"
#include "shell/ui/UShortcutKeys.h"
#include "tools/UToolRegistry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <functional>
#include <set>

namespace qm {

namespace {

// The keys an action has of its own (built in or the user's), kept beside the ones it carries.
constexpr const char* kOwnKeys = "qmOwnKeys";

QList<QKeySequence> OwnKeys(const QAction* AAction)
{
    const QVariant keys = AAction->property(kOwnKeys);
    return keys.isValid() ? keys.value<QList<QKeySequence>>() : AAction->shortcuts();
}

bool IsAltLetter(const QKeySequence& AKey)
{
    return AKey.count() == 1 && AKey[0].keyboardModifiers() == Qt::AltModifier && AKey[0].key() >= Qt::Key_A &&
           AKey[0].key() <= Qt::Key_Z;
}

char16_t LetterOf(const QKeySequence& AKey) { return static_cast<char16_t>(AKey[0].key() - Qt::Key_A + 'a'); }

// AKeys become the action's own keys; GiveAccessKeys then decides which of them it carries.
void SetOwnKeys(QAction* AAction, QList<QKeySequence> AKeys)
{
    AKeys.removeIf([](const QKeySequence& AKey) { return AKey.isEmpty(); });
    AAction->setProperty(kOwnKeys, QVariant::fromValue(AKeys));
    AAction->setShortcuts(AKeys);
}

// The menu bar's titles captioned again with an access key each, so that Alt with the letter
// opens the menu in every language: a letter of its title (a to z, which every keyboard has) that
// no other title uses. A title's first letter is its own unless an earlier title starts with it;
// a title that cannot have it takes another of its letters, one that no command's Alt key uses
// when it can (the earliest free one, or one another such title gives up for a letter of its
// own). An "&" of the text itself stays a character, a title with no letter at all takes its
// first sign, and a title whose letters are all taken has no key. Then each action carries its
// own keys less Alt with a title's letter: the menu's key wins in every language, and the
// command keeps that key in the languages where no title takes it.
void GiveAccessKeys(const std::map<const QObject*, std::string>& ASources, const std::vector<QAction*>& AActions,
                    const std::map<std::string, QAction*>& ADynamicActions)
{
    std::vector<QAction*> commands = AActions;
    for (const auto& [id, action] : ADynamicActions) commands.push_back(action);
    QMenuBar* bar = nullptr;
    for (const auto& [object, source] : ASources)
        if (auto* menu = qobject_cast<const QMenu*>(object); menu && !bar) bar = qobject_cast<QMenuBar*>(menu->parent());
    std::set<char16_t> commandKeys;
    for (const QAction* action : commands)
        for (const QKeySequence& key : OwnKeys(action))
            if (IsAltLetter(key)) commandKeys.insert(LetterOf(key));
    std::vector<QMenu*> menus;
    std::vector<QString> titles;
    for (QAction* top : bar ? bar->actions() : QList<QAction*>()) {
        const auto found = top->menu() ? ASources.find(top->menu()) : ASources.end();
        if (found == ASources.end()) continue;
        menus.push_back(top->menu());
        titles.push_back(QString::fromStdString(Translate(found->second)));
    }
    const auto letterAt = [](const QString& ATitle, qsizetype AIndex) {
        const char16_t letter = ATitle[AIndex].toLower().unicode();
        return letter >= u'a' && letter <= u'z' ? letter : char16_t(0);
    };
    std::map<char16_t, size_t> holder;
    std::vector<qsizetype> chosen(menus.size(), -1);
    // First letters, in the bar's order; these are never given up.
    std::set<char16_t> firstLetters;
    for (size_t i = 0; i < menus.size(); ++i) {
        const char16_t letter = titles[i].isEmpty() ? char16_t(0) : letterAt(titles[i], 0);
        if (letter == 0 || !firstLetters.insert(letter).second) continue;
        holder[letter] = i;
        chosen[i] = 0;
    }
    // The other titles: a matching of titles to letters, where a title whose letter another
    // title holds moves that title on to another of its letters when it can. Letters no command
    // uses come first.
    std::function<bool(size_t, std::set<char16_t>&)> place = [&](size_t ATitle, std::set<char16_t>& ATried) {
        for (const bool spare : {true, false})
            for (const bool free : {true, false})
                for (qsizetype i = 0; i < titles[ATitle].size(); ++i) {
                    const char16_t letter = letterAt(titles[ATitle], i);
                    if (letter == 0 || firstLetters.contains(letter) || commandKeys.contains(letter) == spare ||
                        holder.contains(letter) != !free)
                        continue;
                    if (!ATried.insert(letter).second) continue;
                    if (free || place(holder[letter], ATried)) {
                        holder[letter] = ATitle;
                        chosen[ATitle] = i;
                        return true;
                    }
                }
        return false;
    };
    for (size_t i = 0; i < menus.size(); ++i) {
        if (chosen[i] >= 0) continue;
        std::set<char16_t> tried;
        place(i, tried);
    }
    // A title with no letter at all ("?") takes its own sign, which no letter key can clash with:
    // Alt with the key that types it opens the menu, as on other desktops.
    for (size_t i = 0; i < menus.size(); ++i) {
        bool letters = false;
        for (qsizetype c = 0; c < titles[i].size(); ++c) letters = letters || titles[i][c].isLetter();
        if (chosen[i] < 0 && !letters)
            for (qsizetype c = 0; c < titles[i].size() && chosen[i] < 0; ++c)
                if (titles[i][c].isPrint() && !titles[i][c].isSpace() && titles[i][c] != '&') chosen[i] = c;
    }
    for (size_t i = 0; i < menus.size(); ++i) {
        QString title = titles[i];
        const qsizetype at = chosen[i];
        title.replace('&', "&&");
        if (at >= 0) title.insert(at + titles[i].left(at).count('&'), '&');
        menus[i]->setTitle(title);
    }
    for (QAction* action : commands) {
        QList<QKeySequence> keys = OwnKeys(action);
        keys.removeIf([&holder](const QKeySequence& AKey) { return IsAltLetter(AKey) && holder.contains(LetterOf(AKey)); });
        if (keys != action->shortcuts()) action->setShortcuts(keys);
    }
}

} // namespace

TWindowActions::TWindowActions(QObject& AOwner, IWindowHost& AHost, TToolRegistry& ATools, TWindowActionHooks AHooks)
    : FOwner(AOwner), FHost(AHost), FTools(ATools), FHooks(std::move(AHooks))
{
}

QAction* TWindowActions::NewAction(const std::string& ASource, const QKeySequence& AShortcut,
                                   std::function<void()> AOnExecute)
{
    auto* action = new QAction(QString::fromStdString(Translate(ASource)), &FOwner);
    FSources[action] = ASource;
    SetOwnKeys(action, {AShortcut});
    QObject::connect(action, &QAction::triggered, &FOwner, [this, action, handler = std::move(AOnExecute)] {
        // The toolkit flips a checkable action before it reports the trigger; the handler
        // decides the new state, so the flip is taken back first.
        if (action->isCheckable()) action->setChecked(!action->isChecked());
        if (ActionListExecute(action) && handler) handler();
    });
    FActions.push_back(action);
    return action;
}

QMenu* TWindowActions::NewMenu(QMenu* AParent, const std::string& ASource)
{
    QMenu* menu = AParent->addMenu(QString::fromStdString(Translate(ASource)));
    FSources[menu] = ASource;
    return menu;
}

void TWindowActions::Remember(QObject* AObject, const std::string& ASource) { FSources[AObject] = ASource; }

std::string TWindowActions::SourceText(const QObject* AObject) const
{
    const auto found = FSources.find(AObject);
    return found == FSources.end() ? std::string() : found->second;
}

QMenu* TWindowActions::TopMenu(const std::string& ASource) const
{
    for (const auto& [object, source] : FSources)
        if (source == ASource)
            if (auto* menu = qobject_cast<QMenu*>(const_cast<QObject*>(object));
                menu && qobject_cast<QMenuBar*>(menu->parent()))
                return menu;
    return nullptr;
}

QMenu* TWindowActions::SubMenu(QMenu* AParent, const std::string& ASource) const
{
    if (!AParent) return nullptr;
    for (QAction* entry : AParent->actions())
        if (QMenu* menu = entry->menu(); menu && SourceText(menu) == ASource) return menu;
    return nullptr;
}

void TWindowActions::Retranslate() const
{
    for (const auto& [object, source] : FSources) {
        auto* target = const_cast<QObject*>(object);
        if (auto* action = qobject_cast<QAction*>(target)) action->setText(QString::fromStdString(Translate(source)));
        else if (auto* menu = qobject_cast<QMenu*>(target)) menu->setTitle(QString::fromStdString(Translate(source)));
    }
    GiveAccessKeys(FSources, FActions, FDynamicActions);
}

void TWindowActions::BuildMenuTree(QMenuBar& ABar, const TMenuCommands& ACommands,
                                   const std::function<void(const TMenuRow&, QMenu*, QAction*)>& AMade)
{
    // The open menu at each depth: parents[d] receives the rows of depth d + 1.
    std::vector<QMenu*> parents;
    const std::vector<TMenuRow>& rows = MainMenuRows();
    FRowActions.assign(rows.size(), nullptr);
    for (size_t rowIndex = 0; rowIndex < rows.size(); ++rowIndex) {
        const TMenuRow& row = rows[rowIndex];
        parents.resize(static_cast<size_t>(row.Depth));
        QMenu* parent = row.Depth == 0 ? nullptr : parents.back();
        if (row.Kind == TMenuRowKind::Separator) {
            parent->addSeparator();
            continue;
        }
        if (row.Kind == TMenuRowKind::Menu) {
            const QString caption = QString::fromStdString(Translate(row.Caption));
            QMenu* menu = parent ? parent->addMenu(caption) : ABar.addMenu(caption);
            FSources[menu] = row.Caption;
            parents.push_back(menu);
            AMade(row, menu, nullptr);
            continue;
        }
        const auto handler = ACommands.find(row.Command);
        const bool hasHandler = handler != ACommands.end();
        QAction* action = NewAction(row.Caption, ShortcutToKeySequence(row.Shortcut),
                                    hasHandler ? handler->second : std::function<void()>());
        if (row.SecondShortcut != 0)
            SetOwnKeys(action, {ShortcutToKeySequence(row.Shortcut), ShortcutToKeySequence(row.SecondShortcut)});
        if (row.Check != TMenuCheck::None) {
            action->setCheckable(true);
            action->setChecked(row.CheckedAtStart);
        }
        action->setData(row.Tag);
        FRowActions[rowIndex] = action;
        constexpr uint32_t notYet =
            MenuRowFlags::DisabledAtStart | MenuRowFlags::NeverEnabled | MenuRowFlags::GroupAction;
        action->setEnabled(hasHandler && (row.Flags & notYet) == 0);
        AMade(row, nullptr, action);
        parent->addAction(action);
    }
    GiveAccessKeys(FSources, FActions, FDynamicActions);
}

bool TWindowActions::ActionListExecute(QAction* AAction)
{
    if (!FHooks.MayRun()) return false;
    FPreviousAction = FLastAction;
    FLastAction = AAction->text().toStdString();
    return true;
}

void TWindowActions::BuildActionRegistry(const TMenuCommands& ACommands)
{
    // Only the rows whose command the window has a handler for are registered.
    FActionInfos = qm::BuildActionRegistry(MainMenuRows(),
                                           [&ACommands](const std::string& ACommand) { return ACommands.contains(ACommand); });
}

QAction* TWindowActions::ActionOf(const TActionInfo& AInfo) const
{
    if (AInfo.Row < 0) {
        const auto found = FDynamicActions.find(AInfo.Id);
        return found == FDynamicActions.end() ? nullptr : found->second;
    }
    if (AInfo.Row >= static_cast<int32_t>(FRowActions.size())) return nullptr;
    return FRowActions[static_cast<size_t>(AInfo.Row)];
}

void TWindowActions::RegisterDynamicAction(const std::string& AId, const std::string& AName, QAction* AAction)
{
    std::erase_if(FActionInfos, [&AId](const TActionInfo& AInfo) { return AInfo.Row < 0 && AInfo.Id == AId; });
    FActionInfos.push_back(TActionInfo{AId, AName, -1, 0});
    FDynamicActions[AId] = AAction;
    // The key the user gave the entry, if any: the dynamic menus' entries have none of their own.
    const std::map<std::string, uint16_t>& stored = FHost.Preferences().ActionShortcuts();
    const auto found = stored.find(AId);
    SetOwnKeys(AAction, {found == stored.end() ? QKeySequence() : ShortcutToKeySequence(found->second)});
    GiveAccessKeys(FSources, FActions, FDynamicActions);
}

void TWindowActions::UnregisterDynamicActions(const std::vector<QAction*>& AActions)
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

QAction* TWindowActions::FindAction(const std::string& AId) const
{
    for (const TActionInfo& info : FActionInfos)
        if (info.Id == AId) return ActionOf(info);
    return nullptr;
}

std::vector<QAction*> TWindowActions::CommandActions(const std::string& ACommand) const
{
    std::vector<QAction*> actions;
    const std::vector<TMenuRow>& rows = MainMenuRows();
    for (size_t i = 0; i < rows.size() && i < FRowActions.size(); ++i)
        if (FRowActions[i] && ACommand == rows[i].Command) actions.push_back(FRowActions[i]);
    return actions;
}

std::vector<std::string> TWindowActions::ActionIds() const { return ActionIdsOf(FActionInfos); }

void TWindowActions::ApplyShortcutOverrides()
{
    const std::map<std::string, uint16_t>& overrides = FHost.Preferences().ActionShortcuts();
    // A key the user gave a command is that command's alone: a built-in key of another command
    // (a second key such as Ctrl+Shift+Z) gives way, so that no key is held twice.
    std::set<TShortCut> given;
    for (const TActionInfo& info : FActionInfos)
        if (const auto found = overrides.find(info.Id); found != overrides.end() && found->second != 0)
            given.insert(EffectiveShortcut(info, overrides));
    for (const TActionInfo& info : FActionInfos) {
        QAction* action = ActionOf(info);
        if (!action) continue;
        const auto found = overrides.find(info.Id);
        if (found == overrides.end() && info.Row < 0) {
            SetOwnKeys(action, {});  // the dynamic menus' entries have no key of their own
        } else if (found == overrides.end()) {
            // The built-in keys, a second one included.
            const TMenuRow& row = MainMenuRows()[static_cast<size_t>(info.Row)];
            QList<QKeySequence> keys;
            for (const TShortCut key : {row.Shortcut, row.SecondShortcut})
                if (key != 0 && !given.contains(key)) keys.push_back(ShortcutToKeySequence(key));
            SetOwnKeys(action, keys);
        } else {
            SetOwnKeys(action, {ShortcutToKeySequence(EffectiveShortcut(info, overrides))});
        }
    }
    const auto toolKeys = [this] {
        std::vector<char16_t> keys;
        for (int32_t i = 0; i < FTools.GetCount(); ++i) keys.push_back(FTools.GetEntry(i).Shortcut);
        return keys;
    };
    const std::vector<char16_t> before = toolKeys();
    ApplyToolOverrides(FTools, FHost.Preferences().ToolShortcuts());
    GiveAccessKeys(FSources, FActions, FDynamicActions);
    FHooks.KeysApplied(toolKeys() != before);
}

std::vector<TShortcutEntry> TWindowActions::ShortcutRows() const
{
    std::vector<std::string> captions;
    std::vector<TShortCut> current, second;
    for (const TActionInfo& info : FActionInfos) {
        const QAction* action = ActionOf(info);
        // A menu row's action is captioned from its source text; the Undo and Redo captions name
        // the step they would take, and other captions follow their state the same way. The
        // dynamic menus' entries (scripts, combinations) carry their own names.
        const std::string source = info.Row >= 0 ? SourceText(action) : std::string();
        captions.push_back(source.empty() ? action->text().toStdString() : MenuCaptionText(source));
        // Its own keys, also one that a menu's title takes in this language.
        const QList<QKeySequence> keys = OwnKeys(action);
        current.push_back(keys.isEmpty() ? TShortCut(0) : ShortcutFromKeySequence(keys[0]));
        second.push_back(keys.size() > 1 ? ShortcutFromKeySequence(keys[1]) : TShortCut(0));
    }
    return ShortcutEditorRows(FActionInfos, captions, current, ToolKeysOf(FTools), second);
}

std::map<TShortCut, std::string> TWindowActions::MenuTitleKeys() const
{
    std::map<TShortCut, std::string> keys;
    for (const auto& [object, source] : FSources) {
        const auto* menu = qobject_cast<const QMenu*>(object);
        if (!menu || !qobject_cast<QMenuBar*>(menu->parent())) continue;
        const QKeySequence key = QKeySequence::mnemonic(menu->title());
        if (key.isEmpty()) continue;
        // The title as the bar shows it, before its key was marked.
        if (const TShortCut shortcut = ShortcutFromKeySequence(key); shortcut != 0) keys[shortcut] = Translate(source);
    }
    return keys;
}

void TWindowActions::EditShortcuts()
{
    TFormShortcuts dialog(FHost.DialogOwner(), FHost.Theme(), ShortcutRows(), MenuTitleKeys());
    if (dialog.exec() != QDialog::Accepted) return;
    TPreferences& preferences = FHost.Preferences();
    StoreShortcutRows(dialog.Entries(), preferences.ActionShortcuts(), preferences.ToolShortcuts());
    ApplyShortcutOverrides();
    FHooks.SavePreferences();
}

} // namespace qm
