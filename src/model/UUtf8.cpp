#include "model/UUtf8.h"

#include <algorithm>
#include <cstdint>

namespace qm {

size_t Utf8SequenceLength(std::string_view AText)
{
    if (AText.empty()) return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(AText[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else
        return 0;
    if (AText.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

bool IsValidUtf8(std::string_view AText)
{
    while (!AText.empty()) {
        const size_t n = Utf8SequenceLength(AText);
        if (n == 0) return false;
        AText.remove_prefix(n);
    }
    return true;
}

std::string Utf8Truncated(std::string_view AText, size_t AMaxBytes)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(std::min(AText.size(), AMaxBytes));
    while (!AText.empty()) {
        size_t n = Utf8SequenceLength(AText);
        const std::string_view piece = n == 0 ? kReplacement : AText.substr(0, n);
        if (result.size() + piece.size() > AMaxBytes) break;
        result += piece;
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
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int32_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(AText[i + k]) & 0x3F);
        if (code >= 0x10000) {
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
