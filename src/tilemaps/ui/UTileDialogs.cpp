/*
 * Builds and runs the tileset commands' option forms. Each Create function lays out a QDialog
 * through TDialogBuilder and tags every control with an object name. Each Show function creates
 * its form, runs it with exec, and on acceptance finds those controls again by name to copy their
 * values out. A control's name must match in both functions, because the lookup gives null for a
 * name it cannot find.
 */
#include "tilemaps/ui/UTileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <memory>

#include "model/ULocalization.h"
#include "model/UTextUtils.h"
#include "shell/ui/UDialogBuilder.h"
#include "tilemaps/UTilesetPanelRules.h"

namespace qm {

namespace {

template <typename TControl>
TControl* Child(QDialog& AForm, const char* AName)
{
    // findChild searches the whole child tree of the form and returns null when no child has that
    // name and type.
    return AForm.findChild<TControl*>(AName);
}

} // namespace

QDialog* CreateGenerateTilesForm(QWidget* AOwner, const IThemePtr& ATheme, bool AReplace)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Genera le tile dai pezzi"), 460, 150);
    QLabel* note = builder.AddLabel(
        Translate("Crea tutte le tile del terrain set corrente dai pezzi disegnati (le tile con i bit dei pezzi)."),
        true);
    note->setWordWrap(true);
    // The wrapped note is placed by hand in a box 40 pixels high and 460 − 32 = 428 wide, with 16
    // pixels of margin on each side, and the Gap of 44 that follows leaves room for it.
    note->setGeometry(16, static_cast<int>(builder.Y()), 460 - 32, 40);
    builder.Gap(44);
    builder.AddCheck(Translate("Sostituisci le tile già disegnate"), AReplace)->setObjectName("Replace");
    builder.Finish("Genera");
    return form;
}

bool ShowGenerateTilesDialog(QWidget* AOwner, const IThemePtr& ATheme, bool& AReplace)
{
    // The unique_ptr deletes the form on every return path, including rejection.
    std::unique_ptr<QDialog> form(CreateGenerateTilesForm(AOwner, ATheme, AReplace));
    // A rejected form returns before any control is read, so the caller's values stay as they
    // were.
    if (form->exec() != QDialog::Accepted) return false;
    AReplace = Child<QCheckBox>(*form, "Replace")->isChecked();
    return true;
}

QDialog* CreateTransformedCopyForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AColumns, int32_t ARows,
                                   TPoint ASource, TPoint ATarget, int32_t ATransform)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Copia trasformata"), 420, 180);
    // The spin maximums are the last column and row: 8 columns give 0..7, and an empty sheet still
    // gives 0..0 rather than a range ending at -1.
    const int32_t lastColumn = std::max(0, AColumns - 1), lastRow = std::max(0, ARows - 1);
    builder.AddSpin(Translate("Dalla colonna"), 0, lastColumn, ASource.X)->setObjectName("FromColumn");
    builder.AddSpin(Translate("Dalla riga"), 0, lastRow, ASource.Y)->setObjectName("FromRow");
    builder.AddSpin(Translate("Alla colonna"), 0, lastColumn, ATarget.X)->setObjectName("ToColumn");
    builder.AddSpin(Translate("Alla riga"), 0, lastRow, ATarget.Y)->setObjectName("ToRow");
    builder
        .AddCombo(Translate("Trasformazione"),
                  {Translate("Ruota di 90° in senso orario"), Translate("Ruota di 180°"),
                   Translate("Ruota di 90° in senso antiorario"), Translate("Specchia in orizzontale"),
                   Translate("Specchia in verticale")},
                  std::clamp(ATransform, 0, 4))
        ->setObjectName("Transform");
    builder.Finish("Copia");
    return form;
}

bool ShowTransformedCopyDialog(QWidget* AOwner, const IThemePtr& ATheme, int32_t AColumns, int32_t ARows,
                               bool /*ASquare*/, TPoint& ASource, TPoint& ATarget, int32_t& ATransform)
{
    std::unique_ptr<QDialog> form(
        CreateTransformedCopyForm(AOwner, ATheme, AColumns, ARows, ASource, ATarget, ATransform));
    if (form->exec() != QDialog::Accepted) return false;
    ASource = {Child<QSpinBox>(*form, "FromColumn")->value(), Child<QSpinBox>(*form, "FromRow")->value()};
    ATarget = {Child<QSpinBox>(*form, "ToColumn")->value(), Child<QSpinBox>(*form, "ToRow")->value()};
    ATransform = std::clamp(Child<QComboBox>(*form, "Transform")->currentIndex(), 0, 4);
    return true;
}

QDialog* CreateCollisionsForm(QWidget* AOwner, const IThemePtr& ATheme, const std::vector<std::string>& ANames,
                              int32_t ALayer, bool AAllTiles)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Collisioni dalla trasparenza"), 440, 150);
    // With no names, last is -1 and the combo starts with nothing selected; otherwise ALayer is
    // clamped, so 3 names and a layer of 7 select index 2.
    const int32_t last = static_cast<int32_t>(ANames.size()) - 1;
    builder.AddCombo(Translate("Livello fisico"), ANames, last < 0 ? -1 : std::clamp(ALayer, 0, last))
        ->setObjectName("Layer");
    builder.AddCombo(Translate("Tile"), {Translate("La tile corrente"), Translate("Tutte le tile disegnate")},
                     AAllTiles ? 1 : 0)
        ->setObjectName("Tiles");
    builder.Finish("OK");
    return form;
}

