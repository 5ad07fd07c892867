/*
 * Paints the editing overlays that sit on top of the sprite canvas: the selection outline, frame
 * data boxes and points, symmetry axes, the pivot, the ruler line and its measuring labels, the
 * brush footprint, guides and rulers. PaintCanvasEditing is the entry point; it calls the other
 * Paint functions in a fixed order, so later layers such as labels, guides and rulers cover
 * earlier ones. Every input comes in one TCanvasEditingState, and document positions become
 * painter coordinates through its TCanvasViewport. Pen widths are given in device pixels and
 * divided by View.Scale, so lines keep one on-screen thickness at any zoom. The helpers in the
 * anonymous namespace draw single boxes, points and labels, and LabelAdvance keeps a static
 * text-width cache that every repaint shares.
 */
#include "views/UCanvasEditingOverlays.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "algorithms/URaster.h"
#include "model/USpriteDocument.h"
#include "shell/UThemeTokens.h"
#include "tools/URulerTool.h"
#include "tools/UToolContext.h"
#include "tools/UToolTypes.h"
#include "views/UBoundView.h"
#include "views/core/UCanvasEditGeometry.h"

namespace qm {

namespace {

QColor ColorOf(TAlphaColor AColor) { return QColor::fromRgba(AColor); }
// Keeps the low 24 RGB bits and replaces the top alpha byte, so 0xFF336699 with alpha 0x30 becomes
// 0x30336699.
QColor WithAlpha(TAlphaColor AColor, uint8_t AAlpha) { return QColor::fromRgba((AColor & 0x00FFFFFFu) | (uint32_t(AAlpha) << 24)); }

// A pen of AWidth device pixels; flat ends, so lengths are exactly what is asked.
QPen DevicePen(TAlphaColor AColor, double ADevicePixels, const TCanvasViewport& AView, bool ADashed = false)
{
    // Painter units are scaled by AView.Scale device pixels, so the width is divided by it: at
    // Scale 2, a 1-device-pixel pen is 0.5 units wide.
    QPen pen(ColorOf(AColor), ADevicePixels / AView.Scale, ADashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap,
             Qt::MiterJoin);
    return pen;
}

QPointF EdgePoint(const TCanvasViewport& AView, double X, double Y) { return {AView.EdgeX(X), AView.EdgeY(Y)}; }
// A document point without the half-device-pixel shift of line positions.
QPointF ExactPoint(const TCanvasViewport& AView, double X, double Y)
{
    // Used for points that mark a pixel centre or the pivot rather than a line, so the position
    // stays unshifted.
    const TPointF p = AView.DocToLocal(X, Y);
    return {p.X, p.Y};
}

// Each rectangle in ARuns is one straight edge run and becomes a line from its top-left to its
// bottom-right corner; a null list adds nothing.
void AddRuns(QVector<QLineF>& ALines, const TCanvasViewport& AView, const std::vector<TRect>* ARuns)
{
    if (!ARuns) return;
    for (const TRect& r : *ARuns) ALines.append(QLineF(EdgePoint(AView, r.Left, r.Top), EdgePoint(AView, r.Right, r.Bottom)));
}

// A box label: interface font, the text centred in a dark rounded box (x, y)-(x + w + 6, y + 14).
// The advance of a label's text, measured once per font and text: every repaint of the canvas
// draws the same few type names, and shaping them again is most of a label's cost.
double LabelAdvance(const QFont& AFont, const QString& AText)
{
    // A function-local static, so the cache outlives each paint and is shared by all labels in the
    // process.
    static QHash<QString, double> advances;
    // A NUL separates font key and text so the pairs cannot collide: key "a" with text "bc" and
    // key "ab" with text "c" give different keys.
    const QString key = AFont.key() + QChar(0) + AText;
    if (const auto found = advances.constFind(key); found != advances.cend()) return *found;
    // When the cache is full it is emptied all at once, not one entry at a time, so it never holds
    // more than 256 widths.
    if (advances.size() >= 256) advances.clear();
    const double advance = QFontMetricsF(AFont).horizontalAdvance(AText);
    advances.insert(key, advance);
    return advance;
}

void DrawTypeLabel(QPainter& APainter, const QFont& AFont, double X, double Y, const QString& AText, TAlphaColor AColor)
{
    const double w = LabelAdvance(AFont, AText);
    // There are 3 units of padding on each side and the height is fixed, so text 30 wide gives a
    // 36 by 14 box with its top-left corner at (X, Y).
    const QRectF box(X, Y, w + 6, 14);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor::fromRgba(0xB0000000u));
    APainter.drawRoundedRect(box, 2, 2);
    APainter.setBrush(Qt::NoBrush);
    APainter.setFont(AFont);
    APainter.setPen(ColorOf(AColor));
    APainter.drawText(box, Qt::AlignCenter, AText);
}

// A ghost box, from the onion-skin frame, gets no fill and has a dashed outline at 60% opacity; it
// returns before handles and label. A live box gets a fill at alpha 0x30 in its type colour, a
// one-device-pixel outline, and corner handles when selected.
void DrawBox(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState,
             const TFrameBox& ABox, bool ASelected, bool AGhost, const QFont& AFont)
{
    const TCanvasViewport& v = AState.View;
    const TAlphaColor c =
        FrameDataTypeColor(AState.Document->FrameDataTypes(), ABox.TypeName, ATokens.Colors.Text);
    const TRect& r = ABox.Rect;
    const QRectF rect(EdgePoint(v, r.Left, r.Top), EdgePoint(v, r.Right, r.Bottom));
    // The save and restore limit the opacity change to the fill and outline; handles and label are
    // drawn afterwards at full opacity.
    APainter.save();
    if (!AGhost) APainter.fillRect(rect, WithAlpha(c, 0x30));
    APainter.setOpacity(APainter.opacity() * (AGhost ? 0.6 : 1.0));
    APainter.setPen(DevicePen(c, 1, v, AGhost));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(rect);
    APainter.restore();
    if (AGhost) return;
    if (ASelected) {
        APainter.setPen(DevicePen(c, 1, v));
        APainter.setBrush(ColorOf(ATokens.Overlay.BrushInner));
        // Right and Bottom are exclusive edges, so Right - 1 and Bottom - 1 are the last pixels
        // inside: a box from 0 to 4 gives handles centred on pixels 0 and 3.
        for (const TPoint& corner : {TPoint{r.Left, r.Top}, TPoint{r.Right - 1, r.Top}, TPoint{r.Left, r.Bottom - 1},
                                     TPoint{r.Right - 1, r.Bottom - 1}}) {
            const QPointF centre = EdgePoint(v, corner.X + 0.5, corner.Y + 0.5);
            APainter.drawRect(QRectF(centre.x() - 3, centre.y() - 3, 6, 6));
        }
        APainter.setBrush(Qt::NoBrush);
    }
    // The type name is drawn only when the box is wide enough on screen to hold a label.
    if (rect.width() >= FrameBoxLabelMinWidth)
        DrawTypeLabel(APainter, AFont, rect.left() + 2, rect.top() + 2, QString::fromStdString(ABox.TypeName), c);
}

void DrawPoint(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState,
               const TFramePoint& APoint, bool ASelected, const QFont& AFont)
{
    const TCanvasViewport& v = AState.View;
    const TAlphaColor c =
        FrameDataTypeColor(AState.Document->FrameDataTypes(), APoint.TypeName, ATokens.Colors.Text);
    const QPointF p = EdgePoint(v, APoint.Pos.X, APoint.Pos.Y);
    // The cross arm length comes from the zoom, so the marker's screen size follows FramePointArm
    // rather than the document.
    const double r = FramePointArm(v.Factor(), v.Scale);
    const QLineF lines[2] = {QLineF(p.x() - r, p.y(), p.x() + r, p.y()), QLineF(p.x(), p.y() - r, p.x(), p.y() + r)};
    // A 3-device-pixel line in the outer brush colour goes under the 1-device-pixel type-coloured
    // line, so the cross shows on any background.
    APainter.setPen(DevicePen(ATokens.Overlay.BrushOuter, 3, v));
    APainter.drawLines(lines, 2);
    APainter.setPen(DevicePen(c, 1, v));
    APainter.drawLines(lines, 2);
    if (ASelected) {
        APainter.setPen(DevicePen(ATokens.Overlay.BrushInner, 1, v));
        APainter.drawEllipse(p, 0.6 * r, 0.6 * r);
    }
    // Labels appear only at zoom ratios of at least FramePointLabelMinZoom; they sit above and
    // right of the cross, clear of its arms.
    if (v.Factor() / v.Scale >= FramePointLabelMinZoom)
        DrawTypeLabel(APainter, AFont, p.x() + r + 2, p.y() - r - 2, QString::fromStdString(APoint.TypeName), c);
}

// Text on the measuring labels' dark boxes: the theme's text colour, or its panel colour where
// that is the lighter one (a light theme's dark text would vanish on the box).
TAlphaColor LabelTextColor(const TThemeTokens& ATokens)
{
    // Luma uses the Rec. 709 weights on the RGB bytes and ignores alpha; text 0x202020 scores 32
    // against a panel of 0xF0F0F0 at 240, so the panel colour is chosen.
    auto luma = [](TAlphaColor C) {
        return 0.2126 * ((C >> 16) & 0xFF) + 0.7152 * ((C >> 8) & 0xFF) + 0.0722 * (C & 0xFF);
    };
    return luma(ATokens.Colors.Text) >= luma(ATokens.Colors.BgPanel) ? ATokens.Colors.Text : ATokens.Colors.BgPanel;
}

// A measuring label of one or more lines anchored at AAt on sides (AH, AV).
void DrawMeasureLabel(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState,
                      const QFont& AFont, const QPointF& AAt, int32_t AH, int32_t AV, const QStringList& ALines)
{
    const QFontMetricsF metrics(AFont);
    double widest = 0;
    for (const QString& line : ALines) widest = std::max(widest, metrics.horizontalAdvance(line));
    // The box is 8 wider than the widest line and 14 high per line plus 2, so two lines give 30;
    // PlaceMeasureLabel fits it to the AH and AV sides within the canvas width and height.
    const TLabelRect r = PlaceMeasureLabel({static_cast<float>(AAt.x()), static_cast<float>(AAt.y())}, AH, AV,
                                           widest + 8, 14.0 * ALines.size() + 2, AState.Width, AState.Height);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor::fromRgba(0xC8000000u));
    APainter.drawRoundedRect(QRectF(r.Left, r.Top, r.Width, r.Height), 3, 3);
    APainter.setBrush(Qt::NoBrush);
    APainter.setFont(AFont);
    APainter.setPen(ColorOf(LabelTextColor(ATokens)));
    // Line i is centred in its own 14-high row starting 1 below the box top, so two lines use rows
    // at top + 1 and top + 15.
    for (int i = 0; i < ALines.size(); ++i)
        APainter.drawText(QRectF(r.Left, r.Top + 1 + 14.0 * i, r.Width, 14), Qt::AlignCenter, ALines[i]);
}

} // namespace

