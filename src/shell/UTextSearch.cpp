#include "shell/UTextSearch.h"

#include <cstdint>
#include <string_view>

namespace qm {

namespace {

std::u32string Decode(std::string_view AText)
{
    std::u32string out;
    for (size_t i = 0; i < AText.size();) {
        const auto c = static_cast<unsigned char>(AText[i]);
        size_t length = 1;
        char32_t cp = c;
        if (c >= 0x80) {
            if ((c >> 5) == 6) { length = 2; cp = c & 0x1F; }
            else if ((c >> 4) == 14) { length = 3; cp = c & 0x0F; }
            else if ((c >> 3) == 30) { length = 4; cp = c & 0x07; }
            else length = 0;
        }
        bool ok = length > 0 && i + length <= AText.size();
        for (size_t k = 1; ok && k < length; ++k) {
            const auto d = static_cast<unsigned char>(AText[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += cp;
        i += length;
    }
    return out;
}

std::string Encode(const std::u32string& AText)
{
    std::string out;
    for (char32_t cp : AText) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Lower case of the Latin letters (ASCII, Latin-1 and Latin Extended-A).
char32_t LowerLatin(char32_t c)
{
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c < 0x100 || c > 0x17F) return c;
    if (c == 0x130) return U'i';
    if (c == 0x178) return 0xFF;
    const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) return c + 1;
    return c;
}

bool IsLetterOrDigit(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || c == 0xFFFD) return false;
    return true;
}

std::u32string FoldCodePoints(const std::string& AText)
{
    static const std::u32string from = U"àáâãäåāăąçćčďèéêëēėęěìíîïīįłñńňòóôõöøōőŕřśšşťùúûüūůűųýÿźżž";
    static const std::u32string to = U"aaaaaaaaacccdeeeeeeeeiiiiiilnnnoooooooorrssstuuuuuuuuyyzzz";
    std::u32string out;
    for (char32_t c : Decode(AText)) {
        c = LowerLatin(c);
        if (const size_t at = from.find(c); at != std::u32string::npos) out += to[at];
        else if (c == 0xDF) out += U"ss";
        else if (c == 0x153) out += U"oe";
        else if (c == 0xE6) out += U"ae";
        else if (c != 0x2026) out += c;
    }
    return out;
}

} // namespace

std::string FoldSearchText(const std::string& AText)
{
    return Encode(FoldCodePoints(AText));
}

int SearchScore(const std::string& AQuery, const std::vector<std::string>& AFields)
{
    std::vector<std::u32string> words;
    const std::u32string query = FoldCodePoints(AQuery);
    for (size_t start = 0; start <= query.size();) {
        size_t end = query.find(U' ', start);
        if (end == std::u32string::npos) end = query.size();
        if (end > start) words.push_back(query.substr(start, end - start));
        start = end + 1;
    }
    if (words.empty()) return 0;

    std::vector<std::u32string> fields;
    for (const auto& field : AFields) fields.push_back(U" " + FoldCodePoints(field));

    int score = 1000;
    for (const auto& word : words) {
        int points = 0;
        for (const auto& field : fields) {
            const size_t at = field.find(word);
            if (at == std::u32string::npos) continue;
            if (!IsLetterOrDigit(field[at - 1])) points = 20;  // fields begin with a space, so at > 0
            else if (points < 5) points = 5;
        }
        if (points == 0) return -1;
        score += points;
    }
    if (!fields.empty()) score -= static_cast<int>(fields.front().size() / 4);
    return score;
}

} // namespace qm
