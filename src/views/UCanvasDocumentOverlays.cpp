// What the pixel canvas draws over the document between the pixel grid and the editing
// overlays: terrain peering of tiles, sheet cells and gaps, tile animation cells and collision
// shapes, occluder outlines, seam marks, isolated pixels, nine-slice cuts, bitmap-font
// baselines, the document's grids and the isometric helpers. The geometry comes from
// views/core/UCanvasOverlayGeometry; here it is only stroked and filled.

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "model/UBitmapFont.h"
#include "model/UGridSettings.h"
#include "model/UNineSlice.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tools/UToolContext.h"
#include "views/UBoundView.h"
#include "views/UPixelCanvasView.h"
#include "views/core/UCanvasOverlayGeometry.h"

namespace qm {

namespace {

QColor ColorOf(TAlphaColor AColor) { return QColor::fromRgba(AColor); }
// Keeps the colour's low 24 bits and replaces the top byte with AAlpha: 0x80FF0000 with 0x40
// becomes 0x40FF0000.
QColor WithAlpha(TAlphaColor AColor, uint8_t AAlpha)
{
    return QColor::fromRgba((AColor & 0x00FFFFFFu) | (static_cast<TAlphaColor>(AAlpha) << 24));
}

// A pen of ADevicePixels device pixels whatever the scale (a cosmetic pen); flat ends so lines
// meet exactly.
QPen DevicePen(const QColor& AColor, double ADevicePixels, double /*AScale*/, bool ADashed = false)
{
    QPen pen(AColor, ADevicePixels);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    // Miter joins keep the corners of polylines and polygons sharp rather than rounded or cut.
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setStyle(ADashed ? Qt::DashLine : Qt::SolidLine);
    return pen;
}

// The opacity of the painter for the duration of one drawing.
class TOpacityScope {
public:
    // The factor multiplies the current opacity rather than replacing it, so nested scopes
    // compound: 0.5 inside 0.6 gives 0.3. Copying is deleted so the saved value is restored
    // exactly once.
    TOpacityScope(QPainter& APainter, double AFactor) : FPainter(APainter), FSaved(APainter.opacity())
    {
        APainter.setOpacity(FSaved * AFactor);
    }
    ~TOpacityScope() { FPainter.setOpacity(FSaved); }
    TOpacityScope(const TOpacityScope&) = delete;
    TOpacityScope& operator=(const TOpacityScope&) = delete;

private:
    QPainter& FPainter;
    double FSaved;
};

} // namespace

// ---- Caches ----------------------------------------------------------------------------------

int32_t TPixelCanvasView::IsoDrawLevel() const { return FContext ? FContext->IsoLevel() : 0; }

void TPixelCanvasView::BuildIsoEdges()
{
    // Cleared first, so a document with iso off leaves an empty cache. The cache is marked valid
    // in both cases, so PaintGrids rebuilds it only after something resets FIsoEdgesValid.
    FIsoEdges = {};
    if (FDocument && FDocument->Grids().IsoEnabled)
        FIsoEdges = qm::BuildIsoEdges(FDocument->Grids().Iso, IsoDrawLevel(), FDocument->Width(), FDocument->Height());
    FIsoEdgesValid = true;
}

TEdgeRuns TPixelCanvasView::CellEdges(const TPoint& ACell) const
{
    if (!FDocument) return {};
    // The edges of one iso cell at the current draw level; the hover outline in PaintIsoHelpers
    // uses them.
    return qm::CellEdges(FDocument->Grids().Iso, IsoDrawLevel(), ACell);
}

// ---- Painting --------------------------------------------------------------------------------

void TPixelCanvasView::Line(QPainter& APainter, const QPointF& A, const QPointF& B) const
{
    // Liang-Barsky: the part of A-B inside the repainted area, grown past the widest stroke.
    const QRectF clip = QRectF(FPaintRect.isValid() ? FPaintRect : rect()).adjusted(-4, -4, 4, 4);
    const QPointF d = B - A;
    // The segment is A + d·t; t0 and t1 bound the visible part, starting as the whole segment.
    double t0 = 0, t1 = 1;
    // p is the direction component toward one boundary and q is A's distance inside it. p of zero
    // means the segment runs parallel to that boundary, so it survives only if A is inside (q ≥
    // 0). Negative p enters through the boundary and raises t0; positive p leaves and lowers t1.
    // For example, with the left boundary at 0, A.x −10 and B.x 10, p is −20, q is −10 and t0
    // becomes 0.5, so drawing starts at x 0.
    const auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    // A false from any boundary, or an empty interval after all four, means nothing of the segment
    // is inside.
    if (!edge(-d.x(), A.x() - clip.left()) || !edge(d.x(), clip.right() - A.x()) ||
        !edge(-d.y(), A.y() - clip.top()) || !edge(d.y(), clip.bottom() - A.y()) || t0 > t1)
        return;
    const QPen& pen = APainter.pen();
    if (pen.style() != Qt::SolidLine && t0 > 0) {
        // A dashed line keeps its phase: its start moves by whole dash periods only (the dash
        // and gap of the standard pattern measure 6 pen widths, at least 6 device pixels).
        const double s = FView.Scale;
        // Scale counts device pixels per local unit: a cosmetic width is already in device pixels,
        // otherwise it is multiplied by the scale. Dividing by the scale then gives the period in
        // the segment's own units: scale 2 with a 1-pixel cosmetic pen gives a period of 3.
        const double device = pen.isCosmetic() ? pen.widthF() : pen.widthF() * s;
        const double period = 6 * std::max(device, 1.0) / s;
        const double length = std::hypot(d.x(), d.y());
        // The start moves back to the last whole period before the clip: for length 100, period 6
        // and t0 0.13 (13 units), floor(13 / 6) is 2, so t0 becomes 12/100.
        if (length > 0) t0 = std::floor(t0 * length / period) * period / length;
    }
    APainter.drawLine(A + d * t0, A + d * t1);
}

// FPaintArea is computed at the start of PaintDocumentOverlays; the painting functions in this
// file call this test only from inside that pass.
bool TPixelCanvasView::InPaintArea(const TRect& AArea) const
{
    // Edges lie on the right and bottom borders as well, so the borders count as inside.
    return AArea.Left <= FPaintArea.Right && AArea.Right >= FPaintArea.Left && AArea.Top <= FPaintArea.Bottom &&
           AArea.Bottom >= FPaintArea.Top;
}

// Horizontal runs are drawn along their top edge from left to right, vertical runs along their
// left edge from top to bottom. Runs outside the repainted area are skipped before any clipping.
void TPixelCanvasView::StrokeEdges(QPainter& APainter, const TEdgeRuns& AEdges, TAlphaColor AColor)
{
    APainter.setPen(DevicePen(ColorOf(AColor), 1, FView.Scale));
    for (const TRect& r : AEdges.Horizontal)
        if (InPaintArea(r))
            Line(APainter, QPointF(FView.EdgeX(r.Left), FView.EdgeY(r.Top)),
                          QPointF(FView.EdgeX(r.Right), FView.EdgeY(r.Top)));
    for (const TRect& r : AEdges.Vertical)
        if (InPaintArea(r))
            Line(APainter, QPointF(FView.EdgeX(r.Left), FView.EdgeY(r.Top)),
                          QPointF(FView.EdgeX(r.Left), FView.EdgeY(r.Bottom)));
}

void TPixelCanvasView::PaintDocumentOverlays(QPainter& APainter, const TThemeTokens& ATokens)
{
    // Only an interactive canvas with a document gets these overlays.
    if (!FInteractive || !FDocument) return;
    const QRect dirty = FPaintRect.isValid() ? FPaintRect : rect();
    // The corners of the dirty rectangle are mapped to document pixels; +1 on the far corner
    // includes its last pixel.
    const TPoint a = FView.LocalToDoc({static_cast<float>(dirty.left()), static_cast<float>(dirty.top())});
    const TPoint b = FView.LocalToDoc({static_cast<float>(dirty.right() + 1), static_cast<float>(dirty.bottom() + 1)});
    // One pixel of margin on the left and top and two on the right and bottom let strokes that
    // straddle pixel edges be drawn. For example, corners at 10,5 and 30,20 give the area 9,4 to
    // 32,22.
    FPaintArea = {a.X - 1, a.Y - 1, b.X + 2, b.Y + 2};
    // Saving and restoring keeps pen, brush, font and render hints from leaking into the overlays
    // painted afterwards.
    APainter.save();
    // Antialiasing is off so lines one device pixel wide stay crisp; PaintIsoHelpers turns it on
    // only for its circles.
    APainter.setRenderHint(QPainter::Antialiasing, false);
    const TSheetLayout& sheet = FDocument->Sheet();
    const TTileset* tileset = ShownTileset(*FDocument, FContext);
    // Terrain marks are drawn only when the smaller cell side covers at least 6 screen pixels:
    // 4-pixel cells need a factor of 1.5.
    if (tileset && sheet.IsSheet() && FTerrainOverlay != TTerrainOverlay::Hidden &&
        std::min(sheet.CellWidth, sheet.CellHeight) * FView.Factor() >= 6)
        PaintTerrainOverlay(APainter, *tileset);
    // The order is the stacking order: terrain under the sheet cells, then tile extras, occluders,
    // marks, nine-slice and font guides, grids, and the iso helpers on top.
    if (sheet.IsSheet()) PaintSheet(APainter, ATokens);
    if (tileset && sheet.IsSheet()) PaintTileExtras(APainter, ATokens, *tileset);
    if (FShowOccluders) PaintOccluders(APainter, ATokens);
    PaintMarks(APainter, ATokens);
    PaintNineSliceAndFont(APainter, ATokens);
    if (FShowGrids) PaintGrids(APainter);
    if (FDocument->Grids().IsoEnabled) PaintIsoHelpers(APainter, ATokens);
    APainter.restore();
}

void TPixelCanvasView::PaintTerrainOverlay(QPainter& APainter, const TTileset& ATileset)
{
    const TSheetLayout& sheet = FDocument->Sheet();
    const double s = FView.Scale;
    const auto screenRect = [this](const TRect& R) {
        const TPointF a = FView.DocToLocal(R.Left, R.Top);
        const TPointF b = FView.DocToLocal(R.Right, R.Bottom);
        return QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
    };
    // A position is skipped when it has no tile, when its tile has no terrain set, or when it lies
    // outside the repainted area.
    for (const TPoint& position : SheetTilePositions(ATileset, sheet)) {
        const TTileInfo* tile = ATileset.Tile(position.X, position.Y);
        const TTerrainSet* set = ATileset.TerrainSetOf(tile);
        const TRect cell = sheet.CellRect(position.X, position.Y);
        if (!tile || !set || !InPaintArea(cell)) continue;
        const TPeeringSubCells cells = PeeringSubCells(cell);
        const TTerrainTable table = TileTerrainTable(*tile, *set);
        // The table holds a 3×3 grid of peering slots per tile; a slot with no terrain (negative)
        // or no colour (zero) is not drawn.
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t column = 0; column < 3; ++column) {
                const int32_t terrain = table[static_cast<size_t>(row)][static_cast<size_t>(column)];
                const TAlphaColor color = TerrainSlotColor(*set, terrain);
                if (terrain < 0 || color == 0) continue;
                const QRectF r = screenRect(cells.Cell(column, row));
                // Filled mode tints each slot with alpha 0x70; the other mode outlines only the
                // sides returned by TerrainOutlineSides.
                if (FTerrainOverlay == TTerrainOverlay::Filled) {
                    APainter.fillRect(r, WithAlpha(color, 0x70));
                    continue;
                }
                // Strokes are 2 device pixels wide unless the sub-cell is under 6 device pixels in
                // either direction.
                const double stroke = (r.width() * s < 6 || r.height() * s < 6) ? 1 : 2;
                // Half the stroke in local units: with scale 2 and stroke 2 this is 0.5. Insetting
                // by it keeps the stroke inside the sub-cell, and extending each line by it at
                // both ends lets flat-capped sides meet at the corners.
                const double half = stroke / 2 / s;
                const QRectF in = r.adjusted(half, half, -half, -half);
                const uint8_t sides = TerrainOutlineSides(table, column, row);
                APainter.setPen(DevicePen(WithAlpha(color, 0xFF), stroke, s));
                if (sides & OutlineLeft)
                    Line(APainter, QPointF(in.left(), in.top() - half), QPointF(in.left(), in.bottom() + half));
                if (sides & OutlineRight)
                    Line(APainter, QPointF(in.right(), in.top() - half), QPointF(in.right(), in.bottom() + half));
                if (sides & OutlineTop)
                    Line(APainter, QPointF(in.left() - half, in.top()), QPointF(in.right() + half, in.top()));
                if (sides & OutlineBottom)
                    Line(APainter, QPointF(in.left() - half, in.bottom()), QPointF(in.right() + half, in.bottom()));
            }
    }
}

