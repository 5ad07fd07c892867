/*
 * Builds small modal forms with TDialogBuilder and reads their values back. Each Create function
 * makes a form whose fields carry object names. Its Show counterpart runs that form modally,
 * deletes it through unique_ptr, and on acceptance looks the fields up by those names and writes
 * them into the reference parameters. The names in each Create and Show pair must therefore match.
 * A Show function returns false on cancel and leaves its outputs unchanged, with two exceptions:
 * ShowTerrainDialog also refuses a blank name, and ShowMapPngDialog writes AUpdate even when
 * cancelled.
 */
#include "tilemaps/ui/UTerrainDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <memory>

#include "model/ULocalization.h"
#include "model/UTextUtils.h"
#include "shell/UTerrainNames.h"
#include "shell/ui/UDialogBuilder.h"

namespace qm {

QDialog* CreateTerrainForm(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                           const std::string& AName, int32_t AColor)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, ATitle, 380, 120);
    builder.AddEdit(Translate("Nome"), AName)->setObjectName("Name");
    const std::array<std::string, 8> colors = TerrainColorNames();
    // The colour index is clamped to the eight names, so 9 selects 7 and -1 selects 0.
    builder.AddCombo(Translate("Colore"), {colors.begin(), colors.end()}, std::clamp(AColor, 0, 7))
        ->setObjectName("Color");
    builder.Finish("OK");
    return form;
}

bool ShowTerrainDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, std::string& AName,
                       int32_t& AColor)
{
    // The unique_ptr deletes the form on every return path.
    std::unique_ptr<QDialog> form(CreateTerrainForm(AOwner, ATheme, ATitle, AName, AColor));
    if (form->exec() != QDialog::Accepted) return false;
    const std::string name = TrimBlanks(form->findChild<QLineEdit*>("Name")->text().toStdString());
    // A name of only blanks counts as a cancel, and both outputs stay as they were.
    if (name.empty()) return false;
    AName = name;
    // currentIndex is -1 when the combo has no current item, which max turns into 0.
    AColor = std::max(0, form->findChild<QComboBox*>("Color")->currentIndex());
    return true;
}

QDialog* CreateTerrainSetModeForm(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                  TTerrainMode AMode)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, ATitle, 400, 120);
    builder
        .AddCombo(Translate("Modalità"),
                  {TerrainSetModeName(TTerrainMode::CornersAndSides), TerrainSetModeName(TTerrainMode::Corners),
                   TerrainSetModeName(TTerrainMode::Sides)},
                  static_cast<int>(AMode))
        ->setObjectName("Mode");
    builder.Finish("OK");
    return form;
}

bool ShowTerrainSetModeDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                              TTerrainMode& AMode)
{
    std::unique_ptr<QDialog> form(CreateTerrainSetModeForm(AOwner, ATheme, ATitle, AMode));
    if (form->exec() != QDialog::Accepted) return false;
    // The clamp keeps the index within the three items listed.
    AMode = static_cast<TTerrainMode>(std::clamp(form->findChild<QComboBox*>("Mode")->currentIndex(), 0, 2));
    return true;
}

QDialog* CreateMapSizeForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AColumns, int32_t ARows)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Dimensione della mappa"), 380, 160);
    // Both spin boxes limit the size to between 1 and 256.
    builder.AddSpin(Translate("Colonne"), 1, 256, AColumns)->setObjectName("Columns");
    builder.AddSpin(Translate("Righe"), 1, 256, ARows)->setObjectName("Rows");
    builder.Finish("OK");
    return form;
}

bool ShowMapSizeDialog(QWidget* AOwner, const IThemePtr& ATheme, int32_t& AColumns, int32_t& ARows)
{
    std::unique_ptr<QDialog> form(CreateMapSizeForm(AOwner, ATheme, AColumns, ARows));
    if (form->exec() != QDialog::Accepted) return false;
    AColumns = form->findChild<QSpinBox*>("Columns")->value();
    ARows = form->findChild<QSpinBox*>("Rows")->value();
    return true;
}

QDialog* CreateMapPngForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AScale)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Esporta la mappa in PNG"), 380, 160);
    // The scale is limited to between 1 and 16; the update box always starts unchecked.
    builder.AddSpin(Translate("Scala"), 1, 16, AScale)->setObjectName("Scale");
    builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false)->setObjectName("Update");
    builder.Finish("Esporta…");
    return form;
}

bool ShowMapPngDialog(QWidget* AOwner, const IThemePtr& ATheme, int32_t& AScale, bool& AUpdate)
{
    std::unique_ptr<QDialog> form(CreateMapPngForm(AOwner, ATheme, AScale));
    const bool confirmed = form->exec() == QDialog::Accepted;
    // The check box is read before the result is looked at, so AUpdate is written even on cancel.
    AUpdate = form->findChild<QCheckBox*>("Update")->isChecked();
    if (!confirmed) return false;
    AScale = form->findChild<QSpinBox*>("Scale")->value();
    return true;
}

QDialog* CreateSeamCheckForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t ADepth)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Controllo delle giunzioni"), 400, 200);
    // The border depth is limited to between 1 and 16 pixels.
    builder.AddSpin(Translate("Profondità del bordo (px)"), 1, 16, ADepth)->setObjectName("Depth");
    builder.Finish("Controlla");
    return form;
}

bool ShowSeamCheckDialog(QWidget* AOwner, const IThemePtr& ATheme, int32_t& ADepth)
{
    std::unique_ptr<QDialog> form(CreateSeamCheckForm(AOwner, ATheme, ADepth));
    if (form->exec() != QDialog::Accepted) return false;
    ADepth = form->findChild<QSpinBox*>("Depth")->value();
    return true;
}

} // namespace qm
