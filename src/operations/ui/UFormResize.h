#pragma once
// The resize dialog (new size of the document or of its sheet cell, linked proportions, quick
// factors, scale method, a live before-and-after preview), the small "Scala" dialog, and the
// checkered picture that dialog previews show.

#include <QDialog>
#include <QImage>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "operations/UPreviewFit.h"
#include "operations/UResize.h"
#include "shell/UTheme.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qm {

class TPaintBox;
class TSpriteDocument;

// The picture over a checkerboard of 4 x 4 cells (CheckerA where (x div 4 + y div 4) is even):
// opaque pixels copied, the others blended over it. At least 1 x 1.
QImage CheckeredPreviewBitmap(const TRgbaImage& AImage, const ITheme* ATheme);

class TFormResize : public QDialog {
public:
    TFormResize(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument, TCloneDocumentProc AClone,
                int32_t AFrame);

    TResizeOptions GetOptions() const;
    // The preview as computed now (the dialog runs it 150 ms after the last change).
    void UpdatePreview();

private:
    void SizeChanged(bool AWidthChanged);
    void FactorClick(int ANumerator, int ADenominator);
    void RestartTimer();
    void BoxPaint(QPainter& APainter);

    IThemePtr FTheme;
    const TSpriteDocument& FDocument;
    TCloneDocumentProc FClone;
    int32_t FFrame;
    TPoint FUnit;
    QSpinBox* FWidth = nullptr;
    QSpinBox* FHeight = nullptr;
    QCheckBox* FLinked = nullptr;
    QCheckBox* FSpacing = nullptr;
    QComboBox* FMethod = nullptr;
    QLabel* FInfo = nullptr;
    QPushButton* FOk = nullptr;
    TPaintBox* FBox = nullptr;
    QImage FBefore;
    QImage FAfter;
    QTimer* FTimer = nullptr;
    bool FLoading = false;
};

// The "Scala" dialog: True on OK. The out values (factor and method index) are filled after
// Cancel as well.
bool ShowScaleDialog(QWidget* AOwner, const IThemePtr& ATheme, int& ANumerator, int& ADenominator, int& AMethod);
// The dialog itself, for the callers that show it their own way; its combos are named "Factor"
// and "Method".
QDialog* CreateScaleForm(QWidget* AOwner, const IThemePtr& ATheme);
// The factor and method a "Scala" form shows.
void ReadScaleForm(QDialog& AForm, int& ANumerator, int& ADenominator, int& AMethod);

} // namespace qm
