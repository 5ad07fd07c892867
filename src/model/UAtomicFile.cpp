#include "model/UAtomicFile.h"

#include <cerrno>
#include <fcntl.h>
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

void WriteFileAtomic(const std::filesystem::path& ATarget, std::string_view AData, const std::filesystem::path& ATemp)
{
    struct stat old {};
    const bool exists = ::lstat(ATarget.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        throw std::system_error(std::make_error_code(std::errc::is_a_directory), "cannot replace " + ATarget.string());
    const std::filesystem::path temp = ATemp.empty() ? std::filesystem::path(ATarget.string() + ".tmp") : ATemp;
    // A stale temporary file (a crash mid-save) goes first; O_EXCL and O_NOFOLLOW then refuse
    // to write through anything that appears there in between, symbolic links included.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) RaiseErrno("cannot remove", temp);
    TFd file;
    file.Fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.Fd < 0) RaiseErrno("cannot create", temp);
    try {
        if (exists && S_ISREG(old.st_mode)) {
            // Owner and group first: changing them may clear set-id bits that fchmod restores.
            // Only the superuser may give a file away; the permission bits carry over anyway.
            [[maybe_unused]] const int owned = ::fchown(file.Fd, old.st_uid, old.st_gid);
            if (::fchmod(file.Fd, old.st_mode & 07777) != 0) RaiseErrno("cannot set permissions of", temp);
        }
        size_t done = 0;
        while (done < AData.size()) {
            const ssize_t n = ::write(file.Fd, AData.data() + done, AData.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                RaiseErrno("cannot write", temp);
            }
            done += static_cast<size_t>(n);
        }
        if (::fsync(file.Fd) != 0) RaiseErrno("cannot flush", temp);
        const int fd = file.Fd;
        file.Fd = -1;
        if (::close(fd) != 0) RaiseErrno("cannot close", temp);
        // The name is replaced, never followed: a symbolic link there becomes the file.
        if (::rename(temp.c_str(), ATarget.c_str()) != 0) RaiseErrno("cannot replace", ATarget);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    SyncFolder(ATarget.parent_path());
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

} // namespace qm
