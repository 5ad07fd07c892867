/*
 * Runs the parallax preview window. The constructor builds the layers once and keeps one
 * premultiplied image per layer in FBitmaps at the same index. It then starts a timer whose Tick
 * advances the camera in FView and repaints. TParallaxBox forwards paint and mouse events to the
 * window. PaintBox draws each layer's tiles and then yellow seam squares, and BoxPress, BoxMove
 * and BoxRelease drag the camera. FDragging is shared state: Tick hands it to AdvanceParallaxView,
 * and BoxMove acts only while it is set.
 */
#include "export/ui/UFormParallaxPreview.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UThemeRemap.h"
#include "views/UBoundView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace qm {

namespace {

constexpr int kClientWidth = 720;
constexpr int kClientHeight = 520;

// The paint box: hands painting and the pointer to the window.
class TParallaxBox : public QWidget {
public:
    // The box is parented to the window, so it is destroyed with it; the horizontal resize cursor
    // matches the sideways drag.
    TParallaxBox(TFormParallaxPreview* AForm) : QWidget(AForm), FForm(AForm) { setCursor(Qt::SizeHorCursor); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FForm->PaintBox(painter);
    }
    void mousePressEvent(QMouseEvent* AEvent) override { FForm->BoxPress(AEvent->position()); }
    void mouseMoveEvent(QMouseEvent* AEvent) override { FForm->BoxMove(AEvent->position()); }
    void mouseReleaseEvent(QMouseEvent*) override { FForm->BoxRelease(); }

private:
    TFormParallaxPreview* FForm;
};

} // namespace

TFormParallaxPreview::TFormParallaxPreview(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                                           int32_t AFrame)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument)
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    ApplyDialogLook(this, tokens, Translate("Anteprima della parallasse"), kClientWidth);
    SetDialogClientSize(this, kClientWidth, kClientHeight);

    FBox = new TParallaxBox(this);
    FBox->setObjectName("ParallaxBox");
    // The box spans the client width less 16 on each side and is 380 high, so the speed row at 408
    // sits 12 below it.
    FBox->setGeometry(16, 16, kClientWidth - 32, 380);

    auto* speedLabel = new QLabel(QString::fromStdString(Translate("Velocità della camera (px/s)")), this);
    speedLabel->setGeometry(16, 408, 220, 24);
    FSpeed = new QSpinBox(this);
    FSpeed->setObjectName("Speed");
    FSpeed->setGeometry(240, 408, 130, 24);
    FSpeed->setRange(-500, 500);
    // The speed starts at 30 px/s while playing, matching FPlaying's initial true and the "Pausa"
    // caption.
    FSpeed->setValue(30);
    FPlay = new QPushButton(QString::fromStdString(Translate("Pausa")), this);
    FPlay->setObjectName("Play");
    FPlay->setGeometry(384, 406, 110, 28);
    // With auto-default off, pressing Enter does not toggle playback.
    FPlay->setAutoDefault(false);
    connect(FPlay, &QPushButton::clicked, this, [this] {
        // Pausing only flips the flag; the timer keeps running and Tick reads Playing() each step.
        FPlaying = !FPlaying;
        FPlay->setText(QString::fromStdString(FPlaying ? Translate("Pausa") : Translate("Riproduci")));
    });
    FInfo = new QLabel(this);
    FInfo->setObjectName("Info");
    // Beside the close button, down to the bottom margin: three lines of a long note.
    FInfo->setGeometry(16, 440, kClientWidth - 32 - 110 - 12, kClientHeight - 16 - 440);
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(FInfo, tokens.Colors.TextMuted);
    QPushButton* close =
        AddDialogButton(this, Translate("Chiudi"), QRect(kClientWidth - 126, kClientHeight - 44, 110, 28), false);
    close->setAutoDefault(false);

    FLayers = BuildParallaxPreviewLayers(ADocument, AFrame);
    // FBitmaps is filled in the same order as FLayers, so PaintBox can use index i for both.
    for (const TParallaxPreviewLayer& layer : FLayers) FBitmaps.push_back(PremultipliedImage(layer.Image));
    FInfo->setText(QString::fromStdString(ParallaxPreviewInfo(FLayers)));

    FTimer = new QTimer(this);
    // Tick reads the interval back from the timer, so AdvanceParallaxView always receives the
    // value set here.
    FTimer->setInterval(kTimerInterval);
    connect(FTimer, &QTimer::timeout, this, [this] { Tick(); });
    FTimer->start();
}

