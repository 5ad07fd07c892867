#include "tilemaps/ui/UTileMapView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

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
    // Armed for the next frame change of a visible animated tile, never ticking in between.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, [this] { AnimationTick(ElapsedMs()); });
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
    if (FMapContext)
        FMapContext->Subscribe(this, [this](TMapToolContext&) {
            FAnimValid = false;
            update();
        });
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
    FAnimValid = false;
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
    FAnimValid = false;
    FAtlasValid = false;
    FMissingValid = false;
    FMissingDirty = {};
    FTiles.clear();
    FGridTiles.clear();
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
        FGridTiles.clear();
        std::erase_if(FTiles, [&](const auto& AEntry) {
            const int32_t column = static_cast<int32_t>((AEntry.first >> 16) & 0xFFFF);
            const int32_t row = static_cast<int32_t>((AEntry.first >> 32) & 0xFFFF);
            return !sheet.CellRect(column, row).Intersect(area).IsEmpty();
        });
        update();
        return;
    }
    if (AChange.Kind == TDocumentChangeKind::Tileset) {
        FAnimValid = false;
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
    FAnimValid = false;  // a stroke's copy of the tileset shown or taken off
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
    FCheckerLayer = {};
    FCheckerOpaque = (tokens.Colors.CheckerA >> 24) == 0xFF && (tokens.Colors.CheckerB >> 24) == 0xFF;
    update();
}

namespace {

// ACount pixels of an opaque 32-bit picture from AX, AY, a row of them (AAcross) or a column,
// under a premultiplied colour laid over them as Qt blends a solid colour (source over, its
// rounding).
// One pixel under a premultiplied colour laid over it as Qt blends a solid colour (source over,
// its rounding); AKeep is 255 less the colour's alpha.
inline QRgb BlendPixel(QRgb APixel, QRgb AColour, uint AKeep)
{
    if (AKeep == 0) return AColour;
    uint x = APixel;
    uint t = (x & 0xff00ff) * AKeep;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * AKeep;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return AColour + (x | t);
}

// ACount pixels of a row of an opaque 32-bit picture from AX, AY under a premultiplied colour.
void BlendRow(QImage& AImage, int AX, int AY, int ACount, QRgb AColour)
{
    QRgb* pixel = reinterpret_cast<QRgb*>(AImage.bits() + AY * AImage.bytesPerLine()) + AX;
    const uint keep = 255 - qAlpha(AColour);
    for (int i = 0; i < ACount; ++i) pixel[i] = BlendPixel(pixel[i], AColour, keep);
}

// The pixels at AColumns of the rows AFrom to ATo (past the last) of an opaque 32-bit picture
// under a premultiplied colour, a row at a time.
void BlendColumns(QImage& AImage, const std::vector<int>& AColumns, int AFrom, int ATo, QRgb AColour)
{
    const uint keep = 255 - qAlpha(AColour);
    for (int y = AFrom; y < ATo; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(AImage.bits() + y * AImage.bytesPerLine());
        for (const int x : AColumns) row[x] = BlendPixel(row[x], AColour, keep);
    }
}

} // namespace

bool TTileMapView::EnsureComposeLayers()
{
    const double s = Scale();
    const QSize size(static_cast<int>(std::ceil(width() * s)), static_cast<int>(std::ceil(height() * s)));
    if (size.isEmpty()) return false;
    if (FCompose.size() != size) FCompose = QImage(size, QImage::Format_RGB32);
    return !FCompose.isNull();
}

void TTileMapView::CopyRows(const QImage& ATile, const QPoint& ACorner, const QRect& APart)
{
    // FCompose is never shared: bits does not copy it.
    const QRect part = APart.intersected(FCompose.rect());
    if (part.isEmpty()) return;
    const size_t bytes = static_cast<size_t>(part.width()) * 4;
    const qsizetype to = FCompose.bytesPerLine(), from = ATile.bytesPerLine();
    uchar* target = FCompose.bits() + part.top() * to + static_cast<qsizetype>(part.left()) * 4;
    const uchar* source = ATile.constBits() + (part.top() - ACorner.y()) * from + static_cast<qsizetype>(part.left() - ACorner.x()) * 4;
    for (int32_t y = part.top(); y <= part.bottom(); ++y, target += to, source += from) std::memcpy(target, source, bytes);
}

