/*
 * Drives the shortcuts dialog through its widgets. The fixture shows a form over five sample
 * entries, and tests select rows with the mouse, press combinations in the capture field and click
 * buttons by their Italian captions. They then read each entry's current key and the status line.
 * Rows and entries are two numberings tied by EntryOfRow, because the filter hides rows, so
 * helpers look entries up by id. Keys are TShortCut values, a key code joined with ShortcutBits
 * modifiers; the last test checks their text, their key sequences and the codes taken from Qt
 * keys.
 */
#include "shell/ui/UFormShortcuts.h"

#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

using namespace qm;
using qm::test::ButtonNamed;
using qm::test::Theme;
using qm::test::TypeKey;
using qm::test::WithModal;

namespace {

constexpr TShortCut Ctrl = ShortcutBits::Ctrl;
constexpr TShortCut Shift = ShortcutBits::Shift;

// Fields in order are id, label, tool flag, current key and default key. Export starts with no key
// but defaults to Ctrl+E, and the two tools sit on plain letters.
std::vector<TShortcutEntry> SampleEntries()
{
    return {{"File/Salva", "File › Salva", false, Ctrl | 'S', Ctrl | 'S'},
            {"File/Esporta", "File › Esporta…", false, 0, Ctrl | 'E'},
            {"Modifica/Incolla", "Modifica › Incolla", false, Ctrl | 'V', Ctrl | 'V'},
            {"tool:pencil", "Strumenti › Matita", true, 'B', 'B'},
            {"tool:fill", "Strumenti › Secchiello", true, 'G', 'G'}};
}

class ShortcutsDialog : public qm::test::TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        // Each test gets a fresh form, shown and exposed so that mouse clicks and key presses
        // reach its widgets.
        FForm = std::make_unique<TFormShortcuts>(nullptr, Theme(), SampleEntries());
        FForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    }
    // Walks the visible rows and maps each to its entry, so it gives -1 when no visible row holds
    // the id.
    int RowOf(const std::string& AId)
    {
        for (int row = 0; row < Form().List()->count(); ++row)
            if (Form().Entries()[TFormShortcuts::EntryOfRow(Form().List(), row)].Id == AId) return row;
        return -1;
    }
    void Select(const std::string& AId)
    {
        QListWidget* list = Form().List();
        // Clicks the centre of the row's rectangle in the viewport, as a user selects.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(RowOf(AId))).center());
    }
    // Clicks into the capture field and presses the key there.
    void Press(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = {})
    {
        // The click gives the capture field focus first, so the key lands there rather than in the
        // filter or the list.
        QTest::mouseClick(Form().KeyEdit(), Qt::LeftButton);
        QTest::keyClick(Form().KeyEdit(), AKey, AModifiers);
    }
    void Click(const char* AButton) { QTest::mouseClick(ButtonNamed(Form(), AButton), Qt::LeftButton); }
    // Indexed by entry, in the order of SampleEntries, not by row.
    TShortCut Current(size_t AIndex) const { return Form().Entries()[AIndex].Current; }
    std::string Status() const { return Form().Status()->text().toStdString(); }

    TFormShortcuts& Form() const { return *FForm; }

    std::unique_ptr<TFormShortcuts> FForm;
};

} // namespace

TEST_F(ShortcutsDialog, LayoutAndRows)
{
    EXPECT_EQ(Form().windowTitle(), "Scorciatoie da tastiera");
    EXPECT_EQ(Form().size(), QSize(560, 560));
    EXPECT_EQ(Form().Filter()->geometry(), QRect(16, 16, 528, 26));
    EXPECT_EQ(Form().Filter()->placeholderText(), "Cerca un'azione o uno strumento");
    EXPECT_EQ(Form().List()->geometry(), QRect(16, 50, 528, 330));
    EXPECT_EQ(Form().KeyEdit()->geometry(), QRect(170, 394, 374, 24));
    EXPECT_EQ(ButtonNamed(Form(), "Assegna")->geometry(), QRect(16, 432, 96, 28));
    EXPECT_EQ(ButtonNamed(Form(), "Tutte predefinite")->geometry(), QRect(336, 432, 140, 28));
    // Two lines, down to the bottom buttons: a change may name several keys it takes away.
    EXPECT_EQ(Form().Status()->geometry(), QRect(16, 470, 528, 40));
    EXPECT_EQ(ButtonNamed(Form(), "OK")->geometry(), QRect(448, 516, 96, 28));
    EXPECT_EQ(ButtonNamed(Form(), "Annulla")->geometry(), QRect(344, 516, 96, 28));
    EXPECT_FALSE(ButtonNamed(Form(), "OK")->isDefault());
    ASSERT_EQ(Form().List()->count(), 5);
    EXPECT_EQ(Form().List()->item(0)->text(), "File › Salva");
    EXPECT_EQ(TFormShortcuts::ShortcutOfRow(Form().List(), 0), "Ctrl+S");
    // Export, row 1, has no current key, so its shortcut text is empty.
    EXPECT_EQ(TFormShortcuts::ShortcutOfRow(Form().List(), 1), "");
    EXPECT_EQ(TFormShortcuts::ShortcutOfRow(Form().List(), 3), "B");
}

