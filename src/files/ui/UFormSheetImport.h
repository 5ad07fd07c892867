#pragma once
// The dialog that asks how a PNG sheet is cut into cells: by cell size or by columns and rows,
// with spacing, an outer margin, skipping of empty cells and where the colours come from. It
// serves both the import of a sheet as an animation and the opening of a PNG as a sheet.

#include "files/USheetImport.h"
#include "shell/UTheme.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace qm {

class TFormSheetImport : public QDialog {
public:
    // AAsSheet: the picture opens as a sheet document (button "Apri", no skipping of empty cells).
    TFormSheetImport(QWidget* AOwner, const IThemePtr& ATheme, int32_t AImageWidth, int32_t AImageHeight, bool AAsSheet);

    // The cut the fields describe; with columns and rows the cells share what the margins and
    // the spacing leave of the picture. Raises ESpriteError for a count below 1.
    TSheetSlice Slice() const;
    // 0 a new palette from the picture, 1 the current palette (nearest colour).
    int32_t Mode() const;

    QRadioButton* BySize() const { return FBySize; }
    QRadioButton* ByGrid() const { return FByGrid; }
    QSpinBox* CellWidth() const { return FCellW; }
    QSpinBox* CellHeight() const { return FCellH; }
    QSpinBox* Columns() const { return FColumns; }
    QSpinBox* Rows() const { return FRows; }
    QSpinBox* Spacing() const { return FSpacing; }
    QSpinBox* Margin() const { return FMargin; }
    QCheckBox* SkipEmpty() const { return FSkipEmpty; }
    QComboBox* Palette() const { return FPalette; }
    QLabel* SizeLabel() const { return FSizeLabel; }

private:
    void SliceChange();

    QRadioButton *FBySize, *FByGrid;
    QSpinBox *FCellW, *FCellH, *FColumns, *FRows, *FSpacing, *FMargin;
    QCheckBox* FSkipEmpty;
    QComboBox* FPalette;
    QLabel* FSizeLabel;
    int32_t FImageWidth;
    int32_t FImageHeight;
};

} // namespace qm
