/*
 * Checks the helpers that spell Godot resource values: floats with a point and at most six
 * decimals, escaped strings and StringNames, dictionaries with keys in UTF-16 order, arrays, node
 * names, vectors and booleans.
 */
#include "export/UGodotText.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(GodotText, FloatsHaveAPointAndAtMostSixDecimals)
{
    const struct {
        double Value;
        const char* Text;
    } cases[] = {{1, "1.0"},        {0.5, "0.5"},   {76.0 / 255, "0.298039"}, {-3, "-3.0"}, {0, "0.0"},
                 {-0.0, "0.0"},     {-1e-9, "0.0"}, {1000.0 / 70, "14.285714"}, {0.15, "0.15"},
                 {123456789, "123456789.0"}, {0.1 + 0.1 + 0.1, "0.3"}};
    for (const auto& c : cases) EXPECT_EQ(GodotFloatText(c.Value), c.Text) << c.Value;
}

TEST(GodotText, StringsEscapeQuotesBackslashesAndEveryControlCharacter)
{
    EXPECT_EQ(GodotStringText("run"), "\"run\"");
    EXPECT_EQ(GodotStringText("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // Tab and newline are escaped and the carriage return is dropped.
    EXPECT_EQ(GodotStringText("a\tb\nc\rd"), "\"a\\tb\\ncd\"");
    // No raw control character may reach the file, where it could end the line.
    EXPECT_EQ(GodotStringText(std::string("x\x01y\x1f", 4) + std::string(1, '\0')), "\"x\\u0001y\\u001F\\u0000\"");
    EXPECT_EQ(GodotStringText("città"), "\"città\"");
    EXPECT_EQ(GodotStringNameText("run"), "&\"run\"");
}

TEST(GodotText, DictionariesSortTheirKeysOrdinallyAndArraysJoin)
{
    EXPECT_EQ(GodotDict({}, {}), "{}");
    EXPECT_EQ(GodotArrayText({}), "[]");
    EXPECT_EQ(GodotArrayText({"1", "2"}), "[1, 2]");
    // Keys sort ordinally, so uppercase "Run" precedes "b" and "idle"; each value stays with its
    // key and every entry has its own line.
    EXPECT_EQ(GodotDict({"idle", "Run", "b"}, {"1", "2", "3"}), "{\n\"Run\": 2,\n\"b\": 3,\n\"idle\": 1\n}");
    // UTF-16 order: a character beyond U+FFFF (a surrogate pair) sorts before U+FFFD.
    EXPECT_TRUE(GodotKeyLess("\xF0\x9F\x98\x80", "\xEF\xBF\xBD"));
    EXPECT_FALSE(GodotKeyLess("\xEF\xBF\xBD", "\xF0\x9F\x98\x80"));
    EXPECT_TRUE(GodotKeyLess("ab", "abc"));
    EXPECT_FALSE(GodotKeyLess("abc", "abc"));
}

TEST(GodotText, NodeNamesAndVectors)
{
    const struct {
        const char* Text;
        const char* Node;
    } cases[] = {{"a.b", "a_b"},   {"a/b", "a_b"}, {"  x:y@z%\"  ", "x_y_z__"}, {"   ", "node"},
                 {"", "node"},     {"\tHit box\n", "Hit box"}};
    for (const auto& c : cases) EXPECT_EQ(GodotNodeName(c.Text), c.Node) << c.Text;
    EXPECT_EQ(GodotVector2Text(-2, 0.5), "Vector2(-2.0, 0.5)");
    EXPECT_EQ(GodotBoolText(true), "true");
    EXPECT_EQ(GodotBoolText(false), "false");
}

} // namespace
} // namespace qm
