#pragma once
// The spritesheet export dialog: the generic sheet with JSON, or the Godot SpriteFrames resource.

#include "export/USpriteSheet.h"
#include "model/UExportTargets.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace qm {

class TSpriteDocument;

class TFormSheetExport : public QDialog {
public:
    // ADocument must outlive the dialog.
    TFormSheetExport(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument, bool AForGodot);

    TSheetExportOptions Options() const;
    TExportVariants GetVariants() const;
    std::string GetVariantName() const;
    bool GetPaletteShader() const;
    bool GetUpdateOnSave() const;
    // The chosen tag's display name; empty for all frames and in Godot mode.
    std::string GetTagName() const;
    const std::vector<TPaletteCycle>& Cycles() const { return FCycles; }

private:
    void CyclesClick();

    QComboBox* FLayout;
    QSpinBox* FColumns;
    QSpinBox* FSpacing;
    QSpinBox* FBorder;
    QSpinBox* FExtrude;
    QCheckBox* FTrim;
    QComboBox* FNormalMap;
    QSpinBox* FScale;
    QComboBox* FRange = nullptr;
    QCheckBox* FUpdateOnSave;
    QComboBox* FVariants;
    std::vector<std::string> FVariantItems;
    const TSpriteDocument& FDocument;
    IThemePtr FTheme;
    QCheckBox* FPaletteShader = nullptr;
    QPushButton* FCyclesButton = nullptr;
    std::vector<TPaletteCycle> FCycles;
};

} // namespace qm
