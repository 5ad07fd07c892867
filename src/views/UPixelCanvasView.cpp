#include "views/UPixelCanvasView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "model/USpriteDocument.h"
#include "shell/ui/UWindowChrome.h"
#include "tools/UToolContext.h"
#include "views/UCanvasEditingOverlays.h"
#include "views/UPaletteView.h"

namespace qm {

namespace {

TPointF FromQt(const QPointF& P) { return {static_cast<float>(P.x()), static_cast<float>(P.y())}; }
QColor ColorOf(TAlphaColor AColor) { return QColor::fromRgba(AColor); }

// Fills AArea except the whole pixels inside AHole, as up to four bands.
void FillAround(QPainter& APainter, const QRect& AArea, const QRectF& AHole, const QColor& AColor)
{
    const int left = std::clamp(CeilInt(AHole.left()), AArea.left(), AArea.right() + 1);
    const int right = std::clamp(FloorInt(AHole.right()), left, AArea.right() + 1);
    const int top = std::clamp(CeilInt(AHole.top()), AArea.top(), AArea.bottom() + 1);
    const int bottom = std::clamp(FloorInt(AHole.bottom()), top, AArea.bottom() + 1);
    const int areaRight = AArea.right() + 1, areaBottom = AArea.bottom() + 1;
    if (top > AArea.top()) APainter.fillRect(QRect(AArea.left(), AArea.top(), AArea.width(), top - AArea.top()), AColor);
    if (bottom < areaBottom) APainter.fillRect(QRect(AArea.left(), bottom, AArea.width(), areaBottom - bottom), AColor);
    if (left > AArea.left()) APainter.fillRect(QRect(AArea.left(), top, left - AArea.left(), bottom - top), AColor);
    if (right < areaRight) APainter.fillRect(QRect(right, top, areaRight - right, bottom - top), AColor);
}

} // namespace

uint16_t ToolKeyFromQtKey(int AQtKey)
{
    if (AQtKey >= Qt::Key_A && AQtKey <= Qt::Key_Z) return static_cast<uint16_t>(AQtKey);  // 65..90 alike
    if (AQtKey >= Qt::Key_0 && AQtKey <= Qt::Key_9) return static_cast<uint16_t>(AQtKey);  // 48..57 alike
    switch (AQtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ToolKeys::Enter;
    case Qt::Key_Escape: return ToolKeys::Escape;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return ToolKeys::Left;
    case Qt::Key_Up: return ToolKeys::Up;
    case Qt::Key_Right: return ToolKeys::Right;
    case Qt::Key_Down: return ToolKeys::Down;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

TPixelCanvasView::TPixelCanvasView(QWidget* AParent) : QWidget(AParent)
{
    setFocusPolicy(Qt::TabFocus);  // a click does not take the focus; Tab does
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    BuildCheckerBrush();
    UpdateCursor();
}

TPixelCanvasView::~TPixelCanvasView()
{
    if (FDocument) FDocument->Unsubscribe(this);
    if (FContext) FContext->Unsubscribe(this);
    if (FTheme) FTheme->Unsubscribe(this);
    FDocument = nullptr;
    FContext = nullptr;
    FTheme.reset();
}

// ---- Bindings ----------------------------------------------------------------------------

void TPixelCanvasView::SetDocument(TSpriteDocument* AValue)
{
    if (AValue == FDocument) return;
    if (FDocument) FDocument->Unsubscribe(this);
    FDocument = AValue;
    FSeamMarks.clear();
    if (FDocument)
        FDocument->Subscribe(this, [this](TSpriteDocument&, const TDocumentChange& AChange) { DocumentChanged(AChange); });
    FOnionValid = false;
    FEdgesValid = false;
    FIsoEdgesValid = false;
    FOccluderValid = false;
    RebuildImage();
    FFitPending = true;
    if (FDocument && width() > 0 && height() > 0) {
        FitToView();
        FFitPending = false;
    }
    update();
}

void TPixelCanvasView::SetContext(TToolContext* AValue)
{
    if (AValue == FContext) return;
    if (FContext) FContext->Unsubscribe(this);
    FContext = AValue;
    FHoverEdit = false;
    if (FContext)
        FContext->Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) { ToolContextChanged(AEvent); });
}

void TPixelCanvasView::SetTheme(IThemePtr AValue)
{
    if (AValue != FTheme) {
        if (FTheme) FTheme->Unsubscribe(this);
        FTheme = std::move(AValue);
        if (FTheme)
            FTheme->Subscribe(this, [this](ITheme&) {
                BuildCheckerBrush();
                update();
            });
    }
    BuildCheckerBrush();
    update();
}

void TPixelCanvasView::SetTool(std::shared_ptr<ITool> AValue)
{
    if (AValue == FTool) return;
    if (FDragging && FActiveTool) {
        FActiveTool->Cancel();
    } else if (FTool && FContext && FContext->IsEditing() && !FContext->IsFloating()) {
        // An edit the outgoing tool left open (a hover preview, a shape between clicks) goes
        // with it.
        FTool->Cancel();
        if (FContext->IsEditing() && !FContext->IsFloating()) FContext->CancelEdit();
    }
    FHoverEdit = false;
    FDragging = false;
    FActiveTool.reset();
    FTool = std::move(AValue);
    UpdateCursor();
}

void TPixelCanvasView::DropHoverEdit()
{
    if (FHoverEdit && !FDragging && FContext && FContext->IsEditing() && !FContext->IsFloating())
        FContext->CancelEdit();
    FHoverEdit = false;
}

// ---- View ----------------------------------------------------------------------------------

TThemeTokens TPixelCanvasView::Tokens() const { return FTheme ? FTheme->GetTokens() : DefaultThemeTokens(); }

void TPixelCanvasView::BuildCheckerBrush()
{
    const TThemeTokens tokens = Tokens();
    // The pattern repeats every 16 pixels; a wide tile lets a fill copy long runs of it.
    QImage cells(512, 16, QImage::Format_ARGB32);
    for (int y = 0; y < cells.height(); ++y)
        for (int x = 0; x < cells.width(); ++x)
            cells.setPixel(x, y, ((x / 8 + y / 8) % 2 == 0) ? tokens.Colors.CheckerA : tokens.Colors.CheckerB);
    FChecker = QPixmap::fromImage(cells);
    // A reduced picture laid over the old pattern is made again when painted.
    if (FReducedOver) {
        FReduced = QImage();
        FReducedStep = 0;
    }
}

void TPixelCanvasView::SetRepaintFlag(bool& AField, bool AValue)
{
    if (AField == AValue) return;
    AField = AValue;
    update();
}

double TPixelCanvasView::SceneScale() const { return CanvasSceneScale(devicePixelRatioF()); }

void TPixelCanvasView::SyncScale() { FView.Scale = SceneScale(); }

TPointF TPixelCanvasView::DocToLocal(double X, double Y) const
{
    TCanvasViewport view = FView;
    view.Scale = SceneScale();
    return view.DocToLocal(X, Y);
}

TPoint TPixelCanvasView::LocalToDoc(const TPointF& P) const
{
    TCanvasViewport view = FView;
    view.Scale = SceneScale();
    return view.LocalToDoc(P);
}

void TPixelCanvasView::ZoomChanged()
{
    update();
    if (OnZoomChange) OnZoomChange(*this);
}

void TPixelCanvasView::GetViewport(int32_t& AZoom, TPointF& AOrigin) const
{
    AZoom = FView.Zoom;
    AOrigin = FView.Origin;
}

void TPixelCanvasView::SetViewport(int32_t AZoom, const TPointF& AOrigin)
{
    if (!FView.Restore(AZoom, AOrigin)) return;
    FFitPending = false;
    FKeepsFit = false;
    ZoomChanged();
}

void TPixelCanvasView::SetZoomAt(int32_t AZoom, const TPointF& AAt)
{
    SyncScale();
    if (!FView.SetZoomAt(AZoom, AAt)) return;
    FKeepsFit = false;
    ZoomChanged();
}

void TPixelCanvasView::StepZoom(int32_t ADirection, const TPointF& AAt)
{
    const int32_t level = NextCanvasZoomLevel(FView.Zoom, ADirection);
    if (level != 0) SetZoomAt(level, AAt);
}

void TPixelCanvasView::ZoomIn() { StepZoom(1, {width() / 2.0f, height() / 2.0f}); }
void TPixelCanvasView::ZoomOut() { StepZoom(-1, {width() / 2.0f, height() / 2.0f}); }

void TPixelCanvasView::FitToView()
{
    if (!FDocument) return;
    SyncScale();
    FKeepsFit = true;
    if (FView.Fit(FDocument->Width(), FDocument->Height(), width(), height(), FMaxFitZoom, FInteractive))
        ZoomChanged();
}

void TPixelCanvasView::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    if (FDocument && (FFitPending || FAutoFit || FKeepsFit) && width() > 0 && height() > 0) {
        FitToView();
        FFitPending = false;
    }
}

