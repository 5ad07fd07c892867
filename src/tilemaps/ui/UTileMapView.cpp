#include "tilemaps/ui/UTileMapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "algorithms/UCompositor.h"
#include "export/UTileMapRender.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/ui/UThemeRemap.h"
#include "tilegen/UMapTerrain.h"
#include "tilemaps/UMapToolContext.h"
#include "tools/UToolContext.h"
#include "views/UPaletteView.h"
#include "views/UToolModifierKeys.h"

namespace qm {

TTileMapView::TTileMapView(QWidget* AParent) : TBoundView(AParent), FStart(std::chrono::steady_clock::now())
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FTimer = new QTimer(this);
    FTimer->setInterval(40);
    connect(FTimer, &QTimer::timeout, this, [this] { update(); });
    ThemeChanged();
}

TTileMapView::~TTileMapView()
{
    FTimer->stop();
    if (FMapContext) FMapContext->Unsubscribe(this);
    if (FTool) FTool->Cancel();
    FTool.reset();
}

void TTileMapView::SetMapContext(TMapToolContext* AValue)
{
    if (AValue == FMapContext) return;
    if (FMapContext) FMapContext->Unsubscribe(this);
    FMapContext = AValue;
    if (FMapContext) FMapContext->Subscribe(this, [this](TMapToolContext&) { update(); });
    update();
}

void TTileMapView::SetTool(std::shared_ptr<ITool> AValue)
{
    if (AValue == FTool) return;
    if (FTool) FTool->Cancel();
    FDragging = false;
    FTool = std::move(AValue);
    update();
}

void TTileMapView::SetShowMissing(bool AValue)
{
    FShowMissing = AValue;
    update();
}

void TTileMapView::SetPlayAnimations(bool AValue)
{
    FPlayAnimations = AValue;
    update();
}

double TTileMapView::Scale() const { return std::max(1.0, devicePixelRatioF()); }

int64_t TTileMapView::ElapsedMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count();
}

bool TTileMapView::Animating() const { return FTimer->isActive(); }

const TTileset* TTileMapView::ShownTileset() const
{
    const TSpriteDocument* document = GetDocument();
    if (!document || !document->Tileset()) return nullptr;
    const TToolContext* context = GetContext();
    if (context && context->PreviewTileset()) return context->PreviewTileset();
    return document->Tileset();
}

const TTileMap* TTileMapView::ShownMap() const
{
    const TTileset* tileset = ShownTileset();
    return tileset ? &tileset->Map() : nullptr;
}

void TTileMapView::InvalidateAll()
{
    FAtlasValid = false;
    FMissingValid = false;
    FMissingDirty = {};
    FTiles.clear();
}

void TTileMapView::DocumentBound()
{
    InvalidateAll();
    FFitted = false;
    update();
}

void TTileMapView::DocumentChanged(const TDocumentChange& AChange)
{
    const TSpriteDocument* document = GetDocument();
    if (AChange.Kind == TDocumentChangeKind::Pixels) {
        if (!FAtlasValid || AChange.FrameIndex != 0 || !document || !document->Sheet().IsSheet()) return;
        const TRect area = AChange.Area.IsEmpty() ? TRect{0, 0, document->Width(), document->Height()} : AChange.Area;
        CompositeFrameArea(*document, 0, area, FAtlas, -1, nullptr, false);
        const TSheetLayout& sheet = document->Sheet();
        std::erase_if(FTiles, [&](const auto& AEntry) {
            const int32_t column = static_cast<int32_t>((AEntry.first >> 16) & 0xFFFF);
            const int32_t row = static_cast<int32_t>((AEntry.first >> 32) & 0xFFFF);
            return !sheet.CellRect(column, row).Intersect(area).IsEmpty();
        });
        update();
        return;
    }
    if (AChange.Kind == TDocumentChangeKind::Tileset) {
        if (AChange.Area.IsEmpty()) {
            FMissingValid = false;
            update();
            return;
        }
        // A map edit: its cells and their neighbours, whose marks follow the cells around them.
        const TRect around{AChange.Area.Left - 1, AChange.Area.Top - 1, AChange.Area.Right + 1, AChange.Area.Bottom + 1};
        FMissingDirty = FMissingDirty.Union(around);
        update(CellsArea(around));
        return;
    }
    InvalidateAll();
    update();
}