void PaintCanvasEditing(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState)
{
    // Without a document nothing is drawn; every painter below reads AState.Document without
    // checking it.
    if (!AState.Document) return;
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setRenderHint(QPainter::TextAntialiasing, true);
    APainter.setBrush(Qt::NoBrush);
    PaintEditOverlays(APainter, ATokens, AState);
    // Only a missing tool, or one whose view action is None, counts as drawing; panning and other
    // view tools get no footprint.
    const bool drawingTool = !AState.Tool || AState.Tool->GetViewAction() == TToolViewAction::None;
    if (AState.HoverInside && !AState.Panning && !AState.SpacePan && drawingTool)
        PaintFootprint(APainter, ATokens, AState);
    PaintMeasureLabels(APainter, ATokens, AState);
    PaintGuides(APainter, ATokens, AState);
    PaintRulers(APainter, ATokens, AState);
    APainter.restore();
}

void PaintEditOverlays(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState)
{
    const TCanvasViewport& v = AState.View;
    // The selection outline: a dark solid line under a light dashed one, visible on any colour.
    QVector<QLineF> runs;
    AddRuns(runs, v, AState.HorzEdges);
    AddRuns(runs, v, AState.VertEdges);
    if (!runs.isEmpty()) {
        APainter.setPen(DevicePen(ATokens.Overlay.SelectionDark, 1, v));
        APainter.drawLines(runs);
        APainter.setPen(DevicePen(ATokens.Overlay.SelectionLight, 1, v, true));
        APainter.drawLines(runs);
    }
    PaintFrameData(APainter, ATokens, AState);

    const TToolContext* context = AState.Context;
    if (!context) return;
    // Document size sets how long the symmetry axes are, from edge to edge.
    const double w = AState.Document->Width(), h = AState.Document->Height();
    const TSymmetryMode mode = context->Symmetry();
    if (mode != TSymmetryMode::None) {
        APainter.setPen(DevicePen(ATokens.Overlay.SymmetryAxis, 1, v, true));
        // Axis and pivot positions are stored doubled so they can land on half pixels: AxisX2 of 9
        // gives an axis at 4.5.
        const double ax = context->AxisX2() / 2.0, ay = context->AxisY2() / 2.0;
        if (mode == TSymmetryMode::Vertical || mode == TSymmetryMode::Both)
            APainter.drawLine(EdgePoint(v, ax, 0), EdgePoint(v, ax, h));
        if (mode == TSymmetryMode::Horizontal || mode == TSymmetryMode::Both)
            APainter.drawLine(EdgePoint(v, 0, ay), EdgePoint(v, w, ay));
    }
    if (context->PivotShown()) {
        // The pivot cross has 10-unit arms and a 6-unit circle; it is drawn once with a
        // 3-device-pixel inner-colour pen, then with a 1-device-pixel outer-colour pen on top.
        const QPointF c = ExactPoint(v, context->PivotX2() / 2.0, context->PivotY2() / 2.0);
        const QLineF cross[2] = {QLineF(c.x() - 10, c.y(), c.x() + 10, c.y()), QLineF(c.x(), c.y() - 10, c.x(), c.y() + 10)};
        for (const auto& [color, width] : {std::pair{ATokens.Overlay.BrushInner, 3.0}, std::pair{ATokens.Overlay.BrushOuter, 1.0}}) {
            APainter.setPen(DevicePen(color, width, v));
            APainter.drawEllipse(c, 6.0, 6.0);
            APainter.drawLines(cross, 2);
        }
    }
    const TOverlayLine& line = context->OverlayLine();
    if (line.Active) {
        const TPoint a = line.A, b = line.B;
        // The faint bounding rectangle is drawn only for diagonal lines; a purely horizontal or
        // vertical line would give a flat box.
        if (a.X != b.X && a.Y != b.Y) {
            APainter.save();
            APainter.setOpacity(APainter.opacity() * 0.6);
            APainter.setPen(DevicePen(ATokens.Overlay.SymmetryAxis, 1, v, true));
            // Adding 1 to the maximum corner makes the rectangle cover both end pixels, so A (2,
            // 3) to B (5, 1) spans pixels 2 to 5 and 1 to 3.
            APainter.drawRect(QRectF(EdgePoint(v, std::min(a.X, b.X), std::min(a.Y, b.Y)),
                                     EdgePoint(v, std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1)));
            APainter.restore();
        }
        // The line joins the two pixel centres; it is drawn wide in the inner colour, then narrow
        // in the axis colour on top.
        const QLineF measure(EdgePoint(v, a.X + 0.5, a.Y + 0.5), EdgePoint(v, b.X + 0.5, b.Y + 0.5));
        APainter.setPen(DevicePen(ATokens.Overlay.BrushInner, 3, v));
        APainter.drawLine(measure);
        APainter.setPen(DevicePen(ATokens.Overlay.SymmetryAxis, 1, v));
        APainter.drawLine(measure);
        // The narrow axis pen is still set, so each end pixel is outlined with it.
        for (const TPoint& p : {a, b}) APainter.drawRect(QRectF(EdgePoint(v, p.X, p.Y), EdgePoint(v, p.X + 1, p.Y + 1)));
    }
}