void TPixelCanvasView::SetSpacePan(bool AValue)
{
    if (FSpacePan == AValue) return;
    FSpacePan = AValue;
    UpdateCursor();
}

void TPixelCanvasView::SetTerrainOverlay(TTerrainOverlay AValue)
{
    if (FTerrainOverlay == AValue) return;
    FTerrainOverlay = AValue;
    update();
}

void TPixelCanvasView::SetSeamMarks(std::vector<TRect> AValue)
{
    FSeamMarks = std::move(AValue);
    update();
}

void TPixelCanvasView::SetFrameOverride(int32_t AValue)
{
    if (FFrameOverride == AValue) return;
    FFrameOverride = AValue;
    FOnionValid = false;
    ComposeAll();
}

void TPixelCanvasView::SetMirrorPreview(bool AValue)
{
    if (FMirrorPreview == AValue) return;
    FMirrorPreview = AValue;
    ComposeAll();
    update();
}

void TPixelCanvasView::SetOnion(const TOnionSettings& AValue)
{
    FOnion = AValue;
    FOnionValid = false;
    ComposeAll();
}

void TPixelCanvasView::SetCheckView(TCheckView AValue)
{
    if (FCheckView == AValue) return;
    FCheckView = AValue;
    ComposeAll();
    update();
}

