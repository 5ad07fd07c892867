// The import window's list without the window: adding files and folders once each, the lines,
// the checks before a run, and a run that is stopped between two files.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "RpgSheetSupport.h"
#include "model/ULocalization.h"
#include "tilemaps/URpgImportList.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

class RpgImportList : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage("it");
        std::string pattern = (fs::temp_directory_path() / "qm-rpglist-XXXXXX").string();
        Folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(Folder, error);
    }
    // A sheet of the type at 16 pixels a cell; AVariant changes one pixel, so sheets differ.
    std::string Sheet(const std::string& AName, TRpgTileType AType, int32_t AVariant = 0) const
    {
        TRgbaImage image = FullSheet(AType, 16);
        image.Row(0)[0] = MakeAlphaColor(static_cast<uint8_t>(AVariant), 1, 2, 255);
        const fs::path path = Folder / AName;
        fs::create_directories(path.parent_path());
        WritePngFileSafely(path.string(), image);
        return path.string();
    }
    std::string Path(const std::string& AName) const { return (Folder / AName).string(); }

    fs::path Folder;
};

TEST_F(RpgImportList, FilesAreListedOnceWithTheirFolderAndADestinationIsProposedOnlyWhenNoneIsTyped)
{
    Sheet("tiles/outside/Outside_A2.png", TRpgTileType::A2);
    Sheet("tiles/outside/Outside_B.png", TRpgTileType::BE);
    Sheet("tiles/Inside_A5.png", TRpgTileType::A5);
    const std::string alone = Sheet("single/World_A4.png", TRpgTileType::A4);

    std::vector<TRpgImportItem> items;
    // A file first, then its folder: the line added first stays, without root.
    AddRpgImportFile(items, Path("tiles/outside/Outside_B.png"), "");
    std::string destination;
    AddRpgImportPath(items, Path("tiles"), true, destination);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(destination, Path("tiles") + "-godot");
    EXPECT_EQ(items[0].Root, "");
    EXPECT_EQ(RpgImportItemName(items[0]), Path("tiles/outside/Outside_B.png"));
    // The folder's files in sorted order, named from the parent of the chosen folder.
    EXPECT_EQ(RpgImportItemName(items[1]), "tiles/Inside_A5.png");
    EXPECT_EQ(RpgImportItemName(items[2]), "tiles/outside/Outside_A2.png");
    EXPECT_EQ(RpgImportLine(items[2]), "tiles/outside/Outside_A2.png  —  A2 · 16 px");

    // The same again (by folder, with a trailing separator, alone, and through a link to its
    // folder) adds nothing.
    AddRpgImportPath(items, Path("tiles") + "/", true, destination);
    EXPECT_FALSE(AddRpgImportFile(items, Path("tiles/outside/../outside/Outside_A2.png"), ""));
    fs::create_directory_symlink("tiles", Folder / "L");
    EXPECT_FALSE(AddRpgImportFile(items, Path("L/outside/Outside_A2.png"), ""));
    EXPECT_EQ(items.size(), 3u);

    // A typed destination stays; a file adds itself alone; something else adds nothing.
    destination = "/typed";
    AddRpgImportPath(items, alone, true, destination);
    AddRpgImportPath(items, Path("missing.png"), true, destination);
    EXPECT_EQ(destination, "/typed");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].Root, "");
    EXPECT_EQ(RpgFilesDestination(alone), Path("single/godot"));

    // Without subfolders only the folder's own files.
    std::vector<TRpgImportItem> flat;
    std::string none;
    AddRpgImportPath(flat, Path("tiles"), false, none);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(RpgImportCountText(items), "4 file, 4 da importare");
}

