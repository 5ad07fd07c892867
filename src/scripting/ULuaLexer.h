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

// Where an earlier lexing of a line can be taken up after an edit: its tokens, how far the text
// behind the edit moved (Shift) and the first position whose two characters before it are no
// longer edited (From). A token starts from what follows it and its two characters before, so
// a token start at or after From that an old token had, moved, begins the old tokens again.
struct TLuaResume {
    const TLuaToken* Old = nullptr;
    size_t OldCount = 0;
    int32_t Shift = 0;
    int32_t From = 0;
    size_t Met = 0;  // on return, the old token lexing met, or OldCount when it met none
};

// Lexes ALine from the 1-based AStart, appending to ATokens: from 1 in the line's start state
// AState, or from a token start of an earlier lexing of the line in ordinary code (AState 0).
// With AResume, it stops where it meets the old tokens (AResume->Met names the first one) and
// answers 0; the line's end state is then the old lexing's.
int32_t ContinueLuaLine(std::u32string_view ALine, int32_t AStart, int32_t AState, std::vector<TLuaToken>& ATokens,
                        TLuaResume* AResume);

// When an edit at the 1-based AAt, which took ARemoved characters away and put AInserted in,
// lies inside the name token AOld of the line before it (after its first character, up to its
// end) and put in only name characters, the name is still one token that starts where it did,
// longer or shorter by the edit: answers true with that token in ANew, without reading the name.
// ALine is the line after the edit.
bool StretchLuaName(std::u32string_view ALine, const TLuaToken& AOld, int32_t AAt, int32_t ARemoved,
                    int32_t AInserted, TLuaToken& ANew);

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
