#pragma once
// The generated-rotations dialog: source frames, angles, direction, method, tagging, and a live
// preview of the first source frame at every angle.

#include <QDialog>
#include <QImage>

#include <utility>
#include <vector>

#include "operations/UPreviewFit.h"
#include "operations/URotations.h"
#include "shell/UTheme.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qm {

class TPaintBox;
class TSpriteDocument;

class TFormRotations : public QDialog {
public:
    TFormRotations(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument, TCloneDocumentProc AClone,
                   int32_t AActiveFrame, int32_t ASelectionFirst, int32_t ASelectionLast, const TRotationOptions& AOptions);

    TRotationOptions GetOptions() const;
    // The preview as computed now (the dialog runs it 200 ms after the last change).
    void UpdatePreview();
    const std::vector<QImage>& Images() const { return FImages; }

private:
    void Changed();
    void BoxPaint(QPainter& APainter);

    IThemePtr FTheme;
    const TSpriteDocument& FDocument;
    TCloneDocumentProc FClone;
    std::vector<std::pair<int32_t, int32_t>> FSources;
    QComboBox* FSource = nullptr;
    QComboBox* FMethod = nullptr;
    QComboBox* FDirection = nullptr;
    QComboBox* FOutput = nullptr;
    QComboBox* FFacing = nullptr;
    QSpinBox* FCount = nullptr;
    QSpinBox* FStart = nullptr;
    QCheckBox* FCleanup = nullptr;
    QCheckBox* FEnlarge = nullptr;
    QLineEdit* FName = nullptr;
    QLabel* FInfo = nullptr;
    QPushButton* FOk = nullptr;
    TPaintBox* FBox = nullptr;
    std::vector<QImage> FImages;
    QTimer* FTimer = nullptr;
    bool FLoading = false;
};

// Moves the builder's two buttons to the bottom right of a form widened after Finish.
void MoveBuilderButtons(QDialog* AForm, int AOldWidth);

} // namespace qm
