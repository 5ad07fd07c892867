// The RPG Maker import window with a folder of sheets listed (recognised sheets, enlarged art,
// a sheet whose type the name does not tell, a picture that is no sheet), before and after a run.

#include "tests/screenshots/ScreenshotWindows.h"

#include <QApplication>
#include <QListWidget>

#include <stdlib.h>

#include <filesystem>

#include "mainwindow/UFormMain.h"
#include "shell/ui/UFormImportReport.h"
#include "tilemaps/URpgMakerImport.h"
#include "tilemaps/ui/UFormRpgMakerImport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A sheet of the type with cells of ACell pixels in a few earthy colours, as drawn art has.
TRgbaImage SampleSheet(TRpgTileType AType, int32_t ACell, int32_t AScale)
{
    static const TAlphaColor colors[6] = {0xFF4C9A44u, 0xFF3E7D38u, 0xFF9A6A40u, 0xFF7C5434u, 0xFF4A78C0u, 0xFF8C8780u};
    const TPoint size = RpgSheetSize(AType);
    TRgbaImage image(size.X * ACell * AScale, size.Y * ACell * AScale);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const int32_t cx = x / (ACell * AScale), cy = y / (ACell * AScale);
            const int32_t shade = ((x / AScale) % 5 == 0 || (y / AScale) % 7 == 0) ? 1 : 0;
            image.Row(y)[x] = colors[((cx + 2 * cy) % 3) * 2 + shade];
        }
    return image;
}

// The window with a sample folder listed; after a run into a folder beside it when asked.
std::unique_ptr<QWidget> RpgImportWindow(TFormMain& AMain, bool ARun)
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
    if (ARun) {
        form->ImportClick();
        while (form->Running()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::error_code error;
    fs::remove_all(pattern, error);
    return form;
}

const TScreenshotRegistrar registrar({
    {"window-rpgmaker-import", [](TFormMain& AMain) { return RpgImportWindow(AMain, false); }},
    {"window-rpgmaker-import-done", [](TFormMain& AMain) { return RpgImportWindow(AMain, true); }},
    {"question-rpgmaker-replace",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return RpgImportReplaceQuestion(nullptr, AMain.Theme(),
                                         {"/home/anna/Progetto RPG-godot/Outside_A2.png",
                                          "/home/anna/Progetto RPG-godot/Outside_A2.quillmere"});
     }},
});

} // namespace
} // namespace qm
