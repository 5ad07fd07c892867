#pragma once
// Small building blocks shared by the operation dialogs that place their own controls.

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>

#include "shell/UThemeTokens.h"

class QDialog;
class QLabel;
class QSpinBox;
class QTimer;
class QPainter;

namespace qm {

// A caption at the bounds, in TextMuted when muted.
QLabel* MakeLabel(QWidget* AParent, const std::string& AText, const QRect& ABounds, const TThemeTokens& ATokens,
                  bool AMuted);
QSpinBox* MakeSpin(QWidget* AParent, const QRect& ABounds, int AMin, int AMax, int AValue);
// A one-shot preview timer of AInterval ms that stops itself and runs AOnFire.
QTimer* MakeDebounceTimer(QObject* AOwner, int AInterval, std::function<void()> AOnFire);
// Stops and starts the timer again.
void RestartDebounce(QTimer* ATimer);
// The look of a dialog that places its own controls: title, fixed client size, BgPanel fill.
void ApplyFixedDialogLook(QDialog* AForm, const TThemeTokens& ATokens, const std::string& ATitle, int AWidth,
                          int AHeight);

// A box that paints itself through a function (the previews of the dialogs).
class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* AParent) : QWidget(AParent) {}
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

// Draws the picture centred in ABox, a whole number of device pixels per picture pixel when one
// fits, else scaled down to fit, without smoothing; ADeviceScale is the painter's device pixels
// per unit. Nothing for a null picture.
void DrawPreviewPicture(QPainter& APainter, const QRectF& ABox, const QImage& APicture, double ADeviceScale);
// As DrawPreviewPicture with a scale chosen by the caller (units per picture pixel).
void DrawPictureAtScale(QPainter& APainter, const QRectF& ABox, const QImage& APicture, double AScale,
                        double ADeviceScale);

} // namespace qm
