#pragma once
// Linux file names are bytes: a name need not be valid UTF-8. Texts that must be UTF-8 (JSON
// files, the hand-off between launches) carry such a name in a stored form that gives back the
// same bytes, while every name that is valid UTF-8 is stored as it stands.

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Length in bytes of the well-formed sequence at the start of AText (shortest form, no
// surrogates, at most U+10FFFF); 0 when AText does not start with one or is empty.
size_t Utf8SequenceLength(std::string_view AText);
bool IsValidUtf8(std::string_view AText);

// A valid UTF-8 name as it stands. Any other name becomes a NUL character (which no file name
// holds) followed by the name with each byte outside a well-formed sequence, and each "%",
// written as "%XX" (two upper-case hexadecimal digits).
std::string PathToStoredText(std::string_view APath);
// The inverse: the name of a stored text. A text without the leading NUL is the name itself; a
// malformed escape is taken literally.
std::string PathFromStoredText(std::string_view AText);

} // namespace qm
