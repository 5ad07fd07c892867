#pragma once
// The array dialog: a row, a grid or a circle of copies of the selection, previewed live.

#include <QDialog>
#include <QImage>

#include <string>

#include "operations/UArrayOps.h"
#include "operations/UPreviewFit.h"
#include "shell/UTheme.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QSpinBox;
class QTimer;

namespace qm {

class TPaintBox;
class TSpriteDocument;

class TFormArray : public QDialog {
public:
    TFormArray(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument, TCloneDocumentProc AClone, int32_t ALayer,
               int32_t AFrame);

    TArrayOptions GetOptions() const;
    // The preview as computed now (the dialog runs it 150 ms after the last change).
    void UpdatePreview();
    const QImage& After() const { return FAfter; }

private:
    void UpdateEnabling();
    void Changed();
    void BoxPaint(QPainter& APainter);

    IThemePtr FTheme;
    const TSpriteDocument& FDocument;
    TCloneDocumentProc FClone;
    int32_t FLayer;
    int32_t FFrame;
    QComboBox* FMode = nullptr;
    QSpinBox* FCopies = nullptr;
    QSpinBox* FStepX = nullptr;
    QSpinBox* FStepY = nullptr;
    QSpinBox* FColumns = nullptr;
    QSpinBox* FRows = nullptr;
    QSpinBox* FShift = nullptr;
    QSpinBox* FItems = nullptr;
    QSpinBox* FCenterX = nullptr;
    QSpinBox* FCenterY = nullptr;
    QSpinBox* FArc = nullptr;
    QCheckBox* FRotate = nullptr;
    QCheckBox* FRotSprite = nullptr;
    QCheckBox* FKeep = nullptr;
    QCheckBox* FNewLayer = nullptr;
    QLabel* FInfo = nullptr;
    std::string FInfoText;
    TPaintBox* FBox = nullptr;
    QImage FAfter;
    QTimer* FTimer = nullptr;
    bool FLoading = false;
};

} // namespace qm