TFormParallaxPreview::~TFormParallaxPreview()
{
    // The timer is stopped here because, as a child of the window, it is deleted only later, after
    // the members.
    FTimer->stop();
}

bool TFormParallaxPreview::Playing() const { return FPlaying; }

double TFormParallaxPreview::PixelSize() const
{
    const double scale = FBox->devicePixelRatioF();
    // The zoom is computed from the box height, the device scale and the document height, then
    // divided by the scale to give box units. For example, a zoom of 4 on a 2× screen gives 2 box
    // units per document pixel.
    return ParallaxPreviewZoom(FBox->height(), scale, FDocument.Height()) / scale;
}

void TFormParallaxPreview::Tick()
{
    // Each step passes the camera speed from the spin box, the step length, and the play and drag
    // state; the box is repainted every tick whether the view moved or not.
    AdvanceParallaxView(FView, FSpeed->value(), FTimer->interval(), Playing(), FDragging);
    FBox->update();
}

void TFormParallaxPreview::PaintBox(QPainter& APainter)
{
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // The background is filled first, so an empty layer list still paints a plain box.
    APainter.fillRect(FBox->rect(), ToQColor(tokens.Colors.BgApp));
    if (FLayers.empty()) return;
    const double scale = FBox->devicePixelRatioF();
    const double p = PixelSize();
    APainter.setClipRect(FBox->rect());
    // Smoothing is turned off so scaled pixels stay sharp.
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double w = FBox->width(), h = FBox->height();
    // Layers are drawn in list order, so later ones cover earlier ones; every tile rectangle
    // receives the layer's whole bitmap.
    for (size_t i = 0; i < FLayers.size(); ++i)
        for (const TParallaxTileRect& tile : ParallaxLayerTiles(FLayers[i], FView, p, w, h, scale))
            APainter.drawImage(QRectF(tile.Left, tile.Top, tile.Width, tile.Height), FBitmaps[i]);
    const QColor yellow = ToQColor(0xFFFFFF00u);
    // This second pass runs after all layers so the seam marks stay on top. Layers with no seam
    // rows or columns are skipped before their tiles are computed.
    for (const TParallaxPreviewLayer& layer : FLayers) {
        if (layer.SeamRows.empty() && layer.SeamColumns.empty()) continue;
        for (const TParallaxTileRect& tile : ParallaxLayerTiles(layer, FView, p, w, h, scale))
            for (const TParallaxTileRect& square : ParallaxSeamSquares(layer, tile, p))
                APainter.fillRect(QRectF(square.Left, square.Top, square.Width, square.Height), yellow);
    }
}

void TFormParallaxPreview::BoxPress(QPointF APos)
{
    FDragging = true;
    FDragStart = APos;
    // The camera at press time is saved so that each move offsets from it, not from the previous
    // move.
    FDragCam = QPointF(FView.CamX, FView.CamY);
}

void TFormParallaxPreview::BoxMove(QPointF APos)
{
    if (!FDragging) return;
    // Each axis starts from the camera saved at press plus the pointer's total offset since press;
    // both axes pass the box height and the document height.
    FView.CamX = DraggedCamera(FDragCam.x(), APos.x() - FDragStart.x(), FBox->height(), FDocument.Height());
    FView.CamY = DraggedCamera(FDragCam.y(), APos.y() - FDragStart.y(), FBox->height(), FDocument.Height());
}

void TFormParallaxPreview::BoxRelease() { FDragging = false; }

} // namespace qm
