/*
 * Tests Lua completion. Complete splits a text at "|", works out the caret's line and column, and
 * runs the query twice: once over plain line views and once through the text's name index. The two
 * answers must agree before a test looks at the items, the start or the group. Further tests check
 * which receivers map to which catalogue groups, where descriptor fields are offered, and that the
 * name index matches a full reading of the lines under random edits, undo and redo, and after it
 * lets names go.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "scripting/UCodeText.h"
#include "scripting/ULuaCompletion.h"

namespace qm {
namespace {

// Start is the column where the completed word begins; it is -1 until a query sets it. Group is
// the catalogue key chosen for the receiver, and it is empty for globals.
struct TQuery {
    std::vector<TLuaCompletion> Items;
    int32_t Start = -1;
    std::string Group;
};

// The caret stands at "|" in AText.
TQuery Complete(const std::string& AText)
{
    // AText must hold a "|". The caret is placed on the last line of the text before the marker,
    // at that line's stored length.
    const size_t caret = AText.find('|');
    std::string plain = AText;
    plain.erase(caret, 1);
    TCodeText text;
    text.SetText(AText.substr(0, caret));
    const TCodePos at = {text.GetLineCount() - 1, static_cast<int32_t>(text.Lines(text.GetLineCount() - 1).size())};
    // The query then runs on the whole text without the marker, so words after the caret are seen
    // as well.
    text.SetText(plain);
    TQuery query;
    query.Items = LuaCompletions(text.LineViews(), at.Line, at.Col, query.Start, query.Group);
    // The editor's query through the text's name index says the same.
    TQuery indexed;
    indexed.Items = LuaCompletions(text, at.Line, at.Col, indexed.Start, indexed.Group);
    EXPECT_EQ(indexed.Start, query.Start) << AText;
    EXPECT_EQ(indexed.Group, query.Group) << AText;
    EXPECT_EQ(indexed.Items.size(), query.Items.size()) << AText;
    // Items are compared only up to the shorter list, so a size mismatch, already reported above,
    // does not read past the end.
    for (size_t i = 0; i < std::min(indexed.Items.size(), query.Items.size()); ++i) {
        EXPECT_EQ(indexed.Items[i].Text, query.Items[i].Text) << AText;
        EXPECT_EQ(indexed.Items[i].Kind, query.Items[i].Kind) << AText;
    }
    return query;
}

std::vector<std::string> Texts(const TQuery& AQuery)
{
    std::vector<std::string> result;
    for (const auto& item : AQuery.Items) result.push_back(item.Text);
    return result;
}

using Strings = std::vector<std::string>;

TEST(LuaCompletion, GlobalsAndTextWords)
{
    TQuery q = Complete("local primo = 1\npri|");
    EXPECT_EQ(Texts(q), (Strings{"print", "primo"}));
    // Start 0 means the word being completed begins at column 0 of its line.
    EXPECT_EQ(q.Start, 0);
    EXPECT_EQ(q.Items[0].Signature, "(…)");
    EXPECT_EQ(q.Items[0].Help, "Scrive una riga nell'uscita.");
    EXPECT_EQ(q.Items[1].Kind, TLuaItemKind::Local);
    EXPECT_EQ(Texts(Complete("print|")), (Strings{"print"}));
    // A builtin typed in full is still offered, as "print" shows above, but a keyword typed in
    // full is not.
    EXPECT_EQ(Texts(Complete("while|")), Strings{});

    // The completed word itself is not offered; elsewhere in the text it is.
    EXPECT_EQ(Texts(Complete("zeta|")), Strings{});
    EXPECT_EQ(Texts(Complete("zetaz = 1\nzeta|")), (Strings{"zetaz"}));
    // One-letter words, words after a dot or colon, and words after "--" are never text words.
    EXPECT_EQ(Texts(Complete("a.zzb x:zzc zzd -- zze\nzz|")), (Strings{"zzd"}));
    // Words inside strings are collected.
    EXPECT_EQ(Texts(Complete("s = \"zzq\"\nzz|")), (Strings{"zzq"}));
}

TEST(LuaCompletion, MembersFollowTheReceiver)
{
    TQuery q = Complete("x = quillmere.|");
    EXPECT_EQ(Texts(q), (Strings{"version", "language", "image", "toHex", "fromHex", "json"}));
    EXPECT_EQ(q.Group, "quillmere.");
    // 14 is the column just past the dot: 4 for "x = " plus 10 for "quillmere.".
    EXPECT_EQ(q.Start, 14);
    EXPECT_EQ(Texts(Complete("quillmere.json.|")), (Strings{"encode", "decode", "object", "array", "null"}));
    EXPECT_EQ(Complete("doc:|").Items.size(), 23u);
    EXPECT_EQ(Complete("doc.|").Items.size(), 19u);
    EXPECT_EQ(Complete("self.doc:|").Group, "doc:");
    // Output objects offer no fields after ".", while after ":" their group gives 6 methods.
    EXPECT_TRUE(Complete("out.|").Items.empty());
    EXPECT_EQ(Complete("out:|").Items.size(), 6u);
    EXPECT_EQ(Texts(Complete("string.f|")), (Strings{"find", "format"}));
    // After ":" the string library's functions are not offered for the receiver string.
    EXPECT_EQ(Texts(Complete("string:f|")), (Strings{"flipped"}));
    EXPECT_EQ(Complete("myImage.|").Group, "img.");
    EXPECT_TRUE(Complete("x.|").Items.empty());
    // A number before the dot is no receiver, and a number being typed is not completed.
    EXPECT_TRUE(Complete("12.|").Items.empty());
    EXPECT_TRUE(Complete("x = 12|").Items.empty());
    // After ".." the word is completed as a global.
    TQuery concat = Complete("bx = 1\na..b|");
    EXPECT_EQ(concat.Group, "");
    // "break" is a keyword and "bx" a word of the text, both matching the "b" after the
    // concatenation.
    EXPECT_EQ(Texts(concat), (Strings{"break", "bx"}));
}

TEST(LuaCompletion, DescriptorFieldsOnlyDirectlyInsideTheDescriptor)
{
    const std::string head = "return {\n";
    // Directly under "return {", field names are offered with signatures of the form " = …". After
    // "x =", or inside a nested table, nothing is offered.
    EXPECT_EQ(Texts(Complete(head + "  na|")).front(), "name");
    EXPECT_EQ(Complete(head + "  na|").Items.front().Signature, " = \"…\"");
    EXPECT_TRUE(Texts(Complete(head + "  x = na|")).empty());
    EXPECT_TRUE(Texts(Complete(head + "  params = {\n    na|")).empty());
    // The arguments are the lines, a line and a column. "RETURN {" counts, so the keyword is
    // matched without regard to case, but a leading space makes the match fail.
    EXPECT_TRUE(InDescriptorTable({U"RETURN {", U"  "}, 1, 2));
    EXPECT_FALSE(InDescriptorTable({U" return {", U"  "}, 1, 2));
}

TEST(LuaCompletion, GroupKeysAndTriggers)
{
    struct TCase {
        const char* Receiver;
        char Separator;
        const char* Key;
    };
    const TCase cases[] = {{"quillmere", '.', "quillmere."}, {"json", '.', "quillmere.json."},
                           {"math", '.', "math."},           {"document", '.', "doc."},
                           {"self.input", ':', "input:"},   {"output", ':', "out:"},
                           {"output", '.', ""},              {"frame", ':', "img:"},
                           {"bigIMAGE", '.', "img."},        {"x", '.', ""},
                           {"a.", ':', ""},                  {"t.9", ':', ""}};
    // A receiver that ends in a dot, or has a digit after its dot, gives no group. Names
    // containing "image" in any case map to the img groups.
    for (const TCase& c : cases) EXPECT_EQ(GroupKeyFor(c.Receiver, c.Separator), c.Key) << c.Receiver << c.Separator;
    // ReceiverBefore reads the dotted name that ends at the given column and stops at a space or
    // an opening parenthesis.
    EXPECT_EQ(ReceiverBefore(U"x = quillmere.json", 18), "quillmere.json");
    EXPECT_EQ(ReceiverBefore(U"(doc", 4), "doc");
    EXPECT_TRUE(IsCompletionTrigger(U"doc:"));
    EXPECT_TRUE(IsCompletionTrigger(U"  quillmere."));
    EXPECT_FALSE(IsCompletionTrigger(U"x."));
    // Only a separator after a receiver that has a group triggers completion. The concatenation
    // "..", a lone dot, "x." and "out." do not.
    EXPECT_FALSE(IsCompletionTrigger(U"doc.."));
    EXPECT_FALSE(IsCompletionTrigger(U"."));
    EXPECT_FALSE(IsCompletionTrigger(U"out."));
}

TEST(LuaCompletion, OutOfRangeQueriesOfferNothing)
{
    int32_t start = 0;
    std::string group;
    EXPECT_TRUE(LuaCompletions({U"pri"}, 3, 1, start, group).empty());
    EXPECT_EQ(LuaCompletions({U"pri"}, 0, 99, start, group).front().Text, "print");
    EXPECT_EQ(start, 0);
}

// The name index follows every edit, undo and redo: at any caret it offers what reading all
// lines offers, in the same order.
TEST(LuaCompletion, TheNameIndexFollowsEditsUndoAndRedo)
{
    TCodeText text;
    text.SetText("local alpha, alpine = 1, 2\nfor i = 1, 3 do\n  alpha = alpine + i -- alps\nend\n");
    // Seed 11 makes the 600 steps the same on every run. The pieces include a capitalized word, a
    // comment opener, a dotted word, a non-ASCII letter, spaces and newlines.
    std::mt19937 random(11);
    const char* pieces[] = {"al", "p", "x", "\n", "Alpha ", "-- ", ".al", "aleph", "_a1", "é", " "};
    for (int step = 0; step < 600; ++step) {
        const int32_t line = static_cast<int32_t>(random() % static_cast<uint32_t>(text.GetLineCount()));
        // The column ranges from 0 to 11 and may lie past the line's end. The flag is true in
        // about one move in six.
        text.SetCaret({line, static_cast<int32_t>(random() % 12)}, (random() % 6) == 0);
        switch (random() % 6) {
        case 0: text.Backspace(); break;
        case 1: text.Undo(); break;
        case 2: text.Redo(); break;
        default: text.InsertText(pieces[random() % 11], random() % 2 == 0); break;
        }
        const TCodePos caret = text.Caret();
        // Each step queries both at the caret and at a random column from 0 to 7 of the caret's
        // line.
        for (const int32_t column : {caret.Col, static_cast<int32_t>(random() % 8)}) {
            int32_t start = 0, indexedStart = 0;
            std::string group, indexedGroup;
            const auto all = LuaCompletions(text.LineViews(), caret.Line, column, start, group);
            const auto indexed = LuaCompletions(text, caret.Line, column, indexedStart, indexedGroup);
            ASSERT_EQ(indexed.size(), all.size()) << "step " << step << "\n" << text.GetText();
            for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(indexed[i].Text, all[i].Text) << "step " << step;
            ASSERT_EQ(indexedStart, start);
        }
    }
}

// The index lets go of names that went from the text while keeping those its history holds: a
// line deleted, then many names typed and gone by in another, and the line brought back by undo
// offers its names again; names typed after the index let others go are offered as well, and
// every query says what a reading of the lines says.
TEST(LuaCompletion, NamesTheIndexLetGoOfDoNotTakeThoseOfTheHistory)
{
    const auto offered = [](const TCodeText& AText, int32_t ALine, int32_t AColumn) {
        int32_t start = 0, indexedStart = 0;
        std::string group, indexedGroup;
        const auto all = LuaCompletions(AText.LineViews(), ALine, AColumn, start, group);
        const auto indexed = LuaCompletions(AText, ALine, AColumn, indexedStart, indexedGroup);
        std::vector<std::string> texts, indexedTexts;
        for (const auto& item : all) texts.push_back(item.Text);
        for (const auto& item : indexed) indexedTexts.push_back(item.Text);
        EXPECT_EQ(indexedTexts, texts);
        return std::set<std::string>(texts.begin(), texts.end());
    };
    TCodeText text;
    text.SetText("local kept_aa, kept_ab = 1, 2\nlocal " + std::string(100, 'z') + " = 1\nke\n");
    text.SelectRange({0, 0}, {1, 0});
    text.DeleteSelection();
    std::mt19937 random(3);
    for (int step = 0; step < 250; ++step) {
        // Each step replaces one of columns 6 to 105, the span of the 'z' name after "local ",
        // with a random letter. Each step therefore makes a new name and drops the old one.
        const auto at = static_cast<int32_t>(6 + random() % 100);
        text.SelectRange({0, at}, {0, at + 1});
        text.InsertText(std::string(1, static_cast<char>('a' + random() % 26)), true);
    }
    // After the 250 names have gone by, the index holds at most 8192 characters of names.
    EXPECT_LE(text.IndexedNameChars(), 8192u) << "the index let the names typed go";
    // Before the undo, the "ke" line offers no kept_aa, because the line that held it is gone.
    EXPECT_FALSE(offered(text, 1, 2).contains("kept_aa"));
    while (text.GetText().find("kept_aa") == std::string::npos && text.CanUndo()) text.Undo();
    // Four lines means the three lines of text plus the empty one after the last newline.
    ASSERT_EQ(text.GetLineCount(), 4);
    EXPECT_EQ(text.NameLineCount("kept_aa"), 1);
    EXPECT_TRUE(offered(text, 2, 2).contains("kept_aa"));
    EXPECT_TRUE(offered(text, 2, 2).contains("kept_ab"));
    text.SetCaret({2, 2}, false);
    for (const char c : std::string("_new")) text.InsertText(std::string(1, c), true);
    text.InsertText("\nke", false);
    const std::set<std::string> after = offered(text, 3, 2);
    for (const char* name : {"ke_new", "kept_aa", "kept_ab"}) EXPECT_TRUE(after.contains(name)) << name;
}

} // namespace
} // namespace qm
