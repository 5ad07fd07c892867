/*
 * Collects outline options through five combo boxes. GetOptions answers a copy of the options the
 * dialog was opened with, with placement, neighbours, source and target replaced; the frame choice
 * comes back on its own through GetFrames. Each combo row is cast straight to its enum, so item
 * order must follow the enum order.
 */
#include "operations/ui/UFormOutline.h"

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"

#include <QComboBox>

#include <algorithm>

namespace qm {

namespace {

int IndexOf(const QComboBox* ACombo)
{
    // An unselected combo reports -1; this turns that into row 0, so the enum casts never see a
    // negative value.
    return std::max(0, ACombo->currentIndex());
}

} // namespace

TFormOutline::TFormOutline(QWidget* AOwner, const IThemePtr& ATheme, const TOutlineOptions& AOptions,
                           TOutlineFrames AFrames, bool AIsAnimation)
    : QDialog(AOwner), FGiven(AOptions)
{
    TDialogBuilder builder(this, ATheme, Translate("Contorno"), 480, 150);
    FPlacement = builder.AddCombo(Translate("Posizione"), OutlinePlacementNames(), static_cast<int>(AOptions.Placement));
    FPlacement->setObjectName("Placement");
    // Row 1 means diagonal neighbours are included.
    FNeighbours = builder.AddCombo(Translate("Vicini"), OutlineNeighbourNames(), AOptions.Diagonals ? 1 : 0);
    FNeighbours->setObjectName("Neighbours");
    FSource = builder.AddCombo(Translate("Contenuto"), OutlineSourceNames(), static_cast<int>(AOptions.Source));
    FSource->setObjectName("Source");
    FTarget = builder.AddCombo(Translate("Scrivi in"), OutlineTargetNames(), static_cast<int>(AOptions.Target));
    FTarget->setObjectName("Target");
    FFrames = builder.AddCombo(
        Translate("Frame"),
        {Translate("Frame corrente"), Translate("Frame scelti nella film strip"), Translate("Tutti i frame")},
        static_cast<int>(AFrames));
    FFrames->setObjectName("Frames");
    // Disabled unless the document is an animation; the combo still holds AFrames, which GetFrames
    // then returns unchanged.
    FFrames->setEnabled(AIsAnimation);
    builder.Gap(4);
    builder.Finish("Disegna");
}

TOutlineOptions TFormOutline::GetOptions() const
{
    // Copying FGiven carries the fields without controls, such as colour and layer name, through
    // untouched.
    TOutlineOptions options = FGiven;
    options.Placement = static_cast<TOutlinePlacement>(IndexOf(FPlacement));
    // Compared directly, so an unselected combo means no diagonals.
    options.Diagonals = FNeighbours->currentIndex() == 1;
    options.Source = static_cast<TOutlineSource>(IndexOf(FSource));
    options.Target = static_cast<TOutlineTarget>(IndexOf(FTarget));
    return options;
}

TOutlineFrames TFormOutline::GetFrames() const
{
    return static_cast<TOutlineFrames>(IndexOf(FFrames));
}

} // namespace qm