void TPixelCanvasView::SetTestLight(int32_t AValue)
{
    if (FTestLight == AValue) return;
    FTestLight = AValue;
    ComposeAll();
    update();
}

void TPixelCanvasView::SetShowIsolated(bool AValue)
{
    if (FShowIsolated == AValue) return;
    FShowIsolated = AValue;
    FIsolated.Clear();
    if (FShowIsolated && FDocument) UpdateIsolated(FDocument->Bounds());
    if (OnIsolatedChange) OnIsolatedChange(*this);
    update();
}

void TPixelCanvasView::SetShowOccluders(bool AValue)
{
    if (FShowOccluders == AValue) return;
    FShowOccluders = AValue;
    FOccluderValid = false;
    update();
}

void TPixelCanvasView::SetOccluderSource(TOccluderSource AValue)
{
    if (FOccluderSource == AValue) return;
    FOccluderSource = AValue;
    FOccluderValid = false;
    update();
}

void TPixelCanvasView::SetOccluderTolerance(int32_t AValue)
{
    if (FOccluderTolerance == AValue) return;
    FOccluderTolerance = AValue;
    FOccluderValid = false;
    update();
}

void TPixelCanvasView::ShowCursorAt(int32_t X, int32_t Y)
{
    FHover = {X, Y};
    FHoverInside = FDocument && X >= 0 && X < FDocument->Width() && Y >= 0 && Y < FDocument->Height();
    if (FDocument && FDocument->Grids().IsoEnabled && FContext)
        FHoverCell = FDocument->Grids().Iso.PixelToCell(X, Y, FContext->IsoLevel());
    update();
}

void TPixelCanvasView::FocusFromKeyboard()
{
    FKeyboardFocus = true;
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::TabFocusReason);
    update();
}

int32_t TPixelCanvasView::ShownFrame() const
{
    return FDocument ? CanvasShownFrame(*FDocument, FContext, FFrameOverride) : 0;
}

// ---- Composition ---------------------------------------------------------------------------

void TPixelCanvasView::RebuildImage()
{
    FImage = QImage();
    FReduced = QImage();
    FReducedStep = 0;
    FComposition.Rebuild(FDocument);
    if (!FDocument || FComposition.IsEmpty()) return;
    FImage = QImage(reinterpret_cast<uchar*>(FComposition.ScreenData()), FComposition.Width(), FComposition.Height(),
                    FComposition.Width() * 4, QImage::Format_ARGB32_Premultiplied);
    ComposeAll();
}

void TPixelCanvasView::ComposeAll()
{
    if (FDocument) ComposeArea({0, 0, FDocument->Width(), FDocument->Height()});
}

void TPixelCanvasView::ComposeArea(const TRect& AArea)
{
    if (!FDocument || FImage.isNull()) return;
    TCanvasComposeOptions options;
    options.Frame = ShownFrame();
    options.Override = CanvasEditOverride(FContext, options.Frame);
    options.DrawHelpers = FInteractive && FTestLight < 0;
    options.TestLight = FInteractive ? FTestLight : -1;
    options.Mirror = FMirrorPreview;
    options.CheckView = FCheckView;
    options.Silhouette = Tokens().Overlay.Silhouette;
    if (OnionActive()) {
        if (!FOnionValid) {
            FOnionImage = BuildOnionImage(*FDocument, options.Frame, FOnion, FContext ? FContext->LayerIndex() : 0);
            FOnionValid = true;
        }
        options.Onion = &FOnionImage;
    }
    const TRect area = AArea.Intersect(FDocument->Bounds());
    if (area.IsEmpty()) return;
    // The isolated-pixel mask renders the frame itself, unfiltered, over the same area.
    if (FShowIsolated) UpdateIsolated(FMirrorPreview ? FDocument->Bounds() : area);
    const TRect done = FComposition.ComposeArea(*FDocument, area, options);
    if (done.IsEmpty()) return;
    if (FReducedStep > 0) UpdateReduced(done);
    InvalidateDocRect(done);
}

