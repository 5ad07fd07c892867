// The RPG Maker import window with a folder of sheets listed: recognised sheets, enlarged art,
// a sheet whose type the name does not tell and a picture that is no sheet.

#include "tests/screenshots/ScreenshotWindows.h"

#include <QListWidget>

#include <stdlib.h>

#include <filesystem>

#include "mainwindow/UFormMain.h"
#include "tilemaps/URpgMakerImport.h"
#include "tilemaps/ui/UFormRpgMakerImport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A sheet of the type with cells of ACell pixels, each cell a tint of its own.
TRgbaImage SampleSheet(TRpgTileType AType, int32_t ACell, int32_t AScale)
{
    const TPoint size = RpgSheetSize(AType);
    TRgbaImage image(size.X * ACell * AScale, size.Y * ACell * AScale);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const int32_t cx = x / (ACell * AScale), cy = y / (ACell * AScale);
            image.Row(y)[x] = MakeAlphaColor(static_cast<uint8_t>(40 + cx * 12), static_cast<uint8_t>(60 + cy * 10),
                                             static_cast<uint8_t>(90 + ((x / AScale) % 4) * 8), 255);
        }
    return image;
}

std::unique_ptr<QWidget> RpgImportWindow(TFormMain& AMain)
{
    std::string pattern = (fs::temp_directory_path() / "qm-shot-rpg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return nullptr;
    const fs::path folder = fs::path(pattern) / "Progetto RPG";
    fs::create_directories(folder / "img" / "tilesets");
    const auto write = [&](const char* AName, const TRgbaImage& AImage) {
        WritePngFileSafely((folder / "img" / "tilesets" / AName).string(), AImage);
    };
    write("Outside_A2.png", SampleSheet(TRpgTileType::A2, 16, 1));
    write("Outside_A5.png", SampleSheet(TRpgTileType::A5, 16, 1));
    write("Outside_B.png", SampleSheet(TRpgTileType::BE, 16, 2));
    write("Acqua.png", SampleSheet(TRpgTileType::A1, 16, 1));
    write("Titolo.png", TRgbaImage(40, 30));
    auto form = std::make_unique<TFormRpgMakerImport>(nullptr, AMain.Theme(), "");
    form->AddPath(folder.string(), true);
    form->List()->setCurrentRow(0);
    std::error_code error;
    fs::remove_all(pattern, error);
    return form;
}

const TScreenshotRegistrar registrar({
    {"window-rpgmaker-import", RpgImportWindow},
});

} // namespace
} // namespace qm
