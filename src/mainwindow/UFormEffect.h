#pragma once
// The dialog that sets up one run of an effect: one row per parameter, the frame options, the
// seed and three switches on the left; on the right an animated preview with the points to drag
// and a report of the colours the run adds. The preview is rendered on a worker thread from a
// copy of the document made when the dialog opens; a change cancels the render in progress.

#include <QDialog>
#include <QImage>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/UEffectDialogRules.h"
#include "effects/UEffectTypes.h"
#include "shell/UTheme.h"

class QCheckBox;
class QPainter;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;

namespace qm {

class TPreviewWorker;
class TSpriteDocument;

class TFormEffect : public QDialog {
public:
    // ASettings are normalised for the effect; the document is only read, here and through the
    // copy the preview renders from.
    TFormEffect(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument, const TEffect& AEffect,
                const TEffectSettings& ASettings, int32_t ALayer, int32_t AFrame, bool AEditing);
    ~TFormEffect() override;

    // The settings the controls describe, normalised.
    TEffectSettings GetSettings() const;

    // For tests and the screenshots: the last preview delivered and whether one is on its way.
    const TEffectPreview& Preview() const { return FPreview; }
    bool PreviewPending() const { return FPending; }
    int32_t Shown() const { return FShown; }
    QWidget* Box() const { return FBox; }
    QLabel* Info() const { return FInfo; }
    QPushButton* OkButton() const { return FOk; }
    QWidget* ParamControl(int32_t AIndex) const { return FControls.at(static_cast<size_t>(AIndex)); }
    // Where the centre of point parameter AIndex is drawn in the box.
    QPointF PointToBox(int32_t AIndex) const;
    // The number of previews delivered so far.
    int32_t Deliveries() const { return FDeliveries; }

private:
    friend class TEffectPreviewBox;
    void LoadSettings(const TEffectSettings& S);
    void LimitHeight();
    void UpdateEnabled();
    void OptionChanged();
    void ColorButtonClick(int32_t AIndex);
    void NewSeedClick();
    void PlayClick();
    void SwapClick();
    void RenderPreview();
    void PreviewDelivered(uint64_t AGeneration, TEffectPreview APreview);
    void ShowStep(int32_t AIndex);
    TPoint StepShift() const;
    bool HasActivePoints() const;
    TPoint BoxToZone(double X, double Y) const;
    void BoxPaint(QPainter& APainter);
    void BoxMouseDown(QPointF APos, bool ALeft);
    void BoxMouseMove(QPointF APos);
    void BoxMouseUp();
    void FillSwatch(int32_t AIndex);

    IThemePtr FTheme;
    const TSpriteDocument& FDocument;
    std::shared_ptr<const TSpriteDocument> FCopy;
    const TEffect& FEffect;
    int32_t FLayer;
    int32_t FFrame;
    std::vector<TEffectParam> FParams;
    TEffectDialogRows FRows;
    bool FLoading = true;
    std::vector<QWidget*> FControls;
    std::vector<QPushButton*> FButtons;
    std::vector<TAlphaColor> FColors;
    QSpinBox* FFrames = nullptr;
    QSpinBox* FDuration = nullptr;
    QComboBox* FMode = nullptr;
    QCheckBox* FPerFrame = nullptr;
    QComboBox* FScope = nullptr;
    QCheckBox* FFollow = nullptr;
    QSpinBox* FSeed = nullptr;
    QCheckBox* FAllLayers = nullptr;
    QCheckBox* FExisting = nullptr;
    QCheckBox* FInside = nullptr;
    int32_t FSelectedFrom = -1;
    int32_t FSelectedTo = -1;
    QLabel* FInfo = nullptr;
    QLabel* FFrameLabel = nullptr;
    QPushButton* FPlay = nullptr;
    QPushButton* FSwap = nullptr;
    QPushButton* FOk = nullptr;
    QWidget* FBox = nullptr;
    TEffectPreview FPreview;
    std::vector<QImage> FBitmaps;
    int32_t FShown = 0;
    std::vector<TPoint> FPoints;
    std::vector<TPoint> FResolved;
    TPreviewRect FDrawRect;
    int32_t FDragging = -1;
    QTimer* FTimer = nullptr;
    QTimer* FPlayTimer = nullptr;
    std::unique_ptr<TPreviewWorker> FWorker;
    bool FPending = false;
    int32_t FDeliveries = 0;
};

} // namespace qm
