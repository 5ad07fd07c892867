/*
 * Checks the help window TFormHelp, built from entries of group, description and keys. The first
 * test measures the window, its two buttons, the scroll area and the rows it lays out. Rows()
 * lists those rows in order, with headings as plain labels and shortcut rows as widgets holding
 * labels named "Keys" and "Description". The second test checks which ways of closing give which
 * result from exec.
 */
#include "shell/ui/UFormHelp.h"

#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace qm;
using qm::test::ButtonNamed;
using qm::test::Theme;
using qm::test::TypeKey;
using qm::test::WithModal;

namespace {

class HelpWindow : public qm::test::TItalianUiTest {};

} // namespace

TEST_F(HelpWindow, LayoutOfTheWindowAndItsRows)
{
    // A single entry, given as group, description and keys; the window's first row is a heading
    // "Documenti" that is not part of this entry.
    TFormHelp form(nullptr, Theme(), {{"File", "Salva", "Ctrl+S"}});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), "Guida di Quillmere");
    EXPECT_EQ(form.size(), QSize(640, 680));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_LT(form.minimumWidth(), 640);  // resizable
    const QRect close = form.CloseButton()->geometry();
    const QPoint closeAt = form.CloseButton()->mapTo(&form, QPoint(0, 0));
    // Positions are mapped into the form, since the buttons sit inside child widgets: Close is at
    // x 640 − 20 − 96 = 524, y 680 − 16 − 28 = 636.
    EXPECT_EQ(QRect(closeAt, close.size()), QRect(640 - 20 - 96, 680 - 16 - 28, 96, 28));
    const QPoint customizeAt = form.ShortcutsButton()->mapTo(&form, QPoint(0, 0));
    EXPECT_EQ(QRect(customizeAt, form.ShortcutsButton()->size()), QRect(20, 680 - 16 - 28, 220, 28));
    // The scroll area starts at (20, 12) and is 612 wide, leaving a margin of 20 on the left and 8
    // on the right.
    EXPECT_EQ(form.Scroll()->mapTo(&form, QPoint(0, 0)), QPoint(20, 12));
    EXPECT_EQ(form.Scroll()->width(), 640 - 28);
    EXPECT_TRUE(form.CloseButton()->isDefault());

    // Rows: the first heading, 22 high; a shortcut row with its keys 190 wide in the mono family.
    auto* first = qobject_cast<QLabel*>(form.Rows().front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "Documenti");
    EXPECT_EQ(first->height(), 22);
    EXPECT_EQ(first->font().weight(), QFont::DemiBold);
    const auto found = std::find_if(form.Rows().begin(), form.Rows().end(), [](QWidget* ARow) {
        auto* keys = ARow->findChild<QLabel*>("Keys");
        return keys && keys->text() == "Ctrl+S";
    });
    ASSERT_NE(found, form.Rows().end());
    // One line: 22 high, or the height of one line of its texts where their fonts need more.
    const QLabel* description = (*found)->findChild<QLabel*>("Description");
    const QLabel* shortcut = (*found)->findChild<QLabel*>("Keys");
    // A row's height is the largest of 22, the keys label's height and the description's height at
    // its current width.
    EXPECT_EQ((*found)->height(), std::max({22, shortcut->sizeHint().height(), description->heightForWidth(description->width())}));
    auto* keys = (*found)->findChild<QLabel*>("Keys");
    EXPECT_GE(keys->width(), 190);
    EXPECT_EQ(keys->font().family().toStdString(), DefaultThemeTokens().Fonts.MonoFamily);
    EXPECT_EQ((*found)->findChild<QLabel*>("Description")->text(), "Salva");
    // One keys column for every row, wide enough for the longest keys.
    for (auto* other : form.findChildren<QLabel*>("Keys")) {
        EXPECT_EQ(other->width(), keys->width());
        EXPECT_GT(other->width(), other->fontMetrics().horizontalAdvance(other->text())) << other->text().toStdString();
    }
    // Descriptions are never cut: a long one wraps and its row grows to hold it.
    TFormHelp narrow(nullptr, Theme(), {{"File", std::string(40, 'x') + " " + std::string(60, 'y') + " fine", "Ctrl+S"}});
    narrow.resize(420, 680);
    narrow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow));
    bool wrapped = false;
    for (auto* description : narrow.findChildren<QLabel*>("Description")) {
        EXPECT_TRUE(description->wordWrap());
        EXPECT_GE(description->height(), description->heightForWidth(description->width()))
            << description->text().toStdString();
        wrapped = wrapped || description->height() > 22;
    }
    EXPECT_TRUE(wrapped);
    // The group heading stands just before it.
    auto* group = qobject_cast<QLabel*>(*(found - 1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(), "File");
}

// Escape, Return and Close all end with Accepted; only the customise button returns
// ResultCustomizeShortcuts, the code that asks for the shortcut editor.
TEST_F(HelpWindow, OnlyTheShortcutButtonOpensTheShortcutEditor)
{
    const struct { const char* name; std::function<void(TFormHelp&)> act; int result; } cases[] = {
        {"Esc", [](TFormHelp& AForm) { TypeKey(AForm, Qt::Key_Escape); }, QDialog::Accepted},
        {"Enter", [](TFormHelp& AForm) { TypeKey(AForm, Qt::Key_Return); }, QDialog::Accepted},
        {"Chiudi", [](TFormHelp& AForm) { QTest::mouseClick(AForm.CloseButton(), Qt::LeftButton); }, QDialog::Accepted},
        {"Personalizza",
         [](TFormHelp& AForm) { QTest::mouseClick(AForm.ShortcutsButton(), Qt::LeftButton); },
         TFormHelp::ResultCustomizeShortcuts}};
    for (const auto& c : cases) {
        // Each case builds a new form with no entries, since exec closes the form it ran.
        TFormHelp form(nullptr, Theme(), {});
        const int result = WithModal([&](QDialog&) { c.act(form); }, [&] { return form.exec(); });
        EXPECT_EQ(result, c.result) << c.name;
    }
}
