#pragma once
// One stamp shown as a tile: the picture over a checkerboard, an optional caption below it, an
// accent outline when selected.

#include <QBrush>
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

#include "algorithms/URgbaImage.h"
#include "shell/UTheme.h"

namespace qm {

class TStampThumbnail : public QWidget {
public:
    explicit TStampThumbnail(QWidget* AOwner);
    ~TStampThumbnail() override;

    void SetTheme(const IThemePtr& ATheme);
    const IThemePtr& Theme() const { return FTheme; }
    // A bitmap of the picture's size with premultiplied colours; none for an empty picture.
    void SetImage(const TRgbaImage& AImage);
    const QImage& Bitmap() const { return FBitmap; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool AValue);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue);
    // Whether clicks reach OnClick and OnDblClick.
    void SetHitTest(bool AValue) { FHitTest = AValue; }

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    void RebuildChecker();

    IThemePtr FTheme;
    QImage FBitmap;
    QBrush FChecker;
    bool FSelected = false;
    std::string FCaption;
    bool FHitTest = true;
};

} // namespace qm
