// The project folder panel beside the tool column, over a game folder of sample projects,
// pictures, an Aseprite file and palettes (one project open and modified), as a grid and as a
// list with a filter typed.

#include "tests/screenshots/ScreenshotWindows.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "algorithms/UPngWriter.h"
#include "files/UAsepriteWriter.h"
#include "files/UProjectFile.h"
#include "files/USampleDocuments.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UProjectPart.h"
#include "tests/support/WindowParts.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "operations/UPaletteFiles.h"
#include "views/UProjectFileList.h"
#include "views/UProjectPanel.h"

namespace qm {

namespace {

namespace fs = std::filesystem;

// A folder of the screenshot run, shaped like a user's game project.
const std::string& GameFolder()
{
    // The lambda runs only once, on the first call, so both project shots share one folder.
    // mkdtemp fills in the XXXXXX of the pattern in place, which gives a new directory under the
    // system temporary folder.
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "qm-shots-XXXXXX").string();
        const fs::path root = ::mkdtemp(pattern.data());
        // The game folder sits three levels below the mkdtemp root, which the exit handler below
        // climbs back up to remove.
        const fs::path game = root / "Documenti" / "giochi" / "cavaliere";
        fs::create_directories(game / "personaggi");
        fs::create_directories(game / "sfondi");
        WriteSampleDocuments(game.string());
        // The sky is 48 x 32 pixels, stored row after row at index y * 48 + x, in three horizontal
        // bands: rows 0 to 7, rows 8 to 22 (15 rows) and rows 23 to 31 (9 rows).
        std::vector<TAlphaColor> sky(48 * 32);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 48; ++x)
                sky[static_cast<size_t>(y * 48 + x)] = y > 22 ? 0xFF38B764u : (y < 8 ? 0xFF3B5DC9u : 0xFF41A6F6u);
        {
            // The inner block ends the ofstream's life here, so the PNG is flushed and closed
            // before the rest of the folder is written.
            std::ofstream png(game / "cielo.png", std::ios::binary);
            WritePngRgba(png, 48, 32, sky);
        }
        TSpriteDocument coin(TDocumentKind::Static, 12, 12);
        BuildDefaultPalette(coin.Palette());
        // A pixel belongs to the coin when its squared distance from the centre (5.5, 5.5) is
        // under 30. For example (1, 5) gives 20.25 + 0.25 = 20.5 and is drawn, while (0, 5) gives
        // 30.25 + 0.25 and is not. Columns 0 to 4 take index 10 and the rest take index 11.
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                if ((x - 5.5) * (x - 5.5) + (y - 5.5) * (y - 5.5) < 30) coin.Cel(0, 0).SetPixel(x, y, x < 5 ? 10 : 11);
        // One drawing is saved both as an Aseprite file and in the project format. The project
        // copy is the file the shot opens later.
        SaveAsepriteFile(coin, (game / "moneta.aseprite").string());
        SaveProjectFile(coin, (game / "moneta_grande.quillmere").string());
        TPalette palette;
        BuildDefaultPalette(palette);
        // The same palette is written twice, to files with different extensions, so the panel
        // lists two palette entries.
        SavePaletteFile((game / "palette_notte.gpl").string(), palette, {});
        SavePaletteFile((game / "colori_base.hex").string(), palette, {});
        // A file named as a PNG that holds plain text instead of image data.
        std::ofstream(game / "bozza_rovinata.png", std::ios::binary) << "not a picture";
        // At exit, three parent_path steps lead from the game folder (cavaliere, then giochi, then
        // Documenti) back to the mkdtemp root, and the whole tree goes. The error_code overload
        // keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code error;
            fs::remove_all(fs::path(GameFolder()).parent_path().parent_path().parent_path(), error);
        });
        return game.string();
    }();
    return folder;
}

// Five fixed passes of the event loop, so that events posted while earlier ones are handled also
// run. It does not wait for anything in particular.
void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

std::unique_ptr<QWidget> ProjectPanelShot(TFormMain& AMain, bool AList)
{
    const std::string folder = GameFolder();
    // The panel gets the folder and is shown before its view mode is set.
    test::PartOf<TProjectPart>(AMain).SetProjectFolder(folder);
    test::PartOf<TProjectPart>(AMain).SetProjectPanelVisible(true);
    TProjectPanel* panel = test::PartOf<TProjectPart>(AMain).ProjectPanel();
    panel->SetViewMode(AList ? TProjectViewMode::List : TProjectViewMode::Grid);
    // The project copy is opened, then one pixel is changed through RunWithSnapshot so the change
    // lands in the history. The document is modified for the picture, and the later ActUndo can
    // take the change back.
    AMain.OpenFile((fs::path(folder) / "moneta_grande.quillmere").string());
    TSpriteDocument& document = *AMain.Document();
    RunWithSnapshot(document, *AMain.History(), "screenshot", [&] {
        document.Cel(0, 0).SetPixel(5, 5, 3);
        return true;
    });
    AMain.RefreshTabs();
    if (AList) panel->FilterEdit()->setText("mo");
    // Thumbnails come from the worker through the event loop.
    const auto ready = [&] {
        // Folder entries are left out. Every other entry counts as ready only once the list holds
        // a thumbnail for its key.
        for (const TProjectEntry& entry : panel->List()->Entries())
            if (entry.Kind != TProjectEntryKind::Folder && !panel->List()->HasThumbnail(entry.Key())) return false;
        return true;
    };
    // The loop waits at most 2000 rounds of 5 ms (about 10 seconds plus event time). After that
    // the picture is taken whether or not every thumbnail arrived.
    for (int i = 0; i < 2000 && !ready(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Settle();
    // The grab comes before the cleanup steps below. Those steps restore the filter, the history,
    // the tabs and the panel, so the next shot starts from the same main window state.
    QPixmap picture = AMain.grab();
    panel->FilterEdit()->clear();
    AMain.ActUndo();  // unmodified again, so the tab closes without asking
    AMain.ActCloseTab();
    test::PartOf<TProjectPart>(AMain).SetProjectPanelVisible(false);
    Settle();
    // The main window stays with its own owner. Only the grabbed picture is handed back, in a
    // widget the caller owns.
    return std::make_unique<TPictureWidget>(picture);
}

// This registrar is built during static initialization and appends both entries to
// RegisteredScreenshotWindows. The two entries differ only in the list flag they pass.
static const TScreenshotRegistrar registrar({
    {"project-panel-grid", [](TFormMain& AMain) { return ProjectPanelShot(AMain, false); }},
    {"project-panel-list", [](TFormMain& AMain) { return ProjectPanelShot(AMain, true); }},
});

} // namespace

} // namespace qm
