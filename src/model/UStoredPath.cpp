/*
 * Converts paths into valid UTF-8 text and back. A path that is already valid UTF-8 is stored
 * unchanged. Otherwise the text starts with a NUL marker, and each byte outside a valid sequence,
 * and each '%', becomes '%' plus two uppercase hex digits. PathFromStoredText undoes escapes only
 * after that marker.
 */
#include "model/UStoredPath.h"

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
    // Leads C0 and C1 could only start overlong forms, F5 and above would pass U+10FFFF, and 80 to
    // BF are continuation bytes, so all of these return 0.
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

std::string PathToStoredText(std::string_view APath)
{
    if (IsValidUtf8(APath)) return std::string(APath);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(1, '\0');
    while (!APath.empty()) {
        const size_t n = Utf8SequenceLength(APath);
        // For example, the lone byte FF has no valid length and becomes %FF, and a '%' becomes %25
        // so the reverse pass cannot mistake it for an escape.
        if (n == 0 || APath.front() == '%') {
            const auto byte = static_cast<uint8_t>(APath.front());
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
            APath.remove_prefix(1);
        } else {
            text.append(APath.substr(0, n));
            APath.remove_prefix(n);
        }
    }
    return text;
}

std::string PathFromStoredText(std::string_view AText)
{
    if (AText.empty() || AText.front() != '\0') return std::string(AText);
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string path;
    for (size_t i = 1; i < AText.size(); ++i) {
        // A '%' not followed by two uppercase hex digits is copied as it is.
        if (AText[i] == '%' && i + 2 < AText.size() && digit(AText[i + 1]) >= 0 && digit(AText[i + 2]) >= 0) {
            path += static_cast<char>(digit(AText[i + 1]) * 16 + digit(AText[i + 2]));
            i += 2;
        } else {
            path += AText[i];
        }
    }
    return path;
}

} // namespace qm
