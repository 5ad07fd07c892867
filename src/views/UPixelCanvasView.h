#pragma once
// The pixel canvas: shows one frame of a document at a zoom level (a whole number, or 1/N for
// documents larger than the view) over a checkerboard with the pixel grid, keeps its composite
// up to date one changed rectangle at a time, and turns mouse and keyboard input into panning,
// zooming, guide drags and tool pointer calls.
// The view never edits the document: pixels change through the tools, guides through the
// owner (OnGuidesChanged). Document and context are borrowed; the owner unbinds them (or
// destroys the view) before they go.

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UGridSettings.h"
#include "shell/UTheme.h"
#include "tools/UToolTypes.h"
#include "algorithms/UContours.h"
#include "views/UCanvasPixelGrid.h"
#include "views/core/UCanvasIsolated.h"
#include "views/core/UEdgeTracer.h"
#include "views/core/UOnionSkin.h"
#include "views/core/UCanvasEditGeometry.h"
#include "views/core/UPixelCanvasComposition.h"
#include "views/core/UPixelCanvasViewport.h"
#include "views/core/UViewFilters.h"

class QPainter;

namespace qm {

class TSpriteDocument;
class TToolContext;

enum class TTerrainOverlay { Hidden, Filled, Outline };

// The tool interface's key code of a toolkit key (0 for keys it has no code for).
uint16_t ToolKeyFromQtKey(int AQtKey);

class TTileset;

class TPixelCanvasView : public QWidget {
    Q_OBJECT
public:
    using TCursorEvent = std::function<void(TPixelCanvasView& ASender, int32_t X, int32_t Y, bool AInside)>;
    using TGuidesEvent = std::function<void(TPixelCanvasView& ASender, const std::vector<TGuide>& AGuides)>;
    using TGuideEvent = std::function<void(TPixelCanvasView& ASender, int32_t AIndex)>;
    using TNotifyEvent = std::function<void(TPixelCanvasView& ASender)>;

    // Width of the ruler bands along the top and left edges, in logical pixels.
    static constexpr double RulerSize = CanvasRulerBand;

    explicit TPixelCanvasView(QWidget* AParent = nullptr);
    ~TPixelCanvasView() override;

    // ---- Bindings ------------------------------------------------------------------------
    TSpriteDocument* GetDocument() const { return FDocument; }
    void SetDocument(TSpriteDocument* AValue);
    TToolContext* GetContext() const { return FContext; }
    void SetContext(TToolContext* AValue);
    IThemePtr GetTheme() const { return FTheme; }
    void SetTheme(IThemePtr AValue);
    std::shared_ptr<ITool> GetTool() const { return FTool; }
    void SetTool(std::shared_ptr<ITool> AValue);
    std::shared_ptr<ITool> GetAltTool() const { return FAltTool; }
    void SetAltTool(std::shared_ptr<ITool> AValue) { FAltTool = std::move(AValue); }

    // ---- View ----------------------------------------------------------------------------
    int32_t GetZoom() const { return FView.Zoom; }
    TPointF GetOrigin() const { return FView.Origin; }
    void GetViewport(int32_t& AZoom, TPointF& AOrigin) const;
    void SetViewport(int32_t AZoom, const TPointF& AOrigin);
    void SetZoomAt(int32_t AZoom, const TPointF& AAt);
    void StepZoom(int32_t ADirection, const TPointF& AAt);
    void ZoomIn();
    void ZoomOut();
    void FitToView();
    // Whether the view is the fit that FitToView made, the user having neither zoomed nor panned
    // since: a change of the control's size (a panel opened or closed) then fits it again, so the
    // document stays whole in view.
    bool KeepsFit() const { return FKeepsFit; }
    // The scale of device pixels per logical pixel the view paints at.
    double SceneScale() const;
    TPointF DocToLocal(double X, double Y) const;
    TPoint LocalToDoc(const TPointF& P) const;

