#pragma once
// A control for choosing a colour with alpha by hue, saturation and value: a saturation/value
// square, a vertical hue bar and a horizontal alpha bar.

#include <QImage>
#include <QWidget>

#include <functional>

#include "shell/UTheme.h"

namespace qm {

class TColorPicker : public QWidget {
public:
    explicit TColorPicker(QWidget* AOwner);
    ~TColorPicker() override;

    const IThemePtr& Theme() const { return FTheme; }
    void SetTheme(const IThemePtr& ATheme);
    // Hue clamped to 0..360, saturation and value to 0..1. Does not fire OnChange.
    void SetHsv(double AHue, double ASat, double AVal, uint8_t AAlpha);
    TAlphaColor Color() const;
    // A grey keeps the hue, black keeps the saturation.
    void SetColor(TAlphaColor AColor);
    double Hue() const { return FHue; }
    double Saturation() const { return FSat; }
    double Value() const { return FVal; }
    uint8_t Alpha() const { return FAlpha; }
    // Fired after the user changes the colour with the pointer.
    std::function<void()> OnChange;

    // The three areas in local coordinates.
    QRectF SquareRect() const;
    QRectF HueRect() const;
    QRectF AlphaRect() const;

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void ApplyPoint(const QPointF& APoint);
    void DropBitmaps();

    IThemePtr FTheme;
    double FHue = 0;
    double FSat = 1;
    double FVal = 1;
    uint8_t FAlpha = 255;
    QImage FSVBitmap;
    QImage FHueBitmap;
    QImage FAlphaBitmap;
    int FDragZone = 0;
};

} // namespace qm
