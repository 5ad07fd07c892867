/*
 * Tests for the save-changes dialog. It shows one check per item with a detail line under it, and
 * a Cancel button, an optional No button and a main button laid out from fixed margins with one
 * shared button width. The main button is enabled while any check is set, or when there are no
 * items. exec returns kResultOk, kResultNo or kResultCancel by button or key. The fixture sets the
 * language to Italian, which the expected texts depend on.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "model/ULocalization.h"
#include "views/UFormSaveChanges.h"

using namespace qm;

namespace {

class FormSaveChangesTest : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }
    // CreateChecklist takes the captions as Ok, No, Cancel, while Make's parameters put No before
    // Ok. An empty ANo leaves out the No button.
    std::unique_ptr<TFormSaveChanges> Make(std::vector<TSaveChangesItem> AItems, const std::string& ANo = "No",
                                           const std::string& AOk = "Salva", const std::string& ACancel = "Annulla")
    {
        return std::unique_ptr<TFormSaveChanges>(
            TFormSaveChanges::CreateChecklist(nullptr, Theme, "Titolo", "Messaggio", AItems, AOk, ANo, ACancel));
    }
    IThemePtr Theme = std::make_shared<TTheme>(DefaultThemeTokens());
};

// Runs the dialog modally and lets AAction act on it once it shows.
int RunModal(TFormSaveChanges& AForm, const std::function<void()>& AAction)
{
    // The zero-delay timer fires inside exec's event loop, so AAction runs while the dialog is
    // modal; called before exec, the action would have nothing to act on.
    QTimer::singleShot(0, &AForm, AAction);
    return AForm.exec();
}

} // namespace

TEST_F(FormSaveChangesTest, UnsavedChangesDialogHasItsOwnTexts)
{
    std::unique_ptr<TFormSaveChanges> form(
        TFormSaveChanges::CreateDialog(nullptr, Theme, {TSaveChangesItem::Create("eroe", "/art/eroe.quillmere")}));
    EXPECT_EQ(form->windowTitle(), "Modifiche non salvate");
    EXPECT_EQ(form->MainButton()->text(), "Salva i selezionati");
    ASSERT_NE(form->NoButton(), nullptr);
    EXPECT_EQ(form->NoButton()->text(), "Non salvare");
    EXPECT_EQ(form->CancelButton()->text(), "Annulla");
    ASSERT_EQ(form->Checks().size(), 1u);
    EXPECT_EQ(form->Checks()[0]->text(), "eroe");
}

TEST_F(FormSaveChangesTest, ShortCaptionsGiveTheSmallestLayout)
{
    auto form = Make({TSaveChangesItem::Create("a", "b"), TSaveChangesItem::Create("c", "d")});
    EXPECT_EQ(form->width(), 520);
    // 16 + 40 + 2 x 46, then 8 + 28 + 16.
    EXPECT_EQ(form->height(), 16 + 40 + 2 * 46 + 52);
    // 152 is the width short captions give each button. The row sits 44 from the bottom: Cancel at
    // the left margin of 16, main at the right margin, and No 8 pixels to the main button's left.
    const int w = 152;
    EXPECT_EQ(form->CancelButton()->geometry(), QRect(16, form->height() - 44, w, 28));
    EXPECT_EQ(form->MainButton()->geometry(), QRect(520 - 16 - w, form->height() - 44, w, 28));
    EXPECT_EQ(form->NoButton()->geometry(), QRect(520 - 16 - w - 8 - w, form->height() - 44, w, 28));
    // Rows start below the 16 margin and the 40 of the message and are 46 apart. Each check is 22
    // high across the inner width of 488.
    EXPECT_EQ(form->Checks()[1]->geometry(), QRect(16, 16 + 40 + 46, 520 - 32, 22));
    EXPECT_TRUE(form->MainButton()->isDefault());
}

TEST_F(FormSaveChangesTest, LongCaptionsWidenTheButtonsAndTheDialog)
{
    const std::string longCaption(60, 'M');
    auto form = Make({}, "No", longCaption);
    // Every button takes the width computed from all three captions. The dialog widens to 3w + 48
    // (two 16 margins and two 8 gaps) when that exceeds 520.
    const int w = SaveChangesButtonWidth(DefaultThemeTokens(), longCaption, "No", "Annulla");
    ASSERT_GT(w, 152);
    EXPECT_EQ(form->MainButton()->width(), w);
    EXPECT_EQ(form->CancelButton()->width(), w);
    EXPECT_EQ(form->width(), std::max(520, 3 * w + 48));
}

TEST_F(FormSaveChangesTest, WithoutSecondCaptionOnlyCancelAndMain)
{
    auto form = Make({TSaveChangesItem::Create("a", "b")}, "");
    // With no second caption, the main button ends at the right margin and only two push buttons
    // exist.
    EXPECT_EQ(form->NoButton(), nullptr);
    EXPECT_EQ(form->MainButton()->geometry().right() + 1, form->width() - 16);
    EXPECT_EQ(form->findChildren<QPushButton*>().size(), 2);
}

TEST_F(FormSaveChangesTest, LongDetailStaysOnOneLineWithAnEllipsis)
{
    auto form = Make({TSaveChangesItem::Create("a", std::string(300, 'x'))});
    const QList<QLabel*> labels = form->findChildren<QLabel*>("detail");
    ASSERT_EQ(labels.size(), 1);
    EXPECT_FALSE(labels[0]->wordWrap());
    EXPECT_TRUE(labels[0]->text().endsWith(QChar(0x2026)));
    // The detail label starts 24 further in than its check, right under the 22-pixel check. It is
    // 18 high and cut with an ellipsis rather than wrapped.
    EXPECT_EQ(labels[0]->geometry(), QRect(40, 16 + 40 + 22, 520 - 56, 18));
}

TEST_F(FormSaveChangesTest, MainButtonFollowsTheChecks)
{
    auto form = Make({TSaveChangesItem::Create("a", ""), TSaveChangesItem::Create("b", "")});
    // All checks start set.
    EXPECT_EQ(form->Selected(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(form->MainButton()->isEnabled());
    form->show();
    QTest::mouseClick(form->Checks()[0], Qt::LeftButton, {}, QPoint(8, 11));
    EXPECT_TRUE(form->MainButton()->isEnabled());
    QTest::mouseClick(form->Checks()[1], Qt::LeftButton, {}, QPoint(8, 11));
    // Only when both checks are cleared does the main button disable.
    EXPECT_FALSE(form->MainButton()->isEnabled());
    EXPECT_EQ(form->Selected(), (std::vector<bool>{false, false}));
    QTest::mouseClick(form->Checks()[1], Qt::LeftButton, {}, QPoint(8, 11));
    EXPECT_TRUE(form->MainButton()->isEnabled());
    EXPECT_EQ(form->Selected(), (std::vector<bool>{false, true}));
}

TEST_F(FormSaveChangesTest, WithoutItemsTheMainButtonIsEnabled)
{
    auto form = Make({});
    EXPECT_TRUE(form->MainButton()->isEnabled());
    EXPECT_TRUE(form->Selected().empty());
    // Without items there are no rows: 16 + 40 plus the 52 of the button band.
    EXPECT_EQ(form->height(), 16 + 40 + 52);
}

TEST_F(FormSaveChangesTest, ButtonsGiveOkNoAndCancel)
{
    auto form = Make({TSaveChangesItem::Create("a", "")});
    EXPECT_EQ(RunModal(*form, [&] { QTest::mouseClick(form->MainButton(), Qt::LeftButton); }),
              TFormSaveChanges::kResultOk);
    EXPECT_EQ(RunModal(*form, [&] { QTest::mouseClick(form->NoButton(), Qt::LeftButton); }),
              TFormSaveChanges::kResultNo);
    EXPECT_EQ(RunModal(*form, [&] { QTest::mouseClick(form->CancelButton(), Qt::LeftButton); }),
              TFormSaveChanges::kResultCancel);
    // Escape and closing the window both count as Cancel. Return triggers the main button, which
    // is the default.
    EXPECT_EQ(RunModal(*form, [&] { QTest::keyClick(form.get(), Qt::Key_Escape); }), TFormSaveChanges::kResultCancel);
    EXPECT_EQ(RunModal(*form, [&] { form->close(); }), TFormSaveChanges::kResultCancel);
    EXPECT_EQ(RunModal(*form, [&] { QTest::keyClick(form.get(), Qt::Key_Return); }), TFormSaveChanges::kResultOk);
}
