/*
 * Builds the sheet-cutting dialog with the dialog builder, keeps only the chosen cutting method's
 * pair of fields enabled, and reads the fields back as a cut and a colour mode. The picture's size
 * is kept from construction because the columns-and-rows cut derives its cell size from it.
 */
#include "files/ui/UFormSheetImport.h"

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace qm {

TFormSheetImport::TFormSheetImport(QWidget* AOwner, const IThemePtr& ATheme, int32_t AImageWidth,
                                   int32_t AImageHeight, bool AAsSheet)
    : QDialog(AOwner), FImageWidth(AImageWidth), FImageHeight(AImageHeight)
{
    TDialogBuilder builder(this, ATheme,
                           AAsSheet ? Translate("Apri un PNG come spritesheet") : Translate("Importa spritesheet"), 420,
                           150);
    FSizeLabel = builder.AddLabel(TranslateFmt("Immagine di %d × %d pixel", AImageWidth, AImageHeight), false);
    FSizeLabel->resize(388, FSizeLabel->height());
    builder.Gap(28);
    FBySize = builder.AddRadio(Translate("Dimensione della cella"), "slice", true);
    // The default cell side is 32 pixels, or the picture's own side when that is 32 or less: a
    // 20×100 picture starts with cells 20 wide and 32 high.
    FCellW = builder.AddSpin(Translate("Larghezza"), 1, 4096, AImageWidth <= 32 ? AImageWidth : 32);
    FCellH = builder.AddSpin(Translate("Altezza"), 1, 4096, AImageHeight <= 32 ? AImageHeight : 32);
    FByGrid = builder.AddRadio(Translate("Righe e colonne"), "slice", false);
    FColumns = builder.AddSpin(Translate("Colonne"), 1, 1024, 1);
    FRows = builder.AddSpin(Translate("Righe"), 1, 1024, 1);
    builder.Gap(4);
    FSpacing = builder.AddSpin(Translate("Spaziatura (px)"), 0, 64, 0);
    FMargin = builder.AddSpin(Translate("Bordo esterno (px)"), 0, 64, 0);
    // Opening as a sheet keeps every cell: the check is hidden there, its row stays.
    FSkipEmpty = builder.AddCheck(Translate("Salta le celle trasparenti"), !AAsSheet);
    FSkipEmpty->setVisible(!AAsSheet);
    FPalette = builder.AddCombo(Translate("Colori"),
                                {Translate("Palette nuova dall'immagine"), Translate("Palette attuale (colore più vicino)")}, 0);
    builder.Finish(AAsSheet ? "Apri" : "Importa");
    // Switching the choice toggles both radios, so SliceChange runs twice; it only sets enabled
    // states from the checked radio, so the second call gives the same result.
    connect(FBySize, &QRadioButton::toggled, this, [this] { SliceChange(); });
    connect(FByGrid, &QRadioButton::toggled, this, [this] { SliceChange(); });
    // Run once here so the starting choice, by size, disables the columns and rows fields before
    // the dialog shows.
    SliceChange();
}

void TFormSheetImport::SliceChange()
{
    // Each way of cutting reads only its own pair of fields.
    const bool grid = FByGrid->isChecked();
    const std::string bySize = TranslateFmt("Si attiva scegliendo %s", Translate("Dimensione della cella"));
    const std::string byGrid = TranslateFmt("Si attiva scegliendo %s", Translate("Righe e colonne"));
    for (QSpinBox* size : {FCellW, FCellH}) SetEnabledBy(size, !grid, bySize);
    for (QSpinBox* count : {FColumns, FRows}) SetEnabledBy(count, grid, byGrid);
}

TSheetSlice TFormSheetImport::Slice() const
{
    // The grid path leaves the cell-size arithmetic to SheetSliceForGrid with the stored picture
    // size; the size path copies the fields as they are.
    if (FByGrid->isChecked())
        return SheetSliceForGrid(FImageWidth, FImageHeight, FColumns->value(), FRows->value(), FSpacing->value(),
                                 FMargin->value(), FSkipEmpty->isChecked());
    TSheetSlice slice;
    slice.CellWidth = FCellW->value();
    slice.CellHeight = FCellH->value();
    slice.Spacing = FSpacing->value();
    slice.Margin = FMargin->value();
    slice.SkipEmpty = FSkipEmpty->isChecked();
    return slice;
}

// Any index other than 1, including -1 for no selection, maps to 0, the new palette.
int32_t TFormSheetImport::Mode() const { return FPalette->currentIndex() == 1 ? 1 : 0; }

} // namespace qm
