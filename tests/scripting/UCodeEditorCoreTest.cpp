#include <gtest/gtest.h>

#include <set>

#include <random>

#include "scripting/UCodeEditorCore.h"

namespace qm {
namespace {

class CodeEditorCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        FCore.SetMetrics(8, 19);
        FCore.SetSize(600, 400);  // 20 visible lines
        FCore.SetClipboard([this] { return FClipboard; }, [this](const std::string& AText) { FClipboard = AText; });
    }
    void Type(const std::string& AText)
    {
        for (char32_t c : CodePointsOf(AText)) FCore.KeyDown(0, c, false, false);
    }
    void Key(uint16_t AKey, bool AShift = false, bool ACtrl = false) { FCore.KeyDown(AKey, 0, AShift, ACtrl); }
    void Load(const std::string& AText, TCodePos ACaret)
    {
        FCore.Code().SetText(AText);
        FCore.Code().SetCaret(ACaret, false);
    }
    static std::string Lines(int32_t ACount)
    {
        std::string text;
        for (int32_t i = 0; i < ACount; ++i) text += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
        return text;
    }

    // Keeps what the repaints since the last reset asked for: the whole view, or the lines.
    void RecordRepaints()
    {
        FCore.SetOnRepaint([this](bool AAll, int32_t AFirst, int32_t ALast) {
            FAll = FAll || AAll;
            for (int32_t line = AFirst; line <= ALast; ++line) FRepainted.insert(line);
        });
    }

    TCodeEditorCore FCore;
    std::string FClipboard;
    bool FAll = false;
    std::set<int32_t> FRepainted;
};

TEST_F(CodeEditorCore, GutterGrowsWithTheLineCount)
{
    EXPECT_FLOAT_EQ(FCore.GutterWidth(), 3 * 8 + 20);
    FCore.Code().SetText(Lines(999));  // 1000 lines with the last, empty one
    EXPECT_FLOAT_EQ(FCore.GutterWidth(), 4 * 8 + 20);
    EXPECT_FLOAT_EQ(FCore.TextLeft(), 4 * 8 + 28);
}

TEST_F(CodeEditorCore, CompletionOpensAtTheSecondLetterOfAWord)
{
    Type("p");
    EXPECT_FALSE(FCore.CompletionVisible());
    Type("r");
    ASSERT_TRUE(FCore.CompletionVisible());
    EXPECT_EQ(FCore.CompletionItems().front().Text, "print");
    EXPECT_EQ(FCore.CompletionStart(), 0);
    Key(CodeKey::Escape);
    EXPECT_FALSE(FCore.CompletionVisible());

    struct TCase {
        std::string Before;
        std::string Typed;
    };
    for (const TCase& c : {TCase{"x = ", "1p"}, TCase{"s = \"", "pr"}, TCase{"-- ", "pr"}, TCase{"x = ", "p"}}) {
        Load(c.Before, {0, static_cast<int32_t>(c.Before.size())});
        Type(c.Typed);
        EXPECT_FALSE(FCore.CompletionVisible()) << c.Before << c.Typed;
    }
    // A dot after a receiver with members opens it; after anything else it stays closed.
    Load("", {0, 0});
    Type("quillmere.");
    ASSERT_TRUE(FCore.CompletionVisible());
    EXPECT_EQ(FCore.CompletionItems().size(), 6u);
    Type("to");
    ASSERT_TRUE(FCore.CompletionVisible());
    EXPECT_EQ(FCore.CompletionItems().front().Text, "toHex");
    Key(CodeKey::Enter);
    EXPECT_FALSE(FCore.CompletionVisible());
    EXPECT_EQ(FCore.Code().GetText(), "quillmere.toHex");
    Type(" x.");
    EXPECT_FALSE(FCore.CompletionVisible());
}