void PaintFrameData(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState)
{
    if (!AState.ShowFrameData) return;
    // FrameDataToShow chooses the data for the shown frame, taking the context, onion skin and any
    // frame override into account; with no data nothing is drawn.
    const TFrameDataShown shown = FrameDataToShow(*AState.Document, AState.Context, AState.ShownFrame,
                                                  AState.OnionEnabled, AState.FrameOverride);
    if (!shown.Data) return;
    const QFont font = ThemeFont(ATokens.Fonts.UIFamily, 10);
    // Ghost boxes are drawn first, so the current frame's boxes paint over them.
    if (shown.Ghosts)
        for (const TFrameBox& box : shown.Ghosts->Boxes()) DrawBox(APainter, ATokens, AState, box, false, true, font);
    const std::vector<TFrameBox>& boxes = shown.Data->Boxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Boxes and points are numbered separately, so a selection matches only when both its kind
        // and its index agree.
        const bool selected = shown.SelectionKind == TFrameDataKind::Box && shown.SelectionIndex == static_cast<int32_t>(i);
        DrawBox(APainter, ATokens, AState, boxes[i], selected, false, font);
    }
    const std::vector<TFramePoint>& points = shown.Data->Points();
    for (size_t i = 0; i < points.size(); ++i) {
        const bool selected =
            shown.SelectionKind == TFrameDataKind::Point && shown.SelectionIndex == static_cast<int32_t>(i);
        DrawPoint(APainter, ATokens, AState, points[i], selected, font);
    }
}

