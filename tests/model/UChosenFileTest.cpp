// The opener of chosen files: what it refuses before reading, what it refuses while reading, and
// that a file that is fine reads as it is.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/UAtomicFile.h"
#include "model/UChosenFile.h"
#include "model/ULocalization.h"
#include "support/BoundedCall.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

class ChosenFile : public testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage("it");
        std::string pattern = (fs::temp_directory_path() / "qm-chosen-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(FFolder, error);
    }

    // What reading the whole file under the cap gave: its bytes, or "error <code>: <text>".
    static std::string Outcome(const std::string& APath, uint64_t ACap)
    {
        return test::BoundedCall<std::string>("reading " + APath, [=] {
            try {
                return ReadChosenFile(APath, ACap);
            } catch (const EChosenFileError& e) {
                return "error " + std::to_string(e.code().value()) + ": " + e.what();
            } catch (const std::system_error& e) {
                return "system " + std::to_string(e.code().value());
            }
        });
    }

    fs::path FFolder;
};

// A pipe with no writer, a device that never ends and a folder are refused before anything is
// read, directly or through a link; the kernel's message log, a regular file whose read waits,
// is refused at the read that would wait (as root, who alone may read it).
TEST_F(ChosenFile, RefusesWhatIsNoRegularFileAndAReadThatWouldWait)
{
    const std::string pipe = (FFolder / "pic.png").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string link = (FFolder / "zero.png").string();
    fs::create_symlink("/dev/zero", link);
    const std::string folder = (FFolder / "folder.png").string();
    fs::create_directory(folder);
    const struct {
        std::string Path;
        int Code;
    } refused[] = {{pipe, EINVAL}, {"/dev/zero", EINVAL}, {link, EINVAL}, {folder, EISDIR}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(Outcome(c.Path, kChosenPngBytes),
                  "error " + std::to_string(c.Code) + ": Non è un file che si possa aprire: " + c.Path);
        // The head a mark or a record is looked for in: nothing, at once.
        EXPECT_EQ(test::BoundedCall<std::string>("the head of " + c.Path, [path = c.Path] { return ReadFileHead(path, 4096); }), "");
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can read /proc/kmsg";
    }
    // Whatever messages wait are read (as a reader of the log would); the read after them waits.
    EXPECT_EQ(Outcome("/proc/kmsg", kChosenTextBytes),
              "error " + std::to_string(EAGAIN) + ": Il file non si può leggere senza attendere: /proc/kmsg");
}

// A regular file past the cap is refused by its size, unread; one the system makes up as it is
// read (its size 0) is refused at the read that passes the cap. Up to the cap, a file reads
// whole and as it is, its head alone too; a missing file is the system's error.
TEST_F(ChosenFile, ReadsNoMoreThanTheCapAndAFileThatIsFineAsItIs)
{
    const std::string huge = (FFolder / "huge.png").string();
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kChosenPngBytes + 1)), 0);  // sparse: costs no disk
        ::close(fd);
    }
    EXPECT_EQ(Outcome(huge, kChosenPngBytes),
              "error " + std::to_string(EFBIG) + ": Il file supera i 1024 MB che il suo formato può contenere: " + huge);
    EXPECT_EQ(Outcome("/proc/self/maps", 64).rfind("error " + std::to_string(EFBIG) + ":", 0), 0u);

    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::string fine = (FFolder / "fine.gpl").string();
    std::ofstream(fine, std::ios::binary) << bytes;
    EXPECT_TRUE(Outcome(fine, bytes.size()) == bytes);
    EXPECT_EQ(Outcome(fine, bytes.size() - 1).rfind("error " + std::to_string(EFBIG) + ":", 0), 0u);
    EXPECT_EQ(ReadChosenFileHead(fine, 24), bytes.substr(0, 24));
    EXPECT_TRUE(ReadChosenFileHead(fine, bytes.size() + 10) == bytes);
    EXPECT_EQ(Outcome((FFolder / "missing.png").string(), kChosenPngBytes), "system " + std::to_string(ENOENT));

    std::string read, error;
    EXPECT_EQ(ReadChosenFile(fine, kChosenTextBytes, read, error), 0);
    EXPECT_TRUE(read == bytes);
    EXPECT_EQ(ReadChosenFile((FFolder / "missing.png").string(), kChosenTextBytes, read, error), ENOENT);
    EXPECT_EQ(error, std::strerror(ENOENT));
}

} // namespace
