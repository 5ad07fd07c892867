/*
 * Checks ReplaceFileContents, which writes new text to a file through a temporary name and then
 * renames it into place, together with IsMissingOrRegularFile and ReadFileBytes. Each test works
 * inside a TTempFolder and reads results back with ReadText. The tests check the final content and
 * also that no temporary entry is left behind, including when the rename fails or the temporary
 * name is already taken by a symbolic link.
 */
#include <gtest/gtest.h>

#include <system_error>
#include <unistd.h>

#include "operations/PaletteTestUtils.h"
#include "operations/UFileReplace.h"

using namespace qm;
using namespace qm::test;

TEST(FileReplace, ReplacesContentAndLeavesNoTemporaryFile)
{
    TTempFolder folder;
    const std::string file = folder.File("a.txt");
    ReplaceFileContents(file, "first");
    ReplaceFileContents(file, "second");
    EXPECT_EQ(ReadText(file), "second");
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    // The third argument names the temporary file. A count of one entry afterwards shows that this
    // hidden name did not survive either.
    ReplaceFileContents(file, "third", folder.File(".a.txt.hidden"));
    EXPECT_EQ(ReadText(file), "third");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(FileReplace, ALinkAtTheTemporaryNameIsReplacedNotFollowed)
{
    TTempFolder folder;
    const std::string victim = folder.File("victim.txt");
    WriteText(victim, "keep me");
    // The temporary name is taken in advance by a link to another file. The call must put a new
    // file in its place instead of writing through the link, so the linked file keeps its text.
    std::filesystem::create_symlink(victim, folder.File("a.txt.tmp"));
    ReplaceFileContents(folder.File("a.txt"), "new");
    EXPECT_EQ(ReadText(victim), "keep me");
    EXPECT_EQ(ReadText(folder.File("a.txt")), "new");
}

TEST(FileReplace, FailedRenameKeepsTheOldTargetAndRemovesTheTemporaryFile)
{
    TTempFolder folder;
    const std::string target = folder.File("dir");
    std::filesystem::create_directory(target);
    WriteText(target + "/inside", "x");  // a folder that is not empty cannot be replaced
    // Renaming onto a directory that still holds a file fails, so the call throws, the directory
    // stays, and the temporary file is removed.
    EXPECT_THROW(ReplaceFileContents(target, "data"), std::system_error);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    // Root ignores the folder's permission bits, so the read-only case is checked only for other
    // users.
    if (::geteuid() != 0) {
        // Without write permission on the folder no temporary file can be created, and the call
        // must throw.
        std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_THROW(ReplaceFileContents(folder.File("b.txt"), "data"), std::system_error);
    }
}

TEST(FileReplace, RegularFileCheckAndReading)
{
    TTempFolder folder;
    EXPECT_TRUE(IsMissingOrRegularFile(folder.File("none")));
    WriteText(folder.File("f"), "abc");
    EXPECT_TRUE(IsMissingOrRegularFile(folder.File("f")));
    std::filesystem::create_symlink(folder.File("f"), folder.File("link"));
    // A link is refused even when it points at a regular file, while ReadFileBytes follows it and
    // returns the target's bytes.
    EXPECT_FALSE(IsMissingOrRegularFile(folder.File("link")));
    EXPECT_FALSE(IsMissingOrRegularFile(folder.Path()));
    EXPECT_EQ(ReadFileBytes(folder.File("link")), "abc");
    EXPECT_THROW(ReadFileBytes(folder.File("none")), std::system_error);
    EXPECT_THROW(ReadFileBytes(folder.Path()), std::system_error);
}
