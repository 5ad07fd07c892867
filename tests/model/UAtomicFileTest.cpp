#include "model/UAtomicFile.h"

#include "FailingWrite.h"
#include "model/ULocalization.h"
#include "model/UWriteRecords.h"
#include "support/ByteFiles.h"
#include "support/ChildTestProcess.h"
#include "support/FileOpens.h"
#include "support/PendingWrites.h"
#include "support/ScopedEnv.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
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
    EXPECT_TRUE(test::PendingWriteRecords().empty()) << "the record goes with the failed write";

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
// names the target. Once the first slice is in its temporary file it says "WRITING" and waits;
// it ends there, killed or by its own _exit when the test sends a byte, never finishing the write.
TEST(AtomicFileChild, Run)
{
    const char* target = std::getenv("QM_ATOMIC_CHILD");
    if (!target) GTEST_SKIP() << "only run as a child process";
    WriteFileAtomic(target, std::string(size_t{5} << 20, 'k'), [] {
        std::printf("WRITING\n");
        std::fflush(stdout);
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        ::_exit(0);
    });
}

namespace {

// A folder of the test's own ("work" in it) with the settings folder beside it: the test sees only
// the records of its own writes (a child test process keeps the settings folder).
struct TScratch {
    TScratch() : Folder(NewFolder()), Settings("XDG_CONFIG_HOME", (Folder / "settings").string())
    {
        fs::create_directory(Work);
    }
    ~TScratch() { fs::remove_all(Folder); }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    const fs::path Folder;
    const fs::path Work = Folder / "work";
    const test::TScopedEnv Settings;
};

// A write of ATarget in a child process that ends part way through (killed when AKill, else by
// its own _exit); AWhileAlive runs while it writes. The temporary files it left in AFolder.
std::vector<std::string> KilledWrite(const fs::path& ATarget, const fs::path& AFolder, bool AKill = false,
                                     const std::function<void()>& AWhileAlive = {})
{
    const std::vector<std::string> before = test::TemporaryNames(AFolder);
    test::TChildTestProcess writer("AtomicFileChild.Run", "QM_ATOMIC_CHILD=" + ATarget.string());
    EXPECT_GT(writer.Pid(), 0);
    EXPECT_EQ(writer.WaitFor("WRITING"), "");
    if (AWhileAlive) AWhileAlive();
    if (AKill) ::kill(writer.Pid(), SIGKILL);
    else writer.Send('x');
    const int status = writer.Wait();
    EXPECT_TRUE(AKill ? WIFSIGNALED(status) : WIFEXITED(status)) << status;
    std::vector<std::string> left = test::TemporaryNames(AFolder);
    std::erase_if(left, [&](const std::string& AName) { return std::find(before.begin(), before.end(), AName) != before.end(); });
    return left;
}

} // namespace

// A write killed part way leaves its temporary file beside the target, and its record: the next
// write into that folder removes both at once, whatever the file holds and however fresh it is.
// While its writer lives, the record is locked and the file stays through other writes of the
// same target.
TEST(AtomicFile, AWriteKilledPartWayLeavesARecordedFileThatTheNextWriteRemoves)
{
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "ended by itself");
        const TScratch scratch;
        const fs::path target = scratch.Work / "level.quillmere";
        WriteFileAtomic(target, "saved");
        const std::vector<std::string> left = KilledWrite(target, scratch.Work, kill, [&] {
            EXPECT_EQ(test::PendingWriteRecords().size(), 1u);
            WriteFileAtomic(target, "while it writes");
            EXPECT_EQ(test::TemporaryNames(scratch.Work).size(), 1u) << "its writer still lives";
        });
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(left[0].starts_with(".level.quillmere.")) << left[0];
        EXPECT_EQ(fs::file_size(scratch.Work / left[0]), size_t{4} << 20) << "the first slice";
        EXPECT_EQ(test::PendingWriteRecords().size(), 1u) << "the record outlives its writer";
        EXPECT_EQ(ReadWholeFile(target), "while it writes");

        WriteFileAtomic(target, "later");
        EXPECT_EQ(test::FolderNames(scratch.Work), std::vector<std::string>{"level.quillmere"});
        EXPECT_EQ(ReadWholeFile(target), "later");
        EXPECT_TRUE(test::PendingWriteRecords().empty());
    }
}