void TTileMapView::EnsureCheckerLayer(double AOriginX, double AOriginY)
{
    const QSize pattern = FChecker.textureImage().size();
    const double s = Scale();
    const QSize size(static_cast<int>(std::ceil(width() * s)), static_cast<int>(std::ceil(height() * s)));
    const auto phase = [](double AOrigin, int APeriod) {
        const int value = static_cast<int>(std::lround(AOrigin)) % APeriod;
        return value < 0 ? value + APeriod : value;
    };
    const QPoint origin(phase(AOriginX, pattern.width()), phase(AOriginY, pattern.height()));
    if (FCheckerLayer.size() == size && FCheckerPhase == origin) return;
    FCheckerLayer = QImage(size, QImage::Format_RGB32);
    FCheckerPhase = origin;
    QPainter painter(&FCheckerLayer);
    painter.setBrushOrigin(origin);
    painter.fillRect(FCheckerLayer.rect(), FChecker);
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
    QImage image = PremultipliedImage(tile);
    // An opaque tile is kept without its alpha: drawn over the checkerboard it is then copied,
    // not blended, to the same pixels.
    if (!image.isNull() && std::all_of(tile.Pixels.begin(), tile.Pixels.end(), [](TAlphaColor APixel) { return (APixel >> 24) == 0xFF; }))
        image = image.convertToFormat(QImage::Format_RGB32);
    return &FTiles.emplace(key, std::move(image)).first->second;
}

const QImage* TTileMapView::ShownTileImage(const TMapCell& ACell, const TTileset& ATileset, int32_t ASheetColumns)
{
    constexpr int kSlotBits = 10;
    if (FShownTiles.empty()) FShownTiles.resize(size_t{1} << kSlotBits);
    const uint64_t key = MapTileKey(ACell);
    TShownTile& slot = FShownTiles[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits))];
    if (slot.Paint == FPaints && slot.Key == key) return slot.Image;
    TMapCell shown = ACell;
    if (FPlayAnimations)
        if (const TTileInfo* info = ATileset.Tile(shown.X, shown.Y); info && info->Frames > 1)
            shown.X = static_cast<int16_t>(std::min(ASheetColumns - 1, shown.X + info->FrameAt(FAnimTime)));
    slot = {key, FPaints, TileImage(shown, &ATileset)};
    return slot.Image;
}

const QImage& TTileMapView::GridTile(const QImage& ATile, QRgb AColour)
{
    if (AColour != FGridColour) {
        FGridTiles.clear();
        FGridColour = AColour;
    }
    const auto found = FGridTiles.find(&ATile);
    if (found != FGridTiles.end()) return found->second;
    QImage tile = ATile.copy();
    BlendColumns(tile, {0}, 0, tile.height(), AColour);
    BlendRow(tile, 0, 0, tile.width(), AColour);
    return FGridTiles.emplace(&ATile, std::move(tile)).first->second;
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
    PaintMap(painter, AEvent->region());
}

