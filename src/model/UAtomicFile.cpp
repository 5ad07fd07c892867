#include "model/UAtomicFile.h"

#include "model/ULocalization.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <random>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qm {

TFileDescriptor::~TFileDescriptor()
{
    if (FFd >= 0) ::close(FFd);
}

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

void SyncFolder(const std::filesystem::path& AFolder)
{
    TFd dir;
    dir.Fd = ::open(AFolder.empty() ? "." : AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.Fd >= 0) ::fsync(dir.Fd);
}

// How long a leftover stays untouched before a sweep may take it for one.
constexpr time_t kLeftoverQuietSeconds = 60 * 60;

bool UntouchedForAWhile(const struct stat& AInfo)
{
    timespec now {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    return AInfo.st_mtim.tv_sec <= now.tv_sec - kLeftoverQuietSeconds;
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

// Whether AName is the name a writer of this program gives a temporary file beside the target
// whose names start with AStart: AStart, eight letters or digits, ".tmp".
bool IsTempNameOf(std::string_view AName, std::string_view AStart)
{
    if (AName.size() != AStart.size() + kTempSuffixLength + 4 || !AName.starts_with(AStart) || !AName.ends_with(".tmp"))
        return false;
    const std::string_view letters(kTempLetters, sizeof kTempLetters - 1);
    for (const char c : AName.substr(AStart.size(), kTempSuffixLength))
        if (letters.find(c) == std::string_view::npos) return false;
    return true;
}

// Whether AName is the target's name AFileName, ".", a GUID in upper-case text without braces
// (8-4-4-4-12 hexadecimal digits) and ".tmp", or that name after a ".": the names earlier releases
// gave the temporary files of an export folder's record and of a batch run's restore, and of a
// batch run's save.
bool IsGuidTempNameOf(std::string_view AName, std::string_view AFileName)
{
    constexpr size_t kGuidLength = 36;
    const auto named = [&](std::string_view AVisible) {
        if (AVisible.size() != AFileName.size() + 1 + kGuidLength + 4 || !AVisible.starts_with(AFileName) ||
            AVisible[AFileName.size()] != '.' || !AVisible.ends_with(".tmp"))
            return false;
        const std::string_view guid = AVisible.substr(AFileName.size() + 1, kGuidLength);
        for (size_t i = 0; i < kGuidLength; ++i) {
            const char c = guid[i];
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
        }
        return true;
    };
    return named(AName) || (AName.starts_with('.') && named(AName.substr(1)));
}

// Whether the open file holds the start of what the writer writes at its target: its bytes agree
// with AData, the text written there now, to the file's end (the same text cut short, or nothing
// at all), or at least over the first AShared bytes of AData, which every write of that target
// begins with (another text of that target cut short). A file that holds more than AData, or
// other bytes, is not a writer's.
bool HoldsStartOf(int AFd, std::string_view AData, size_t AShared)
{
    char buffer[65536];
    size_t at = 0;
    for (;;) {
        const ssize_t n = ::read(AFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        const size_t count = static_cast<size_t>(n);
        const size_t common = std::min(count, AData.size() - at);
        const size_t same = static_cast<size_t>(
            std::mismatch(buffer, buffer + common, AData.begin() + static_cast<std::ptrdiff_t>(at)).first - buffer);
        if (AShared > 0 && at + same >= AShared) return true;
        if (same < count) return false;
        at += count;
    }
}

// The temporary files this process is writing, by device and inode. Their writers hold a lock
// on them, which other processes see; this list keeps them from the sweep of this process even
// where the system's locks do not tell two descriptors of one process apart.
std::mutex GLiveTempsMutex;
std::vector<std::pair<dev_t, ino_t>> GLiveTemps;

bool IsLiveTemp(const struct stat& AInfo)
{
    const std::lock_guard<std::mutex> lock(GLiveTempsMutex);
    return std::find(GLiveTemps.begin(), GLiveTemps.end(), std::make_pair(AInfo.st_dev, AInfo.st_ino)) != GLiveTemps.end();
}

// Lists a temporary file as written by this process while it lives.
class TLiveTemp {
public:
    explicit TLiveTemp(const struct stat& AInfo) : FKey(AInfo.st_dev, AInfo.st_ino)
    {
        const std::lock_guard<std::mutex> lock(GLiveTempsMutex);
        GLiveTemps.push_back(FKey);
    }
    ~TLiveTemp()
    {
        const std::lock_guard<std::mutex> lock(GLiveTempsMutex);
        if (const auto it = std::find(GLiveTemps.begin(), GLiveTemps.end(), FKey); it != GLiveTemps.end())
            GLiveTemps.erase(it);
    }
    TLiveTemp(const TLiveTemp&) = delete;
    TLiveTemp& operator=(const TLiveTemp&) = delete;

private:
    std::pair<dev_t, ino_t> FKey;
};

// Creates a file of a new name beside ATarget, exclusively: an existing file is never opened,
// a symbolic link never followed. The file is locked (flock) from the moment it is known to
// stand under its name until its descriptor closes, which a process that is killed does at
// once: a temporary file that can be locked has no writer of this release (RemoveLeftoverTemps).
// One that a sweep took between its creation and its lock is given up for a new name. Where the
// system has no such locks the file is written unlocked, and no sweep removes it either.
int CreateUniqueTemp(const std::filesystem::path& ATarget, std::filesystem::path& ATemp, struct stat& AInfo)
{
    const std::string start = TempNameStart(ATarget);
    static std::atomic<uint64_t> counter{0};
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = (static_cast<uint64_t>(device()) << 32) ^ device() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^
                        static_cast<uint64_t>(::getpid());
        std::string suffix;
        for (size_t i = 0; i < kTempSuffixLength; ++i, bits /= 62) suffix += kTempLetters[bits % 62];
        ATemp = ATarget.parent_path() / (start + suffix + ".tmp");
        TFd file;
        file.Fd = ::open(ATemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.Fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        if (::flock(file.Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;  // a sweep holds it
        struct stat named {};
        if (::fstat(file.Fd, &AInfo) != 0) {
            const int error = errno;
            ::unlink(ATemp.c_str());
            errno = error;
            return -1;
        }
        if (::lstat(ATemp.c_str(), &named) != 0 || named.st_dev != AInfo.st_dev || named.st_ino != AInfo.st_ino)
            continue;  // a sweep removed it before the lock
        const int fd = file.Fd;
        file.Fd = -1;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporary files that writers of this program left beside ATarget when they were
// killed part way: files of this user under a name a writer of this target gives its temporary
// file (this release's and the previous one's ".<name>.XXXXXXXX.tmp", and an earlier release's
// GUID names, IsGuidTempNameOf), regular and with no second name, that no writer of this process
// holds, untouched for a while, whose lock can be taken (a writer of this release holds it while
// it lives; an earlier release's takes none, and its file is fresh while it writes), and that hold
// the start of what a writer writes there (HoldsStartOf with AData and AShared). A file of other
// bytes stays whatever its name. The first releases' fixed names ("<name>.tmp", ".<name>.tmp")
// are names users give their own files, and are not looked at. Failures are ignored: the file is
// looked at again at the next write.
void RemoveLeftoverTemps(const std::filesystem::path& ATarget, std::string_view AData, size_t AShared)
{
    const std::string start = TempNameStart(ATarget);
    const std::string fileName = ATarget.filename().string();
    const std::filesystem::path parent = ATarget.parent_path();
    TFd folder;
    folder.Fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.Fd < 0) return;
    std::vector<std::string> names;
    {
        const int listed = ::fcntl(folder.Fd, F_DUPFD_CLOEXEC, 0);
        if (listed < 0) return;
        DIR* entries = ::fdopendir(listed);
        if (!entries) {
            ::close(listed);
            return;
        }
        while (const dirent* entry = ::readdir(entries))
            if (IsTempNameOf(entry->d_name, start) || IsGuidTempNameOf(entry->d_name, fileName))
                names.emplace_back(entry->d_name);
        ::closedir(entries);
    }
    for (const std::string& name : names) {
        TFd file;
        file.Fd = ::openat(folder.Fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {}, named {};
        if (file.Fd < 0 || ::fstat(file.Fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
            info.st_nlink != 1 || IsLiveTemp(info) || !UntouchedForAWhile(info) ||
            ::flock(file.Fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that was locked under that name.
        if (::fstatat(folder.Fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != info.st_dev ||
            named.st_ino != info.st_ino)
            continue;
        if (HoldsStartOf(file.Fd, AData, AShared)) ::unlinkat(folder.Fd, name.c_str(), 0);
    }
}

} // namespace

void WriteFileAtomic(const std::filesystem::path& ATarget, std::string_view AData,
                     const std::function<void()>& AOnSlice, std::string_view AShared)
{
    constexpr size_t kSlice = size_t{4} << 20;
    struct stat old {};
    const bool exists = ::lstat(ATarget.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) RaiseWriteError(ATarget, EISDIR);
    std::filesystem::path temp;
    struct stat info {};
    TFd file;
    file.Fd = CreateUniqueTemp(ATarget, temp, info);
    if (file.Fd < 0) RaiseWriteError(ATarget, errno);
    const TLiveTemp live(info);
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
        if (::rename(temp.c_str(), ATarget.c_str()) != 0) RaiseWriteError(ATarget, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    try {
        RemoveLeftoverTemps(ATarget, AData, AData.starts_with(AShared) ? AShared.size() : 0);
    } catch (...) {
        // Looked at again at the next write.
    }
    SyncFolder(ATarget.parent_path());
}

std::string PathInOpenFolder(int AFolder, const std::string& AName)
{
    return "/proc/self/fd/" + std::to_string(AFolder) + "/" + AName;
}

std::string ReadWholeFile(const std::filesystem::path& APath)
{
    TFd file;
    file.Fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.Fd < 0) RaiseErrno("cannot open", APath);
    struct stat st {};
    if (::fstat(file.Fd, &st) != 0) RaiseErrno("cannot read", APath);
    if (!S_ISREG(st.st_mode))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "not a regular file: " + APath.string());
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.Fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseErrno("cannot read", APath);
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

std::string ReadFileHead(const std::filesystem::path& APath, size_t ALimit)
{
    TFd file;
    file.Fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.Fd < 0) return {};
    std::string data;
    char buffer[65536];
    while (data.size() < ALimit) {
        const ssize_t n = ::read(file.Fd, buffer, std::min(sizeof buffer, ALimit - data.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

} // namespace qm
