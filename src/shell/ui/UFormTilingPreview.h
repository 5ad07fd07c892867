#pragma once
// A resizable window that shows one frame of an isometric document repeated on its isometric
// grid, so the artist can see whether a tile joins its neighbours without seams.

#include "algorithms/URgbaImage.h"
#include "shell/UTheme.h"

#include <QDialog>
#include <QColor>
#include <QImage>

class QPushButton;
class QSpinBox;

namespace qm {

class TSpriteDocument;

// Draws the composed picture at the largest whole zoom in device pixels that fits, centred.
class TTilingBox : public QWidget {
public:
    explicit TTilingBox(QWidget* AParent) : QWidget(AParent) {}
    void SetPicture(const TRgbaImage& APicture);
    // The fill around the picture: the window's canvas surround.
    void SetBackground(const QColor& AColor) { FBackground = AColor; }
    const QImage& Picture() const { return FPicture; }
    // Device pixels per picture pixel at the box's present size.
    int Zoom() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QImage FPicture;
    QColor FBackground;
};

class TFormTilingPreview : public QDialog {
public:
    // The document is borrowed for the life of the window; the picture is composed once here.
    TFormTilingPreview(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument, int AFrame);

    // Renders the frame and repeats it as the spin box says; runs on every change of it.
    void Compose();
    // Esc closes the window like "Chiudi", with the OK result.
    void reject() override;

    QSpinBox* Repeats() const { return FRepeat; }
    TTilingBox* Box() const { return FBox; }
    QPushButton* CloseButton() const { return FClose; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    const TSpriteDocument& FDocument;
    int FFrame;
    QSpinBox* FRepeat;
    QPushButton* FClose;
    TTilingBox* FBox;
};

} // namespace qm