void TPixelCanvasView::PaintSheet(QPainter& APainter, const TThemeTokens& ATokens)
{
    const TSheetLayout& sheet = FDocument->Sheet();
    // Gaps between sheet cells are dimmed with the app background at alpha 0xA0.
    const QColor gap = WithAlpha(ATokens.Colors.BgApp, 0xA0);
    for (const TRect& r : SheetGapRects(sheet, FDocument->Width(), FDocument->Height())) {
        if (!InPaintArea(r)) continue;
        const TPointF a = FView.DocToLocal(r.Left, r.Top);
        const TPointF b = FView.DocToLocal(r.Right, r.Bottom);
        APainter.fillRect(QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)), gap);
    }
    // Each side goes through Line, so it is clipped on its own.
    const auto outline = [&](const TRect& R) {
        const double l = FView.EdgeX(R.Left), t = FView.EdgeY(R.Top);
        const double r = FView.EdgeX(R.Right), b = FView.EdgeY(R.Bottom);
        Line(APainter, QPointF(l, t), QPointF(r, t));
        Line(APainter, QPointF(r, t), QPointF(r, b));
        Line(APainter, QPointF(l, b), QPointF(r, b));
        Line(APainter, QPointF(l, t), QPointF(l, b));
    };
    // Cell outlines are drawn only when the smaller cell side covers more than 3 screen pixels;
    // below that the lines would merge into a solid area.
    if (std::min(sheet.CellWidth, sheet.CellHeight) * FView.Factor() > 3) {
        APainter.setPen(DevicePen(ColorOf(ATokens.Colors.GridCell), 1, FView.Scale));
        for (int32_t row = 0; row < sheet.Rows; ++row)
            for (int32_t column = 0; column < sheet.Columns; ++column)
                if (const TRect cell = sheet.CellRect(column, row); InPaintArea(cell)) outline(cell);
    }
    // The hovered cell is outlined at every zoom but only when its index is valid; Line does the
    // clipping here.
    if (FHoverSheetCell >= 0 && FHoverSheetCell < sheet.Count()) {
        APainter.setPen(DevicePen(ColorOf(ATokens.Colors.AccentFg), 1, FView.Scale));
        outline(sheet.CellRect(FHoverSheetCell));
    }
}

