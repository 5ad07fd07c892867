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

void WriteFileAtomic(const std::filesystem::path& ATarget, std::string_view AData, const std::filesystem::path& ATemp)
{
    mode_t mode = 0644;
    struct stat st {};
    if (::lstat(ATarget.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode))
            throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                    "not a regular file: " + ATarget.string());
        mode = st.st_mode & 07777;
    }
    const std::filesystem::path temp = ATemp.empty() ? std::filesystem::path(ATarget.string() + ".tmp") : ATemp;
    ::unlink(temp.c_str());
    TFd file;
    file.Fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file.Fd < 0) RaiseErrno("cannot create", temp);
    try {
        size_t done = 0;
        while (done < AData.size()) {
            const ssize_t n = ::write(file.Fd, AData.data() + done, AData.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                RaiseErrno("cannot write", temp);
            }
            done += static_cast<size_t>(n);
        }
        if (::fchmod(file.Fd, mode) != 0) RaiseErrno("cannot set permissions of", temp);
        if (::fsync(file.Fd) != 0) RaiseErrno("cannot flush", temp);
        const int fd = file.Fd;
        file.Fd = -1;
        if (::close(fd) != 0) RaiseErrno("cannot close", temp);
        if (::rename(temp.c_str(), ATarget.c_str()) != 0) RaiseErrno("cannot replace", ATarget);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    std::filesystem::path folder = ATarget.parent_path();
    if (folder.empty()) folder = ".";
    TFd dir;
    dir.Fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.Fd >= 0) ::fsync(dir.Fd);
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
