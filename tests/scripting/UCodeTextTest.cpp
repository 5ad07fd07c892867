/*
 * Tests for TCodeText: line-break and UTF-8 loading, undo grouping and history limits, line
 * commands, bracket matching, search, caret motion, change events and the index of names each line
 * holds. Most tests drive the same text through random edits, undo and redo. They then check the
 * incrementally kept state against a reference: a fresh TCodeText loaded from GetText(), a
 * character-by-character bracket walk, or a list of whole texts saved before each step. Bounds on
 * HistoryLineCount, HistoryCharCount and IndexedNameChars show that history and index grow with
 * the edits, not with the size of the text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "scripting/UCodeText.h"

namespace qm {
namespace {

TCodePos P(int32_t ALine, int32_t ACol) { return TCodePos::Create(ALine, ACol); }

// Each byte goes in as its own grouped insert, as typed keys would, so callers pass ASCII only.
void TypeText(TCodeText& AText, const std::string& AChars)
{
    for (char c : AChars) AText.InsertText(std::string(1, c), true);
}

TEST(CodeText, LoadingNormalisesLineBreaks)
{
    TCodeText text;
    // An empty text still has one empty line.
    text.SetText("");
    EXPECT_EQ(text.GetLineCount(), 1);
    // "\r\n", a lone "\r" and "\n" each end a line, so the trailing break leaves an empty fourth
    // line and GetText writes every break back as "\n".
    text.SetText("a\r\nb\rc\n");
    EXPECT_EQ(text.GetLineCount(), 4);
    EXPECT_EQ(text.GetText(), "a\nb\nc\n");
    EXPECT_EQ(text.GetLine(3), "");
    EXPECT_THROW((void)text.Lines(4), std::out_of_range);
    // "città\tè" is nine UTF-8 bytes but seven code points; Lines counts code points and keeps the
    // tab as one character.
    text.SetText("città\tè");
    EXPECT_EQ(text.Lines(0).size(), 7u);
    EXPECT_EQ(text.GetText(), "città\tè");
}

TEST(CodeText, InvalidUtf8ReadsAsReplacementCharacters)
{
    TCodeText text;
    // The string is built with explicit lengths so the NUL stays in it: 0xFF and the cut-off lead
    // byte 0xC3 each read as U+FFFD, and the NUL remains a character of the line.
    text.SetText(std::string("a\xFF\xC3", 3) + std::string(1, '\0') + "b");
    EXPECT_EQ(text.Lines(0), (std::u32string{U'a', 0xFFFD, 0xFFFD, 0, U'b'}));
}

TEST(CodeText, TypingGroupsIntoOneUndoStep)
{
    TCodeText text;
    text.SetText("x");
    text.SetCaret(P(0, 1), false);
    // Three keys typed after placing the caret merge into one step, so one undo removes all of
    // them and empties the history.
    TypeText(text, "abc");
    EXPECT_EQ(text.GetText(), "xabc");
    text.Undo();
    EXPECT_EQ(text.GetText(), "x");
    EXPECT_FALSE(text.CanUndo());

    text.SetText("");
    TypeText(text, "ab");
    // Moving the caret between keys closes the open step: "c" is a step of its own, undone before
    // "ab".
    text.MoveHorizontal(-1, false);
    TypeText(text, "c");
    EXPECT_EQ(text.GetText(), "acb");
    text.Undo();
    EXPECT_EQ(text.GetText(), "ab");
    text.Undo();
    EXPECT_EQ(text.GetText(), "");

    // Typing over a selection starts a step of its own.
    text.SetText("hello");
    // "!" and the "J" typed over the selection are separate steps, so one undo restores only the
    // replaced "he".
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
    // The saved mark is the version after SetText, with the caret still at (0, 0), so the typed
    // "b" lands in front of "a".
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
    // Backspace makes the content equal to the saved "a" again, but as a new version, so Modified
    // stays true.
    EXPECT_EQ(text.GetText(), "a");
    EXPECT_TRUE(text.Modified());
}

TEST(CodeText, UndoHistoryKeepsThreeHundredSteps)
{
    TCodeText text;
    // Ungrouped inserts are one step each: 301 of them leave the newest 300, so undoing everything
    // still leaves the first "x".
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
    // Backspace in leading or inner spaces goes back to the previous even column: "    x" at 4
    // loses two spaces, "   x" at 3 and "a  x" at 3 lose one.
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
    // At the start of the text there is nothing to remove, and neither the edit count nor the
    // history moves.
    text.Backspace();  // at (0, 0): nothing at all
    EXPECT_EQ(text.EditCount(), edits);
    EXPECT_FALSE(text.CanUndo());
    // At a line start Backspace joins the line to the one above and leaves the caret at the old
    // end of that line, column 2.
    text.SetCaret(P(1, 0), false);
    text.Backspace();
    EXPECT_EQ(text.GetText(), "abcd");
    EXPECT_EQ(text.Caret(), P(0, 2));
    // DeleteForward at the very end of the text is likewise a no-op.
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
    // After "then", "do", "else", "repeat", "function" headers, "(" and "{" the new line gets the
    // old indent plus two; "[" does not, and neither do a commented opener, brackets closed on the
    // same line or an opener inside a trailing comment.
    const TCase cases[] = {{"  if x then", 4},        {"  for i = 1, 3 do", 4}, {"  else", 4},
                           {"  repeat", 4},           {"  f(", 4},              {"  t = {", 4},
                           {"  local function g(a)", 4}, {"  -- if x then", 2},  {"  t = [", 2},
                           {"  f(function() end)", 2}, {"  x = 1", 2},          {"  x = 1 -- do", 2}};
    for (const TCase& c : cases) {
        TCodeText text;
        text.SetText(c.Line);
        text.MoveDocument(true, false);
        text.NewLine();
        // The new line holds only the indent, and the caret sits at its end.
        EXPECT_EQ(text.GetLine(1), std::string(static_cast<size_t>(c.Indent), ' ')) << c.Line;
        EXPECT_EQ(text.Caret(), P(1, c.Indent)) << c.Line;
    }
}

TEST(CodeText, IndentAndOutdent)
{
    TCodeText text;
    text.SetText("abcdef");
    // Indent without a selection pads with spaces to the next even column: from column 3 one
    // space, from column 4 two.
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
    // Outdent on "x" removes nothing but still pushes an undo step and marks the text modified.
    text.Outdent();
    EXPECT_TRUE(text.CanUndo());
    EXPECT_TRUE(text.Modified());
    // Outdent removes two of the three spaces, and the caret moves back by the same two columns,
    // from 4 to 2.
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

    // A selection of blank lines has nothing to comment: no edit and no step.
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
    // With the caret between "(" and ")" the character before the caret is tried first, so the
    // bracket reported is the "(" at column 1.
    text.SetText("f()");
    text.SetCaret(P(0, 2), false);
    ASSERT_TRUE(text.MatchingBracket(bracket, match));
    EXPECT_EQ(bracket, P(0, 1));
    EXPECT_EQ(match, P(0, 2));

    // At column 0 only the unmatched outer "(" can be tried, so nothing is found.
    text.SetText("((x)");
    text.SetCaret(P(0, 0), false);
    EXPECT_FALSE(text.MatchingBracket(bracket, match));
    // At column 1 the character before the caret is the unmatched "(", so the one after it is
    // tried and matches the ")" at column 3.
    text.SetCaret(P(0, 1), false);
    ASSERT_TRUE(text.MatchingBracket(bracket, match));
    EXPECT_EQ(bracket, P(0, 1));
    EXPECT_EQ(match, P(0, 3));

    text.SetText("t = {\n\n  a = [1],\n}");
    // From after "}" the search runs backwards over the blank line and the balanced "[1]" to the
    // "{" at (0, 4).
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
    // From (0, 8) the search finds no match before the end, wraps to the start, matches "Alpha"
    // regardless of case and selects it with the anchor at its start.
    ASSERT_TRUE(text.FindNext("alpha", false));
    EXPECT_EQ(text.Anchor(), P(0, 0));
    EXPECT_EQ(text.Caret(), P(0, 5));
    EXPECT_FALSE(text.FindNext("alpha", true));
    // A search that finds nothing leaves the previous selection in place.
    EXPECT_FALSE(text.FindNext("delta", false));
    EXPECT_EQ(text.SelStart(), P(0, 0));
    EXPECT_EQ(text.SelEnd(), P(0, 5));
    // "MMA" matches inside "gamma", again ignoring case.
    ASSERT_TRUE(text.FindNext("MMA", false));
    EXPECT_EQ(text.SelStart(), P(1, 2));
    // An occurrence across the start column of the search is not found.
    text.SetText("abcd");
    // "bc" spans columns 1 to 3, across the caret at 2: the forward part starts too late and the
    // wrapped part ends at column 2.
    text.SetCaret(P(0, 2), false);
    EXPECT_FALSE(text.FindNext("bc", true));
}

TEST(CodeText, CaretMotion)
{
    TCodeText text;
    text.SetText("0123456789ab\nxyz\n01234567890123456789");
    // The line below is three characters long, so the caret is clamped to column 3, yet the wanted
    // column 10 is kept and comes back on the longer line after it.
    text.SetCaret(P(0, 10), false);
    text.MoveVertical(1, false);
    EXPECT_EQ(text.Caret(), P(1, 3));
    text.MoveVertical(1, false);
    EXPECT_EQ(text.Caret(), P(2, 10));

    // Home alternates between the first non-blank column, 4 here, and column 0.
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
    // Word steps stop at word starts: from 0 to "x" at 6, then, with the selection growing, to
    // "foo" at 10.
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

    // SelectWord on "bar" selects it, but on the "=" at column 8 it selects nothing.
    text.SelectWord(P(0, 15));
    EXPECT_EQ(text.SelectedText(), "bar");
    text.SelectWord(P(0, 8));
    EXPECT_FALSE(text.HasSelection());
    int32_t start = 0;
    // After "foo" the word before the caret is "foo", and start is set to its first column, 10.
    text.SetCaret(P(0, 13), false);
    EXPECT_EQ(text.WordBeforeCaret(start), "foo");
    EXPECT_EQ(start, 10);
}

TEST(CodeText, MultiLineInsertAndSelectedText)
{
    TCodeText text;
    text.SetText("head tail");
    text.SetCaret(P(0, 5), false);
    // The inserted "\r\n" is read as a line break; the caret ends after the inserted text, at (2,
    // 6).
    text.InsertText("one\r\ntwo\nthree ", false);
    EXPECT_EQ(text.GetText(), "head one\ntwo\nthree tail");
    EXPECT_EQ(text.Caret(), P(2, 6));
    text.SelectRange(P(0, 5), P(2, 5));
    EXPECT_EQ(text.SelectedText(), "one\ntwo\nthree");
    text.DeleteSelection();
    EXPECT_EQ(text.GetText(), "head  tail");
    // Undo restores both the deleted lines and the selection that was deleted.
    text.Undo();
    EXPECT_EQ(text.GetText(), "head one\ntwo\nthree tail");
    EXPECT_EQ(text.SelStart(), P(0, 5));
}

TEST(CodeText, ChangeEventsAndLineChanges)
{
    TCodeText text;
    int events = 0;
    text.SetOnChange([&](TCodeText&) { ++events; });
    // SetText fires one event, MarkSaved none, and a caret move does fire one.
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
    // The undo reports the same kept lines as the edit it reverses.
    text.Undo();
    EXPECT_EQ(text.LastChange().KeptBefore, 1);
    EXPECT_EQ(text.LastChange().KeptAfter, 2);
    // The second undo has nothing to reverse and fires no event.
    text.Undo();  // nothing left: no event
    EXPECT_EQ(events, 4);
}

// An undo step keeps only the lines its edits replaced: sixty edits at scattered places of a
// long text keep a few lines each, and each undo and redo brings back its text exactly.
TEST(CodeText, UndoStepsKeepOnlyTheLinesTheyReplace)
{
    std::string script;
    // 5,000 short lines, so a step that copied the whole text would far exceed the bound of three
    // lines a step checked below.
    for (int i = 0; i < 5000; ++i) script += "local v" + std::to_string(i) + " = f(" + std::to_string(i) + ")\n";
    TCodeText text;
    text.SetText(script);
    std::mt19937 random(5);
    std::vector<std::string> versions = {text.GetText()};
    for (int step = 0; step < 60; ++step) {
        text.SetCaret({static_cast<int32_t>(random() % 5000), static_cast<int32_t>(random() % 10)}, false);
        switch (step % 4) {
        case 0: TypeText(text, "xy"); break;
        case 1: text.Backspace(); break;
        case 2: text.NewLine(); break;
        default: text.InsertText("a\nb\nc", false); break;
        }
        // The text after every step is kept so that each undo and redo can be compared with it
        // exactly.
        versions.push_back(text.GetText());
    }
    EXPECT_LE(text.HistoryLineCount(), 3u * 60);
    for (size_t i = versions.size() - 1; i > 0; --i) {
        text.Undo();
        ASSERT_EQ(text.GetText(), versions[i - 1]) << i;
    }
    EXPECT_LE(text.HistoryLineCount(), 3u * 60);
    for (size_t i = 1; i < versions.size(); ++i) {
        text.Redo();
        ASSERT_EQ(text.GetText(), versions[i]) << i;
    }
}

// The bracket matcher that passes lines over by their counts finds what a walk over every
// character finds, through edits, undo and redo.
TEST(CodeText, MatchingBracketAgreesWithACharacterWalk)
{
    // Reference matcher: from the character before the caret, then the one at it, it walks every
    // character in the bracket's direction. Each equal bracket deepens the count and each partner
    // lessens it until it reaches zero. Other bracket kinds and the "[[x]]" long string count as
    // plain characters here.
    const auto walk = [](const TCodeText& AText, TCodePos& ABracket, TCodePos& AMatch) {
        const std::u32string open = U"([{", close = U")]}";
        const TCodePos caret = AText.Caret();
        for (const int32_t col : {caret.Col - 1, caret.Col}) {
            const std::u32string& line = AText.Lines(caret.Line);
            if (col < 0 || col >= static_cast<int32_t>(line.size())) continue;
            const char32_t c = line[static_cast<size_t>(col)];
            const bool forwards = open.find(c) != std::u32string::npos;
            if (!forwards && close.find(c) == std::u32string::npos) continue;
            const char32_t partner = forwards ? close[open.find(c)] : open[close.find(c)];
            int32_t depth = 0;
            // Lines after the caret line are read from column 0 when walking forwards, and from
            // their last character when walking backwards.
            for (int32_t l = caret.Line; l >= 0 && l < AText.GetLineCount(); l += forwards ? 1 : -1) {
                const std::u32string& scanned = AText.Lines(l);
                int32_t x = l == caret.Line ? col : forwards ? 0 : static_cast<int32_t>(scanned.size()) - 1;
                for (; x >= 0 && x < static_cast<int32_t>(scanned.size()); x += forwards ? 1 : -1) {
                    if (scanned[static_cast<size_t>(x)] == c) ++depth;
                    else if (scanned[static_cast<size_t>(x)] == partner && --depth == 0) {
                        ABracket = {caret.Line, col};
                        AMatch = {l, x};
                        return true;
                    }
                }
            }
        }
        return false;
    };
    TCodeText text;
    text.SetText("f(a[1], {\n  b = (c),\n})\n[[x]]");
    std::mt19937 random(3);
    const char* pieces[] = {"(", ")", "[", "]", "{", "}", "x", "\n", "()", "{[", ")]"};
    for (int step = 0; step < 2000; ++step) {
        const int32_t line = static_cast<int32_t>(random() % static_cast<uint32_t>(text.GetLineCount()));
        text.SetCaret({line, static_cast<int32_t>(random() % 10)}, false);
        // Backspace, undo and inserts of lone, paired and crossed brackets and line breaks, some
        // grouped and some not.
        switch (random() % 5) {
        case 0: text.Backspace(); break;
        case 1: text.Undo(); break;
        default: text.InsertText(pieces[random() % 11], random() % 2 == 0); break;
        }
        TCodePos bracket, match, walkedBracket, walkedMatch;
        // Whether a match exists and both positions must agree with the walk.
        const bool found = text.MatchingBracket(bracket, match);
        ASSERT_EQ(found, walk(text, walkedBracket, walkedMatch)) << "step " << step << "\n" << text.GetText();
        if (!found) continue;
        ASSERT_EQ(bracket, walkedBracket) << "step " << step;
        ASSERT_EQ(match, walkedMatch) << "step " << step << "\n" << text.GetText();
    }
}

// Each edit reads again only the names around it: after every step of random typing, deleting,
// line breaks, comments and undo, each line's names (in the order they first appear), the count
// of lines that hold each word of the text (names behind a comment too) and the names in use are
// what reading the whole text gives. The second case types and deletes "-" around the comments
// of lines with names on both sides of them, so comment starts are made, moved and broken.
TEST(CodeText, TheNamesOfAnEditedLineAreTheNamesOfItsText)
{
    struct TCase {
        std::string Text;
        std::vector<const char*> Pieces;
        // Zero means the caret is never steered onto a dash.
        int32_t CaretNearDash;  // one step in this many puts the caret next to a "-" of the line
    };
    // Runs of name characters about as long as a name may be, and longer.
    const std::string runs = "local " + std::string(127, 'a') + " = b" + std::string(129, 'c') + ".d\n" +
                             std::string(300, 'e') + " -- " + std::string(128, 'f') + "\n" + std::string(126, 'g') + "9" +
                             std::string(4, 'h');
    // The first case mixes names, members, digits and comments; the second is dense with "-" so
    // comment starts come and go; the third holds runs of name characters near the longest name,
    // as the comment above describes.
    const std::vector<TCase> cases = {
        {"local ab = cd.ef + gh:ij(kl) -- mn op\nx1 = ab9 - -2\n  a_b = 9cd .. ab",
         {"a", "b", "9", "_", " ", ".", ":", "-", "--", "ab", "cd ", "\n", "(x)", "- -", "zz.yy"}, 0},
        {"ab = cd - ef -- gh - ij -- ab kl\nmn - op -- - qr -- st\n- uv - ab - - cd -- ef\nx1 -- x2 -- x3 -- x4",
         {"-", "-", "-", "--", " ", "ab", "gh", "a", "-x", "\n", ".", "- -"}, 2},
        {runs, {"x", "xy", "xyz", "", " ", "-", ".", "9", "a b"}, 0},
    };
    const auto names = [](const TCodeText& AText, int32_t ALine) {
        std::vector<std::string> result;
        for (const int32_t id : AText.LineNames(ALine)) result.push_back(AText.NameOf(id));
        return result;
    };
    const auto inUse = [](const TCodeText& AText) {
        std::vector<std::string> result;
        for (const int32_t id : AText.NamesInUse()) result.push_back(AText.NameOf(id));
        std::sort(result.begin(), result.end());
        return result;
    };
    // Every run of name characters of the text, wherever it stands.
    const auto words = [](const std::string& AText) {
        // Splits the text at each byte IsAsciiNameChar rejects; comments are not skipped, so names
        // behind "--" are checked as well.
        std::vector<std::string> result(1);
        for (const char c : AText) {
            if (IsAsciiNameChar(static_cast<char32_t>(c))) result.back().push_back(c);
            else if (!result.back().empty()) result.emplace_back();
        }
        return result;
    };
    // npos when the line has no comment, which compares greater than any column, so a broken
    // comment start counts as moving later.
    const auto commentAt = [](const TCodeText& AText, int32_t ALine) { return AText.GetLine(ALine).find("--"); };
    const auto dashCount = [](const std::string& ALine) {
        int count = 0;
        // Counts overlapping pairs, so "---" counts two.
        for (size_t i = 0; i + 1 < ALine.size(); ++i) count += ALine[i] == '-' && ALine[i + 1] == '-';
        return count;
    };
    for (const TCase& c : cases) {
        TCodeText text;
        text.SetText(c.Text);
        std::mt19937 random(11);
        const auto pieceCount = static_cast<uint32_t>(c.Pieces.size());
        int made = 0, broken = 0;
        for (int step = 0; step < 4000; ++step) {
            const int32_t line = static_cast<int32_t>(random() % static_cast<uint32_t>(text.GetLineCount()));
            const std::string lineText = text.GetLine(line);
            const int32_t length = static_cast<int32_t>(text.Lines(line).size());
            // One step in CaretNearDash puts the caret on the first dash from the chosen column
            // onwards, or just after it.
            int32_t col = static_cast<int32_t>(random() % static_cast<uint32_t>(length + 1));
            const size_t dash = lineText.find('-', static_cast<size_t>(col));
            if (c.CaretNearDash > 0 && random() % static_cast<uint32_t>(c.CaretNearDash) == 0 && dash != std::string::npos)
                col = static_cast<int32_t>(dash) + static_cast<int32_t>(random() % 2);
            text.SetCaret({line, col}, false);
            const size_t before = commentAt(text, line);
            switch (random() % 9) {
            case 0: text.Backspace(); break;
            case 1: text.DeleteForward(); break;
            case 2: text.Undo(); break;
            case 3: text.Redo(); break;
            case 4: text.ToggleComment(); break;
            case 5:
                // The other end of the selection is a column of the same line, chosen from its
                // length before this step.
                text.SelectRange(text.Caret(), {line, static_cast<int32_t>(random() % static_cast<uint32_t>(length + 1))});
                text.DeleteSelection();
                break;
            default: text.InsertText(c.Pieces[random() % pieceCount], random() % 2 == 0); break;
            }
            // A comment start made: one "--" more and the comment starts earlier; broken: one
            // fewer and it starts later or nowhere.
            if (line < text.GetLineCount()) {
                const size_t after = commentAt(text, line);
                const int dashes = dashCount(text.GetLine(line)) - dashCount(lineText);
                if (dashes > 0 && after < before) ++made;
                if (dashes < 0 && after > before) ++broken;
            }
            TCodeText fresh;
            fresh.SetText(text.GetText());
            ASSERT_EQ(text.GetLineCount(), fresh.GetLineCount());
            for (int32_t l = 0; l < text.GetLineCount(); ++l) {
                ASSERT_EQ(names(text, l), names(fresh, l)) << "step " << step << ", line " << l << "\n" << text.GetText();
                // LineNameBits must be the 64-bit mask with bit id % 64 set for each name id of
                // the line.
                uint64_t bits = 0;
                for (const int32_t id : text.LineNames(l)) bits |= uint64_t{1} << (static_cast<uint32_t>(id) % 64);
                ASSERT_EQ(text.LineNameBits(l), bits) << "step " << step;
            }
            for (const std::string& word : words(text.GetText()))
                ASSERT_EQ(text.NameLineCount(word), fresh.NameLineCount(word)) << "step " << step << ", " << word;
            ASSERT_EQ(inUse(text), inUse(fresh)) << "step " << step;
        }
        // The dash-heavy case must really make and break comment starts, at least 51 times each.
        if (c.CaretNearDash > 0) {
            EXPECT_GT(made, 50);
            EXPECT_GT(broken, 50);
        }
    }
}

// A run of name characters is a name up to 128 characters: an edit anywhere in or next to runs
// about that long leaves the names a fresh reading of the line finds, and a longer run is no name.
TEST(CodeText, EditsAroundTheLongestNameLeaveTheNamesOfTheText)
{
    const auto names = [](const TCodeText& AText) {
        std::vector<std::string> result;
        for (const int32_t id : AText.LineNames(0)) result.push_back(AText.NameOf(id));
        return result;
    };
    // The run lengths go from two below to two above kMaxCodeNameLength.
    for (size_t length = kMaxCodeNameLength - 2; length <= kMaxCodeNameLength + 2; ++length) {
        const std::string line = "x = " + std::string(length, 'n') + "+" + std::string(length, 'm') + " -- z";
        // Columns cover everything from the space before the first run to the first dash of the
        // comment: the first run starts at 4, "+" stands at 4 + length, and the second run ends
        // just before column 2 * length + 5.
        for (int32_t col = 3; col <= static_cast<int32_t>(2 * length + 6); ++col) {
            for (const char* piece : {"a", " ", "-", ""}) {
                TCodeText text;
                text.SetText(line);
                text.SetCaret(P(0, col), false);
                // The empty piece means Backspace in place of an insert.
                if (*piece) text.InsertText(piece, true);
                else text.Backspace();
                TCodeText fresh;
                fresh.SetText(text.GetText());
                ASSERT_EQ(names(text), names(fresh)) << length << " " << col << " '" << piece << "'";
            }
        }
        TCodeText text;
        text.SetText(line);
        // A run of at most kMaxCodeNameLength characters counts as a name on one line; a longer
        // one is no name at all.
        EXPECT_EQ(text.NameLineCount(std::string(length, 'n')), length <= kMaxCodeNameLength ? 1 : 0);
    }
}

// The name index keeps the names of the text and of its history, not every name ever typed.
// 2,000 letters typed into the middle of a word of 20,000 characters leave it no name: so long a
// run is no name. 2,000 letters typed in place of others inside names of 100 characters, each
// key a new name, leave it a bounded number of characters, however many names went by; the
// names the text holds are still counted as a fresh text counts them.
TEST(CodeText, TheNameIndexKeepsOnlyTheNamesOfTheTextAndItsHistory)
{
    TCodeText word;
    word.SetText(std::string(20000, 'w'));
    word.SetCaret(P(0, 10000), false);
    // Inserting letters keeps the run over the limit, so the line reaches 22,000 characters with
    // nothing indexed.
    for (int i = 0; i < 2000; ++i) word.InsertText(std::string(1, static_cast<char>('a' + i % 26)), true);
    EXPECT_EQ(word.Lines(0).size(), 22000u);
    EXPECT_EQ(word.IndexedNameCount(), 0u);
    EXPECT_EQ(word.IndexedNameChars(), 0u);

    // A 100-character name whose letters follow on from its first one.
    const auto name = [](char AFirst) {
        std::string result(1, AFirst);
        for (int i = 1; i < 100; ++i) result.push_back(static_cast<char>('a' + (AFirst + i) % 26));
        return result;
    };
    TCodeText text;
    text.SetText("local " + name('p') + " = 1\nlocal " + name('q') + " = " + name('p') + "\nreturn " + name('r') + "\n");
    std::mt19937 random(5);
    size_t most = 0;
    for (int step = 0; step < 2000; ++step) {
        const int32_t line = static_cast<int32_t>(random() % 3);
        // Names start at column 6 after "local " and at 7 after "return ", so each one-character
        // selection lies inside the first name of its line, never on its first letter. Each letter
        // typed over it yields a new 100-character name.
        const int32_t at = (line == 2 ? 8 : 7) + static_cast<int32_t>(random() % 98);
        text.SelectRange(P(line, at), P(line, at + 1));
        text.InsertText(std::string(1, static_cast<char>('a' + random() % 26)), true);
        most = std::max(most, text.IndexedNameChars());
    }
    TCodeText fresh;
    fresh.SetText(text.GetText());
    // After the edits the two copies of the first name differ, so the text holds four distinct
    // 100-character names; "local" is counted once, and the number "1" is no name.
    EXPECT_EQ(fresh.IndexedNameChars(), 4 * 100 + std::string("local").size() + std::string("return").size());
    // The history may keep old names, but the index stays within twice a fresh one plus a fixed
    // margin rather than growing with every key.
    EXPECT_LE(most, 2 * fresh.IndexedNameChars() + 8192) << "the index grew with the keys";
    std::vector<std::string> names;
    for (int32_t l = 0; l < text.GetLineCount(); ++l)
        for (const int32_t id : text.LineNames(l)) names.push_back(text.NameOf(id));
    for (const std::string& each : names) EXPECT_EQ(text.NameLineCount(each), fresh.NameLineCount(each)) << each;
    EXPECT_EQ(text.NamesInUse().size(), fresh.NamesInUse().size());
}

// An edit inside one line is undone by the characters it replaced: keys typed, deleted and
// pasted into a line of 50,000 characters, each its own undo step, keep a few characters in the
// history rather than a copy of the line each, and undo and redo give back every text.
TEST(CodeText, EditsInsideALineKeepOnlyTheCharactersTheyReplaced)
{
    std::string line = "local t = {";
    // The line is cut to exactly 50,000 characters, so no edit of it can be stored as cheaply as a
    // short line.
    for (int i = 0; line.size() < 50000; ++i) line += "v" + std::to_string(i % 997) + " = f(x" + std::to_string(i) + "), ";
    line.resize(50000);
    TCodeText text;
    text.SetText("local a = 1\n" + line + "\nreturn a\n");
    std::vector<std::string> versions = {text.GetText()};
    for (int i = 0; i < 40; ++i) {
        // Each edit sits three columns further along, so none of them merges with the last.
        text.SetCaret({1, 25000 + 3 * i}, false);
        switch (i % 5) {
        case 0: text.InsertText("k", false); break;
        case 1: text.Backspace(); break;
        case 2: text.DeleteForward(); break;
        case 3:
            // Ten characters near the start of the line are replaced by "pasted".
            text.SelectRange({1, 100 + i}, {1, 110 + i});
            text.InsertText("pasted", false);
            break;
        default: text.ToggleComment(); break;
        }
        versions.push_back(text.GetText());
    }
    // Forty edits make forty steps, none of which keeps a whole line; together they hold fewer
    // than 200 characters.
    EXPECT_EQ(text.UndoCount(), 40u);
    EXPECT_EQ(text.HistoryLineCount(), 0u);
    EXPECT_LT(text.HistoryCharCount(), 200u);
    for (size_t i = versions.size() - 1; i > 0; --i) {
        text.Undo();
        ASSERT_EQ(text.GetText(), versions[i - 1]) << i;
    }
    EXPECT_LT(text.HistoryCharCount(), 200u);
    for (size_t i = 1; i < versions.size(); ++i) {
        text.Redo();
        ASSERT_EQ(text.GetText(), versions[i]) << i;
    }
}

// Every undo and redo gives back the text its step began from, through random runs of grouped
// typing and deleting, pastes over selections, line commands and line breaks on short and long
// lines: the history is followed by a model that keeps whole texts.
TEST(CodeText, UndoAndRedoGiveBackEachStepsText)
{
    std::string script = "local ab = 1\n";
    // One line grows past 3,000 characters, so edits on both long and short lines are exercised.
    for (int i = 0; script.size() < 3000; ++i) script += "x" + std::to_string(i) + " = y(" + std::to_string(i) + "), ";
    script += "\n  -- note\n    cd = ef\nreturn ab\n";
    TCodeText text;
    text.SetText(script);
    // Model of the history: the whole text before each undoable step, and the texts that redo must
    // bring back.
    std::vector<std::string> undo, redo;
    std::mt19937 random(17);
    const char* pieces[] = {"a", "b ", "(", "--", "\n", "x\ny", "  ", "zz"};
    for (int step = 0; step < 280; ++step) {
        const std::string before = text.GetText();
        const size_t steps = text.UndoCount();
        const int32_t line = static_cast<int32_t>(random() % static_cast<uint32_t>(text.GetLineCount()));
        const auto column = [&](int32_t ALine) {
            return static_cast<int32_t>(random() % (text.Lines(ALine).size() + 1));
        };
        const uint32_t what = random() % 12;
        // Undo must give back the newest kept text, which then moves onto the redo list.
        if (what == 0 && !undo.empty()) {
            text.Undo();
            ASSERT_EQ(text.GetText(), undo.back()) << "step " << step;
            undo.pop_back();
            redo.push_back(before);
            continue;
        }
        if (what == 1 && !redo.empty()) {
            text.Redo();
            ASSERT_EQ(text.GetText(), redo.back()) << "step " << step;
            redo.pop_back();
            undo.push_back(before);
            continue;
        }
        switch (what) {
        // Caret moves and selections change no text but can close the open step.
        case 2: text.SetCaret({line, column(line)}, false); break;
        case 3: text.Backspace(); break;
        case 4: text.DeleteForward(); break;
        case 5: text.NewLine(); break;
        case 6: text.ToggleComment(); break;
        case 7: text.Outdent(); break;
        case 8: text.SelectRange({line, column(line)}, {line, column(line)}); break;
        case 9: {
            const int32_t other = std::min(text.GetLineCount() - 1, line + static_cast<int32_t>(random() % 3));
            text.SelectRange({line, column(line)}, {other, column(other)});
            break;
        }
        default: text.InsertText(pieces[random() % 8], what % 2 == 0); break;
        }
        // A new step keeps the text as it was; a grouped edit adds to the open one.
        ASSERT_LE(text.UndoCount(), steps + 1);
        if (text.UndoCount() > steps) undo.push_back(before);
        if (!text.CanRedo()) redo.clear();
    }
    while (!undo.empty()) {
        const std::string now = text.GetText();
        text.Undo();
        ASSERT_EQ(text.GetText(), undo.back());
        undo.pop_back();
        redo.push_back(now);
    }
    // With at most 280 steps, fewer than the 300 kept, undoing everything reaches the loaded
    // script.
    EXPECT_EQ(text.GetText(), script);
    while (!redo.empty()) {
        text.Redo();
        ASSERT_EQ(text.GetText(), redo.back());
        redo.pop_back();
    }
}

} // namespace
} // namespace qm
