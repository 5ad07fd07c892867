#pragma once
// Small text helpers of the model: names compared without letter case, and the fixed lower-case
// texts under which files and the command line store enumerations.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

constexpr char LowerAscii(char AChar)
{
    return AChar >= 'A' && AChar <= 'Z' ? static_cast<char>(AChar - 'A' + 'a') : AChar;
}

// Only ASCII letters fold, so names compare the same way whatever the user's locale and
// accented letters must match exactly. Never use this for file paths: Linux file names are
// case-sensitive.
inline bool SameTextAscii(std::string_view A, std::string_view B)
{
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

// Whether the file name at the end of APath has the extension AExtension (".png"), ignoring the
// letter case of the extension only: "a.PNG" is a picture. A name that is only the extension
// (".png") has none.
inline bool HasExtension(std::string_view APath, std::string_view AExtension)
{
    const size_t slash = APath.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? APath : APath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 && SameTextAscii(name.substr(dot), AExtension);
}

// Without leading and trailing blanks and control characters (bytes up to 0x20 and 0x7F). Bytes
// of multi-byte UTF-8 sequences are all >= 0x80, so trimming bytewise never cuts a character.
inline std::string TrimBlanks(std::string_view AText)
{
    const auto trimmed = [](char AChar) {
        const auto c = static_cast<unsigned char>(AChar);
        return c <= 0x20 || c == 0x7F;
    };
    size_t first = 0;
    size_t last = AText.size();
    while (first < last && trimmed(AText[first])) ++first;
    while (last > first && trimmed(AText[last - 1])) --last;
    return std::string(AText.substr(first, last - first));
}

// ANames[i] is the stored text of the enumeration value i.
template <typename TEnum, size_t N>
std::string StoredName(const std::array<std::string_view, N>& ANames, TEnum AValue)
{
    return std::string(ANames.at(static_cast<size_t>(AValue)));
}

// Exact, case-sensitive match against the stored texts; AValue is left alone on false.
template <typename TEnum, size_t N>
bool TryParseStoredName(const std::array<std::string_view, N>& ANames, std::string_view AText, TEnum& AValue)
{
    const auto it = std::find(ANames.begin(), ANames.end(), AText);
    if (it == ANames.end()) return false;
    AValue = static_cast<TEnum>(it - ANames.begin());
    return true;
}

} // namespace qm
