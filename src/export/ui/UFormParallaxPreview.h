#pragma once
// The parallax preview: a camera pans sideways over the document's visible colour layers, each
// moving by its own parallax settings, repeating layers tiled across the box, and the edge
// pixels where a repeating layer does not join its opposite edge marked in yellow.

#include "export/UParallaxPreview.h"
#include "shell/UTheme.h"

#include <QDialog>
#include <QImage>

#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qm {

class TSpriteDocument;

class TFormParallaxPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 33;

    // The layers are taken once from frame AFrame; the document is only read here.
    TFormParallaxPreview(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument, int32_t AFrame);
    ~TFormParallaxPreview() override;

    int32_t SeamCount() const { return ParallaxSeamCount(FLayers); }
    const std::vector<TParallaxPreviewLayer>& Layers() const { return FLayers; }
    const TParallaxView& View() const { return FView; }
    bool Playing() const;
    bool Dragging() const { return FDragging; }
    QWidget* Box() const { return FBox; }
    QSpinBox* SpeedSpin() const { return FSpeed; }
    QPushButton* PlayButton() const { return FPlay; }
    QLabel* Info() const { return FInfo; }
    QTimer* Timer() const { return FTimer; }
    // A document pixel in box units at the box's present size.
    double PixelSize() const;
    // One step of the animation timer.
    void Tick();
    void PaintBox(QPainter& APainter);
    void BoxPress(QPointF APos);
    void BoxMove(QPointF APos);
    void BoxRelease();

private:
    IThemePtr FTheme;
    const TSpriteDocument& FDocument;
    std::vector<TParallaxPreviewLayer> FLayers;
    std::vector<QImage> FBitmaps;
    QWidget* FBox = nullptr;
    QSpinBox* FSpeed = nullptr;
    QPushButton* FPlay = nullptr;
    bool FPlaying = true;
    QLabel* FInfo = nullptr;
    QTimer* FTimer = nullptr;
    TParallaxView FView;
    bool FDragging = false;
    QPointF FDragStart;
    QPointF FDragCam;
};

} // namespace qm
