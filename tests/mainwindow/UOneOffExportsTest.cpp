// The one-off exports of the File menu on every kind of document, with the base colours shown
// and with a palette variant shown: each runs, or is refused, as its command says, and what it
// writes shows the document as the canvas shows it.

#include "export/FontTestSupport.h"
#include "export/TileExportTestSupport.h"

#include "AnswerEveryDialog.h"
#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"

#include "algorithms/UCompositor.h"
#include "files/UAsepriteReader.h"
#include "model/UGridSettings.h"
#include "model/UNineSlice.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "shell/UMainMenuTree.h"

#include <QAction>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string_view>

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

// Colour 1 of the palette in its variant "Notte"; nothing else in the documents has it.
constexpr TAlphaColor kNight = 0xFFFF00FFu;

// The document kinds of the window, each with pixels of palette colour 1 (red in the base
// colours) and a variant "Notte" that shows them magenta.
std::unique_ptr<TSpriteDocument> MakeKind(char AKind, const fs::path& AFolder)
{
    std::unique_ptr<TSpriteDocument> document;
    switch (AKind) {
    case 'P':
    case 'I':
    case 'N':
        document = MakeDocument(TDocumentKind::Static, 6, 6);
        document->Cel(0, 0).FillRect({1, 1, 5, 5}, 1);
        document->Cel(0, 0).SetPixel(0, 0, 2);
        break;
    case 'A':
        document = MakeDocument(TDocumentKind::Animation, 4, 4, 2);
        document->Cel(0, 0).SetPixel(1, 1, 1);
        document->Cel(0, 1).SetPixel(2, 2, 1);
        document->AddLayer("Colline", 1);
        document->Cel(1, 0).SetPixel(0, 3, 1);
        document->Cel(1, 1).SetPixel(3, 0, 2);
        document->AddTag("corsa", 0, 1, TAnimDirection::Forward);
        break;
    case 'S':
        document = MakeDocument(TDocumentKind::Static, 4, 2);
        document->Cel(0, 0).FillRect({0, 0, 3, 2}, 1);
        document->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
        break;
    case 'T': {
        TTileset tileset;
        tileset.Map().Resize(3, 2);
        tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, 0));
        tileset.Map().SetCell(2, 1, TMapCell::Create(3, 1, 0));
        tileset.GodotExport = TileExportSettings(AFolder.string(), "t");
        document = MakeTileDocument(tileset);
        break;
    }
    case 'F': document = MakeFontDocument(); break;
    }
    if (AKind == 'I') {
        const std::unique_ptr<TGridSettings> grids = document->Grids().Clone();
        grids->IsoEnabled = true;
        document->SetGrids(*grids);
    }
    if (AKind == 'N') document->SetNineSlices({TNineSlice::Create(-1, 2, 2, 2, 2)});
    const int32_t night = document->Palette().AddVariant("Notte", -1);
    document->Palette().SetVariantColor(night, 1, kNight);
    return document;
}

// One export command of the File menu: the file its save dialog is given, and the document kinds
// (P picture, A animation, S sheet, T tileset, I isometric picture, F bitmap font, N nine-slice)
// on which it is enabled and on which it writes.
struct TCommandRow {
    const char* Command;
    const char* File;
    const char* Enabled;
    const char* Writes;
};

constexpr const char* kEvery = "PASTIFN";

const std::vector<TCommandRow>& CommandRows()
{
    static const std::vector<TCommandRow> rows = {
        {"ActExportPng", "png.png", kEvery, kEvery},
        {"ActExportIndexedPng", "indexed.png", kEvery, kEvery},
        // On a sheet (tileset and font included) it runs "Foglio con JSON…".
        {"ActExportSpritesheet", "sheet.png", kEvery, kEvery},
        {"ActExportGif", "anim.gif", kEvery, kEvery},
        {"ActExportSequence", "seq.png", kEvery, kEvery},
        {"ActExportSheetDocument", "sheetdoc.png", "STF", "STF"},
        {"ActExportBmFont", "font.fnt", "F", "F"},
        {"ActExportAseprite", "file.aseprite", kEvery, kEvery},
        {"ActExportTiled", "", "T", "T"},
        {"ActExportLdtk", "", "T", "T"},
        {"ActExportMapPng", "map.png", "T", "T"},
        {"ActExportWithScript", "script.png", kEvery, kEvery},
        {"ActExportGodotFrames", "frames.tres", "A", "A"},
        {"ActExportGodotAnimations", "anims.tres", "A", "A"},
        // Enabled where a nine-slice may be marked; without one it says how to mark it.
        {"ActExportStyleBox", "box.tres", "PASIN", "N"},
        {"ActExportGodotPalette", "pal.tres", kEvery, kEvery},
        {"ActExportParallax", "bg.tscn", "PAIN", "PAIN"},
        {"ActExportGodotTileset", "", "T", "T"},
    };
    return rows;
}

// Every file under the folder by the identity of its data: an export moves each file it writes
// into place, so a file written again, with the same bytes too, is another one.
std::map<std::string, std::pair<dev_t, ino_t>> FolderFiles(const fs::path& AFolder)
{
    std::map<std::string, std::pair<dev_t, ino_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(AFolder)) {
        struct stat info {};
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0)
            files[entry.path().string()] = {info.st_dev, info.st_ino};
    }
    return files;
}

