#include "shell/ui/UDialogBuilder.h"

#include "shell/UThemeCatalog.h"
#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace qm;
using qm::test::ButtonNamed;
using qm::test::Theme;
using qm::test::TypeKey;
using qm::test::WithModal;

namespace {

class DialogBuilder : public qm::test::TItalianUiTest {};

} // namespace

TEST_F(DialogBuilder, OneSpinRowPlacesCaptionControlAndButtons)
{
    QDialog form;
    QLabel* caption = nullptr;
    QSpinBox* spin = nullptr;
    {
        TDialogBuilder builder(&form, Theme(), "Prova", 320, 110);
        spin = builder.AddSpin("Larghezza", 1, 50, 70);
        caption = form.findChild<QLabel*>();
        builder.Finish("OK");
    }
    EXPECT_EQ(form.windowTitle(), "Prova");
    EXPECT_EQ(caption->geometry(), QRect(16, 16, 110, 24));
    EXPECT_EQ(caption->text(), "Larghezza");
    EXPECT_EQ(spin->geometry(), QRect(126, 16, 110, 24));
    EXPECT_EQ(spin->value(), 50);  // the control's own range applies
    EXPECT_EQ(form.size(), QSize(320, 100));
    EXPECT_EQ(ButtonNamed(form, "Annulla")->geometry(), QRect(104, 56, 96, 28));
    QPushButton* ok = ButtonNamed(form, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), QRect(208, 56, 96, 28));
    EXPECT_TRUE(ok->isDefault());
    // The caption is muted, in the theme's TextMuted.
    EXPECT_NE(caption->styleSheet().indexOf("color"), -1);
    // Fixed size: not resizable.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(DialogBuilder, NoRowsGivesOnlyTheButtonArea)
{
    QDialog form;
    TDialogBuilder(&form, nullptr, "Vuoto", 400, 100).Finish("OK");
    EXPECT_EQ(form.height(), 68);
    for (auto* button : form.findChildren<QPushButton*>()) EXPECT_EQ(button->y(), 24);
}

TEST_F(DialogBuilder, RowsAdvanceByTheirPitchAndSpanTheirColumns)
{
    QDialog form;
    TDialogBuilder builder(&form, Theme(), "Righe", 400, 120);
    QRadioButton* a = builder.AddRadio("Uno", "g", true);
    QRadioButton* b = builder.AddRadio("Due", "g", false);
    QCheckBox* check = builder.AddCheck("Tre", true);
    QComboBox* combo = builder.AddCombo("Quattro", {"a", "b", "c"}, 2);
    builder.Gap(10);
    QLineEdit* edit = builder.AddEdit("Cinque", "testo");
    QLabel* plain = builder.AddLabel("Sei", false);
    builder.Finish("Applica");
    EXPECT_EQ(a->geometry(), QRect(16, 16, 368, 24));
    EXPECT_EQ(b->geometry(), QRect(16, 44, 368, 24));
    EXPECT_EQ(check->geometry(), QRect(136, 72, 248, 24));
    EXPECT_EQ(combo->geometry(), QRect(136, 104, 248, 24));
    EXPECT_EQ(edit->geometry(), QRect(136, 146, 248, 24));
    EXPECT_EQ(plain->geometry(), QRect(16, 178, 120, 24));
    EXPECT_TRUE(plain->styleSheet().isEmpty());
    EXPECT_EQ(form.height(), 178 + 52);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(edit->text(), "testo");
    EXPECT_TRUE(check->isChecked());
    EXPECT_NE(ButtonNamed(form, "Applica"), nullptr);
}

TEST_F(DialogBuilder, RadioGroupsExcludeOnlyWithinTheirName)
{
    QDialog form;
    TDialogBuilder builder(&form, Theme(), "Gruppi", 300, 100);
    QRadioButton* a1 = builder.AddRadio("A1", "a", true);
    QRadioButton* a2 = builder.AddRadio("A2", "a", false);
    QRadioButton* b1 = builder.AddRadio("B1", "b", true);
    builder.Finish("OK");
    form.show();
    QTest::mouseClick(a2, Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_TRUE(a2->isChecked());
    EXPECT_FALSE(a1->isChecked());
    EXPECT_TRUE(b1->isChecked());
}

TEST_F(DialogBuilder, EnterAcceptsAndEscapeCancels)
{
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, int(QDialog::Accepted)},
                                        std::pair{Qt::Key_Enter, int(QDialog::Accepted)},
                                        std::pair{Qt::Key_Escape, int(QDialog::Rejected)}}) {
        QDialog form;
        TDialogBuilder builder(&form, Theme(), "Tasti", 320, 110);
        builder.AddEdit("Nome", "x");
        builder.Finish("OK");
        const int result = WithModal([key](QDialog& ADialog) { TypeKey(ADialog, key); }, [&] { return form.exec(); });
        EXPECT_EQ(result, expected) << key;
    }
}