    bool GetSpacePan() const { return FSpacePan; }
    void SetSpacePan(bool AValue);
    bool GetShowPixelGrid() const { return FShowPixelGrid; }
    void SetShowPixelGrid(bool AValue) { SetRepaintFlag(FShowPixelGrid, AValue); }
    int32_t GetGridMinZoom() const { return FGridMinZoom; }
    void SetGridMinZoom(int32_t AValue) { FGridMinZoom = AValue; }
    int32_t GetMaxFitZoom() const { return FMaxFitZoom; }
    void SetMaxFitZoom(int32_t AValue) { FMaxFitZoom = AValue; }
    bool GetInteractive() const { return FInteractive; }
    void SetInteractive(bool AValue) { FInteractive = AValue; }
    bool GetAutoFit() const { return FAutoFit; }
    void SetAutoFit(bool AValue) { FAutoFit = AValue; }
    bool GetShowRulers() const { return FShowRulers; }
    void SetShowRulers(bool AValue) { SetRepaintFlag(FShowRulers, AValue); }
    bool GetShowGuides() const { return FShowGuides; }
    void SetShowGuides(bool AValue) { SetRepaintFlag(FShowGuides, AValue); }
    bool GetGuidesLocked() const { return FGuidesLocked; }
    void SetGuidesLocked(bool AValue) { FGuidesLocked = AValue; }
    bool GetShowGrids() const { return FShowGrids; }
    void SetShowGrids(bool AValue) { SetRepaintFlag(FShowGrids, AValue); }
    bool GetShowNineSlice() const { return FShowNineSlice; }
    void SetShowNineSlice(bool AValue) { SetRepaintFlag(FShowNineSlice, AValue); }
    bool GetShowCollisions() const { return FShowCollisions; }
    void SetShowCollisions(bool AValue) { SetRepaintFlag(FShowCollisions, AValue); }
    bool GetShowFrameData() const { return FShowFrameData; }
    void SetShowFrameData(bool AValue) { SetRepaintFlag(FShowFrameData, AValue); }
    bool GetShowAxisGuides() const { return FShowAxisGuides; }
    void SetShowAxisGuides(bool AValue) { SetRepaintFlag(FShowAxisGuides, AValue); }
    bool GetShowFontGuides() const { return FShowFontGuides; }
    void SetShowFontGuides(bool AValue) { FShowFontGuides = AValue; }
    TTerrainOverlay GetTerrainOverlay() const { return FTerrainOverlay; }
    void SetTerrainOverlay(TTerrainOverlay AValue);
    const std::vector<TRect>& GetSeamMarks() const { return FSeamMarks; }
    void SetSeamMarks(std::vector<TRect> AValue);
    int32_t GetFrameOverride() const { return FFrameOverride; }
    void SetFrameOverride(int32_t AValue);
    bool GetMirrorPreview() const { return FMirrorPreview; }
    void SetMirrorPreview(bool AValue);

    // ---- Composition options and document overlays ------------------------------------------
    const TOnionSettings& GetOnion() const { return FOnion; }
    void SetOnion(const TOnionSettings& AValue);
    TCheckView GetCheckView() const { return FCheckView; }
    void SetCheckView(TCheckView AValue);
    // The ordinal of a TLightDirection, -1 off.
    int32_t GetTestLight() const { return FTestLight; }
    void SetTestLight(int32_t AValue);
    bool GetShowIsolated() const { return FShowIsolated; }
    void SetShowIsolated(bool AValue);
    int32_t GetIsolatedCount() const { return FIsolated.Count(); }
    const TCanvasIsolated& Isolated() const { return FIsolated; }
    bool GetShowOccluders() const { return FShowOccluders; }
    void SetShowOccluders(bool AValue);
    TOccluderSource GetOccluderSource() const { return FOccluderSource; }
    void SetOccluderSource(TOccluderSource AValue);
    int32_t GetOccluderTolerance() const { return FOccluderTolerance; }
    void SetOccluderTolerance(int32_t AValue);
    // The cached occluder polygons in document pixels (refreshed while painting).
    const std::vector<TPolygon>& OccluderPolys() const { return FOccluderPolys; }
    bool OccludersValid() const { return FOccluderValid; }
    // The cached isometric-grid edges and their validity.
    const TEdgeRuns& IsoEdges() const { return FIsoEdges; }
    bool IsoEdgesValid() const { return FIsoEdgesValid; }
    void BuildIsoEdges();
    // The outline runs of one isometric cell at the current drawing level.
    TEdgeRuns CellEdges(const TPoint& ACell) const;

