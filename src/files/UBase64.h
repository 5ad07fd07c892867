#pragma once
// Base64 with the standard alphabet and "=" padding, no line breaks.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A text that is not Base64: a character outside the alphabet, padding in the middle, or a
// length that leaves a single character in the last group.
class EBase64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Base64Encode(std::span<const uint8_t> ABytes);
// Accepts the text with or without its final padding; CR and LF are skipped.
std::vector<uint8_t> Base64Decode(std::string_view AText);

} // namespace qm
