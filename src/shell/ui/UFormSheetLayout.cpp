/*
 * Sets a grid of equal cells through six spin boxes. Every change runs UpdateInfo, which passes
 * the field values through CheckSheetLayout. That check returns a corrected layout, an information
 * text and whether the sheet fits, and OK is enabled only when it fits. With a frame count of at
 * least 1, the cell size and rows are fixed, and the rows are recomputed from the columns on each
 * change. Layout() runs the same check and builds the final TSheetLayout from its result.
 */
#include "shell/ui/UFormSheetLayout.h"

#include "model/ULocalization.h"
#include "shell/USheetLayoutInfo.h"
#include "shell/ui/UDialogBuilder.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace qm {

TFormSheetLayout::TFormSheetLayout(QWidget* AOwner, const IThemePtr& ATheme, const TSheetLayout& ALayout,
                                   int AFrameCount, bool ATiles)
    : QDialog(AOwner), FOld(ALayout), FFrameCount(std::max(0, AFrameCount)), FTiles(ATiles)
{
    const bool frames = FFrameCount >= 1;
    TDialogBuilder builder(this, ATheme,
                           frames ? Translate("Disponi i frame in un foglio") : Translate("Disposizione del foglio"), 440,
                           200);
    FCellW = builder.AddSpin(FTiles ? Translate("Larghezza della tile") : Translate("Larghezza dello sprite"), 1, MaxSheetSide,
                             ALayout.CellWidth);
    FCellH = builder.AddSpin(FTiles ? Translate("Altezza della tile") : Translate("Altezza dello sprite"), 1, MaxSheetSide,
                             ALayout.CellHeight);
    // In frames mode the columns run from 1 to the frame count; with 12 frames that is 1 to 12.
    // Otherwise the cap is 512.
    FColumns = builder.AddSpin(Translate("Colonne"), 1, frames ? FFrameCount : 512, ALayout.Columns);
    // Arranged frames may need more rows than a sheet is given by hand.
    FRows = builder.AddSpin(Translate("Righe"), 1, std::max(512, FFrameCount), ALayout.Rows);
    FSpacing = builder.AddSpin(Translate("Spaziatura (px)"), 0, 64, ALayout.Spacing);
    FMargin = builder.AddSpin(Translate("Bordo esterno (px)"), 0, 64, ALayout.Margin);
    builder.Gap(4);
    FInfo = builder.AddLabel("", true);
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed size with word wrap lets the information text run over more than one line under the
    // fields.
    FInfo->resize(408, 36);
    builder.Gap(30);
    builder.Finish("OK");
    // Finish makes OK the default button, and it is picked out here. FOk stays null if none is
    // default, which UpdateInfo checks.
    for (auto* button : findChildren<QPushButton*>())
        if (button->isDefault()) FOk = button;
    if (frames)
        for (QSpinBox* fixed : {FCellW, FCellH, FRows}) fixed->setEnabled(false);
    for (QSpinBox* spin : {FCellW, FCellH, FColumns, FRows, FSpacing, FMargin})
        connect(spin, &QSpinBox::valueChanged, this, [this] { UpdateInfo(); });
    // Sets the derived rows, the text and OK's state before the dialog is first shown.
    UpdateInfo();
}

TSheetLayout TFormSheetLayout::Layout() const
{
    // The same check as UpdateInfo, without FTiles. TSheetLayout::Create is then called on the
    // checked values.
    const TSheetLayout layout = CheckSheetLayout({FCellW->value(), FCellH->value(), FColumns->value(), FRows->value(),
                                                  FSpacing->value(), FMargin->value()},
                                                 FFrameCount, FOld)
                                    .Layout;
    return TSheetLayout::Create(layout.CellWidth, layout.CellHeight, layout.Columns, layout.Rows, layout.Spacing,
                                layout.Margin);
}

void TFormSheetLayout::UpdateInfo()
{
    const TSheetLayoutCheck check = CheckSheetLayout({FCellW->value(), FCellH->value(), FColumns->value(),
                                                      FRows->value(), FSpacing->value(), FMargin->value()},
                                                     FFrameCount, FOld, FTiles);
    if (FFrameCount >= 1) {
        // Without the blocker, writing the derived rows would fire valueChanged and run UpdateInfo
        // again from inside itself.
        const QSignalBlocker quiet(FRows);
        FRows->setValue(check.Layout.Rows);
    }
    FInfo->setText(QString::fromStdString(check.Info));
    // OK follows the check, so an oversized sheet cannot be accepted.
    if (FOk) FOk->setEnabled(check.Fits);
}

} // namespace qm
