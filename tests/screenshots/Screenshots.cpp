// Renders every window of the editor offscreen to PNG files, so the interface can be looked at
// without a display: Screenshots <folder> <theme id> <scale label> [<language>]; with a language
// every window is built in it, and the files' names end with it.

#include "effects/UEffectsBuiltin.h"
#include "mainwindow/UFormMain.h"
#include "model/USpriteDocument.h"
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
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 4) {
        std::fprintf(stderr, "usage: Screenshots FOLDER THEME SCALE [LANGUAGE]\n");
        return 2;
    }
    std::string pattern = "/tmp/qm-shots-XXXXXX";
    if (const char* folder = mkdtemp(pattern.data())) {
        setenv("XDG_CONFIG_HOME", folder, 1);
        // A screen as large as a desktop's, so tall menus open in one column as they would there
        // (the offscreen platform's own screen is 800 x 600).
        const std::string config = std::string(folder) + "/screen.json";
        if (FILE* file = std::fopen(config.c_str(), "w")) {
            std::fputs(R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": 2560, "height": 1600,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})",
                       file);
            std::fclose(file);
            if (std::string(std::getenv("QT_QPA_PLATFORM")) == "offscreen")
                setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        }
    }
    QApplication app(argc, argv);
    qm::RegisterEmbeddedFonts();
    qm::RegisterBuiltinEffects();  // as the editor does before its window, for the Effects menu
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string theme = argv[2];
    const std::string language = argc > 4 ? argv[4] : "";
    const QString suffix = language.empty() ? QString("-%1-%2.png").arg(argv[2], argv[3])
                                            : QString("-%1-%2-%3.png").arg(argv[2], argv[3], argv[4]);
    QDir().mkpath(folder);

    const std::vector<std::string> args = {"--capture=screenshots", "--theme=" + theme};
    qm::TFormMain form(&args);
    form.resize(1280, 800);
    form.show();
    if (!language.empty()) form.SetInterfaceLanguage(language);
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
    form.OpenDocument(qm::MakeScreenshotSprite(), (folder + "/slime.quillmere").toStdString());
    save(&form, "main-window");
    std::vector<qm::TScreenshotWindow> windows = qm::ScreenshotWindows();
    for (const auto& window : qm::RegisteredScreenshotWindows()) windows.push_back(window);
    for (const auto& window : windows) {
        std::unique_ptr<QWidget> widget = window.Create(form);
        if (widget) save(widget.get(), QString::fromStdString(window.Name));
    }
    return failures == 0 ? 0 : 1;
}
