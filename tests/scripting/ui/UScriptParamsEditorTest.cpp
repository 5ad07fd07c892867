/*
 * Tests of the modal dialog that edits a script's parameters. Each test hands WithModal two
 * lambdas: the first works the open dialog with keys and clicks, and the second opens it through
 * EditScriptParams with the script info, an optional document and the stored JSON string. After
 * the dialog closes, each test checks the accept flag and the JSON, which is rewritten on OK and
 * left as it was on cancel. Rows are found by widget type and by the text they show: spin boxes,
 * line edits on the dialog, one check box and one combo box.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "../../shell/ui/DialogTestUtils.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/ui/UScriptParamsEditor.h"

namespace qm {
namespace {

using test::WithModal;

class ScriptParamsDialog : public test::TItalianUiTest {};

// Builds a parameter from its four fields; a call without a default leaves Default empty.
TScriptParam Param(const std::string& AId, TScriptParamKind AKind, const std::string& ACaption,
                   const std::string& ADefault = "")
{
    TScriptParam param;
    param.Id = AId;
    param.Kind = AKind;
    param.Caption = ACaption;
    param.Default = ADefault;
    return param;
}

TEST_F(ScriptParamsDialog, RowsEditedWithKeysAreStoredOnOkAndKeptOnCancel)
{
    TScriptInfo info;
    info.Name = "Esportatore";
    info.Description = "Scrive un file di prova.";
    // One parameter of each of four kinds. Only "size" is in the stored JSON, so the other rows
    // open on their defaults.
    info.Params = {Param("size", TScriptParamKind::Integer, "Dimensione", "4"),
                   Param("ratio", TScriptParamKind::Number, "Rapporto", "1"),
                   Param("flag", TScriptParamKind::Boolean, "Attivo", "1"),
                   Param("out", TScriptParamKind::Folder, "Cartella", "/tmp")};
    // The stored 2 overrides the default "4", which is why the spin box is expected to read 2.
    std::string json = R"({"size":2})";

    // WithModal returns what the opener returns. Here that is whether the dialog was accepted.
    const bool accepted = WithModal(
        [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), "Parametri di Esportatore");
            // Exactly one spin box: the Integer row is the only one that gets one in this setup.
            const auto spins = ADialog.findChildren<QSpinBox*>();
            ASSERT_EQ(spins.size(), 1);
            EXPECT_EQ(spins[0]->value(), 2);
            test::TypeValue(spins[0], 9);
            const auto edits = ADialog.findChildren<QLineEdit*>();
            QLineEdit* ratio = nullptr;
            QLineEdit* folder = nullptr;
            for (QLineEdit* edit : edits) {
                // findChildren also returns line edits nested inside other widgets, such as a spin
                // box's own editor. Keeping only direct children leaves just the parameter rows.
                if (edit->parentWidget() != &ADialog) continue;
                // The two line edits are told apart by their default texts, "1" and "/tmp".
                if (edit->text() == "1") ratio = edit;
                if (edit->text() == "/tmp") folder = edit;
            }
            ASSERT_TRUE(ratio && folder);
            // The browse button stands 8 pixels right of its narrowed edit.
            QPushButton* browse = test::ButtonNamed(ADialog, "…");
            ASSERT_TRUE(browse);
            // QRect::right() is left + width - 1, so right() + 1 is the first pixel past the edit.
            // The button must start 8 pixels after that.
            EXPECT_EQ(browse->x(), folder->geometry().right() + 1 + 8);
            EXPECT_EQ(browse->size(), QSize(32, 24));
            // Selecting all first makes the typed text replace the "1" rather than add to it.
            // "0,25" is typed with a decimal comma and is expected back as 0.25.
            ratio->setFocus();
            ratio->selectAll();
            QTest::keyClicks(ratio, "0,25");
            auto* flag = ADialog.findChild<QCheckBox*>();
            ASSERT_TRUE(flag);
            EXPECT_TRUE(flag->isChecked());  // "1" reads as true, as exporters, commands and effects read it
            // The click lands 8 pixels from the left, halfway down, and turns the box from checked
            // to unchecked.
            QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(8, flag->height() / 2));
            QTest::mouseClick(test::ButtonNamed(ADialog, "OK"), Qt::LeftButton);
        },
        [&] { return EditScriptParams(nullptr, test::Theme(), info, nullptr, json); });
    EXPECT_TRUE(accepted);
    // Every parameter is written on OK, including "out", which kept its default. Values keep their
    // kinds: 9 as an integer, 0.25 as a number, false as a boolean, and "/tmp" as a string.
    EXPECT_EQ(json, R"({"size":9,"ratio":0.25,"flag":false,"out":"/tmp"})");

    const std::string before = json;
    const bool cancelled = WithModal(
        [](QDialog& ADialog) {
            test::TypeValue(ADialog.findChild<QSpinBox*>(), 1);
            // Escape rejects the dialog, so the spin box change to 1 must not reach json.
            test::TypeKey(ADialog, Qt::Key_Escape);
        },
        [&] { return EditScriptParams(nullptr, test::Theme(), info, nullptr, json); });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(json, before);
}

TEST_F(ScriptParamsDialog, OkWithoutAChangeKeepsTheStoredValuesAsTheyWere)
{
    TScriptInfo info;
    info.Name = "Esportatore";
    info.Params = {Param("flag", TScriptParamKind::Boolean, "Attivo"), Param("size", TScriptParamKind::Integer, "Dimensione"),
                   Param("layer", TScriptParamKind::Layer, "Livello")};
    TSpriteDocument document(TDocumentKind::Static, 8, 8);
    // The stored values do not fit their rows: a boolean held as the string "1", a fraction for an
    // Integer, a layer name given as is, and a key "old" with no parameter. OK without edits must
    // give back this exact text.
    const std::string stored = R"({"flag":"1","size":2.5,"layer":"perduto","old":7})";
    std::string json = stored;
    const bool accepted = WithModal(
        [](QDialog& ADialog) {
            EXPECT_TRUE(ADialog.findChild<QCheckBox*>()->isChecked());
            // A stored 2.5 for an Integer gets no spin box; the row shows the text in a line edit
            // instead.
            EXPECT_EQ(ADialog.findChildren<QSpinBox*>().size(), 0);
            bool shown = false;
            for (QLineEdit* edit : ADialog.findChildren<QLineEdit*>()) shown |= edit->text() == "2.5";
            EXPECT_TRUE(shown) << "the stored 2.5 is shown as it is";
            // The combo box shows the stored layer name as its current text.
            EXPECT_EQ(ADialog.findChild<QComboBox*>()->currentText(), "perduto");
            QTest::mouseClick(test::ButtonNamed(ADialog, "OK"), Qt::LeftButton);
        },
        [&] { return EditScriptParams(nullptr, test::Theme(), info, &document, json); });
    EXPECT_TRUE(accepted);
    // Compared as whole strings: "1" stays a string, 2.5 stays unrounded, and "old" is kept.
    EXPECT_EQ(json, stored);
}

TEST_F(ScriptParamsDialog, AScriptWithoutParametersSaysSoAndKeepsWhatWasStored)
{
    TScriptInfo info;
    info.Name = "Vuoto";
    std::string json = R"({"old":1})";
    const bool accepted = WithModal(
        [](QDialog& ADialog) {
            bool said = false;
            // With no parameters the dialog shows only this label. Return accepts it, and the
            // stored JSON, "old" included, is kept.
            for (QLabel* label : ADialog.findChildren<QLabel*>()) said |= label->text() == "Lo script non ha parametri";
            EXPECT_TRUE(said);
            test::TypeKey(ADialog, Qt::Key_Return);
        },
        [&] { return EditScriptParams(nullptr, test::Theme(), info, nullptr, json); });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(json, R"({"old":1})");
}

} // namespace
} // namespace qm