TEST_F(CodeEditorCore, PopupIndexWrapsAndFollowsTheRows)
{
    Type("string.");
    ASSERT_EQ(FCore.CompletionItems().size(), 17u);
    Key(CodeKey::Up);
    EXPECT_EQ(FCore.CompletionIndex(), 16);
    EXPECT_EQ(FCore.CompletionTop(), 9);
    Key(CodeKey::Down);
    EXPECT_EQ(FCore.CompletionIndex(), 0);
    EXPECT_EQ(FCore.CompletionTop(), 0);
    Key(CodeKey::PageUp);
    EXPECT_EQ(FCore.CompletionIndex(), 16);
    Key(CodeKey::PageDown);
    EXPECT_EQ(FCore.CompletionIndex(), 0);
    Key(CodeKey::PageDown);
    EXPECT_EQ(FCore.CompletionIndex(), 8);
    EXPECT_EQ(FCore.CompletionTop(), 1);
    Key(CodeKey::Tab);
    EXPECT_EQ(FCore.Code().GetText(), "string.match");
    // One undo step removes the accepted name.
    FCore.Undo();
    EXPECT_EQ(FCore.Code().GetText(), "string.");
}

TEST_F(CodeEditorCore, BackspaceKeepsThePopupUntilTheStartColumn)
{
    Type("x = quillmere.ver");
    ASSERT_TRUE(FCore.CompletionVisible());
    Key(CodeKey::Backspace);
    Key(CodeKey::Backspace);
    EXPECT_TRUE(FCore.CompletionVisible());
    Key(CodeKey::Backspace);
    // Back at the start column right after the dot: still open with every member.
    ASSERT_TRUE(FCore.CompletionVisible());
    EXPECT_EQ(FCore.CompletionItems().size(), 6u);
    Key(CodeKey::Backspace);
    EXPECT_FALSE(FCore.CompletionVisible());

    Load("", {0, 0});
    Type("whi");
    ASSERT_TRUE(FCore.CompletionVisible());
    Key(CodeKey::Backspace);
    Key(CodeKey::Backspace);
    EXPECT_TRUE(FCore.CompletionVisible());
    Key(CodeKey::Backspace);
    EXPECT_FALSE(FCore.CompletionVisible());
    // Any other handled key closes it; Ctrl+Space opens it.
    Type("wh");
    Key(CodeKey::Left);
    EXPECT_FALSE(FCore.CompletionVisible());
    Key(CodeKey::Space, false, true);
    EXPECT_TRUE(FCore.CompletionVisible());
}

TEST_F(CodeEditorCore, ScrollingRules)
{
    FCore.Code().SetText(Lines(100));
    FCore.Code().SetCaret({10, 0}, false);
    FCore.ScrollLines(5);
    ASSERT_EQ(FCore.TopLine(), 5);
    Key(CodeKey::Up, false, true);  // the view moves, the caret stays
    EXPECT_EQ(FCore.TopLine(), 4);
    EXPECT_EQ(FCore.Code().Caret().Line, 10);
    // On the last visible line Ctrl+Up has no lasting effect: the view follows the caret back.
    FCore.Code().SetCaret({23, 0}, false);
    Key(CodeKey::Up, false, true);
    EXPECT_EQ(FCore.TopLine(), 4);
    // The last line scrolls up to the middle of the view, not further.
    FCore.ScrollLines(1000);
    EXPECT_EQ(FCore.TopLine(), 101 + 10 - 20);
    FCore.MouseWheel(120, false);
    EXPECT_EQ(FCore.TopLine(), 88);

    // A press on the track outside the thumb centres the thumb on the pointer.
    FCore.ScrollLines(-1000);
    TCodeRect track, thumb;
    FCore.VScrollRects(track, thumb);
    FCore.MouseDown(596, 300, false);
    FCore.VScrollRects(track, thumb);
    EXPECT_NEAR((thumb.Top + thumb.Bottom) / 2, 300, 4);
    FCore.MouseUp();
}

