#pragma once
// Replacing a file so that a reader, a crash or a full disk never sees it half written.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace qm {

// Owns a file descriptor of the system and closes it when it goes; -1 holds none.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int AFd = -1) : FFd(AFd) {}
    ~TFileDescriptor();
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    TFileDescriptor(TFileDescriptor&& AOther) noexcept : FFd(AOther.FFd) { AOther.FFd = -1; }
    TFileDescriptor& operator=(TFileDescriptor&& AOther) noexcept
    {
        std::swap(FFd, AOther.FFd);
        return *this;
    }
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }

private:
    int FFd;
};

// A failed write: the system's error code, and a translated text that names the file.
class TFileWriteError : public std::system_error {
public:
    TFileWriteError(std::error_code ACode, std::string AText);
    const char* what() const noexcept override { return FText.c_str(); }

private:
    std::string FText;
};


// Writes AData to a new temporary file of a unique name beside the target (".<name>.XXXXXXXX.tmp",
// created exclusively, so no file of the user's is ever taken for it, and locked with flock while
// it is written), flushes it to disk, renames it over the target (keeping the old file's permission
// bits, and its owner where the system allows) and flushes the folder. Once the target is replaced,
// the temporary files that killed writes of that target left beside it are removed: named as a
// writer of this program names them, this user's, their lock free (one that a live writer of this
// release holds stays), untouched for an hour (an earlier release's writer holds no lock, but its
// file is fresh while it writes), and holding the start of what a writer writes there: bytes that
// agree with AData to the file's end, or over AShared, when AData begins with it, the start that
// every write of this target shares (a header or a format's mark). A file of other bytes stays,
// whatever its name. A failure raises TFileWriteError, whose text names the target in the user's
// language, removes the temporary file and leaves the old file whole. A folder at the target is
// refused; a symbolic link there is replaced by the file, never written through (callers that must
// refuse links check first with IsMissingOrRegularFile). AOnSlice, when given, is called between
// slices of a long text and before the flush; an exception it raises ends the write as a failure
// does.
void WriteFileAtomic(const std::filesystem::path& ATarget, std::string_view AData,
                     const std::function<void()>& AOnSlice = {}, std::string_view AShared = {});

// The path of AName in the folder open as AFolder, through the process's descriptor folder
// (/proc/self/fd): a file written there lands in that folder, wherever its path now leads.
std::string PathInOpenFolder(int AFolder, const std::string& AName);

// The reason of a system error code in the user's language ("permesso negato" ...).
std::string ErrorReasonText(int AErrno);
// "Cannot save <file>: <reason>" in the user's language, for a system error code.
std::string FileWriteErrorText(const std::filesystem::path& APath, int AErrno);

// The entries of a folder, and of its subfolders when ARecursive (symbolic links to folders are
// not entered), in the order the system gives them. A folder that cannot be opened or read to
// its end raises TFileWriteError's sibling TFolderReadError, whose text names the folder in the
// user's language: a listing is never cut short in silence.
std::vector<std::filesystem::directory_entry> ListFolderEntries(const std::filesystem::path& AFolder, bool ARecursive);

class TFolderReadError : public TFileWriteError {
public:
    using TFileWriteError::TFileWriteError;
};

// Whether nothing has written to the file or folder of status AInfo for an hour, as a sweep of what
// killed writers left asks before it takes an entry for a leftover: an earlier release's writer
// holds no lock on what it writes, but keeps it fresh while it writes (between its last byte and its
// rename it waits for the disk's flush, which on a slow or remote disk takes minutes for a large
// file). A time in the future (another machine's clock) counts as just written.
bool UntouchedForAWhile(const struct stat& AInfo);

// Flushes a folder's entries (a rename or a deletion) to disk; errors are ignored.
void SyncFolder(const std::filesystem::path& AFolder);

// True when nothing exists at the path, or a regular file that is not a symbolic link: a target
// WriteFileAtomic accepts.
bool IsMissingOrRegularFile(const std::filesystem::path& APath);

// Reads a whole regular file; raises std::system_error naming the file.
std::string ReadWholeFile(const std::filesystem::path& APath);

// The first ALimit bytes of a file (all of a shorter one), grown only by what the file holds, so
// a generous limit costs nothing on a small file; "" when it cannot be opened, what was read
// before a failed read otherwise.
std::string ReadFileHead(const std::filesystem::path& APath, size_t ALimit);

} // namespace qm
