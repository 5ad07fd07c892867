#pragma once
// Replacing a file so that a reader, a crash or a full disk never sees it half written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "model/UFolderEntries.h"

namespace qm {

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
// bits, and its owner where the system allows) and flushes the folder. The target's folder is
// opened once and every step happens in it. Before the temporary file is made, the write is
// recorded (TWriteRecord: the folder, the file's name and, once made, the file itself), and the
// record goes when the write ends. Once the target is replaced, what killed writes recorded in
// that folder is removed (RemoveRecordedLeftovers): a file no record names stays, whatever its
// name or content. A failure raises TFileWriteError, whose text names the target in the user's
// language, removes the temporary file and leaves the old file whole. A folder at the target is
// refused; a symbolic link there is replaced by the file, never written through (callers that must
// refuse links check first with IsMissingOrRegularFile). AOnSlice, when given, is called between
// slices of a long text and before the flush; an exception it raises ends the write as a failure
// does.
void WriteFileAtomic(const std::filesystem::path& ATarget, std::string_view AData,
                     const std::function<void()>& AOnSlice = {});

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

// True when nothing exists at the path, or a regular file that is not a symbolic link: a target
// WriteFileAtomic accepts.
bool IsMissingOrRegularFile(const std::filesystem::path& APath);

// Reads a whole regular file of at most ACap bytes through TChosenFile (nothing waits; what is no
// regular file, a read that would wait or a larger file raise EChosenFileError); a file that
// cannot be opened or read raises std::system_error naming the file.
std::string ReadWholeFile(const std::filesystem::path& APath, uint64_t ACap = UINT64_MAX);

// The first ALimit bytes of a file (all of a shorter one), grown only by what the file holds, so
// a generous limit costs nothing on a small file; read through TChosenFile, so nothing waits:
// "" when it cannot be opened or is no regular file, what was read before a failed read (or one
// that would wait) otherwise.
std::string ReadFileHead(const std::filesystem::path& APath, size_t ALimit);

} // namespace qm