void TTileMapView::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind != TToolContextEventKind::Overlay) return;
    // A map stroke's copy shown or taken off: the cells it changed, and the brush at the pointer
    // (hidden during a stroke).
    if (FMapContext && FMapContext->AnnouncingPreview()) {
        const TRect& cells = FMapContext->ShownChange();
        if (!cells.IsEmpty()) update(CellsArea({cells.Left - 1, cells.Top - 1, cells.Right + 1, cells.Bottom + 1}));
        if (FHoverInside) update(HoverArea());
        return;
    }
    update();
}

void TTileMapView::ThemeChanged()
{
    const TThemeTokens tokens = Tokens();
    FChecker = MakeCheckerBrush(tokens.Colors.CheckerA, tokens.Colors.CheckerB, 4);
    update();
}

void TTileMapView::EnsureAtlas()
{
    if (FAtlasValid) return;
    const TSpriteDocument* document = GetDocument();
    if (!document) return;
    RenderFrame(*document, 0, FAtlas);
    FAtlasValid = true;
}

const QImage* TTileMapView::TileImage(const TMapCell& ACell, const TTileset*)
{
    const uint64_t key = MapTileKey(ACell);
    const auto found = FTiles.find(key);
    if (found != FTiles.end()) return &found->second;
    EnsureAtlas();
    const TRgbaImage tile = ExtractMapTile(FAtlas, GetDocument()->Sheet().CellRect(ACell.X, ACell.Y), ACell.Flags);
    return &FTiles.emplace(key, PremultipliedImage(tile)).first->second;
}

void TTileMapView::FitToView()
{
    // A hidden view keeps a stale size: it fits at its first paint once shown.
    if (!isVisible()) {
        FFitted = false;
        return;
    }
    FitToSize();
}

void TTileMapView::FitToSize()
{
    const TTileMap* map = ShownMap();
    if (!map || width() <= 0 || height() <= 0) return;
    const TSheetLayout& sheet = GetDocument()->Sheet();
    const double s = Scale();
    if (!FitMapViewport(width() * s, height() * s, std::max(1, sheet.CellWidth), std::max(1, sheet.CellHeight),
                        map->Width(), map->Height(), FViewport))
        return;
    FFitted = true;
    FFollowsFit = true;
    update();
}

void TTileMapView::GetViewport(int32_t& AZoom, TPointF& AOrigin) const
{
    AZoom = FViewport.Zoom;
    AOrigin = {static_cast<float>(FViewport.OriginX), static_cast<float>(FViewport.OriginY)};
}

void TTileMapView::SetViewport(int32_t AZoom, const TPointF& AOrigin)
{
    if (AZoom <= 0) return;
    FViewport.Zoom = AZoom;
    FViewport.OriginX = RoundHalfEven(AOrigin.X);
    FViewport.OriginY = RoundHalfEven(AOrigin.Y);
    FFitted = true;
    FFollowsFit = false;
    update();
}

bool TTileMapView::ToolKey(uint16_t AKey, Qt::KeyboardModifiers AShift)
{
    if (!FTool || !ShownMap()) return false;
    return FTool->KeyDown(AKey, ModifiersOf(AShift));
}

QPointF TTileMapView::CellCentre(int32_t AColumn, int32_t ARow) const
{
    const TSpriteDocument* document = GetDocument();
    const int32_t tw = document ? std::max(1, document->Sheet().CellWidth) : 1;
    const int32_t th = document ? std::max(1, document->Sheet().CellHeight) : 1;
    const double s = Scale();
    return {(FViewport.OriginX + (AColumn + 0.5) * tw * FViewport.Zoom) / s,
            (FViewport.OriginY + (ARow + 0.5) * th * FViewport.Zoom) / s};
}

TToolPointer TTileMapView::PointerAt(const QPointF& APosition, TPointerButton AButton,
                                     Qt::KeyboardModifiers AShift) const
{
    const double s = Scale();
    const TPoint pixel = MapDocumentPixel(FViewport, APosition.x() * s, APosition.y() * s);
    return TToolPointer::Create(pixel.X, pixel.Y, AButton, ModifiersOf(AShift));
}

void TTileMapView::UpdateHover(const QPointF& APosition)
{
    const TTileMap* map = ShownMap();
    if (!map) return;
    const TSheetLayout& sheet = GetDocument()->Sheet();
    const double s = Scale();
    const TPoint pixel = MapDocumentPixel(FViewport, APosition.x() * s, APosition.y() * s);
    const auto floorDiv = [](int32_t A, int32_t B) {
        return static_cast<int32_t>(std::floor(static_cast<double>(A) / B));
    };
    const TPoint cell{floorDiv(pixel.X, std::max(1, sheet.CellWidth)), floorDiv(pixel.Y, std::max(1, sheet.CellHeight))};
    const bool inside = map->InBounds(cell.X, cell.Y);
    if (cell == FHover && inside == FHoverInside) return;
    update(HoverArea());
    FHover = cell;
    FHoverInside = inside;
    update(HoverArea());
    if (OnCursorMove) OnCursorMove(*this, cell.X, cell.Y, inside);
}