    // ---- Hover, focus and keys -------------------------------------------------------------
    TPoint HoverPixel() const { return FHover; }
    bool HoverInside() const { return FHoverInside; }
    TPoint HoverCell() const { return FHoverCell; }
    int32_t HoverSheetCell() const { return FHoverSheetCell; }
    void ShowCursorAt(int32_t X, int32_t Y);
    void FocusFromKeyboard();
    // Hands a key (the tool interface's code) to the tool of the drag, else the current tool.
    bool ToolKey(uint16_t AKey, Qt::KeyboardModifiers AShift);
    // The frame shown: FrameOverride when valid, else the context's frame.
    int32_t ShownFrame() const;
    // The composite in straight alpha, as last composed (for the owner's previews and tests).
    const TRgbaImage& Composite() const { return FComposition.Rgba(); }
    // The index of the guide within 3 logical pixels of local point P, -1 when none.
    int32_t GuideAt(const TPointF& P) const;

    // ---- Events ----------------------------------------------------------------------------
    TCursorEvent OnCursorMove;
    TCursorEvent OnPress;
    TGuidesEvent OnGuidesChanged;
    TGuideEvent OnGuideEdit;
    TNotifyEvent OnZoomChange;
    TNotifyEvent OnIsolatedChange;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    TThemeTokens Tokens() const;
    void BuildCheckerBrush();
    void SetRepaintFlag(bool& AField, bool AValue);
    void SyncScale();
    void ZoomChanged();
    void RebuildImage();
    void ComposeArea(const TRect& AArea);
    void ComposeAll();
    // The picture as a reduced level shows it, made when first painted at that level (or, laid
    // over the checkerboard, at another place) and kept up to date with every composed area.
    const QImage& ReducedImage(bool AOverChecker, const QPoint& AAt);
    void UpdateReduced(const TRect& AArea);
    void InvalidateDocRect(const TRect& AArea);
    void ApplyReaction(const TCanvasReaction& AReaction);
    void DocumentChanged(const TDocumentChange& AChange);
    void ToolContextChanged(const TToolContextEvent& AEvent);
    void PaintEditing(QPainter& APainter, const TThemeTokens& ATokens);

    TToolModifiers ModifiersOf(Qt::KeyboardModifiers AShift) const;
    TToolPointer MakePointer(const TPointF& P, TPointerButton AButton, Qt::KeyboardModifiers AShift);
    void UpdateHover(const TPointF& P);
    void InvalidateFootprint(const TPoint& P);
    void InvalidateRulers();
    void UpdateCursor();
    void HandlePress(QMouseEvent* AEvent);
    void HandleDoubleClick();
    void EndToolDrag(const TPointF& P, Qt::KeyboardModifiers AShift);
    bool BeginGuideDrag(const TPointF& P);
    void MoveGuideDrag(const TPointF& P);
    void EndGuideDrag();

