#pragma once
// Safe replacement of a whole file: the new content goes to a temporary file beside the target,
// is flushed to disk and renamed over the target, so a failure at any point leaves the old file
// whole and the temporary file removed.

#include <string>
#include <string_view>

namespace qm {

// ATempName empty means AFileName + ".tmp". The temporary file is created afresh (an old one
// of that name is removed first, never followed or truncated through a link). Failures throw
// std::system_error naming the file.
void ReplaceFileContents(const std::string& AFileName, std::string_view AData, const std::string& ATempName = {});

// True when nothing exists at the path, or a regular file that is not a symbolic link.
bool IsMissingOrRegularFile(const std::string& AFileName);

// Every byte of a file; a failure throws std::system_error naming the file.
std::string ReadFileBytes(const std::string& AFileName);

} // namespace qm