void TPixelCanvasView::PaintTileExtras(QPainter& APainter, const TThemeTokens& ATokens, const TTileset& ATileset)
{
    const TSheetLayout& sheet = FDocument->Sheet();
    const double s = FView.Scale;
    const QFont mono = ThemeFont(ATokens.Fonts.MonoFamily, 10);
    for (const TTileFrameCell& frame : TileFrameCells(ATileset, sheet)) {
        if (!InPaintArea(frame.Cell)) continue;
        const TPointF a = FView.DocToLocal(frame.Cell.Left, frame.Cell.Top);
        const TPointF b = FView.DocToLocal(frame.Cell.Right, frame.Cell.Bottom);
        // w and h are the cell's size in local units.
        const double w = b.X - a.X, h = b.Y - a.Y;
        {
            const TOpacityScope faded(APainter, 0.6);
            APainter.setPen(DevicePen(ColorOf(ATokens.Colors.GridCell), 1, s));
            // Five hatch lines join the top edge to the left edge at sixths, marking an animation
            // frame cell; t 3 joins the top midpoint to the left midpoint.
            for (int32_t t = 1; t <= 5; ++t)
                Line(APainter, QPointF(a.X + w * t / 6, a.Y), QPointF(a.X, a.Y + h * t / 6));
        }
        // The frame number is drawn only when the cell is at least 14 local units wide.
        if (w >= 14) {
            APainter.setFont(mono);
            APainter.setPen(ColorOf(ATokens.Colors.Text));
            APainter.drawText(QRectF(QPointF(a.X + 2, a.Y + 1), QPointF(b.X - 2, a.Y + 14)),
                              Qt::AlignLeft | Qt::AlignTop, QString::number(frame.Frame));
        }
    }
    if (!FShowCollisions) return;
    for (const TPoint& position : SheetTilePositions(ATileset, sheet)) {
        const TTileInfo* tile = ATileset.Tile(position.X, position.Y);
        if (!tile) continue;
        const TRect cell = sheet.CellRect(position.X, position.Y);
        if (!InPaintArea(cell)) continue;
        for (const TTileCollision& collision : tile->Collisions) {
            // Polygons with fewer than 2 points are skipped. Points are relative to the cell's
            // top-left and lie on pixel edges.
            if (collision.Points.size() < 2) continue;
            QPolygonF polygon;
            for (const TPoint& p : collision.Points)
                polygon << QPointF(FView.EdgeX(cell.Left + p.X), FView.EdgeY(cell.Top + p.Y));
            // The fill and the outline are two passes because they use different alphas: a fill at
            // 0x40 with no pen, then an opaque outline with no brush.
            APainter.setPen(Qt::NoPen);
            APainter.setBrush(WithAlpha(ATokens.Overlay.Collision, 0x40));
            APainter.drawPolygon(polygon);
            APainter.setBrush(Qt::NoBrush);
            APainter.setPen(DevicePen(ColorOf(ATokens.Overlay.Collision), 1, s));
            APainter.drawPolygon(polygon);
        }
    }
}

