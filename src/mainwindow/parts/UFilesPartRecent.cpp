// The "Apri recenti" menu of the File menu: the recent files, newest first, kept in the
// preferences.

#include "mainwindow/parts/UFilesPart.h"

#include "model/ULocalization.h"
#include "shell/UPreferences.h"

#include <QAction>
#include <QMenu>

#include <filesystem>

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

} // namespace

void TFilesPart::MenusBuilt()
{
    // The menu is looked up only once the menus exist. Until then FRecentMenu is null and
    // RebuildRecentMenu returns at once, so the first fill of the list happens here.
    FRecentMenu = FHost.SubMenu(FHost.TopMenu("File"), "Apri recenti");
    RebuildRecentMenu();
}

void TFilesPart::AddRecentFile(const std::string& AFileName)
{
    FHost.Preferences().AddRecent(AFileName);
    RebuildRecentMenu();
    FHost.SavePreferences();
}

void TFilesPart::RebuildRecentMenu()
{
    if (!FRecentMenu) return;
    // The old items are detached and deleted later rather than at once, because a rebuild also
    // runs from inside an item's own triggered handler (RecentFileClick, the "Svuota l'elenco"
    // item). Deleting the sender during its own signal is not allowed in Qt.
    const QList<QAction*> old = FRecentMenu->actions();
    for (qsizetype i = old.size() - 1; i >= 0; --i) {
        FRecentMenu->removeAction(old[i]);
        old[i]->deleteLater();
    }
    const std::vector<std::string> files = FHost.Preferences().RecentFiles();
    for (size_t i = 0; i < files.size(); ++i) {
        // Only the file name is shown, after its 1-based position. For example, the second entry
        // "art/hero.x" reads "2  hero.x". The full path goes into the item's data and into the
        // handler.
        const std::string name = std::filesystem::path(files[i]).filename().string();
        QAction* item = FRecentMenu->addAction(Q(fmt::sprintf("%d  %s", static_cast<int>(i + 1), name)));
        item->setData(Q(files[i]));
        // The path is captured by value, so the handler still has it after `files` goes out of
        // scope.
        QObject::connect(item, &QAction::triggered, FRecentMenu, [this, path = files[i]] { RecentFileClick(path); });
    }
    if (files.empty()) {
        FRecentMenu->addAction(Q(Translate("Nessun file recente")))->setEnabled(false);
    } else {
        FRecentMenu->addSeparator();
        QObject::connect(FRecentMenu->addAction(Q(Translate("Svuota l'elenco"))), &QAction::triggered, FRecentMenu,
                         [this] { ClearRecentFiles(); });
    }
}

void TFilesPart::RecentFileClick(const std::string& APath)
{
    std::error_code error;
    // The error_code overload does not throw: a path that cannot be checked counts as missing. It
    // is then reported, dropped from the preferences and from the menu.
    if (std::filesystem::exists(APath, error)) {
        OpenFile(APath);
        return;
    }
    FHost.ShowError(Translate("Il file non esiste più: ") + APath);
    FHost.Preferences().RemoveRecent(APath);
    RebuildRecentMenu();
    FHost.SavePreferences();
}

void TFilesPart::ClearRecentFiles()
{
    FHost.Preferences().ClearRecent();
    RebuildRecentMenu();
    FHost.SavePreferences();
}

} // namespace qm
