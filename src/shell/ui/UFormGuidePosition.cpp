/*
 * Builds a dialog with one spin box for a guide's position, titled and captioned by the guide's
 * orientation, and runs it modally; the value is read back by the spin box's object name.
 */
#include "shell/ui/UFormGuidePosition.h"

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"

#include <QDialog>
#include <QSpinBox>

#include <memory>

namespace qm {

QDialog* CreateGuidePositionForm(QWidget* AOwner, const IThemePtr& ATheme, bool AVertical, int AMaxPosition,
                                 int APosition)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme,
                           AVertical ? Translate("Guida verticale") : Translate("Guida orizzontale"), 320, 110);
    // The range 0 to AMaxPosition is inclusive at both ends, and the spin box opens at APosition.
    QSpinBox* spin = builder.AddSpin(
        AVertical ? Translate("X (bordo tra i pixel)") : Translate("Y (bordo tra i pixel)"), 0, AMaxPosition, APosition);
    spin->setObjectName("Position");
    builder.Finish("OK");
    return form;
}

bool EditGuidePosition(QWidget* AOwner, const IThemePtr& ATheme, bool AVertical, int AMaxPosition, int& APosition)
{
    // The unique_ptr deletes the dialog on either outcome, after the value has been read.
    std::unique_ptr<QDialog> form(CreateGuidePositionForm(AOwner, ATheme, AVertical, AMaxPosition, APosition));
    if (form->exec() != QDialog::Accepted) return false;
    APosition = form->findChild<QSpinBox*>("Position")->value();
    return true;
}

} // namespace qm
