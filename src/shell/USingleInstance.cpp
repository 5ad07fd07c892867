/*
 * Turns a launch's arguments into absolute paths and packs them into the UTF-16 message a running
 * editor decodes. EncodeFilesMessage and DecodeFilesMessage mirror each other through the header
 * and the NUL separators. The two converters carry bytes that are not well-formed UTF-8 as lone
 * low surrogates, so a path's bytes survive the round trip.
 */
#include "shell/USingleInstance.h"

#include "model/UBitmapFont.h"
#include "model/UResolvedPath.h"
#include "model/UStoredPath.h"

#include <filesystem>

namespace qm {

namespace fs = std::filesystem;

std::vector<std::string> ForwardablePaths(const std::vector<std::string>& AArgs)
{
    std::vector<std::string> paths;
    for (const auto& arg : AArgs)
        if (arg.empty() || arg.front() == '-') return {};
    for (const auto& arg : AArgs) {
        std::error_code error;
        const fs::path full = fs::absolute(arg, error);
        // A single path that cannot be made absolute also cancels the whole list.
        if (error) return {};
        // A path spelt as a folder stays one: the editor that opens it meets what the system reads.
        paths.push_back(FullPath(full.string()) + (SpeltAsFolder(arg) ? "/" : ""));
    }
    return paths;
}

std::u16string Utf8ToUtf16(const std::string& AText)
{
    std::u16string out;
    std::string_view rest(AText);
    while (!rest.empty()) {
        const size_t n = Utf8SequenceLength(rest);
        if (n == 0) {
            // The byte is carried as 0xDC00 plus its value; for example 0xFF becomes U+DCFF, which
            // Utf16ToUtf8 turns back into that byte.
            out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(rest.front()));
            rest.remove_prefix(1);
            continue;
        }
        const auto byte = [&](size_t i) { return static_cast<int32_t>(static_cast<unsigned char>(rest[i])); };
        // The lead byte keeps only its payload bits. For n = 2 the mask is 0x7F >> 2 = 0x1F, for n
        // = 3 it is 0x0F, and for n = 4 it is 0x07.
        int32_t cp = n == 1 ? byte(0) : byte(0) & (0x7F >> n);
        for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
        rest.remove_prefix(n);
        // Code points above U+FFFF split into a pair. Example: U+1F600 less 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& AText)
{
    std::string out;
    for (size_t i = 0; i < AText.size(); ++i) {
        int32_t cp = AText[i];
        // The pair test comes first, so a low surrogate that completes a pair is not read as a
        // carried byte.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
            out += static_cast<char>(cp - 0xDC00);
            continue;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        out += CodePointToString(cp);
    }
    return out;
}

std::u16string EncodeFilesMessage(const std::vector<std::string>& APaths)
{
    std::u16string text = Utf8ToUtf16(FilesMessageHeader);
    for (const auto& path : APaths) {
        // Each path is preceded by a NUL, so no NUL trails the text and an empty list yields the
        // header alone.
        text += u'\0';
        text += Utf8ToUtf16(path);
    }
    return text;
}

bool DecodeFilesMessage(const std::u16string& AText, std::vector<std::string>& APaths)
{
    APaths.clear();
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        const size_t nul = AText.find(u'\0', start);
        parts.push_back(AText.substr(start, nul == std::u16string::npos ? std::u16string::npos : nul - start));
        if (nul == std::u16string::npos) break;
        start = nul + 1;
    }
    // A header with no separator gives one part and is rejected, as is any other first part.
    if (parts.size() < 2 || parts.front() != Utf8ToUtf16(FilesMessageHeader)) return false;
    for (size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].empty()) APaths.push_back(Utf16ToUtf8(parts[i]));
    return !APaths.empty();
}

} // namespace qm
