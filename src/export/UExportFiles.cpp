#include "export/UExportFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "algorithms/UPngWriter.h"
#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"

namespace qm {

namespace fs = std::filesystem;

std::string PathFolder(const std::string& APath) { return fs::path(APath).parent_path().string(); }

std::string PathFileName(const std::string& APath) { return fs::path(APath).filename().string(); }

std::string PathBaseName(const std::string& APath) { return fs::path(APath).stem().string(); }

std::string PathWithoutExtension(const std::string& APath)
{
    return JoinPath(PathFolder(APath), PathBaseName(APath));
}

std::string ChangePathExtension(const std::string& APath, const std::string& AExtension)
{
    return PathWithoutExtension(APath) + AExtension;
}

std::string PathExtension(const std::string& APath) { return fs::path(APath).extension().string(); }

std::string JoinPath(const std::string& AFolder, const std::string& AName)
{
    if (AFolder.empty()) return AName;
    if (AFolder.back() == '/') return AFolder + AName;
    return AFolder + "/" + AName;
}

namespace {

[[noreturn]] void RaiseSystemError(const std::string& APath, int AError)
{
    throw ESpriteError(APath + ": " + std::strerror(AError));
}

// Closes on every path out, so an exception never leaks the descriptor.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int AHandle) : FHandle(AHandle) {}
    ~TFileDescriptor()
    {
        if (FHandle >= 0) ::close(FHandle);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return FHandle; }
    int Release()
    {
        const int handle = FHandle;
        FHandle = -1;
        return handle;
    }

private:
    int FHandle;
};

void WriteAll(int AHandle, std::string_view ABytes, const std::string& APath)
{
    size_t done = 0;
    while (done < ABytes.size()) {
        const ssize_t n = ::write(AHandle, ABytes.data() + done, ABytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseSystemError(APath, errno);
        }
        done += static_cast<size_t>(n);
    }
}

void SyncFolder(const std::string& AFolder)
{
    TFileDescriptor folder(::open(AFolder.empty() ? "." : AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

} // namespace

void WriteFileAtomic(const std::string& APath, std::string_view ABytes)
{
    struct stat info {};
    if (::lstat(APath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) RaiseSystemError(APath, EISDIR);
    const std::string temporary = APath + ".tmp";
    TFileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.Get() < 0) RaiseSystemError(temporary, errno);
    try {
        WriteAll(file.Get(), ABytes, temporary);
        if (::fsync(file.Get()) != 0) RaiseSystemError(temporary, errno);
        if (::close(file.Release()) != 0) RaiseSystemError(temporary, errno);
        if (::rename(temporary.c_str(), APath.c_str()) != 0) RaiseSystemError(APath, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    SyncFolder(PathFolder(APath));
}

void WriteUtf8Text(const std::string& APath, std::string_view AText) { WriteFileAtomic(APath, AText); }

void SaveRgbaPng(const TRgbaImage& AImage, const std::string& APath)
{
    std::ostringstream stream;
    if (AImage.Width < 1 || AImage.Height < 1) {
        const TAlphaColor transparent = 0;
        WritePngRgba(stream, 1, 1, std::span<const TAlphaColor>(&transparent, 1));
    } else {
        WritePngRgba(stream, AImage.Width, AImage.Height, AImage.Pixels);
    }
    WriteFileAtomic(APath, stream.view());
}

std::string NormalMapFileName(const std::string& APath) { return PathWithoutExtension(APath) + "_n.png"; }

} // namespace qm
