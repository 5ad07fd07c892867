// Every road that reads a file the user chose, given a named pipe, /dev/zero and (as root) the
// kernel's message log: each comes back at once with its message, none waits or reads without end.
// Each road runs on a thread of its own under a watchdog, so one that waits fails the test
// program instead of holding it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "algorithms/UPngReader.h"
#include "algorithms/UPngWriter.h"
#include "export/UExportMarks.h"
#include "files/UAsepriteReader.h"
#include "files/UFileCommands.h"
#include "files/UImageImport.h"
#include "files/UProjectFile.h"
#include "files/USheetImport.h"
#include "model/UAtomicFile.h"
#include "model/UChosenFile.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteFiles.h"
#include "operations/UPaletteLink.h"
#include "operations/UStampLibrary.h"
#include "scripting/ULuaRuntime.h"
#include "support/BoundedCall.h"
#include "tilegen/USampleDialog.h"
#include "tilemaps/ULevelImport.h"
#include "tilemaps/URpgImportList.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A road: the file name it is given (its extension picks the reader) and what it does with it;
// it returns what the user is told (an error's text) or, for a road that only looks, what it
// decided.
struct TRoad {
    const char* Name;
    const char* FileName;
    std::function<std::string(const std::string&)> Run;
    bool Looks = false;  // only looks at the file and decides, saying nothing
};

template <typename TCall>
std::string Message(TCall ACall)
{
    try {
        ACall();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "read";
}

const TPalette& NoPalette()
{
    static const TPalette palette;
    return palette;
}

std::string LoadPalette(const std::string& APath)
{
    return Message([&] {
        TPalette palette;
        TPaletteMeta meta;
        LoadPaletteFile(APath, palette, meta);
    });
}

std::vector<TRoad> Roads()
{
    return {
        {"Ctrl+I, and a PNG opened", "pic.png",
         [](const std::string& APath) {
             return Message([&] { ImportImage(APath, TImageImportMode::NewPalette, NoPalette()); });
         }},
        {"sheet preview and reader", "pic.png", [](const std::string& APath) { return Message([&] { LoadPngFile(APath); }); }},
        {"PNG come spritesheet", "pic.png",
         [](const std::string& APath) {
             return Message([&] {
                 ImportSheetFrames(APath, SheetSliceFromCount(16, 16, 2, 2), TImageImportMode::NewPalette, NoPalette());
             });
         }},
        {"Sequenza di PNG", "pic.png",
         [](const std::string& APath) {
             return Message([&] { ImportFrameFiles({APath}, TImageImportMode::NewPalette, NoPalette()); });
         }},
        {"Importa palette", "pal.hex",
         LoadPalette},
        {"Estrai da un'immagine", "pic.png",
         LoadPalette},
        {"Collega a un file di palette", "pal.gpl", [](const std::string& APath) { return Message([&] { LoadLinkedPalette(APath); }); }},
        {"a stamp", "stamp.png", [](const std::string& APath) { return Message([&] { LoadStamp(APath); }); }},
        {"Nuovo da campione", "sample.png", [](const std::string& APath) { return Message([&] { LoadSamplePicture(APath); }); }},
        {"a level from a picture", "level.png",
         [](const std::string& APath) { return Message([&] { ImportLevel(APath, TLevelImportOptions{}, NoPalette()); }); }},
        {"Ctrl+O, a project", "level.quillmere", [](const std::string& APath) { return Message([&] { LoadProjectFile(APath); }); }},
        {"Ctrl+O, an Aseprite file", "hero.aseprite",
         [](const std::string& APath) {
             return Message([&] {
                 std::vector<TAsepriteNote> notes;
                 LoadAsepriteFile(APath, notes);
             });
         }},
        {"a script run from its file", "tool.lua",
         [](const std::string& APath) {
             return Message([&] {
                 TLuaRuntime runtime;
                 runtime.RunFile(APath, 0);
             });
         }},
        {"a settings or scene text", "scene.tscn", [](const std::string& APath) { return Message([&] { ReadWholeFile(APath); }); }},
        // Roads that only look at a file decide without waiting.
        {"Ctrl+O, the kind of file", "level.quillmere",
         [](const std::string& APath) { return ClassifyOpenFile(APath) == TOpenFileKind::Project ? "project" : "other"; }, true},
        {"is it a project", "level.quillmere", [](const std::string& APath) { return FileHoldsProject(APath) ? "yes" : "no"; }, true},
        // A file at an export's target is looked at for its mark: a BMFont text's stands at its end.
        {"the mark of a file an export would replace", "font.fnt",
         [](const std::string& APath) { return ReadExportMark(APath).empty() ? "no mark" : "marked"; }, true},
        {"an RPG Maker sheet listed", "tiles.png",
         [](const std::string& APath) {
             TRpgImportItem item;
             item.FileName = APath;
             RecogniseRpgImportItem(item);
             return item.Recognition.Problem == TRpgProblem::Unreadable ? "unreadable" : "read";
         },
         true},
    };
}

// Whether the road's outcome holds the opener's text (a road may put its own words around it).
bool Says(const std::string& AOutcome, const std::string& ARefusal) { return AOutcome.find(ARefusal) != std::string::npos; }

class ChosenFileRoads : public testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage("it");
        std::string pattern = (fs::temp_directory_path() / "qm-roads-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(FFolder, error);
    }

    // The road given ATarget under the road's own file name in a folder of its own: the target
    // itself when it is made there (a pipe), a link to it otherwise. APath is set to that name.
    std::string Outcome(const TRoad& ARoad, const std::string& ATarget, const std::string& AKind, std::string& APath)
    {
        const fs::path folder = FFolder / (AKind + "-" + std::to_string(FSerial++));
        fs::create_directories(folder);
        APath = (folder / ARoad.FileName).string();
        if (ATarget.empty()) {
            EXPECT_EQ(::mkfifo(APath.c_str(), 0600), 0);
        } else {
            fs::create_symlink(ATarget, APath);
        }
        return test::BoundedCall<std::string>(std::string(ARoad.Name) + " given " + AKind,
                                              [&ARoad, path = APath] { return ARoad.Run(path); });
    }

    fs::path FFolder;
    int FSerial = 0;
};