void PaintFootprint(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState)
{
    const TCanvasViewport& v = AState.View;
    // With no tool, a one-pixel mask is outlined; a mask smaller than 1 draws nothing.
    const TBrushMask mask = AState.Tool ? AState.Tool->GetFootprint() : BuildBrushMask(1, false);
    if (mask.Size < 1) return;
    const TToolContext* context = AState.Context;
    // Symmetry copies are asked for only when a context exists and the tool writes pixels.
    const bool mirrors = context && AState.Tool && AState.Tool->GetWritesPixels();
    const std::vector<TFootprintCopy> copies =
        FootprintCopies(AState.Hover, mask.Size, mirrors, context ? context->Symmetry() : TSymmetryMode::None,
                        context ? context->AxisX2() : 0, context ? context->AxisY2() : 0);
    const double half = 0.5 / v.Scale;  // half a device pixel
    for (const TFootprintCopy& copy : copies) {
        const std::vector<TFootprintSide> sides = FootprintSides(mask, copy);
        APainter.save();
        APainter.setOpacity(APainter.opacity() * copy.Opacity);
        // First half a device pixel outside the edge, then half a device pixel inside it.
        for (const auto& [color, outward] : {std::pair{ATokens.Overlay.BrushInner, 1.0}, std::pair{ATokens.Overlay.BrushOuter, -1.0}}) {
            QVector<QLineF> lines;
            lines.reserve(static_cast<qsizetype>(sides.size()));
            for (const TFootprintSide& side : sides) {
                // Document to painter units: scaled by Factor, offset by Origin, then divided by
                // Scale, plus the normal shift.
                const double x1 = (v.Origin.X + side.X1 * v.Factor()) / v.Scale + side.NX * half * outward;
                const double y1 = (v.Origin.Y + side.Y1 * v.Factor()) / v.Scale + side.NY * half * outward;
                const double x2 = (v.Origin.X + side.X2 * v.Factor()) / v.Scale + side.NX * half * outward;
                const double y2 = (v.Origin.Y + side.Y2 * v.Factor()) / v.Scale + side.NY * half * outward;
                // A side with NX of 0 runs horizontally and is lengthened by half a device pixel
                // in x; others are lengthened in y, so neighbouring sides meet at corners without
                // gaps.
                if (side.NX == 0)
                    lines.append(QLineF(x1 - half, y1, x2 + half, y2));
                else
                    lines.append(QLineF(x1, y1 - half, x2, y2 + half));
            }
            APainter.setPen(DevicePen(color, 1, v));
            APainter.drawLines(lines);
        }
        APainter.restore();
    }
}

