#pragma once
// Replacing a file so that a reader, a crash or a full disk never sees it half written.

#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

// Writes AData to "<target>.tmp" beside the target, flushes it to disk, renames it over the
// target (keeping the old file's permission bits, and its owner where the system allows) and
// flushes the folder. A failure raises std::system_error naming the file, removes the temporary
// file and leaves the old file whole. A folder at the target is refused; a symbolic link there is
// replaced by the file, never written through (callers that must refuse links check first with
// IsMissingOrRegularFile). ATemp, when given, names the temporary file instead (it must lie in
// the target's folder).
void WriteFileAtomic(const std::filesystem::path& ATarget, std::string_view AData,
                     const std::filesystem::path& ATemp = {});

// Flushes a folder's entries (a rename or a deletion) to disk; errors are ignored.
void SyncFolder(const std::filesystem::path& AFolder);

// True when nothing exists at the path, or a regular file that is not a symbolic link: a target
// WriteFileAtomic accepts.
bool IsMissingOrRegularFile(const std::filesystem::path& APath);

// Reads a whole regular file; raises std::system_error naming the file.
std::string ReadWholeFile(const std::filesystem::path& APath);

} // namespace qm