TEST_F(RpgImportList, RecognitionFollowsTheChosenTypeAndFormat)
{
    std::vector<TRpgImportItem> items;
    // A1 and A2 sheets have one size: without the type in the name the user must choose.
    AddRpgImportFile(items, Sheet("water.png", TRpgTileType::A2), "");
    AddRpgImportFile(items, Sheet("Dungeon_B.png", TRpgTileType::BE), "");
    const std::string broken = Path("broken_A2.png");
    std::ofstream(broken) << "not a picture";
    AddRpgImportFile(items, broken, "");
    EXPECT_EQ(RpgImportLine(items[0]), Path("water.png") + "  —  A1 o A2: il nome non lo dice, scegli il tipo");
    EXPECT_EQ(RpgImportLine(items[2]), broken + "  —  non è un PNG leggibile");
    EXPECT_EQ(items[2].Recognition.Width, 0);
    EXPECT_EQ(RpgImportCountText(items), "3 file, 1 da importare");

    items[0].Forced = TRpgTileType::A2;
    RecogniseRpgImportItem(items[0]);
    EXPECT_EQ(RpgImportLine(items[0]), Path("water.png") + "  —  A2 · 16 px");
    EXPECT_EQ(RpgImportCountText(items), "3 file, 2 da importare");

    // A 16-pixel sheet is no 48-pixel sheet.
    items[1].Format = TRpgFormat::Cell48;
    items[1].Outcome = "earlier";
    RecogniseRpgImportItem(items[1]);
    EXPECT_EQ(RpgImportLine(items[1]), Path("Dungeon_B.png") + "  —  disposizione non riconosciuta");
    EXPECT_EQ(RpgImportCountText(items), "3 file, 1 da importare");

    // Enlarged art names its factor; an outcome follows the arrow.
    TRpgImportItem enlarged;
    enlarged.FileName = Path("big_B.png");
    WritePngFileSafely(enlarged.FileName, Enlarged(FullSheet(TRpgTileType::BE, 16), 2));
    RecogniseRpgImportItem(enlarged);
    enlarged.Outcome = "256 tile";
    EXPECT_EQ(RpgImportLine(enlarged), Path("big_B.png") + "  —  B–E · 32 px · grafica ×2  →  256 tile");
}

TEST_F(RpgImportList, ARunMayNotWriteIntoTheFoldersItReads)
{
    std::vector<TRpgImportItem> items;
    std::string proposed;
    AddRpgImportPath(items, Path("src"), true, proposed);  // missing: nothing added
    Sheet("src/deep/Town_B.png", TRpgTileType::BE);
    AddRpgImportPath(items, Path("src"), true, proposed);
    AddRpgImportFile(items, Sheet("loose/Cave_A5.png", TRpgTileType::A5), "");

    const std::string refused = Translate(
        "La destinazione non può essere una cartella da importare né stare dentro una di esse: i file scritti potrebbero sostituire gli originali.");
    struct TCase {
        std::string Destination;
        bool Godot, Quillmere;
        std::string Problem;
    };
    const std::vector<TCase> cases = {
        {"  \t ", true, true, "Scegli la cartella di destinazione"},
        {Path("src"), true, true, refused},
        {Path("src/deep/out"), true, true, refused},
        {Path("loose"), true, true, refused},
        {Path("loose") + "/", true, true, refused},
        {Path("src-godot"), true, true, ""},
        {Path("loose/godot"), true, true, ""},
        {Path("src-godot"), false, false, "Scegli almeno un tipo di file da scrivere"},
        {Path("src-godot"), false, true, ""},
    };
    for (const TCase& test : cases)
        EXPECT_EQ(RpgImportStartProblem(items, test.Destination, test.Godot, test.Quillmere), test.Problem)
            << test.Destination;
    EXPECT_EQ(RpgImportDestination("  \x01/out \t"), "/out");
}

