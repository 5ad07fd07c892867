// Painting symmetry: the four symmetry entries of the "Simmetria" submenu, checked like radio
// items, the position of the axes and the isometric symmetry.

#include "mainwindow/parts/USymmetryPart.h"

#include "mainwindow/UFormAxisPosition.h"

#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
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

// The dialog is created with new and owned by the caller; ActAxisPosition wraps it in a
// unique_ptr. Axis values are in doubled units, as ActIsoSymmetry shows by storing twice the grid
// origin, and FormatAxisPosition turns them into text.
QDialog* CreateAxisPositionForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AAxisX2, int32_t AAxisY2)
{
    auto* dialog = new QDialog(AOwner);
    TDialogBuilder builder(dialog, ATheme, Translate("Posizione degli assi (bordi dei pixel; ,5 = centro di un pixel)"),
                           460, 180);
    // The object names are what ActAxisPosition uses with findChild to read the two edits back.
    builder.AddEdit(Translate("Asse verticale, X"), FormatAxisPosition(AAxisX2))->setObjectName("AxisX");
    builder.AddEdit(Translate("Asse orizzontale, Y"), FormatAxisPosition(AAxisY2))->setObjectName("AxisY");
    builder.Finish("OK");
    return dialog;
}

void TSymmetryPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActSymmetry", [this] { ActSymmetry(); });
    ACommands.emplace("ActAxisPosition", [this] { ActAxisPosition(); });
    ACommands.emplace("ActToggleIsoSymmetry", [this] { ActIsoSymmetry(); });
}

// Once the menu actions exist, the mode is reset, so the context and the check marks start out
// agreeing.
void TSymmetryPart::MenusBuilt() { SetSymmetryMode(TSymmetryMode::None); }

void TSymmetryPart::SetSymmetryMode(TSymmetryMode AMode)
{
    if (TToolContext* context = FHost.Context()) {
        context->SetSymmetry(AMode);
        // Every mode change through here turns face swapping off; ActIsoSymmetry switches it back
        // on only after calling this.
        context->SetIsoSwapFaces(false);
    }
    // Each symmetry entry stores its mode as an integer in its data, so exactly the entry whose
    // value equals AMode ends up checked.
    for (QAction* action : FHost.CommandActions("ActSymmetry"))
        action->setChecked(action->data().toInt() == static_cast<int>(AMode));
    if (QAction* iso = FHost.CommandAction("ActToggleIsoSymmetry")) iso->setChecked(false);
}

void TSymmetryPart::ActSymmetry()
{
    const QAction* action = FHost.TriggeredAction();
    // The action's data is clamped to 0..3, and no triggered action means 0; the result is then
    // cast to the mode.
    const int mode = action ? std::clamp(action->data().toInt(), 0, 3) : 0;
    SetSymmetryMode(static_cast<TSymmetryMode>(mode));
}

void TSymmetryPart::ActAxisPosition()
{
    TToolContext* context = FHost.Context();
    if (!context) return;
    std::unique_ptr<QDialog> dialog(
        CreateAxisPositionForm(FHost.DialogOwner(), FHost.Theme(), context->AxisX2(), context->AxisY2()));
    if (dialog->exec() != QDialog::Accepted) return;
    const std::string xText = dialog->findChild<QLineEdit*>("AxisX")->text().toStdString();
    const std::string yText = dialog->findChild<QLineEdit*>("AxisY")->text().toStdString();
    // The current axes are the starting values. If either text fails to parse, the method returns
    // before anything is stored, so neither axis moves.
    int32_t x2 = context->AxisX2();
    int32_t y2 = context->AxisY2();
    if (!ParseAxisPosition(xText, x2) || !ParseAxisPosition(yText, y2)) {
        FHost.SetStatusMessage(Translate("Scrivi numeri come 16 o 15,5"));
        return;
    }
    context->SetAxisX2(x2);
    context->SetAxisY2(y2);
    // Placing the axes while symmetry is off turns on Both, so the new axes have an effect.
    // Otherwise only the canvas is repainted to show them.
    if (context->Symmetry() == TSymmetryMode::None)
        SetSymmetryMode(TSymmetryMode::Both);
    else if (TPixelCanvasView* canvas = FHost.CanvasView())
        canvas->update();
}

void TSymmetryPart::ActIsoSymmetry()
{
    TToolContext* context = FHost.Context();
    TSpriteDocument* document = FHost.Document();
    if (!context || !document) return;
    QAction* iso = FHost.CommandAction("ActToggleIsoSymmetry");
    // While the isometric entry is checked, triggering it switches symmetry off; SetSymmetryMode
    // also unchecks the entry.
    if (iso && iso->isChecked()) {
        SetSymmetryMode(TSymmetryMode::None);
        return;
    }
    // The vertical axis goes on the isometric origin, doubled to match the axis units; e.g. origin
    // 16 is stored as 32.
    context->SetAxisX2(2 * document->Grids().Iso.OriginX);
    SetSymmetryMode(TSymmetryMode::Vertical);
    // This has to follow SetSymmetryMode, which sets the swap to false.
    context->SetIsoSwapFaces(true);
    if (iso) iso->setChecked(true);
}

void TSymmetryPart::UpdateActions()
{
    const TSpriteDocument* document = FHost.Document();
    // The entry is enabled only when a document is open and its isometric grid is on.
    if (QAction* iso = FHost.CommandAction("ActToggleIsoSymmetry")) iso->setEnabled(document && document->Grids().IsoEnabled);
}

} // namespace qm
