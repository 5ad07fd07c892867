#include "shell/UShortcuts.h"

#include "model/ULocalization.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

constexpr TShortCut Ctrl = ShortcutBits::Ctrl;
constexpr TShortCut Shift = ShortcutBits::Shift;

std::string Text(TShortCut AShortcut)
{
    std::string text;
    if (AShortcut & Ctrl) text += "Ctrl+";
    if (AShortcut & Shift) text += "Shift+";
    return text + static_cast<char>(AShortcut & 0xFF);
}

class ShortcutRules : public testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }
    std::string Assign(size_t AIndex, TShortCut AShortcut)
    {
        Changed.clear();
        return AssignShortcut(Entries, AIndex, AShortcut, Text, Changed);
    }

    std::vector<TShortcutEntry> Entries = {
        {"File/Salva", "File › Salva", false, Ctrl | 'S', Ctrl | 'S'},
        {"tool:pencil", "Strumenti › Matita", true, 'B', 'B'},
        {"Modifica/Incolla", "Modifica › Incolla", false, Ctrl | 'V', Ctrl | 'V'},
        {"tool:fill", "Strumenti › Secchiello", true, 'G', 'G'}};
    std::vector<size_t> Changed;
};

} // namespace

TEST(Shortcuts, UpCaseLetterTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(UpCaseLetter('b'), 'B');
    EXPECT_EQ(UpCaseLetter('z'), 'Z');
    EXPECT_EQ(UpCaseLetter('B'), 'B');
    EXPECT_EQ(UpCaseLetter('5'), '5');
    EXPECT_EQ(UpCaseLetter('\0'), '\0');
    EXPECT_EQ(UpCaseLetter('{'), '{');
}

TEST(Shortcuts, ReservedKeysAreFreeWithAModifier)
{
    for (int key : {13, 27, 32, 33, 34, 37, 38, 39, 40, 46, int('N'), int('S'), int('X'), 107, 109}) {
        EXPECT_TRUE(IsReservedShortcut(key)) << key;
        for (TShortCut bit : {ShortcutBits::Shift, ShortcutBits::Ctrl, ShortcutBits::Alt, ShortcutBits::Command})
            EXPECT_FALSE(IsReservedShortcut(key | bit)) << key << " " << bit;
    }
    for (int key : {int('A'), int('B'), int('5'), 112, 36, 45, 108}) EXPECT_FALSE(IsReservedShortcut(key)) << key;
}

TEST(Shortcuts, CaptureIgnoresCharactersAndLoneModifiers)
{
    EXPECT_EQ(CaptureShortcut(0, Ctrl), 0);
    for (uint16_t key : {16, 17, 18, 20, 91, 92}) EXPECT_EQ(CaptureShortcut(key, Shift), 0) << key;
    EXPECT_EQ(CaptureShortcut('S', Ctrl | Shift), Ctrl | Shift | 'S');
    EXPECT_EQ(CaptureShortcut(13, 0), 13);
    EXPECT_EQ(CaptureShortcut(27, Ctrl), Ctrl | 27);
}

TEST(Shortcuts, QuotedLastCharactersLoseTheirQuotes)
{
    EXPECT_EQ(TidyShortcutText("Ctrl+'.'"), "Ctrl+.");
    EXPECT_EQ(TidyShortcutText("'.'"), ".");
    EXPECT_EQ(TidyShortcutText("Ctrl+S"), "Ctrl+S");
    EXPECT_EQ(TidyShortcutText("''"), "''");
    EXPECT_EQ(TidyShortcutText(""), "");
}

TEST_F(ShortcutRules, ToolsTakeSingleLettersOnly)
{
    for (TShortCut refused : {TShortCut(Shift | 'B'), TShortCut('5'), TShortCut(Ctrl | 'K'), TShortCut(112)}) {
        EXPECT_EQ(Assign(1, refused), "Gli strumenti si scelgono con una sola lettera, senza Ctrl, Alt o Maiusc.");
        EXPECT_EQ(Entries[1].Current, 'B');
        EXPECT_TRUE(Changed.empty());
    }
    EXPECT_EQ(Assign(1, 'K'), "B tolta da «Strumenti › Matita».") << "the letter it had is named";
    EXPECT_EQ(Entries[1].Current, 'K');
}

TEST_F(ShortcutRules, ReservedKeysAreRefusedAndModifiersFreeThem)
{
    EXPECT_EQ(Assign(0, 'S'), "S è riservato dall'editor.");
    EXPECT_EQ(Entries[0].Current, Ctrl | 'S');
    EXPECT_EQ(Assign(2, Ctrl | 'S'), "Ctrl+S tolta da «File › Salva». Ctrl+V tolta da «Modifica › Incolla».");
    EXPECT_EQ(Entries[0].Current, 0);
    EXPECT_EQ(Entries[2].Current, Ctrl | 'S');
    EXPECT_EQ(Changed, (std::vector<size_t>{0, 2}));
}

