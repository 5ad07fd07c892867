/*
 * Folds text to lower-case, accent-free code points and scores command names against a query word
 * by word. FoldCodePoints serves both public functions. It decodes the text, lowers Latin letters
 * and maps accented letters through a fixed table. It also expands three ligatures and drops the
 * ellipsis. SearchScore folds the query and every field alike, so matches ignore case and accents.
 */
#include "shell/UTextSearch.h"

#include "model/UBitmapFont.h"

#include <cstdint>
#include <string_view>

namespace qm {

namespace {

std::u32string Decode(const std::string& AText)
{
    std::u32string out;
    for (const int32_t cp : StringToCodePoints(AText)) out += static_cast<char32_t>(cp);
    return out;
}

std::string Encode(const std::u32string& AText)
{
    std::string out;
    for (const char32_t cp : AText) out += CodePointToString(static_cast<int32_t>(cp));
    return out;
}

// Lower case of the Latin letters (ASCII, Latin-1 and Latin Extended-A).
char32_t LowerLatin(char32_t c)
{
    if (c >= U'A' && c <= U'Z') return c + 32;
    // Latin-1 capitals U+00C0..U+00DE sit 32 below their lower case; U+00D7, the multiplication
    // sign, is left alone.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c < 0x100 || c > 0x17F) return c;
    if (c == 0x130) return U'i';
    if (c == 0x178) return 0xFF;
    // Most Latin Extended-A pairs put the capital on the even code point (U+0100 to U+0101).
    // U+0139..U+0148 and U+0179..U+017E put it on the odd one (U+0139 to U+013A).
    const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) return c + 1;
    return c;
}

bool IsLetterOrDigit(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    // From U+00C0 on, everything counts as a letter except these two signs, the ranges below and
    // U+FFFD.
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
        // Lowering comes first, so capitals such as "À" also hit the lower-case table.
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
    // The loop runs until start passes the end, so a last word without a trailing space is taken,
    // and runs of spaces add no empty words.
    for (size_t start = 0; start <= query.size();) {
        size_t end = query.find(U' ', start);
        if (end == std::u32string::npos) end = query.size();
        if (end > start) words.push_back(query.substr(start, end - start));
        start = end + 1;
    }
    if (words.empty()) return 0;

    std::vector<std::u32string> fields;
    // The leading space makes every field begin at a word boundary, so field[at - 1] is always in
    // range and a match at the field's start scores 20.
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
        // Every query word must appear in some field, or the whole query fails.
        if (points == 0) return -1;
        score += points;
    }
    // Example: "open file" against the field "Open file" gives 1000 + 20 + 20, less 10 / 4 = 2 for
    // the 10-character folded field with its space, so 1038.
    if (!fields.empty()) score -= static_cast<int>(fields.front().size() / 4);
    return score;
}

} // namespace qm
