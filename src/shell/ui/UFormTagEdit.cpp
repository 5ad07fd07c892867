/*
 * Builds the tag dialog through TDialogBuilder and reads the answers back through its getters. The
 * constructor turns the caller's 0-based frames into the 1-based numbers the spin boxes show, and
 * the getters subtract one again and put the two frames in order. Combo indexes map straight onto
 * the enum values, so the items' order must follow the enums' order.
 */
#include "shell/ui/UFormTagEdit.h"

#include "model/ULocalization.h"
#include "model/UTextUtils.h"
#include "shell/ui/UDialogBuilder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace qm {

TFormTagEdit::TFormTagEdit(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                           const std::string& ATagName, int AFromFrame, int AToFrame, int AFrameCount,
                           TAnimDirection ADirection, TFacing AFacing)
    : QDialog(AOwner)
{
    TDialogBuilder builder(this, ATheme, ATitle, 380, 120);
    FName = builder.AddEdit(Translate("Nome"), ATagName);
    // Example: frame 0 of a 10-frame strip shows as 1, in a range of 1 to 10.
    FFrom = builder.AddSpin(Translate("Dal frame"), 1, AFrameCount, AFromFrame + 1);
    FTo = builder.AddSpin(Translate("Al frame"), 1, AFrameCount, AToFrame + 1);
    FDirection = builder.AddCombo(Translate("Direzione"),
                                  {Translate("Avanti"), Translate("Indietro"), Translate("Ping-pong")},
                                  static_cast<int>(ADirection));
    FFacing = builder.AddCombo(Translate("Orientamento"),
                               {Translate("Nessuno"), Translate("Sud"), Translate("Sud-est"), Translate("Est"),
                                Translate("Nord-est"), Translate("Nord"), Translate("Nord-ovest"), Translate("Ovest"),
                                Translate("Sud-ovest")},
                               static_cast<int>(AFacing));
    builder.Finish("OK");
}

std::string TFormTagEdit::TagName() const
{
    // A name made only of blanks comes back empty.
    return TrimBlanks(FName->text().toStdString());
}

int TFormTagEdit::FromFrame() const
{
    // Example: "Dal frame" 7 and "Al frame" 3 give min 3, minus 1, so 2; ToFrame gives 6.
    return std::min(FFrom->value(), FTo->value()) - 1;
}

int TFormTagEdit::ToFrame() const
{
    return std::max(FFrom->value(), FTo->value()) - 1;
}

TAnimDirection TFormTagEdit::Direction() const
{
    // currentIndex is -1 when the combo has nothing selected, and that case reads as index 0, the
    // first direction.
    return static_cast<TAnimDirection>(std::max(0, FDirection->currentIndex()));
}

TFacing TFormTagEdit::Facing() const
{
    return static_cast<TFacing>(std::max(0, FFacing->currentIndex()));
}

} // namespace qm