// The opaque colours of a written picture, as an outside reader decodes it (ImageMagick; the
// program's own reader for an Aseprite file, whose palette it shows).
std::set<TAlphaColor> PictureColours(const std::string& AFile)
{
    std::set<TAlphaColor> colours;
    if (AFile.ends_with(".aseprite")) {
        std::vector<TAsepriteNote> notes;
        const auto read = LoadAsepriteFile(AFile, notes);
        for (int32_t f = 0; f < read->FrameCount(); ++f) {
            const TRgbaImage image = RenderFrame(*read, f);
            for (const TAlphaColor pixel : image.Pixels)
                if (pixel >> 24 == 255) colours.insert(pixel);
        }
        return colours;
    }
    if (!AFile.ends_with(".png") && !AFile.ends_with(".gif")) return colours;
    for (const TAlphaColor pixel : MagickPixels(AFile))
        if (pixel >> 24 == 255) colours.insert(pixel);
    return colours;
}

class OneOffExports : public TMainWindowTest {};

// Every export command of the File menu (taken from the menus, so none slips by) on every
// document kind, with the base colours shown and with the variant "Notte" shown: enabled and
// writing where its command says, refused with a word where it is enabled and cannot write, and
// its pictures in the colours shown; "Esporta PNG…" and "Esporta PNG indicizzato…" pixel for
// pixel the frame shown.
TEST_F(OneOffExports, EveryCommandOnEveryDocumentKindWritesTheDocumentAsShown)
{
    QM_REQUIRE_TOOL("convert");
    std::set<std::string> listed;
    for (const TCommandRow& row : CommandRows()) listed.insert(row.Command);
    std::set<std::string> commands;
    bool inFile = false;
    for (const TMenuRow& row : MainMenuRows()) {
        if (row.Depth == 0) inFile = std::string_view(row.Caption) == "File";
        // The targets dialog's "Esporta ora" runs a stored target, not a one-off.
        if (inFile && std::string_view(row.Command).starts_with("ActExport") && std::string_view(row.Command) != "ActExportTargets")
            commands.insert(row.Command);
    }
    EXPECT_EQ(commands, listed) << "every export command of the File menu is tried";

    fs::create_directories(File("scripts"));
    WriteBytes(File("scripts/shown.lua"), R"lua(
return { kind = "exporter", name = "Shown", extension = "png",
  export = function(doc, out, params) out:png(params.baseName .. ".png", doc:compose(1)) end }
)lua");
    StartForm(true);
    ScriptLibrary().Configure(File("scripts"), "", {});
    ScriptLibrary().Refresh();
    InstallScriptExportHook();
    for (const char kind : std::string(kEvery))
        for (const bool night : {false, true}) {
            const std::string name = std::string(1, kind) + (night ? "-notte" : "-base");
            SCOPED_TRACE(name);
            const fs::path folder = Folder / name;
            fs::create_directories(folder);
            auto document = MakeKind(kind, folder);
            if (night) document->Palette().SetActiveVariant(0);
            const TAlphaColor shown = night ? kNight : kRed;
            const TAlphaColor hidden = night ? kRed : kNight;
            const TRgbaImage frame = RenderFrame(*document, 0);
            Form->OpenDocument(std::move(document), "");
            for (const TCommandRow& row : CommandRows()) {
                SCOPED_TRACE(row.Command);
                QAction* action = Form->CommandAction(row.Command);
                ASSERT_NE(action, nullptr);
                const bool enabled = std::string_view(row.Enabled).find(kind) != std::string_view::npos;
                const bool writes = std::string_view(row.Writes).find(kind) != std::string_view::npos;
                EXPECT_EQ(action->isEnabled(), enabled);
                if (!action->isEnabled()) continue;
                const auto before = FolderFiles(folder);
                Form->StatusBar().Message()->clear();
                AnswerEveryDialog((folder / row.File).string(), [&] { action->trigger(); });
                std::vector<std::string> written;
                for (const auto& [file, identity] : FolderFiles(folder))
                    if (!before.contains(file) || before.at(file) != identity) written.push_back(file);
                if (!writes) {
                    EXPECT_TRUE(written.empty());
                    EXPECT_FALSE(Status().empty()) << "a refusal says why";
                    continue;
                }
                if (written.empty()) {
                    ADD_FAILURE() << "nothing written: " << Status();
                    continue;
                }
                EXPECT_EQ(Form->Document()->Palette().ActiveVariant(), night ? 0 : -1);
                if (std::string_view(row.Command) == "ActExportGodotPalette") {
                    // Indices and a palette texture of every colouring: the shader shows the colours.
                    continue;
                }
                std::set<TAlphaColor> colours;
                for (const std::string& file : written) colours.merge(PictureColours(file));
                EXPECT_TRUE(colours.contains(shown)) << Status();
                EXPECT_FALSE(colours.contains(hidden)) << Status();
                if (std::string_view(row.File).ends_with("png.png") || std::string_view(row.File) == "indexed.png") {
                    std::vector<TAlphaColor> pixels;
                    for (const TAlphaColor pixel : frame.Pixels) pixels.push_back(pixel >> 24 == 0 ? 0 : pixel);
                    std::vector<TAlphaColor> read;
                    for (const TAlphaColor pixel : MagickPixels(folder / row.File)) read.push_back(pixel >> 24 == 0 ? 0 : pixel);
                    EXPECT_EQ(read, pixels);
                }
            }
        }
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
}

} // namespace
} // namespace qm
