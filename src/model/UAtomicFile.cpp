#include "model/UAtomicFile.h"

#include "model/UChosenFile.h"
#include "model/ULocalization.h"
#include "model/UWriteRecords.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qm {

namespace {

[[noreturn]] void RaiseErrno(const std::string& AWhat, const std::filesystem::path& APath)
{
    throw std::system_error(errno, std::generic_category(), AWhat + " " + APath.string());
}

struct TFd {
    int Fd = -1;
    ~TFd() { if (Fd >= 0) ::close(Fd); }
    bool Valid() const { return Fd >= 0; }
};

} // namespace

bool IsMissingOrRegularFile(const std::filesystem::path& APath)
{
    struct stat st {};
    if (::lstat(APath.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

TFileWriteError::TFileWriteError(std::error_code ACode, std::string AText)
    : std::system_error(ACode, AText), FText(std::move(AText))
{
}

std::string ErrorReasonText(int AErrno)
{
    std::string reason;
    switch (AErrno) {
    case ENOSPC:
    case EDQUOT: reason = Translate("il disco è pieno"); break;
    case EFBIG: reason = Translate("il file supera la dimensione consentita"); break;
    case EACCES:
    case EPERM: reason = Translate("permesso negato"); break;
    case EROFS: reason = Translate("il disco è di sola lettura"); break;
    case ENOENT:
    case ENOTDIR: reason = Translate("la cartella non esiste"); break;
    case EISDIR: reason = Translate("è una cartella"); break;
    case ENAMETOOLONG: reason = Translate("il nome è troppo lungo"); break;
    case EIO: reason = Translate("errore di lettura o scrittura del disco"); break;
    default: reason = TranslateFmt("errore del sistema (%s)", std::string(std::strerror(AErrno))); break;
    }
    return reason;
}

std::string FileWriteErrorText(const std::filesystem::path& APath, int AErrno)
{
    return TranslateFmt("Impossibile salvare \"%s\": %s", APath.string(), ErrorReasonText(AErrno));
}

std::vector<std::filesystem::directory_entry> ListFolderEntries(const std::filesystem::path& AFolder, bool ARecursive)
{
    namespace fs = std::filesystem;
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    const auto raise = [&] {
        throw TFolderReadError(error, TranslateFmt("Impossibile leggere la cartella \"%s\": %s", AFolder.string(),
                                                   ErrorReasonText(error.value())));
    };
    if (ARecursive) {
        fs::recursive_directory_iterator it(AFolder, error), end;
        for (; !error && it != end; it.increment(error)) entries.push_back(*it);
    } else {
        fs::directory_iterator it(AFolder, error), end;
        for (; !error && it != end; it.increment(error)) entries.push_back(*it);
    }
    if (error) raise();
    return entries;
}

namespace {

[[noreturn]] void RaiseWriteError(const std::filesystem::path& ATarget, int AErrno)
{
    throw TFileWriteError(std::error_code(AErrno, std::generic_category()), FileWriteErrorText(ATarget, AErrno));
}

constexpr size_t kMaxTempBase = 200;
constexpr char kTempLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kTempSuffixLength = 8;

// ".<name>." before the random part of a temporary file's name: the target's name cut so that
// the whole stays within the system's limit for a file name.
std::string TempNameStart(const std::filesystem::path& ATarget)
{
    std::string base = ATarget.filename().string();
    if (base.size() > kMaxTempBase) base.resize(kMaxTempBase);
    return "." + base + ".";
}

// Creates a file of a new name in the folder open as AFolder, exclusively: an existing file is
// never opened, a symbolic link never followed. Each name is recorded before the file is made, and
// the file's device and inode once it is made, before anything is written into it (ARecord). The
// file is locked (flock) from the moment it is known to stand under its name until its descriptor
// closes: an earlier release's sweep leaves a locked temporary file alone. One that such a sweep
// took between its creation and its lock is given up for a new name.
int CreateUniqueTemp(int AFolder, const std::string& AStart, TWriteRecord& ARecord, std::string& ATemp,
                     struct stat& AInfo)
{
    static std::atomic<uint64_t> counter{0};
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = (static_cast<uint64_t>(device()) << 32) ^ device() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^
                        static_cast<uint64_t>(::getpid());
        std::string suffix;
        for (size_t i = 0; i < kTempSuffixLength; ++i, bits /= 62) suffix += kTempLetters[bits % 62];
        ATemp = AStart + suffix + ".tmp";
        ARecord.SetNames({ATemp});
        TFd file;
        file.Fd = ::openat(AFolder, ATemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.Fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        if (::fstat(file.Fd, &AInfo) != 0) {
            const int error = errno;
            ::unlinkat(AFolder, ATemp.c_str(), 0);
            errno = error;
            return -1;
        }
        ARecord.SetEntry(AInfo);
        if (::flock(file.Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;  // a sweep holds it
        struct stat named {};
        if (::fstatat(AFolder, ATemp.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != AInfo.st_dev ||
            named.st_ino != AInfo.st_ino)
            continue;  // a sweep removed it before the lock
        const int fd = file.Fd;
        file.Fd = -1;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void WriteFileAtomic(const std::filesystem::path& ATarget, std::string_view AData, const std::function<void()>& AOnSlice)
{
    constexpr size_t kSlice = size_t{4} << 20;
    struct stat old {};
    const bool exists = ::lstat(ATarget.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) RaiseWriteError(ATarget, EISDIR);
    // Everything happens in the folder opened here, however its path is spelled or changes
    // meanwhile: the record names it by its device and inode.
    const std::filesystem::path parent = ATarget.parent_path();
    TFd folder;
    folder.Fd = ::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!folder.Valid()) RaiseWriteError(ATarget, errno);
    const std::string name = ATarget.filename().string();
    if (name.empty() || name == "." || name == "..") RaiseWriteError(ATarget, EISDIR);
    std::string temp;
    struct stat info {};
    TFd file;
    {
        TWriteRecord record(folder.Fd, TRecordedKind::File);
        file.Fd = CreateUniqueTemp(folder.Fd, TempNameStart(ATarget), record, temp, info);
        if (file.Fd < 0) RaiseWriteError(ATarget, errno);
        // Holds the file's lock until it has its final name: the descriptor written through is
        // closed before the rename, to hear what the close says.
        TFd lock;
        try {
            lock.Fd = ::fcntl(file.Fd, F_DUPFD_CLOEXEC, 0);
            if (!lock.Valid()) RaiseWriteError(ATarget, errno);
            if (exists && S_ISREG(old.st_mode)) {
                // Owner and group first: changing them may clear set-id bits that fchmod restores.
                // Only the superuser may give a file away; the permission bits carry over anyway.
                [[maybe_unused]] const int owned = ::fchown(file.Fd, old.st_uid, old.st_gid);
                if (::fchmod(file.Fd, old.st_mode & 07777) != 0) RaiseWriteError(ATarget, errno);
            }
            size_t done = 0;
            // How far from the start the disk has been waited for, when written a slice at a time.
            [[maybe_unused]] size_t written = 0;
            while (done < AData.size()) {
                const size_t slice = AOnSlice ? std::min(kSlice, AData.size() - done) : AData.size() - done;
                const ssize_t n = ::write(file.Fd, AData.data() + done, slice);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    RaiseWriteError(ATarget, errno);
                }
                done += static_cast<size_t>(n);
                if (AOnSlice) {
                    // The slice goes to disk now, while the next is written, and the slices before it
                    // are waited for: the disk is never more than about a slice behind. The flush
                    // below then has little left to write and is short, the wait between slices is
                    // one slice's writing (where AOnSlice is heard), and a write ended between slices
                    // removes a file with little in flight, which the system waits for.
#if defined(__linux__)
                    const size_t from = done - static_cast<size_t>(n);
                    ::sync_file_range(file.Fd, static_cast<off_t>(from), n, SYNC_FILE_RANGE_WRITE);
                    if (from > written)
                        ::sync_file_range(file.Fd, static_cast<off_t>(written), static_cast<off_t>(from - written),
                                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
                    written = from;
#endif
                    AOnSlice();
                }
            }
            if (::fsync(file.Fd) != 0) RaiseWriteError(ATarget, errno);
            const int fd = file.Fd;
            file.Fd = -1;
            if (::close(fd) != 0) RaiseWriteError(ATarget, errno);
            // The name is replaced, never followed: a symbolic link there becomes the file.
            if (::renameat(folder.Fd, temp.c_str(), folder.Fd, name.c_str()) != 0) RaiseWriteError(ATarget, errno);
        } catch (...) {
            ::unlinkat(folder.Fd, temp.c_str(), 0);
            throw;
        }
        // The record goes with the write: the file it names has its final name.
    }
    try {
        RemoveRecordedLeftovers(folder.Fd);
    } catch (...) {
        // Looked at again at the next write.
    }
    // The folder's entries (the rename, the removals) to disk; a failure is ignored.
    TFd flushed;
    flushed.Fd = ::openat(folder.Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (flushed.Valid()) ::fsync(flushed.Fd);
}

std::string PathInOpenFolder(int AFolder, const std::string& AName)
{
    return "/proc/self/fd/" + std::to_string(AFolder) + "/" + AName;
}

std::string ReadWholeFile(const std::filesystem::path& APath, uint64_t ACap)
{
    TChosenFile file;
    if (!file.Open(APath.string(), ACap)) RaiseErrno("cannot open", APath);
    return file.ReadRest();
}

std::string ReadFileHead(const std::filesystem::path& APath, size_t ALimit)
{
    std::string data;
    try {
        TChosenFile file;
        if (!file.Open(APath.string(), UINT64_MAX)) return {};
        char buffer[65536];
        while (data.size() < ALimit) {
            const size_t got = file.ReadSome(buffer, std::min(sizeof buffer, ALimit - data.size()));
            if (got == 0) break;
            data.append(buffer, got);
        }
    } catch (const std::exception&) {
        // What was read before stays the answer.
    }
    return data;
}

} // namespace qm
