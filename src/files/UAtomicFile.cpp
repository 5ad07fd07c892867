#include "files/UAtomicFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

[[noreturn]] void ThrowFileError(int AError, const std::string& AFileName)
{
    throw std::system_error(AError, std::generic_category(), AFileName);
}

// Closes the descriptor and removes the temporary file unless the rename happened.
class TTempFile {
public:
    explicit TTempFile(std::string AName) : FName(std::move(AName)) {}
    ~TTempFile()
    {
        if (FDescriptor >= 0) ::close(FDescriptor);
        if (!FKept) ::unlink(FName.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    void Open()
    {
        // A stale file of this name (a crash mid-save) goes first; O_EXCL then refuses to write
        // through anything that appears there in between, symbolic links included.
        if (::unlink(FName.c_str()) != 0 && errno != ENOENT) ThrowFileError(errno, FName);
        FDescriptor = ::open(FName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FDescriptor < 0) ThrowFileError(errno, FName);
    }
    int Descriptor() const { return FDescriptor; }
    void CloseChecked()
    {
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        if (::close(descriptor) != 0) ThrowFileError(errno, FName);
    }
    void Keep() { FKept = true; }

private:
    std::string FName;
    int FDescriptor = -1;
    bool FKept = false;
};

void WriteAll(int ADescriptor, std::string_view ABytes, const std::string& AName)
{
    size_t done = 0;
    while (done < ABytes.size()) {
        const ssize_t written = ::write(ADescriptor, ABytes.data() + done, ABytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, AName);
        }
        done += static_cast<size_t>(written);
    }
}

} // namespace

void SyncFolder(const std::string& AFolder)
{
    const int descriptor = ::open(AFolder.empty() ? "." : AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

void WriteFileAtomic(const std::string& AFileName, std::string_view ABytes, const std::string& ATempName)
{
    TTempFile temp(ATempName.empty() ? AFileName + ".tmp" : ATempName);
    temp.Open();
    struct stat old {};
    if (::lstat(AFileName.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Owner and group first: changing them may clear the set-id bits that fchmod then restores.
        if (::fchown(temp.Descriptor(), old.st_uid, old.st_gid) != 0) {
            // Only the superuser may give a file away; the permission bits still carry over.
        }
        if (::fchmod(temp.Descriptor(), old.st_mode & 07777) != 0) ThrowFileError(errno, AFileName);
    }
    const std::string tempName = ATempName.empty() ? AFileName + ".tmp" : ATempName;
    WriteAll(temp.Descriptor(), ABytes, tempName);
    if (::fsync(temp.Descriptor()) != 0) ThrowFileError(errno, tempName);
    temp.CloseChecked();
    if (::rename(tempName.c_str(), AFileName.c_str()) != 0) ThrowFileError(errno, AFileName);
    temp.Keep();
    SyncFolder(std::filesystem::path(AFileName).parent_path().string());
}

} // namespace qm