// The case first: "mkfifo pic.png" chosen on every road, by its own name (no link), then
// the pipe, /dev/zero and, as root, /proc/kmsg, each through a link named for the road. A road
// that reports says the opener's refusal, naming the path it was given; a road that only looks
// decides at once.
TEST_F(ChosenFileRoads, APipeTheZeroDeviceAndTheKernelLogComeBackAtOnceOnEveryRoad)
{
    const fs::path pipe = FFolder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    for (const TRoad& road : Roads()) {
        SCOPED_TRACE(road.Name);
        struct TGiven {
            std::string Kind;
            std::string Target;  // empty: a pipe of the road's own name
            std::string Path;
            std::string Outcome;
        };
        std::vector<TGiven> given = {{"own pipe", "", "", ""}, {"pipe", pipe.string(), "", ""}, {"zero", "/dev/zero", "", ""}};
        if (root) given.push_back({"kmsg", "/proc/kmsg", "", ""});
        for (TGiven& g : given) g.Outcome = Outcome(road, g.Target, g.Kind, g.Path);
        for (const TGiven& g : given) {
            SCOPED_TRACE(g.Kind);
            if (road.Looks) {
                // The kind of file is left for the project reader to name; nothing is a project;
                // the RPG list marks the sheet unreadable; nothing carries a mark.
                EXPECT_TRUE(g.Outcome == "project" || g.Outcome == "no" || g.Outcome == "unreadable" || g.Outcome == "no mark")
                    << g.Outcome;
            } else if (g.Kind == "kmsg") {
                // Whatever messages wait are read, as by any reader of the log; the read after them waits.
                EXPECT_TRUE(Says(g.Outcome, TranslateFmt("Il file non si può leggere senza attendere: %s", g.Path))) << g.Outcome;
            } else {
                EXPECT_TRUE(Says(g.Outcome, NotRegularFileText(g.Path))) << g.Outcome;
            }
        }
    }
    if (!root) GTEST_SKIP() << "only root can read /proc/kmsg: its rows were not run";
}

// The reverse side: a picture, a palette and a project that are fine read as before on the
// same roads, and a file larger than its format holds is refused by its size, unread.
TEST_F(ChosenFileRoads, FilesThatAreFineReadAsBeforeAndAHugeOneIsRefusedUnread)
{
    const std::string picture = (FFolder / "pic.png").string();
    {
        std::ofstream out(picture, std::ios::binary);
        const std::vector<TAlphaColor> pixels = {0xFFFF0000, 0xFF00FF00};
        WritePngRgba(out, 2, 1, pixels);
    }
    const TRgbaImage read = LoadPngFile(picture);
    EXPECT_EQ(read.Width, 2);
    EXPECT_EQ(read.Pixels, (std::vector<TAlphaColor>{0xFFFF0000, 0xFF00FF00}));
    EXPECT_EQ(ImportImage(picture, TImageImportMode::NewPalette, NoPalette())->Palette().Count(), 2);
    EXPECT_EQ(ClassifyOpenFile(picture), TOpenFileKind::Png);

    const std::string palette = (FFolder / "pal.gpl").string();
    std::ofstream(palette) << "GIMP Palette\nName: tre\n#\n255 0 0 rosso\n0 255 0 verde\n0 0 255 blu\n";
    EXPECT_EQ(LoadLinkedPalette(palette)->Count(), 3);

    const std::string project = (FFolder / "level.quillmere").string();
    SaveProjectFile(TSpriteDocument(TDocumentKind::Static, 8, 4), project);
    EXPECT_TRUE(FileHoldsProject(project));
    EXPECT_EQ(LoadProjectFile(project)->Width(), 8);

    const std::string huge = (FFolder / "huge.png").string();
    fs::copy_file(picture, huge);
    fs::resize_file(huge, kChosenPngBytes + 1);  // sparse: costs no disk
    const std::string said = test::BoundedCall<std::string>("a huge PNG", [huge] {
        return Message([&] { ImportImage(huge, TImageImportMode::NewPalette, NoPalette()); });
    });
    EXPECT_TRUE(Says(said, "Il file supera i 1024 MB che il suo formato può contenere: " + huge)) << said;
}

} // namespace
} // namespace qm