TEST_F(CodeEditorCore, GutterClickSelectsWholeLines)
{
    Load("one\ntwo\nthree", {0, 0});
    FCore.MouseDown(5, 19 * 1 + 3, false);
    EXPECT_EQ(FCore.Code().SelStart(), (TCodePos{1, 0}));
    EXPECT_EQ(FCore.Code().SelEnd(), (TCodePos{2, 0}));
    FCore.MouseUp();
    FCore.MouseDown(5, 19 * 2 + 3, false);
    EXPECT_EQ(FCore.Code().SelEnd(), (TCodePos{2, 5}));
    FCore.MouseUp();
    // A click in the text puts the caret at the nearest column; dragging extends.
    const float left = FCore.TextLeft();
    FCore.MouseDown(left + 8 * 1.4f, 3, false);
    EXPECT_EQ(FCore.Code().Caret(), (TCodePos{0, 1}));
    FCore.MouseMove(left + 8 * 3, 19 + 3);
    FCore.MouseUp();
    EXPECT_EQ(FCore.Code().SelectedText(), "ne\ntwo");
    FCore.DoubleClick();
    EXPECT_EQ(FCore.Code().SelectedText(), "two");
}

TEST_F(CodeEditorCore, ReadOnlyAndClipboard)
{
    Load("a\tb\nsecond", {0, 0});
    FCore.SetReadOnly(true);
    EXPECT_TRUE(FCore.KeyDown(0, U'x', false, false));
    Key(CodeKey::Enter);
    Key(CodeKey::Z, false, true);
    EXPECT_EQ(FCore.Code().GetText(), "a\tb\nsecond");
    FCore.Code().SelectAll();
    Key(CodeKey::C, false, true);
    EXPECT_EQ(FClipboard, "a\tb\r\nsecond");
    Key(CodeKey::X, false, true);
    EXPECT_EQ(FCore.Code().GetText(), "a\tb\nsecond");
    FCore.SetReadOnly(false);
    FClipboard = "x\ty";
    Key(CodeKey::End, false, true);
    Key(CodeKey::Insert, true);
    EXPECT_EQ(FCore.Code().GetText(), "a\tb\nsecondx  y");
    // Ctrl with a key of no command is passed on, like control characters.
    EXPECT_FALSE(FCore.KeyDown(CodeKey::Tab, U'\t', false, true));
    EXPECT_FALSE(FCore.KeyDown(0, U'q', false, true));
}

TEST_F(CodeEditorCore, EditingKeys)
{
    Load("if x then", {0, 9});
    Key(CodeKey::Enter);
    Type("y = 1");
    EXPECT_EQ(FCore.Code().GetText(), "if x then\n  y = 1");
    Key(CodeKey::Backspace, false, true);
    EXPECT_EQ(FCore.Code().GetText(), "if x then\n  y = ");
    Key(CodeKey::Home);
    Key(CodeKey::Delete, false, true);
    EXPECT_EQ(FCore.Code().GetText(), "if x then\n  ");
    Type("z");
    Key(CodeKey::Slash, false, true);
    EXPECT_EQ(FCore.Code().GetText(), "if x then\n  -- z");
    Key(CodeKey::Tab, true);
    EXPECT_EQ(FCore.Code().GetText(), "if x then\n-- z");
    Key(CodeKey::Z, false, true);
    EXPECT_EQ(FCore.Code().GetText(), "if x then\n  -- z");
    Key(CodeKey::Z, true, true);
    EXPECT_EQ(FCore.Code().GetText(), "if x then\n-- z");
    Key(CodeKey::A, false, true);
    EXPECT_EQ(FCore.Code().SelectedText(), "if x then\n-- z");
}

