// What a build script does: the same exports, again and again, of every kind and scripts
// included, after the user changed a target's settings, and with other outputs writing into
// the same folder; every run exits 0 without --overwrite and writes what a first run writes,
// and a user's own file in those folders stays as it is.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "CliTestSupport.h"
#include "export/EveryKindTestSupport.h"
#include "export/UExportRecord.h"

namespace qm {
namespace {

using namespace qm::test;

class CliExportSequences : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Scratch / "scripts");
        WriteText(Scratch / "scripts" / "dump.lua", kDumpScript);
    }

    // The project of the row, its targets named in the folder out/<project>.
    void SaveProject(const TDocumentRow& ARow, bool AChanged)
    {
        auto document = ARow.Make();
        std::vector<TExportTarget> targets;
        for (const TKindRow& kind : ARow.Kinds) targets.push_back(KindTarget(kind, (Scratch / "out" / ARow.Project).string(), AChanged));
        SetTargets(*document, targets);
        SaveProjectFile(*document, ProjectFile(ARow));
    }
    std::string ProjectFile(const TDocumentRow& ARow) const { return (Scratch / (std::string(ARow.Project) + ".quillmere")).string(); }
    TCliRun Export(const TDocumentRow& ARow, std::vector<std::string> AMore = {}) const
    {
        std::vector<std::string> arguments = {"export", std::string(ARow.Project) + ".quillmere",
                                              "--script-dir=" + (Scratch / "scripts").string(), "--lang=it"};
        arguments.insert(arguments.end(), AMore.begin(), AMore.end());
        return Scratch.Run(arguments);
    }
    TCliScratch Scratch;
};

// Console, console: the second run of every target, in its own folder with the others, exits 0
// and writes the bytes of the first.
TEST_F(CliExportSequences, TheConsoleRunsEveryKindAgainInPlace)
{
    for (const TDocumentRow& row : EveryKindDocuments()) {
        SCOPED_TRACE(row.Project);
        SaveProject(row, false);
        const fs::path folder = Scratch / "out" / row.Project;
        fs::create_directories(folder);
        const TCliRun first = Export(row);
        ASSERT_EQ(first.Code, 0) << first.Err;
        const auto written = FolderBytes(folder);
        for (int run = 2; run <= 3; ++run) {
            const TCliRun again = Export(row);
            EXPECT_EQ(again.Code, 0) << run << ": " << again.Err;
            EXPECT_EQ(FolderBytes(folder), written);
        }
    }
}

// Option changed, console: each target's own earlier files are its own at its new settings;
// the files it writes are those a first run at those settings writes.
TEST_F(CliExportSequences, AfterTheUserChangedATargetTheConsoleRunsItAgain)
{
    for (const TDocumentRow& row : EveryKindDocuments()) {
        SCOPED_TRACE(row.Project);
        SaveProject(row, false);
        const fs::path folder = Scratch / "out" / row.Project;
        fs::create_directories(folder);
        ASSERT_EQ(Export(row).Code, 0);
        SaveProject(row, true);
        const TCliRun changed = Export(row);
        EXPECT_EQ(changed.Code, 0) << changed.Err;
        // A first run at the new settings, in a folder as deep as the project's own.
        const fs::path fresh = Scratch / "ref" / row.Project;
        fs::create_directories(fresh);
        ASSERT_EQ(Export(row, {"--out=" + fresh.string()}).Code, 0);
        const auto expected = FolderBytes(fresh);
        for (const std::string& file : Lines(changed.Out)) {
            const std::string relative = fs::relative(file, folder).string();
            ASSERT_TRUE(expected.contains(relative)) << relative;
            EXPECT_EQ(ReadText(file), expected.at(relative)) << relative;
        }
        EXPECT_EQ(Export(row).Code, 0);
    }
}

// Two outputs into one folder: every target of a document with --out, and a script run with
// --format, into one folder again and again; the user's own file there stays, and a file of
// the user's at the name the script writes holds the script's run until --overwrite.
TEST_F(CliExportSequences, OutputsOfEveryKindShareAFolderRunAfterRun)
{
    for (const TDocumentRow& row : EveryKindDocuments()) {
        SCOPED_TRACE(row.Project);
        SaveProject(row, false);
        const fs::path folder = Scratch / "two" / row.Project;
        fs::create_directories(folder);
        WriteText(folder / "mine.txt", "the user's own");
        for (int pass = 1; pass <= 3; ++pass) {
            const TCliRun targets = Export(row, {"--out=" + folder.string()});
            EXPECT_EQ(targets.Code, 0) << pass << ": " << targets.Err;
            const TCliRun script = Export(row, {"--format=script:dump", "--out=" + folder.string()});
            EXPECT_EQ(script.Code, 0) << pass << ": " << script.Err;
            EXPECT_TRUE(ReadText(folder / (std::string(row.Project) + ".txt")).ends_with(" 1"));
        }
        EXPECT_EQ(ReadText(folder / "mine.txt"), "the user's own");
        EXPECT_TRUE(fs::exists(folder / kExportRecordName));
    }
    const TDocumentRow& anim = EveryKindDocuments().front();
    const fs::path users = Scratch / "users";
    fs::create_directories(users);
    WriteText(users / "anim.txt", "the user's own");
    const TCliRun held = Export(anim, {"--format=script:dump", "--out=" + users.string()});
    EXPECT_EQ(held.Code, 1);
    EXPECT_EQ(held.Err, "anim.quillmere: script: non eseguito: sostituirebbe file che non ha scritto (" +
                            (users / "anim.txt").string() + "; per sostituirli: --overwrite)\n");
    EXPECT_EQ(ReadText(users / "anim.txt"), "the user's own");
    EXPECT_EQ(Export(anim, {"--format=script:dump", "--out=" + users.string(), "--overwrite"}).Code, 0);
    EXPECT_EQ(Export(anim, {"--format=script:dump", "--out=" + users.string()}).Code, 0);
}

} // namespace
} // namespace qm
