// Renders every window of the editor offscreen to PNG files, so the interface can be looked at
// without a display: Screenshots <folder> <theme id> <scale label> [<language>]; with a language
// every window is built in it, and the files' names end with it.

#include "effects/UEffectsBuiltin.h"
#include "mainwindow/UFormMain.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "operations/UDefaultPalette.h"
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

namespace {

// A small animated slime on the default palette: a shadow, a body that squashes over four
// frames and its eyes, each on a layer of its own.
std::unique_ptr<qm::TSpriteDocument> MakeSampleSprite()
{
    constexpr int32_t side = 48;
    auto doc = std::make_unique<qm::TSpriteDocument>(qm::TDocumentKind::Animation, side, side);
    qm::BuildDefaultPalette(doc->Palette());
    doc->GetLayer(0).SetName("Shadow");
    doc->AddLayer("Body", -1);
    doc->AddLayer("Eyes", -1);
    for (int32_t f = 1; f < 4; ++f) doc->AddFrame(-1, 120);
    const int32_t squash[4] = {0, 2, 4, 2};
    for (int32_t f = 0; f < 4; ++f) {
        const double rx = 15 + squash[f] * 0.75, ry = 12 - squash[f] * 0.75;
        const double cx = 23.5, cy = 38 - ry;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                const double sx = (x - cx) / (rx + 2), sy = (y - 39.5) / 2.5;
                if (sx * sx + sy * sy <= 1) doc->Cel(0, f).SetPixel(x, y, 3);
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                const double d = dx * dx + dy * dy;
                if (d > 1) continue;
                uint8_t index = 11;                                  // green
                if (d > 0.78 || dy > 0.55) index = 10;               // dark green rim and belly
                if (dx < -0.2 && dx > -0.55 && dy < -0.35 && dy > -0.7) index = 5;  // highlight
                doc->Cel(1, f).SetPixel(x, y, index);
            }
        for (const int32_t ex : {17, 28}) {
            const int32_t ey = static_cast<int32_t>(cy) - 1;
            for (int32_t y = ey; y < ey + 4; ++y)
                for (int32_t x = ex; x < ex + 3; ++x) doc->Cel(2, f).SetPixel(x, y, 1);
            doc->Cel(2, f).SetPixel(ex, ey, 5);
        }
    }
    return doc;
}

} // namespace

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
    form.OpenDocument(MakeSampleSprite(), (folder + "/slime.quillmere").toStdString());
    save(&form, "main-window");
    std::vector<qm::TScreenshotWindow> windows = qm::ScreenshotWindows();
    for (const auto& window : qm::RegisteredScreenshotWindows()) windows.push_back(window);
    for (const auto& window : windows) {
        std::unique_ptr<QWidget> widget = window.Create(form);
        if (widget) save(widget.get(), QString::fromStdString(window.Name));
    }
    return failures == 0 ? 0 : 1;
}
