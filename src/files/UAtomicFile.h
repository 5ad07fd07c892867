#pragma once
// Replacing a file so that a crash or a failure at any moment leaves either the old content or
// the new one, whole.

#include <string>
#include <string_view>

namespace qm {

// Writes ABytes to ATempName (AFileName + ".tmp" when empty), which must lie in the target's
// folder, flushes it to disk, renames it over AFileName and flushes the folder. A file being
// replaced keeps its permission bits (and its owner and group where the system allows). The
// target name itself is replaced, never followed: a symbolic link there is replaced by the
// file. On failure the old file is untouched, the temporary file is removed and
// std::system_error names the file.
void WriteFileAtomic(const std::string& AFileName, std::string_view ABytes, const std::string& ATempName = {});

// Flushes a folder's entries (a rename or a deletion) to disk; errors are ignored.
void SyncFolder(const std::string& AFolder);

} // namespace qm
