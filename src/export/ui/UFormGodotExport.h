#pragma once
// The tileset export dialog for Godot, Tiled or LDtk.

#include "export/UGodotExportDialogRules.h"
#include "model/UExportTargets.h"
#include "model/UTileset.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace qm {

class TPalette;

class TFormGodotExport : public QDialog {
    Q_OBJECT
public:
    // APalette may be null; the palette-shader row exists only for Godot with a palette.
    TFormGodotExport(QWidget* AOwner, const IThemePtr& ATheme, const TGodotExportSettings& AInitial,
                     TTilesetExportFormat AFormat, const TPalette* APalette);

    TGodotExportSettings GetSettings() const;
    bool GetPaletteShader() const;
    bool GetUpdateOnSave() const;
    const std::vector<TPaletteCycle>& Cycles() const { return FCycles; }

private:
    QLineEdit* FFolder = nullptr;
    QLineEdit* FName = nullptr;
    QSpinBox* FScale = nullptr;
    QCheckBox* FScene = nullptr;
    QCheckBox* FUpdateOnSave = nullptr;
    QCheckBox* FPaletteShader = nullptr;
    TGodotExportSettings FInitial;
    std::vector<TPaletteCycle> FCycles;
};

} // namespace qm
