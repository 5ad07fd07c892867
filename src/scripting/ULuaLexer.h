#pragma once
// Colours Lua source one line at a time. Long strings and long comments carry over line ends
// through a small state, so one line can be coloured again from the state stored for its start.
// It never rejects input: every character that is not a blank lands in exactly one token.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

enum class TLuaTokenKind { Plain, Keyword, Builtin, Api, Number, Str, Comment, Operator };

struct TLuaToken {
    int32_t Start = 1;  // 1-based index of the first character in the line
    int32_t Len = 1;
    TLuaTokenKind Kind = TLuaTokenKind::Plain;
    friend bool operator==(const TLuaToken&, const TLuaToken&) = default;
};

// The state at a line's start or end: 0 ordinary code, level + 1 inside a long string,
// -(level + 1) inside a long comment.
// Clears ATokens, fills them for ALine (without its line break) and answers the end state.
int32_t TokenizeLuaLine(std::u32string_view ALine, int32_t AState, std::vector<TLuaToken>& ATokens);

// The level of a long opening bracket at the 1-based APosition and its length (level + 2);
// -1 when none starts there.
int32_t LongBracketLevel(std::u32string_view AText, int32_t APosition, int32_t& ALength);
// The 1-based position just after the first closing bracket of ALevel at or after AFrom; 0 when
// the text has none.
int32_t FindLongBracketClose(std::u32string_view AText, int32_t AFrom, int32_t ALevel);

const std::vector<std::u32string_view>& LuaKeywords();
const std::vector<std::u32string_view>& LuaBuiltins();
const std::vector<std::u32string_view>& LuaApiWords();
bool IsLuaWordInList(std::u32string_view AWord, const std::vector<std::u32string_view>& AList);

} // namespace qm
