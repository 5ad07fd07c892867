/*
 * Shows the tileset atlas as a strip whose rows come from TilePickerColumns, composites frame 0
 * once into FBitmap, and turns left-button drags into rectangle selections of picker cells.
 * BuildLayout fills FColumns and FShownColumns, which AtlasWidth, AtlasHeight, Zoom and CellAt all
 * read, and UpdateHeight then fixes the widget height from the atlas height and zoom. Document
 * changes only set FStale, and the bitmap is rebuilt lazily on the next paint. Press, move and
 * release share FDragStart, FDragging and FSelection, and release maps the selection back to sheet
 * cells through AtlasCell before reporting them via OnPick.
 */
#include "tilemaps/ui/UTilePicker.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "algorithms/UCompositor.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UThemeRemap.h"
#include "tilemaps/UMapViewRules.h"
#include "views/UPaletteView.h"

namespace qm {

TTilePicker::TTilePicker(QWidget* AParent) : TBoundView(AParent)
{
    // Only a starting height; UpdateHeight replaces it with a fixed height once a layout exists.
    resize(width(), 64);
    setMinimumHeight(32);
    // Builds the checker brush now so the first paint has one before any theme event arrives.
    ThemeChanged();
}

// The device pixel ratio is clamped to at least 1, so the zoom and pen-width divisions never use a
// ratio below one.
double TTilePicker::Scale() const { return std::max(1.0, devicePixelRatioF()); }

int32_t TTilePicker::AtlasWidth() const
{
    const TSpriteDocument* document = GetDocument();
    // Longest row times cell width, e.g. rows of 5 and 3 tiles with 16-pixel cells give 80. Zero
    // with no document or no rows, which RebuildBitmap, GridShown and mousePressEvent treat as
    // nothing to show.
    return document && !FColumns.empty() ? FShownColumns * document->Sheet().CellWidth : 0;
}

int32_t TTilePicker::AtlasHeight() const
{
    const TSpriteDocument* document = GetDocument();
    return document && !FColumns.empty() ? static_cast<int32_t>(FColumns.size()) * document->Sheet().CellHeight : 0;
}

// FColumns[row][column] holds the sheet column, and the sheet row equals the picker row. Rows
// shorter than FShownColumns give (-1, -1) past their end, so a rectangle reaching into that
// ragged area yields holes.
TPoint TTilePicker::AtlasCell(int32_t AColumn, int32_t ARow) const
{
    if (ARow < 0 || ARow >= static_cast<int32_t>(FColumns.size())) return {-1, -1};
    const std::vector<int32_t>& row = FColumns[static_cast<size_t>(ARow)];
    if (AColumn < 0 || AColumn >= static_cast<int32_t>(row.size())) return {-1, -1};
    return {row[static_cast<size_t>(AColumn)], ARow};
}

double TTilePicker::Zoom() const { return TilePickerZoom(AtlasWidth(), width(), Scale()); }

void TTilePicker::DocumentBound()
{
    // A new document starts with its first cell selected and a stale bitmap.
    FSelection = {0, 0, 1, 1};
    FStale = true;
    BuildLayout();
    update();
}

void TTilePicker::DocumentChanged(const TDocumentChange& AChange)
{
    // Picture-only changes just mark the bitmap stale. Size and sheet changes, and tileset changes
    // without an area, can change which cells appear, so they also rebuild the layout.
    switch (AChange.Kind) {
    case TDocumentChangeKind::Pixels:
    case TDocumentChangeKind::Layers:
    case TDocumentChangeKind::Frames:
    case TDocumentChangeKind::Palette:
        FStale = true;
        update();
        break;
    case TDocumentChangeKind::Tileset:
        if (!AChange.Area.IsEmpty()) break;  // a map edit: the tiles stay as they are
        [[fallthrough]];
    case TDocumentChangeKind::Size:
    case TDocumentChangeKind::Sheet:
        FStale = true;
        BuildLayout();
        update();
        break;
    default: break;
    }
}

void TTilePicker::ThemeChanged()
{
    const TThemeTokens tokens = Tokens();
    FChecker = MakeCheckerBrush(tokens.Colors.CheckerA, tokens.Colors.CheckerB, 4);
    update();
}

void TTilePicker::BuildLayout()
{
    FColumns = TilePickerColumns(GetDocument());
    FShownColumns = 0;
    // FShownColumns is the length of the longest row.
    for (const auto& row : FColumns) FShownColumns = std::max(FShownColumns, static_cast<int32_t>(row.size()));
    // Right and Bottom are exclusive, so a selection ending exactly at the new edge is kept and
    // only one reaching past it falls back to the first cell.
    if (FSelection.Right > FShownColumns || FSelection.Bottom > static_cast<int32_t>(FColumns.size()))
        FSelection = {0, 0, 1, 1};
    UpdateHeight();
}

void TTilePicker::UpdateHeight()
{
    // setFixedHeight runs only when the height really differs, so repeated resizes with the same
    // result cause no layout churn.
    const int32_t height = TilePickerHeight(AtlasHeight(), Zoom(), Scale());
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

void TTilePicker::resizeEvent(QResizeEvent* AEvent)
{
    TBoundView::resizeEvent(AEvent);
    // Zoom depends on width(), so every resize can change the needed height.
    UpdateHeight();
}

void TTilePicker::RebuildBitmap()
{
    // Cleared first so an empty atlas leaves a null bitmap, which paintEvent takes as nothing to
    // draw.
    FStale = false;
    FBitmap = QImage();
    const int32_t atlasWidth = AtlasWidth();
    if (atlasWidth == 0) return;
    const TSpriteDocument& document = *GetDocument();
    const TSheetLayout& sheet = document.Sheet();
    const TRgbaImage composite = RenderFrame(document, 0);
    TRgbaImage atlas(atlasWidth, AtlasHeight());
    // Picker cell (c, r) takes sheet cell (FColumns[r][c], r) and lands at c * CellWidth, r *
    // CellHeight. E.g. with 16-pixel cells, picker (2, 1) holding 5 copies sheet cell (5, 1) to
    // atlas x 32, y 16.
    for (size_t r = 0; r < FColumns.size(); ++r)
        for (size_t c = 0; c < FColumns[r].size(); ++c) {
            const TRect source = sheet.CellRect(FColumns[r][c], static_cast<int32_t>(r));
            for (int32_t y = 0; y < sheet.CellHeight; ++y) {
                const int32_t sy = source.Top + y;
                // Cell pixels outside the composite are skipped and keep whatever the fresh atlas
                // image holds.
                if (sy < 0 || sy >= composite.Height) continue;
                TAlphaColor* target = atlas.Row(static_cast<int32_t>(r) * sheet.CellHeight + y) +
                                      static_cast<int32_t>(c) * sheet.CellWidth;
                for (int32_t x = 0; x < sheet.CellWidth; ++x) {
                    const int32_t sx = source.Left + x;
                    if (sx >= 0 && sx < composite.Width) target[x] = composite.GetPixel(sx, sy);
                }
            }
        }
    FBitmap = PremultipliedImage(atlas);
}

TPoint TTilePicker::CellAt(const QPointF& APoint) const
{
    const TSpriteDocument* document = GetDocument();
    if (!document) return {0, 0};
    const double s = Scale(), z = Zoom();
    // Logical point to device pixels (times s), to atlas pixels (divided by z), then to cells.
    // E.g. s 2, z 4, 16-pixel cells, x 40: 80 / 4 = 20, 20 / 16 floors to column 1. Clamping keeps
    // drags past the edge on the last cell and gives 0 on an empty layout.
    const int32_t columns = static_cast<int32_t>(std::floor(APoint.x() * s / z / document->Sheet().CellWidth));
    const int32_t rows = static_cast<int32_t>(std::floor(APoint.y() * s / z / document->Sheet().CellHeight));
    return {std::clamp(columns, 0, std::max(0, FShownColumns - 1)),
            std::clamp(rows, 0, std::max(0, static_cast<int32_t>(FColumns.size()) - 1))};
}

bool TTilePicker::GridShown() const
{
    const TSpriteDocument* document = GetDocument();
    if (!document || AtlasWidth() == 0) return false;
    // e is logical pixels per atlas pixel. The grid appears only when a cell's shorter side is at
    // least 6 logical pixels, e.g. 8-pixel cells at e 0.5 give 4 and no grid.
    const double e = Zoom() / Scale();
    return std::min(document->Sheet().CellWidth, document->Sheet().CellHeight) * e >= 6;
}

void TTilePicker::mousePressEvent(QMouseEvent* AEvent)
{
    TBoundView::mousePressEvent(AEvent);
    // With no atlas FDragging stays false, so move and release do nothing either.
    if (AtlasWidth() <= 0 || AEvent->button() != Qt::LeftButton) return;
    const TPoint p = CellAt(AEvent->position());
    FDragStart = p;
    FDragging = true;
    FSelection = {p.X, p.Y, p.X + 1, p.Y + 1};
    update();
}

void TTilePicker::mouseMoveEvent(QMouseEvent* AEvent)
{
    TBoundView::mouseMoveEvent(AEvent);
    if (!FDragging) return;
    const TPoint p = CellAt(AEvent->position());
    // Spans from the drag start to the current cell, both inclusive, hence the +1 on the exclusive
    // right and bottom.
    FSelection = {std::min(p.X, FDragStart.X), std::min(p.Y, FDragStart.Y), std::max(p.X, FDragStart.X) + 1,
                  std::max(p.Y, FDragStart.Y) + 1};
    update();
}

void TTilePicker::mouseReleaseEvent(QMouseEvent* AEvent)
{
    TBoundView::mouseReleaseEvent(AEvent);
    if (!FDragging) return;
    FDragging = false;
    std::vector<TPoint> tiles;
    // Row by row, as TPickEvent describes.
    for (int32_t i = 0; i < FSelection.Height(); ++i)
        for (int32_t j = 0; j < FSelection.Width(); ++j) tiles.push_back(AtlasCell(FSelection.Left + j, FSelection.Top + i));
    // The pick is reported only at release, not while dragging.
    if (OnPick) OnPick(*this, tiles, FSelection.Width(), FSelection.Height());
}

void TTilePicker::paintEvent(QPaintEvent*)
{
    if (FStale) RebuildBitmap();
    if (FBitmap.isNull()) return;
    // RebuildBitmap fills FBitmap only when AtlasWidth is non-zero, which requires a document.
    const TSpriteDocument& document = *GetDocument();
    const TThemeColors colors = Tokens().Colors;
    const double s = Scale(), z = Zoom(), e = z / s;
    const double cw = document.Sheet().CellWidth * e, ch = document.Sheet().CellHeight * e;
    QPainter painter(this);
    // The checker covers each row only up to its own length, leaving the empty right part of short
    // rows unpainted.
    for (size_t r = 0; r < FColumns.size(); ++r)
        if (!FColumns[r].empty())
            painter.fillRect(QRectF(0, static_cast<double>(r) * ch, static_cast<double>(FColumns[r].size()) * cw, ch),
                             FChecker);
    // Smoothing only when shrinking (z below 1), so enlarged tile pixels stay sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, z < 1);
    painter.drawImage(QRectF(0, 0, FBitmap.width() * e, FBitmap.height() * e), FBitmap);
    painter.setBrush(Qt::NoBrush);
    if (GridShown()) {
        // A 1 / s pen is one device pixel, and the 0.5 / s offsets put the lines on device pixel
        // centres inside each cell.
        painter.setPen(QPen(ToQColor(colors.GridCell), 1 / s));
        for (size_t r = 0; r < FColumns.size(); ++r)
            for (size_t c = 0; c < FColumns[r].size(); ++c)
                painter.drawRect(QRectF(static_cast<double>(c) * cw + 0.5 / s, static_cast<double>(r) * ch + 0.5 / s,
                                        cw - 1 / s, ch - 1 / s));
    }
    if (!FSelection.IsEmpty()) {
        // A two-device-pixel outline inset by one device pixel, so it stays within the selected
        // cells.
        painter.setPen(QPen(ToQColor(colors.AccentFg), 2 / s));
        painter.drawRect(QRectF(QPointF(FSelection.Left * cw + 1 / s, FSelection.Top * ch + 1 / s),
                                QPointF(FSelection.Right * cw - 1 / s, FSelection.Bottom * ch - 1 / s)));
    }
}

} // namespace qm
