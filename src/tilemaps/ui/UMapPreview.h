#pragma once
// A small overview of a tileset document's tile map beside the map view: the whole map,
// enlarged by whole device pixels when it fits, else shrunk smoothly, centred on a
// checkerboard. The picture is kept at the size it is shown (a shrunk map gets each cell's tile
// shrunk once, from a cache of tiles): a map edit redraws only its cells, and changes are
// gathered by a single-shot timer so a burst of them costs one redraw. A hidden overview draws
// nothing: it redraws what changed meanwhile when it is shown again.

#include <cstdint>
#include <unordered_map>

#include <QBrush>
#include <QImage>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "views/UBoundView.h"

class QTimer;

namespace qm {

struct TMapCell;

class TMapPreview : public TBoundView {
    Q_OBJECT
public:
    explicit TMapPreview(QWidget* AParent = nullptr);

    // Whether a picture is shown, and its size in device pixels (for tests); both first do a
    // redraw that is due.
    bool HasPicture();
    QSize PictureSize();
    // Where the picture goes in the control, in logical units.
    QRectF PictureRect();
    // How often the whole picture was drawn, and how many single cells were drawn again.
    int32_t RenderCount() const { return FRenderCount; }
    int32_t CellsRedrawn() const { return FCellsRedrawn; }
    // Whether a change waits for the redraw timer.
    bool RedrawPending() const;

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    // Remembers what to redraw and starts the timer when it is not running.
    void Schedule(bool AWhole, const TRect& ACells);
    // Does a due redraw now.
    void Flush();
    void RenderWhole();
    void RenderCells(const TRect& ACells);
    // The cell's tile at the picture's cell size, premultiplied; null for a cell with no tile.
    const QImage* ShrunkTile(const TMapCell& ACell);
    // The map's size in pixels and the placement of the picture in the control.
    bool MapPixelSize(int32_t& AWidth, int32_t& AHeight) const;

    QImage FPicture;
    int32_t FCellWidth = 0;
    int32_t FCellHeight = 0;
    TRgbaImage FAtlas;
    std::unordered_map<uint64_t, QImage> FTiles;
    bool FWhole = true;
    TRect FDirty;
    QTimer* FTimer = nullptr;
    QBrush FChecker;
    int32_t FRenderCount = 0;
    int32_t FCellsRedrawn = 0;
};

} // namespace qm
