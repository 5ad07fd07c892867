// The one-off exports of the File menu on every kind of document, with the base colours shown
// and with a palette variant shown: each runs, or is refused, as its command says, and what it
// writes shows the document in the colours its dialog chose, or as the canvas shows it.

#include "AnswerEveryDialog.h"
#include "ExportColourKinds.h"
#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"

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

// One export command of the File menu: the file its save dialog is given, and the document kinds
// (P picture, A animation, S sheet, T tileset, I isometric picture, F bitmap font, N nine-slice)
// on which it is enabled, on which it writes, and on which it writes the base colours whatever
// is shown (its dialog's variant choice, left on "Solo la base", or the Aseprite file's palette).
struct TCommandRow {
    const char* Command;
    const char* File;
    const char* Enabled;
    const char* Writes;
    const char* Base = "";
};

constexpr const char* kEvery = "PASTIFN";

const std::vector<TCommandRow>& CommandRows()
{
    static const std::vector<TCommandRow> rows = {
        {"ActExportPng", "png.png", kEvery, kEvery},
        {"ActExportIndexedPng", "indexed.png", kEvery, kEvery},
        // On a sheet (tileset and font included) it runs "Foglio con JSON…".
        {"ActExportSpritesheet", "sheet.png", kEvery, kEvery, "PAIN"},
        {"ActExportGif", "anim.gif", kEvery, kEvery},
        {"ActExportSequence", "seq.png", kEvery, kEvery},
        {"ActExportSheetDocument", "sheetdoc.png", "STF", "STF"},
        {"ActExportBmFont", "font.fnt", "F", "F"},
        {"ActExportAseprite", "file.aseprite", kEvery, kEvery, kEvery},
        {"ActExportTiled", "", "T", "T"},
        {"ActExportLdtk", "", "T", "T"},
        {"ActExportMapPng", "map.png", "T", "T"},
        {"ActExportWithScript", "script.png", kEvery, kEvery, kEvery},
        {"ActExportGodotFrames", "frames.tres", "A", "A", "A"},
        {"ActExportGodotAnimations", "anims.tres", "A", "A"},
        // Enabled where a nine-slice may be marked; without one it says how to mark it.
        {"ActExportStyleBox", "box.tres", "PASIN", "N"},
        {"ActExportGodotPalette", "pal.tres", kEvery, kEvery},
        {"ActExportParallax", "bg.tscn", "PAIN", "PAIN"},
        {"ActExportGodotTileset", "", "T", "T"},
    };
    return rows;
}

class OneOffExports : public TMainWindowTest {};

// Every export command of the File menu (taken from the menus, so none slips by) on every
// document kind, with the base colours shown and with the variant "Notte" shown: enabled and
// writing where its command says, refused with a word where it is enabled and cannot write, and
// its pictures in the colours its dialog chose ("Solo la base", as the dialogs start), the base
// palette of the Aseprite file, or, without a choice, the colours shown; "Esporta PNG…" and
// "Esporta PNG indicizzato…" pixel for pixel the frame shown.
TEST_F(OneOffExports, EveryCommandOnEveryDocumentKindWritesTheColoursOfItsRule)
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
    WriteBytes(File("scripts/shown.lua"), kShownScript);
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
                const bool base = !night || std::string_view(row.Base).find(kind) != std::string_view::npos;
                std::set<TAlphaColor> colours;
                for (const std::string& file : written) colours.merge(PictureColours(file));
                EXPECT_TRUE(colours.contains(base ? kRed : kNight)) << Status();
                EXPECT_FALSE(colours.contains(base ? kNight : kRed)) << Status();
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
