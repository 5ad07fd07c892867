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

// The answers of a running editor: 0 not taken (the launch opens the files itself), 1 every
// file taken, 2 some file cannot be opened (those that can are opened; the launch says why the
// others cannot and ends with an error).
constexpr uint32_t HandOffNotTaken = 0;
constexpr uint32_t HandOffTaken = 1;
constexpr uint32_t HandOffRefused = 2;

// File names are bytes: a byte outside a well-formed UTF-8 sequence travels as the lone low
// surrogate U+DC80..U+DCFF and comes back as the same byte; other lone surrogates read as U+FFFD.
std::u16string Utf8ToUtf16(const std::string& AText);
std::string Utf16ToUtf8(const std::u16string& AText);

} // namespace qm
