/*
 * Shows a 3 x 3 grid of sheet cells around FTile, chosen by TilePreviewCells as repeats or, in
 * Context mode, as neighbours. Setters and document and context events only call MarkStale.
 * Rebuild, run from paintEvent or Cells, recomputes FCells, empties the bitmap cache and runs the
 * 40 ms repaint timer only while some shown tile has more than one frame. Painting picks each
 * tile's animation frame from the time since construction, and CellBitmap composes and caches cell
 * pictures on demand, including an edit in progress on the shown frame.
 */
#include "tilemaps/ui/UTilePreview.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "algorithms/UCompositor.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/ui/UThemeRemap.h"
#include "tilemaps/UMapViewRules.h"
#include "tools/UToolContext.h"
#include "views/UPaletteView.h"

namespace qm {

TTilePreview::TTilePreview(QWidget* AParent) : TBoundView(AParent), FStart(std::chrono::steady_clock::now())
{
    // The preview never takes mouse input, so clicks reach the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FCells.fill(TPoint{-1, -1});
    FTimer = new QTimer(this);
    FTimer->setInterval(40);
    // The timer only triggers repaints. The frame comes from elapsed time in paintEvent, so late
    // ticks don't shift the animation.
    connect(FTimer, &QTimer::timeout, this, [this] { update(); });
    resize(160, 160);
    ThemeChanged();
}

TTilePreview::~TTilePreview() { FTimer->stop(); }

void TTilePreview::MarkStale()
{
    FStale = true;
    update();
}

void TTilePreview::SetTile(const TPoint& AValue)
{
    // An unchanged value keeps the cache and skips the rebuild.
    if (AValue == FTile) return;
    FTile = AValue;
    MarkStale();
}

void TTilePreview::SetMode(TTilePreviewMode AValue)
{
    if (AValue == FMode) return;
    FMode = AValue;
    MarkStale();
}

bool TTilePreview::HasTile() const { return TilePreviewHasTile(GetDocument(), FTile); }

bool TTilePreview::Animating() const { return FTimer->isActive(); }

void TTilePreview::DocumentBound()
{
    // The old tile coordinates may not exist in the newly bound document.
    FTile = {-1, -1};
    MarkStale();
}

void TTilePreview::DocumentChanged(const TDocumentChange& AChange)
{
    switch (AChange.Kind) {
    case TDocumentChangeKind::Pixels:
        // Pixel edits only matter when a tile is shown.
        if (HasTile()) MarkStale();
        break;
    case TDocumentChangeKind::Tileset:
        // A map edit (a change with an area) leaves the tiles and their terrains alone.
        if (AChange.Area.IsEmpty()) MarkStale();
        break;
    case TDocumentChangeKind::Layers:
    case TDocumentChangeKind::Frames:
    case TDocumentChangeKind::Palette: MarkStale(); break;
    case TDocumentChangeKind::Size:
    case TDocumentChangeKind::Sheet:
        // A size or sheet change can invalidate the cell coordinates, so the tile is cleared
        // rather than kept.
        FTile = {-1, -1};
        MarkStale();
        break;
    default: break;
    }
}

void TTilePreview::ContextChanged(const TToolContextEvent& AEvent)
{
    // CellBitmap reads the context frame and working buffer, so a finished edit or a frame switch
    // always invalidates, and a live stroke only when a tile is shown.
    if (AEvent.Kind == TToolContextEventKind::Preview) {
        if (HasTile()) MarkStale();
    } else if (AEvent.Kind == TToolContextEventKind::EditEnded || AEvent.Kind == TToolContextEventKind::Frame) {
        MarkStale();
    }
}

void TTilePreview::ThemeChanged()
{
    const TThemeTokens tokens = Tokens();
    FChecker = MakeCheckerBrush(tokens.Colors.CheckerA, tokens.Colors.CheckerB, 4);
    update();
}

const std::array<TPoint, 9>& TTilePreview::Cells()
{
    // Runs the pending rebuild first so callers see current cells.
    if (FStale) Rebuild();
    return FCells;
}

void TTilePreview::Rebuild()
{
    FStale = false;
    // The cache lives only until the next rebuild; CachedCells counts entries since then.
    FBitmaps.clear();
    bool animated = false;
    if (HasTile()) {
        const TSpriteDocument& document = *GetDocument();
        FCells = TilePreviewCells(document, FTile, FMode == TTilePreviewMode::Context);
        if (const TTileset* tileset = document.Tileset())
            for (const TPoint& cell : FCells)
                if (const TTileInfo* info = cell.X >= 0 ? tileset->Tile(cell.X, cell.Y) : nullptr; info && info->Frames > 1)
                    animated = true;
    } else {
        FCells.fill(TPoint{-1, -1});
    }
    if (animated) FTimer->start();
    else FTimer->stop();
}

const QImage* TTilePreview::CellBitmap(const TPoint& ACell)
{
    // Keyed by the sheet cell including the animation offset, so each frame is cached separately.
    const auto key = std::make_pair(ACell.X, ACell.Y);
    if (const auto found = FBitmaps.find(key); found != FBitmaps.end()) return &found->second;
    const TSpriteDocument& document = *GetDocument();
    const TSheetLayout& sheet = document.Sheet();
    // Cells outside the sheet return nullptr uncached, and paintEvent then just skips them.
    if (ACell.X < 0 || ACell.Y < 0 || ACell.X >= sheet.Columns || ACell.Y >= sheet.Rows) return nullptr;
    const TToolContext* context = GetContext();
    // The context frame clamped to the document's frames, or 0 without a context.
    const int32_t frame = std::clamp(context ? context->FrameIndex() : 0, 0, std::max(0, document.FrameCount() - 1));
    // The working buffer of an edit is used only when it edits the displayed frame, so a stroke
    // shows while it is drawn.
    const bool editing = context && context->IsEditing() && context->EditFrame() == frame;
    const TRgbaImage picture = RenderFrameArea(document, frame, sheet.CellRect(ACell.X, ACell.Y),
                                               editing ? context->EditLayer() : -1, editing ? context->Working() : nullptr);
    return &FBitmaps.emplace(key, PremultipliedImage(picture)).first->second;
}

void TTilePreview::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = Tokens();
    if (FStale) Rebuild();
    QPainter painter(this);
    if (!HasTile()) {
        painter.setFont(ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeBody));
        painter.setPen(ToQColor(tokens.Colors.TextMuted));
        painter.drawText(rect(), Qt::AlignCenter, QString::fromUtf8("\u2014"));
        return;
    }
    const TSpriteDocument& document = *GetDocument();
    const double s = std::max(1.0, devicePixelRatioF());
    const int32_t tw = document.Sheet().CellWidth, th = document.Sheet().CellHeight;
    // The largest whole number of device pixels per tile pixel that fits three tiles each way, at
    // least 1. E.g. a 160 x 160 widget at s 1 with 16-pixel tiles: 160 / 48 = 3.33, so 3 and
    // 48-pixel cells.
    const double z = std::max(1.0, std::floor(std::min(width() * s / (3.0 * tw), height() * s / (3.0 * th))));
    const double cw = tw * z / s, ch = th * z / s;
    // Centres the grid, rounded to whole device pixels so tile pixels stay aligned; the example
    // gives (160 - 144) / 2 = 8.
    const double left = RoundHalfEven((width() - 3 * cw) / 2 * s) / s;
    const double top = RoundHalfEven((height() - 3 * ch) / 2 * s) / s;
    // Anchors the checker pattern to the grid corner.
    painter.setBrushOrigin(QPointF(left, top));
    painter.fillRect(QRectF(left, top, 3 * cw, 3 * ch), FChecker);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count();
    const TTileset* tileset = document.Tileset();
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            const TPoint cell = FCells[static_cast<size_t>(r * 3 + c)];
            if (cell.X < 0) continue;
            const TTileInfo* info = tileset ? tileset->Tile(cell.X, cell.Y) : nullptr;
            // FrameAt gives a column offset: the frames of an animated tile are the cells to the
            // right of its base cell.
            const int32_t offset = info ? info->FrameAt(now) : 0;
            if (const QImage* image = CellBitmap(TPoint{cell.X + offset, cell.Y}))
                painter.drawImage(QRectF(left + c * cw, top + r * ch, cw, ch), *image);
        }
    painter.setPen(QPen(ToQColor(tokens.Colors.GridCell), 1 / s));
    painter.setBrush(Qt::NoBrush);
    // Outlines the centre cell.
    painter.drawRect(QRectF(left + cw + 0.5 / s, top + ch + 0.5 / s, cw - 1 / s, ch - 1 / s));
}

} // namespace qm