TEST_F(ShortcutsDialog, TheCaptureFieldRecordsCombinationsAndTypesNothing)
{
    Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form().Pending(), Ctrl | Shift | 'S');
    EXPECT_EQ(Form().KeyEdit()->text(), "Ctrl+Shift+S");
    // A lone modifier captures nothing and leaves the last combination.
    QTest::keyClick(Form().KeyEdit(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(Form().KeyEdit(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(Form().Pending(), Ctrl | Shift | 'S');
    // Enter and Esc are captured, not acted upon: the dialog stays open.
    QTest::keyClick(Form().KeyEdit(), Qt::Key_Return);
    // Return is recorded as 13, Escape as 27, F5 as 116 and keypad plus as 107: key codes, not Qt
    // key values.
    EXPECT_EQ(Form().Pending(), 13);
    QTest::keyClick(Form().KeyEdit(), Qt::Key_Escape);
    EXPECT_EQ(Form().Pending(), 27);
    EXPECT_TRUE(Form().isVisible());
    QTest::keyClick(Form().KeyEdit(), Qt::Key_F5);
    EXPECT_EQ(Form().Pending(), 116);
    EXPECT_EQ(Form().KeyEdit()->text(), "F5");
    QTest::keyClick(Form().KeyEdit(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(Form().Pending(), 107);
    // Tab moves the focus on.
    QTest::keyClick(Form().KeyEdit(), Qt::Key_Tab);
    // Tab is not captured. It moves the focus on and leaves Pending at the last code.
    EXPECT_FALSE(Form().KeyEdit()->hasFocus());
    EXPECT_EQ(Form().Pending(), 107);
}

TEST_F(ShortcutsDialog, AssignNeedsASelectionAndACombination)
{
    // Without a selection, and then without a captured combination, Assign only reports what is
    // missing.
    Click("Assegna");
    EXPECT_EQ(Status(), "Scegli prima una voce dell'elenco.");
    Select("File/Esporta");
    Click("Assegna");
    EXPECT_EQ(Status(), "Premi la combinazione nel campo \"Nuova combinazione\".");
    Press(Qt::Key_S, Qt::ControlModifier);
    Click("Assegna");
    // Ctrl+S moves from Save, entry 0 (now 0), to Export, entry 1, and the status names where it
    // was taken from.
    EXPECT_EQ(Status(), "Ctrl+S tolta da «File › Salva».");
    EXPECT_EQ(Current(1), Ctrl | 'S');
    EXPECT_EQ(Current(0), 0);
    EXPECT_EQ(TFormShortcuts::ShortcutOfRow(Form().List(), RowOf("File/Salva")), "");
    EXPECT_EQ(TFormShortcuts::ShortcutOfRow(Form().List(), RowOf("File/Esporta")), "Ctrl+S");
    // Assigning keeps the captured combination; choosing another row forgets it.
    EXPECT_EQ(Form().Pending(), Ctrl | 'S');
    // Choosing another row clears Pending, the field and the status.
    Select("File/Salva");
    EXPECT_EQ(Form().Pending(), 0);
    EXPECT_TRUE(Form().KeyEdit()->text().isEmpty());
    EXPECT_TRUE(Status().empty());
}

TEST_F(ShortcutsDialog, PlainReservedKeysAndToolRulesAreRefused)
{
    Select("File/Salva");
    Press(Qt::Key_S);
    Click("Assegna");
    // A plain S is refused for an action, and Save keeps Ctrl+S.
    EXPECT_EQ(Status(), "S è riservato dall'editor.");
    EXPECT_EQ(Current(0), Ctrl | 'S');
    Select("tool:pencil");
    // Shift+B carries a modifier and 5 is not a letter, so both are refused and the pencil keeps
    // B.
    for (auto [key, modifiers] : {std::pair{Qt::Key_B, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                  std::pair{Qt::Key_5, Qt::KeyboardModifiers()}}) {
        Press(key, modifiers);
        Click("Assegna");
        EXPECT_EQ(Status(), "Gli strumenti si scelgono con una sola lettera, senza Ctrl, Alt o Maiusc.");
        EXPECT_EQ(Current(3), 'B');
    }
}

TEST_F(ShortcutsDialog, ALetterMovesBetweenActionsAndTools)
{
    Select("Modifica/Incolla");
    Press(Qt::Key_B);
    Click("Assegna");
    // B leaves the pencil for Paste, and Paste's own Ctrl+V is reported as removed too. The two
    // sentences must fit the two-line status.
    EXPECT_EQ(Status(), "B tolta da «Strumenti › Matita». Ctrl+V tolta da «Modifica › Incolla».");
    EXPECT_LE(Form().Status()->heightForWidth(Form().Status()->width()), Form().Status()->height()) << "the whole message shows";
    EXPECT_EQ(Current(3), 0);
    EXPECT_EQ(Current(2), 'B');
    // The tool's default comes back and leaves the action without it.
    Select("tool:pencil");
    // Default gives the pencil B back and takes it from Paste, which is left with no key rather
    // than Ctrl+V.
    Click("Predefinita");
    EXPECT_EQ(Current(3), 'B');
    EXPECT_EQ(Current(2), 0);
    EXPECT_EQ(Status(), "B tolta da «Modifica › Incolla».");
    // None clears the pencil's key.
    Click("Nessuna");
    EXPECT_EQ(Current(3), 0);
}

TEST_F(ShortcutsDialog, FilterIgnoresLetterCase)
{
    Form().Filter()->setFocus();
    // Surrounding spaces are dropped and case is ignored, so "STRUM" matches the two tool labels,
    // and row 1 is entry 4.
    QTest::keyClicks(Form().Filter(), "  STRUM ");
    ASSERT_EQ(Form().List()->count(), 2);
    EXPECT_EQ(Form().List()->item(1)->text(), "Strumenti › Secchiello");
    EXPECT_EQ(TFormShortcuts::EntryOfRow(Form().List(), 1), 4);
    // Clearing the filter brings all five rows back.
    Form().Filter()->clear();
    EXPECT_EQ(Form().List()->count(), 5);
}

TEST_F(ShortcutsDialog, AllDefaultsLeaveNothingToStore)
{
    Select("Modifica/Incolla");
    Press(Qt::Key_K, Qt::AltModifier);
    Click("Assegna");
    EXPECT_EQ(Current(2), ShortcutBits::Alt | 'K');
    // Resets every entry to its default, including the Alt+K on Paste and Export's missing key.
    Click("Tutte predefinite");
    EXPECT_EQ(Status(), "Tutte le scorciatoie sono tornate alle predefinite.");
    for (const TShortcutEntry& entry : Form().Entries()) EXPECT_EQ(entry.Current, entry.Default) << entry.Id;
    EXPECT_EQ(TFormShortcuts::ShortcutOfRow(Form().List(), RowOf("File/Esporta")), "Ctrl+E");
}

TEST(ShortcutKeys, TextsAndKeySequencesRoundTrip)
{
    // Code 0 gives empty text, 37 reads as Left and 190 as '.'. A code with no key name falls back
    // to its number.
    EXPECT_EQ(ShortcutText(0), "");
    EXPECT_EQ(ShortcutText(Ctrl | 'S'), "Ctrl+S");
    EXPECT_EQ(ShortcutText(Ctrl | ShortcutBits::Alt | 37), "Ctrl+Alt+Left");
    EXPECT_EQ(ShortcutText(190), ".");
    EXPECT_EQ(ShortcutText(255), "255");  // no key bears that code
    // Each shortcut survives the trip to a key sequence and back, modifiers included.
    for (TShortCut shortcut : {TShortCut(Ctrl | 'S'), TShortCut('B'), TShortCut(Shift | 112), TShortCut(107),
                               TShortCut(Ctrl | 98), TShortCut(ShortcutBits::Alt | 13), TShortCut(Ctrl | 190)})
        EXPECT_EQ(ShortcutFromKeySequence(ShortcutToKeySequence(shortcut)), shortcut) << shortcut;
    // Keypad Enter gives the same 13 as Return, and keypad 7 gives 103. Shift+! gives '1', the key
    // pressed with Shift, and an unknown key gives 0.
    EXPECT_EQ(KeyCodeFromQt(Qt::Key_Enter, Qt::KeypadModifier), 13);
    EXPECT_EQ(KeyCodeFromQt(Qt::Key_7, Qt::KeypadModifier), 103);
    EXPECT_EQ(KeyCodeFromQt(Qt::Key_Minus, {}), 189);
    EXPECT_EQ(KeyCodeFromQt(Qt::Key_Exclam, Qt::ShiftModifier), '1');
    EXPECT_EQ(KeyCodeFromQt(Qt::Key_unknown, {}), 0);
}