    TSpriteDocument* FDocument = nullptr;
    TToolContext* FContext = nullptr;
    IThemePtr FTheme;
    std::shared_ptr<ITool> FTool;
    std::shared_ptr<ITool> FAltTool;
    std::shared_ptr<ITool> FActiveTool;
    TCanvasViewport FView;
    int32_t FMaxFitZoom = 64;
    TCanvasComposition FComposition;
    QImage FImage;  // wraps the composition's premultiplied picture
    // Every FReducedStep-th pixel of FImage in both directions (the middle one of each step), so
    // that a reduced level draws a picture of the screen's size instead of scaling the whole
    // one down on every paint. Null until painted at a reduced level.
    QImage FReduced;
    int32_t FReducedStep = 0;
    // FReduced is laid over the checkerboard as the control shows it with the picture's corner
    // at FReducedAt: opaque, so a paint copies it in one pass.
    bool FReducedOver = false;
    QPoint FReducedAt;
    QPixmap FChecker;
    bool FShowPixelGrid = true;
    int32_t FGridMinZoom = 8;
    bool FInteractive = true;
    bool FAutoFit = false;
    bool FFitPending = true;
    bool FKeepsFit = false;
    bool FPanning = false;
    TPointF FPanStart;
    TPointF FOriginStart;
    bool FDragging = false;
    TPointerButton FDragButton = TPointerButton::Primary;
    bool FSpacePan = false;
    TPoint FHover;
    bool FHoverInside = false;
    TPointF FLastMouse;
    bool FShowRulers = false;
    bool FShowGuides = false;
    bool FGuidesLocked = false;
    int32_t FGuideDrag = -2;
    bool FGuideDragVertical = false;
    int32_t FGuideDragPos = 0;
    bool FGuideDragOut = false;
    bool FEdgesValid = false;
    std::vector<TRect> FHorzEdges;  // selection outline, traced when painted after a change
    std::vector<TRect> FVertEdges;
    bool FOnionValid = false;
    int32_t FFrameOverride = -1;
    bool FMirrorPreview = false;
    bool FShowNineSlice = false;
    bool FShowFontGuides = true;
    bool FKeyboardFocus = false;
    bool FShowGrids = true;
    TTerrainOverlay FTerrainOverlay = TTerrainOverlay::Filled;
    bool FShowCollisions = true;
    bool FShowFrameData = true;
    bool FOccluderValid = false;
    std::vector<TRect> FSeamMarks;
    bool FShowAxisGuides = false;
    bool FIsoEdgesValid = false;
    TPoint FHoverCell;
    int32_t FHoverSheetCell = -1;
    // Qt reports a double click after the second press; when that press began a drag, the
    // double-click action follows the drag's release.
    bool FDoubleClickPending = false;
    // A button is down: a press was seen and not all buttons were released since.
    bool FButtonDown = false;
    // The context's open edit was opened by a hover preview (not by a press): it is dropped
    // when the pointer leaves or the tool changes, so no preview outlives its tool.
    bool FHoverEdit = false;
    void DropHoverEdit();

    // Composition options, the isolated-pixel mask and the caches of the document overlays.
    TOnionSettings FOnion = TOnionSettings::Default();
    TRgbaImage FOnionImage;
    TCheckView FCheckView = TCheckView::Normal;
    int32_t FTestLight = -1;
    bool FShowIsolated = false;
    TCanvasIsolated FIsolated;
    bool FShowOccluders = false;
    TOccluderSource FOccluderSource = TOccluderSource::None;
    int32_t FOccluderTolerance = 0;
    std::vector<TPolygon> FOccluderPolys;
    int32_t FOccluderFrame = -1;
    TEdgeRuns FIsoEdges;
    // The area being repainted (local) and the document pixels that can show in it, grown by
    // one: overlays leave out what lies wholly outside.
    QRect FPaintRect;
    TRect FPaintArea;
    TCanvasPixelGrid FPixelGrid;
    bool InPaintArea(const TRect& AArea) const;
    // A line of the current pen, clipped to the repainted area.
    void Line(QPainter& APainter, const QPointF& A, const QPointF& B) const;
    bool OnionActive() const;
    int32_t IsoDrawLevel() const;
    void UpdateIsolated(const TRect& AArea);
    // Everything drawn over the document between the pixel grid and the editing overlays
    // (UCanvasDocumentOverlays.cpp).
    void PaintDocumentOverlays(QPainter& APainter, const TThemeTokens& ATokens);
    void PaintTerrainOverlay(QPainter& APainter, const TTileset& ATileset);
    void PaintSheet(QPainter& APainter, const TThemeTokens& ATokens);
    void PaintTileExtras(QPainter& APainter, const TThemeTokens& ATokens, const TTileset& ATileset);
    void PaintOccluders(QPainter& APainter, const TThemeTokens& ATokens);
    void PaintMarks(QPainter& APainter, const TThemeTokens& ATokens);
    void PaintNineSliceAndFont(QPainter& APainter, const TThemeTokens& ATokens);
    void PaintGrids(QPainter& APainter);
    void PaintIsoHelpers(QPainter& APainter, const TThemeTokens& ATokens);
    void PaintIsoPlane(QPainter& APainter, const TThemeTokens& ATokens);
    void PaintIsoLevel(QPainter& APainter, const TThemeTokens& ATokens);
    void StrokeEdges(QPainter& APainter, const TEdgeRuns& AEdges, TAlphaColor AColor);
};

} // namespace qm
