#pragma once
// The small dialogs of the canvas and its views: the canvas size with its anchor, the placement
// of a reference picture, and the direction settings. Each returns its value and changes
// nothing itself.

#include <QDialog>

#include <array>

#include "model/UAnimTags.h"
#include "model/UCoreTypes.h"
#include "model/ULayerRecords.h"
#include "shell/UTheme.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

namespace qm {

class TSpriteDocument;

class TFormCanvasSize : public QDialog {
public:
    TFormCanvasSize(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument);

    int32_t NewWidth() const;
    int32_t NewHeight() const;
    // The first checked button, Center when none is.
    TCanvasAnchor Anchor() const;

private:
    QSpinBox* FWidth = nullptr;
    QSpinBox* FHeight = nullptr;
    std::array<QRadioButton*, 9> FAnchors{};
};

class TFormReference : public QDialog {
public:
    TFormReference(QWidget* AOwner, const IThemePtr& ATheme, const TReferenceImage& AImage, int32_t ACanvasWidth,
                   int32_t ACanvasHeight);

    // "Adatta alla tela" fits the picture to the canvas; otherwise the fields place it.
    TReferenceImage Image() const;

private:
    QSpinBox* FX = nullptr;
    QSpinBox* FY = nullptr;
    QSpinBox* FScale = nullptr;
    QCheckBox* FFit = nullptr;
    TReferenceImage FImage;
    int32_t FCanvasWidth;
    int32_t FCanvasHeight;
};

class TFormDirections : public QDialog {
public:
    TFormDirections(QWidget* AOwner, const IThemePtr& ATheme, const TDirectionSettings& ASettings);

    TDirectionSettings Settings() const;

private:
    QComboBox* FCount = nullptr;
    QComboBox* FSide = nullptr;
    QComboBox* FMirrors = nullptr;
    QComboBox* FNaming = nullptr;
};

} // namespace qm