bool ShowCollisionsDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::vector<std::string>& ANames,
                          int32_t& ALayer, bool& AAllTiles)
{
    std::unique_ptr<QDialog> form(CreateCollisionsForm(AOwner, ATheme, ANames, ALayer, AAllTiles));
    if (form->exec() != QDialog::Accepted) return false;
    // With nothing selected the index is -1, which max turns into layer 0.
    ALayer = std::max(0, Child<QComboBox>(*form, "Layer")->currentIndex());
    AAllTiles = Child<QComboBox>(*form, "Tiles")->currentIndex() == 1;
    return true;
}

QDialog* CreatePhysicsLayerForm(QWidget* AOwner, const IThemePtr& ATheme, const TPhysicsLayer& ALayer)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Livello fisico"), 420, 170);
    builder.AddEdit(Translate("Nome"), ALayer.Name)->setObjectName("Name");
    // The spins show bit numbers 1..32 instead of raw masks, and MaskOfBitNumber turns each chosen
    // number back into a mask on confirmation.
    builder.AddSpin(Translate("Strato di collisione"), 1, 32, MaskBitNumber(ALayer.Layer))->setObjectName("Layer");
    builder.AddSpin(Translate("Maschera di collisione"), 1, 32, MaskBitNumber(ALayer.Mask))->setObjectName("Mask");
    builder.Finish("OK");
    return form;
}

bool ShowPhysicsLayerDialog(QWidget* AOwner, const IThemePtr& ATheme, TPhysicsLayer& ALayer)
{
    std::unique_ptr<QDialog> form(CreatePhysicsLayerForm(AOwner, ATheme, ALayer));
    if (form->exec() != QDialog::Accepted) return false;
    const std::string name = TrimBlanks(Child<QLineEdit>(*form, "Name")->text().toStdString());
    // A confirmed but blank name still answers false, and the name, layer and mask are all left
    // unchanged.
    if (name.empty()) return false;
    ALayer.Name = name;
    ALayer.Layer = MaskOfBitNumber(Child<QSpinBox>(*form, "Layer")->value());
    ALayer.Mask = MaskOfBitNumber(Child<QSpinBox>(*form, "Mask")->value());
    return true;
}

QDialog* CreateDataLayerForm(QWidget* AOwner, const IThemePtr& ATheme, const TDataLayer& ALayer)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Livello di dati"), 420, 120);
    builder.AddEdit(Translate("Nome"), ALayer.Name)->setObjectName("Name");
    builder
        .AddCombo(Translate("Tipo"), {Translate("Sì/no"), Translate("Intero"), Translate("Decimale"), Translate("Testo")},
                  static_cast<int>(ALayer.Kind))
        ->setObjectName("Kind");
    builder.Finish("OK");
    return form;
}

bool ShowDataLayerDialog(QWidget* AOwner, const IThemePtr& ATheme, TDataLayer& ALayer)
{
    std::unique_ptr<QDialog> form(CreateDataLayerForm(AOwner, ATheme, ALayer));
    if (form->exec() != QDialog::Accepted) return false;
    const std::string name = TrimBlanks(Child<QLineEdit>(*form, "Name")->text().toStdString());
    if (name.empty()) return false;
    ALayer.Name = name;
    // The clamp keeps the cast inside TDataKind's four values.
    ALayer.Kind = static_cast<TDataKind>(std::clamp(Child<QComboBox>(*form, "Kind")->currentIndex(), 0, 3));
    return true;
}

QDialog* CreateLevelImportForm(QWidget* AOwner, const IThemePtr& ATheme, const TLevelImportOptions& AOptions)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Importa un livello come tileset"), 460, 200);
    // Tile sizes may be 1..256, while offsets start at 0 and stop at 255.
    builder.AddSpin(Translate("Larghezza della tile"), 1, 256, AOptions.TileWidth)->setObjectName("TileWidth");
    builder.AddSpin(Translate("Altezza della tile"), 1, 256, AOptions.TileHeight)->setObjectName("TileHeight");
    builder.AddSpin(Translate("Offset orizzontale"), 0, 255, AOptions.OffsetX)->setObjectName("OffsetX");
    builder.AddSpin(Translate("Offset verticale"), 0, 255, AOptions.OffsetY)->setObjectName("OffsetY");
    builder.AddCheck(Translate("Riconosci le tile ruotate o specchiate"), AOptions.Transforms)
        ->setObjectName("Transforms");
    builder
        .AddCombo(Translate("Colori"),
                  {Translate("Palette nuova dall'immagine"), Translate("Palette attuale (colore più vicino)")},
                  AOptions.UseCurrentPalette ? 1 : 0)
        ->setObjectName("Colors");
    builder.Finish("Importa");
    return form;
}

bool ShowLevelImportDialog(QWidget* AOwner, const IThemePtr& ATheme, TLevelImportOptions& AOptions)
{
    std::unique_ptr<QDialog> form(CreateLevelImportForm(AOwner, ATheme, AOptions));
    if (form->exec() != QDialog::Accepted) return false;
    AOptions.TileWidth = Child<QSpinBox>(*form, "TileWidth")->value();
    AOptions.TileHeight = Child<QSpinBox>(*form, "TileHeight")->value();
    AOptions.OffsetX = Child<QSpinBox>(*form, "OffsetX")->value();
    AOptions.OffsetY = Child<QSpinBox>(*form, "OffsetY")->value();
    AOptions.Transforms = Child<QCheckBox>(*form, "Transforms")->isChecked();
    // Index 1 is the entry for the current palette with nearest colours, and index 0 builds a new
    // palette from the picture.
    AOptions.UseCurrentPalette = Child<QComboBox>(*form, "Colors")->currentIndex() == 1;
    return true;
}

} // namespace qm
