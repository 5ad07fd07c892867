/*
 * Keeps a picture of the tileset's map at the cell size it is shown at, and paints it into the
 * place PlaceMapPicture gives, over a checkerboard. Document changes go through Schedule, which
 * marks the whole map or adds to a dirty cell rectangle, and starts the single-shot timer while
 * the widget is visible. Flush runs on the timer, on show, on the first paint and from the query
 * methods; it calls RenderWhole or RenderCells and clears the marks. RenderWhole picks the cell
 * size, renders frame 0 into the atlas and fills every cell. RenderCells copies each cell's tile
 * from the ShrunkTile cache into the picture one scanline at a time.
 */
#include "tilemaps/ui/UMapPreview.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "algorithms/UCompositor.h"
#include "export/UTileMapRender.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilemaps/UMapViewRules.h"
#include "views/UPaletteView.h"

namespace qm {

namespace {

// How long changes gather before the picture is redrawn.
constexpr int kRedrawDelayMs = 100;

} // namespace

TMapPreview::TMapPreview(QWidget* AParent) : TBoundView(AParent)
{
    // The overview takes no mouse events; they go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(kRedrawDelayMs);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // The timeout redraws the marked cells first, then asks for a repaint to show them.
        Flush();
        update();
    });
    // The checker brush is built here so the first paint already has one.
    ThemeChanged();
}

bool TMapPreview::RedrawPending() const { return FTimer->isActive(); }

void TMapPreview::DocumentBound()
{
    // The pending redraw of the old document is dropped. The cache and atlas are cleared because
    // tile keys come from the cell alone, so they would collide across documents.
    FTimer->stop();
    FPicture = QImage();
    FAtlas = TRgbaImage();
    FTiles.clear();
    FWhole = true;
    FDirty = {};
    update();
}

void TMapPreview::Schedule(bool AWhole, const TRect& ACells)
{
    // A whole redraw covers any cells. Otherwise FDirty grows as the union of every change's cells
    // until the next flush.
    if (AWhole) FWhole = true;
    else FDirty = FDirty.Union(ACells);
    // A hidden overview only remembers what to redraw; showing it draws that.
    if (isVisible() && !FTimer->isActive()) FTimer->start();
}

void TMapPreview::showEvent(QShowEvent* AEvent)
{
    TBoundView::showEvent(AEvent);
    // On show, work that gathered while hidden is done at once rather than after the timer's
    // delay.
    if (FWhole || !FDirty.IsEmpty()) Flush();
}

void TMapPreview::DocumentChanged(const TDocumentChange& AChange)
{
    switch (AChange.Kind) {
    case TDocumentChangeKind::Tileset:
        // A map edit names the cells it changed; anything else may have changed the whole map.
        Schedule(AChange.Area.IsEmpty(), AChange.Area);
        break;
    case TDocumentChangeKind::Pixels:
    case TDocumentChangeKind::Layers:
    case TDocumentChangeKind::Palette:
    case TDocumentChangeKind::Size:
    // These kinds can change every tile's pixels or the cell size, so nothing less than a whole
    // redraw will do.
    case TDocumentChangeKind::Sheet: Schedule(true, {}); break;
    default: break;
    }
}

void TMapPreview::ThemeChanged()
{
    const TThemeTokens tokens = Tokens();
    FChecker = MakeCheckerBrush(tokens.Colors.CheckerA, tokens.Colors.CheckerB, 4);
    update();
}

bool TMapPreview::MapPixelSize(int32_t& AWidth, int32_t& AHeight) const
{
    const TSpriteDocument* document = GetDocument();
    const TTileset* tileset = document ? document->Tileset() : nullptr;
    // Returns false when there is no document, no tileset or an empty map, leaving the outputs
    // untouched. For example, a 16 x 10 map of 32 x 32 cells gives 512 x 320.
    if (!tileset || tileset->Map().Width() <= 0 || tileset->Map().Height() <= 0) return false;
    AWidth = tileset->Map().Width() * std::max(0, document->Sheet().CellWidth);
    AHeight = tileset->Map().Height() * std::max(0, document->Sheet().CellHeight);
    return AWidth > 0 && AHeight > 0;
}

void TMapPreview::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    // A picture drawn for another size shows scaled until the redraw.
    int32_t width = 0, height = 0;
    // The cell size depends on the control's size, so a resize redraws the whole picture, but only
    // when there is one to replace.
    if (!FPicture.isNull() && MapPixelSize(width, height)) Schedule(true, {});
}

void TMapPreview::Flush()
{
    // Stopping the timer keeps a flush from paint or show from being repeated when the timer
    // fires.
    FTimer->stop();
    if (FWhole) RenderWhole();
    else if (!FDirty.IsEmpty()) RenderCells(FDirty);
    // The marks are cleared even when the render gave up for lack of a map.
    FWhole = false;
    FDirty = {};
}