void TPixelCanvasView::PaintOccluders(QPainter& APainter, const TThemeTokens& ATokens)
{
    const int32_t frame = ShownFrame();
    // Only the frame is compared here, so any other change to what the occluders come from must
    // reset FOccluderValid.
    if (!FOccluderValid || FOccluderFrame != frame) {
        FOccluderPolys = CanvasOccluders(*FDocument, frame, FOccluderSource, FOccluderTolerance);
        FOccluderValid = true;
        FOccluderFrame = frame;
    }
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(DevicePen(ColorOf(ATokens.Overlay.Collision), 1, FView.Scale, true));
    for (const TPolygon& polygon : FOccluderPolys) {
        if (polygon.empty()) continue;
        // A bounding box is built from the points so that occluders wholly outside the repainted
        // area are skipped.
        TRect bounds{polygon[0].X, polygon[0].Y, polygon[0].X, polygon[0].Y};
        for (const TPoint& p : polygon)
            bounds = {std::min(bounds.Left, p.X), std::min(bounds.Top, p.Y), std::max(bounds.Right, p.X),
                      std::max(bounds.Bottom, p.Y)};
        if (!InPaintArea(bounds)) continue;
        QPolygonF line;
        for (const TPoint& p : polygon) line << QPointF(FView.EdgeX(p.X), FView.EdgeY(p.Y));
        // Repeating the first point closes the outline.
        line << line.front();
        APainter.drawPolyline(line);
    }
}

