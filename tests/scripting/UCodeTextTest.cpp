#include <gtest/gtest.h>

#include "scripting/UCodeText.h"

namespace qm {
namespace {

TCodePos P(int32_t ALine, int32_t ACol) { return TCodePos::Create(ALine, ACol); }

void TypeText(TCodeText& AText, const std::string& AChars)
{
    for (char c : AChars) AText.InsertText(std::string(1, c), true);
}

TEST(CodeText, LoadingNormalisesLineBreaks)
{
    TCodeText text;
    text.SetText("");
    EXPECT_EQ(text.GetLineCount(), 1);
    text.SetText("a\r\nb\rc\n");
    EXPECT_EQ(text.GetLineCount(), 4);
    EXPECT_EQ(text.GetText(), "a\nb\nc\n");
    EXPECT_EQ(text.GetLine(3), "");
    EXPECT_THROW((void)text.Lines(4), std::out_of_range);
    text.SetText("città\tè");
    EXPECT_EQ(text.Lines(0).size(), 7u);
    EXPECT_EQ(text.GetText(), "città\tè");
}

TEST(CodeText, InvalidUtf8ReadsAsReplacementCharacters)
{
    TCodeText text;
    text.SetText(std::string("a\xFF\xC3", 3) + std::string(1, '\0') + "b");
    EXPECT_EQ(text.Lines(0), (std::u32string{U'a', 0xFFFD, 0xFFFD, 0, U'b'}));
}

TEST(CodeText, TypingGroupsIntoOneUndoStep)
{
    TCodeText text;
    text.SetText("x");
    text.SetCaret(P(0, 1), false);
    TypeText(text, "abc");
    EXPECT_EQ(text.GetText(), "xabc");
    text.Undo();
    EXPECT_EQ(text.GetText(), "x");
    EXPECT_FALSE(text.CanUndo());

    text.SetText("");
    TypeText(text, "ab");
    text.MoveHorizontal(-1, false);
    TypeText(text, "c");
    EXPECT_EQ(text.GetText(), "acb");
    text.Undo();
    EXPECT_EQ(text.GetText(), "ab");
    text.Undo();
    EXPECT_EQ(text.GetText(), "");

    // Typing over a selection starts a step of its own.
    text.SetText("hello");
    text.SetCaret(P(0, 5), false);
    TypeText(text, "!");
    text.SelectRange(P(0, 0), P(0, 2));
    TypeText(text, "J");
    EXPECT_EQ(text.GetText(), "Jllo!");
    text.Undo();
    EXPECT_EQ(text.GetText(), "hello!");
}

TEST(CodeText, ModifiedFollowsVersionsThroughUndoAndRedo)
{
    TCodeText text;
    text.SetText("a");
    EXPECT_FALSE(text.Modified());
    text.MarkSaved();
    TypeText(text, "b");
    EXPECT_TRUE(text.Modified());
    text.Undo();
    EXPECT_FALSE(text.Modified());
    text.Redo();
    EXPECT_TRUE(text.Modified());
    EXPECT_EQ(text.GetText(), "ba");

    // The saved text reached again by new edits still counts as modified.
    text.Backspace();
    EXPECT_EQ(text.GetText(), "a");
    EXPECT_TRUE(text.Modified());
}

TEST(CodeText, UndoHistoryKeepsThreeHundredSteps)
{
    TCodeText text;
    for (int i = 0; i < 301; ++i) text.InsertText("x", false);
    EXPECT_EQ(text.UndoCount(), 300u);
    while (text.CanUndo()) text.Undo();
    EXPECT_EQ(text.GetText(), "x");
}

TEST(CodeText, BackspaceRemovesSoftTabs)
{
    struct TCase {
        const char* Line;
        int32_t Col;
        const char* Expected;
    };
    for (const TCase& c : {TCase{"    x", 4, "  x"}, TCase{"   x", 3, "  x"}, TCase{"a  x", 3, "a x"}}) {
        TCodeText text;
        text.SetText(c.Line);
        text.SetCaret(P(0, c.Col), false);
        text.Backspace();
        EXPECT_EQ(text.GetText(), c.Expected) << c.Line;
    }
    TCodeText text;
    text.SetText("ab\ncd");
    const int32_t edits = text.EditCount();
    text.Backspace();  // at (0, 0): nothing at all
    EXPECT_EQ(text.EditCount(), edits);
    EXPECT_FALSE(text.CanUndo());
    text.SetCaret(P(1, 0), false);
    text.Backspace();
    EXPECT_EQ(text.GetText(), "abcd");
    EXPECT_EQ(text.Caret(), P(0, 2));
    text.MoveDocument(true, false);
    text.DeleteForward();
    EXPECT_EQ(text.GetText(), "abcd");
}

TEST(CodeText, NewLineIndentsAfterBlockOpeners)
{
    struct TCase {
        const char* Line;
        int32_t Indent;
    };
    const TCase cases[] = {{"  if x then", 4},        {"  for i = 1, 3 do", 4}, {"  else", 4},
                           {"  repeat", 4},           {"  f(", 4},              {"  t = {", 4},
                           {"  local function g(a)", 4}, {"  -- if x then", 2},  {"  t = [", 2},
                           {"  f(function() end)", 2}, {"  x = 1", 2},          {"  x = 1 -- do", 2}};
    for (const TCase& c : cases) {
        TCodeText text;
        text.SetText(c.Line);
        text.MoveDocument(true, false);
        text.NewLine();
        EXPECT_EQ(text.GetLine(1), std::string(static_cast<size_t>(c.Indent), ' ')) << c.Line;
        EXPECT_EQ(text.Caret(), P(1, c.Indent)) << c.Line;
    }
}

TEST(CodeText, IndentAndOutdent)
{
    TCodeText text;
    text.SetText("abcdef");
    text.SetCaret(P(0, 3), false);
    text.Indent();
    EXPECT_EQ(text.GetText(), "abc def");
    text.SetCaret(P(0, 4), false);
    text.Indent();
    EXPECT_EQ(text.GetText(), "abc   def");

    text.SetText("a\n\nb\nc\nd\ne");
    text.SelectRange(P(0, 0), P(4, 0));
    text.Indent();
    EXPECT_EQ(text.GetText(), "  a\n\n  b\n  c\nd\ne");
    EXPECT_EQ(text.Anchor(), P(0, 0));
    EXPECT_EQ(text.Caret(), P(4, 0));
    text.Outdent();
    EXPECT_EQ(text.GetText(), "a\n\nb\nc\nd\ne");

    // Outdent always records a step, also when nothing moves.
    text.SetText("x");
    text.Outdent();
    EXPECT_TRUE(text.CanUndo());
    EXPECT_TRUE(text.Modified());
    text.SetText("   x");
    text.SetCaret(P(0, 4), false);
    text.Outdent();
    EXPECT_EQ(text.GetText(), " x");
    EXPECT_EQ(text.Caret(), P(0, 2));
}

TEST(CodeText, ToggleCommentAlignsMarkersAndRestores)
{
    TCodeText text;
    text.SetText("  a = 1\n    b = 2\n");
    text.SelectRange(P(0, 0), P(2, 0));
    text.ToggleComment();
    EXPECT_EQ(text.GetText(), "  -- a = 1\n  --   b = 2\n");
    text.ToggleComment();
    EXPECT_EQ(text.GetText(), "  a = 1\n    b = 2\n");

    text.SetText("  \n\n");
    text.SelectAll();
    const int32_t edits = text.EditCount();
    text.ToggleComment();
    EXPECT_EQ(text.EditCount(), edits);
    EXPECT_FALSE(text.CanUndo());
}

TEST(CodeText, MatchingBracket)
{
    TCodeText text;
    TCodePos bracket, match;
    text.SetText("f()");
    text.SetCaret(P(0, 2), false);
    ASSERT_TRUE(text.MatchingBracket(bracket, match));
    EXPECT_EQ(bracket, P(0, 1));
    EXPECT_EQ(match, P(0, 2));

    text.SetText("((x)");
    text.SetCaret(P(0, 0), false);
    EXPECT_FALSE(text.MatchingBracket(bracket, match));
    text.SetCaret(P(0, 1), false);
    ASSERT_TRUE(text.MatchingBracket(bracket, match));
    EXPECT_EQ(bracket, P(0, 1));
    EXPECT_EQ(match, P(0, 3));

    text.SetText("t = {\n\n  a = [1],\n}");
    text.SetCaret(P(3, 1), false);
    ASSERT_TRUE(text.MatchingBracket(bracket, match));
    EXPECT_EQ(bracket, P(3, 0));
    EXPECT_EQ(match, P(0, 4));
}

TEST(CodeText, FindNextWrapsAndKeepsTheSelectionWhenMissing)
{
    TCodeText text;
    text.SetText("Alpha beta\ngamma");
    text.SetCaret(P(0, 8), false);
    ASSERT_TRUE(text.FindNext("alpha", false));
    EXPECT_EQ(text.Anchor(), P(0, 0));
    EXPECT_EQ(text.Caret(), P(0, 5));
    EXPECT_FALSE(text.FindNext("alpha", true));
    EXPECT_FALSE(text.FindNext("delta", false));
    EXPECT_EQ(text.SelStart(), P(0, 0));
    EXPECT_EQ(text.SelEnd(), P(0, 5));
    ASSERT_TRUE(text.FindNext("MMA", false));
    EXPECT_EQ(text.SelStart(), P(1, 2));
    // An occurrence across the start column of the search is not found.
    text.SetText("abcd");
    text.SetCaret(P(0, 2), false);
    EXPECT_FALSE(text.FindNext("bc", true));
}

TEST(CodeText, CaretMotion)
{
    TCodeText text;
    text.SetText("0123456789ab\nxyz\n01234567890123456789");
    text.SetCaret(P(0, 10), false);
    text.MoveVertical(1, false);
    EXPECT_EQ(text.Caret(), P(1, 3));
    text.MoveVertical(1, false);
    EXPECT_EQ(text.Caret(), P(2, 10));

    text.SetText("    abc");
    text.SetCaret(P(0, 6), false);
    text.MoveHome(false);
    EXPECT_EQ(text.Caret(), P(0, 4));
    text.MoveHome(false);
    EXPECT_EQ(text.Caret(), P(0, 0));
    text.MoveHome(false);
    EXPECT_EQ(text.Caret(), P(0, 4));

    text.SetText("local x = foo.bar(1)\nnext");
    text.SetCaret(P(0, 0), false);
    text.MoveWord(1, false);
    EXPECT_EQ(text.Caret(), P(0, 6));
    text.MoveWord(1, true);
    EXPECT_EQ(text.Caret(), P(0, 10));
    EXPECT_EQ(text.SelectedText(), "x = ");
    text.MoveHorizontal(-1, false);  // collapses to the start
    EXPECT_EQ(text.Caret(), P(0, 6));
    text.MoveDocument(true, false);
    text.MoveWord(-1, false);
    EXPECT_EQ(text.Caret(), P(1, 0));
    text.MoveWord(-1, false);
    EXPECT_EQ(text.Caret(), P(0, 20));
    text.MoveWord(-1, false);
    EXPECT_EQ(text.Caret(), P(0, 18));

    text.SelectWord(P(0, 15));
    EXPECT_EQ(text.SelectedText(), "bar");
    text.SelectWord(P(0, 8));
    EXPECT_FALSE(text.HasSelection());
    int32_t start = 0;
    text.SetCaret(P(0, 13), false);
    EXPECT_EQ(text.WordBeforeCaret(start), "foo");
    EXPECT_EQ(start, 10);
}

TEST(CodeText, MultiLineInsertAndSelectedText)
{
    TCodeText text;
    text.SetText("head tail");
    text.SetCaret(P(0, 5), false);
    text.InsertText("one\r\ntwo\nthree ", false);
    EXPECT_EQ(text.GetText(), "head one\ntwo\nthree tail");
    EXPECT_EQ(text.Caret(), P(2, 6));
    text.SelectRange(P(0, 5), P(2, 5));
    EXPECT_EQ(text.SelectedText(), "one\ntwo\nthree");
    text.DeleteSelection();
    EXPECT_EQ(text.GetText(), "head  tail");
    text.Undo();
    EXPECT_EQ(text.GetText(), "head one\ntwo\nthree tail");
    EXPECT_EQ(text.SelStart(), P(0, 5));
}

TEST(CodeText, ChangeEventsAndLineChanges)
{
    TCodeText text;
    int events = 0;
    text.SetOnChange([&](TCodeText&) { ++events; });
    text.SetText("a\nb\nc\nd");
    EXPECT_EQ(events, 1);
    text.MarkSaved();
    EXPECT_EQ(events, 1);
    text.SetCaret(P(1, 1), false);
    EXPECT_EQ(events, 2);
    text.InsertText("x\ny", false);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(text.LastChange().KeptBefore, 1);
    EXPECT_EQ(text.LastChange().KeptAfter, 2);
    text.Undo();
    EXPECT_EQ(text.LastChange().KeptBefore, 1);
    EXPECT_EQ(text.LastChange().KeptAfter, 2);
    text.Undo();  // nothing left: no event
    EXPECT_EQ(events, 4);
}

} // namespace
} // namespace qm
