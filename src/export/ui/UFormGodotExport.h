#pragma once
// The option dialogs of the Godot-family exports: the tileset export for Godot, Tiled or LDtk,
// the palette-shader export, the animations export, and the small StyleBox and parallax option
// dialogs. Each offers "Aggiorna a ogni salvataggio"; the caller reads the results after the
// dialog closes with "Esporta" and fills in the path itself.

#include "export/UGodotExportDialogRules.h"
#include "model/UExportTargets.h"
#include "model/UTileset.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qm {

class TPalette;
class TSpriteDocument;

class TFormGodotExport : public QDialog {
public:
    // APalette may be null; when given it must outlive the dialog.
    TFormGodotExport(QWidget* AOwner, const IThemePtr& ATheme, const TGodotExportSettings& ASettings,
                     TTilesetExportFormat AFormat, const TPalette* APalette);

    TGodotExportSettings GetSettings() const;
    // True when the palette-shader box exists and is ticked.
    bool GetPaletteShader() const;
    bool GetUpdateOnSave() const;
    const std::vector<TPaletteCycle>& Cycles() const { return FCycles; }

    QLineEdit* FolderEdit() const { return FFolder; }
    QPushButton* FolderButton() const { return FFolderButton; }
    QLabel* FilesLabel() const { return FFiles; }

private:
    void UpdateFiles();
    void FolderClick();

    QLineEdit* FFolder = nullptr;
    QPushButton* FFolderButton = nullptr;
    QLineEdit* FName = nullptr;
    QSpinBox* FScale = nullptr;
    QCheckBox* FScene = nullptr;
    QCheckBox* FUpdateOnSave = nullptr;
    QLabel* FFiles = nullptr;
    TTilesetExportFormat FFormat;
    IThemePtr FTheme;
    const TPalette* FPalette;
    QCheckBox* FPaletteShader = nullptr;
    QComboBox* FOccluders = nullptr;
    QSpinBox* FTolerance = nullptr;
    QPushButton* FCyclesButton = nullptr;
    std::vector<TPaletteCycle> FCycles;
};

class TFormGodotPaletteExport : public QDialog {
public:
    // ADocument must outlive the dialog.
    TFormGodotPaletteExport(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument);

    // Kind GodotPalette, without a path.
    TExportTarget GetTarget() const;
    bool GetUpdateOnSave() const;

private:
    IThemePtr FTheme;
    const TSpriteDocument& FDocument;
    QSpinBox* FScale = nullptr;
    QComboBox* FRange = nullptr;
    QComboBox* FVariants = nullptr;
    std::vector<std::string> FVariantItems;
    QPushButton* FCyclesButton = nullptr;
    std::vector<TPaletteCycle> FCycles;
    QCheckBox* FScene = nullptr;
    QCheckBox* FUpdate = nullptr;
};

class TFormGodotAnimationsExport : public QDialog {
public:
    // ADocument must outlive the dialog.
    TFormGodotAnimationsExport(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument);

    // Kind GodotAnimations, without a path.
    TExportTarget GetTarget() const;
    bool GetUpdateOnSave() const;

private:
    void OptionsChange();

    IThemePtr FTheme;
    const TSpriteDocument& FDocument;
    QSpinBox* FScale = nullptr;
    QCheckBox* FTrim = nullptr;
    QCheckBox* FBoxes = nullptr;
    QCheckBox* FPoints = nullptr;
    QCheckBox* FEvents = nullptr;
    QCheckBox* FOccluders = nullptr;
    QCheckBox* FShader = nullptr;
    QCheckBox* FRewrite = nullptr;
    QCheckBox* FUpdate = nullptr;
    QSpinBox* FTolerance = nullptr;
    QPushButton* FCyclesButton = nullptr;
    std::vector<TPaletteCycle> FCycles;
};

// The StyleBox export's options: scale, the test scene with three panels, and the registration.
class TFormGodotStyleBoxExport : public QDialog {
public:
    TFormGodotStyleBoxExport(QWidget* AOwner, const IThemePtr& ATheme);

    // Kind GodotStyleBox, without a path.
    TExportTarget GetTarget() const;
    bool GetUpdateOnSave() const;

private:
    QSpinBox* FScale = nullptr;
    QCheckBox* FScene = nullptr;
    QCheckBox* FUpdate = nullptr;
};

// The parallax background export's options: scale and the registration, with a note on what
// is written and where the layers' settings come from.
class TFormGodotParallaxExport : public QDialog {
public:
    TFormGodotParallaxExport(QWidget* AOwner, const IThemePtr& ATheme);

    // Kind GodotParallax, without a path.
    TExportTarget GetTarget() const;
    bool GetUpdateOnSave() const;

private:
    QSpinBox* FScale = nullptr;
    QCheckBox* FUpdate = nullptr;
};

} // namespace qm
