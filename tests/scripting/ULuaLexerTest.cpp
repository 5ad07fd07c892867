/*
 * Checks the line tokenizer of the Lua highlighter. Each case gives a line and the state carried
 * in from the line before, and expects the tokens with their kinds and the state carried out. A
 * second test pins the sizes of the word lists and the results of the long-bracket helpers.
 */
#include <gtest/gtest.h>

#include "scripting/UCodeText.h"
#include "scripting/ULuaLexer.h"

namespace qm {
namespace {

using K = TLuaTokenKind;

struct TExpected {
    std::string Text;
    K Kind;
};

struct TLexCase {
    std::string Line;
    int32_t StateIn;
    std::vector<TExpected> Tokens;
    int32_t StateOut;
};

std::string KindName(K AKind)
{
    // The names are looked up by the enum's value and follow its order. Kinds are compared as
    // these texts so that failures print readable names.
    static const char* names[] = {"Plain", "Keyword", "Builtin", "Api", "Number", "Str", "Comment", "Operator"};
    return names[static_cast<int>(AKind)];
}

TEST(LuaLexer, TokensAndStatesOfTypicalLines)
{
    // An open long string carries its level plus one: "[==[" gives 3. An open long comment carries
    // the same value negated, so "--[[" gives -1 and "--[==[" gives -3, and "]=]" does not close
    // level 2. An unclosed short string carries nothing. In hex "e" is a digit, so "+5" is no
    // exponent. A word after "." or ":" stays Plain even if it is a keyword, while one after ".."
    // does not. A non-ASCII letter is not part of a name.
    const std::vector<TLexCase> cases = {
        {"x = [==[ text", 0, {{"x", K::Plain}, {"=", K::Operator}, {"[==[ text", K::Str}}, 3},
        {"more ]==] y", 3, {{"more ]==]", K::Str}, {"y", K::Plain}}, 0},
        {"--[[ note", 0, {{"--[[ note", K::Comment}}, -1},
        {"--[==[ x ]=] y", 0, {{"--[==[ x ]=] y", K::Comment}}, -3},
        {"--[ not long", 0, {{"--[ not long", K::Comment}}, 0},
        {"s = 'it\\'s'", 0, {{"s", K::Plain}, {"=", K::Operator}, {"'it\\'s'", K::Str}}, 0},
        {"t = 'abc", 0, {{"t", K::Plain}, {"=", K::Operator}, {"'abc", K::Str}}, 0},
        {"0x1p+4 3.5e-2 .5", 0, {{"0x1p+4", K::Number}, {"3.5e-2", K::Number}, {".5", K::Number}}, 0},
        {"0x1e+5", 0, {{"0x1e", K::Number}, {"+", K::Operator}, {"5", K::Number}}, 0},
        {"string.format(x)", 0,
         {{"string", K::Builtin}, {".", K::Operator}, {"format", K::Plain}, {"(", K::Operator}, {"x", K::Plain}, {")", K::Operator}},
         0},
        {"a..print", 0, {{"a", K::Plain}, {"..", K::Operator}, {"print", K::Builtin}}, 0},
        {"obj:end", 0, {{"obj", K::Plain}, {":", K::Operator}, {"end", K::Plain}}, 0},
        {"quillmere.image", 0, {{"quillmere", K::Api}, {".", K::Operator}, {"image", K::Plain}}, 0},
        {"Quillmere", 0, {{"Quillmere", K::Plain}}, 0},
        {"a+-b", 0, {{"a", K::Plain}, {"+-", K::Operator}, {"b", K::Plain}}, 0},
        {"a--b", 0, {{"a", K::Plain}, {"--b", K::Comment}}, 0},
        {"città", 0, {{"citt", K::Plain}, {"à", K::Operator}}, 0},
        {" \t ", 0, {}, 0},
        {"", 2, {}, 2},
        {"local t = {[[a]], --[[c]] 1}", 0,
         {{"local", K::Keyword}, {"t", K::Plain}, {"=", K::Operator}, {"{", K::Operator}, {"[[a]]", K::Str},
          {",", K::Operator}, {"--[[c]]", K::Comment}, {"1", K::Number}, {"}", K::Operator}},
         0},
        {"x = f[[s]]", 0, {{"x", K::Plain}, {"=", K::Operator}, {"f", K::Plain}, {"[[s]]", K::Str}}, 0},
        {"@$!", 0, {{"@", K::Operator}, {"$", K::Operator}, {"!", K::Operator}}, 0},
    };
    for (const TLexCase& c : cases) {
        const std::u32string line = CodePointsOf(c.Line);
        // The vector starts with one stale token, and the size check shows that TokenizeLuaLine
        // replaces what the vector held.
        std::vector<TLuaToken> tokens = {{1, 1, K::Plain}};
        const int32_t state = TokenizeLuaLine(line, c.StateIn, tokens);
        EXPECT_EQ(state, c.StateOut) << c.Line;
        ASSERT_EQ(tokens.size(), c.Tokens.size()) << c.Line;
        for (size_t i = 0; i < tokens.size(); ++i) {
            // Token Start is 1-based and Len counts code points, hence the shift by one into the
            // line.
            const std::string text = Utf8Of(std::u32string_view(line).substr(static_cast<size_t>(tokens[i].Start - 1),
                                                                               static_cast<size_t>(tokens[i].Len)));
            EXPECT_EQ(text, c.Tokens[i].Text) << c.Line << " token " << i;
            EXPECT_EQ(KindName(tokens[i].Kind), KindName(c.Tokens[i].Kind)) << c.Line << " token " << i;
        }
    }
}

TEST(LuaLexer, WordListsAndBrackets)
{
    EXPECT_EQ(LuaKeywords().size(), 22u);
    EXPECT_EQ(LuaBuiltins().size(), 26u);
    EXPECT_EQ(LuaApiWords().size(), 6u);
    int32_t length = 0;
    // At position 1, "[==[x" opens level 2 with a bracket 4 code points long. A missing second "["
    // or a lone "[" gives -1.
    EXPECT_EQ(LongBracketLevel(U"[==[x", 1, length), 2);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(LongBracketLevel(U"[==x", 1, length), -1);
    EXPECT_EQ(LongBracketLevel(U"[", 1, length), -1);
    // With level 2 the first "]=]" is skipped and "]==]" closes at positions 5 to 8, so the answer
    // 9 is the position just after it. With no close the answer is 0.
    EXPECT_EQ(FindLongBracketClose(U"a]=]]==]b", 1, 2), 9);
    EXPECT_EQ(FindLongBracketClose(U"a]=]", 1, 2), 0);
}

} // namespace
} // namespace qm
