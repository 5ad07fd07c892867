// Painting symmetry: the four symmetry entries of the "Simmetria" submenu, checked like radio
// items, and the position of the axes.

#include "mainwindow/UFormMain.h"
#include "mainwindow/UFormAxisPosition.h"

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"
#include "views/core/UViewCommands.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>

#include <algorithm>
#include <memory>

namespace qm {

// Returns a dialog owned by AOwner; the caller deletes it. The edits are named "AxisX" and "AxisY"
// so ActAxisPosition can find them with findChild. The stored values are shown through
// FormatAxisPosition.
QDialog* CreateAxisPositionForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AAxisX2, int32_t AAxisY2)
{
    auto* dialog = new QDialog(AOwner);
    TDialogBuilder builder(dialog, ATheme, Translate("Posizione degli assi (bordi dei pixel; ,5 = centro di un pixel)"),
                           460, 180);
    builder.AddEdit(Translate("Asse verticale, X"), FormatAxisPosition(AAxisX2))->setObjectName("AxisX");
    builder.AddEdit(Translate("Asse orizzontale, Y"), FormatAxisPosition(AAxisY2))->setObjectName("AxisY");
    builder.Finish("OK");
    return dialog;
}

// Sets the context's symmetry and clears its iso face swap. Only the symmetry action whose data
// equals the mode stays checked, and the iso symmetry action is unchecked, so the entries act like
// radio items.
void TFormMain::SetSymmetryMode(TSymmetryMode AMode)
{
    if (FContext) {
        FContext->SetSymmetry(AMode);
        FContext->SetIsoSwapFaces(false);
    }
    for (QAction* action : FSymmetryActions) action->setChecked(action->data().toInt() == static_cast<int>(AMode));
    if (FActIsoSymmetry) FActIsoSymmetry->setChecked(false);
}

void TFormMain::ActSymmetry()
{
    const auto* action = qobject_cast<QAction*>(sender());
    // The action's data is clamped to 0..3, so data of 7 gives mode 3. A call with no QAction
    // sender falls back to 0.
    const int mode = action ? std::clamp(action->data().toInt(), 0, 3) : 0;
    SetSymmetryMode(static_cast<TSymmetryMode>(mode));
}

void TFormMain::ActAxisPosition()
{
    if (!FContext) return;
    // The unique_ptr deletes the dialog on every return path. The dialog opens with the context's
    // current axis values.
    std::unique_ptr<QDialog> dialog(CreateAxisPositionForm(this, FTheme, FContext->AxisX2(), FContext->AxisY2()));
    if (dialog->exec() != QDialog::Accepted) return;
    // findChild relies on the object names set in CreateAxisPositionForm.
    const std::string xText = dialog->findChild<QLineEdit*>("AxisX")->text().toStdString();
    const std::string yText = dialog->findChild<QLineEdit*>("AxisY")->text().toStdString();
    // Both values start from the current axes. If either text fails to parse, the status shows an
    // example ("16 o 15,5") and neither axis is changed.
    int32_t x2 = FContext->AxisX2();
    int32_t y2 = FContext->AxisY2();
    if (!ParseAxisPosition(xText, x2) || !ParseAxisPosition(yText, y2)) {
        SetStatusMessage(Translate("Scrivi numeri come 16 o 15,5"));
        return;
    }
    FContext->SetAxisX2(x2);
    FContext->SetAxisY2(y2);
    // Moving the axes while symmetry is off turns on both axes so the new position takes effect.
    // Otherwise only a repaint is needed.
    if (FContext->Symmetry() == TSymmetryMode::None)
        SetSymmetryMode(TSymmetryMode::Both);
    else if (FCanvasView)
        FCanvasView->update();
}

} // namespace qm
