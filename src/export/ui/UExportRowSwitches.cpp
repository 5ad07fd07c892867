/*
 * Each function switches one export-dialog row on or off through SetEnabledBy, giving it a
 * translated text that names the choice turning the row on. The dialogs call them on every change
 * of that choice and once after building.
 */
#include "export/ui/UExportRowSwitches.h"

#include "export/UExportDialogRules.h"
#include "export/UGodotExportDialogRules.h"
#include "model/ULocalization.h"
#include "model/UExportTargets.h"
#include "shell/ui/UDialogBuilder.h"

#include <QPushButton>
#include <QSpinBox>

namespace qm {

void FollowSheetLayout(QSpinBox* AColumns, int ALayoutIndex)
{
    // The grid's enum value serves both as the index the layout combo must show and as the
    // position of its caption in SheetLayoutItems, so those items must follow the
    // TExportSheetLayout order.
    const int grid = static_cast<int>(TExportSheetLayout::Grid);
    SetEnabledBy(AColumns, ALayoutIndex == grid,
                 EnabledWith(Translate("Disposizione"), SheetLayoutItems()[static_cast<size_t>(grid)]));
}

void FollowPaletteShader(QPushButton* ACyclesButton, bool AShaderTicked)
{
    SetEnabledBy(ACyclesButton, AShaderTicked,
                 TranslateFmt("Si attiva spuntando %s", Translate("Colori: palette con shader (indici e materiali)")));
}

void FollowOccluderSource(QSpinBox* ATolerance, int ASourceIndex)
{
    // Index 0 is the first OccluderSourceItems entry, the one named in the text; any other source
    // has an outline to simplify.
    SetEnabledBy(ATolerance, ASourceIndex > 0,
                 TranslateFmt("Si attiva con %s diverso da %s", Translate("Occlusione per le luci"),
                              OccluderSourceItems().front()));
}

void FollowOccluderBox(QSpinBox* ATolerance, bool AOccludersTicked, const std::string& ABoxCaption)
{
    SetEnabledBy(ATolerance, AOccludersTicked, TranslateFmt("Si attiva spuntando %s", ABoxCaption));
}

} // namespace qm