void PaintMeasureLabels(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState)
{
    const TToolContext* context = AState.Context;
    // Labels need an active overlay line; without a context or an active line nothing is drawn.
    if (!context || !context->OverlayLine().Active) return;
    const TCanvasViewport& v = AState.View;
    const TPoint a = context->OverlayLine().A, b = context->OverlayLine().B;
    const TRulerLabels labels = RulerLabels(a, b);
    const QPointF pa = ExactPoint(v, a.X + 0.5, a.Y + 0.5), pb = ExactPoint(v, b.X + 0.5, b.Y + 0.5);
    const QFont font = ThemeFont(ATokens.Fonts.MonoFamily, 10);
    // AwaySide of the difference from the other end puts each end label on the side facing away
    // from the line.
    DrawMeasureLabel(APainter, ATokens, AState, font, pa, AwaySide(pa.x() - pb.x()), AwaySide(pa.y() - pb.y()),
                     {QString::fromStdString(labels.Start)});
    // When both ends are the same pixel only the start label is drawn; there is no length or angle
    // to show.
    if (a == b) return;
    DrawMeasureLabel(APainter, ATokens, AState, font, pb, AwaySide(pb.x() - pa.x()), AwaySide(pb.y() - pa.y()),
                     {QString::fromStdString(labels.Finish)});
    const QStringList lines{QString::fromStdString(labels.Size), QString::fromStdString(labels.Angle)};
    const QFontMetricsF metrics(font);
    const double w = std::max(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1]));
    // The centre is worked out from the wider of the size and angle lines, and the label is then
    // centred on it with sides 0, 0.
    const TPointF centre = MeasureSizeLabelCentre({static_cast<float>(pa.x()), static_cast<float>(pa.y())},
                                                  {static_cast<float>(pb.x()), static_cast<float>(pb.y())}, w);
    DrawMeasureLabel(APainter, ATokens, AState, font, QPointF(centre.X, centre.Y), 0, 0, lines);
}