TEST_F(DialogBuilder, ButtonsCloseWithTheirResults)
{
    for (const char* text : {"OK", "Annulla"}) {
        QDialog form;
        TDialogBuilder builder(&form, Theme(), "Bottoni", 320, 110);
        builder.Finish("OK");
        const int result = WithModal(
            [text](QDialog& ADialog) { QTest::mouseClick(ButtonNamed(ADialog, text), Qt::LeftButton); },
            [&] { return form.exec(); });
        EXPECT_EQ(result, QString(text) == "OK" ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_F(DialogBuilder, ACaptionTooLongForItsColumnWidensIt)
{
    QDialog form;
    TDialogBuilder builder(&form, Theme(), "Larga", 400, 110);
    QSpinBox* spin = builder.AddSpin("Posizione (bordo tra i pixel)", 0, 10, 1);
    QComboBox* combo = builder.AddCombo("Uno", {"a"}, 0);
    QCheckBox* check = builder.AddCheck("Due", false);
    auto labels = form.findChildren<QLabel*>();
    builder.Finish("OK");
    QLabel* caption = labels[0];
    const int needed = caption->fontMetrics().horizontalAdvance(caption->text());
    ASSERT_GT(needed, 110) << "the caption must not fit the column for this test";
    const int extra = caption->width() - 110;
    EXPECT_GE(caption->width(), needed);
    EXPECT_LE(extra, needed - 110 + 8);
    EXPECT_EQ(labels[1]->width(), caption->width());  // one column for every caption
    EXPECT_EQ(spin->geometry(), QRect(126 + extra, 16, 110, 24));
    EXPECT_EQ(combo->x(), 126 + extra);
    EXPECT_EQ(combo->geometry().right() + 1, 400 - 16);
    EXPECT_EQ(check->x(), combo->x());
    EXPECT_EQ(form.width(), 400);
}

TEST_F(DialogBuilder, ANarrowDialogGrowsRatherThanClipACaption)
{
    QDialog form;
    TDialogBuilder builder(&form, Theme(), "Stretta", 240, 60);
    QSpinBox* spin = builder.AddSpin("Una didascalia lunga assai", 0, 10, 1);
    builder.Finish("OK");
    QLabel* caption = form.findChild<QLabel*>();
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
    EXPECT_EQ(spin->x(), 16 + caption->width());
    EXPECT_EQ(spin->geometry().right() + 1, form.width() - 16);
    EXPECT_EQ(ButtonNamed(form, "OK")->geometry().right() + 1, form.width() - 16);
}

// The French scale dialog's OK ("Mettre à l'échelle") on a 96-pixel button read "ttre à l'éche".
// A caption longer than its button widens it to the left, and Cancel keeps its gap; captions that
// fit keep the 96 pixels (the first test).
TEST_F(DialogBuilder, AnOkCaptionLongerThanItsButtonWidensItToTheLeft)
{
    QDialog form;
    {
        TDialogBuilder builder(&form, Theme(), "Mettre à l'échelle", 320, 110);
        builder.AddSpin("Scala", 1, 16, 1);
        builder.Finish("Mettre à l'échelle");
    }
    QPushButton* ok = ButtonNamed(form, "Mettre à l'échelle");
    QPushButton* cancel = ButtonNamed(form, "Annulla");
    ASSERT_NE(ok, nullptr);
    ASSERT_GT(ok->sizeHint().width(), 96) << "the caption must not fit 96 pixels for this test";
    EXPECT_EQ(ok->width(), ok->sizeHint().width());
    EXPECT_EQ(ok->geometry().right() + 1, 320 - 16);
    EXPECT_EQ(cancel->width(), 96);
    EXPECT_EQ(cancel->geometry().right() + 1 + 8, ok->x());
}

// A row of two groups, as the effect combinations' window has: "Nuovo…" at the left edge and
// "Applica" beside a closing button whose caption outgrows it. The button's own group moves left
// with it; the group at the left edge stays.
TEST_F(DialogBuilder, AWideningButtonMovesItsOwnGroupAndLeavesTheOthers)
{
    QDialog form;
    form.resize(560, 120);
    auto* add = new QPushButton("Nuovo…", &form);
    add->setGeometry(16, 80, 96, 26);
    auto* apply = new QPushButton("Applica", &form);
    apply->setGeometry(560 - 16 - 96 - 8 - 96, 80, 96, 26);
    QPushButton* close = AddDialogButton(&form, "Chiudi la finestra delle combinazioni", QRect(560 - 16 - 96, 80, 96, 26), false);
    const int grow = close->width() - 96;
    ASSERT_GT(grow, 0) << "the caption must not fit 96 pixels for this test";
    EXPECT_EQ(close->geometry().right() + 1, 560 - 16);
    EXPECT_EQ(apply->x(), 560 - 16 - 96 - 8 - 96 - grow);
    EXPECT_EQ(add->x(), 16);
}

// The German add-characters note lost the end of its sentence on one 24-pixel row: a note wraps
// across the client width in as many lines as it needs, and the rows after it move down by as
// much; a short note stays one row.
TEST_F(DialogBuilder, ANoteWrapsInTheLinesItsTextNeeds)
{
    struct TCase {
        const char* Text;
        bool Wraps;
    };
    for (const TCase& c : {TCase{"Vorhandene Zeichen werden übersprungen; neue Zellen kommen ans Ende. Vorhandene "
                                 "Zeichen werden übersprungen; neue Zellen kommen ans Ende.",
                                 true},
                           TCase{"Kurz.", false}}) {
        SCOPED_TRACE(c.Text);
        QDialog form;
        TDialogBuilder builder(&form, Theme(), "Note", 460, 110);
        QLabel* note = builder.AddNote(c.Text);
        EXPECT_EQ(note->geometry().topLeft(), QPoint(16, 16));
        EXPECT_EQ(note->width(), 460 - 32);
        EXPECT_TRUE(note->wordWrap());
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        EXPECT_EQ(note->height() > 24, c.Wraps);
        EXPECT_EQ(builder.Y(), 16 + note->height() - 24);
    }
}

// The German effect dialogs' seed button read "Ieuer Startwe" at 110 pixels: beside its spin box
// it takes the width its text needs and the spin box gives up what would pass the column's end;
// a caption that fits leaves both at 110.
TEST_F(DialogBuilder, AButtonBesideASpinTakesTheRoomItsTextNeeds)
{
    for (const char* text : {"Neuer Startwert für alle Frames", "Seme"}) {
        SCOPED_TRACE(text);
        QDialog form;
        form.resize(460, 100);
        auto* spin = new QSpinBox(&form);
        spin->setGeometry(206, 16, 110, 24);
        auto* button = new QPushButton(text, &form);
        PlaceBesideSpin(spin, button, 110, 434);
        const int needed = std::max(110, button->sizeHint().width());
        EXPECT_EQ(button->width(), needed);
        EXPECT_EQ(button->x(), spin->geometry().right() + 1 + 8);
        EXPECT_EQ(spin->x(), 206);
        EXPECT_EQ(spin->width(), std::min(110, 434 - 206 - 8 - needed));
        EXPECT_EQ(button->geometry().top(), 16);
    }
}

// A dialog whose rows scroll: a check box as wide as the dialog allows would lose its end under
// the scroll bar; the dialog grows by what it lacks, the OK button following; a short caption
// leaves the width alone.
TEST_F(DialogBuilder, AScrolledColumnGrowsRatherThanCutACheckBox)
{
    for (const bool longCaption : {true, false}) {
        SCOPED_TRACE(longCaption);
        QDialog form;
        QCheckBox* check = nullptr;
        {
            TDialogBuilder builder(&form, Theme(), "Righe", 300, 110);
            for (int i = 0; i < 12; ++i) builder.AddSpin("Riga", 0, 10, 1);
            check = builder.AddCheck(longCaption ? "Colori: palette con shader (indici e materiali)" : "Due", false);
            builder.Finish("OK");
        }
        const int built = form.width();
        ASSERT_NE(ScrollDialogColumn(&form, built, built - 20, 200, "Rows"), nullptr);
        EXPECT_GE(check->width(), check->sizeHint().width());
        EXPECT_EQ(form.width() > built, longCaption);
        EXPECT_EQ(ButtonNamed(form, "OK")->geometry().right() + 1, form.width() - 16);
    }
}