const QImage& TPixelCanvasView::ReducedImage(bool AOverChecker, const QPoint& AAt)
{
    const int32_t step = -FView.Zoom;
    if (step != FReducedStep || FReduced.isNull() || AOverChecker != FReducedOver || (AOverChecker && AAt != FReducedAt)) {
        FReducedStep = step;
        FReducedOver = AOverChecker;
        FReducedAt = AAt;
        const QSize size((FImage.width() + step - 1) / step, (FImage.height() + step - 1) / step);
        if (FReduced.size() != size) FReduced = QImage(size, QImage::Format_ARGB32_Premultiplied);
        UpdateReduced({0, 0, FImage.width(), FImage.height()});
    }
    return FReduced;
}

void TPixelCanvasView::UpdateReduced(const TRect& AArea)
{
    const int32_t step = FReducedStep, half = step / 2;
    const int32_t lastX = FImage.width() - 1, lastY = FImage.height() - 1;
    // The samples that can fall in the area, with one to spare on each side: a sample is taken
    // again from the picture as it is, so a few more cost nothing but time.
    const int32_t left = std::max(0, AArea.Left / step - 1), right = std::min(FReduced.width(), (AArea.Right - 1) / step + 2);
    const int32_t top = std::max(0, AArea.Top / step - 1), bottom = std::min(FReduced.height(), (AArea.Bottom - 1) / step + 2);
    if (left >= right || top >= bottom) return;
    // Laid over the checkerboard, the samples are gathered apart and drawn over the pattern just
    // as a paint would draw them.
    QImage samples = FReducedOver ? QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied) : QImage();
    for (int32_t y = top; y < bottom; ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(FImage.constScanLine(std::min(y * step + half, lastY)));
        // Sample x goes to column x - first of the row written.
        auto* target = FReducedOver ? reinterpret_cast<uint32_t*>(samples.scanLine(y - top))
                                    : reinterpret_cast<uint32_t*>(FReduced.scanLine(y));
        const int32_t first = FReducedOver ? left : 0;
        for (int32_t x = left; x < right; ++x) target[x - first] = source[std::min(x * step + half, lastX)];
    }
    if (!FReducedOver) return;
    QPainter painter(&FReduced);
    painter.setBrushOrigin(-FReducedAt);
    FillTexturedBands(painter, QRectF(left, top, right - left, bottom - top), QBrush(FChecker));
    painter.drawImage(QPoint(left, top), samples);
}

bool TPixelCanvasView::OnionActive() const
{
    return FInteractive && FOnion.Enabled && FDocument && FDocument->FrameCount() > 1;
}

void TPixelCanvasView::UpdateIsolated(const TRect& AArea)
{
    if (!FDocument) return;
    const int32_t frame = ShownFrame();
    if (FIsolated.Update(*FDocument, AArea, frame, CanvasEditOverride(FContext, frame)) && OnIsolatedChange)
        OnIsolatedChange(*this);
}

void TPixelCanvasView::InvalidateDocRect(const TRect& AArea)
{
    SyncScale();
    const TCanvasRectF r = FView.InvalidationRect(AArea);
    update(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).toAlignedRect());
}

void TPixelCanvasView::ApplyReaction(const TCanvasReaction& AReaction)
{
    if (AReaction.InvalidateOnion) FOnionValid = false;
    if (AReaction.InvalidateIsoEdges) FIsoEdgesValid = false;
    if (AReaction.InvalidateEdges) FEdgesValid = false;
    if (AReaction.ClearSheetHover) FHoverSheetCell = -1;
    if (AReaction.ClearSeamMarks) FSeamMarks.clear();
    if (AReaction.Rebuild) RebuildImage();
    if (AReaction.ComposeAll)
        ComposeAll();
    else if (!AReaction.ComposeArea.IsEmpty())
        ComposeArea(AReaction.ComposeArea);
    if (AReaction.Refit) FitToView();
    if (AReaction.Repaint) update();
}

void TPixelCanvasView::DocumentChanged(const TDocumentChange& AChange)
{
    FOccluderValid = false;
    ApplyReaction(CanvasReactionToDocument(AChange, ShownFrame(), FInteractive && FOnion.Enabled, FAutoFit));
}

void TPixelCanvasView::ToolContextChanged(const TToolContextEvent& AEvent)
{
    ApplyReaction(CanvasReactionToContext(AEvent, FDocument != nullptr, FOnion.Enabled && FOnion.ActiveLayerOnly,
                                          FFrameOverride));
}

// ---- Painting ------------------------------------------------------------------------------

