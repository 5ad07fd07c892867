// The menu bar: every command of the window as an action, built once from the menu tree.

#include "mainwindow/UFormMain.h"

#include "model/ULocalization.h"
#include "shell/ui/UShortcutKeys.h"
#include "shell/UMainMenuTree.h"
#include "views/UPixelCanvasView.h"
#include "views/UToolbox.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string_view>

namespace qm {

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
        {"ResetPanelLayout", [this] { FPanelColumn->ResetPanelLayout(); }},
        {"ActUndo", [this] { ActUndo(); }},
        {"ActRedo", [this] { ActRedo(); }},
        {"ActZoomIn", [this] { ActZoomIn(); }},
        {"ActZoomOut", [this] { ActZoomOut(); }},
        {"ActFitToWindow", [this] { ActFitToWindow(); }},
        {"ActPixelGrid", [this] { ActPixelGrid(); }},
        // Preferences and shortcuts
        {"ActPreferences", [this] { ActPreferences(); }},
        {"ActShortcuts", [this] { FActions->EditShortcuts(); }},
    };
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->AddMenuCommands(commands);
    return commands;
}

void TFormMain::BuildMenus()
{
    // The fields that keep an action or a menu, by the tree's field names.
    static const std::map<std::string_view, QAction* TFormMain::*> actionFields = {
        {"FActUndo", &TFormMain::FActUndo},
        {"FActRedo", &TFormMain::FActRedo},
        {"FActNextTab", &TFormMain::FActNextTab},
        {"FActPrevTab", &TFormMain::FActPrevTab},
    };
    static const std::map<std::string_view, QMenu* TFormMain::*> menuFields = {
        {"FLanguageMenu", &TFormMain::FLanguageMenu},
        {"FWindowMenu", &TFormMain::FWindowMenu},
    };

    FActions->BuildMenuTree(*MenuBar(), MenuCommands(), [this](const TMenuRow& ARow, QMenu* AMenu, QAction* AAction) {
        if (AMenu) {
            if (const auto field = menuFields.find(ARow.Field); field != menuFields.end())
                this->*(field->second) = AMenu;
            if (AMenu == FLanguageMenu) BuildLanguageMenu(AMenu);
            return;
        }
        if (ARow.Flags & MenuRowFlags::Tileset) FTilesetActions.push_back(AAction);
        if (const auto field = actionFields.find(ARow.Field); field != actionFields.end())
            this->*(field->second) = AAction;
    });
    // The menu's Undo and Redo are words of their own: looked up without the context they would
    // read as a dialog's Cancel and as a tiling mode.
    FActUndo->setText(QString::fromStdString(MenuCaptionText("Annulla")));
    FActRedo->setText(QString::fromStdString(MenuCaptionText("Ripeti")));
    FWindowFixedCount = FWindowMenu ? static_cast<int32_t>(FWindowMenu->actions().size()) : 0;
}

QAction* TFormMain::NewAction(const std::string& ASource, const QKeySequence& AShortcut,
                              std::function<void()> AOnExecute)
{
    return FActions->NewAction(ASource, AShortcut, std::move(AOnExecute));
}

std::vector<QAction*> TFormMain::CommandActions(const std::string& ACommand) const
{
    return FActions->CommandActions(ACommand);
}

QAction* TFormMain::TriggeredAction() const { return qobject_cast<QAction*>(sender()); }

void TFormMain::RegisterDynamicAction(const std::string& AId, const std::string& AName, QAction* AAction)
{
    FActions->RegisterDynamicAction(AId, AName, AAction);
}

void TFormMain::UnregisterDynamicActions(const std::vector<QAction*>& AActions)
{
    FActions->UnregisterDynamicActions(AActions);
}

void TFormMain::ShortcutsApplied(bool AToolKeysChanged)
{
    // The toolbox shows the tools' letters; built again only when one of them changed, since
    // each build makes and styles every button anew (several times over at start-up otherwise).
    if (FToolbox && AToolKeysChanged) {
        FToolbox->Rebuild();
        if (FCanvasView && FCanvasView->GetTool()) FToolbox->SetActiveTool(FCanvasView->GetTool());
    }
    // The hints that name a command's key name the one it has now.
    if (FToolbox) FToolbox->SetRecordHint(HintWithKey(Translate("Registra frame"), CommandAction("ActRecord")));
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->KeysChanged();
    UpdateKeyHints();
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
    FActions->Remember(addItem(Translate("Lingua del sistema"), -1, preference.empty()), "Lingua del sistema");
    AMenu->addSeparator();
    int tag = 0;
    for (const TMenuLanguage& language : MenuLanguages()) {
        addItem(language.Caption, tag, preference == language.Code);
        ++tag;
    }
}

} // namespace qm
