/*
 * Converts UTF-8 text two ways: Utf8Truncated copies whole sequences, or U+FFFD for a byte that
 * starts none, until the next would pass the byte limit; Utf16Units decodes each sequence by its
 * lead byte and emits surrogate pairs above U+FFFF.
 */
#include "model/UUtf8.h"

#include <algorithm>
#include <cstdint>

namespace qm {

std::string Utf8Truncated(std::string_view AText, size_t AMaxBytes)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(std::min(AText.size(), AMaxBytes));
    while (!AText.empty()) {
        size_t n = Utf8SequenceLength(AText);
        const std::string_view piece = n == 0 ? kReplacement : AText.substr(0, n);
        // The first piece that does not fit ends the text, so the cut never splits a sequence.
        if (result.size() + piece.size() > AMaxBytes) break;
        result += piece;
        // A replaced byte advances one input byte but costs three output bytes.
        AText.remove_prefix(n == 0 ? 1 : n);
    }
    return result;
}

std::u16string Utf16Units(const std::string& AText)
{
    std::u16string units;
    for (size_t i = 0; i < AText.size();) {
        const auto lead = static_cast<unsigned char>(AText[i]);
        int32_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > AText.size()) {
            units.push_back(lead);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int32_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(AText[i + k]) & 0x3F);
        if (code >= 0x10000) {
            // U+1F600 becomes 0xF600, giving 0xD83D then 0xDE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

} // namespace qm
