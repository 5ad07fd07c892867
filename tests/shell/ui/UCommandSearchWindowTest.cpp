/*
 * Tests the command search dialog, built each time from the same five commands. Each command gives
 * a shown caption, a second text that searches also match, a shortcut, an enabled flag and an id.
 * Tests drive the form through its line edit and list, by key or mouse. They check which source
 * indices Shown() reports, the list's current row, and the id Chosen() returns (-1 when nothing
 * was chosen). Modal tests run their checks inside WithModal while exec() runs, so the dialog's
 * result can be compared once it closes.
 */
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UFormCommandSearch.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

using namespace qm;
using qm::test::Theme;
using qm::test::WithModal;

namespace {

class CommandSearchWindow : public qm::test::TItalianUiTest {};

// Item 2 is the only disabled command, and item 3's second text differs from its caption. Ids are
// not indices, so Chosen() reports 13 for index 4 and 11 for index 1.
std::vector<TCommandItem> Commands()
{
    return {
        {"File › Nuovo", "File › Nuovo", "Ctrl+N", true, 10},
        {"File › Salva", "File › Salva", "Ctrl+S", true, 11},
        {"Modifica › Annulla", "Modifica › Annulla", "Ctrl+Z", false, 12},
        {"Strumenti › Matita", "Strumenti pencil", "B", true, 100000},
        {"Livello › Nuovo livello", "Livello › Nuovo livello", "", true, 13},
    };
}

} // namespace

TEST_F(CommandSearchWindow, OpensListingEveryItemWithTheFirstSelected)
{
    TFormCommandSearch form(nullptr, Theme(), Commands());
    EXPECT_EQ(form.windowTitle(), "Cerca un comando");
    EXPECT_EQ(form.size(), QSize(560, 420));
    EXPECT_EQ(form.Edit()->geometry().left(), 12);
    EXPECT_EQ(form.Edit()->geometry().top(), 12);
    EXPECT_EQ(form.Edit()->width(), 536);
    // geometry().bottom() is inclusive, so bottom() + 1 is the first free row; the list starts 8
    // pixels after it.
    EXPECT_EQ(form.List()->geometry().top(), form.Edit()->geometry().bottom() + 1 + 8);
    // The list ends 12 pixels above the 420-pixel window bottom, the same margin as the edit's
    // left and top.
    EXPECT_EQ(form.List()->geometry().bottom() + 1, 420 - 12);
    EXPECT_EQ(form.List()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form.Edit()->placeholderText(), "Scrivi una parte del nome del comando");
    EXPECT_EQ(form.Shown(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(form.List()->currentRow(), 0);
    EXPECT_EQ(form.Chosen(), -1);
    form.show();
    EXPECT_EQ(form.List()->visualItemRect(form.List()->item(0)).height(), 24);
    // Row 2 is disabled, so its text colour must differ from enabled row 0's.
    EXPECT_NE(form.List()->item(2)->foreground().color(), form.List()->item(0)->foreground().color());
}

TEST_F(CommandSearchWindow, TypingFiltersAndEnterChoosesTheTopItem)
{
    TFormCommandSearch form(nullptr, Theme(), Commands());
    const int result = WithModal(
        [&form](QDialog&) {
            // The window manager activates the window a little after it is shown.
            EXPECT_TRUE(QTest::qWaitFor([&form] { return QApplication::focusWidget() == form.Edit(); }, 2000));
            QTest::keyClicks(form.Edit(), "nuovo");
            // The lowercase query matches "Nuovo" in items 0 and 4, and they stay in source order.
            EXPECT_EQ(form.Shown(), (std::vector<int>{0, 4}));
            QTest::keyClicks(form.Edit(), " liv");
            // The text now reads "nuovo liv", which only item 4's text contains.
            EXPECT_EQ(form.Shown(), (std::vector<int>{4}));
            QTest::keyClick(form.Edit(), Qt::Key_Return);
        },
        [&] { return form.exec(); });
    EXPECT_EQ(result, QDialog::Accepted);
    // Return accepts the top visible row, item 4, whose id is 13.
    EXPECT_EQ(form.Chosen(), 13);
}

TEST_F(CommandSearchWindow, TheHiddenSourceFindsATool)
{
    TFormCommandSearch form(nullptr, Theme(), Commands());
    form.show();
    QTest::keyClicks(form.Edit(), "pencil");
    ASSERT_EQ(form.Shown(), (std::vector<int>{3}));
    EXPECT_EQ(form.List()->item(0)->text(), "Strumenti › Matita");
}

TEST_F(CommandSearchWindow, DimmedItemsCannotBeChosenAndEscapeCancels)
{
    TFormCommandSearch form(nullptr, Theme(), Commands());
    const int result = WithModal(
        [&form](QDialog& ADialog) {
            QTest::keyClicks(form.Edit(), "annulla");
            ASSERT_EQ(form.Shown(), (std::vector<int>{2}));
            QTest::keyClick(form.Edit(), Qt::Key_Return);
            // Return on the disabled row neither accepts nor closes the dialog.
            EXPECT_TRUE(ADialog.isVisible());
            QTest::keyClick(form.Edit(), Qt::Key_Escape);
        },
        [&] { return form.exec(); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(form.Chosen(), -1);
}

TEST_F(CommandSearchWindow, ArrowsAndPagesMoveTheSelectionWithinTheList)
{
    TFormCommandSearch form(nullptr, Theme(), Commands());
    form.show();
    QTest::keyClick(form.Edit(), Qt::Key_PageDown);
    // With only five rows, PageDown from row 0 lands on the last row. Down there stays put rather
    // than wrapping.
    EXPECT_EQ(form.List()->currentRow(), 4);
    QTest::keyClick(form.Edit(), Qt::Key_Down);
    EXPECT_EQ(form.List()->currentRow(), 4);
    QTest::keyClick(form.Edit(), Qt::Key_Up);
    EXPECT_EQ(form.List()->currentRow(), 3);
    QTest::keyClick(form.Edit(), Qt::Key_PageUp);
    EXPECT_EQ(form.List()->currentRow(), 0);
    // A query of spaces lists everything in the caller's order, the first selected.
    QTest::keyClicks(form.Edit(), "   ");
    // The spaces are appended to the empty field, so the query is all blanks.
    EXPECT_EQ(form.Shown(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(form.List()->currentRow(), 0);
    // No rows: the keys do nothing and Enter chooses nothing.
    QTest::keyClicks(form.Edit(), "zzz");
    EXPECT_EQ(form.List()->count(), 0);
    QTest::keyClick(form.Edit(), Qt::Key_Down);
    QTest::keyClick(form.Edit(), Qt::Key_Return);
    EXPECT_EQ(form.Chosen(), -1);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(CommandSearchWindow, DoubleClickChoosesTheRow)
{
    TFormCommandSearch form(nullptr, Theme(), Commands());
    const int result = WithModal(
        [&form](QDialog&) {
            QWidget* viewport = form.List()->viewport();
            const QPoint row = form.List()->visualItemRect(form.List()->item(1)).center();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, row);
            // The first click selects row 1. The double click then accepts it, giving id 11.
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, row);
        },
        [&] { return form.exec(); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form.Chosen(), 11);
}
