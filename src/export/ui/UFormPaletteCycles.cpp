/*
 * Builds and runs the colour-cycles dialog. It has one checkbox and one millisecond spin box for
 * each row that PaletteCycleRows derives from the palette and the current cycle list.
 * EditPaletteCycles shows the dialog modally and, only on OK, rebuilds the cycle list from the
 * controls. It finds them again by the object names "Cycle" and "Ms" plus the row index set during
 * the build, so the names given here and the names looked up after exec must stay in step.
 * PaletteCyclesButtonClick wraps this for an options dialog's button.
 */
#include "export/ui/UFormPaletteCycles.h"

#include "export/UExportDialogRules.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace qm {

std::unique_ptr<QDialog> BuildPaletteCyclesDialog(QWidget* AOwner, const IThemePtr& ATheme, const TPalette& APalette,
                                                  const std::vector<TPaletteCycle>& ACycles)
{
    // The returned pointer owns the dialog; every control below is parented to it and goes with
    // it.
    auto dialog = std::make_unique<QDialog>(AOwner);
    QDialog& form = *dialog;
    TDialogBuilder builder(&form, ATheme, Translate("Cicli di colore"), 480, 300);
    // Each note is followed by a fixed 28-unit gap, so whatever comes next starts below it.
    auto note = [&](const std::string& AText) {
        builder.AddNote(AText);
        builder.Gap(28);
    };
    note(Translate("I colori di ogni gruppo scelto girano nello shader, senza frame in più. Velocità in millisecondi per passo; negativa = al contrario."));
    // With no groups a second note tells how to make one; the rows are still asked of
    // PaletteCycleRows afterwards.
    if (APalette.GroupCount() == 0)
        note(Translate("La palette non ha gruppi: creane uno con Palette → Gruppo → Nuovo gruppo dal primario al secondario."));
    const std::vector<TCycleRow> rows = PaletteCycleRows(APalette, ACycles);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Both controls of a row share this y, and the 32-unit gap after each row puts row i 32 ×
        // i below the first.
        const int y = RoundHalfEven(builder.Y());
        auto* check = new QCheckBox(QString::fromStdString(rows[i].Caption), &form);
        // This suffix is what EditPaletteCycles searches for: row 2 becomes "Cycle2" and "Ms2".
        check->setObjectName(QString("Cycle%1").arg(i));
        check->setGeometry(16, y, 290, 24);
        check->setChecked(rows[i].Ticked);
        check->setEnabled(rows[i].Enabled);
        auto* spin = new QSpinBox(&form);
        spin->setObjectName(QString("Ms%1").arg(i));
        spin->setGeometry(316, y, 140, 24);
        // Negative values are allowed because the first note says a negative speed runs the cycle
        // backwards.
        spin->setRange(-5000, 5000);
        spin->setValue(rows[i].Ms);
        builder.Gap(32);
    }
    builder.Gap(4);
    builder.Finish("OK");
    return dialog;
}

bool EditPaletteCycles(QWidget* AOwner, const IThemePtr& ATheme, const TPalette& APalette,
                       std::vector<TPaletteCycle>& ACycles)
{
    const std::unique_ptr<QDialog> dialog = BuildPaletteCyclesDialog(AOwner, ATheme, APalette, ACycles);
    QDialog& form = *dialog;
    // Cancel returns before anything is read, so ACycles keeps its old contents.
    if (form.exec() != QDialog::Accepted) return false;
    std::vector<bool> ticked;
    std::vector<int32_t> speeds;
    // Reads one tick and one speed per palette group in index order, so position i of both vectors
    // belongs to group i.
    for (int32_t i = 0; i < APalette.GroupCount(); ++i) {
        ticked.push_back(form.findChild<QCheckBox*>(QString("Cycle%1").arg(i))->isChecked());
        speeds.push_back(form.findChild<QSpinBox*>(QString("Ms%1").arg(i))->value());
    }
    ACycles = PaletteCyclesFromRows(APalette, ticked, speeds);
    return true;
}

void PaletteCyclesButtonClick(QPushButton* AButton, const IThemePtr& ATheme, const TPalette& APalette,
                              std::vector<TPaletteCycle>& ACycles)
{
    // The dialog is parented to the button's top-level window; the caption is rewritten only after
    // OK.
    if (EditPaletteCycles(AButton->window(), ATheme, APalette, ACycles))
        AButton->setText(QString::fromStdString(CyclesButtonCaption(ACycles)));
}

} // namespace qm
