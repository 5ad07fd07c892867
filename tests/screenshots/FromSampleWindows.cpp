// The tileset-from-sample dialog on a painted island of grass on earth: its first preview on the
// test map, and the atlas with a second sample of sand.

#include "tests/screenshots/ScreenshotWindows.h"

#include <QApplication>
#include <QComboBox>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "algorithms/UPngWriter.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/UFromSampleServices.h"
#include "shell/ui/UScreenFit.h"
#include "tilegen/ui/UFormFromSample.h"

namespace qm {
namespace {

uint32_t Hash(int32_t X, int32_t Y, uint32_t ASalt)
{
    uint32_t h = static_cast<uint32_t>(X) * 374761393u + static_cast<uint32_t>(Y) * 668265263u + ASalt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Pixel art enlarged 4 times: a rounded island of three greens with a darker rim on earth of
// three browns with pebbles (ASand: sand colours instead).
TRgbaImage PaintedSample(int32_t AArt, bool ASand)
{
    const TAlphaColor grass[] = {0xFF3E7A2E, 0xFF4F9338, 0xFF68AD45, 0xFF2C5A24};
    const TAlphaColor earth[] = {0xFF7A5434, 0xFF8C6440, 0xFF6A4A2E, 0xFF4E3622};
    const TAlphaColor sand[] = {0xFFD8C07A, 0xFFE4CF8E, 0xFFC8AE68, 0xFFA88E50};
    TRgbaImage picture(AArt * 4, AArt * 4);
    const double c = (AArt - 1) / 2.0, r = AArt * 0.32;
    for (int32_t ay = 0; ay < AArt; ++ay)
        for (int32_t ax = 0; ax < AArt; ++ax) {
            const double wobble = (Hash(ax / 3, ay / 3, 5) % 100) / 100.0 * 1.6;
            const double d = std::hypot(ax - c, ay - c) - wobble;
            const uint32_t h = Hash(ax, ay, 11) % 10;
            TAlphaColor colour;
            if (ASand)
                colour = sand[h < 5 ? 0 : h < 8 ? 1 : h < 9 ? 2 : 3];
            else if (d < r - 1)
                colour = grass[h < 5 ? 1 : h < 8 ? 0 : 2];
            else if (d < r)
                colour = grass[3];
            else
                colour = earth[h < 5 ? 0 : h < 8 ? 1 : h < 9 ? 2 : 3];
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x) picture.Row(ay * 4 + y)[ax * 4 + x] = colour;
        }
    return picture;
}

std::string WriteSample(const std::filesystem::path& AFolder, const std::string& AName, const TRgbaImage& APicture)
{
    const auto file = AFolder / AName;
    std::ofstream out(file, std::ios::binary);
    WritePngRgba(out, APicture.Width, APicture.Height, APicture.Pixels);
    return file.string();
}

void WaitForPreview(TFormFromSample& ADialog)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ADialog.PreviewPending() && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QApplication::processEvents();
}

// AFit: the client area of a small screen, which the dialog is laid out for and then fitted into
// as a window opening there would be (empty: the screen's).
std::unique_ptr<QWidget> FromSample(TFormMain& AMain, bool AAtlas, QSize AFit = QSize())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-shot-sample-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return nullptr;
    const std::filesystem::path folder(pattern);
    const std::string first = WriteSample(folder, "isola-prato.png", PaintedSample(40, false));
    auto dialog = std::make_unique<TFormFromSample>(nullptr, AMain.Theme(), first, TSampleTilesetOptions::Default(),
                                                    FromSampleServices(AMain.Theme()), AFit);
    if (AFit.isValid()) FitDialogIntoSize(dialog.get(), AFit);
    dialog->show();
    WaitForPreview(*dialog);
    if (AAtlas) {
        dialog->SetSecondSample(WriteSample(folder, "sabbia.png", PaintedSample(24, true)));
        dialog->findChild<QComboBox*>("View")->setCurrentIndex(1);
        WaitForPreview(*dialog);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return dialog;
}

const TScreenshotRegistrar registrar({
    {"dialog-from-sample", [](TFormMain& AMain) { return FromSample(AMain, false); }},
    {"dialog-from-sample-atlas", [](TFormMain& AMain) { return FromSample(AMain, true); }},
    // As a 1024 x 768 screen with a window's frame holds it: its settings scroll beside the preview.
    {"dialog-from-sample-1024", [](TFormMain& AMain) { return FromSample(AMain, false, QSize(1008, 720)); }},
});

} // namespace
} // namespace qm
