/*
 * Declares the grids-and-snap dialog, which owns a clone of the grid settings and exposes each of
 * its controls through an accessor. The editing methods are public, callable directly as well as
 * through the control signals the constructor connects to them.
 */
#pragma once
// "Griglie e snap": the document's rectangular grids and the snapping options, edited on a copy
// of its grid settings that the caller reads after OK.

#include "model/UGridSettings.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace qm {

class TFormGrids : public QDialog {
public:
    TFormGrids(QWidget* AOwner, const IThemePtr& ATheme, const TGridSettings& ASettings);

    // The working copy, owned by the dialog.
    const TGridSettings& Work() const { return *FWork; }

    void RefreshList();
    void RefreshSnapGrids();
    void ShowSelected();
    void GridChanged();
    void SnapChanged();
    void AddGrid();
    void RemoveGrid();

    QListWidget* List() const { return FList; }
    QLineEdit* NameEdit() const { return FName; }
    QCheckBox* Visible() const { return FVisible; }
    QSpinBox* CellWidth() const { return FCellW; }
    QSpinBox* CellHeight() const { return FCellH; }
    QSpinBox* OffsetX() const { return FOffX; }
    QSpinBox* OffsetY() const { return FOffY; }
    QSpinBox* Opacity() const { return FOpacity; }
    QComboBox* ColorCombo() const { return FColor; }
    QComboBox* StyleCombo() const { return FStyle; }
    QCheckBox* Snap() const { return FSnap; }
    QComboBox* SnapMode() const { return FSnapMode; }
    QComboBox* SnapGrid() const { return FSnapGrid; }
    QComboBox* Preset() const { return FPreset; }
    QPushButton* AddButton() const { return FAdd; }
    QPushButton* RemoveButton() const { return FRemove; }

private:
    // The list's current row when it indexes an existing grid, otherwise -1.
    int Selected() const;

    // The clone, edited in place: each control change is written here at once, and nothing in the
    // dialog undoes those writes on Cancel.
    std::unique_ptr<TGridSettings> FWork;
    // Theme colours kept for drawing colour swatches after construction.
    TThemeColors FColors;
    QListWidget* FList;
    QLineEdit* FName;
    QCheckBox* FVisible;
    QSpinBox *FCellW, *FCellH, *FOffX, *FOffY, *FOpacity;
    QComboBox *FColor, *FStyle;
    QCheckBox* FSnap;
    QComboBox *FSnapMode, *FSnapGrid, *FPreset;
    QPushButton *FAdd, *FRemove;
    // True while the dialog itself updates controls; the change handlers return at once while it
    // is set.
    bool FLoading = false;
};

} // namespace qm