void TTileMapView::mousePressEvent(QMouseEvent* AEvent)
{
    TBoundView::mousePressEvent(AEvent);
    if (!ShownMap()) return;
    if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
    FLastMouse = AEvent->position();
    UpdateHover(AEvent->position());
    if (AEvent->button() == Qt::MiddleButton || FSpacePan) {
        FPanning = true;
        FPanStart = AEvent->position();
        FOriginStart = QPointF(FViewport.OriginX, FViewport.OriginY);
        return;
    }
    if (!FTool || FDragging) return;
    if (AEvent->button() != Qt::LeftButton && AEvent->button() != Qt::RightButton) return;
    FDragging = true;
    FDragButton = AEvent->button() == Qt::RightButton ? TPointerButton::Secondary : TPointerButton::Primary;
    const std::shared_ptr<ITool> tool = FTool;
    tool->PointerDown(PointerAt(AEvent->position(), FDragButton, AEvent->modifiers()));
}

void TTileMapView::mouseMoveEvent(QMouseEvent* AEvent)
{
    TBoundView::mouseMoveEvent(AEvent);
    FLastMouse = AEvent->position();
    if (FPanning) {
        const double s = Scale();
        FViewport.OriginX = RoundHalfEven(FOriginStart.x() + (AEvent->position().x() - FPanStart.x()) * s);
        FViewport.OriginY = RoundHalfEven(FOriginStart.y() + (AEvent->position().y() - FPanStart.y()) * s);
        FFollowsFit = false;
        update();
        return;
    }
    UpdateHover(AEvent->position());
    if (!FTool || !ShownMap()) return;
    const std::shared_ptr<ITool> tool = FTool;
    if (FDragging) {
        tool->PointerMove(PointerAt(AEvent->position(), FDragButton, AEvent->modifiers()));
    } else {
        const TPointerButton button =
            (AEvent->buttons() & Qt::RightButton) ? TPointerButton::Secondary : TPointerButton::Primary;
        tool->PointerHover(PointerAt(AEvent->position(), button, AEvent->modifiers()));
    }
}

void TTileMapView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    TBoundView::mouseReleaseEvent(AEvent);
    if (FPanning) {
        FPanning = false;
        return;
    }
    if (!FDragging) return;
    FDragging = false;
    if (!FTool) return;
    const TPointerButton button =
        AEvent->button() == Qt::RightButton ? TPointerButton::Secondary : TPointerButton::Primary;
    const std::shared_ptr<ITool> tool = FTool;
    tool->PointerUp(PointerAt(AEvent->position(), button, AEvent->modifiers()));
}

void TTileMapView::wheelEvent(QWheelEvent* AEvent)
{
    if (!ShownMap()) {
        TBoundView::wheelEvent(AEvent);
        return;
    }
    AEvent->accept();
    const int32_t delta = AEvent->angleDelta().y();
    const int32_t zoom = MapWheelZoom(FViewport.Zoom, delta > 0);
    if (zoom == FViewport.Zoom) return;
    const double s = Scale();
    ZoomMapAround(FViewport, zoom, FLastMouse.x() * s, FLastMouse.y() * s);
    FFollowsFit = false;
    update();
}

QRect TTileMapView::HoverArea() const
{
    // The hovered cell's outline and the brush drawn from it.
    int32_t width = 1, height = 1;
    if (FMapContext) {
        width = std::max(1, FMapContext->Brush().Width);
        height = std::max(1, FMapContext->Brush().Height);
    }
    return CellsArea({FHover.X, FHover.Y, FHover.X + width, FHover.Y + height});
}

void TTileMapView::leaveEvent(QEvent* AEvent)
{
    TBoundView::leaveEvent(AEvent);
    if (!FHoverInside) return;
    FHoverInside = false;
    update(HoverArea());
    if (OnCursorMove) OnCursorMove(*this, FHover.X, FHover.Y, false);
}

void TTileMapView::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    // A hidden view keeps a stale size; it fits at its first paint instead. A view laid out
    // again after its own fit (the window settling) fits to its new size.
    if ((!FFitted || FFollowsFit) && isVisible()) FitToSize();
}

