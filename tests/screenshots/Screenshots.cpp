// Renders every window of the editor offscreen to PNG files, so the interface can be looked at
// without a display: Screenshots <folder> <theme id> <scale label>.

#include "mainwindow/UFormMain.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/USystemFonts.h"
#include "tests/screenshots/ScreenshotWindows.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 4) {
        std::fprintf(stderr, "usage: Screenshots FOLDER THEME SCALE\n");
        return 2;
    }
    std::string pattern = "/tmp/qm-shots-XXXXXX";
    if (const char* folder = mkdtemp(pattern.data())) setenv("XDG_CONFIG_HOME", folder, 1);
    QApplication app(argc, argv);
    qm::RegisterEmbeddedFonts();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string theme = argv[2];
    const QString suffix = QString("-%1-%2.png").arg(argv[2], argv[3]);
    QDir().mkpath(folder);

    const std::vector<std::string> args = {"--capture=screenshots", "--theme=" + theme};
    qm::TFormMain form(&args);
    form.resize(1280, 800);
    form.show();
    int failures = 0;
    const auto save = [&](QWidget* AWidget, const QString& AName) {
        AWidget->show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString file = folder + "/" + AName + suffix;
        if (!AWidget->grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
            ++failures;
        }
    };
    save(&form, "main-window");
    std::vector<qm::TScreenshotWindow> windows = qm::ScreenshotWindows();
    for (const auto& window : qm::RegisteredScreenshotWindows()) windows.push_back(window);
    for (const auto& window : windows) {
        std::unique_ptr<QWidget> widget = window.Create(form);
        if (widget) save(widget.get(), QString::fromStdString(window.Name));
    }
    return failures == 0 ? 0 : 1;
}
