/*
 * Tests the dialog that edits an export target, and the palette-cycles dialog opened from it,
 * using the Italian UI fixture. Changing the kind rewrites the path's extension and enables or
 * disables the rows that apply. The cycles count is shown on its button, and GetTarget reads the
 * edited target back, keeping cycles only while the palette shader is on. A second test checks
 * that the rows scroll inside a bounded dialog, and a third that cancelling the cycles dialog
 * leaves the caller's list untouched. WithModal runs its first lambda against the modal dialog
 * that its second lambda opens.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include "../../export/ExportTestSupport.h"
#include "../../shell/ui/DialogTestUtils.h"
#include "export/ui/UFormPaletteCycles.h"
#include "model/UPalette.h"
#include "scripting/ui/UFormExportTarget.h"

namespace qm {
namespace {

using namespace qm::test;

// Adds nothing to TItalianUiTest; the expected labels below are the Italian ones.
class ExportTargetDialog : public TItalianUiTest {};

// Returns the first check box whose label matches exactly, or null when none does, so callers must
// check the result.
QCheckBox* CheckNamed(QDialog& ADialog, const QString& AText)
{
    for (QCheckBox* check : ADialog.findChildren<QCheckBox*>())
        if (check->text() == AText) return check;
    return nullptr;
}

TEST_F(ExportTargetDialog, KindChangesMoveTheExtensionAndTheRowsThatApply)
{
    // An animation with a single frame, plus a palette group "Acqua" of indices 1 to 3 for the
    // cycles dialog.
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 1);
    document->Palette().AddGroup("Acqua", {1, 2, 3});
    TExportTarget target = TExportTarget::Default(TExportKind::Png);
    target.Path = "/tmp/out/hero.png";
    // Frame 7 lies beyond the single frame, so the dialog clamps the frame spin box to 1.
    target.Frame = 7;  // beyond the single frame
    target.TagName = "sparito";
    TFormExportTarget dialog(nullptr, Theme(), *document, "Modifica la destinazione", target);
    dialog.show();
    // This takes the second QSpinBox in findChildren order as the frame box, so adding a spin box
    // ahead of it changes which one this is.
    auto* frame = dialog.findChildren<QSpinBox*>()[1];
    EXPECT_EQ(frame->maximum(), 1);
    EXPECT_EQ(frame->value(), 1);
    EXPECT_TRUE(frame->isEnabled());

    // GIF swaps the extension and disables both the frame row and the parameters button.
    ChooseItem(dialog.KindCombo(), dialog.KindCombo()->findText("GIF animata"));
    EXPECT_EQ(dialog.PathEdit()->text(), "/tmp/out/hero.gif");
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(dialog.ParamsButton()->isEnabled());

    // For Godot the cycles button stays disabled until the shader box is ticked.
    ChooseItem(dialog.KindCombo(), dialog.KindCombo()->findText("Godot SpriteFrames"));
    EXPECT_EQ(dialog.PathEdit()->text(), "/tmp/out/hero.tres");
    EXPECT_FALSE(dialog.CyclesButton()->isEnabled());
    QCheckBox* shader = CheckNamed(dialog, "Colori: palette con shader (indici e materiali)");
    ASSERT_TRUE(shader);
    // A click 8 pixels in from the left hits the box itself rather than its label.
    QTest::mouseClick(shader, Qt::LeftButton, {}, QPoint(8, shader->height() / 2));
    EXPECT_TRUE(dialog.CyclesButton()->isEnabled());
    // The colour cycles: the group ticked with the mouse, its speed typed.
    WithModal(
        [](QDialog& ACycles) {
            // The cycles dialog names its rows Cycle<n> and Ms<n> in group order, so Cycle0 is
            // "Acqua".
            auto* water = ACycles.findChild<QCheckBox*>("Cycle0");
            ASSERT_TRUE(water && water->isEnabled());
            QTest::mouseClick(water, Qt::LeftButton, {}, QPoint(8, water->height() / 2));
            // A negative speed is accepted and comes back unchanged, as checked below.
            TypeValue(ACycles.findChild<QSpinBox*>("Ms0"), -80);
            QTest::mouseClick(ButtonNamed(ACycles, "OK"), Qt::LeftButton);
        },
        [&] {
            QTest::mouseClick(dialog.CyclesButton(), Qt::LeftButton);
            return 0;
        });
    // The button's label shows how many cycles are chosen.
    EXPECT_EQ(dialog.CyclesButton()->text(), "Cicli di colore… (1)");
    TExportTarget result = dialog.GetTarget();
    EXPECT_EQ(result.Kind, TExportKind::GodotFrames);
    EXPECT_TRUE(result.PaletteShader);
    ASSERT_EQ(result.Cycles.size(), 1u);
    EXPECT_EQ(result.Cycles[0].Group, "Acqua");
    EXPECT_EQ(result.Cycles[0].Ms, -80);
    // Without the shader the cycles are not stored.
    QTest::mouseClick(shader, Qt::LeftButton, {}, QPoint(8, shader->height() / 2));
    // With the shader off, the button is disabled and GetTarget stores no cycles.
    EXPECT_FALSE(dialog.CyclesButton()->isEnabled());
    EXPECT_TRUE(dialog.GetTarget().Cycles.empty());

    // The vanished tag stays as the chosen extra item of a tag kind.
    ChooseItem(dialog.KindCombo(), dialog.KindCombo()->findText("Spritesheet con JSON"));
    // The tag name survives even though the document has no such tag.
    EXPECT_EQ(dialog.GetTarget().TagName, "sparito");
    // An emptied path stays empty whatever the kind.
    dialog.PathEdit()->clear();
    // An emptied path is not refilled with the new kind's extension.
    ChooseItem(dialog.KindCombo(), dialog.KindCombo()->findText("PNG"));
    EXPECT_EQ(dialog.PathEdit()->text(), "");
    EXPECT_EQ(dialog.GetTarget().Path, "");
}

// The rows of every kind do not make the dialog taller than a reasonable height: they scroll, each
// one can be brought into view whole, and the buttons stay at the bottom, inside the window.
TEST_F(ExportTargetDialog, TheRowsScrollWithinAReasonableHeight)
{
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 1);
    TFormExportTarget dialog(nullptr, Theme(), *document, "Modifica la destinazione", TExportTarget::Default(TExportKind::Png));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The dialog must stay at most 600 pixels tall, however many rows the kinds bring.
    EXPECT_LE(dialog.height(), 600);
    auto* rows = dialog.findChild<QScrollArea*>("TargetRows");
    ASSERT_NE(rows, nullptr);
    int controls = 0;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QAbstractSpinBox*>(control) &&
            !qobject_cast<QComboBox*>(control) && !qobject_cast<QLineEdit*>(control))
            continue;
        // Hidden controls and the editor inside each spin box are skipped, so every spin box
        // counts once.
        if (!control->isVisibleTo(&dialog) || control->parentWidget()->inherits("QAbstractSpinBox")) continue;
        ++controls;
        const QRect inDialog(control->mapTo(&dialog, QPoint()), control->size());
        if (rows->isAncestorOf(control)) {
            // The whole control, not only its text cursor (what ensureWidgetVisible shows of a spin box).
            const QPoint middle = control->mapTo(rows->widget(), control->rect().center());
            // A margin of half the control's height plus one around its centre brings the whole
            // control into view, not only its text cursor.
            rows->ensureVisible(middle.x(), middle.y(), 0, control->height() / 2 + 1);
            const QRect shown(control->mapTo(&dialog, QPoint()), control->size());
            EXPECT_TRUE(rows->geometry().contains(shown)) << control->metaObject()->className() << " at " << shown.y();
            // The control's right edge must also stay clear of the vertical scroll bar.
            EXPECT_LE(shown.right(), rows->geometry().right() - rows->verticalScrollBar()->width())
                << "clear of the scroll bar";
        } else {
            // Controls outside the scroll area, such as the buttons, must lie wholly inside the
            // dialog.
            EXPECT_TRUE(dialog.rect().contains(inDialog)) << control->metaObject()->className();
        }
    }
    // At least 25 controls must be checked, so the loop cannot pass by finding almost nothing.
    EXPECT_GE(controls, 25);
    EXPECT_NE(ButtonNamed(dialog, "OK"), nullptr);
    // OK sits outside the scroll area, so it stays at the bottom while the rows scroll.
    EXPECT_FALSE(rows->isAncestorOf(ButtonNamed(dialog, "OK")));
}

TEST_F(ExportTargetDialog, CancellingTheCyclesKeepsTheIncomingList)
{
    auto document = MakeDocument(TDocumentKind::Static, 2, 2);
    document->Palette().AddGroup("Water", {1, 2});
    document->Palette().AddGroup("Spot", {3});
    // "WATER" differs from the group "Water" only in case, while "deleted" names no group.
    std::vector<TPaletteCycle> cycles = {{"WATER", 300}, {"deleted", 10}};
    const bool accepted = WithModal(
        [](QDialog& ADialog) {
            auto* water = ADialog.findChild<QCheckBox*>("Cycle0");
            // Cycle0 is ticked with speed 300, so "WATER" matched "Water" regardless of case.
            EXPECT_TRUE(water->isChecked());
            EXPECT_EQ(ADialog.findChild<QSpinBox*>("Ms0")->value(), 300);
            // The second row, for the one-colour group "Spot", is shown disabled.
            EXPECT_FALSE(ADialog.findChild<QCheckBox*>("Cycle1")->isEnabled());
            TypeKey(ADialog, Qt::Key_Escape);
        },
        [&] { return EditPaletteCycles(nullptr, Theme(), document->Palette(), cycles); });
    // Escape cancels: EditPaletteCycles returns false and the list keeps both entries, including
    // the one that matches no group.
    EXPECT_FALSE(accepted);
    ASSERT_EQ(cycles.size(), 2u);
    EXPECT_EQ(cycles[1].Group, "deleted");
}

} // namespace
} // namespace qm