TEST_F(ShortcutRules, ActionsAndToolsShareOneSpaceOfCombinations)
{
    EXPECT_EQ(Assign(2, 'B'), "B tolta da «Strumenti › Matita». Ctrl+V tolta da «Modifica › Incolla».");
    EXPECT_EQ(Entries[1].Current, 0);
    EXPECT_EQ(Assign(3, 'B'), "B tolta da «Modifica › Incolla». G tolta da «Strumenti › Secchiello».");
    EXPECT_EQ(Entries[2].Current, 0);
    EXPECT_EQ(Entries[3].Current, 'B');
    // Its default taken back: "Predefinita" assigns the default under the same rules.
    EXPECT_EQ(Assign(1, Entries[1].Default), "B tolta da «Strumenti › Secchiello».");
    EXPECT_EQ(Entries[1].Current, 'B');
    EXPECT_EQ(Entries[3].Current, 0);
}

// Q given to Undo while the lasso has it: the message names both keys the change takes away,
// the lasso's Q and Undo's own Ctrl+Z, whichever entries held the combination.
TEST_F(ShortcutRules, EveryKeyAChangeTakesAwayIsNamed)
{
    Entries = {{"Modifica/Annulla", "Modifica › Annulla", false, Ctrl | 'Z', Ctrl | 'Z'},
               {"tool:lasso", "Strumenti › Lazo", true, 'Q', 'Q'},
               {"Vista/Prova", "Vista › Prova", false, 'Q', 0}};  // a second holder, as a stored file may have it
    EXPECT_EQ(Assign(0, 'Q'),
              "Q tolta da «Strumenti › Lazo». Q tolta da «Vista › Prova». Ctrl+Z tolta da «Modifica › Annulla».");
    EXPECT_EQ(Entries[0].Current, 'Q');
    EXPECT_EQ(Entries[1].Current, 0);
    EXPECT_EQ(Entries[2].Current, 0);
    EXPECT_EQ(Changed, (std::vector<size_t>{1, 2, 0}));
    // Its own key again takes nothing away.
    EXPECT_EQ(Assign(0, 'Q'), "");
    // A free combination replaces the entry's key and says so.
    EXPECT_EQ(Assign(0, Ctrl | 'Z'), "Q tolta da «Modifica › Annulla».");
}

TEST_F(ShortcutRules, NoneClearsAndResetRestoresEveryDefault)
{
    EXPECT_EQ(Assign(0, 0), "");
    EXPECT_EQ(Entries[0].Current, 0);
    Assign(2, 'B');
    ResetAllShortcuts(Entries);
    for (const TShortcutEntry& entry : Entries) EXPECT_EQ(entry.Current, entry.Default) << entry.Id;
}

// "Ripeti" holds Ctrl+Y and, as its second key, Ctrl+Shift+Z. Each given to another command is
// taken from it and named; a command that loses its first key keeps its second one. "Predefinita"
// gives both back, taking them from whoever held them, and the text of a row shows every key.
TEST_F(ShortcutRules, ASecondKeyIsTakenAsAFirstOneIs)
{
    constexpr TShortCut Y = Ctrl | 'Y', Z = Ctrl | Shift | 'Z';
    const auto reset = [&] {
        Entries = {{"Modifica/Ripeti", "Modifica › Ripeti", false, Y, Y, Z, Z},
                   {"Vista/Prova", "Vista › Prova", false, Ctrl | 'K', Ctrl | 'K'}};
    };
    reset();
    EXPECT_EQ(EntryShortcutsText(Entries[0], Text), "Ctrl+Y, Ctrl+Shift+Z");
    EXPECT_EQ(Assign(1, Z), "Ctrl+Shift+Z tolta da «Modifica › Ripeti». Ctrl+K tolta da «Vista › Prova».");
    EXPECT_EQ(Entries[0].Current, Y);
    EXPECT_EQ(Entries[0].Second, 0);
    EXPECT_EQ(Entries[1].Current, Z);
    EXPECT_EQ(Changed, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(EntryShortcutsText(Entries[0], Text), "Ctrl+Y");
    // Back to its defaults: the second key is taken back, and the other command keeps nothing.
    Changed.clear();
    EXPECT_EQ(RestoreDefaultShortcut(Entries, 0, Text, Changed), "Ctrl+Shift+Z tolta da «Vista › Prova».");
    EXPECT_EQ(Entries[0].Current, Y);
    EXPECT_EQ(Entries[0].Second, Z);
    EXPECT_EQ(Entries[1].Current, 0);

    reset();
    EXPECT_EQ(Assign(1, Y), "Ctrl+Y tolta da «Modifica › Ripeti». Ctrl+K tolta da «Vista › Prova».");
    EXPECT_EQ(Entries[0].Current, Z) << "the second key stays, as the command's only one";
    EXPECT_EQ(Entries[0].Second, 0);

    // A key given to the command itself is its only key; the keys it replaces are named.
    reset();
    EXPECT_EQ(Assign(0, Ctrl | 'R'), "Ctrl+Y tolta da «Modifica › Ripeti». Ctrl+Shift+Z tolta da «Modifica › Ripeti».");
    EXPECT_EQ(Entries[0].Second, 0);
    // "Nessuna" leaves it no key at all; "Tutte predefinite" gives both back.
    EXPECT_EQ(Assign(0, 0), "");
    EXPECT_EQ(EntryShortcutsText(Entries[0], Text), "");
    ResetAllShortcuts(Entries);
    EXPECT_EQ(Entries[0].Second, Z);
}
