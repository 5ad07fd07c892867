/*
 * Tests the import report dialog both as a TFormImportReport object and through ShowImportReport,
 * which returns whether the user answered yes. Show runs that call under WithModal, with AAct
 * answering the dialog. The last test applies one rule to ShowImportReport, ShowChoice and
 * ShowConfirm: when AKeeps is set, the keeping button holds the focus and the default, so Enter
 * and Escape both say no.
 */
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormImportReport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

using namespace qm;
using qm::test::ButtonNamed;
using qm::test::Theme;
using qm::test::TypeKey;
using qm::test::WithModal;

namespace {

class ImportReport : public qm::test::TItalianUiTest {};

// AAsk decides whether the report asks a question and so gets an Annulla button; the result is
// ShowImportReport's answer.
bool Show(bool AAsk, const std::function<void(QDialog&)>& AAct)
{
    return WithModal(AAct, [AAsk] {
        return ShowImportReport(nullptr, Theme(), "Importazione", "Alcune cose non si possono rappresentare:",
                                {"uno", "due"}, AAsk, "Esporta");
    });
}

} // namespace

// The layout is fixed: label and list are 488 wide (520 − 2 × 16), the list ends at y 284, and the
// button sits at y 300 = 344 − 44 and x 408 = 520 − 16 − 96.
TEST_F(ImportReport, LayoutAndRows)
{
    const std::string longLine(300, 'w');
    TFormImportReport form(nullptr, Theme(), "Titolo", "Introduzione", {"prima riga", longLine}, false, "OK");
    EXPECT_EQ(form.windowTitle(), "Titolo");
    EXPECT_EQ(form.size(), QSize(520, 344));
    EXPECT_EQ(form.findChild<QLabel*>()->geometry(), QRect(16, 16, 488, 40));
    EXPECT_EQ(form.List()->geometry(), QRect(16, 64, 488, 220));
    ASSERT_EQ(form.List()->count(), 2);
    EXPECT_EQ(form.List()->item(0)->text(), "prima riga");
    // A long line is cut in the list but is kept whole in the item's tooltip; rows are not
    // selectable and are 24 high once shown.
    EXPECT_EQ(form.List()->item(1)->toolTip().toStdString(), longLine);
    EXPECT_FALSE(form.List()->item(0)->flags() & Qt::ItemIsSelectable);
    form.show();
    EXPECT_EQ(form.List()->visualItemRect(form.List()->item(0)).height(), 24);
    // The long line is cut at the list's width: no horizontal scrolling.
    EXPECT_FALSE(form.List()->horizontalScrollBar()->isVisible());
    const auto buttons = form.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->geometry(), QRect(408, 300, 96, 28));

    // An empty report keeps the list's full size; with a question, Annulla sits at 304 = 408 − 96
    // − 8, one button and a gap of 8 left of the other.
    TFormImportReport empty(nullptr, Theme(), "Titolo", "Niente", {}, true, "OK");
    EXPECT_EQ(empty.List()->count(), 0);
    EXPECT_EQ(empty.List()->geometry(), QRect(16, 64, 488, 220));
    EXPECT_EQ(ButtonNamed(empty, "Annulla")->geometry(), QRect(304, 300, 96, 28));
}

// Without a question every way out, including Escape, returns true.
TEST_F(ImportReport, WithoutQuestionEveryWayOutAnswersOk)
{
    EXPECT_TRUE(Show(false, [](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Return); }));
    EXPECT_TRUE(Show(false, [](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Escape); }));
    EXPECT_TRUE(Show(false, [](QDialog& ADialog) {
        EXPECT_EQ(ADialog.findChildren<QPushButton*>().size(), 1);
        QTest::mouseClick(ButtonNamed(ADialog, "Esporta"), Qt::LeftButton);
    }));
}

// With a question only Enter returns true; Escape and Annulla return false.
TEST_F(ImportReport, AQuestionIsAnsweredByOkOrCancel)
{
    EXPECT_TRUE(Show(true, [](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Return); }));
    EXPECT_FALSE(Show(true, [](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Escape); }));
    EXPECT_FALSE(Show(true, [](QDialog& ADialog) { QTest::mouseClick(ButtonNamed(ADialog, "Annulla"), Qt::LeftButton); }));
}

// A question whose yes replaces, deletes or takes over files keeps them on Enter as on Escape, in
// each of the forms that ask one (the report window, a choice, a confirmation): the keeping
// button is the default with the focus, and the yes takes the user's click.
TEST_F(ImportReport, AQuestionThatWouldReplaceFilesKeepsThemOnEnterAndEscape)
{
    // Each entry pairs the yes button's text with a call that shows its form with AKeeps passed
    // last; ShowChoice counts as yes when it returns choice 0.
    const std::vector<std::pair<const char*, std::function<bool(bool)>>> forms = {
        {"Sostituisci",
         [](bool AKeeps) {
             return ShowImportReport(nullptr, Theme(), "Sostituire i file esistenti?", "Sostituirli?", {"a.png"}, true,
                                     "Sostituisci", AKeeps);
         }},
        {"Rimetti",
         [](bool AKeeps) {
             return ShowChoice(nullptr, Theme(), "Annulla l'ultima operazione in blocco", "Tornano com'erano.",
                               {"Rimetti gli originali"}, 0, "Rimetti", AKeeps) == 0;
         }},
        {"Elimina",
         [](bool AKeeps) { return ShowConfirm(nullptr, Theme(), "Elimina il timbro", "Eliminarlo?", "Elimina", "Annulla", AKeeps); }},
    };
    for (const auto& [yes, show] : forms) {
        SCOPED_TRACE(yes);
        const auto answer = [&show](bool AKeeps, const std::function<void(QDialog&)>& AAct) {
            return WithModal(AAct, [&] { return show(AKeeps); });
        };
        // With AKeeps, Annulla holds the focus and the default, so Return gives false, as Escape
        // does; only a click on the yes button gives true.
        EXPECT_FALSE(answer(true, [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.focusWidget(), ButtonNamed(ADialog, "Annulla"));
            EXPECT_TRUE(ButtonNamed(ADialog, "Annulla")->isDefault());
            TypeKey(ADialog, Qt::Key_Return);
        }));
        EXPECT_FALSE(answer(true, [](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Escape); }));
        EXPECT_TRUE(answer(true, [yes](QDialog& ADialog) { QTest::mouseClick(ButtonNamed(ADialog, yes), Qt::LeftButton); }));
    }
    // Without it, the report's OK is the default (AQuestionIsAnsweredByOkOrCancel).
}