QImage TTileMapView::Render()
{
    const double s = Scale();
    QImage image(static_cast<int>(std::ceil(width() * s)), static_cast<int>(std::ceil(height() * s)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(s);
    QPainter painter(&image);
    PaintMap(painter, QRegion(rect()));
    return image;
}

void TTileMapView::PaintMap(QPainter& APainter, const QRegion& ARegion)
{
    const TThemeTokens tokens = Tokens();
    const TThemeColors& colors = tokens.Colors;
    const TOverlayColors& overlay = tokens.Overlay;
    const double s = Scale();
    const double controlWidth = width() * s, controlHeight = height() * s;
    APainter.save();
    APainter.scale(1.0 / s, 1.0 / s);  // device pixels from here on
    const TTileset* tileset = ShownTileset();
    const TTileMap* map = tileset ? &tileset->Map() : nullptr;
    if (!map || map->Width() <= 0 || map->Height() <= 0) {
        APainter.fillRect(QRectF(0, 0, controlWidth, controlHeight), ToQColor(colors.CanvasSurround));
        FTimer->stop();
        FAnimValid = false;
        APainter.restore();
        return;
    }
    if (!FFitted) FitToSize();
    ++FPaints;  // the pictures shown are looked up again
    // The animated tiles are found again when what the view shows changed; a repaint of the
    // whole control shows them from now on.
    if (!AnimatedCellsCurrent()) {
        FindAnimatedCells((QRegion(rect()) - ARegion).isEmpty());
        ArmAnimationTimer();
    }
    const TSpriteDocument& document = *GetDocument();
    const TSheetLayout& sheet = document.Sheet();
    const int32_t tw = std::max(1, sheet.CellWidth), th = std::max(1, sheet.CellHeight);
    const double zoom = FViewport.Zoom;
    const double ox = FViewport.OriginX, oy = FViewport.OriginY;
    const double cw = tw * zoom, ch = th * zoom;
    const QRectF mapRect(ox, oy, cw * map->Width(), ch * map->Height());
    const TRect shown = VisibleMapCells(FViewport, controlWidth, controlHeight, tw, th, map->Width(), map->Height());
    const QPen warningPen(ToQColor(overlay.Warning), 1);
    const bool grid = MapGridVisible(tw, th, FViewport.Zoom);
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
    }
    const bool marks =
        FShowMissing && FMissing.size() == static_cast<size_t>(map->Width()) * static_cast<size_t>(map->Height());
    const double markWidth = std::max(3.0, cw / s / 4) * s, markHeight = std::max(3.0, ch / s / 4) * s;
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // Each rectangle of the region walks only the cells under it: a repaint of a few animated
    // cells draws those cells and nothing of the rest of the map.
    // Everything drawn for a rectangle of many stays inside it without a clip of its own (a
    // clip against a region of many rectangles costs more than the drawing): the cells at its
    // edges are drawn in part, the grid lines and marks cut to it.
    const QColor gridColor = ToQColor(colors.GridCell), markColor = ToQColor(overlay.Warning);
    for (const QRect& area : ARegion) {
        const QRectF box = QRectF(area.left() * s, area.top() * s, area.width() * s, area.height() * s)
                               .intersected(QRectF(0, 0, controlWidth, controlHeight));
        const QRectF clip = mapRect.intersected(box);
        // An opaque checkerboard and the tiles over it are put together in a picture of their
        // own, whole device pixels only, and copied in one piece: the surround shows only
        // beside the map, and an opaque tile at zoom 1 is copied a row at a time, not drawn.
        // Every pixel of it lies in a cell walked below, or nothing of FCompose's past shows.
        const auto cellAt = [](double AValue, double ASize) { return static_cast<int32_t>(std::floor(AValue / ASize)); };
        const TRect visible = clip.isEmpty() ? TRect{}
                                             : shown.Intersect({cellAt(clip.left() - ox, cw), cellAt(clip.top() - oy, ch),
                                                                cellAt(clip.right() - ox, cw) + 1, cellAt(clip.bottom() - oy, ch) + 1});
        const QRect whole = clip.toAlignedRect();
        const bool composed = FCheckerOpaque && !clip.isEmpty() && QRectF(whole) == clip &&
                              QRectF(ox + visible.Left * cw, oy + visible.Top * ch, visible.Width() * cw, visible.Height() * ch)
                                  .contains(clip) &&
                              EnsureComposeLayers();
        if (!composed) {
            APainter.fillRect(box, ToQColor(colors.CanvasSurround));
        } else {
            for (const QRect& beside : QRegion(box.toAlignedRect()) - QRegion(whole))
                APainter.fillRect(beside, ToQColor(colors.CanvasSurround));
        }
        if (clip.isEmpty()) continue;
        // Checkerboard under the map, anchored at its corner; put together, only under the
        // cells that show it, before their tiles.
        // A painter on FCompose only for what is not copied (a tile with alpha, a cross).
        std::optional<QPainter> composer;
        const auto tiles = [&]() -> QPainter& {
            if (!composed) return APainter;
            if (!composer) {
                composer.emplace(&FCompose);
                composer->setRenderHint(QPainter::SmoothPixmapTransform, false);
            }
            return *composer;
        };
        if (composed) {
            EnsureCheckerLayer(ox, oy);
        } else {
            APainter.setBrushOrigin(QPointF(ox, oy));
            FillTexturedBands(APainter, clip, FChecker);
        }
        // Grid lines one device pixel wide over the tiles put together, blended a band of cell
        // rows at a time, after the band's tiles and while its pixels are at hand: each pixel
        // under its column line first, then its row line, as a pass down the whole picture
        // would (a cross drawn over a cell's edge lands in the band below, not yet blended).
        const bool blendGrid = composed && grid && !visible.IsEmpty();
        const bool onPixels = ox == std::floor(ox) && oy == std::floor(oy) && std::abs(ox) < (1 << 30) && std::abs(oy) < (1 << 30);
        const int tcw = static_cast<int>(cw), tch = static_cast<int>(ch);
        const QRgb gridPixel = qPremultiply(gridColor.rgba());
        // A cell copied whole from a tile with the lines that cross it (its left column, its
        // top row) blended in already is left out of the band's blending: every grid pixel is
        // blended once a line through it, after its tile, in whatever order (one colour).
        std::vector<int> bandColumns;
        std::vector<uint8_t> gridded(blendGrid ? static_cast<size_t>(visible.Width()) : 0, 0);
        int gridTop = 0, gridBottom = 0, gridLeft = 0, gridRight = 0;
        if (blendGrid) {
            gridTop = std::max(static_cast<int>(oy + visible.Top * ch), whole.top());
            gridBottom = std::min(static_cast<int>(oy + visible.Bottom * ch), whole.bottom() + 1);
            gridLeft = std::max(static_cast<int>(ox + visible.Left * cw), whole.left());
            gridRight = std::min(static_cast<int>(ox + visible.Right * cw), whole.right() + 1);
        }
        const auto blendGridBand = [&](int32_t ARow) {
            const int from = static_cast<int>(oy + ARow * ch), to = static_cast<int>(oy + (ARow + 1) * ch);
            bandColumns.clear();
            for (int32_t c = visible.Left; c <= visible.Right; ++c) {
                if (c < visible.Right && gridded[static_cast<size_t>(c - visible.Left)]) continue;
                const int x = static_cast<int>(ox + c * cw) - (c == map->Width() ? 1 : 0);
                if (x >= whole.left() && x <= whole.right()) bandColumns.push_back(x);
            }
            BlendColumns(FCompose, bandColumns, std::max(from, gridTop), std::min(to, gridBottom), gridPixel);
            for (int32_t r = ARow; r <= std::min(ARow + 1, visible.Bottom); ++r) {
                const int y = static_cast<int>(oy + r * ch) - (r == map->Height() ? 1 : 0);
                if (!(y >= from && y < to && y >= whole.top() && y <= whole.bottom() && gridRight > gridLeft)) continue;
                // The row line of the band's own cells (r == ARow) skips the cells copied with
                // it; the map's bottom edge crosses them all.
                int32_t c = visible.Left;
                while (c < visible.Right) {
                    if (r == ARow && gridded[static_cast<size_t>(c - visible.Left)]) {
                        ++c;
                        continue;
                    }
                    int32_t end = c + 1;
                    while (end < visible.Right && !(r == ARow && gridded[static_cast<size_t>(end - visible.Left)])) ++end;
                    const int left = std::max(static_cast<int>(ox + c * cw), gridLeft);
                    const int right = std::min(static_cast<int>(ox + end * cw), gridRight);
                    if (right > left) BlendRow(FCompose, left, y, right - left, gridPixel);
                    c = end;
                }
            }
            std::fill(gridded.begin(), gridded.end(), uint8_t{0});
        };
        for (int32_t r = visible.Top; r < visible.Bottom; ++r) {
            if (r > visible.Top && blendGrid) blendGridBand(r - 1);
            for (int32_t c = visible.Left; c < visible.Right; ++c) {
                const TMapCell cell = map->GetCell(c, r);
                const bool known = !cell.IsEmpty() && cell.X < sheet.Columns && cell.Y < sheet.Rows;
                // A map corner on whole pixels: an opaque tile of the cell's size, or the
                // checkerboard, copied on whole pixels without going through rectangles of
                // fractions.
                if (composed && onPixels) {
                    const QRect area(static_cast<int>(ox) + c * tcw, static_cast<int>(oy) + r * tch, tcw, tch);
                    const QRect piece = area.intersected(whole);
                    if (piece.isEmpty()) continue;
                    const QImage* image = known ? ShownTileImage(cell, *tileset, sheet.Columns) : nullptr;
                    if (image && image->format() == QImage::Format_RGB32 && image->width() == tcw && image->height() == tch) {
                        if (blendGrid && piece == area) {
                            CopyRows(GridTile(*image, gridPixel), area.topLeft(), piece);
                            gridded[static_cast<size_t>(c - visible.Left)] = 1;
                        } else {
                            CopyRows(*image, area.topLeft(), piece);
                        }
                        continue;
                    }
                }
                const QRectF target(ox + c * cw, oy + r * ch, cw, ch);
                const QRectF part = target.intersected(clip);
                if (part.isEmpty()) continue;
                const QImage* image = nullptr;
                if (known) image = ShownTileImage(cell, *tileset, sheet.Columns);
                if (composed) {
                    if (image && image->format() == QImage::Format_RGB32 && image->width() == cw && image->height() == ch) {
                        CopyRows(*image, target.topLeft().toPoint(), part.toAlignedRect());
                        continue;
                    }
                    CopyRows(FCheckerLayer, QPoint(0, 0), part.toAlignedRect());
                }
                if (cell.IsEmpty()) continue;
                if (cell.X >= sheet.Columns || cell.Y >= sheet.Rows) {
                    QPainter& painter = tiles();
                    const bool inside = part == target;
                    if (!inside) {
                        painter.save();
                        painter.setClipRect(part, Qt::IntersectClip);
                    }
                    painter.setPen(warningPen);
                    painter.drawLine(target.topLeft(), target.bottomRight());
                    painter.drawLine(target.topRight(), target.bottomLeft());
                    if (!inside) painter.restore();
                    continue;
                }
                if (!image) continue;
                if (part == target) {
                    tiles().drawImage(target, *image);
                } else {
                    const double kx = image->width() / cw, ky = image->height() / ch;
                    tiles().drawImage(part, *image,
                                    QRectF((part.left() - target.left()) * kx, (part.top() - target.top()) * ky,
                                           part.width() * kx, part.height() * ky));
                }
            }
        }
        if (blendGrid) blendGridBand(visible.Bottom - 1);
        if (composed) {
            composer.reset();
            APainter.drawImage(whole.topLeft(), FCompose, whole);
        }
        if (visible.IsEmpty()) continue;
        // Grid lines one device pixel wide. A region of one rectangle (the whole view, a few
        // cells) clips them to it; the many small rectangles of an animation step get them
        // as fills of their own pixels (short ones: a tall fill goes to Qt's threads).
        if (composed) {
        } else if (grid && ARegion.rectCount() == 1) {
            APainter.save();
            APainter.setClipRect(clip, Qt::IntersectClip);
            APainter.setPen(QPen(gridColor, 1));
            for (int32_t c = visible.Left; c <= visible.Right; ++c) {
                const double x = ox + c * cw + (c == map->Width() ? -0.5 : 0.5);
                APainter.drawLine(QPointF(x, oy + visible.Top * ch), QPointF(x, oy + visible.Bottom * ch));
            }
            for (int32_t r = visible.Top; r <= visible.Bottom; ++r) {
                const double y = oy + r * ch + (r == map->Height() ? -0.5 : 0.5);
                APainter.drawLine(QPointF(ox + visible.Left * cw, y), QPointF(ox + visible.Right * cw, y));
            }
            APainter.restore();
        } else if (grid) {
            const double top = std::max(oy + visible.Top * ch, clip.top()), bottom = std::min(oy + visible.Bottom * ch, clip.bottom());
            for (int32_t c = visible.Left; c <= visible.Right; ++c) {
                const double x = std::floor(ox + c * cw + (c == map->Width() ? -0.5 : 0.5));
                if (x >= clip.left() && x < clip.right() && bottom > top)
                    APainter.fillRect(QRectF(x, top, 1, bottom - top), gridColor);
            }
            const double left = std::max(ox + visible.Left * cw, clip.left()), right = std::min(ox + visible.Right * cw, clip.right());
            for (int32_t r = visible.Top; r <= visible.Bottom; ++r) {
                const double y = std::floor(oy + r * ch + (r == map->Height() ? -0.5 : 0.5));
                if (y >= clip.top() && y < clip.bottom() && right > left)
                    APainter.fillRect(QRectF(left, y, right - left, 1), gridColor);
            }
        }
        // Marks of cells whose tile does not fit the painted terrain.
        if (marks)
            for (int32_t r = visible.Top; r < visible.Bottom; ++r)
                for (int32_t c = visible.Left; c < visible.Right; ++c)
                    if (FMissing[static_cast<size_t>(r) * static_cast<size_t>(map->Width()) + static_cast<size_t>(c)])
                        APainter.fillRect(QRectF(ox + c * cw + 2 * s, oy + r * ch + 2 * s, markWidth, markHeight).intersected(clip),
                                          markColor);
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
                // Blended at the brush's opacity with the alpha of a premultiplied picture, as
                // every tile was drawn, whether the tile is opaque or not.
                if (const QImage* image = TileImage(cell, tileset))
                    APainter.drawImage(QRectF(ox + x * cw, oy + y * ch, cw, ch),
                                       image->format() == QImage::Format_RGB32
                                           ? image->convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                           : *image);
            }
        APainter.setOpacity(1.0);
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

// ---- Animated tiles ------------------------------------------------------------------------

bool TTileMapView::AnimatedCellsCurrent() const
{
    return FAnimValid && FAnimMap == ShownMap() && FAnimSize == size() && FAnimViewport.Zoom == FViewport.Zoom &&
           FAnimViewport.OriginX == FViewport.OriginX && FAnimViewport.OriginY == FViewport.OriginY;
}

void TTileMapView::FindAnimatedCells(bool ARestart)
{
    FAnimTiles.clear();
    FAnimCells.clear();
    FAnimValid = true;
    FAnimMap = ShownMap();
    FAnimSize = size();
    FAnimViewport = FViewport;
    if (ARestart) FAnimTime = ElapsedMs();
    const TTileset* tileset = ShownTileset();
    const TSpriteDocument* document = GetDocument();
    if (!FPlayAnimations || !tileset || !document) return;
    const TTileMap& map = tileset->Map();
    const TSheetLayout& sheet = document->Sheet();
    const double s = Scale();
    const TRect visible = VisibleMapCells(FViewport, width() * s, height() * s, std::max(1, sheet.CellWidth),
                                          std::max(1, sheet.CellHeight), map.Width(), map.Height());
    // The tiles' own cells of the sheet, few, looked up once for the many map cells holding them.
    std::unordered_map<uint32_t, int32_t> tileOf;
    for (int32_t r = visible.Top; r < visible.Bottom; ++r)
        for (int32_t c = visible.Left; c < visible.Right; ++c) {
            const TMapCell cell = map.GetCell(c, r);
            if (cell.IsEmpty() || cell.X >= sheet.Columns || cell.Y >= sheet.Rows) continue;
            const uint32_t key = (static_cast<uint32_t>(static_cast<uint16_t>(cell.X)) << 16) | static_cast<uint16_t>(cell.Y);
            auto found = tileOf.find(key);
            if (found == tileOf.end()) {
                const TTileInfo* info = tileset->Tile(cell.X, cell.Y);
                const int32_t index = info && info->Frames > 1 ? static_cast<int32_t>(FAnimTiles.size()) : -1;
                if (index >= 0) FAnimTiles.push_back({TPoint{cell.X, cell.Y}, info->FrameAt(FAnimTime)});
                found = tileOf.emplace(key, index).first;
            }
            if (found->second >= 0) FAnimCells.push_back({c, r, found->second});
        }
}

void TTileMapView::ArmAnimationTimer()
{
    const TTileset* tileset = ShownTileset();
    int64_t next = -1;
    if (tileset)
        for (const TAnimatedTile& tile : FAnimTiles)
            if (const TTileInfo* info = tileset->Tile(tile.Sheet.X, tile.Sheet.Y)) {
                const int64_t change = NextTileFrameChange(*info, FAnimTime);
                if (change >= 0 && (next < 0 || change < next)) next = change;
            }
    if (next < 0) {
        FTimer->stop();
        return;
    }
    FTimer->start(static_cast<int>(std::clamp<int64_t>(next - ElapsedMs(), 1, 24 * 3600 * 1000)));
}

QRect TTileMapView::CellPictureArea(int32_t AColumn, int32_t ARow) const { return CellPictureArea(AColumn, ARow, Scale()); }

QRect TTileMapView::CellPictureArea(int32_t AColumn, int32_t ARow, double AScale) const
{
    const TSheetLayout& sheet = GetDocument()->Sheet();
    const double s = AScale;
    const double cw = std::max(1, sheet.CellWidth) * FViewport.Zoom, ch = std::max(1, sheet.CellHeight) * FViewport.Zoom;
    const double left = FViewport.OriginX + AColumn * cw, top = FViewport.OriginY + ARow * ch;
    return QRectF(left / s, top / s, cw / s, ch / s).toAlignedRect();
}

void TTileMapView::AnimationTick(int64_t ANow)
{
    // A hidden view is found again when it is next painted.
    if (!isVisible() || !AnimatedCellsCurrent()) {
        FAnimValid = false;
        FTimer->stop();
        if (isVisible()) update();
        return;
    }
    const TTileset* tileset = ShownTileset();
    FAnimTime = ANow;
    std::vector<bool> changed(FAnimTiles.size(), false);
    bool any = false;
    for (size_t i = 0; i < FAnimTiles.size(); ++i) {
        const TTileInfo* info = tileset ? tileset->Tile(FAnimTiles[i].Sheet.X, FAnimTiles[i].Sheet.Y) : nullptr;
        if (!info) {
            FAnimValid = false;
            update();
            return;
        }
        const int32_t frame = info->FrameAt(ANow);
        if (frame == FAnimTiles[i].Frame) continue;
        FAnimTiles[i].Frame = frame;
        changed[i] = true;
        any = true;
    }
    if (any) {
        // The cells in row order, a run of neighbours in a row as one rectangle; and each row's
        // changed cells from its first to its last, for the region of many rectangles.
        QRegion region, rows;
        QRect run, row;
        int32_t runRow = -1, runEnd = -1;
        int64_t cells = 0;
        const double scale = Scale();
        for (const TAnimatedCell& cell : FAnimCells) {
            if (!changed[static_cast<size_t>(cell.Tile)]) continue;
            ++cells;
            const QRect area = CellPictureArea(cell.Column, cell.Row, scale);
            if (cell.Row == runRow && cell.Column == runEnd) {
                run = run.united(area);
            } else {
                if (!run.isEmpty()) region += run;
                if (cell.Row != runRow) {
                    if (!row.isEmpty()) rows += row;
                    row = QRect();
                }
                run = area;
                runRow = cell.Row;
            }
            row = row.united(area);
            runEnd = cell.Column + 1;
        }
        if (!run.isEmpty()) region += run;
        if (!row.isEmpty()) rows += row;
        // Qt clips every drawing of a paint against each rectangle of its region and hands each
        // one on to the window on its own: past a few rectangles, where the changed cells fill
        // most of the rows they lie in, a repaint of the cells between them too (the same pixels
        // again, copied from pictures at hand) costs less. Scattered cells keep their own.
        constexpr int kFewRects = 16;
        if (region.rectCount() > kFewRects) {
            const QRect one = CellPictureArea(0, 0);
            int64_t rowCells = 0;
            for (const QRect& band : rows)
                rowCells += static_cast<int64_t>(band.width()) * band.height() / std::max<int64_t>(1, int64_t{one.width()} * one.height());
            if (cells * 3 >= rowCells) region = rows.rectCount() > kFewRects ? QRegion(rows.boundingRect()) : rows;
        }
        update(region.intersected(rect()));
    }
    ArmAnimationTimer();
}

} // namespace qm
