#pragma once
// The editor of one export target: its kind (a built-in kind or an exporter script), output
// file, update on save, and the options of every kind, the rows that do not apply disabled.

#include "model/UExportTargets.h"
#include "scripting/UExportTargetRules.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qm {

class TSpriteDocument;

class TFormExportTarget : public QDialog {
public:
    // Edits a copy of ATarget; ADocument must outlive the dialog. A file typed as a relative
    // path is AProjectFolder's (the project's folder; "" for a document never saved).
    TFormExportTarget(QWidget* AOwner, const IThemePtr& ATheme, TSpriteDocument& ADocument, const std::string& ATitle,
                      const TExportTarget& ATarget, const std::string& AProjectFolder = "");

    // The edited target; meant for after the dialog was confirmed.
    TExportTarget GetTarget() const;
    // Confirms unless the typed path is refused (TypedTargetPathRefusal), which it says.
    void accept() override;

    QComboBox* KindCombo() const { return FKind; }
    QLineEdit* PathEdit() const { return FPath; }
    QPushButton* ParamsButton() const { return FParams; }
    QPushButton* CyclesButton() const { return FCyclesButton; }

private:
    void KindChange();
    void BrowseClick();
    void ParamsClick();
    void CyclesClick();
    TExportKindEntry SelectedEntry() const;
    TScriptInfoPtr SelectedScript() const;
    std::string SelectedExtension() const;

    TSpriteDocument& FDocument;
    IThemePtr FTheme;
    std::vector<TExportKindEntry> FEntries;
    std::string FScriptParams;
    QPushButton* FParams;
    QComboBox* FKind;
    QLineEdit* FPath;
    QCheckBox* FEnabled;
    QSpinBox* FScale;
    QSpinBox* FFrame;
    QCheckBox* FIndexed;
    QComboBox* FTag;
    QComboBox* FLayout;
    QSpinBox *FColumns, *FSpacing, *FBorder, *FExtrude;
    QCheckBox* FTrim;
    QCheckBox* FScene;
    QComboBox* FNormalMap;
    QComboBox* FVariants;
    std::vector<std::string> FVariantItems;
    int32_t FShownItem = -1;
    std::string FShownVariant;
    QCheckBox* FPaletteShader;
    QCheckBox *FAnimBoxes, *FAnimPoints, *FAnimEvents;
    QComboBox* FOccluders;
    QSpinBox* FTolerance;
    QPushButton* FCyclesButton;
    std::vector<TPaletteCycle> FCycles;
    std::string FProjectFolder;
};

} // namespace qm
