// The menu bar: every command of the window as an action, built once from the menu tree.

#include "mainwindow/UFormMain.h"

#include "model/ULocalization.h"
#include "shell/UMainMenuTree.h"
#include "shell/ui/UShortcutKeys.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string_view>

namespace qm {

std::string TFormMain::SourceText(const QObject* AObject) const
{
    const auto found = FSources.find(AObject);
    return found == FSources.end() ? std::string() : found->second;
}

QMenuBar* TFormMain::MenuBar()
{
    if (auto* bar = findChild<QMenuBar*>()) return bar;
    return menuBar();
}

std::unordered_map<std::string, std::function<void()>> TFormMain::MenuCommands()
{
    std::unordered_map<std::string, std::function<void()>> commands = {
        {"ActNextTab", [this] { ActNextTab(); }},
        {"ActPrevTab", [this] { ActPrevTab(); }},
        {"ActCloseTab", [this] { ActCloseTab(); }},
        {"ActCloseOthers", [this] { ActCloseOthers(); }},
        {"ActCloseAll", [this] { ActCloseAll(); }},
        {"ResetPanelLayout", [this] { ResetPanelLayout(); }},
        {"ActUndo", [this] { ActUndo(); }},
        {"ActRedo", [this] { ActRedo(); }},
        {"ActZoomIn", [this] { ActZoomIn(); }},
        {"ActZoomOut", [this] { ActZoomOut(); }},
        {"ActFitToWindow", [this] { ActFitToWindow(); }},
        {"ActPixelGrid", [this] { ActPixelGrid(); }},
        // Preferences, shortcuts, search, guide and support
        {"ActPreferences", [this] { ActPreferences(); }},
        {"ActShortcuts", [this] { EditShortcuts(); }},
        {"ActHelp", [this] { ActHelp(); }},
        {"ActCommandSearch", [this] { ActCommandSearch(); }},
        {"ActOpenSample", [this] { ActOpenSample(); }},
        {"ActBugReport", [this] { ActReportBug(); }},
        {"ActDonate", [this] { OpenDonatePage(); }},
        {"ActAbout", [this] { ActAbout(); }},
    };
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->AddMenuCommands(commands);
    return commands;
}

void TFormMain::BuildMenus()
{
    // The fields that keep an action, a radio group or a menu, by the tree's field names.
    static const std::map<std::string_view, QAction* TFormMain::*> actionFields = {
        {"FActUndo", &TFormMain::FActUndo},
        {"FActRedo", &TFormMain::FActRedo},
        {"FActNextTab", &TFormMain::FActNextTab},
        {"FActPrevTab", &TFormMain::FActPrevTab},
    };
    static const std::map<std::string_view, std::vector<QAction*> TFormMain::*> groupFields = {
    };
    static const std::map<std::string_view, QMenu* TFormMain::*> menuFields = {
        {"FLanguageMenu", &TFormMain::FLanguageMenu},
        {"FWindowMenu", &TFormMain::FWindowMenu},
    };

    const std::unordered_map<std::string, std::function<void()>> commands = MenuCommands();
    QMenuBar* bar = MenuBar();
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
            QMenu* menu = parent ? parent->addMenu(caption) : bar->addMenu(caption);
            FSources[menu] = row.Caption;
            if (const auto field = menuFields.find(row.Field); field != menuFields.end()) this->*(field->second) = menu;
            parents.push_back(menu);
            if (menu == FLanguageMenu) BuildLanguageMenu(menu);
            continue;
        }
        const auto handler = commands.find(row.Command);
        const bool hasHandler = handler != commands.end();
        QAction* action = NewAction(row.Caption, ShortcutToKeySequence(row.Shortcut),
                                    hasHandler ? handler->second : std::function<void()>());
        if (row.SecondShortcut != 0)
            action->setShortcuts({ShortcutToKeySequence(row.Shortcut), ShortcutToKeySequence(row.SecondShortcut)});
        if (row.Check != TMenuCheck::None) {
            action->setCheckable(true);
            action->setChecked(row.CheckedAtStart);
        }
        action->setData(row.Tag);
        FRowActions[rowIndex] = action;
        constexpr uint32_t notYet =
            MenuRowFlags::DisabledAtStart | MenuRowFlags::NeverEnabled | MenuRowFlags::GroupAction;
        action->setEnabled(hasHandler && (row.Flags & notYet) == 0);
        if (row.Flags & MenuRowFlags::Tileset) FTilesetActions.push_back(action);
        if (const auto field = actionFields.find(row.Field); field != actionFields.end())
            this->*(field->second) = action;
        else if (const auto group = groupFields.find(row.Field); group != groupFields.end())
            (this->*(group->second)).push_back(action);
        parent->addAction(action);
    }
    // The menu's Undo and Redo are words of their own: looked up without the context they would
    // read as a dialog's Cancel and as a tiling mode.
    FActUndo->setText(QString::fromStdString(TranslateWithContext("menu", "Annulla")));
    FActRedo->setText(QString::fromStdString(TranslateWithContext("menu", "Ripeti")));
    FWindowFixedCount = FWindowMenu ? static_cast<int32_t>(FWindowMenu->actions().size()) : 0;
}

QMenu* TFormMain::NewMenu(QMenu* AParent, const std::string& ASource)
{
    QMenu* menu = AParent->addMenu(QString::fromStdString(Translate(ASource)));
    FSources[menu] = ASource;
    return menu;
}

QMenu* TFormMain::TopMenu(const std::string& ASource) const
{
    for (const auto& [object, source] : FSources)
        if (source == ASource)
            if (auto* menu = qobject_cast<QMenu*>(const_cast<QObject*>(object));
                menu && qobject_cast<QMenuBar*>(menu->parent()))
                return menu;
    return nullptr;
}

QMenu* TFormMain::SubMenu(QMenu* AParent, const std::string& ASource) const
{
    if (!AParent) return nullptr;
    for (QAction* entry : AParent->actions())
        if (QMenu* menu = entry->menu(); menu && SourceText(menu) == ASource) return menu;
    return nullptr;
}

void TFormMain::BuildLanguageMenu(QMenu* AMenu)
{
    const std::string preference = FPreferences->Language;
    auto* group = new QActionGroup(AMenu);
    const auto addItem = [&](const std::string& ACaption, int ATag, bool AChecked) {
        auto* item = new QAction(QString::fromStdString(ACaption), AMenu);
        item->setCheckable(true);
        item->setChecked(AChecked);
        group->addAction(item);
        item->setData(ATag);
        AMenu->addAction(item);
        connect(item, &QAction::triggered, this, [this, ATag] {
            const std::vector<TMenuLanguage>& languages = MenuLanguages();
            SetInterfaceLanguage(ATag >= 0 ? languages[static_cast<size_t>(ATag)].Code : "");
        });
        FLanguageItems.push_back(item);
        return item;
    };
    FSources[addItem(Translate("Lingua del sistema"), -1, preference.empty())] = "Lingua del sistema";
    AMenu->addSeparator();
    int tag = 0;
    for (const TMenuLanguage& language : MenuLanguages()) {
        addItem(language.Caption, tag, preference == language.Code);
        ++tag;
    }
}

} // namespace qm
