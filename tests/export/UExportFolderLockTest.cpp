#include "export/UExportFolderLock.h"

#include <gtest/gtest.h>

#include <chrono>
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

} // namespace
} // namespace qm