void TPixelCanvasView::paintEvent(QPaintEvent* AEvent)
{
    const TThemeTokens tokens = Tokens();
    SyncScale();
    QPainter painter(this);
    const bool showsDocument = FDocument && !FImage.isNull();
    const TCanvasRectF d = showsDocument ? FView.DocumentRect(FDocument->Width(), FDocument->Height()) : TCanvasRectF{};
    const QRectF docRect(QPointF(d.Left, d.Top), QPointF(d.Right, d.Bottom));
    // An opaque checkerboard hides whatever lies under the document: the surround is filled
    // around it only (the whole pixels inside the document's rectangle are left out).
    const bool opaqueChecker = (tokens.Colors.CheckerA >> 24) == 0xFF && (tokens.Colors.CheckerB >> 24) == 0xFF;
    if (showsDocument && opaqueChecker)
        FillAround(painter, rect(), docRect, ColorOf(tokens.Colors.CanvasSurround));
    else
        painter.fillRect(rect(), ColorOf(tokens.Colors.CanvasSurround));
    if (showsDocument) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const int32_t step = -FView.Zoom;
        const QPoint corner = docRect.topLeft().toPoint();
        // A reduced picture of whole screen pixels at a whole-pixel place is drawn laid over the
        // checkerboard already.
        if (FView.Zoom <= -2 && opaqueChecker && FView.Scale == 1.0 && FImage.width() % step == 0 &&
            FImage.height() % step == 0 && QPointF(corner) == docRect.topLeft()) {
            painter.drawImage(corner, ReducedImage(true, corner));
        } else if (FView.Zoom <= -2) {
            FillTexturedBands(painter, docRect, QBrush(FChecker));
            painter.drawImage(docRect, ReducedImage(false, {}),
                              QRectF(0, 0, double(FImage.width()) / step, double(FImage.height()) / step));
        } else {
            FillTexturedBands(painter, docRect, QBrush(FChecker));
            painter.drawImage(docRect, FImage);
        }

        if (FShowPixelGrid && FView.Zoom >= 1 && FView.Zoom >= FGridMinZoom)
            FPixelGrid.Paint(painter, FView, FDocument->Width(), FDocument->Height(), size(), tokens.Colors.GridPixel,
                             AEvent->rect());
        if (FInteractive) {
            FPaintRect = AEvent->rect();
            PaintDocumentOverlays(painter, tokens);
        }
        if (FInteractive) PaintEditing(painter, tokens);
    }
    if (FKeyboardFocus && hasFocus())
        DrawFocusRing(painter, QRectF(rect()), ColorOf(tokens.Colors.FocusRing), 1.0);
}

void TPixelCanvasView::PaintEditing(QPainter& APainter, const TThemeTokens& ATokens)
{
    if (!FEdgesValid) {
        FEdgesValid = true;
        TEdgeRuns runs = BuildSelectionEdges(FDocument, FContext);
        FHorzEdges = std::move(runs.Horizontal);
        FVertEdges = std::move(runs.Vertical);
    }
    TCanvasEditingState state;
    state.Document = FDocument;
    state.Context = FContext;
    state.Tool = FTool.get();
    state.View = FView;
    state.Width = width();
    state.Height = height();
    state.ShownFrame = ShownFrame();
    state.FrameOverride = FFrameOverride;
    state.OnionEnabled = FOnion.Enabled;
    state.ShowFrameData = FShowFrameData;
    state.Hover = FHover;
    state.HoverInside = FHoverInside;
    state.Panning = FPanning;
    state.SpacePan = FSpacePan;
    state.ShowGuides = FShowGuides;
    state.ShowRulers = FShowRulers;
    state.GuideDrag = FGuideDrag;
    state.GuideDragVertical = FGuideDragVertical;
    state.GuideDragPos = FGuideDragPos;
    state.GuideDragOut = FGuideDragOut;
    state.HorzEdges = &FHorzEdges;
    state.VertEdges = &FVertEdges;
    PaintCanvasEditing(APainter, ATokens, state);
}

// ---- Pointer and keys ----------------------------------------------------------------------

TToolModifiers TPixelCanvasView::ModifiersOf(Qt::KeyboardModifiers AShift) const
{
    TToolModifiers result;
    if (AShift & Qt::ShiftModifier) result.Include(TToolModifier::Shift);
    if (AShift & Qt::ControlModifier) result.Include(TToolModifier::Ctrl);
    if (AShift & Qt::AltModifier) result.Include(TToolModifier::Alt);
    return result;
}