void TMapPreview::RenderWhole()
{
    // Everything is cleared first, so an early return leaves no picture and paintEvent draws
    // nothing.
    FPicture = QImage();
    FTiles.clear();
    FAtlas = TRgbaImage();
    int32_t mapWidth = 0, mapHeight = 0;
    if (!MapPixelSize(mapWidth, mapHeight)) return;
    const TSpriteDocument& document = *GetDocument();
    const TTileMap& map = document.Tileset()->Map();
    const int32_t tw = document.Sheet().CellWidth, th = document.Sheet().CellHeight;
    // The picture's cell size: the tile's own when the map fits, else as many device pixels as
    // the shrunk map gives a cell, rounded up so the last smoothing step stays a shrink.
    const double s = std::max(1.0, devicePixelRatioF());
    const TPlacedPicture placed = PlaceMapPicture(width(), height(), s, mapWidth, mapHeight);
    FCellWidth = tw;
    FCellHeight = th;
    if (!placed.Sharp) {
        // Example: a 40-cell-wide map of 16 px tiles placed 200 px wide at s = 1 gives ceil(200 /
        // 40) = 5 px cells. The clamp keeps a cell between 1 px and the tile's own size.
        FCellWidth = std::clamp(static_cast<int32_t>(std::ceil(placed.Width * s / map.Width())), 1, tw);
        FCellHeight = std::clamp(static_cast<int32_t>(std::ceil(placed.Height * s / map.Height())), 1, th);
    }
    ++FRenderCount;
    // The map's tiles are cut from frame 0 of the sheet, composited into the atlas.
    RenderFrame(document, 0, FAtlas);
    FPicture = QImage(map.Width() * FCellWidth, map.Height() * FCellHeight, QImage::Format_ARGB32_Premultiplied);
    FPicture.fill(Qt::transparent);
    const int32_t before = FCellsRedrawn;
    RenderCells({0, 0, map.Width(), map.Height()});
    // RenderCells counts each cell; restoring the count keeps CellsRedrawn to partial redraws
    // only.
    FCellsRedrawn = before;
}

const QImage* TMapPreview::ShrunkTile(const TMapCell& ACell)
{
    const TSheetLayout& sheet = GetDocument()->Sheet();
    // A negative row names no sheet cell either: it would read the margin or nothing.
    if (ACell.X < 0 || ACell.X >= sheet.Columns || ACell.Y < 0 || ACell.Y >= sheet.Rows) return nullptr;
    const uint64_t key = MapTileKey(ACell);
    // Each tile is cut and scaled once per key, until RenderWhole or DocumentBound empties the
    // cache.
    if (const auto found = FTiles.find(key); found != FTiles.end()) return &found->second;
    QImage tile = PremultipliedImage(ExtractMapTile(FAtlas, sheet.CellRect(ACell.X, ACell.Y), ACell.Flags));
    // Tiles are scaled only when the picture's cells are smaller than the tile, that is, when the
    // map is shrunk.
    if (tile.width() != FCellWidth || tile.height() != FCellHeight)
        tile = tile.scaled(FCellWidth, FCellHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The tile is converted to the picture's format so its scanlines can be copied byte for byte.
    // unordered_map keeps element addresses across rehashing, so the returned pointer stays valid
    // until the cache is cleared.
    return &FTiles.emplace(key, tile.convertToFormat(QImage::Format_ARGB32_Premultiplied)).first->second;
}

void TMapPreview::RenderCells(const TRect& ACells)
{
    // Without a picture, cell redraws have nothing to go into; a whole redraw draws them later.
    if (FPicture.isNull()) return;
    const TTileMap& map = GetDocument()->Tileset()->Map();
    // A map resized since the whole picture was drawn needs the whole one again.
    if (FPicture.width() != map.Width() * FCellWidth || FPicture.height() != map.Height() * FCellHeight) {
        RenderWhole();
        return;
    }
    // Clipping to the map keeps a dirty rectangle left from a larger map inside the picture.
    const TRect cells = ACells.Intersect({0, 0, map.Width(), map.Height()});
    // Four bytes per pixel, as in ARGB32.
    const size_t rowBytes = static_cast<size_t>(FCellWidth) * 4;
    for (int32_t r = cells.Top; r < cells.Bottom; ++r)
        for (int32_t c = cells.Left; c < cells.Right; ++c) {
            const QImage* tile = ShrunkTile(map.GetCell(c, r));
            for (int32_t y = 0; y < FCellHeight; ++y) {
                // Moves to cell column c within the picture's scanline for pixel row y of cell row
                // r.
                uchar* target = FPicture.scanLine(r * FCellHeight + y) + static_cast<size_t>(c) * rowBytes;
                if (tile) std::memcpy(target, tile->constScanLine(y), rowBytes);
                else std::memset(target, 0, rowBytes);
            }
            ++FCellsRedrawn;
        }
}

bool TMapPreview::HasPicture()
{
    // Doing the due redraw first lets a caller see the result even while the timer is still
    // pending.
    Flush();
    return !FPicture.isNull();
}

QSize TMapPreview::PictureSize()
{
    Flush();
    return FPicture.size();
}

QRectF TMapPreview::PictureRect()
{
    Flush();
    int32_t mapWidth = 0, mapHeight = 0;
    if (FPicture.isNull() || !MapPixelSize(mapWidth, mapHeight)) return {};
    const TPlacedPicture placed = PlaceMapPicture(width(), height(), devicePixelRatioF(), mapWidth, mapHeight);
    return {placed.Left, placed.Top, placed.Width, placed.Height};
}

void TMapPreview::paintEvent(QPaintEvent*)
{
    // The first picture of a document is drawn at once; later ones wait for the timer.
    if (FPicture.isNull() && (FWhole || FTimer->isActive())) Flush();
    int32_t mapWidth = 0, mapHeight = 0;
    if (FPicture.isNull() || !MapPixelSize(mapWidth, mapHeight)) return;
    const TPlacedPicture placed = PlaceMapPicture(width(), height(), devicePixelRatioF(), mapWidth, mapHeight);
    const QRectF target(placed.Left, placed.Top, placed.Width, placed.Height);
    QPainter painter(this);
    // The brush origin makes the checker squares start at the picture's corner.
    painter.setBrushOrigin(target.topLeft());
    painter.fillRect(target, FChecker);
    // Smoothing is used only for a shrunk map; a map enlarged by whole device pixels keeps hard
    // pixel edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !placed.Sharp);
    painter.drawImage(target, FPicture);
}

} // namespace qm
