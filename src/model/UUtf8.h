#pragma once
// Strict UTF-8 checks for the readers of outside files, and the cut of a text to a byte limit
// that never splits a character, for the writers of length-prefixed strings.

#include "model/UStoredPath.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// AText with every byte that starts no well-formed sequence replaced by U+FFFD, then cut to at
// most AMaxBytes bytes at a character boundary.
std::string Utf8Truncated(std::string_view AText, size_t AMaxBytes);
// The code points of a UTF-8 text as UTF-16 code units (the order JSON keys and file lists sort
// by); a byte that starts no valid sequence stands for itself.
std::u16string Utf16Units(const std::string& AText);

} // namespace qm