TEST_F(CodeEditorCore, OnlyChangedLinesAreLexedAgain)
{
    std::string text = Lines(20000);
    FCore.Code().SetText(text);
    const std::vector<int32_t> initial = FCore.States();
    ASSERT_EQ(initial.size(), 20002u);
    const int64_t lexed = FCore.LexedLines();
    FCore.Code().SetCaret({10000, 3}, false);
    Type("x");
    FCore.States();
    EXPECT_LE(FCore.LexedLines() - lexed, 2);

    // Opening a long string re-reads the lines whose state moved, and closing it again stops
    // as soon as the old states come back; the cache always equals a full pass.
    FCore.Code().SetText(Lines(2000));
    std::mt19937 random(7);
    const char* pieces[] = {"[[", "]]", "--[==[", "]==]", "x", "\n", "'", "--"};
    for (int step = 0; step < 200; ++step) {
        const int32_t line = static_cast<int32_t>(random() % static_cast<uint32_t>(FCore.Code().GetLineCount()));
        FCore.Code().SetCaret({line, static_cast<int32_t>(random() % 6)}, false);
        if (random() % 5 == 0) FCore.KeyDown(CodeKey::Backspace, 0, false, false);
        else FCore.Code().InsertText(pieces[random() % 8], random() % 2 == 0);
        if (random() % 7 == 0) FCore.Undo();
        if (step % 20 != 0) continue;
        const std::vector<int32_t> cached = FCore.States();
        std::vector<int32_t> full(cached.size(), 0);
        std::vector<TLuaToken> tokens;
        for (int32_t i = 0; i < FCore.Code().GetLineCount(); ++i)
            full[static_cast<size_t>(i) + 1] = TokenizeLuaLine(FCore.Code().Lines(i), full[static_cast<size_t>(i)], tokens);
        ASSERT_EQ(cached, full) << "step " << step;
    }
}

TEST_F(CodeEditorCore, TypingRepaintsOnlyTheChangedLine)
{
    FCore.Code().SetText("f(a)\nlocal x = 1\nreturn x");
    FCore.States();
    RecordRepaints();
    FCore.Code().SetCaret({1, 11}, false);
    FAll = false;
    FRepainted.clear();
    Type("2");
    EXPECT_FALSE(FAll);
    EXPECT_EQ(FRepainted, (std::set<int32_t>{1}));
    // An edit that opens a long string changes the following lines: the whole view.
    Type(" [[");
    EXPECT_TRUE(FAll);
}

// Typing that takes the caret away from a bracket repaints the rows of the pair it outlined,
// also on another line, so no outline stays behind, and none of the rows between them.
TEST_F(CodeEditorCore, ASingleLineEditRepaintsTheOutlineItTakesAway)
{
    FCore.Code().SetText("f(\n  a,\n  b\n)\nreturn x");
    FCore.Code().SetCaret({0, 2}, false);
    FCore.States();
    ASSERT_TRUE(FCore.BracketPair().Found);  // as the paint outlines it
    EXPECT_EQ(FCore.BracketPair().Match, (TCodePos{3, 0}));
    RecordRepaints();
    Type("x");
    EXPECT_FALSE(FAll);
    EXPECT_FALSE(FCore.BracketPair().Found);
    EXPECT_EQ(FRepainted, (std::set<int32_t>{0, 3}));
}

// The caret line's tokens and every line's state, as the editor keeps them, against a fresh
// lexing of the whole text.
void ExpectLexedAsAWhole(TCodeEditorCore& ACore, const std::string& AStep)
{
    const std::vector<int32_t> states = ACore.States();
    std::vector<int32_t> full(states.size(), 0);
    std::vector<TLuaToken> fresh;
    for (int32_t i = 0; i < ACore.Code().GetLineCount(); ++i)
        full[static_cast<size_t>(i) + 1] = TokenizeLuaLine(ACore.Code().Lines(i), full[static_cast<size_t>(i)], fresh);
    ASSERT_EQ(states, full) << AStep;
    const int32_t line = ACore.Code().Caret().Line;
    TokenizeLuaLine(ACore.Code().Lines(line), full[static_cast<size_t>(line)], fresh);
    std::vector<TLuaToken> scratch;
    ASSERT_EQ(ACore.LineTokens(line, scratch), fresh) << AStep;
}

// A typed character, or Backspace for "\b" and Delete for "\x7f".
void Press(TCodeEditorCore& ACore, char32_t AChar)
{
    if (AChar == U'\b') ACore.KeyDown(CodeKey::Backspace, 0, false, false);
    else if (AChar == U'\x7f') ACore.KeyDown(CodeKey::Delete, 0, false, false);
    else ACore.KeyDown(0, AChar, false, false);
}

