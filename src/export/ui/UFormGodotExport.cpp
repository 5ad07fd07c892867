// A plain form of the tileset export dialog: folder, name, scale, scene and update on save.

#include "export/ui/UFormGodotExport.h"

#include "model/ULocalization.h"
#include "model/UTextUtils.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace qm {

TFormGodotExport::TFormGodotExport(QWidget* AOwner, const IThemePtr& ATheme, const TGodotExportSettings& AInitial,
                                   TTilesetExportFormat AFormat, const TPalette* APalette)
    : QDialog(AOwner), FInitial(AInitial)
{
    const char* title = AFormat == TTilesetExportFormat::Tiled  ? "Tileset per Tiled…"
                        : AFormat == TTilesetExportFormat::Ldtk ? "Tileset per LDtk…"
                                                                : "Tileset…";
    TDialogBuilder builder(this, ATheme, Translate(title), 520, 140);
    FFolder = builder.AddEdit(Translate("Cartella di progetto"), AInitial.Folder);
    FName = builder.AddEdit(Translate("Nome"), AInitial.Name);
    FScale = builder.AddSpin(Translate("Scala"), 1, 16, AInitial.Scale);
    if (AFormat == TTilesetExportFormat::Tiled)
        FScene = builder.AddCheck(Translate("Mappa di prova (.tmx)"), AInitial.Scene);
    else if (AFormat == TTilesetExportFormat::Godot)
        FScene = builder.AddCheck(Translate("Scena con la mappa di prova (.tscn)"), AInitial.Scene);
    if (AFormat == TTilesetExportFormat::Godot && APalette)
        FPaletteShader = builder.AddCheck(Translate("Colori: palette con shader (indici e materiali)"), false);
    FUpdateOnSave = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Finish("Esporta");
}

TGodotExportSettings TFormGodotExport::GetSettings() const
{
    TGodotExportSettings settings = TGodotExportSettings::Default();
    settings.Occluders = FInitial.Occluders;
    settings.OccluderTolerance = FInitial.OccluderTolerance;
    settings.Folder = TrimBlanks(FFolder->text().toStdString());
    settings.Name = TrimBlanks(FName->text().toStdString());
    settings.Scale = FScale->value();
    settings.Scene = FScene ? FScene->isChecked() : true;
    return settings;
}

bool TFormGodotExport::GetPaletteShader() const { return FPaletteShader && FPaletteShader->isChecked(); }

bool TFormGodotExport::GetUpdateOnSave() const { return FUpdateOnSave->isChecked(); }

} // namespace qm
