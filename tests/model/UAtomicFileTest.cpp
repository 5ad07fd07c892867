#include "model/UAtomicFile.h"

#include "FailingWrite.h"
#include "model/ULocalization.h"
#include "support/ByteFiles.h"
#include "support/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// A save killed part way leaves its hidden temporary file beside the target: a later write of
// that target removes it once nobody has written to it for a while, when it holds the start of
// what is written there. One whose writer still lives holds the file's lock, and stays.
TEST(AtomicFile, ATemporaryFileAKilledWriteLeftGoesAtALaterWriteAndALiveWritersStays)
{
    const fs::path folder = NewFolder();
    const fs::path target = folder / "level.quillmere";
    const std::string text(size_t{5} << 20, 'k');
    WriteFileAtomic(target, "saved");
    test::TChildTestProcess writer("AtomicFileChild.Run", "QM_ATOMIC_CHILD=" + target.string());
    ASSERT_GT(writer.Pid(), 0);
    ASSERT_EQ(writer.WaitFor("WRITING"), "");
    const std::vector<std::string> left = test::TemporaryNames(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".level.quillmere.")) << left[0];
    EXPECT_EQ(fs::file_size(folder / left[0]), size_t{4} << 20) << "the first slice";

    ASSERT_TRUE(test::SetUntouchedFor(folder / left[0], std::chrono::hours(24)));
    WriteFileAtomic(target, text);
    EXPECT_EQ(test::TemporaryNames(folder), left) << "its writer still lives";
    EXPECT_EQ(ReadWholeFile(target), text);

    ::kill(writer.Pid(), SIGKILL);
    const int status = writer.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::TemporaryNames(folder), left) << "nothing removes it before the next write";
    ASSERT_TRUE(test::SetUntouchedFor(folder / left[0], std::chrono::seconds(0)));
    WriteFileAtomic(target, text);
    EXPECT_EQ(test::TemporaryNames(folder), left) << "written to just now";
    ASSERT_TRUE(test::SetUntouchedFor(folder / left[0], std::chrono::hours(24)));
    WriteFileAtomic(target, "later");
    EXPECT_EQ(test::TemporaryNames(folder), left) << "other bytes than those written now";
    WriteFileAtomic(target, text);
    EXPECT_EQ(test::FolderNames(folder), std::vector<std::string>{"level.quillmere"});
    EXPECT_EQ(ReadWholeFile(target), text);
    fs::remove_all(folder);
}

