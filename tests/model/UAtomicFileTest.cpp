#include "model/UAtomicFile.h"

#include "FailingWrite.h"
#include "model/ULocalization.h"
#include "support/ByteFiles.h"
#include "support/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The test binary run again as a writer that stops part way through its write: QM_ATOMIC_CHILD
// names the target. It says "WRITING" once the first slice is in its temporary file, then waits
// to be killed.
TEST(AtomicFileChild, Run)
{
    const char* target = std::getenv("QM_ATOMIC_CHILD");
    if (!target) GTEST_SKIP() << "only run as a child process";
    WriteFileAtomic(target, std::string(size_t{5} << 20, 'k'), [] {
        std::printf("WRITING\n");
        std::fflush(stdout);
        for (;;) ::pause();
    });
}

// A save killed part way leaves its hidden temporary file beside the target: the next write of
// that target removes it. One whose writer still lives holds the file's lock, and stays.
TEST(AtomicFile, ATemporaryFileAKilledWriteLeftGoesAtTheNextWriteAndALiveWritersStays)
{
    const fs::path folder = NewFolder();
    const fs::path target = folder / "level.quillmere";
    WriteFileAtomic(target, "saved");
    test::TChildTestProcess writer("AtomicFileChild.Run", "QM_ATOMIC_CHILD=" + target.string());
    ASSERT_GT(writer.Pid(), 0);
    ASSERT_EQ(writer.WaitFor("WRITING"), "");
    const std::vector<std::string> left = test::TemporaryNames(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".level.quillmere.")) << left[0];
    EXPECT_EQ(fs::file_size(folder / left[0]), size_t{4} << 20) << "the first slice";

    WriteFileAtomic(target, "again");
    EXPECT_EQ(test::TemporaryNames(folder), left) << "its writer still lives";
    EXPECT_EQ(ReadWholeFile(target), "again");

    ::kill(writer.Pid(), SIGKILL);
    const int status = writer.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::TemporaryNames(folder), left) << "nothing removes it before the next write";
    WriteFileAtomic(target, "later");
    EXPECT_EQ(test::FolderNames(folder), std::vector<std::string>{"level.quillmere"});
    EXPECT_EQ(ReadWholeFile(target), "later");
    fs::remove_all(folder);
}

// Only what a writer of the target leaves is removed: a file of this user named as the writer
// names that target's temporary files (an earlier release left them unlocked), not locked by a
// live writer. Names that merely look alike, another target's, links, folders, pipes and files
// with a second name stay, and so does whatever a link leads to.
TEST(AtomicFile, OnlyTheTargetsOwnLeftoversAreRemoved)
{
    const fs::path folder = NewFolder();
    const std::string longName(255, 'n');
    const std::string leftovers[] = {".a.png.AbCd1234.tmp", ".a.png.zzzzzzzz.tmp", ".a.png.00000000.tmp",
                                     "." + std::string(200, 'n') + ".Q1w2E3r4.tmp"};
    const std::string kept[] = {".a.png.AbCd123.tmp",  ".a.png.AbCd12345.tmp", ".a.png.AbCd-234.tmp", ".a.png.AbCd 234.tmp",
                                ".a.png.AbCd1234.TMP", ".a.png.AbCd1234.tmp.bak", "a.png.AbCd1234.tmp",  ".b.png.AbCd1234.tmp",
                                ".a.png.AbCd1234.tmp~", "..a.png.AbCd1234.tmp", ".a.pngAbCd1234.tmp", ".a.png..AbCd123.tmp",
                                ".a.png.AbCd1234..tmp", "a.png.tmp", ".a.png.tmp"};
    for (const std::string& name : leftovers) test::WriteBytes(folder / name, "half");
    for (const std::string& name : kept) test::WriteBytes(folder / name, "mine");
    fs::create_directory(folder / ".a.png.Folder12.tmp");
    test::WriteBytes(folder / "linked.txt", "mine");
    fs::create_symlink(folder / "linked.txt", folder / ".a.png.Linked12.tmp");
    ASSERT_EQ(::mkfifo((folder / ".a.png.Fifo1234.tmp").c_str(), 0600), 0);
    test::WriteBytes(folder / "twice.txt", "mine");
    fs::create_hard_link(folder / "twice.txt", folder / ".a.png.Twice123.tmp");
    // Locked as a live writer holds it.
    test::WriteBytes(folder / ".a.png.Locked12.tmp", "live");
    const int held = ::open((folder / ".a.png.Locked12.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    WriteFileAtomic(folder / "a.png", "new");
    WriteFileAtomic(folder / longName, "new");
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    for (const char* name : {".a.png.Folder12.tmp", "linked.txt", ".a.png.Linked12.tmp", ".a.png.Fifo1234.tmp", "twice.txt",
                             ".a.png.Twice123.tmp", ".a.png.Locked12.tmp", "a.png"})
        expected.push_back(name);
    expected.push_back(longName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::FolderNames(folder), expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadWholeFile(folder / name), "mine") << name;
    EXPECT_EQ(ReadWholeFile(folder / "linked.txt"), "mine");
    ::close(held);
    WriteFileAtomic(folder / "a.png", "newer");
    EXPECT_FALSE(fs::exists(folder / ".a.png.Locked12.tmp")) << "its writer let go";
    fs::remove_all(folder);
}

TEST(AtomicFile, ReadingAFileHeadTakesWhatTheFileHoldsUpToTheLimit)
{
    const fs::path folder = NewFolder();
    const std::string bytes = std::string("{\"title\":\"x\"}") + std::string(70000, 'a');
    test::WriteBytes(folder / "file", bytes);
    struct TCase {
        size_t Limit;
        size_t Expected;
    };
    for (const TCase& c : {TCase{0, 0}, TCase{5, 5}, TCase{65536, 65536}, TCase{65537, 65537},
                           TCase{bytes.size(), bytes.size()}, TCase{size_t{1} << 20, bytes.size()},
                           TCase{std::string::npos, bytes.size()}}) {
        const std::string head = ReadFileHead(folder / "file", c.Limit);
        EXPECT_EQ(head, bytes.substr(0, c.Expected)) << c.Limit;
    }
    EXPECT_EQ(ReadFileHead(folder / "missing", 100), "");
    EXPECT_EQ(ReadFileHead(folder, 100), "");  // a folder reads as nothing
    // A small file under a generous limit takes room for its own bytes, not for the limit.
    test::WriteBytes(folder / "small", "{}");
    const std::string small = ReadFileHead(folder / "small", size_t{1} << 20);
    EXPECT_EQ(small, "{}");
    EXPECT_LT(small.capacity(), size_t{4096});
    fs::remove_all(folder);
}
