/*
 * Builds, reads and runs a small dialog that edits a frame-data type's name, kind and colour.
 * Creation fills the controls from the type and gives them object names, reading finds them again
 * by those names, and EditFrameDataType chains the two around a modal run.
 */
#include "shell/ui/UFormFrameDataType.h"

#include "model/ULocalization.h"
#include "model/UTextUtils.h"
#include "shell/UTerrainNames.h"
#include "shell/ui/UDialogBuilder.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <memory>

namespace qm {

QDialog* CreateFrameDataTypeForm(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                 const TFrameDataType& AType)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, ATitle, 420, 150);
    builder.AddEdit(Translate("Nome"), AType.Name)->setObjectName("TypeName");
    builder
        .AddCombo(Translate("Genere"),
                  {Translate("Rettangolo (hitbox, hurtbox…)"), Translate("Punto (aggancio: mano, piedi…)"),
                   Translate("Evento (passo, colpo…)")},
                  static_cast<int>(AType.Kind))
        ->setObjectName("TypeKind");
    // The colour combo lists the eight terrain colour names; a stored colour outside 0–7 is
    // clamped, so a colour of 9 opens on the last entry.
    const std::array<std::string, 8> colors = TerrainColorNames();
    builder.AddCombo(Translate("Colore"), {colors.begin(), colors.end()}, std::clamp(AType.Color, 0, 7))
        ->setObjectName("TypeColor");
    builder.Finish("OK");
    return form;
}

bool ReadFrameDataTypeForm(QDialog* AForm, TFrameDataType& AType)
{
    // Surrounding blanks are trimmed first, so a name of only spaces counts as empty and the
    // function returns before writing any field.
    const std::string name = TrimBlanks(AForm->findChild<QLineEdit*>("TypeName")->text().toStdString());
    if (name.empty()) return false;
    AType.Name = name;
    // The kind index is clamped to the three entries of the kind combo.
    AType.Kind = static_cast<TFrameDataKind>(std::clamp(AForm->findChild<QComboBox*>("TypeKind")->currentIndex(), 0, 2));
    AType.Color = std::max(0, AForm->findChild<QComboBox*>("TypeColor")->currentIndex());
    return true;
}

bool EditFrameDataType(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, TFrameDataType& AType)
{
    // The unique_ptr deletes the dialog on either outcome; the short-circuit && reads the form
    // only after the user accepted it.
    std::unique_ptr<QDialog> form(CreateFrameDataTypeForm(AOwner, ATheme, ATitle, AType));
    return form->exec() == QDialog::Accepted && ReadFrameDataTypeForm(form.get(), AType);
}

} // namespace qm
