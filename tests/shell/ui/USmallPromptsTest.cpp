/*
 * Tests the small modal prompts: a radio-button choice that can also serve as a bare confirmation,
 * the tag editor, the guide position form and the frame data type form. Each test checks the fixed
 * layout in pixels and then drives the real dialog through WithModal. WithModal's first lambda
 * acts on the open dialog, and its second lambda opens that dialog and supplies the result.
 * Cancelling must leave the caller's values as they were.
 */
#include "shell/UThemeCatalog.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormFrameDataType.h"
#include "shell/ui/UFormGuidePosition.h"
#include "shell/ui/UFormTagEdit.h"
#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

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

class FormChoice : public qm::test::TItalianUiTest {};
class FormTagEdit : public qm::test::TItalianUiTest {};
class GuidePosition : public qm::test::TItalianUiTest {};
class FrameDataType : public qm::test::TItalianUiTest {};

} // namespace

// Options sit 28 pixels apart from y 64, so the third is at 64 + 2·28 = 120. The buttons sit at y
// 164 and are 28 high, which leaves the 16-pixel margin in a height of 208. OK is at 420 − 16 − 96
// = 308, and Annulla is 8 pixels to its left at 204.
TEST_F(FormChoice, LayoutOfOptionsAndOfAConfirmation)
{
    TFormChoice choice(nullptr, Theme(), "Scegli", "Quale?", {"Uno", "Due", "Tre"}, 1, "OK", "Annulla");
    EXPECT_EQ(choice.size(), QSize(420, 208));
    ASSERT_EQ(choice.Options().size(), 3u);
    EXPECT_EQ(choice.Options()[0]->geometry(), QRect(24, 64, 372, 24));
    EXPECT_EQ(choice.Options()[2]->geometry(), QRect(24, 120, 372, 24));
    EXPECT_TRUE(choice.Options()[1]->isChecked());
    EXPECT_EQ(choice.Choice(), 1);
    EXPECT_EQ(choice.findChild<QLabel*>()->geometry(), QRect(16, 16, 388, 40));
    EXPECT_EQ(ButtonNamed(choice, "OK")->geometry(), QRect(308, 164, 96, 28));
    EXPECT_EQ(ButtonNamed(choice, "Annulla")->geometry(), QRect(204, 164, 96, 28));

    // With no options, the label grows to 60 pixels and the dialog shrinks to 136, keeping the
    // buttons 16 pixels above the bottom edge.
    TFormChoice confirm(nullptr, Theme(), "Conferma", "Sicuro?", {}, 0, "Elimina", "Annulla");
    EXPECT_EQ(confirm.size(), QSize(420, 136));
    EXPECT_EQ(confirm.findChild<QLabel*>()->geometry(), QRect(16, 16, 388, 60));
    EXPECT_EQ(confirm.Choice(), 0);
}

TEST_F(FormChoice, NoCheckedOptionCountsAsTheFirst)
{
    // Index 5 is beyond the two options, so neither radio is checked, yet Choice still reports 0.
    TFormChoice choice(nullptr, Theme(), "Scegli", "Quale?", {"Uno", "Due"}, 5, "OK", "Annulla");
    EXPECT_FALSE(choice.Options()[0]->isChecked());
    EXPECT_FALSE(choice.Options()[1]->isChecked());
    EXPECT_EQ(choice.Choice(), 0);
}

