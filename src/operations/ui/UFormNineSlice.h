#pragma once
// The nine-slice preview dialog: the four borders and the two modes of one cell, and the cell
// rendered at a test size with the borders marked.

#include <QDialog>
#include <QImage>

#include "algorithms/URgbaImage.h"
#include "model/UNineSlice.h"
#include "shell/UTheme.h"

class QComboBox;
class QPainter;
class QPushButton;
class QSpinBox;

namespace qm {

class TPaintBox;

// The device pixels per picture pixel of the preview: AZoomIndex 0 fits the box (at least 1),
// 1..6 are the factors 1, 2, 3, 4, 6, 8 times the rounded device scale.
int NineSliceZoom(int AZoomIndex, double ABoxWidth, double ABoxHeight, int ABitmapWidth, int ABitmapHeight,
                  double ADeviceScale);

class TFormNineSlice : public QDialog {
public:
    TFormNineSlice(QWidget* AOwner, const IThemePtr& ATheme, const TRgbaImage& APicture, const TNineSlice& ASlice);

    TNineSlice GetSlice() const;
    const QImage& Bitmap() const { return FBitmap; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void PlaceControls();
    void UpdatePreview();
    void BoxPaint(QPainter& APainter);

    IThemePtr FTheme;
    TRgbaImage FImage;
    TNineSlice FSlice;
    QSpinBox* FLeft = nullptr;
    QSpinBox* FTop = nullptr;
    QSpinBox* FRight = nullptr;
    QSpinBox* FBottom = nullptr;
    QSpinBox* FWidth = nullptr;
    QSpinBox* FHeight = nullptr;
    QComboBox* FHorizontal = nullptr;
    QComboBox* FVertical = nullptr;
    QComboBox* FZoom = nullptr;
    TPaintBox* FBox = nullptr;
    QPushButton* FCancel = nullptr;
    QPushButton* FApply = nullptr;
    QImage FBitmap;
    bool FUpdating = false;
};

} // namespace qm
