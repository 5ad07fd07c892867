// Every top menu of the main window opened, below the menu bar, with its submenus opened
// beside it at the height of their entries.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace qm {

namespace {

// Pops the menu up at the screen origin, since only its own picture is kept. It settles it, grabs
// it and hides it again before the next menu opens.
QPixmap OpenedMenu(QMenu* AMenu)
{
    AMenu->popup(QPoint(0, 0));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QPixmap picture = AMenu->grab();
    AMenu->hide();
    return picture;
}

std::unique_ptr<QWidget> MenuShot(TFormMain& AMain, int AIndex)
{
    QMenuBar* bar = AMain.MenuBar();
    const QList<QAction*> tops = bar->actions();
    // Returns nullptr when the bar has no top entry at AIndex, or that entry has no menu.
    if (AIndex >= tops.size() || !tops[AIndex]->menu()) return nullptr;
    QMenu* menu = tops[AIndex]->menu();
    const QPixmap barPicture = bar->grab();
    const QPixmap menuPicture = OpenedMenu(menu);
    // The menu is drawn under its title: left is the title's x in the bar, and top is the bar's
    // height.
    const int left = bar->actionGeometry(tops[AIndex]).x();
    const int top = bar->height();

    // The submenus, left to right beside the menu, each at the height of its entry.
    struct TPlaced {
        QPixmap Picture;
        QPoint At;
    };
    std::vector<TPlaced> placed;
    // Sizes are taken in device-independent pixels, matching the logical coordinates the painter
    // uses.
    int x = left + menuPicture.deviceIndependentSize().toSize().width();
    int height = top + menuPicture.deviceIndependentSize().toSize().height();
    for (QAction* entry : menu->actions()) {
        // Skips entries with no submenu, hidden entries and submenus without actions.
        if (!entry->menu() || !entry->isVisible() || entry->menu()->actions().isEmpty()) continue;
        const QPixmap sub = OpenedMenu(entry->menu());
        const QPoint at(x, top + menu->actionGeometry(entry).y());
        placed.push_back({sub, at});
        // Leaves 4 pixels between neighbouring submenus.
        x += sub.deviceIndependentSize().toSize().width() + 4;
        height = std::max(height, at.y() + sub.deviceIndependentSize().toSize().height());
    }
    // At least as wide as the bar, even when the menus are narrower.
    const int width = std::max(barPicture.deviceIndependentSize().toSize().width(), x);

    const qreal ratio = barPicture.devicePixelRatio();
    // Allocated in device pixels at the bar's ratio, then marked with that ratio. With a ratio of
    // 2, a logical 800 x 600 becomes 1600 x 1200, so the grabs keep full resolution.
    QPixmap picture(QSize(width, height) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(AMain.palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, barPicture);
    painter.drawPixmap(left, top, menuPicture);
    for (const TPlaced& sub : placed) painter.drawPixmap(sub.At, sub.Picture);
    painter.end();

    return std::make_unique<TPictureWidget>(picture);
}

// Names only label the shots; the menu is chosen by position. Index 0 gives "menu-1-file", so this
// list must follow the bar's order.
std::vector<TScreenshotWindow> MenuWindows()
{
    static const char* names[] = {"file", "edit", "view", "layer", "animation", "effects",
                                  "sheet", "tileset", "palette", "script", "window", "help"};
    std::vector<TScreenshotWindow> windows;
    int index = 0;
    for (const char* name : names) {
        windows.push_back({std::string("menu-") + std::to_string(index + 1) + "-" + name,
                           [index](TFormMain& AMain) { return MenuShot(AMain, index); }});
        ++index;
    }
    return windows;
}

const TScreenshotRegistrar registrar(MenuWindows());

} // namespace

} // namespace qm
