/*
 * Reads a file the user chose without waiting on it and within a size cap. TChosenFile::Open
 * checks the path, opens it non-blocking, checks it again through the descriptor and records its
 * size. ReadSome asks for at most one byte past the cap, so Checked can tell that a file has grown
 * beyond it. ReadRest loops ReadSome until the end of the file. ReadChosenFile throws on failure,
 * its four-argument form returns an error number and text instead, and ReadChosenFileHead reads a
 * prefix.
 */
#include "model/UChosenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/ULocalization.h"

namespace qm {

namespace {

// 64 KiB, the stack buffer ReadRest reads through.
constexpr size_t kReadPiece = size_t{1} << 16;

[[noreturn]] void RefuseNotRegular(const std::string& APath, mode_t AMode)
{
    throw EChosenFileError(S_ISDIR(AMode) ? EISDIR : EINVAL, NotRegularFileText(APath));
}

[[noreturn]] void RefuseTooLarge(const std::string& APath, uint64_t ACap)
{
    // The cap is shown in whole megabytes, rounded down but at least 1: a 100-byte cap shows as 1.
    const int64_t megabytes = static_cast<int64_t>(std::max<uint64_t>(ACap >> 20, 1));
    throw EChosenFileError(EFBIG, TranslateFmt("Il file supera i %d MB che il suo formato può contenere: %s", megabytes, APath));
}

} // namespace

EChosenFileError::EChosenFileError(int AErrno, std::string AText)
    : std::system_error(AErrno, std::generic_category()), FText(std::move(AText))
{
}

int ReadChosenFile(const std::string& APath, uint64_t ACap, std::string& ABytes, std::string& AError)
{
    TChosenFile file;
    try {
        if (!file.Open(APath, ACap)) {
            // A false Open leaves errno set by open or fstat, so it is read at once.
            const int error = errno;
            AError = std::strerror(error);
            return error;
        }
        ABytes = file.ReadRest();
        return 0;
    } catch (const EChosenFileError& e) {
        AError = e.what();
        return e.code().value();
    } catch (const std::system_error& e) {
        AError = std::strerror(e.code().value());
        return e.code().value();
    }
}

std::string ReadChosenFileHead(const std::string& APath, size_t ACount)
{
    TChosenFile file;
    // The cap is UINT64_MAX, so no size is refused. The loop ends only at end of file, and a read
    // that would wait throws.
    if (!file.Open(APath, UINT64_MAX)) throw std::system_error(errno, std::generic_category(), APath);
    std::string head(ACount, '\0');
    size_t got = 0;
    while (got < ACount) {
        const size_t n = file.ReadSome(head.data() + got, ACount - got);
        if (n == 0) break;
        got += n;
    }
    head.resize(got);
    return head;
}

std::string NotRegularFileText(const std::string& APath)
{
    return TranslateFmt("Non è un file che si possa aprire: %s", APath);
}

bool TChosenFile::Open(const std::string& APath, uint64_t ACap)
{
    FPath = APath;
    FCap = ACap;
    FOffset = 0;
    FSize = 0;
    // Looked at before it is opened, so a device is never even opened (opening some has effects
    // of its own); looked at again through the descriptor, which is what is read.
    struct stat info {};
    // A failed stat, as for a missing path, falls through to open, whose errno reports the
    // failure.
    if (::stat(APath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) RefuseNotRegular(APath, info.st_mode);
    FFile = TFileDescriptor(::open(APath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!FFile.Valid()) return false;
    if (::fstat(FFile.Get(), &info) != 0) {
        const int error = errno;
        FFile = TFileDescriptor();
        // errno is restored after the reset, so the caller sees the error from fstat.
        errno = error;
        return false;
    }
    if (!S_ISREG(info.st_mode)) RefuseNotRegular(APath, info.st_mode);
    FSize = static_cast<uint64_t>(info.st_size);
    // The size is checked up front; Checked checks again during reads, since the file may grow.
    if (FSize > FCap) RefuseTooLarge(APath, FCap);
    return true;
}

size_t TChosenFile::Checked(ssize_t AGot, uint64_t AOffset)
{
    if (AGot < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            throw EChosenFileError(EAGAIN, TranslateFmt("Il file non si può leggere senza attendere: %s", FPath));
        throw std::system_error(errno, std::generic_category(), FPath);
    }
    // With a cap of 100 at offset 100, Room allows one byte. A read of 1 reaches 101 and is
    // refused, while a read of 0 means the file ended exactly at the cap.
    if (AOffset + static_cast<uint64_t>(AGot) > FCap) RefuseTooLarge(FPath, FCap);
    return static_cast<size_t>(AGot);
}

uint64_t TChosenFile::Room(uint64_t AOffset) const
{
    // One byte past the cap is asked for at most: enough to know the file goes on.
    if (AOffset > FCap) return 1;
    // The guard keeps cap - offset + 1 from wrapping to 0 when the cap is UINT64_MAX at offset 0.
    return FCap - AOffset == UINT64_MAX ? UINT64_MAX : FCap - AOffset + 1;
}

size_t TChosenFile::ReadSome(void* ABuffer, size_t ACount)
{
    const size_t count = static_cast<size_t>(std::min<uint64_t>(ACount, Room(FOffset)));
    for (;;) {
        const ssize_t got = ::read(FFile.Get(), ABuffer, count);
        // Interrupted reads are retried; any other failure reaches Checked with errno untouched.
        if (got < 0 && errno == EINTR) continue;
        const size_t done = Checked(got, FOffset);
        FOffset += done;
        return done;
    }
}

void TChosenFile::SeekTo(uint64_t AOffset)
{
    if (::lseek(FFile.Get(), static_cast<off_t>(AOffset), SEEK_SET) < 0)
        throw std::system_error(errno, std::generic_category(), FPath);
    // After a seek past the cap, Room allows one byte, so the next read refuses the file if it
    // holds anything more.
    FOffset = AOffset;
}

std::string TChosenFile::ReadRest()
{
    std::string data;
    // A regular file's size is known: one allocation, then what it holds beyond (it may grow).
    if (FSize > FOffset) data.reserve(static_cast<size_t>(FSize - FOffset));
    char piece[kReadPiece];
    while (const size_t got = ReadSome(piece, sizeof piece)) data.append(piece, got);
    return data;
}

std::string ReadChosenFile(const std::string& APath, uint64_t ACap)
{
    TChosenFile file;
    if (!file.Open(APath, ACap)) throw std::system_error(errno, std::generic_category(), APath);
    return file.ReadRest();
}

} // namespace qm