TToolPointer TPixelCanvasView::MakePointer(const TPointF& P, TPointerButton AButton, Qt::KeyboardModifiers AShift)
{
    TPoint q = LocalToDoc(P);
    if (FContext && FTool && FTool->GetViewAction() == TToolViewAction::None) {
        q = FContext->SnapPoint(q);
        FContext->SetGuideSnapDistance(TruncInt(SceneScale() * 8 / std::max(FView.Factor(), 1.0)));
        if (FTool->GetSnapsToGuides()) {
            q.X = FContext->SnapPixelToGuides(q.X, true);
            q.Y = FContext->SnapPixelToGuides(q.Y, false);
        }
    }
    return TToolPointer::Create(q.X, q.Y, AButton, ModifiersOf(AShift));
}

void TPixelCanvasView::InvalidateFootprint(const TPoint& P)
{
    const int32_t n = FTool ? std::max(1, FTool->GetFootprint().Size) : 1;
    const TRect r = TRect::FromSize(P.X - (n - 1) / 2, P.Y - (n - 1) / 2, n, n);
    InvalidateDocRect(r);
    if (!FContext) return;
    const TSymmetryMode mode = FContext->Symmetry();
    const int32_t ax = FContext->AxisX2();
    const int32_t ay = FContext->AxisY2();
    const bool vertical = mode == TSymmetryMode::Vertical || mode == TSymmetryMode::Both;
    const bool horizontal = mode == TSymmetryMode::Horizontal || mode == TSymmetryMode::Both;
    if (vertical) InvalidateDocRect({ax - r.Right, r.Top, ax - r.Left, r.Bottom});
    if (horizontal) InvalidateDocRect({r.Left, ay - r.Bottom, r.Right, ay - r.Top});
    if (vertical && horizontal) InvalidateDocRect({ax - r.Right, ay - r.Bottom, ax - r.Left, ay - r.Top});
}

void TPixelCanvasView::InvalidateRulers()
{
    // The rulers mark the hovered pixel.
    if (!FShowRulers) return;
    update(0, 0, width(), CeilInt(RulerSize));
    update(0, 0, CeilInt(RulerSize), height());
}

void TPixelCanvasView::UpdateHover(const TPointF& P)
{
    FLastMouse = P;
    if (!FDocument) return;
    const TPoint q = LocalToDoc(P);
    const bool inside = q.X >= 0 && q.X < FDocument->Width() && q.Y >= 0 && q.Y < FDocument->Height();
    if (q == FHover && inside == FHoverInside) return;
    InvalidateRulers();
    if (FHoverInside) InvalidateFootprint(FHover);
    FHover = q;
    FHoverInside = inside;
    if (inside) InvalidateFootprint(q);
    if (FDocument->Grids().IsoEnabled && FContext) {
        const TPoint cell = FDocument->Grids().Iso.PixelToCell(q.X, q.Y, FContext->IsoLevel());
        if (!(cell == FHoverCell) || FContext->IsoPlane() != TIsoPlane::Top) {
            FHoverCell = cell;
            update();
        }
    }
    const TSheetLayout& sheet = FDocument->Sheet();
    if (sheet.IsSheet()) {
        int32_t column = 0;
        int32_t row = 0;
        const int32_t index = inside && sheet.CellAt(q.X, q.Y, column, row) ? row * sheet.Columns + column : -1;
        if (index != FHoverSheetCell) {
            FHoverSheetCell = index;
            update();
        }
    }
    if (OnCursorMove) OnCursorMove(*this, q.X, q.Y, inside);
}

void TPixelCanvasView::UpdateCursor()
{
    const bool hand = FPanning || FSpacePan || (FTool && FTool->GetViewAction() == TToolViewAction::Pan);
    setCursor(hand ? Qt::PointingHandCursor : Qt::CrossCursor);
}

void TPixelCanvasView::HandlePress(QMouseEvent* AEvent)
{
    if (FKeyboardFocus) {
        FKeyboardFocus = false;
        update();
    }
    if (!FInteractive || !FDocument) return;
    const TPointF p = FromQt(AEvent->position());
    const Qt::MouseButton button = AEvent->button();
    const Qt::KeyboardModifiers shift = AEvent->modifiers();
    if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
    if (button == Qt::LeftButton && !FSpacePan && BeginGuideDrag(p)) return;
    UpdateHover(p);
    if (OnPress) OnPress(*this, FHover.X, FHover.Y, FHoverInside);

    const bool panTool = FTool && FTool->GetViewAction() == TToolViewAction::Pan;
    if (button != Qt::MiddleButton && !FSpacePan && !(panTool && button == Qt::LeftButton)) {
        if (!FTool) return;
        if (FTool->GetViewAction() == TToolViewAction::Zoom) {
            StepZoom((shift & Qt::AltModifier) || button == Qt::RightButton ? -1 : 1, p);
            return;
        }
        if ((button != Qt::LeftButton && button != Qt::RightButton) || FDragging) return;
        FActiveTool = FTool;
        if ((shift & Qt::AltModifier) && FTool->GetWritesPixels() && FAltTool) FActiveTool = FAltTool;
        FDragButton = button == Qt::RightButton ? TPointerButton::Secondary : TPointerButton::Primary;
        FDragging = true;
        FHoverEdit = false;  // the press takes over whatever edit is open
        FActiveTool->PointerDown(MakePointer(p, FDragButton, shift));
        return;
    }
    FPanning = true;
    FPanStart = p;
    FOriginStart = FView.Origin;
    UpdateCursor();
    update();
}

