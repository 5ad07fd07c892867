#pragma once
// A small overview of a tileset document's tile map beside the map view: the whole map,
// enlarged by whole device pixels when it fits, else shrunk smoothly, centred on a
// checkerboard. The picture is rendered once per change of the document.

#include <QBrush>
#include <QImage>

#include "views/UBoundView.h"

namespace qm {

class TMapPreview : public TBoundView {
    Q_OBJECT
public:
    explicit TMapPreview(QWidget* AParent = nullptr);

    // Whether a picture is shown, and its rendered size (for tests).
    bool HasPicture();
    QSize PictureSize();
    // Where the picture goes in the control, in logical units.
    QRectF PictureRect();
    // How often the picture was rendered.
    int32_t RenderCount() const { return FRenderCount; }

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    void Rebuild();
    QImage FPicture;
    bool FStale = true;
    QBrush FChecker;
    int32_t FRenderCount = 0;
};

} // namespace qm
