#include "model/UAtomicFile.h"

#include "FailingWrite.h"
#include "model/ULocalization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace qm;

namespace {

fs::path NewFolder()
{
    std::string pattern = (fs::temp_directory_path() / "qm-atomic-XXXXXX").string();
    return mkdtemp(pattern.data());
}

} // namespace

TEST(AtomicFile, ReplacesKeepingPermissionsNeverWritesThroughLinksAndRefusesFolders)
{
    const fs::path folder = NewFolder();
    const fs::path target = folder / "a.txt";

    WriteFileAtomic(target, "one");
    EXPECT_EQ(ReadWholeFile(target), "one");
    chmod(target.c_str(), 0640);
    WriteFileAtomic(target, "two");
    EXPECT_EQ(ReadWholeFile(target), "two");
    struct stat st {};
    stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::FolderNames(folder), std::vector<std::string>{"a.txt"});

    fs::create_symlink(target, folder / "link.txt");
    EXPECT_FALSE(IsMissingOrRegularFile(folder / "link.txt"));
    WriteFileAtomic(folder / "link.txt", "x");  // the link is replaced, its target untouched
    EXPECT_FALSE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(ReadWholeFile(folder / "link.txt"), "x");
    fs::create_directory(folder / "dir");
    EXPECT_THROW(WriteFileAtomic(folder / "dir", "x"), std::system_error);
    EXPECT_EQ(ReadWholeFile(target), "two");
    EXPECT_THROW(ReadWholeFile(folder / "missing"), std::system_error);
    fs::remove_all(folder);
}

TEST(AtomicFile, FilesOfTheUserNamedLikeATemporaryFileAreNeverTouched)
{
    const fs::path folder = NewFolder();
    // Names an older writer used for its temporary file: here they are the user's own files.
    WriteFileAtomic(folder / "b.txt.tmp", "mine");
    WriteFileAtomic(folder / ".b.txt.tmp", "mine too");
    fs::create_symlink(folder / "elsewhere.txt", folder / "c.txt.tmp");
    WriteFileAtomic(folder / "b.txt", "y");
    WriteFileAtomic(folder / "c.txt", "z");
    EXPECT_EQ(ReadWholeFile(folder / "b.txt.tmp"), "mine");
    EXPECT_EQ(ReadWholeFile(folder / ".b.txt.tmp"), "mine too");
    EXPECT_TRUE(fs::is_symlink(folder / "c.txt.tmp"));
    EXPECT_FALSE(fs::exists(folder / "elsewhere.txt"));
    EXPECT_EQ(ReadWholeFile(folder / "b.txt"), "y");
    EXPECT_EQ(test::FolderNames(folder), (std::vector<std::string>{".b.txt.tmp", "b.txt", "b.txt.tmp", "c.txt", "c.txt.tmp"}));
    // A name at the system's limit still gets a temporary file beside it.
    const std::string longName(255, 'n');
    WriteFileAtomic(folder / longName, "long");
    EXPECT_EQ(ReadWholeFile(folder / longName), "long");
    fs::remove_all(folder);
}

TEST(AtomicFile, AWriteThatFailsPartWayLeavesTheOldFileWholeAndNoTemporaryFile)
{
    const fs::path folder = NewFolder();
    const fs::path target = folder / "picture.json";
    WriteFileAtomic(target, "old");
    SetLanguage("en");
    const test::TLimitedWrite run =
        test::RunWithFileSizeLimit(64, [&] { WriteFileAtomic(target, std::string(100000, 'x')); });
    SetLanguage("it");
    ASSERT_TRUE(run.Limited) << "the write ran without its size limit";
    EXPECT_TRUE(run.Raised);
    // The text names the user's file, not the temporary one, in the user's language.
    EXPECT_EQ(run.Message, "Cannot save \"" + target.string() + "\": the file exceeds the allowed size");
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(test::FolderNames(folder), std::vector<std::string>{"picture.json"});

    // A folder that does not exist: nothing is created, the error names the file.
    try {
        WriteFileAtomic(folder / "missing" / "a.txt", "x");
        ADD_FAILURE();
    } catch (const TFileWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Impossibile salvare \"" + (folder / "missing" / "a.txt").string() +
                                                 "\": la cartella non esiste");
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    fs::remove_all(folder);
}