// No record names a file of the user's: beside t.quillmere, a backup of it, a copy of another
// project and an empty file, all named as the writer names its temporary files and untouched for
// two hours, stay through its saves; so do other names an earlier release gave its temporary
// files, an earlier release's temporary file written just now (unlocked, unrecorded), one that a
// live writer of an earlier release locks, a link and a pipe of such names.
TEST(AtomicFile, FilesNoRecordNamesStayWhateverTheirNameAndContent)
{
    const TScratch scratch;
    const fs::path& folder = scratch.Work;
    const std::string project = "{\r\n  \"format\": \"quillmere\",\r\n  \"width\": 8\r\n}\r\n";
    const std::string other = "{\r\n  \"format\": \"quillmere\",\r\n  \"width\": 16\r\n}\r\n";
    WriteFileAtomic(folder / "t.quillmere", project);
    const std::string guid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const std::vector<std::pair<std::string, std::string>> planted = {
        {".t.quillmere.backup01.tmp", project},
        {".t.quillmere.abcdefgh.tmp", other},
        {".t.quillmere.empty000.tmp", ""},
        {"t.quillmere." + guid + ".tmp", project.substr(0, 10)},
        {".t.quillmere." + guid + ".tmp", project.substr(0, 10)},
        {".t.quillmere.Locked12.tmp", project.substr(0, 10)},
    };
    for (const auto& [name, bytes] : planted) {
        test::WriteBytes(folder / name, bytes);
        ASSERT_TRUE(test::SetUntouchedFor(folder / name, std::chrono::hours(2))) << name;
    }
    test::WriteBytes(folder / ".t.quillmere.Wr1t1ng0.tmp", other.substr(0, 20));
    const int held = ::open((folder / ".t.quillmere.Locked12.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    fs::create_symlink(folder / "t.quillmere", folder / ".t.quillmere.Linked12.tmp");
    ASSERT_EQ(::mkfifo((folder / ".t.quillmere.Fifo1234.tmp").c_str(), 0600), 0);

    WriteFileAtomic(folder / "t.quillmere", project);
    WriteFileAtomic(folder / "t.quillmere", other);
    ::close(held);
    WriteFileAtomic(folder / "t.quillmere", project);
    for (const auto& [name, bytes] : planted) EXPECT_EQ(ReadWholeFile(folder / name), bytes) << name;
    EXPECT_EQ(ReadWholeFile(folder / ".t.quillmere.Wr1t1ng0.tmp"), other.substr(0, 20));
    EXPECT_TRUE(fs::is_symlink(folder / ".t.quillmere.Linked12.tmp"));
    EXPECT_TRUE(fs::is_fifo(folder / ".t.quillmere.Fifo1234.tmp"));
    EXPECT_EQ(test::FolderNames(folder).size(), planted.size() + 4);
    EXPECT_EQ(ReadWholeFile(folder / "t.quillmere"), project);
}

// A killed write's record takes only the file it recorded, in the folder it recorded, however that
// folder is spelled: a write into another folder leaves it (and its record) for a write into its
// own; a file that took its name afterwards, a link there, or nothing there at all leaves the
// folder as it is, and the record goes.
TEST(AtomicFile, ARecordRemovesOnlyTheFileItRecordedInTheFolderItRecorded)
{
    {
        SCOPED_TRACE("another spelling of the folder");
        const TScratch scratch;
        fs::create_directory_symlink(scratch.Work, scratch.Folder / "alias");
        const std::vector<std::string> left = KilledWrite(scratch.Folder / "alias" / "t.txt", scratch.Work);
        ASSERT_EQ(left.size(), 1u);
        const TFileDescriptor folder(::open(scratch.Work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        WriteFileAtomic(PathInOpenFolder(folder.Get(), "other.txt"), "other");
        EXPECT_EQ(test::FolderNames(scratch.Work), std::vector<std::string>{"other.txt"});
        EXPECT_TRUE(test::PendingWriteRecords().empty());
    }
    {
        SCOPED_TRACE("another folder");
        const TScratch scratch;
        const std::vector<std::string> left = KilledWrite(scratch.Work / "t.txt", scratch.Work);
        ASSERT_EQ(left.size(), 1u);
        fs::create_directory(scratch.Folder / "elsewhere");
        WriteFileAtomic(scratch.Folder / "elsewhere" / "t.txt", "elsewhere");
        EXPECT_EQ(test::TemporaryNames(scratch.Work), left);
        EXPECT_EQ(test::PendingWriteRecords().size(), 1u);
        WriteFileAtomic(scratch.Work / "u.txt", "here");
        EXPECT_EQ(test::FolderNames(scratch.Work), std::vector<std::string>{"u.txt"});
        EXPECT_TRUE(test::PendingWriteRecords().empty());
    }
    struct TCase {
        const char* What;
        // Changes what stands under the leftover's name ALeft; the user's own file is AMine.
        std::function<void(const fs::path& ALeft, const fs::path& AMine)> Change;
    };
    const TCase cases[] = {
        {"another file under its name", [](const fs::path& ALeft, const fs::path& AMine) { fs::rename(AMine, ALeft); }},
        {"a link under its name", [](const fs::path& ALeft, const fs::path& AMine) {
             fs::remove(ALeft);
             fs::create_symlink(AMine, ALeft);
         }},
        {"nothing under its name", [](const fs::path& ALeft, const fs::path&) { fs::remove(ALeft); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TScratch scratch;
        const std::vector<std::string> left = KilledWrite(scratch.Work / "t.txt", scratch.Work);
        ASSERT_EQ(left.size(), 1u);
        const fs::path mine = scratch.Folder / "mine";
        test::WriteBytes(mine, "mine");
        c.Change(scratch.Work / left[0], mine);
        std::vector<std::string> expected = test::FolderNames(scratch.Work);
        expected.push_back("t.txt");
        std::sort(expected.begin(), expected.end());
        WriteFileAtomic(scratch.Work / "t.txt", "whole");
        EXPECT_EQ(test::FolderNames(scratch.Work), expected);
        if (fs::exists(fs::symlink_status(scratch.Work / left[0]))) {
            EXPECT_EQ(ReadWholeFile(scratch.Work / left[0]), "mine");
        }
        EXPECT_TRUE(test::PendingWriteRecords().empty());
    }
}

// The records folder is the user's alone (mode 0700). A record that cannot be read is removed once
// nobody holds its lock; one that is locked stays, and so does anything else in the folder.
TEST(AtomicFile, ARecordThatCannotBeReadGoesOnlyWhenItsLockIsFree)
{
    const TScratch scratch;
    WriteFileAtomic(scratch.Work / "a.txt", "a");
    const fs::path records = WriteRecordsFolder();
    struct stat info {};
    ASSERT_EQ(::stat(records.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    const std::vector<std::pair<std::string, std::string>> garbled = {
        {"garbled.record", "not a record\n"},
        {"empty.record", ""},
        {"cut.record", "quillmere write record 1\nfolder 1"},
        {"held.record", "not a record\n"},
        {"other.record", "quillmere write record 1\nfolder 1 2 file\nnames 2e612e7478742e31323334353637382e746d70\nentry x 1\n"},
    };
    for (const auto& [name, bytes] : garbled) test::WriteBytes(records / name, bytes);
    test::WriteBytes(records / "notes.txt", "mine");
    const TFileDescriptor held(::open((records / "held.record").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
    WriteFileAtomic(scratch.Work / "a.txt", "b");
    EXPECT_EQ(test::FolderNames(records), (std::vector<std::string>{"held.record", "notes.txt"}));
    EXPECT_EQ(ReadWholeFile(scratch.Work / "a.txt"), "b");
}

// A write whose record cannot be made is written all the same, unrecorded: a settings folder that
// is a file, or a link in the records folder's place (never followed).
TEST(AtomicFile, AWriteGoesOnUnrecordedWhenNoRecordCanBeMade)
{
    const TScratch scratch;
    {
        const test::TScopedEnv settings("XDG_CONFIG_HOME", (scratch.Folder / "file").string());
        test::WriteBytes(scratch.Folder / "file", "a file");
        WriteFileAtomic(scratch.Work / "a.txt", "a");
    }
    fs::create_directories(scratch.Folder / "settings" / "Quillmere");
    fs::create_directory(scratch.Folder / "elsewhere");
    fs::create_directory_symlink(scratch.Folder / "elsewhere", WriteRecordsFolder());
    const std::vector<std::string> left = KilledWrite(scratch.Work / "b.txt", scratch.Work);
    EXPECT_EQ(left.size(), 1u) << "unrecorded, it stays";
    WriteFileAtomic(scratch.Work / "b.txt", "b");
    EXPECT_EQ(test::TemporaryNames(scratch.Work), left);
    EXPECT_TRUE(fs::is_empty(scratch.Folder / "elsewhere"));
    EXPECT_EQ(ReadWholeFile(scratch.Work / "a.txt"), "a");
    EXPECT_EQ(ReadWholeFile(scratch.Work / "b.txt"), "b");
    EXPECT_EQ(ReadWholeFile(scratch.Folder / "file"), "a file");
}

// The test binary run again as writers of many folders: QM_RECORDS_CHILD names a folder, and each
// of its subfolders gets a write's record and a temporary file under the recorded name, as a writer
// makes them. It says "RECORDED" and waits; it ends by its own _exit when the test sends a byte,
// its writes unfinished: their records stay, as a killed writer leaves them.
TEST(WriteRecordsChild, Run)
{
    const char* parent = std::getenv("QM_RECORDS_CHILD");
    if (!parent) GTEST_SKIP() << "only run as a child process";
    rlimit files {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    for (const std::string& name : test::FolderNames(parent)) {
        const TFileDescriptor folder(::open((fs::path(parent) / name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        auto* record = new TWriteRecord(folder.Get(), TRecordedKind::File);
        record->SetNames({".t.txt.leftover.tmp"});
        const TFileDescriptor file(::openat(folder.Get(), ".t.txt.leftover.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        struct stat info {};
        if (!file.Valid() || ::fstat(file.Get(), &info) != 0) ::_exit(1);
        record->SetEntry(info);
    }
    std::printf("RECORDED\n");
    std::fflush(stdout);
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    ::_exit(0);
}

namespace {

constexpr const char* kLeftover = ".t.txt.leftover.tmp";

// Writes into every subfolder of AParent, ended part way (WriteRecordsChild.Run).
void KilledWritesInto(const fs::path& AParent)
{
    test::TChildTestProcess writer("WriteRecordsChild.Run", "QM_RECORDS_CHILD=" + AParent.string());
    ASSERT_EQ(writer.WaitFor("RECORDED"), "");
    writer.Send('x');
    EXPECT_TRUE(WIFEXITED(writer.Wait()));
}

struct stat Identity(const fs::path& APath)
{
    struct stat info {};
    EXPECT_EQ(::stat(APath.c_str(), &info), 0) << APath;
    return info;
}

// How many records name the folder AFolder (device and inode), wherever they lie.
size_t RecordsNaming(const struct stat& AFolder)
{
    const std::string line = "\nfolder " + std::to_string(AFolder.st_dev) + " " + std::to_string(AFolder.st_ino) + " ";
    const std::vector<std::string> records = test::PendingWriteRecords();
    return static_cast<size_t>(std::count_if(records.begin(), records.end(), [&](const std::string& ARecord) {
        return ReadWholeFile(fs::path(WriteRecordsFolder()) / ARecord).find(line) != std::string::npos;
    }));
}

// A record as an earlier release wrote it, at the top of the records folder: a write of AName
// into AFolder, made as the file AEntry.
void WriteEarlierRecord(const std::string& ARecordName, const fs::path& AFolder, const std::string& AName, const fs::path& AEntry)
{
    const struct stat folder = Identity(AFolder);
    const struct stat entry = Identity(AEntry);
    std::string hex;
    for (const unsigned char c : AName) hex += fmt::format("{:02x}", c);
    test::WriteBytes(fs::path(WriteRecordsFolder()) / ARecordName,
                     fmt::format("quillmere write record 1\nfolder {} {} file\nnames {}\nentry {} {}\n", folder.st_dev,
                                 folder.st_ino, hex, entry.st_dev, entry.st_ino));
}

// Every folder below the records folder, and itself.
std::vector<std::string> RecordsFolders()
{
    std::vector<std::string> folders = {WriteRecordsFolder()};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(WriteRecordsFolder()))
        if (entry.is_directory()) folders.push_back(entry.path().string());
    return folders;
}

// Writes into AWork until each record of ARecords was opened once (at most AWrites writes): no write
// opens more than kOtherRecordsPerSweep of them.
void ExpectAFewOpenedByEachWrite(const fs::path& AWork, const std::vector<std::string>& ARecords, int AWrites)
{
    std::set<std::string> names;
    for (const std::string& record : ARecords) names.insert(fs::path(record).filename().string());
    test::TOpenWatch watch(RecordsFolders());
    ASSERT_TRUE(watch.Ready());
    std::set<std::string> seen;
    for (int write = 0; write < AWrites && seen.size() < names.size(); ++write) {
        WriteFileAtomic(AWork / "t.txt", "t");
        size_t opened = 0;
        for (const std::string& name : watch.Opened())
            if (names.contains(name)) opened += seen.insert(name).second;
        ASSERT_LE(opened, kOtherRecordsPerSweep) << "write " << write;
    }
    EXPECT_EQ(seen.size(), names.size()) << "each record is looked at in turn";
}

} // namespace

// Writes killed in 300 folders that nobody writes into again leave their files and records: a
// write into another folder opens a few of those records at most, never all of them, and the
// writes after it take the others in turn; a record whose file is still there stays with it.
// Records an earlier release left at the top of the records folder are moved once by the first
// write, which reads them; the writes after it open a few of them in the same way.
TEST(AtomicFile, AWriteOpensAFewRecordsOfOtherFoldersInTurnNeverAllOfThem)
{
    {
        SCOPED_TRACE("records of this release");
        const TScratch scratch;
        const fs::path others = scratch.Folder / "others";
        for (int i = 0; i < 300; ++i) fs::create_directories(others / ("f" + std::to_string(i)));
        KilledWritesInto(others);
        const std::vector<std::string> records = test::PendingWriteRecords();
        ASSERT_EQ(records.size(), 300u);
        ExpectAFewOpenedByEachWrite(scratch.Work, records, 100);
        EXPECT_EQ(test::PendingWriteRecords(), records);
        for (int i = 0; i < 300; ++i) EXPECT_TRUE(fs::exists(others / ("f" + std::to_string(i)) / kLeftover)) << i;
    }
    {
        SCOPED_TRACE("records of an earlier release");
        const TScratch scratch;
        WriteFileAtomic(scratch.Work / "t.txt", "t");
        const fs::path others = scratch.Folder / "others";
        for (int i = 0; i < 300; ++i) {
            const fs::path folder = others / ("f" + std::to_string(i));
            fs::create_directories(folder);
            test::WriteBytes(folder / kLeftover, "left");
            WriteEarlierRecord("earlier" + std::to_string(i) + ".record", folder, kLeftover, folder / kLeftover);
        }
        WriteFileAtomic(scratch.Work / "t.txt", "t");
        const std::vector<std::string> records = test::PendingWriteRecords();
        ASSERT_EQ(records.size(), 300u);
        ExpectAFewOpenedByEachWrite(scratch.Work, records, 100);
        EXPECT_EQ(test::PendingWriteRecords(), records);
        WriteFileAtomic(others / "f7" / "t.txt", "t");
        EXPECT_EQ(test::FolderNames(others / "f7"), std::vector<std::string>{"t.txt"}) << "swept by a write into its folder";
        EXPECT_EQ(test::PendingWriteRecords().size(), 299u);
    }
}

// The writes into other folders take away the record of a killed write whose file is gone: its
// file removed, another file under its name (which stays), its folder removed, or moved with
// another folder made in its place (the file stays where it went). The record of a killed write
// whose file is still there stays for a write into its folder, which removes both; a live writer's
// record stays whatever became of its file, and goes once its writer is gone.
TEST(AtomicFile, RecordsOfOtherFoldersGoWhenTheirWriterAndTheirFileAreGone)
{
    const TScratch scratch;
    const fs::path dead = scratch.Folder / "dead";
    const fs::path live = scratch.Folder / "live";
    const std::vector<std::string> cases = {"gone", "replaced", "removed", "moved", "standing"};
    for (const std::string& name : cases) fs::create_directories(dead / name);
    fs::create_directories(live / "gone");
    test::TChildTestProcess liveWriter("WriteRecordsChild.Run", "QM_RECORDS_CHILD=" + live.string());
    ASSERT_EQ(liveWriter.WaitFor("RECORDED"), "");
    KilledWritesInto(dead);
    std::map<std::string, struct stat> folders;
    for (const std::string& name : cases) folders[name] = Identity(dead / name);
    const struct stat liveFolder = Identity(live / "gone");
    ASSERT_EQ(test::PendingWriteRecords().size(), cases.size() + 1);

    fs::remove(dead / "gone" / kLeftover);
    fs::remove(live / "gone" / kLeftover);
    test::WriteBytes(scratch.Folder / "mine", "mine");
    fs::rename(scratch.Folder / "mine", dead / "replaced" / kLeftover);
    fs::remove_all(dead / "removed");
    fs::rename(dead / "moved", scratch.Folder / "moved-away");
    fs::create_directory(dead / "moved");
    for (int write = 0; write < 5; ++write) WriteFileAtomic(scratch.Work / "t.txt", "t");
    for (const std::string& name : cases) EXPECT_EQ(RecordsNaming(folders[name]), name == "standing" ? 1u : 0u) << name;
    EXPECT_EQ(RecordsNaming(liveFolder), 1u) << "its writer lives";
    EXPECT_EQ(ReadWholeFile(dead / "replaced" / kLeftover), "mine");
    EXPECT_TRUE(fs::exists(scratch.Folder / "moved-away" / kLeftover));
    EXPECT_TRUE(fs::exists(dead / "standing" / kLeftover));

    WriteFileAtomic(dead / "standing" / "t.txt", "t");
    EXPECT_EQ(test::FolderNames(dead / "standing"), std::vector<std::string>{"t.txt"});
    EXPECT_EQ(RecordsNaming(folders["standing"]), 0u);
    liveWriter.Send('x');
    EXPECT_TRUE(WIFEXITED(liveWriter.Wait()));
    for (int write = 0; write < 5; ++write) WriteFileAtomic(scratch.Work / "t.txt", "t");
    EXPECT_TRUE(test::PendingWriteRecords().empty());
}

// A record an earlier release made, at the top of the records folder, still takes its file at the
// next write into its folder, and only there; one its live writer locks stays until the writer is
// gone.
TEST(AtomicFile, RecordsOfAnEarlierReleaseAreSweptByAWriteIntoTheirFolder)
{
    const TScratch scratch;
    WriteFileAtomic(scratch.Work / "a.txt", "a");
    const fs::path other = scratch.Folder / "other";
    fs::create_directory(other);
    const std::string here = ".a.txt.earlier1.tmp", held = ".a.txt.earlier2.tmp", there = ".b.txt.earlier3.tmp";
    for (const fs::path& file : {scratch.Work / here, scratch.Work / held, other / there}) test::WriteBytes(file, "left");
    WriteEarlierRecord("here.record", scratch.Work, here, scratch.Work / here);
    WriteEarlierRecord("held.record", scratch.Work, held, scratch.Work / held);
    WriteEarlierRecord("there.record", other, there, other / there);
    const TFileDescriptor lock(::open((fs::path(WriteRecordsFolder()) / "held.record").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(lock.Get(), LOCK_EX), 0);

    WriteFileAtomic(scratch.Work / "a.txt", "b");
    EXPECT_EQ(test::FolderNames(scratch.Work), (std::vector<std::string>{held, "a.txt"}));
    EXPECT_EQ(test::FolderNames(other), std::vector<std::string>{there});
    EXPECT_EQ(test::PendingWriteRecords().size(), 2u);
    WriteFileAtomic(other / "b.txt", "b");
    EXPECT_EQ(test::FolderNames(other), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(test::PendingWriteRecords(), std::vector<std::string>{"held.record"});
    ::flock(lock.Get(), LOCK_UN);
    WriteFileAtomic(scratch.Work / "a.txt", "c");
    EXPECT_EQ(test::FolderNames(scratch.Work), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(test::PendingWriteRecords().empty());
    EXPECT_EQ(ReadWholeFile(scratch.Work / "a.txt"), "c");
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