TEST_F(RpgImportList, ARunStopsAfterTheFileInProgressAndCountsDuplicatesApart)
{
    std::vector<TRpgImportItem> items;
    for (int i = 0; i < 10; ++i)
        AddRpgImportFile(items, Sheet("in/Set" + std::to_string(i) + "_B.png", TRpgTileType::BE, i), "");
    const std::string destination = Path("out");
    TRpgImportOptions options;
    options.WriteGodot = false;

    std::vector<int32_t> done;
    int32_t written = -1, skipped = -1;
    bool stopped = false;
    TRpgImportRun* running = nullptr;
    TRpgImportRunEvents events;
    events.FileDone = [&](int32_t AIndex, const TRpgImportResult&) {
        done.push_back(AIndex);
        if (AIndex == 2) running->Stop();  // asked while the third file ends
    };
    events.Finished = [&](int32_t AWritten, int32_t ASkipped, bool AStopped) {
        written = AWritten;
        skipped = ASkipped;
        stopped = AStopped;
    };
    {
        TRpgImportRun run(items, options, destination, events);
        running = &run;
        run.Start();
        run.Wait();
        EXPECT_TRUE(run.Finished());
    }
    EXPECT_EQ(done, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(written, 3);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(RpgImportEndText(written, skipped, destination, stopped), "Fermato: 3 tileset scritti in " + destination);
    EXPECT_TRUE(fs::exists(Path("out/Set2_B.quillmere")));
    EXPECT_FALSE(fs::exists(Path("out/Set3_B.quillmere")));

    // A copy of the same art is a duplicate, an unreadable file is skipped.
    std::vector<TRpgImportItem> second = {items[0]};
    AddRpgImportFile(second, Sheet("again/Set0_B.png", TRpgTileType::BE, 0), "");
    const std::string broken = Path("in/broken_B.png");
    std::ofstream(broken) << "no";
    AddRpgImportFile(second, broken, "");
    std::vector<std::string> outcomes;
    events.FileDone = [&](int32_t, const TRpgImportResult& AResult) { outcomes.push_back(RpgImportSummary(AResult)); };
    TRpgImportRun(second, options, Path("out2"), events).Execute();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[1], "doppione di Set0_B");
    EXPECT_EQ(outcomes[2], "saltato: non è un PNG leggibile");
    EXPECT_EQ(RpgImportEndText(written, skipped, Path("out2"), stopped), "Fatto: 1 tileset scritto in " + Path("out2") + ", 1 file saltato");

    // An empty list ends at once with the completion text.
    TRpgImportRun({}, options, Path("out3"), events).Execute();
    EXPECT_EQ(written, 0);
    EXPECT_EQ(skipped, 0);
    EXPECT_FALSE(stopped);
}

// Two sheets of one name from different folders, added on their own, both reach the
// destination: the second is written under a numbered name instead of over the first.
TEST_F(RpgImportList, SheetsOfOneNameFromDifferentFoldersDoNotOverwriteEachOther)
{
    std::vector<TRpgImportItem> items;
    AddRpgImportFile(items, Sheet("a/Outside_B.png", TRpgTileType::BE, 1), "");
    AddRpgImportFile(items, Sheet("b/Outside_B.png", TRpgTileType::BE, 2), "");
    AddRpgImportFile(items, Sheet("c/Outside_B.png", TRpgTileType::BE, 3), "");
    TRpgImportOptions options;
    options.WriteGodot = false;
    std::vector<std::vector<std::string>> files;
    TRpgImportRunEvents events;
    events.FileDone = [&](int32_t, const TRpgImportResult& AResult) { files.push_back(AResult.Files); };
    TRpgImportRun(items, options, Path("out"), events).Execute();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], std::vector<std::string>{Path("out/Outside_B.quillmere")});
    EXPECT_EQ(files[1], std::vector<std::string>{Path("out/Outside_B-2.quillmere")});
    EXPECT_EQ(files[2], std::vector<std::string>{Path("out/Outside_B-3.quillmere")});
    for (const auto& written : files) EXPECT_TRUE(fs::exists(written[0]));

    std::set<std::string> taken{"x/a"};
    EXPECT_EQ(UniqueRpgDestinationBase("x/b", taken), "x/b");
    EXPECT_EQ(UniqueRpgDestinationBase("x/a", taken), "x/a-2");
    EXPECT_EQ(UniqueRpgDestinationBase("x/a", taken), "x/a-3");
}

} // namespace
} // namespace qm
