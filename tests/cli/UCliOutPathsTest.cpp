// What --out names on every command that takes it, as the system reads the path: a path ending
// with a separator (or "." or "..") is a folder, so resize, which writes a file there, refuses it
// and writes nothing, while export and import-rpgmaker make the folder or refuse a file in its
// place; a ".." after a dangling link leads nowhere, and no command writes anywhere for it.

#include <gtest/gtest.h>

#include <set>

#include "CliTestSupport.h"
#include "tilemaps/RpgSheetSupport.h"
#include "tilemaps/URpgMakerImport.h"

namespace qm {
namespace {

using namespace qm::test;

// Beside t.quillmere: r/notes (a user's text file), r/dir (a user's empty folder) and dang, a
// dangling link.
class CliOutPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        SaveProjectFile(*MakeCliDocument(8, 8), (Scratch / "t.quillmere").string());
        fs::create_directories(Scratch / "r" / "dir");
        fs::create_directories(Scratch / "in");
        WriteText(Scratch / "r" / "notes", "the user's notes");
        fs::create_directory_symlink("nowhere", Scratch / "dang");
        WritePngFileSafely((Scratch / "in" / "Outside_A2.png").string(), FullSheet(TRpgTileType::A2, 16));
    }

    TCliRun Run(const std::string& ACommand, const std::string& AOut) const
    {
        if (ACommand == "resize") return Scratch.Run({"resize", "t.quillmere", "--factor=2", "--out=" + AOut, "--lang=it"});
        if (ACommand == "export")
            return Scratch.Run({"export", "t.quillmere", "--format=png", "--out=" + AOut, "--lang=it"});
        return Scratch.Run({"import-rpgmaker", "in/Outside_A2.png", "--no-godot", "--out=" + AOut, "--lang=it"});
    }

    // Every entry of the scratch folder but the settings folder, as "path: kind".
    std::set<std::string> Entries() const
    {
        std::set<std::string> entries;
        for (auto it = fs::recursive_directory_iterator(Scratch.Path); it != fs::recursive_directory_iterator(); ++it) {
            const std::string relative = fs::relative(it->path(), Scratch.Path).string();
            if (relative == "config") {
                it.disable_recursion_pending();
                continue;
            }
            entries.insert(relative + (it->is_symlink() ? ": link" : it->is_directory() ? ": folder" : ": file"));
        }
        return entries;
    }

    TCliScratch Scratch;
};

TEST_F(CliOutPaths, APathEndingAsAFolderIsNeverWrittenAsAFile)
{
    const std::string notes = "the user's notes";
    const auto before = Entries();
    for (const std::string out : {"r/notes/", "r/notes/.", "r/newdir/", "r/newdir//", "r/dir/", "r/dir/.", "r/.."}) {
        SCOPED_TRACE(out);
        const TCliRun run = Run("resize", out);
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "Impossibile salvare \"" + out + "\": è una cartella\n");
        EXPECT_EQ(ReadText(Scratch / "r" / "notes"), notes);
        EXPECT_EQ(Entries(), before);
    }
    // The folder roads: a file in the folder's place is refused and stays, a new folder is made.
    for (const std::string command : {"export", "import-rpgmaker"}) {
        SCOPED_TRACE(command);
        const auto entries = Entries();
        TCliRun run = Run(command, "r/notes/");
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(ReadText(Scratch / "r" / "notes"), notes);
        EXPECT_EQ(Entries(), entries);
        run = Run(command, "r/new-" + command + "/");
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_TRUE(fs::is_directory(Scratch / "r" / ("new-" + command)));
        EXPECT_FALSE(fs::is_empty(Scratch / "r" / ("new-" + command)));
    }
    // The reverse side: a file's name is written as that file.
    const TCliRun run = Run("resize", "r/big.quillmere");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(LoadProjectFile((Scratch / "r" / "big.quillmere").string())->Width(), 16);
}

// "dang/../out2" leads nowhere (the system cannot go through the dangling link): nothing is
// written in out2 beside it, or anywhere else, on any road; "missing/../out2" goes as "mkdir -p"
// goes.
TEST_F(CliOutPaths, ADotDotAfterADanglingLinkLeadsNowhereOnEveryRoad)
{
    const auto before = Entries();
    for (const std::string command : {"resize", "export", "import-rpgmaker"}) {
        SCOPED_TRACE(command);
        const std::string out = command == "resize" ? "dang/../out2.quillmere" : "dang/../out2/";
        const TCliRun run = Run(command, out);
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err, "");
        EXPECT_EQ(Entries(), before);
    }
    const TCliRun run = Run("export", "missing/../out2/");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(fs::exists(Scratch / "out2" / "t.png"));
}

} // namespace
} // namespace qm