void TPixelCanvasView::PaintMarks(QPainter& APainter, const TThemeTokens& ATokens)
{
    const double s = FView.Scale;
    const TAlphaColor warning = ATokens.Overlay.Warning;
    // Seam marks are filled at alpha 0x60 and outlined side by side through Line.
    for (const TRect& mark : FSeamMarks) {
        const QPointF a(FView.EdgeX(mark.Left), FView.EdgeY(mark.Top));
        const QPointF b(FView.EdgeX(mark.Right), FView.EdgeY(mark.Bottom));
        APainter.fillRect(QRectF(a, b), WithAlpha(warning, 0x60));
        APainter.setPen(DevicePen(ColorOf(warning), 1, s));
        Line(APainter, a, QPointF(b.x(), a.y()));
        Line(APainter, QPointF(b.x(), a.y()), b);
        Line(APainter, QPointF(a.x(), b.y()), b);
        Line(APainter, a, QPointF(a.x(), b.y()));
    }

    const TPixelBuffer* mask = FIsolated.Mask();
    if (!FShowIsolated || !mask || FIsolated.Count() <= 0) return;
    // Only pixels whose rectangle reaches into the control (and the area repainted) are stroked.
    const TPoint first = FView.LocalToDoc({0, 0});
    const TPoint last = FView.LocalToDoc({static_cast<float>(width()), static_cast<float>(height())});
    // The loop is bounded by the mask, the visible document pixels and the repainted area. For
    // example, a 64-wide mask, pixels 10 to 40 visible and an area of 20 to 30 gives x from 20 to
    // 30.
    const int32_t x1 = std::max({0, first.X, FPaintArea.Left}), y1 = std::max({0, first.Y, FPaintArea.Top});
    const int32_t x2 = std::min({mask->Width() - 1, last.X, FPaintArea.Right});
    const int32_t y2 = std::min({mask->Height() - 1, last.Y, FPaintArea.Bottom});
    APainter.setBrush(Qt::NoBrush);
    // Each isolated pixel is outlined by a 2-device-pixel rectangle on its pixel edges.
    APainter.setPen(DevicePen(ColorOf(warning), 2, s));
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x)
            if (mask->GetPixel(x, y) != 0)
                APainter.drawRect(QRectF(QPointF(FView.EdgeX(x), FView.EdgeY(y)),
                                         QPointF(FView.EdgeX(x + 1), FView.EdgeY(y + 1))));
}