void PaintGuides(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState)
{
    const TCanvasViewport& v = AState.View;
    // Draws one guide across the whole canvas area at its pixel edge, vertically or horizontally.
    auto line = [&](bool AVertical, int32_t APosition) {
        if (AVertical) {
            const double x = v.EdgeX(APosition);
            APainter.drawLine(QPointF(x, 0), QPointF(x, AState.Height));
        } else {
            const double y = v.EdgeY(APosition);
            APainter.drawLine(QPointF(0, y), QPointF(AState.Width, y));
        }
    };
    if (AState.ShowGuides) {
        APainter.save();
        APainter.setOpacity(APainter.opacity() * 0.9);
        APainter.setPen(DevicePen(ATokens.Overlay.Guide, 1, v));
        const std::vector<TGuide>& guides = AState.Document->Grids().Guides;
        for (size_t i = 0; i < guides.size(); ++i)
            if (static_cast<int32_t>(i) != AState.GuideDrag) line(guides[i].Vertical, guides[i].Position);
        APainter.restore();
    }
    // Any GuideDrag of -1 or above draws the dragged line at GuideDragPos, dashed when
    // GuideDragOut is set; since no stored guide has index -1, that value hides none of them.
    if (AState.GuideDrag >= -1) {
        APainter.setPen(DevicePen(ATokens.Overlay.Guide, 1, v, AState.GuideDragOut));
        line(AState.GuideDragVertical, AState.GuideDragPos);
    }
}

