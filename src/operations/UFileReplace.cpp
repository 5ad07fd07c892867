/*
 * Whole-file I/O on POSIX descriptors. ReplaceFileContents writes a fresh temporary file, syncs
 * it, closes it, renames it over the target and then syncs the folder. TFd closes each descriptor
 * on every exit path. WriteAll and ReadFileBytes loop over partial transfers and retry on EINTR,
 * and errors become std::system_error carrying errno and the file name.
 */
#include "operations/UFileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qm {

namespace {

[[noreturn]] void ThrowErrno(const std::string& AFileName, int AError)
{
    throw std::system_error(AError, std::generic_category(), AFileName);
}

class TFd {
public:
    explicit TFd(int AFd) : FFd(AFd) {}
    ~TFd()
    {
        if (FFd >= 0) ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Closes now and reports the error of close itself.
    int Close()
    {
        const int result = ::close(FFd);
        FFd = -1;
        return result;
    }

private:
    int FFd;
};

std::string FolderOf(const std::string& AFileName)
{
    // "a/b.png" gives "a", "/x" gives "/", and "x" gives ".".
    const size_t slash = AFileName.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return AFileName.substr(0, slash);
}

void WriteAll(int AFd, std::string_view AData, const std::string& AFileName)
{
    size_t done = 0;
    while (done < AData.size()) {
        // write may take fewer bytes than asked, so the loop advances by what was written until
        // all of it is done.
        const ssize_t written = ::write(AFd, AData.data() + done, AData.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(AFileName, errno);
        }
        done += static_cast<size_t>(written);
    }
}

} // namespace

void ReplaceFileContents(const std::string& AFileName, std::string_view AData, const std::string& ATempName)
{
    const std::string temp = ATempName.empty() ? AFileName + ".tmp" : ATempName;
    // O_EXCL below fails on an existing name, so a leftover temporary file is removed first; a
    // missing one is fine.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) ThrowErrno(temp, errno);
    // O_EXCL with O_NOFOLLOW makes a link planted at the temporary name fail the open rather than
    // be written through.
    TFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.Get() < 0) ThrowErrno(temp, errno);
    try {
        WriteAll(fd.Get(), AData, temp);
        // The data is synced before the rename, so the target name never points at content that is
        // not yet on disk.
        if (::fsync(fd.Get()) != 0) ThrowErrno(temp, errno);
        if (fd.Close() != 0) ThrowErrno(temp, errno);
        if (::rename(temp.c_str(), AFileName.c_str()) != 0) ThrowErrno(AFileName, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // The rename is durable once the folder is on disk; the new file is in place either way.
    TFd folder(::open(FolderOf(AFileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened or synced is ignored, because the rename has already
    // happened.
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

bool IsMissingOrRegularFile(const std::string& AFileName)
{
    struct stat info{};
    // lstat does not follow links, so a symbolic link fails S_ISREG; any error other than ENOENT
    // gives false.
    if (::lstat(AFileName.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

std::string ReadFileBytes(const std::string& AFileName)
{
    TFd fd(::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) ThrowErrno(AFileName, errno);
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(AFileName, errno);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}

} // namespace qm