void TPixelCanvasView::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    FButtonDown = true;
    HandlePress(AEvent);
    AEvent->accept();
}

void TPixelCanvasView::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // A quick second click may arrive as the double click alone, without its press: it is a
    // press all the same, so a second dab on the same pixel is not lost.
    FLastMouse = FromQt(AEvent->position());
    const bool onGuide = FInteractive && !FGuidesLocked && OnGuideEdit && GuideAt(FLastMouse) >= 0;
    if (!FButtonDown && !onGuide) {
        FButtonDown = true;
        HandlePress(AEvent);
    }
    // When the second press began a drag or a pan, the action waits for its release.
    if (FDragging || FPanning || FGuideDrag >= -1)
        FDoubleClickPending = true;
    else
        HandleDoubleClick();
    AEvent->accept();
}

void TPixelCanvasView::HandleDoubleClick()
{
    if (!FInteractive) return;
    if (!FGuidesLocked && OnGuideEdit) {
        const int32_t index = GuideAt(FLastMouse);
        if (index >= 0) {
            OnGuideEdit(*this, index);
            return;
        }
    }
    if (FTool && !FDragging) FTool->KeyDown(ToolKeys::Enter, TToolModifiers());
}

void TPixelCanvasView::mouseMoveEvent(QMouseEvent* AEvent)
{
    QWidget::mouseMoveEvent(AEvent);
    const TPointF p = FromQt(AEvent->position());
    const Qt::KeyboardModifiers shift = AEvent->modifiers();
    if (FPanning) {
        SyncScale();
        const TPointF before = FView.Origin;
        FView.PanFrom(FOriginStart, FPanStart, p);
        if (FDocument) FView.KeepInView(FDocument->Width(), FDocument->Height(), width(), height());
        if (!(FView.Origin == before)) FKeepsFit = false;
        FLastMouse = p;
        update();
        return;
    }
    if (FGuideDrag >= -1) {
        UpdateHover(p);
        MoveGuideDrag(p);
        return;
    }
    UpdateHover(p);
    const bool live = FInteractive && FDocument;
    if (!FDragging && live) {
        if (FShowRulers && (p.Y < RulerSize || p.X < RulerSize)) {
            setCursor(Qt::ArrowCursor);
        } else {
            const int32_t guide = FGuidesLocked ? -1 : GuideAt(p);
            if (guide < 0)
                UpdateCursor();
            else
                setCursor(FDocument->Grids().Guides[static_cast<size_t>(guide)].Vertical ? Qt::SizeHorCursor
                                                                                         : Qt::SizeVerCursor);
        }
    }
    if (FDragging && FActiveTool) {
        FActiveTool->PointerMove(MakePointer(p, FDragButton, shift));
    } else if (FTool && live) {
        const bool wasEditing = FContext && FContext->IsEditing();
        FTool->PointerHover(MakePointer(p, TPointerButton::Primary, shift));
        if (!wasEditing && FContext && FContext->IsEditing()) FHoverEdit = true;
    }
}

void TPixelCanvasView::EndToolDrag(const TPointF& P, Qt::KeyboardModifiers AShift)
{
    const std::shared_ptr<ITool> tool = FActiveTool;  // held for the call
    FDragging = false;
    FActiveTool.reset();
    tool->PointerUp(MakePointer(P, FDragButton, AShift));
}

void TPixelCanvasView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    FButtonDown = AEvent->buttons() != Qt::NoButton;
    const TPointF p = FromQt(AEvent->position());
    if (FGuideDrag >= -1) {
        MoveGuideDrag(p);
        EndGuideDrag();
    } else if (FPanning) {
        FPanning = false;
        UpdateCursor();
        update();
    } else if (FDragging && FActiveTool) {
        EndToolDrag(p, AEvent->modifiers());
    }
    if (FDoubleClickPending) {
        FDoubleClickPending = false;
        HandleDoubleClick();
    }
    AEvent->accept();
}

void TPixelCanvasView::wheelEvent(QWheelEvent* AEvent)
{
    if (!FInteractive || !FDocument) {
        QWidget::wheelEvent(AEvent);
        return;
    }
    // The event carries its own position; it is the last mouse position seen.
    FLastMouse = FromQt(AEvent->position());
    const int delta = AEvent->angleDelta().y() != 0 ? AEvent->angleDelta().y() : AEvent->angleDelta().x();
    if (delta != 0) StepZoom(delta > 0 ? 1 : -1, FLastMouse);
    AEvent->accept();
}

