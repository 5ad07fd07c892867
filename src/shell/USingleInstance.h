#pragma once
// The text a launch hands to an editor that is already running: the header
// "Quillmere.Files.1", then the full paths, separated by NUL characters, in UTF-16.

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

constexpr uint32_t FilesMessageMagic = 0x4B574458;  // "KWDX"
constexpr uint32_t FilesMessageMaxBytes = 0x100000;  // text and its NUL terminator
inline constexpr char FilesMessageHeader[] = "Quillmere.Files.1";

// Full paths of the arguments, or nothing when there are none, when one is empty or when one
// starts with "-".
std::vector<std::string> ForwardablePaths(const std::vector<std::string>& AArgs);
// Header, NUL, then the paths joined with NUL (no terminator).
std::u16string EncodeFilesMessage(const std::vector<std::string>& APaths);
// The paths of a message; false for another header, no separator or no non-empty path.
bool DecodeFilesMessage(const std::u16string& AText, std::vector<std::string>& APaths);

std::u16string Utf8ToUtf16(const std::string& AText);
std::string Utf16ToUtf8(const std::u16string& AText);

} // namespace qm