// The keys, each of which keeps the tokens whole and reads fewer than 40 characters of the line.
void ExpectEachKeyReadsAroundIt(TCodeEditorCore& ACore, const std::string& AKeys, const std::string& AStep)
{
    for (const char32_t c : CodePointsOf(AKeys)) {
        const int64_t before = ACore.LexedCaretLineChars();
        Press(ACore, c);
        ExpectLexedAsAWhole(ACore, AStep);
        EXPECT_LT(ACore.LexedCaretLineChars() - before, 40) << AStep;
    }
}

// A key in the middle of a 6,000-character table line reads the characters around it, not the
// line; a key that changes what the rest of the line is (a comment, a long string) reads on.
TEST_F(CodeEditorCore, AKeyInALongLineLexesAroundItAndTheTokensStayWhole)
{
    std::string table = "local sizes = {";
    for (int i = 0; i < 1000; ++i) table += std::to_string(10000 + i) + ", ";
    table += "}";
    Load(Lines(50) + table + "\nreturn sizes\n", {50, 15 + 500 * 7});
    ExpectLexedAsAWhole(FCore, "loaded");
    ExpectEachKeyReadsAroundIt(FCore, "12345678901234567890123456789012", "digit");
    // A "--" turns the rest of the line into a comment, a "[[" the rest of the text into a string.
    for (const char* piece : {" -", "-", "[", "[", " ", "x"}) {
        Type(piece);
        ExpectLexedAsAWhole(FCore, std::string("typed ") + piece);
    }
    for (int i = 0; i < 8; ++i) {
        Key(i % 2 == 0 ? CodeKey::Backspace : CodeKey::Delete);
        ExpectLexedAsAWhole(FCore, "deleted");
    }
    FCore.Undo();
    ExpectLexedAsAWhole(FCore, "undone");
    FCore.Redo();
    ExpectLexedAsAWhole(FCore, "redone");
}

// A key inside a word of 20,000 characters, and one at its end, reads the characters it puts in
// and around it, not the word; a key that is no name character splits the word and reads on.
// Short names that an edit turns into a keyword or a word of the lists, or out of one, take
// their kind from their new word, and a member stays plain.
TEST_F(CodeEditorCore, AKeyInALongWordReadsAroundItAndTheTokensStayWhole)
{
    std::string word;
    for (int i = 0; i < 20000; ++i) word.push_back(static_cast<char>('a' + i % 26));
    Load("local x = 1\n" + word + "\nreturn x\n", {1, 10000});
    ExpectLexedAsAWhole(FCore, "loaded");
    ExpectEachKeyReadsAroundIt(FCore, "abc_XYZ0123456789\b\x7f\b\x7f\b\x7f", "in the word");
    FCore.Code().SetCaret({1, static_cast<int32_t>(FCore.Code().Lines(1).size())}, false);
    ExpectLexedAsAWhole(FCore, "at the end");
    ExpectEachKeyReadsAroundIt(FCore, "q7\b", "at the end");
    FCore.Code().SetCaret({1, 5000}, false);
    for (const char* piece : {".", "end", " ", "(", "\"", "1"}) {
        Type(piece);
        ExpectLexedAsAWhole(FCore, std::string("typed ") + piece);
    }

    struct TCase {
        std::string Before;
        int32_t Col;
        std::string Typed;
    };
    const TCase cases[] = {
        {"x = ed + 1", 5, "n"},      {"x = ennd + 1", 6, "\b"}, {"x = a.ed", 7, "n"},
        {"x = a..ed", 8, "n"},       {"x = prnt(1)", 6, "i"},    {"x = print(1)", 9, "s"},
        {"x = self", 6, "\b"},       {"x = selff", 8, "\x7f"},   {"x = setmetatabl", 16, "e"},
        {"for i = 1, 2 do", 14, "x"}, {"v = nex", 7, "t"},        {"s = x:se", 8, "lf"},
        {"t = ab1", 7, "2"},
    };
    for (const TCase& c : cases) {
        Load(c.Before, {0, c.Col});
        ExpectLexedAsAWhole(FCore, c.Before);
        for (const char32_t k : CodePointsOf(c.Typed)) {
            Press(FCore, k);
            ExpectLexedAsAWhole(FCore, c.Before + " + " + c.Typed);
        }
    }
}

