/*
 * Builds the sheet-document export options with TDialogBuilder; the scale and update-on-save
 * getters read their controls directly whenever they are called.
 */
#include "export/ui/UFormSheetDocumentExport.h"

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace qm {

TFormSheetDocumentExport::TFormSheetDocumentExport(QWidget* AOwner, const IThemePtr& ATheme) : QDialog(AOwner)
{
    TDialogBuilder builder(this, ATheme, Translate("Esporta il foglio"), 380, 170);
    // The scale is limited to 1–16 and starts at 1, as the caption says.
    FScale = builder.AddSpin(Translate("Scala (1–16)"), 1, 16, 1);
    FUpdate = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    FNote = builder.AddLabel(Translate("Accanto al PNG si scrive un JSON con una voce per cella."), true);
    FNote->setWordWrap(true);
    FNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width 348 is the 380 client width less a 16 margin on each side; the height 36 fits two
    // lines.
    FNote->resize(348, 36);
    // Room for the note's second line in the longer languages.
    builder.Gap(40);
    builder.Finish("Esporta…");
}

int32_t TFormSheetDocumentExport::Scale() const { return FScale->value(); }

bool TFormSheetDocumentExport::UpdateOnSave() const { return FUpdate->isChecked(); }

} // namespace qm
