#pragma once
// The dialog that sets a sheet of equal cells: re-laying out a sheet document, or arranging the
// frames of an animation into a sheet.

#include "model/USheetLayout.h"
#include "shell/UTheme.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace qm {

class TFormSheetLayout : public QDialog {
public:
    // AFrameCount >= 1 arranges that many frames: the cell size and the rows are then fixed and
    // the columns go up to the frame count. ALayout gives the first values. ATiles names the cells
    // of a tileset's atlas as its tiles.
    TFormSheetLayout(QWidget* AOwner, const IThemePtr& ATheme, const TSheetLayout& ALayout, int AFrameCount,
                     bool ATiles = false);

    // The layout of the fields; in frames mode the rows follow from the frame count. Raises
    // ESpriteError for a sheet larger than the largest canvas, which OK never lets through.
    TSheetLayout Layout() const;
    // Runs on every change of a field: the derived rows, the information line and OK.
    void UpdateInfo();

    QSpinBox* CellWidth() const { return FCellW; }
    QSpinBox* CellHeight() const { return FCellH; }
    QSpinBox* Columns() const { return FColumns; }
    QSpinBox* Rows() const { return FRows; }
    QSpinBox* Spacing() const { return FSpacing; }
    QSpinBox* Margin() const { return FMargin; }
    QLabel* Info() const { return FInfo; }
    QPushButton* OkButton() const { return FOk; }

private:
    QSpinBox *FCellW, *FCellH, *FColumns, *FRows, *FSpacing, *FMargin;
    QLabel* FInfo;
    QPushButton* FOk = nullptr;
    TSheetLayout FOld;  // the layout the dialog opened with
    int FFrameCount;
    bool FTiles;
};

} // namespace qm
