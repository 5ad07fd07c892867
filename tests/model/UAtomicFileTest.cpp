#include "model/UAtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace qm;

TEST(AtomicFile, ReplacesKeepingPermissionsNeverWritesThroughLinksAndRefusesFolders)
{
    std::string pattern = (fs::temp_directory_path() / "qm-atomic-XXXXXX").string();
    const fs::path folder = mkdtemp(pattern.data());
    const fs::path target = folder / "a.txt";

    WriteFileAtomic(target, "one");
    EXPECT_EQ(ReadWholeFile(target), "one");
    chmod(target.c_str(), 0640);
    WriteFileAtomic(target, "two");
    EXPECT_EQ(ReadWholeFile(target), "two");
    struct stat st {};
    stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(fs::exists(folder / "a.txt.tmp"));

    fs::create_symlink(target, folder / "link.txt");
    EXPECT_FALSE(IsMissingOrRegularFile(folder / "link.txt"));
    WriteFileAtomic(folder / "link.txt", "x");  // the link is replaced, its target untouched
    EXPECT_FALSE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(ReadWholeFile(folder / "link.txt"), "x");
    fs::create_symlink(folder / "elsewhere.txt", folder / "b.txt.tmp");  // a planted temporary link
    WriteFileAtomic(folder / "b.txt", "y");
    EXPECT_FALSE(fs::exists(folder / "elsewhere.txt"));
    EXPECT_EQ(ReadWholeFile(folder / "b.txt"), "y");
    fs::create_directory(folder / "dir");
    EXPECT_THROW(WriteFileAtomic(folder / "dir", "x"), std::system_error);
    EXPECT_EQ(ReadWholeFile(target), "two");
    EXPECT_THROW(ReadWholeFile(folder / "missing"), std::system_error);
    fs::remove_all(folder);
}