QRect TTileMapView::CellsArea(const TRect& ACells) const
{
    const TSpriteDocument* document = GetDocument();
    if (!document) return rect();
    const double s = Scale();
    const double cw = std::max(1, document->Sheet().CellWidth) * FViewport.Zoom;
    const double ch = std::max(1, document->Sheet().CellHeight) * FViewport.Zoom;
    const QRectF device(FViewport.OriginX + ACells.Left * cw, FViewport.OriginY + ACells.Top * ch, ACells.Width() * cw,
                        ACells.Height() * ch);
    const QRectF logical(device.left() / s, device.top() / s, device.width() / s, device.height() / s);
    return logical.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(rect());
}

void TTileMapView::paintEvent(QPaintEvent* AEvent)
{
    QPainter painter(this);
    PaintMap(painter, AEvent->rect());
}

QImage TTileMapView::Render()
{
    const double s = Scale();
    QImage image(static_cast<int>(std::ceil(width() * s)), static_cast<int>(std::ceil(height() * s)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(s);
    QPainter painter(&image);
    PaintMap(painter, rect());
    return image;
}

void TTileMapView::PaintMap(QPainter& APainter, const QRect& AArea)
{
    const TThemeTokens tokens = Tokens();
    const TThemeColors& colors = tokens.Colors;
    const TOverlayColors& overlay = tokens.Overlay;
    const double s = Scale();
    const double controlWidth = width() * s, controlHeight = height() * s;
    APainter.save();
    APainter.scale(1.0 / s, 1.0 / s);  // device pixels from here on
    APainter.fillRect(QRectF(0, 0, controlWidth, controlHeight), ToQColor(colors.CanvasSurround));
    const TTileset* tileset = ShownTileset();
    const TTileMap* map = tileset ? &tileset->Map() : nullptr;
    if (!map || map->Width() <= 0 || map->Height() <= 0) {
        FTimer->stop();
        APainter.restore();
        return;
    }
    if (!FFitted) FitToSize();
    const TSpriteDocument& document = *GetDocument();
    const TSheetLayout& sheet = document.Sheet();
    const int32_t tw = std::max(1, sheet.CellWidth), th = std::max(1, sheet.CellHeight);
    const double zoom = FViewport.Zoom;
    const double ox = FViewport.OriginX, oy = FViewport.OriginY;
    const double cw = tw * zoom, ch = th * zoom;
    const QRectF mapRect(ox, oy, cw * map->Width(), ch * map->Height());
    const QRectF clip = mapRect.intersected(QRectF(0, 0, controlWidth, controlHeight));

    // Checkerboard under the whole map, anchored at its corner.
    APainter.setBrushOrigin(QPointF(ox, oy));
    FillTexturedBands(APainter, clip, FChecker);

    // The cells under the area to paint: a repaint of a few cells walks only those.
    TRect visible = VisibleMapCells(FViewport, controlWidth, controlHeight, tw, th, map->Width(), map->Height());
    if (AArea != rect()) {
        const auto cellAt = [](double AValue, double ASize) { return static_cast<int32_t>(std::floor(AValue / ASize)); };
        visible = visible.Intersect({cellAt(AArea.left() * s - ox, cw), cellAt(AArea.top() * s - oy, ch),
                                     cellAt((AArea.right() + 1) * s - ox, cw) + 1,
                                     cellAt((AArea.bottom() + 1) * s - oy, ch) + 1});
    }
    const int64_t now = ElapsedMs();
    bool animated = false;
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QPen warningPen(ToQColor(overlay.Warning), 1);
    for (int32_t r = visible.Top; r < visible.Bottom; ++r)
        for (int32_t c = visible.Left; c < visible.Right; ++c) {
            TMapCell cell = map->GetCell(c, r);
            if (cell.IsEmpty()) continue;
            const QRectF target(ox + c * cw, oy + r * ch, cw, ch);
            if (cell.X >= sheet.Columns || cell.Y >= sheet.Rows) {
                APainter.setPen(warningPen);
                APainter.drawLine(target.topLeft(), target.bottomRight());
                APainter.drawLine(target.topRight(), target.bottomLeft());
                continue;
            }
            if (const TTileInfo* info = tileset->Tile(cell.X, cell.Y); info && info->Frames > 1) {
                animated = true;
                if (FPlayAnimations)
                    cell.X = static_cast<int16_t>(std::min(sheet.Columns - 1, cell.X + info->FrameAt(now)));
            }
            if (const QImage* image = TileImage(cell, tileset)) APainter.drawImage(target, *image);
        }
    if (animated && FPlayAnimations) {
        if (!FTimer->isActive()) FTimer->start();
    } else if (AArea == rect()) {
        FTimer->stop();  // a repaint of some cells does not see every animated tile
    }

    // The brush at the pointer.
    if (FHoverInside && FTool && FTool->GetId() == "map-brush" && FMapContext && !FMapContext->InStroke() &&
        !FDragging) {
        const TMapPattern& brush = FMapContext->Brush();
        APainter.setOpacity(0.6);
        for (int32_t dy = 0; dy < brush.Height; ++dy)
            for (int32_t dx = 0; dx < brush.Width; ++dx) {
                const TMapCell cell = brush.At(dx, dy);
                const int32_t x = FHover.X + dx, y = FHover.Y + dy;
                if (cell.IsEmpty() || !map->InBounds(x, y) || cell.X >= sheet.Columns || cell.Y >= sheet.Rows) continue;
                if (const QImage* image = TileImage(cell, tileset))
                    APainter.drawImage(QRectF(ox + x * cw, oy + y * ch, cw, ch), *image);
            }
        APainter.setOpacity(1.0);
    }

    // Grid.
    if (MapGridVisible(tw, th, FViewport.Zoom) && !visible.IsEmpty()) {
        APainter.save();
        APainter.setClipRect(clip);
        APainter.setPen(QPen(ToQColor(colors.GridCell), 1));
        for (int32_t c = visible.Left; c <= visible.Right; ++c) {
            const double x = ox + c * cw + (c == map->Width() ? -0.5 : 0.5);
            APainter.drawLine(QPointF(x, oy + visible.Top * ch), QPointF(x, oy + visible.Bottom * ch));
        }
        for (int32_t r = visible.Top; r <= visible.Bottom; ++r) {
            const double y = oy + r * ch + (r == map->Height() ? -0.5 : 0.5);
            APainter.drawLine(QPointF(ox + visible.Left * cw, y), QPointF(ox + visible.Right * cw, y));
        }
        APainter.restore();
    }

    // Marks of cells whose tile does not fit the painted terrain.
    if (FShowMissing) {
        const TToolContext* context = GetContext();
        if (!(context && context->PreviewTileset())) {
            if (!FMissingValid) {
                FMissing = MissingTileCells(*map, tileset);
                FMissingValid = true;
            } else if (!FMissingDirty.IsEmpty()) {
                UpdateMissingTileCells(*map, tileset, FMissingDirty, FMissing);
            }
            FMissingDirty = {};
        }
        if (FMissing.size() == static_cast<size_t>(map->Width()) * static_cast<size_t>(map->Height())) {
            const double markWidth = std::max(3.0, cw / s / 4) * s, markHeight = std::max(3.0, ch / s / 4) * s;
            for (int32_t r = visible.Top; r < visible.Bottom; ++r)
                for (int32_t c = visible.Left; c < visible.Right; ++c)
                    if (FMissing[static_cast<size_t>(r) * static_cast<size_t>(map->Width()) + static_cast<size_t>(c)])
                        APainter.fillRect(QRectF(ox + c * cw + 2 * s, oy + r * ch + 2 * s, markWidth, markHeight),
                                          ToQColor(overlay.Warning));
        }
    }

    // Outlines: one device pixel thick, half a pixel inside.
    const auto cellsRect = [&](const TRect& ACells) {
        return QRectF(ox + ACells.Left * cw + 0.5, oy + ACells.Top * ch + 0.5, ACells.Width() * cw - 1,
                      ACells.Height() * ch - 1);
    };
    APainter.setBrush(Qt::NoBrush);
    if (FMapContext) {
        const TRect selection = FMapContext->Selection();
        if (!selection.IsEmpty()) {
            APainter.setPen(QPen(ToQColor(overlay.SelectionLight), 1));
            APainter.drawRect(cellsRect(selection));
            QPen dashed(ToQColor(overlay.SelectionDark), 1, Qt::DashLine);
            APainter.setPen(dashed);
            APainter.drawRect(cellsRect(selection));
        }
        const TRect pick = FMapContext->PickRect();
        if (!pick.IsEmpty()) {
            APainter.setPen(QPen(ToQColor(colors.AccentFg), 1, Qt::DashLine));
            APainter.drawRect(cellsRect(pick));
        }
    }
    if (FHoverInside) {
        APainter.setPen(QPen(ToQColor(colors.AccentFg), 1));
        APainter.drawRect(cellsRect(TRect{FHover.X, FHover.Y, FHover.X + 1, FHover.Y + 1}));
    }
    APainter.setPen(QPen(ToQColor(colors.Line), 1));
    APainter.drawRect(mapRect.adjusted(-0.5, -0.5, 0.5, 0.5));
    APainter.restore();
}

} // namespace qm