TEST_F(FormChoice, ShowChoiceReturnsTheClickedOptionOrMinusOne)
{
    const std::vector<std::string> options = {"Uno", "Due", "Tre"};
    int chosen = WithModal(
        [](QDialog& ADialog) {
            auto radios = ADialog.findChildren<QRadioButton*>();
            EXPECT_TRUE(radios[1]->isChecked());
            // The click is placed at a fixed point inside the radio so that it lands on the button
            // itself.
            QTest::mouseClick(radios[2], Qt::LeftButton, {}, QPoint(8, 12));
            QTest::mouseClick(ButtonNamed(ADialog, "OK"), Qt::LeftButton);
        },
        [&] { return ShowChoice(nullptr, Theme(), "Scegli", "Quale?", options, 1, "OK"); });
    // The result is the index of the clicked option, not the initial selection 1.
    EXPECT_EQ(chosen, 2);
    // Cancelled after changing the selection.
    chosen = WithModal(
        [](QDialog& ADialog) {
            QTest::mouseClick(ADialog.findChildren<QRadioButton*>()[0], Qt::LeftButton, {}, QPoint(8, 12));
            TypeKey(ADialog, Qt::Key_Escape);
        },
        [&] { return ShowChoice(nullptr, Theme(), "Scegli", "Quale?", options, 1, "OK"); });
    // Escape discards the new selection and yields −1, whatever was clicked.
    EXPECT_EQ(chosen, -1);
}

TEST_F(FormChoice, ShowConfirmAnswersEnterAndEscape)
{
    // Return answers yes and Escape answers no, with no button clicked.
    EXPECT_TRUE(WithModal([](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Return); },
                          [] { return ShowConfirm(nullptr, Theme(), "T", "P", "Sì", "No"); }));
    EXPECT_FALSE(WithModal([](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Escape); },
                           [] { return ShowConfirm(nullptr, Theme(), "T", "P", "Sì", "No"); }));
}

TEST_F(FormTagEdit, DefaultsAndFramesInEitherOrder)
{
    // Frames 2 and 6 are shown as 3 and 7, so the spins are one-based and run from 1 to the frame
    // count of 10. The name is trimmed of its spaces. The height of 228 is five rows of 32 between
    // a 16-pixel top margin and a 52-pixel button strip.
    TFormTagEdit form(nullptr, Theme(), "Tag", "  corsa ", 2, 6, 10, TAnimDirection::PingPong, TFacing::NW);
    EXPECT_EQ(form.size(), QSize(380, 16 + 5 * 32 + 52));
    EXPECT_EQ(form.NameEdit()->geometry(), QRect(136, 16, 228, 24));
    EXPECT_EQ(form.FromSpin()->value(), 3);
    EXPECT_EQ(form.ToSpin()->value(), 7);
    EXPECT_EQ(form.FromSpin()->maximum(), 10);
    EXPECT_EQ(form.FromSpin()->minimum(), 1);
    EXPECT_EQ(form.DirectionCombo()->count(), 3);
    EXPECT_EQ(form.FacingCombo()->count(), 9);
    EXPECT_EQ(form.FacingCombo()->currentText(), "Nord-ovest");
    EXPECT_EQ(form.TagName(), "corsa");
    EXPECT_EQ(form.Direction(), TAnimDirection::PingPong);
    EXPECT_EQ(form.Facing(), TFacing::NW);

    // Reversed spins are read back in order and zero-based again: From 5 and To 2 give frames 1
    // and 4.
    form.FromSpin()->setValue(5);
    form.ToSpin()->setValue(2);
    EXPECT_EQ(form.FromFrame(), 1);
    EXPECT_EQ(form.ToFrame(), 4);
}

