/*
 * Small helpers for operation dialogs that place their own controls and paint previews. Labels and
 * spin boxes are created at fixed bounds. The debounce timer works with RestartDebounce so that a
 * burst of changes runs its callback once, one interval after the last change. The two drawing
 * functions centre a picture in a box without smoothing, and DrawPreviewPicture first picks the
 * scale through FitPreview.
 */
#include "operations/ui/UOpsWidgets.h"

#include "operations/UPreviewFit.h"
#include "shell/ui/UDialogBuilder.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

namespace qm {

QLabel* MakeLabel(QWidget* AParent, const std::string& AText, const QRect& ABounds, const TThemeTokens& ATokens,
                  bool AMuted)
{
    auto* label = new QLabel(QString::fromStdString(AText), AParent);
    label->setGeometry(ABounds);
    if (AMuted) SetTextColor(label, ATokens.Colors.TextMuted);
    return label;
}

QSpinBox* MakeSpin(QWidget* AParent, const QRect& ABounds, int AMin, int AMax, int AValue)
{
    auto* spin = new QSpinBox(AParent);
    spin->setGeometry(ABounds);
    // The max keeps the range valid when AMax is below AMin: (5, 2) gives the range 5 to 5.
    spin->setRange(AMin, std::max(AMin, AMax));
    spin->setValue(AValue);
    return spin;
}

QTimer* MakeDebounceTimer(QObject* AOwner, int AInterval, std::function<void()> AOnFire)
{
    auto* timer = new QTimer(AOwner);
    timer->setSingleShot(true);
    timer->setInterval(AInterval);
    // Using AOwner as the context object drops the handler together with the owner.
    QObject::connect(timer, &QTimer::timeout, AOwner, [timer, AOnFire = std::move(AOnFire)] {
        timer->stop();
        AOnFire();
    });
    return timer;
}

void RestartDebounce(QTimer* ATimer)
{
    // Restarting pushes the deadline back: with changes every 100 ms against a 200 ms timer, the
    // callback runs once, 200 ms after the last change.
    ATimer->stop();
    ATimer->start();
}

void ApplyFixedDialogLook(QDialog* AForm, const TThemeTokens& ATokens, const std::string& ATitle, int AWidth,
                          int AHeight)
{
    ApplyDialogLook(AForm, ATokens, ATitle, AWidth);
    SetDialogClientSize(AForm, AWidth, AHeight);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    if (!OnPaint) return;
    QPainter painter(this);
    OnPaint(painter);
}

void DrawPictureAtScale(QPainter& APainter, const QRectF& ABox, const QImage& APicture, double AScale,
                        double ADeviceScale)
{
    // A null picture or a scale of zero or less draws nothing.
    if (APicture.isNull() || AScale <= 0) return;
    const double w = APicture.width() * AScale, h = APicture.height() * AScale;
    const QRectF target(ABox.left() + CentredOffset(ABox.width(), w, ADeviceScale),
                        ABox.top() + CentredOffset(ABox.height(), h, ADeviceScale), w, h);
    // The save and restore keep the smoothing hint from carrying over to the caller's painter;
    // with smoothing off, each picture pixel stays a hard-edged block.
    APainter.save();
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    APainter.drawImage(target, APicture);
    APainter.restore();
}

void DrawPreviewPicture(QPainter& APainter, const QRectF& ABox, const QImage& APicture, double ADeviceScale)
{
    if (APicture.isNull()) return;
    const TPreviewFit fit = FitPreview(ABox.width(), ABox.height(), APicture.width(), APicture.height(), ADeviceScale);
    DrawPictureAtScale(APainter, ABox, APicture, fit.Scale, ADeviceScale);
}

} // namespace qm
