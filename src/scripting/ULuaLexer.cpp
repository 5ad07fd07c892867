/*
 * Splits one Lua source line into 1-based tokens for colouring, without rejecting any input.
 * ContinueLuaLine drives the scan: it first finishes a long string or comment carried in from the
 * line before, then at each non-blank position tries, in order, a resume match, a comment, a long
 * bracket, a quoted string, a number, a name and finally an operator run. TLineScanner appends the
 * tokens to the caller's vector, and NameKind sorts each name against the three word lists. The
 * value it returns encodes an unclosed long bracket so the next line can start from it.
 * StretchLuaName resizes a name token in place after an edit instead of lexing the line again.
 */
#include "scripting/ULuaLexer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace qm {

namespace {

bool IsBlank(char32_t C) { return C == U'\t' || C == U' '; }
bool IsDigit(char32_t C) { return C >= U'0' && C <= U'9'; }
bool IsHexDigit(char32_t C) { return IsDigit(C) || (C >= U'a' && C <= U'f') || (C >= U'A' && C <= U'F'); }
bool IsWordStart(char32_t C) { return (C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z') || C == U'_'; }
bool IsWordChar(char32_t C) { return IsWordStart(C) || IsDigit(C); }
// A table, as the lexer asks it of nearly every character of a line on every key.
constexpr std::array<bool, 128> kOperatorChars = [] {
    std::array<bool, 128> table{};
    for (const char c : std::string_view("#%&()*+,-./:;<=>[]^{|}~")) table[static_cast<size_t>(c)] = true;
    return table;
}();
// The check below 128 keeps the table index in range; any other character falls through to the
// one-character Operator token.
bool IsOperatorChar(char32_t C) { return C < 128 && kOperatorChars[C]; }

// The 1-based character, or 0 outside the line.
char32_t CharAt(std::u32string_view ALine, int32_t APosition)
{
    // Positions 0, negative ones and ones past the end all give 0, which no character test
    // accepts, so looking ahead at a line's end needs no bounds check.
    return APosition >= 1 && APosition <= static_cast<int64_t>(ALine.size()) ? ALine[static_cast<size_t>(APosition - 1)]
                                                                             : 0;
}

// Holds a view of the line and a reference to the caller's token vector, so it must not outlive
// either.
class TLineScanner {
public:
    TLineScanner(std::u32string_view ALine, std::vector<TLuaToken>& ATokens) : FLine(ALine), FTokens(ATokens) {}

    int32_t Len() const { return static_cast<int32_t>(FLine.size()); }
    char32_t At(int32_t APosition) const { return CharAt(FLine, APosition); }
    // Adds the token from AFrom up to (not including) ATo, 1-based.
    void Add(int32_t AFrom, int32_t ATo, TLuaTokenKind AKind)
    {
        // An empty or reversed range adds nothing, so callers can pass an end that did not
        // advance.
        if (ATo > AFrom) FTokens.push_back({AFrom, ATo - AFrom, AKind});
    }
    bool StartsComment(int32_t P) const { return At(P) == U'-' && At(P + 1) == U'-'; }
    bool OpensLongBracket(int32_t P) const
    {
        int32_t length = 0;
        // Only whether a long bracket opens at P matters here, so the length is thrown away.
        return LongBracketLevel(FLine, P, length) >= 0;
    }

    std::u32string_view FLine;
    std::vector<TLuaToken>& FTokens;
};

// The kind of the name from the 1-based AFrom up to (not including) ATo: one after a "." or ":"
// that is no ".." is a member, plain whatever its word. A word's lists hold only short words,
// and a comparison with one looks at the lengths first.
TLuaTokenKind NameKind(std::u32string_view ALine, int32_t AFrom, int32_t ATo)
{
    const char32_t before = CharAt(ALine, AFrom - 1);
    // For "x.y" the y is Plain even if it is a listed word, but in "s..type" the character two
    // back is also '.', so type is looked up and is Builtin.
    if ((before == U'.' || before == U':') && CharAt(ALine, AFrom - 2) != U'.') return TLuaTokenKind::Plain;
    const std::u32string_view word = ALine.substr(static_cast<size_t>(AFrom - 1), static_cast<size_t>(ATo - AFrom));
    if (IsLuaWordInList(word, LuaKeywords())) return TLuaTokenKind::Keyword;
    if (IsLuaWordInList(word, LuaBuiltins())) return TLuaTokenKind::Builtin;
    if (IsLuaWordInList(word, LuaApiWords())) return TLuaTokenKind::Api;
    return TLuaTokenKind::Plain;
}

} // namespace

const std::vector<std::u32string_view>& LuaKeywords()
{
    static const std::vector<std::u32string_view> words = {
        U"and", U"break", U"do", U"else", U"elseif", U"end", U"false", U"for", U"function", U"goto", U"if",
        U"in", U"local", U"nil", U"not", U"or", U"repeat", U"return", U"then", U"true", U"until", U"while"};
    return words;
}

const std::vector<std::u32string_view>& LuaBuiltins()
{
    static const std::vector<std::u32string_view> words = {
        U"assert", U"error", U"ipairs", U"next", U"pairs", U"pcall", U"print", U"rawequal", U"rawget",
        U"rawlen", U"rawset", U"require", U"select", U"setmetatable", U"getmetatable", U"tonumber", U"tostring",
        U"type", U"xpcall", U"load", U"string", U"table", U"math", U"utf8", U"os", U"self"};
    return words;
}

const std::vector<std::u32string_view>& LuaApiWords()
{
    static const std::vector<std::u32string_view> words = {U"quillmere", U"doc", U"out", U"input", U"img", U"params"};
    return words;
}

bool IsLuaWordInList(std::u32string_view AWord, const std::vector<std::u32string_view>& AList)
{
    return std::find(AList.begin(), AList.end(), AWord) != AList.end();
}

int32_t LongBracketLevel(std::u32string_view AText, int32_t APosition, int32_t& ALength)
{
    ALength = 0;
    const int64_t size = static_cast<int64_t>(AText.size());
    // For "[==[" at 1, p skips the two '=' to 4, finds '[', so the level is 4 - 1 - 1 = 2 and the
    // length is 4.
    if (APosition < 1 || APosition > size || AText[static_cast<size_t>(APosition - 1)] != U'[') return -1;
    int64_t p = APosition + 1;
    while (p <= size && AText[static_cast<size_t>(p - 1)] == U'=') ++p;
    if (p > size || AText[static_cast<size_t>(p - 1)] != U'[') return -1;
    const int32_t level = static_cast<int32_t>(p - APosition - 1);
    ALength = level + 2;
    return level;
}

int32_t FindLongBracketClose(std::u32string_view AText, int32_t AFrom, int32_t ALevel)
{
    const int64_t size = static_cast<int64_t>(AText.size());
    // A ']' followed by the wrong count of '=' is skipped and the search goes on from the next
    // character; for level 0 in "a]]", p = 2, q = 3, and the answer is 4.
    for (int64_t p = std::max(1, AFrom); p <= size; ++p) {
        if (AText[static_cast<size_t>(p - 1)] != U']') continue;
        int64_t q = p + 1;
        int64_t equals = 0;
        while (q <= size && AText[static_cast<size_t>(q - 1)] == U'=') {
            ++q;
            ++equals;
        }
        if (equals == ALevel && q <= size && AText[static_cast<size_t>(q - 1)] == U']')
            return static_cast<int32_t>(q + 1);
    }
    return 0;
}

bool StretchLuaName(std::u32string_view ALine, const TLuaToken& AOld, int32_t AAt, int32_t ARemoved,
                    int32_t AInserted, TLuaToken& ANew)
{
    if (AOld.Kind != TLuaTokenKind::Plain && AOld.Kind != TLuaTokenKind::Keyword &&
        AOld.Kind != TLuaTokenKind::Builtin && AOld.Kind != TLuaTokenKind::Api)
        return false;
    // The first character stays, and with it what the characters before make of the name.
    if (AAt <= AOld.Start || AAt + ARemoved > AOld.Start + AOld.Len) return false;
    const int32_t len = AOld.Len - ARemoved + AInserted;
    // The resized name must still lie inside the edited line.
    if (AOld.Start + len - 1 > static_cast<int32_t>(ALine.size())) return false;
    if (!IsWordStart(CharAt(ALine, AOld.Start))) return false;
    // Every inserted character must be a word character, or the name would split into several
    // tokens.
    for (int32_t p = AAt; p < AAt + AInserted; ++p)
        if (!IsWordChar(CharAt(ALine, p))) return false;
    // The character that ended the name was not in what the edit took away: it ends it still.
    ANew = {AOld.Start, len, NameKind(ALine, AOld.Start, AOld.Start + len)};
    return true;
}

int32_t TokenizeLuaLine(std::u32string_view ALine, int32_t AState, std::vector<TLuaToken>& ATokens)
{
    ATokens.clear();
    return ContinueLuaLine(ALine, 1, AState, ATokens, nullptr);
}

int32_t ContinueLuaLine(std::u32string_view ALine, int32_t AStart, int32_t AState, std::vector<TLuaToken>& ATokens,
                        TLuaResume* AResume)
{
    TLineScanner s(ALine, ATokens);
    const int32_t len = s.Len();
    int32_t p = std::max(1, AStart);
    // Met starts at OldCount, meaning no old token was met, and stays there if the scan reaches
    // the line's end.
    if (AResume) AResume->Met = AResume->OldCount;
    // The first old token that does not start before the next token; p only grows.
    size_t old = 0;
    if (AState != 0) {
        // A state of 3 is a long string of level 2, and -1 is a long comment of level 0.
        const int32_t level = std::abs(AState) - 1;
        const TLuaTokenKind kind = AState > 0 ? TLuaTokenKind::Str : TLuaTokenKind::Comment;
        const int32_t close = FindLongBracketClose(ALine, 1, level);
        // With no close on this line, the whole line belongs to the string or comment and the
        // state passes on unchanged.
        if (close == 0) {
            s.Add(1, len + 1, kind);
            return AState;
        }
        s.Add(1, close, kind);
        p = close;
    }
    while (p <= len) {
        const char32_t c = s.At(p);
        if (IsBlank(c)) {
            ++p;
            continue;
        }
        // Old tokens are only matched at token starts from From on, using their shifted starts.
        // Because p only grows, the partition point moves forward from the last index. Once an old
        // token starts exactly at p, the rest of the line lexes as before.
        if (AResume && p >= AResume->From) {
            const auto before = [&](const TLuaToken& AToken) { return AToken.Start + AResume->Shift < p; };
            old = static_cast<size_t>(
                std::partition_point(AResume->Old + old, AResume->Old + AResume->OldCount, before) - AResume->Old);
            if (old < AResume->OldCount && AResume->Old[old].Start + AResume->Shift == p) {
                AResume->Met = old;
                return 0;
            }
        }
        int32_t bracket = 0;
        if (s.StartsComment(p)) {
            // "--[[" or "--[=[" opens a long comment, while "--" followed by anything else is a
            // comment up to the line's end.
            const int32_t level = LongBracketLevel(ALine, p + 2, bracket);
            if (level >= 0) {
                const int32_t close = FindLongBracketClose(ALine, p + 2 + bracket, level);
                if (close != 0) {
                    s.Add(p, close, TLuaTokenKind::Comment);
                    p = close;
                    continue;
                }
                s.Add(p, len + 1, TLuaTokenKind::Comment);
                return -(level + 1);
            }
            s.Add(p, len + 1, TLuaTokenKind::Comment);
            return 0;
        }
        // A '[' that opens no long bracket falls through to the operator run below.
        if (c == U'[') {
            const int32_t level = LongBracketLevel(ALine, p, bracket);
            if (level >= 0) {
                const int32_t close = FindLongBracketClose(ALine, p + bracket, level);
                if (close != 0) {
                    s.Add(p, close, TLuaTokenKind::Str);
                    p = close;
                    continue;
                }
                s.Add(p, len + 1, TLuaTokenKind::Str);
                return level + 1;
            }
        }
        if (c == U'"' || c == U'\'') {
            int32_t q = p + 1;
            while (q <= len) {
                // A backslash skips the next character, so \" does not close the string. q can
                // step one past the end, which the clamp below corrects. An unclosed quote ends at
                // the line's end with state 0.
                if (s.At(q) == U'\\') {
                    q += 2;
                    continue;
                }
                if (s.At(q) == c) {
                    ++q;
                    break;
                }
                ++q;
            }
            q = std::min(q, len + 1);
            s.Add(p, q, TLuaTokenKind::Str);
            p = q;
            continue;
        }
        // ".5" starts a number, but in "..5" the second character is '.', so the dots are lexed as
        // an operator run.
        if (IsDigit(c) || (c == U'.' && IsDigit(s.At(p + 1)))) {
            int32_t q = p;
            if (c == U'0' && (s.At(p + 1) == U'x' || s.At(p + 1) == U'X')) {
                q = p + 2;
                while (q <= len) {
                    const char32_t d = s.At(q);
                    // 'e' is a hex digit, so a sign is only taken right after 'p' or 'P', as in
                    // "0x1p-4".
                    if (IsHexDigit(d) || d == U'.' || d == U'p' || d == U'P') ++q;
                    else if ((d == U'+' || d == U'-') && (s.At(q - 1) == U'p' || s.At(q - 1) == U'P')) ++q;
                    else break;
                }
            } else {
                while (q <= len) {
                    const char32_t d = s.At(q);
                    // "1e-5" stays one token, but "1-5" is a number, an operator and a number.
                    if (IsDigit(d) || d == U'.' || d == U'e' || d == U'E') ++q;
                    else if ((d == U'+' || d == U'-') && (s.At(q - 1) == U'e' || s.At(q - 1) == U'E')) ++q;
                    else break;
                }
            }
            s.Add(p, q, TLuaTokenKind::Number);
            p = q;
            continue;
        }
        if (IsWordStart(c)) {
            int32_t q = p;
            while (q <= len && IsWordChar(s.At(q))) ++q;
            s.Add(p, q, NameKind(ALine, p, q));
            p = q;
            continue;
        }
        // Any other character, non-ASCII included, becomes a one-character Operator token, so
        // every non-blank still lands in some token.
        int32_t q = p + 1;
        if (IsOperatorChar(c)) {
            while (q <= len && IsOperatorChar(s.At(q)) && !s.StartsComment(q) && !s.OpensLongBracket(q)) ++q;
        }
        s.Add(p, q, TLuaTokenKind::Operator);
        p = q;
    }
    // Reaching the end here means the line ended in ordinary code.
    return 0;
}

} // namespace qm