TEST_F(FormTagEdit, TypedValuesAreReadAfterOk)
{
    // Two Up presses raise To from 1 to 3, which reads back as frame 2. Return in the spin accepts
    // the dialog.
    TFormTagEdit form(nullptr, Theme(), "Tag", "", 0, 0, 8, TAnimDirection::Forward, TFacing::None);
    const int result = WithModal(
        [&form](QDialog&) {
            form.NameEdit()->setFocus();
            QTest::keyClicks(form.NameEdit(), "salto");
            form.ToSpin()->setFocus();
            QTest::keyClick(form.ToSpin(), Qt::Key_Up);
            QTest::keyClick(form.ToSpin(), Qt::Key_Up);
            QTest::keyClick(form.ToSpin(), Qt::Key_Return);
        },
        [&] { return form.exec(); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form.TagName(), "salto");
    EXPECT_EQ(form.FromFrame(), 0);
    EXPECT_EQ(form.ToFrame(), 2);
}

TEST_F(GuidePosition, ConfirmedValueOrUnchanged)
{
    // The true flag selects the vertical guide title, and 64 becomes the spin's maximum.
    std::unique_ptr<QDialog> form(CreateGuidePositionForm(nullptr, Theme(), true, 64, 10));
    EXPECT_EQ(form->windowTitle(), "Guida verticale");
    EXPECT_EQ(form->size(), QSize(320, 100));
    auto* spin = form->findChild<QSpinBox*>("Position");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 64);
    // The caption column widens as far as "X (bordo tra i pixel)" needs, the spin box beside it.
    auto* caption = form->findChild<QLabel*>();
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
    EXPECT_EQ(spin->geometry(), QRect(16 + caption->width(), 16, 110, 24));
    EXPECT_LE(spin->geometry().right(), 320 - 16);

    int position = 10;
    // After Return with the typed value, the call returns true and writes 25 into position.
    EXPECT_TRUE(WithModal(
        [](QDialog& ADialog) {
            auto* field = ADialog.findChild<QSpinBox*>("Position");
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, "25");
            QTest::keyClick(field, Qt::Key_Return);
        },
        [&] { return EditGuidePosition(nullptr, Theme(), false, 40, position); }));
    EXPECT_EQ(position, 25);

    position = 7;
    // On Escape the call returns false and position keeps its 7.
    EXPECT_FALSE(WithModal([](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Escape); },
                           [&] { return EditGuidePosition(nullptr, Theme(), true, 40, position); }));
    EXPECT_EQ(position, 7);
}

TEST_F(FrameDataType, OpensClampedAndSavesOnlyANamedType)
{
    // Kind Point shows as combo index 1, and colour 12 as "Marrone". The height is three 32-pixel
    // rows plus the margins, 16 + 96 + 52 = 164.
    const TFrameDataType original = TFrameDataType::Create("hitbox", TFrameDataKind::Point, 12);
    std::unique_ptr<QDialog> form(CreateFrameDataTypeForm(nullptr, Theme(), "Tipo", original));
    EXPECT_EQ(form->size(), QSize(420, 16 + 3 * 32 + 52));
    EXPECT_EQ(form->findChild<QComboBox*>("TypeColor")->currentText(), "Marrone");
    EXPECT_EQ(form->findChild<QComboBox*>("TypeKind")->currentIndex(), 1);

    TFrameDataType type = original;
    // A name of only spaces is not saved: Return leaves the dialog unaccepted and the type
    // untouched.
    EXPECT_FALSE(WithModal(
        [](QDialog& ADialog) {
            auto* name = ADialog.findChild<QLineEdit*>("TypeName");
            name->setText("   ");
            name->setFocus();
            QTest::keyClick(name, Qt::Key_Return);
        },
        [&] { return EditFrameDataType(nullptr, Theme(), "Tipo", type); }));
    EXPECT_EQ(type, original);

    // The saved name is trimmed. Kind index 2 maps to Event, and the colour index is stored as
    // chosen.
    EXPECT_TRUE(WithModal(
        [](QDialog& ADialog) {
            ADialog.findChild<QLineEdit*>("TypeName")->setText(" presa ");
            ADialog.findChild<QComboBox*>("TypeKind")->setCurrentIndex(2);
            ADialog.findChild<QComboBox*>("TypeColor")->setCurrentIndex(3);
            QTest::mouseClick(ButtonNamed(ADialog, "OK"), Qt::LeftButton);
        },
        [&] { return EditFrameDataType(nullptr, Theme(), "Tipo", type); }));
    EXPECT_EQ(type, TFrameDataType::Create("presa", TFrameDataKind::Event, 3));

    // Cancelling reports false.
    EXPECT_FALSE(WithModal([](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Escape); },
                           [&] { return EditFrameDataType(nullptr, Theme(), "Tipo", type); }));
}