void TPixelCanvasView::PaintNineSliceAndFont(QPainter& APainter, const TThemeTokens& ATokens)
{
    const double s = FView.Scale;
    if (FShowNineSlice) {
        APainter.setPen(DevicePen(ColorOf(ATokens.Overlay.NineSlice), 2, s, true));
        for (const TNineSlice& slice : FDocument->NineSlices()) {
            const TRect r = FDocument->NineSliceRect(slice.Cell);
            // Two vertical cuts sit inside the cell by the slice's Left and Right insets: a cell
            // from 0 to 32 with Left 4 and Right 6 gives cuts at 4 and 26. The horizontal cuts use
            // Top and Bottom the same way.
            for (const int32_t x : {r.Left + slice.Left, r.Right - slice.Right})
                Line(APainter, QPointF(FView.EdgeX(x), FView.EdgeY(r.Top)),
                                  QPointF(FView.EdgeX(x), FView.EdgeY(r.Bottom)));
            for (const int32_t y : {r.Top + slice.Top, r.Bottom - slice.Bottom})
                Line(APainter, QPointF(FView.EdgeX(r.Left), FView.EdgeY(y)),
                                  QPointF(FView.EdgeX(r.Right), FView.EdgeY(y)));
        }
    }
    const TBitmapFont* font = FDocument->Font();
    if (!FShowFontGuides || !font) return;
    const QFont labelFont = ThemeFont(ATokens.Fonts.UIFamily, 9);
    const QFontMetricsF metrics(labelFont);
    const QColor guide = ColorOf(ATokens.Overlay.FontGuide);
    const TSheetLayout& sheet = FDocument->Sheet();
    for (int32_t k = 0; k < font->Count(); ++k) {
        const TRect r = sheet.CellRect(k);
        // Empty glyph cells and cells outside the repainted area get no baseline.
        if (r.IsEmpty() || !InPaintArea(r)) continue;
        const QPointF a(FView.EdgeX(r.Left), FView.EdgeY(r.Top + font->Baseline()));
        const QPointF b(FView.EdgeX(r.Right), a.y());
        {
            const TOpacityScope faded(APainter, 0.8);
            APainter.setPen(DevicePen(guide, 2, s));
            Line(APainter, a, b);
        }
        // The code-point label needs a baseline at least 28 local units wide.
        if (b.x() - a.x() < 28) continue;
        const QString text = QString::fromStdString(CodePointToString(font->GetGlyph(k).CodePoint));
        const QPointF p(FView.EdgeX(r.Left), FView.EdgeY(r.Top));
        const double w = metrics.horizontalAdvance(text);
        QPainterPath box;
        // The label's backing box is the text width plus 4, filled with translucent black so the
        // guide colour reads over any pixels.
        box.addRoundedRect(QRectF(QPointF(p.x() + 1, p.y() + 1), QPointF(p.x() + w + 5, p.y() + 13)), 2, 2);
        APainter.fillPath(box, QColor::fromRgba(0xA0000000u));
        APainter.setFont(labelFont);
        APainter.setPen(guide);
        APainter.drawText(QRectF(QPointF(p.x() + 3, p.y() + 1), QPointF(p.x() + 40, p.y() + 13)),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void TPixelCanvasView::PaintGrids(QPainter& APainter)
{
    const TGridSettings& grids = FDocument->Grids();
    const double s = FView.Scale;
    const int32_t w = FDocument->Width(), h = FDocument->Height();
    // The document pixels of the area repainted, one cell wider each way: lines and dots beyond
    // them would be drawn outside it.
    const TPoint first{FPaintArea.Left, FPaintArea.Top};
    const TPoint last{FPaintArea.Right, FPaintArea.Bottom};
    for (int32_t index = 0; index < grids.Count(); ++index) {
        const TGridDef grid = grids.GetGrid(index);
        // Grids that GridShowsAtZoom rejects at this zoom are skipped.
        if (!GridShowsAtZoom(grid, FView.Factor())) continue;
        const int32_t cw = grid.CellWidth, ch = grid.CellHeight;
        const TGridIndexRange columns = GridIndexRange(cw, grid.OffsetX, w);
        const TGridIndexRange rows = GridIndexRange(ch, grid.OffsetY, h);
        // The document's line indices are narrowed to the repainted area with one more line each
        // way. For a cell width of 16, offset 0 and an area from 40 to 90, this gives floor(2.5) −
        // 1 = 1 to ceil(5.625) + 1 = 7.
        const int32_t i1 = std::max(columns.First, FloorInt(static_cast<double>(first.X - grid.OffsetX) / cw) - 1);
        const int32_t i2 = std::min(columns.Last, CeilInt(static_cast<double>(last.X - grid.OffsetX) / cw) + 1);
        const int32_t j1 = std::max(rows.First, FloorInt(static_cast<double>(first.Y - grid.OffsetY) / ch) - 1);
        const int32_t j2 = std::min(rows.Last, CeilInt(static_cast<double>(last.Y - grid.OffsetY) / ch) + 1);
        const QColor color = ColorOf(grid.Color);
        if (grid.Style == TGridStyle::Dots) {
            // Each dot is a square 3 device pixels wide centred on a grid intersection.
            const double half = 1.5 / s;
            for (int32_t j = j1; j <= j2; ++j)
                for (int32_t i = i1; i <= i2; ++i) {
                    const double x = FView.EdgeX(static_cast<double>(i) * cw + grid.OffsetX);
                    const double y = FView.EdgeY(static_cast<double>(j) * ch + grid.OffsetY);
                    APainter.fillRect(QRectF(x - half, y - half, 2 * half, 2 * half), color);
                }
            continue;
        }
        APainter.setPen(DevicePen(color, 1, s, grid.Style == TGridStyle::Dashed));
        for (int32_t i = i1; i <= i2; ++i) {
            // Computed in 64 bits so index times cell size cannot overflow; lines outside 0 to w
            // are skipped.
            const int64_t x = static_cast<int64_t>(i) * cw + grid.OffsetX;
            if (x < 0 || x > w) continue;
            // Each line spans the whole document height; Line trims it to the repainted area.
            Line(APainter, QPointF(FView.EdgeX(static_cast<double>(x)), FView.EdgeY(0)),
                              QPointF(FView.EdgeX(static_cast<double>(x)), FView.EdgeY(h)));
        }
        for (int32_t j = j1; j <= j2; ++j) {
            const int64_t y = static_cast<int64_t>(j) * ch + grid.OffsetY;
            if (y < 0 || y > h) continue;
            Line(APainter, QPointF(FView.EdgeX(0), FView.EdgeY(static_cast<double>(y))),
                              QPointF(FView.EdgeX(w), FView.EdgeY(static_cast<double>(y))));
        }
    }
    // The iso grid is stroked only when iso is enabled and visible and the zoom is above 1; its
    // edges are built lazily on first use.
    if (grids.IsoEnabled && grids.IsoVisible && FView.Zoom > 1) {
        if (!FIsoEdgesValid) BuildIsoEdges();
        StrokeEdges(APainter, FIsoEdges, grids.IsoColor);
    }
}

void TPixelCanvasView::PaintIsoHelpers(QPainter& APainter, const TThemeTokens& ATokens)
{
    const TGridSettings& grids = FDocument->Grids();
    const TIsoGrid& iso = grids.Iso;
    const double s = FView.Scale;
    const int32_t level = IsoDrawLevel();
    // A tool that ignores iso planes always gets the top plane, both for the hover and for the
    // label below.
    const bool toolUsesPlane = FTool && FTool->GetUsesIsoPlane();
    const auto at = [this](const TPointF& P) { return QPointF(FView.EdgeX(P.X), FView.EdgeY(P.Y)); };
    if (FHoverInside) {
        // A side plane shows the plane cells around the pointer; otherwise the hovered cell is
        // outlined in the accent colour.
        if (FContext && FContext->IsoPlane() != TIsoPlane::Top && toolUsesPlane)
            PaintIsoPlane(APainter, ATokens);
        else
            StrokeEdges(APainter, CellEdges(FHoverCell), ATokens.Colors.Accent);
        if (level != 0) PaintIsoLevel(APainter, ATokens);
        if (FShowAxisGuides) {
            const double cx = FHoverCell.X + 0.5, cy = FHoverCell.Y + 0.5;
            const TPointF c = iso.CellToScreen(cx, cy, level);
            APainter.setPen(DevicePen(ColorOf(ATokens.Overlay.SymmetryAxis), 1, s, true));
            Line(APainter, at(iso.CellToScreen(cx - 64, cy, level)), at(iso.CellToScreen(cx + 64, cy, level)));
            Line(APainter, at(iso.CellToScreen(cx, cy - 64, level)), at(iso.CellToScreen(cx, cy + 64, level)));
            Line(APainter, at({c.X, c.Y - 4096}), at({c.X, c.Y + 4096}));
        }
    }

    // The pivot sits exactly on its document point, not on a pixel centre.
    const TPoint pivot = grids.EffectivePivot(FDocument->Width(), FDocument->Height());
    const TPointF centre = FView.DocToLocal(pivot.X, pivot.Y);
    const QPointF c(centre.X, centre.Y);
    APainter.setBrush(Qt::NoBrush);
    // Antialiasing is on only for the circles. The second, thinner circle drawn over the first
    // gives a two-tone ring; the crosshair arms reach 10 units out.
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setPen(DevicePen(ColorOf(ATokens.Overlay.BrushInner), 2, s));
    APainter.drawEllipse(c, 6.0, 6.0);
    APainter.setPen(DevicePen(ColorOf(ATokens.Overlay.SymmetryAxis), 1, s));
    APainter.drawEllipse(c, 6.0, 6.0);
    APainter.setRenderHint(QPainter::Antialiasing, false);
    Line(APainter, c - QPointF(10, 0), c + QPointF(10, 0));
    Line(APainter, c - QPointF(0, 10), c + QPointF(0, 10));

    // The plane label needs a tool context.
    if (!FContext) return;
    const TIsoPlane plane = toolUsesPlane ? FContext->IsoPlane() : TIsoPlane::Top;
    const QString text = QString::fromStdString(IsoPlaneLabel(plane, level));
    const QFont font = ThemeFont(ATokens.Fonts.UIFamily, 11);
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    // The label moves 18 units when rulers are shown, so it stays clear of them. Its box is the
    // text width plus 16 wide and 22 tall, at 0.9 opacity.
    const double d = FShowRulers ? 18 : 0;
    const QRectF box(QPointF(d + 8, d + 8), QPointF(d + 8 + w + 16, d + 30));
    {
        const TOpacityScope faded(APainter, 0.9);
        QPainterPath path;
        path.addRoundedRect(box, 3, 3);
        APainter.fillPath(path, ColorOf(ATokens.Colors.BgPanel));
    }
    APainter.setFont(font);
    APainter.setPen(ColorOf(ATokens.Colors.Text));
    APainter.drawText(QRectF(QPointF(d + 16, d + 8), box.bottomRight()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TPixelCanvasView::PaintIsoPlane(QPainter& APainter, const TThemeTokens& ATokens)
{
    const TGridSettings& grids = FDocument->Grids();
    const TIsoGrid& iso = grids.Iso;
    const TIsoPlane plane = FContext->IsoPlane();
    // The plane is anchored at the hovered cell's far edge: Y + 1 for the left plane and X + 1
    // otherwise. The caller calls this only with a tool context present.
    const double fixed = plane == TIsoPlane::Left ? FHoverCell.Y + 1 : FHoverCell.X + 1;
    const TPointF uv = iso.PlaneCoords(plane, fixed, FHover.X + 0.5, FHover.Y + 0.5);
    // e and f are the plane cell under the hovered pixel's centre.
    const int32_t e = FloorInt(uv.X), f = FloorInt(uv.Y);
    const auto corner = [&](double A, double B) {
        const TPointF p = iso.PlaneToScreen(plane, fixed, A, B);
        return QPointF(FView.EdgeX(p.X), FView.EdgeY(p.Y));
    };
    const auto cell = [&](int32_t I, int32_t J) {
        const QPointF a = corner(I, J), b = corner(I + 1, J), c = corner(I + 1, J + 1), d = corner(I, J + 1);
        Line(APainter, a, b);
        Line(APainter, b, c);
        Line(APainter, c, d);
        Line(APainter, d, a);
    };
    APainter.setPen(DevicePen(ColorOf(grids.IsoColor), 1, FView.Scale));
    // A 5×3 block of plane cells around it is drawn in the iso colour, then the hovered cell again
    // with a 2-pixel accent pen.
    for (int32_t i = e - 2; i <= e + 2; ++i)
        for (int32_t j = f - 1; j <= f + 1; ++j) cell(i, j);
    APainter.setPen(DevicePen(ColorOf(ATokens.Colors.Accent), 2, FView.Scale));
    cell(e, f);
}

void TPixelCanvasView::PaintIsoLevel(QPainter& APainter, const TThemeTokens& ATokens)
{
    const TIsoGrid& iso = FDocument->Grids().Iso;
    const int32_t hx = FHoverCell.X, hy = FHoverCell.Y;
    const auto at = [&](double X, double Y, double Z) {
        const TPointF p = iso.CellToScreen(X, Y, Z);
        return QPointF(FView.EdgeX(p.X), FView.EdgeY(p.Y));
    };
    APainter.setPen(DevicePen(ColorOf(ATokens.Overlay.SymmetryAxis), 1, FView.Scale, true));
    {
        const TOpacityScope faded(APainter, 0.7);
        // The hovered cell's ground footprint at level 0 is drawn dashed and faded.
        const QPointF a = at(hx, hy, 0), b = at(hx + 1, hy, 0), c = at(hx + 1, hy + 1, 0), d = at(hx, hy + 1, 0);
        Line(APainter, a, b);
        Line(APainter, b, c);
        Line(APainter, c, d);
        Line(APainter, d, a);
    }
    // A vertical line joins the footprint's centre at the ground to the same point at the current
    // level; the caller draws this only when the level is not 0.
    Line(APainter, at(hx + 0.5, hy + 0.5, 0), at(hx + 0.5, hy + 0.5, IsoDrawLevel()));
}

} // namespace qm