void PaintRulers(QPainter& APainter, const TThemeTokens& ATokens, const TCanvasEditingState& AState)
{
    if (!AState.ShowRulers) return;
    const TCanvasViewport& v = AState.View;
    // t is one device pixel in painter units.
    const double band = CanvasRulerBand, t = 1 / v.Scale;
    const QColor panel = ColorOf(ATokens.Colors.BgPanel);
    APainter.fillRect(QRectF(0, 0, AState.Width, band), panel);
    APainter.fillRect(QRectF(0, 0, band, AState.Height), panel);
    APainter.setPen(DevicePen(ATokens.Colors.Line, 1, v));
    // The border lines sit t / 2 inside the band, so the one-device-pixel line ends exactly at the
    // band's edge.
    APainter.drawLine(QPointF(0, band - t / 2), QPointF(AState.Width, band - t / 2));
    APainter.drawLine(QPointF(band - t / 2, 0), QPointF(band - t / 2, AState.Height));

    const QFont font = ThemeFont(ATokens.Fonts.MonoFamily, 9);
    APainter.setFont(font);
    const QPen tickPen = DevicePen(ATokens.Colors.TextMuted, 1, v);
    QVector<QLineF> ticks;
    const std::vector<TRulerTick> top = RulerTicks(v, AState.Width, false);
    const std::vector<TRulerTick> left = RulerTicks(v, AState.Height, true);
    // Major ticks start at 10 and minor ones at 14; both run to the band edge, so major ticks are
    // longer.
    for (const TRulerTick& tick : top) ticks.append(QLineF(tick.Pos, tick.Major ? 10 : 14, tick.Pos, band));
    for (const TRulerTick& tick : left) ticks.append(QLineF(tick.Major ? 10 : 14, tick.Pos, band, tick.Pos));
    APainter.setPen(tickPen);
    APainter.drawLines(ticks);
    // Only major ticks get numbers, in a box from 2 to 60 units right of the tick.
    for (const TRulerTick& tick : top)
        if (tick.Major)
            APainter.drawText(QRectF(QPointF(tick.Pos + 2, 1), QPointF(tick.Pos + 60, 14)),
                              Qt::AlignLeft | Qt::AlignVCenter, QString::number(tick.Value));
    for (const TRulerTick& tick : left) {
        if (!tick.Major) continue;
        // Turned a quarter counter-clockwise: the number reads upwards from just above its tick.
        APainter.save();
        QTransform turn;
        // Translating before rotating puts the text origin 1 unit from the left and 2 above the
        // tick; after the -90 turn, the text's x axis points up.
        turn.translate(1, tick.Pos - 2);
        turn.rotate(-90);
        APainter.setTransform(turn, true);
        APainter.drawText(QRectF(0, 0, 60, 13), Qt::AlignLeft | Qt::AlignVCenter, QString::number(tick.Value));
        APainter.restore();
    }

    // The hover mark is also shown during a guide drag, so the dragged position can be read
    // against the rulers.
    if (AState.HoverInside || AState.GuideDrag >= -1) {
        // The pixel's centre may fall on a device pixel's edge: drawn aliased, the mark stays sharp.
        APainter.setRenderHint(QPainter::Antialiasing, false);
        APainter.setPen(DevicePen(ATokens.Colors.Accent, 1, v));
        const double x = (v.Origin.X + (AState.Hover.X + 0.5) * v.Factor()) / v.Scale;
        const double y = (v.Origin.Y + (AState.Hover.Y + 0.5) * v.Factor()) / v.Scale;
        // A mark is drawn only when the hover pixel's centre is past the band, not inside the
        // ruler corner.
        if (x >= band) APainter.drawLine(QPointF(x, 0), QPointF(x, band));
        if (y >= band) APainter.drawLine(QPointF(0, y), QPointF(band, y));
        APainter.setRenderHint(QPainter::Antialiasing, true);
    }
    // The corner where the two bands meet is filled last, covering ticks and numbers that run into
    // it; the t gap keeps the border lines in view.
    APainter.fillRect(QRectF(QPointF(0, 0), QPointF(band - t, band - t)), panel);
}

} // namespace qm
