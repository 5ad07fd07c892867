#pragma once
// The control on which the user edits the tile map of a tileset document: the map's tiles
// (animated ones moving) over a checkerboard, the cell grid, marks on cells whose tile does not
// fit the painted terrain, the map selection, the picker's rectangle, the cell under the
// pointer and the brush at the pointer. The wheel zooms around the pointer, the middle button
// (or any button with the space bar held) pans, and the other mouse input goes to the current
// map tool in document pixels.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QBrush>
#include <QImage>

#include "algorithms/URgbaImage.h"
#include "tilemaps/UMapViewRules.h"
#include "tools/UToolTypes.h"
#include "views/UBoundView.h"

class QRegion;
class QTimer;

namespace qm {

class TMapToolContext;
class TTileset;
class TTileMap;

class TTileMapView : public TBoundView {
    Q_OBJECT
public:
    using TCursorEvent = std::function<void(TTileMapView& ASender, int32_t ACellX, int32_t ACellY, bool AInside)>;

    explicit TTileMapView(QWidget* AParent = nullptr);
    ~TTileMapView() override;

    TMapToolContext* GetMapContext() const { return FMapContext; }
    void SetMapContext(TMapToolContext* AValue);
    const std::shared_ptr<ITool>& GetTool() const { return FTool; }
    // Cancels the old tool's drag first.
    void SetTool(std::shared_ptr<ITool> AValue);
    bool GetShowMissing() const { return FShowMissing; }
    void SetShowMissing(bool AValue);
    bool GetPlayAnimations() const { return FPlayAnimations; }
    void SetPlayAnimations(bool AValue);
    bool GetSpacePan() const { return FSpacePan; }
    void SetSpacePan(bool AValue) { FSpacePan = AValue; }
    int32_t GetZoom() const { return FViewport.Zoom; }

    // Shows the whole map centred; a hidden view fits once it is shown. Until the user zooms or
    // pans, the view fits again whenever its size changes.
    void FitToView();
    // False until the view has been fitted or given a viewport: its viewport means nothing yet.
    bool Fitted() const { return FFitted; }
    void GetViewport(int32_t& AZoom, TPointF& AOrigin) const;
    // Ignored for a zoom of 0 or less; the zoom is taken as it is, the origin rounded.
    void SetViewport(int32_t AZoom, const TPointF& AOrigin);
    // The current tool's answer to a key; false without a tool or a shown map.
    bool ToolKey(uint16_t AKey, Qt::KeyboardModifiers AShift);

    // The tileset shown: the tool context's preview during a stroke, else the document's.
    const TTileset* ShownTileset() const;
    const TTileMap* ShownMap() const;
    // The cell under the pointer and whether it lies inside the map.
    TPoint HoverCell() const { return FHover; }
    bool HoverInside() const { return FHoverInside; }
    // The device-pixel centre of a map cell, in the control's logical coordinates.
    QPointF CellCentre(int32_t AColumn, int32_t ARow) const;
    // Whether the animation timer is armed: a visible animated tile is to change its frame.
    bool Animating() const;
    // The animation clock's time (milliseconds since the view was made) that the animated tiles
    // are shown at.
    int64_t AnimationTime() const { return FAnimTime; }
    // Moves the animated tiles to time ANow (the timer passes the clock's time): repaints the
    // visible cells whose tile changed its frame, those cells only, and arms the timer for the
    // next change of a visible animated tile.
    void AnimationTick(int64_t ANow);
    // Paints the view as it is into an image of the control's size (device pixels).
    QImage Render();

