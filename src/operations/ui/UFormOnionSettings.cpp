/*
 * Edits onion-skin settings in a builder-made dialog: spins for the frames before and after, an
 * opacity percentage and two check boxes. Settings copies the record the dialog was opened with
 * and overwrites only those five fields, turning the percentage back into an opacity with
 * PercentToOpacity.
 */
#include "operations/ui/UFormOnionSettings.h"

#include "model/ULocalization.h"
#include "operations/UColorSpace.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QSpinBox>


namespace qm {

TFormOnionSettings::TFormOnionSettings(QWidget* AOwner, const IThemePtr& ATheme, const TOnionSettings& ASettings)
    : QDialog(AOwner), FGiven(ASettings)
{
    TDialogBuilder builder(this, ATheme, Translate("Traccia dei frame vicini"), 400, 170);
    // At least one earlier frame is traced, while the later count may be 0.
    FPrevious = builder.AddSpin(Translate("Frame precedenti"), 1, 8, ASettings.Previous);
    FPrevious->setObjectName("Previous");
    FNext = builder.AddSpin(Translate("Frame successivi"), 0, 8, ASettings.Next);
    FNext->setObjectName("Next");
    // Opacity is edited as a percentage from 5 to 100 via OpacityToPercent.
    FOpacity = builder.AddSpin(Translate("Opacità (%)"), 5, 100, OpacityToPercent(ASettings.Opacity));
    FOpacity->setObjectName("Opacity");
    FActiveOnly = builder.AddCheck(Translate("Solo il livello attivo"), ASettings.ActiveLayerOnly);
    FActiveOnly->setObjectName("ActiveOnly");
    FLoop = builder.AddCheck(Translate("Nel primo frame mostra l'ultimo (loop)"), ASettings.Loop);
    FLoop->setObjectName("Loop");
    // The two captions are longer than the field column: they start at the caption column.
    for (QCheckBox* check : {FActiveOnly, FLoop}) check->setGeometry(16, check->y(), width() - 32, check->height());
    builder.Finish("OK");
}

TOnionSettings TFormOnionSettings::Settings() const
{
    // Copying FGiven keeps every field the dialog does not edit.
    TOnionSettings values = FGiven;
    values.Previous = FPrevious->value();
    values.Next = FNext->value();
    values.Opacity = PercentToOpacity(FOpacity->value());
    values.ActiveLayerOnly = FActiveOnly->isChecked();
    values.Loop = FLoop->isChecked();
    return values;
}

} // namespace qm