bool TPixelCanvasView::ToolKey(uint16_t AKey, Qt::KeyboardModifiers AShift)
{
    const std::shared_ptr<ITool> tool = FDragging && FActiveTool ? FActiveTool : FTool;
    if (!tool || !FDocument) return false;
    const bool handled = tool->KeyDown(AKey, ModifiersOf(AShift));
    if (handled && AKey == ToolKeys::Escape) {
        FDragging = false;
        FActiveTool.reset();
    }
    return handled;
}

void TPixelCanvasView::keyPressEvent(QKeyEvent* AEvent)
{
    const uint16_t key = ToolKeyFromQtKey(AEvent->key());
    if (key != 0 && ToolKey(key, AEvent->modifiers())) {
        AEvent->accept();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TPixelCanvasView::leaveEvent(QEvent* AEvent)
{
    QWidget::leaveEvent(AEvent);
    if (FInteractive && FTool) FTool->PointerLeave();
    DropHoverEdit();
    if (FHoverInside) {
        InvalidateFootprint(FHover);
        InvalidateRulers();
        FHoverInside = false;
        if (OnCursorMove) OnCursorMove(*this, FHover.X, FHover.Y, false);
    }
}

void TPixelCanvasView::focusOutEvent(QFocusEvent* AEvent)
{
    QWidget::focusOutEvent(AEvent);
    if (FKeyboardFocus) {
        FKeyboardFocus = false;
        update();
    }
}

// ---- Guides --------------------------------------------------------------------------------

int32_t TPixelCanvasView::GuideAt(const TPointF& P) const
{
    if (!FDocument || !FShowGuides) return -1;
    const double s = SceneScale();
    const std::vector<TGuide>& guides = FDocument->Grids().Guides;
    int32_t best = -1;
    double bestDistance = 3.01;
    for (size_t i = 0; i < guides.size(); ++i) {
        const TGuide& g = guides[i];
        const double distance = g.Vertical ? std::abs(P.X - (FView.Origin.X + g.Position * FView.Factor()) / s)
                                           : std::abs(P.Y - (FView.Origin.Y + g.Position * FView.Factor()) / s);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

bool TPixelCanvasView::BeginGuideDrag(const TPointF& P)
{
    if (!FDocument) return false;
    if (FShowRulers && P.Y < RulerSize && P.X >= RulerSize) {
        FGuideDrag = -1;
        FGuideDragVertical = false;
    } else if (FShowRulers && P.X < RulerSize && P.Y >= RulerSize) {
        FGuideDrag = -1;
        FGuideDragVertical = true;
    } else {
        const int32_t index = FGuidesLocked ? -1 : GuideAt(P);
        if (index < 0) return false;
        FGuideDrag = index;
        FGuideDragVertical = FDocument->Grids().Guides[static_cast<size_t>(index)].Vertical;
    }
    MoveGuideDrag(P);
    return true;
}

void TPixelCanvasView::MoveGuideDrag(const TPointF& P)
{
    if (!FDocument) return;
    const double s = SceneScale();
    if (FGuideDragVertical) {
        FGuideDragPos = std::clamp(RoundHalfEven((P.X * s - FView.Origin.X) / FView.Factor()), 0, FDocument->Width());
        FGuideDragOut = (FShowRulers && P.X < RulerSize) || P.X < 0 || P.X > width();
    } else {
        FGuideDragPos = std::clamp(RoundHalfEven((P.Y * s - FView.Origin.Y) / FView.Factor()), 0, FDocument->Height());
        FGuideDragOut = (FShowRulers && P.Y < RulerSize) || P.Y < 0 || P.Y > height();
    }
    update();
}

void TPixelCanvasView::EndGuideDrag()
{
    const int32_t drag = FGuideDrag;
    FGuideDrag = -2;
    if (!FDocument) return;
    std::vector<TGuide> guides = FDocument->Grids().Guides;
    bool changed = false;
    if (drag == -1) {
        if (!FGuideDragOut) {
            guides.push_back(TGuide::Create(FGuideDragVertical, FGuideDragPos));
            changed = true;
        }
    } else if (drag >= 0 && drag < static_cast<int32_t>(guides.size())) {
        if (FGuideDragOut) {
            guides.erase(guides.begin() + drag);
            changed = true;
        } else if (guides[static_cast<size_t>(drag)].Position != FGuideDragPos) {
            guides[static_cast<size_t>(drag)] = TGuide::Create(FGuideDragVertical, FGuideDragPos);
            changed = true;
        }
    }
    update();
    if (changed && OnGuidesChanged) OnGuidesChanged(*this, guides);
}

} // namespace qm