    TCursorEvent OnCursorMove;

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;

private:
    // The fit at the size the control has now, shown or not (a paint into an image).
    void FitToSize();
    // ARegion: the part of the control to paint, in logical units.
    void PaintMap(class QPainter& APainter, const QRegion& ARegion);
    // The visible cells holding animated tiles and those tiles' frames, found again after a
    // change of the map, the tileset shown, the viewport or the size (ARestart: shown from now).
    void FindAnimatedCells(bool ARestart);
    // The timer armed for the next frame change among the visible animated tiles, or stopped.
    void ArmAnimationTimer();
    // The control's area of one map cell's picture, in logical units.
    QRect CellPictureArea(int32_t AColumn, int32_t ARow) const;
    QRect CellPictureArea(int32_t AColumn, int32_t ARow, double AScale) const;  // at the scale given
    bool AnimatedCellsCurrent() const;
    // The control's area covering a rectangle of map cells, in logical units.
    QRect CellsArea(const TRect& ACells) const;
    QRect HoverArea() const;
    const QImage* TileImage(const TMapCell& ACell, const TTileset* ATileset);
    // The picture a map cell shows in this paint: its tile, or the frame an animated one is
    // at, looked up once a paint for the many cells holding the same tile.
    const QImage* ShownTileImage(const TMapCell& ACell, const TTileset& ATileset, int32_t ASheetColumns);
    // An opaque tile of FTiles under the grid lines that cross its cell, in the colour AColour.
    const QImage& GridTile(const QImage& ATile, QRgb AColour);
    // FCompose at the control's size (device pixels); false for an empty control.
    bool EnsureComposeLayers();
    // FCheckerLayer for the map's corner at AOriginX, AOriginY (an opaque checkerboard only).
    void EnsureCheckerLayer(double AOriginX, double AOriginY);
    // The rows of an opaque picture (a tile of the cell's own size, the checkerboard) whose
    // corner lies at ACorner of FCompose, over APart of FCompose.
    void CopyRows(const QImage& ATile, const QPoint& ACorner, const QRect& APart);
    void EnsureAtlas();
    void InvalidateAll();
    double Scale() const;
    TToolPointer PointerAt(const QPointF& APosition, TPointerButton AButton, Qt::KeyboardModifiers AShift) const;
    void UpdateHover(const QPointF& APosition);
    int64_t ElapsedMs() const;

    TMapToolContext* FMapContext = nullptr;
    std::shared_ptr<ITool> FTool;
    TRgbaImage FAtlas;
    bool FAtlasValid = false;
    // The tiles' pictures, premultiplied; an opaque one without alpha (Format_RGB32).
    std::unordered_map<uint64_t, QImage> FTiles;
    // The pictures shown in the paint FPaints counts, by the cell's tile key (MapTileKey),
    // one slot per hash of it: an entry of another paint or key is found again.
    struct TShownTile {
        uint64_t Key = 0;
        uint64_t Paint = 0;
        const QImage* Image = nullptr;
    };
    std::vector<TShownTile> FShownTiles;
    // Opaque tiles of FTiles with the grid's colour blended into their left column and top row,
    // the grid lines that cross a cell, for cells copied whole; FGridColour is that colour.
    std::unordered_map<const QImage*, QImage> FGridTiles;
    QRgb FGridColour = 0;
    uint64_t FPaints = 0;
    std::vector<bool> FMissing;
    bool FMissingValid = false;
    // Map cells whose marks are to be worked out again (a map edit and its neighbours).
    TRect FMissingDirty;
    bool FShowMissing = true;
    QBrush FChecker;
    // An opaque checkerboard is copied from FCheckerLayer, the control's size filled with it in
    // the phase FCheckerPhase (the map corner's place modulo the pattern's size).
    bool FCheckerOpaque = true;
    QImage FCheckerLayer;
    QPoint FCheckerPhase{-1, -1};
    // Where the checkerboard and the tiles of a rectangle are put together before one copy to
    // the control (device pixels, the control's size).
    QImage FCompose;
    TMapViewport FViewport;
    bool FFitted = false;
    bool FFollowsFit = false;  // fitted by the view itself, not moved by the user since
    TPoint FHover{-1, -1};
    bool FHoverInside = false;
    bool FDragging = false;
    bool FPanning = false;
    TPointerButton FDragButton = TPointerButton::Primary;
    QPointF FPanStart, FOriginStart;
    bool FSpacePan = false;
    QPointF FLastMouse;
    QTimer* FTimer = nullptr;
    std::chrono::steady_clock::time_point FStart;
    bool FPlayAnimations = true;
    // The animated tiles that show in the view (their sheet cell and the frame shown) and the
    // visible map cells holding each, row by row; FAnimTime is the time they are shown at. The
    // lists hold for the map, viewport and size they were found for.
    struct TAnimatedTile {
        TPoint Sheet;
        int32_t Frame = 0;
    };
    struct TAnimatedCell {
        int32_t Column = 0;
        int32_t Row = 0;
        int32_t Tile = 0;
    };
    std::vector<TAnimatedTile> FAnimTiles;
    std::vector<TAnimatedCell> FAnimCells;
    bool FAnimValid = false;
    const TTileMap* FAnimMap = nullptr;
    TMapViewport FAnimViewport;
    QSize FAnimSize;
    int64_t FAnimTime = 0;
};

} // namespace qm
