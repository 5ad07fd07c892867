#pragma once
// The palette's properties (name, colour limit, bits per channel, lock) and the palette library
// dialog (a preset shown with the palette it would give, and how the pixels follow). Neither
// changes the document: the caller reads the results after OK.

#include <QDialog>

#include <memory>
#include <string>

#include "operations/UPaletteOps.h"
#include "shell/UTheme.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qm {

class TPaintBox;
class TPalette;
class TPaletteLibrary;
class TPalettePreset;

class TFormPaletteProperties : public QDialog {
public:
    TFormPaletteProperties(QWidget* AOwner, const IThemePtr& ATheme, const TPalette& APalette);

    std::string PaletteName() const;
    int MaxColors() const;
    int ChannelBits() const;
    bool Locked() const;

private:
    QLineEdit* FName = nullptr;
    QSpinBox* FLimit = nullptr;
    QSpinBox* FBits = nullptr;
    QCheckBox* FLocked = nullptr;
};

// Cell size and columns with which the library preview lays out ACount colours in a box.
void PalettePreviewGrid(int ACount, double ABoxWidth, double ABoxHeight, int& ACell, int& AColumns);

class TFormPalettePresets : public QDialog {
public:
    TFormPalettePresets(QWidget* AOwner, const IThemePtr& ATheme, const TPaletteLibrary& ALibrary,
                        const TPalette& ACurrent);

    // The chosen preset, null when none.
    const TPalettePreset* Preset() const;
    TPaletteApplyMode Mode() const;

private:
    void SelectionChanged();
    void PreviewPaint(QPainter& APainter);

    IThemePtr FTheme;
    const TPaletteLibrary& FLibrary;
    const TPalette& FCurrent;
    QListWidget* FList = nullptr;
    QLabel* FTitle = nullptr;
    QLabel* FDescription = nullptr;
    QLabel* FSource = nullptr;
    QLabel* FInfo = nullptr;
    TPaintBox* FPreview = nullptr;
    QRadioButton* FNearest = nullptr;
    QRadioButton* FKeep = nullptr;
    QPushButton* FApply = nullptr;
};

} // namespace qm