// Painting a token draws the columns of it in sight: the whole of a short one, a view's width of
// a word of 20,000 characters wherever the view is scrolled, nothing of one out of sight.
TEST_F(CodeEditorCore, APaintedTokenIsTheColumnsInSight)
{
    Load(std::string(20000, 'w') + "\n", {0, 0});
    const float right = FCore.Width() - TCodeEditorCore::kScrollBarSize;
    const int32_t columns = static_cast<int32_t>((right - FCore.GutterWidth()) / FCore.CharWidth());
    for (const int32_t caret : {0, 37, 10000, 19990, 20000}) {
        FCore.Code().SetCaret({0, caret}, false);
        FCore.ScrollToCaret();
        for (const TLuaToken token : {TLuaToken{1, 20000}, TLuaToken{caret + 1, 3}, TLuaToken{std::max(1, caret - 3), 3},
                                      TLuaToken{std::max(1, caret - 200), 40}, TLuaToken{caret + 200, 40}}) {
            const std::string what = "caret " + std::to_string(caret) + ", token at " + std::to_string(token.Start);
            const TLuaToken part = FCore.ShownPart(token);
            EXPECT_EQ(part.Kind, token.Kind);
            EXPECT_LE(part.Len, columns + 4) << what;
            if (part.Len > 0) {
                EXPECT_GE(part.Start, token.Start) << what;
                EXPECT_LE(part.Start + part.Len, token.Start + token.Len) << what;
            }
            for (int32_t c = token.Start; c < token.Start + token.Len; ++c) {
                const float x = FCore.PosToPoint({0, c - 1}).X;
                const bool inSight = x + FCore.CharWidth() > FCore.GutterWidth() && x < right;
                EXPECT_TRUE(!inSight || (c >= part.Start && c < part.Start + part.Len)) << what << ", column " << c;
            }
        }
    }
}

// Random edits in lines of every kind of token, a line that starts inside a long string among
// them: after each, the kept tokens equal a fresh lexing. Each round starts again from the same
// lines, with a few edits near one place of one line.
TEST_F(CodeEditorCore, EditsInsideALineKeepItsTokensWhole)
{
    const std::string lines = "local t = {a.b, c:d(1e-3, 0x1p+4), \"s\\\"q\", 'x', ..., -1} -- note\n"
                              "x = [==[ open\n"
                              "still ]==] .. y[i] --[[ c ]] + #z ~= 2 and self.end or a..end\n"
                              "if f(a, b) then print(doc) end -- [[ not long";
    std::mt19937 random(11);
    const char* pieces[] = {"-", "[", "]", "=", ".", ":", "e", "1", "'", "\"", "\\", " ", "a", "x1", "--", "[[", "]]",
                            "[==[", "]==]", "0x", "p", "end", "self"};
    for (int round = 0; round < 600; ++round) {
        const auto line = static_cast<int32_t>(random() % 4);
        FCore.Code().SetText(lines);
        FCore.Code().SetCaret(
            {line, static_cast<int32_t>(random() % (FCore.Code().Lines(line).size() + 1))}, false);
        ExpectLexedAsAWhole(FCore, "round " + std::to_string(round));
        for (int step = 0; step < 6; ++step) {
            const uint32_t what = random() % 10;
            std::string done;
            if (what < 5) {
                done = pieces[random() % std::size(pieces)];
                Type(done);
            } else if (what == 5) {
                done = std::string("paste ") + pieces[random() % std::size(pieces)];
                FCore.Code().InsertText(done.substr(6), false);
            } else if (what == 6) {
                done = "backspace";
                Key(CodeKey::Backspace);
            } else if (what == 7) {
                done = "delete";
                Key(CodeKey::Delete);
            } else if (what == 8) {
                done = "undo";
                FCore.Undo();
            } else {
                done = "redo";
                FCore.Redo();
            }
            ExpectLexedAsAWhole(FCore, "round " + std::to_string(round) + " step " + std::to_string(step) + ": " + done);
        }
    }
}

} // namespace
} // namespace qm
