#include "export/UExportFolderLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>

#include "export/ExportTestSupport.h"
#include "export/UExportRunner.h"
#include "files/ProjectTestUtils.h"
#include "support/HeldFolderLock.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// A run whose folder another process holds waits as its thread's waiter says: told the folder's
// full path, it gives up after the waiter's limit with a text that says why and writes nothing,
// not even its staging folder; the same run goes through once the other lets go while it waits.
TEST(ExportFolderLock, ARunGivesUpAfterItsLimitAndGoesThroughOnceTheFolderIsFree)
{
    TScratchFolder scratch;
    const std::string folder = scratch / "out";
    fs::create_directories(folder);
    const auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    TExportTarget target = TExportTarget::Default(TExportKind::Png);
    target.Path = folder + "/hero.png";
    THeldFolderLock other(folder);
    ASSERT_TRUE(other.Held());
    std::vector<std::string> told;
    {
        const TFolderLockWaiter wait([&](const std::string& AFolder, const TFolderLockTryProc& ATry) {
            told.push_back(AFolder);
            WaitForFolderLockUpTo(AFolder, ATry, std::chrono::milliseconds(50));
        });
        const TExportOutcome outcome = RunExportTarget(*document, target);
        EXPECT_EQ(outcome.Error,
                  "Un altro export nella cartella " + folder + " è in corso da oltre 1 secondi: questo export rinuncia");
        EXPECT_TRUE(outcome.Files.empty());
    }
    EXPECT_EQ(told, std::vector<std::string>{folder});
    EXPECT_TRUE(fs::is_empty(folder));
    {
        const TFolderLockWaiter wait([&](const std::string& AFolder, const TFolderLockTryProc& ATry) {
            other.Release();
            WaitForFolderLockUpTo(AFolder, ATry, std::chrono::minutes(1));
        });
        const TExportOutcome outcome = RunExportTarget(*document, target);
        EXPECT_EQ(outcome.Error, "");
        EXPECT_EQ(outcome.Files, std::vector<std::string>{folder + "/hero.png"});
    }
}

// One command's outputs into a folder another process holds wait one limit in all: the first
// takes the whole limit and is said once (with the time left), the later ones into that folder,
// also one that reaches it through a link, give up at once without trying the lock, with the same
// text; the command's output into a free folder goes through meanwhile. Another command waits anew.
TEST(ExportFolderLock, ACommandWaitsOneLimitForAllItsOutputs)
{
    TScratchFolder scratch;
    const std::string held = scratch / "held";
    const std::string free = scratch / "free";
    fs::create_directories(held);
    fs::create_directories(free);
    fs::create_directory_symlink("held", scratch / "link");
    const auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    THeldFolderLock other(held);
    ASSERT_TRUE(other.Held());
    for (int command = 0; command < 2; ++command) {
        SCOPED_TRACE(command);
        std::vector<std::string> said;
        TCommandFolderLockWait commandWait(
            [&](const std::string& AFolder, std::chrono::milliseconds ALeft) {
                said.push_back(AFolder + " " + std::to_string(ALeft.count()));
            },
            std::chrono::milliseconds(100));
        std::vector<int> tries;
        const TFolderLockWaiter wait([&](const std::string& AFolder, const TFolderLockTryProc& ATry) {
            tries.push_back(0);
            commandWait.Wait(AFolder, [&] {
                ++tries.back();
                return ATry();
            });
        });
        std::vector<std::string> errors;
        for (const std::string& path :
             {held + "/a.png", free + "/c.png", held + "/b.png", held + "/d.png", scratch / "link/./e.png"}) {
            TExportTarget target = TExportTarget::Default(TExportKind::Png);
            target.Path = path;
            errors.push_back(RunExportTarget(*document, target).Error);
        }
        const std::string givenUp = "Un altro export nella cartella " + held + " è in corso da oltre 1 secondi: questo export rinuncia";
        EXPECT_EQ(errors, (std::vector<std::string>{givenUp, "", givenUp, givenUp, givenUp}));
        EXPECT_EQ(said, std::vector<std::string>{held + " 100"});
        ASSERT_EQ(tries.size(), 4u);
        EXPECT_GT(tries[0], 1);
        EXPECT_EQ(tries[1], 0);
        EXPECT_EQ(tries[2], 0);
        EXPECT_EQ(tries[3], 0);
    }
    EXPECT_TRUE(fs::is_empty(held));
    EXPECT_TRUE(fs::exists(free + "/c.png"));
}

// A window's wait (one told of each wait's end): each wait past the moment is said, also a second
// one for the same folder, and its end is heard however it ended; the command's Stop ends a wait
// at once, saying so, without giving the folder up for later.
TEST(ExportFolderLock, AWindowsCommandWaitIsSaidEachTimeAndEndsOnItsStop)
{
    TScratchFolder scratch;
    const std::string folder = scratch / "out";
    fs::create_directories(folder);
    const auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    TExportTarget target = TExportTarget::Default(TExportKind::Png);
    target.Path = folder + "/hero.png";
    std::atomic<bool> stop{false};
    std::vector<std::string> heard;
    std::function<void()> onSay;
    const TCommandFolderLockScope scope(
        [&](const std::string& AFolder, std::chrono::milliseconds) {
            heard.push_back("says " + AFolder);
            onSay();
        },
        std::chrono::minutes(1), &stop, [&](const std::string& AFolder) { heard.push_back("over " + AFolder); });
    {
        THeldFolderLock other(folder);
        ASSERT_TRUE(other.Held());
        onSay = [&] { other.Release(); };
        EXPECT_EQ(RunExportTarget(*document, target).Error, "");
    }
    {
        THeldFolderLock other(folder);
        ASSERT_TRUE(other.Held());
        onSay = [&] { stop = true; };
        EXPECT_EQ(RunExportTarget(*document, target).Error, "Export fermato mentre attendeva la cartella " + folder);
        stop = false;
        onSay = [&] { other.Release(); };
        EXPECT_EQ(RunExportTarget(*document, target).Error, "");
    }
    const std::vector<std::string> each = {"says " + folder, "over " + folder};
    std::vector<std::string> expected;
    for (int wait = 0; wait < 3; ++wait) expected.insert(expected.end(), each.begin(), each.end());
    EXPECT_EQ(heard, expected);
}

} // namespace
} // namespace qm