// Only what a writer of the target leaves is removed: a file of this user named as the writer
// names that target's temporary files (an earlier release named the record of an export folder
// and a batch run's files with a GUID, and wrote them unlocked), not locked by a live writer.
// Names that merely look alike, another target's, links, folders, pipes and files with a second
// name stay, and so does whatever a link leads to. Every file here holds the start of what is
// written and nobody wrote to it for a day: only the name and the kind of file decide.
TEST(AtomicFile, OnlyTheTargetsOwnLeftoversAreRemoved)
{
    const fs::path folder = NewFolder();
    const std::string longName(255, 'n');
    const std::string guid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const std::string leftovers[] = {".a.png.AbCd1234.tmp", ".a.png.zzzzzzzz.tmp", ".a.png.00000000.tmp",
                                     "." + std::string(200, 'n') + ".Q1w2E3r4.tmp", "a.png." + guid + ".tmp",
                                     ".a.png." + guid + ".tmp"};
    const std::string kept[] = {".a.png.AbCd123.tmp",  ".a.png.AbCd12345.tmp", ".a.png.AbCd-234.tmp", ".a.png.AbCd 234.tmp",
                                ".a.png.AbCd1234.TMP", ".a.png.AbCd1234.tmp.bak", "a.png.AbCd1234.tmp",  ".b.png.AbCd1234.tmp",
                                ".a.png.AbCd1234.tmp~", "..a.png.AbCd1234.tmp", ".a.pngAbCd1234.tmp", ".a.png..AbCd123.tmp",
                                ".a.png.AbCd1234..tmp", "a.png.tmp", ".a.png.tmp", "a.png.0f8fad5b-d9cb-469f-a165-70867728950e.tmp",
                                "a.png.{" + guid + "}.tmp", "a.png." + guid.substr(1) + "0.tmp", "b.png." + guid + ".tmp",
                                "..a.png." + guid + ".tmp", "a.png." + guid + ".tmp.bak", "a.png." + guid};
    const auto plant = [&](const std::string& AName, std::string_view ABytes) {
        test::WriteBytes(folder / AName, ABytes);
        ASSERT_TRUE(test::SetUntouchedFor(folder / AName, std::chrono::hours(24))) << AName;
    };
    for (const std::string& name : leftovers) plant(name, "half");
    for (const std::string& name : kept) plant(name, "half");
    fs::create_directory(folder / ".a.png.Folder12.tmp");
    plant("linked.txt", "half");
    fs::create_symlink(folder / "linked.txt", folder / ".a.png.Linked12.tmp");
    ASSERT_TRUE(test::SetUntouchedFor(folder / ".a.png.Linked12.tmp", std::chrono::hours(24)));
    ASSERT_EQ(::mkfifo((folder / ".a.png.Fifo1234.tmp").c_str(), 0600), 0);
    plant("twice.txt", "half");
    fs::create_hard_link(folder / "twice.txt", folder / ".a.png.Twice123.tmp");
    // Locked as a live writer holds it.
    plant(".a.png.Locked12.tmp", "half");
    const int held = ::open((folder / ".a.png.Locked12.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // A hidden target, as an export folder's record is: its GUID name starts with its own ".".
    plant(".record.json." + guid + ".tmp", "half");

    WriteFileAtomic(folder / "a.png", "half and whole");
    WriteFileAtomic(folder / longName, "half and whole");
    WriteFileAtomic(folder / ".record.json", "half and whole");
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    for (const char* name : {".a.png.Folder12.tmp", "linked.txt", ".a.png.Linked12.tmp", ".a.png.Fifo1234.tmp", "twice.txt",
                             ".a.png.Twice123.tmp", ".a.png.Locked12.tmp", "a.png", ".record.json"})
        expected.push_back(name);
    expected.push_back(longName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::FolderNames(folder), expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadWholeFile(folder / name), "half") << name;
    EXPECT_EQ(ReadWholeFile(folder / "linked.txt"), "half");
    ::close(held);
    WriteFileAtomic(folder / "a.png", "half again");
    EXPECT_FALSE(fs::exists(folder / ".a.png.Locked12.tmp")) << "its writer let go";
    fs::remove_all(folder);
}

// Whether a lock-free temporary file of the target's name is a killed writer's is decided by what
// it holds and when it was last written: it goes only when its bytes are the start of what the
// writer writes there (the text written now cut short, or any text beginning with the start that
// every write of the target shares, when the writer names one) and nobody has written to it for an
// hour. A user's file of other bytes stays whatever its age, and a file written to lately stays
// whatever it holds: a writer of an earlier release holds no lock on the file it is writing.
TEST(AtomicFile, ALeftoverGoesOnlyWhenItHoldsTheStartOfWhatIsWrittenThereAndNobodyWroteToItForAWhile)
{
    const std::string shared = "{\"format\": \"demo\",";
    std::string text = shared;
    for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i * 7919 % 1000) + ",";
    std::string lateChange = text.substr(0, 150000);
    lateChange[140000] ^= 1;
    std::string earlyChange = text;
    earlyChange[shared.size() - 2] = 'X';
    using namespace std::chrono_literals;
    struct TCase {
        const char* What;
        std::string Bytes;
        std::string Shared;  // the start the writer says every write shares
        std::chrono::seconds Age;
        bool Goes;
    };
    const TCase cases[] = {
        {"the text cut short", text.substr(0, 100), "", 24h, true},
        {"the text cut short after the first read", text.substr(0, 100000), "", 24h, true},
        {"the whole text", text, "", 24h, true},
        {"nothing yet", "", "", 24h, true},
        {"another text of the target", shared + "1,2,3", shared, 24h, true},
        {"another text cut in the shared start", shared.substr(0, 5), shared, 24h, true},
        {"another text, no shared start named", shared + "1,2,3", "", 24h, false},
        {"a shared start that the text does not begin with", shared + "1,2,3", std::string(shared.size(), 'x'), 24h, false},
        {"other bytes late in the file", lateChange, "", 24h, false},
        {"other bytes within the shared start", earlyChange, shared, 24h, false},
        {"more than the text", text + "more", "", 24h, false},
        {"the user's notes", "appunti dell'utente", shared, 24h, false},
        {"written to just now", text.substr(0, 100), shared, 0s, false},
        {"written to ten minutes ago", text.substr(0, 100), shared, 10min, false},
        {"written to in the future", text.substr(0, 100), shared, -1h, false},
        {"untouched for two hours", text.substr(0, 100), shared, 2h, true},
    };
    for (const TCase& c : cases) {
        const fs::path folder = NewFolder();
        const fs::path leftover = folder / ".t.quillmere.abcdefgh.tmp";
        test::WriteBytes(leftover, c.Bytes);
        ASSERT_TRUE(test::SetUntouchedFor(leftover, c.Age));
        WriteFileAtomic(folder / "t.quillmere", text, {}, c.Shared);
        EXPECT_EQ(fs::exists(leftover), !c.Goes) << c.What;
        if (!c.Goes) {
            EXPECT_EQ(ReadWholeFile(leftover), c.Bytes) << c.What;
        }
        EXPECT_EQ(ReadWholeFile(folder / "t.quillmere"), text) << c.What;
        fs::remove_all(folder);
    }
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
