// The canvas's composition options and document overlays on the offscreen platform: isolated
// pixels and their events, the onion skin and its cache, colour checks and the test light only
// where they belong, the occluder and isometric-edge caches, and the rendered pixels of grids,
// terrain fills and seam marks at and below their zoom thresholds.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "model/UGridSettings.h"
#include "model/UHistory.h"
#include "model/UNineSlice.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tools/UIsoLineTool.h"
#include "tools/UPencilTool.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

using namespace qm;

namespace {

constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;

// A 16 x 16 animation of two frames in a 200 x 200 canvas shown at zoom 4 from (0, 0).
class CanvasOverlayTest : public ::testing::Test {
protected:
    CanvasOverlayTest() : Doc(TDocumentKind::Animation, 16, 16), History(16 << 20), Context(&History)
    {
        Doc.Palette().Add(kRed, "");
        Doc.Palette().Add(kBlue, "");
        Doc.AddFrame(-1, 100);
        Context.SetDocument(&Doc);
        Context.SetPrimaryIndex(1);
        View.resize(200, 200);
        View.SetShowPixelGrid(false);
        View.SetContext(&Context);
        View.SetDocument(&Doc);
        View.SetViewport(4, {0, 0});
        View.OnIsolatedChange = [this](TPixelCanvasView&) { ++IsolatedEvents; };
        View.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&View));
    }
    ~CanvasOverlayTest() override
    {
        View.SetTool(nullptr);
        View.SetDocument(nullptr);
        View.SetContext(nullptr);
        Context.SetDocument(nullptr);
    }
    QImage Shot() { return View.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // The rendered colour at the centre of document pixel X, Y.
    QRgb ShownAt(const QImage& AShot, int32_t X, int32_t Y) const
    {
        const TPointF p = View.DocToLocal(X + 0.5, Y + 0.5);
        return AShot.pixel(static_cast<int>(p.X), static_cast<int>(p.Y));
    }

    TSpriteDocument Doc;
    THistory History;
    TToolContext Context;
    TPixelCanvasView View;
    int32_t IsolatedEvents = 0;
};

} // namespace

TEST_F(CanvasOverlayTest, IsolatedPixelsAreCountedAndFollowTheStrokes)
{
    Doc.Cel(0, 0).SetPixel(5, 5, 1);
    Doc.NotifyPixelsChanged(0, 0, {5, 5, 6, 6});
    View.SetShowIsolated(true);
    EXPECT_EQ(View.GetIsolatedCount(), 1);
    EXPECT_EQ(IsolatedEvents, 2);  // the scan changed the count, then the property was written

    // A pencil dot beside it joins it; the stroke's own area is rescanned with its ring.
    View.SetTool(std::make_shared<TPencilTool>(Context));
    const TPointF at = View.DocToLocal(6.5, 6.5);
    QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(static_cast<int>(at.X), static_cast<int>(at.Y)));
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(6, 6), 1);
    EXPECT_EQ(View.GetIsolatedCount(), 0);
    EXPECT_EQ(IsolatedEvents, 3);

    // The marked pixel is stroked in the warning colour round its edge.
    History.Undo();
    EXPECT_EQ(View.GetIsolatedCount(), 1);
    const QImage shot = Shot();
    const TPointF edge = View.DocToLocal(5, 5.5);
    EXPECT_EQ(shot.pixel(static_cast<int>(edge.X), static_cast<int>(edge.Y)), DefaultThemeTokens().Overlay.Warning);

    View.SetShowIsolated(false);
    EXPECT_EQ(View.GetIsolatedCount(), 0);
    EXPECT_FALSE(View.Isolated().HasMask());
    EXPECT_EQ(IsolatedEvents, 5);
}

TEST_F(CanvasOverlayTest, OnionSkinShowsNeighboursOnlyOnTheEditingCanvas)
{
    Doc.Cel(0, 0).SetPixel(3, 3, 1);
    Context.SetFrameIndex(1);
    EXPECT_EQ(View.Composite().GetPixel(3, 3), 0u);
    TOnionSettings onion;
    onion.Enabled = true;
    onion.Previous = 1;
    View.SetOnion(onion);
    const TAlphaColor ghost = View.Composite().GetPixel(3, 3);
    EXPECT_NE(ghost, 0u);
    EXPECT_EQ(ghost, BuildOnionImage(Doc, 1, onion, 0).GetPixel(3, 3));

    // A change to the neighbouring frame rebuilds the onion picture and recomposes.
    Doc.Cel(0, 0).SetPixel(9, 9, 2);
    Doc.NotifyPixelsChanged(0, 0, {9, 9, 10, 10});
    EXPECT_NE(View.Composite().GetPixel(9, 9), 0u);

    // A frame change of the context moves the skin along.
    Context.SetFrameIndex(0);
    EXPECT_EQ(View.Composite().GetPixel(3, 3), kRed);
    Context.SetFrameIndex(1);

    // The preview canvas draws the composite only.
    View.SetInteractive(false);
    View.SetOnion(onion);
    EXPECT_EQ(View.Composite().GetPixel(3, 3), 0u);
}

TEST_F(CanvasOverlayTest, ColourChecksAndTestLightFilterTheShownPictureOnly)
{
    Doc.Cel(0, 0).SetPixel(2, 2, 1);
    Doc.NotifyPixelsChanged(0, 0, {2, 2, 3, 3});
    const TAlphaColor silhouette = DefaultThemeTokens().Overlay.Silhouette;
    View.SetCheckView(TCheckView::Silhouette);
    EXPECT_EQ(View.Composite().GetPixel(2, 2), CheckViewColor(kRed, TCheckView::Silhouette, silhouette));
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(2, 2), 1);
    EXPECT_EQ(ShownAt(Shot(), 2, 2), CheckViewColor(kRed, TCheckView::Silhouette, silhouette));
    View.SetCheckView(TCheckView::Normal);
    EXPECT_EQ(View.Composite().GetPixel(2, 2), kRed);

    TRgbaImage lit(16, 16);
    lit.Pixels[2 + 2 * 16] = kRed;
    ApplyTestLight(lit, Doc, 0, {0, 0, 16, 16}, static_cast<int32_t>(TLightDirection::South));
    ASSERT_NE(lit.GetPixel(2, 2), kRed);
    View.SetTestLight(static_cast<int32_t>(TLightDirection::South));
    EXPECT_EQ(View.Composite().GetPixel(2, 2), lit.GetPixel(2, 2));
    View.SetInteractive(false);
    View.SetTestLight(static_cast<int32_t>(TLightDirection::North));
    EXPECT_EQ(View.Composite().GetPixel(2, 2), kRed);  // no test light on the preview
}

TEST_F(CanvasOverlayTest, OccluderCacheFollowsDocumentAndShownFrame)
{
    View.SetShowOccluders(true);
    Shot();
    EXPECT_TRUE(View.OccludersValid());
    EXPECT_TRUE(View.OccluderPolys().empty());

    Doc.Cel(0, 0).SetPixel(4, 4, 1);
    Doc.NotifyPixelsChanged(0, 0, {4, 4, 5, 5});
    EXPECT_FALSE(View.OccludersValid());
    const QImage shot = Shot();
    ASSERT_EQ(View.OccluderPolys().size(), 1u);
    // The outline is dashed in the collision colour along the pixel's edge.
    bool dashed = false;
    for (int y = 16; y < 21; ++y) dashed |= shot.pixel(16, y) == DefaultThemeTokens().Overlay.Collision;
    EXPECT_TRUE(dashed);

    View.SetFrameOverride(1);  // another frame shown: traced again, though no change came
    Shot();
    EXPECT_TRUE(View.OccluderPolys().empty());
    View.SetOccluderTolerance(2);
    EXPECT_FALSE(View.OccludersValid());
}

TEST_F(CanvasOverlayTest, IsometricEdgesAreBuiltWhileDrawnAboveZoomOneAndDroppedOnChanges)
{
    TGridSettings grids;
    grids.IsoEnabled = true;
    grids.Iso.TileWidth = 8;
    grids.IsoColor = 0xFF00FF00;
    Doc.SetGrids(grids);
    View.SetViewport(1, {0, 0});
    Shot();
    EXPECT_FALSE(View.IsoEdgesValid());  // not drawn at zoom 1
    View.SetViewport(2, {0, 0});
    Shot();
    EXPECT_TRUE(View.IsoEdgesValid());
    EXPECT_FALSE(View.IsoEdges().Horizontal.empty());
    Context.SetIsoLevel(1);
    EXPECT_FALSE(View.IsoEdgesValid());
    Shot();
    Doc.SetGrids(grids);
    EXPECT_FALSE(View.IsoEdgesValid());
}

TEST_F(CanvasOverlayTest, GridsDrawFromTheirZoomThresholdOnPixelEdges)
{
    TGridSettings grids;
    TGridDef grid = TGridDef::Create(2, 2);
    grid.Color = 0xFF00FF00;
    grids.Add(grid);
    Doc.SetGrids(grids);
    View.SetViewport(2, {0, 0});
    QImage shot = Shot();
    // Lines lie on the device pixel after each cell's edge: x = 2 * 2 + 0.5.
    EXPECT_EQ(shot.pixel(4, 1), 0xFF00FF00u);
    EXPECT_EQ(shot.pixel(1, 4), 0xFF00FF00u);
    EXPECT_NE(shot.pixel(5, 1), 0xFF00FF00u);
    View.SetShowGrids(false);
    EXPECT_NE(Shot().pixel(4, 1), 0xFF00FF00u);
    View.SetShowGrids(true);
    View.SetViewport(1, {0, 0});
    shot = Shot();
    EXPECT_NE(shot.pixel(2, 1), 0xFF00FF00u);  // 2 x 1 device pixels per cell side is below 4
}

TEST_F(CanvasOverlayTest, SeamMarksAndTerrainFillsOnlyOnTheEditingCanvasAndAboveTheirThreshold)
{
    // A sheet of 4 x 4 cells with one tile of a terrain set.
    const TSheetLayout sheet = TSheetLayout::Create(4, 4, 4, 4, 0, 0);
    Doc.SetSheet(sheet);
    TTileset tileset;
    auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
    set->Terrains().push_back(TTerrain::Create("Erba", 0));
    tileset.TerrainSets().push_back(std::move(set));
    TTileInfo& tile = tileset.EnsureTile(1, 1);
    tile.TerrainSet = 0;
    tile.Terrain = 0;
    Doc.SetTileset(&tileset);

    const auto shownWith = [&](TTerrainOverlay AMode, int32_t AZoom) {
        View.SetViewport(AZoom, {0, 0});
        View.SetTerrainOverlay(AMode);
        return ShownAt(Shot(), 5, 5);  // the centre sub-cell of tile (1, 1)
    };
    EXPECT_EQ(shownWith(TTerrainOverlay::Filled, 1), shownWith(TTerrainOverlay::Hidden, 1));  // 4 < 6
    EXPECT_NE(shownWith(TTerrainOverlay::Filled, 2), shownWith(TTerrainOverlay::Hidden, 2));  // 8 >= 6
    View.SetTerrainOverlay(TTerrainOverlay::Hidden);

    View.SetViewport(4, {0, 0});
    const QRgb before = ShownAt(Shot(), 10, 2);
    View.SetSeamMarks({{8, 0, 12, 4}});
    const QRgb marked = ShownAt(Shot(), 10, 2);
    EXPECT_NE(marked, before);
    View.SetInteractive(false);
    EXPECT_EQ(ShownAt(Shot(), 10, 2), before);
    View.SetInteractive(true);
    Doc.SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));  // a sheet change clears the marks
    EXPECT_TRUE(View.GetSeamMarks().empty());
}

TEST_F(CanvasOverlayTest, TerrainMarksOfTilesBeyondTheSheetAreNotDrawn)
{
    // A sheet of 4 x 4 cells whose tileset still holds tiles right of and below it, as after the
    // sheet was made smaller: their cells lie in the surround beside the document.
    Doc.SetSheet(TSheetLayout::Create(4, 4, 4, 4, 0, 0));
    TTileset tileset;
    auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
    set->Terrains().push_back(TTerrain::Create("Erba", 0));
    tileset.TerrainSets().push_back(std::move(set));
    for (const TPoint& cell : {TPoint{1, 1}, TPoint{4, 1}, TPoint{1, 4}, TPoint{4, 4}}) {
        TTileInfo& tile = tileset.EnsureTile(cell.X, cell.Y);
        tile.TerrainSet = 0;
        tile.Terrain = 0;
    }
    Doc.SetTileset(&tileset);

    for (const TTerrainOverlay mode : {TTerrainOverlay::Filled, TTerrainOverlay::Outline}) {
        View.SetTerrainOverlay(TTerrainOverlay::Hidden);
        const QImage hidden = Shot();
        View.SetTerrainOverlay(mode);
        const QImage shown = Shot();
        // The tile on the sheet is marked; every device pixel right of and below the document
        // stays as it was.
        const TPointF corner = View.DocToLocal(16, 16);
        int32_t inside = 0, outside = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != hidden.pixel(x, y)) ++(x >= corner.X || y >= corner.Y ? outside : inside);
        EXPECT_GT(inside, 0) << "overlay " << static_cast<int>(mode);
        EXPECT_EQ(outside, 0) << "marks outside the document, overlay " << static_cast<int>(mode);
    }
}

TEST_F(CanvasOverlayTest, RepaintingPartOfTheCanvasDrawsTheSameOverlaysThere)
{
    const TSheetLayout sheet = TSheetLayout::Create(3, 3, 5, 5, 0, 0);
    Doc.Resize(15, 15, TCanvasAnchor::TopLeft);
    Doc.SetSheet(sheet);
    TGridSettings grids;
    TGridDef dots = TGridDef::Create(2, 2);
    dots.Style = TGridStyle::Dots;
    dots.Color = 0xFF00FF00;
    grids.Add(dots);
    grids.IsoEnabled = true;
    grids.Iso.TileWidth = 6;
    Doc.SetGrids(grids);
    Doc.Cel(0, 0).SetPixel(7, 7, 1);
    Doc.NotifyPixelsChanged(0, 0, {7, 7, 8, 8});
    View.SetShowIsolated(true);
    View.SetShowOccluders(true);
    View.SetSeamMarks({{6, 6, 9, 9}});
    Doc.SetNineSlices({TNineSlice::Create(-1, 4, 5, 3, 6)});  // long dashed lines, cut by the areas
    View.SetShowNineSlice(true);
    View.SetViewport(8, {3, 5});
    const QImage whole = Shot();
    // Areas whose borders cut through cells, grid lines, marks and the isolated pixel.
    for (const QRect area : {QRect(50, 50, 23, 17), QRect(61, 61, 9, 9), QRect(0, 0, 40, 200), QRect(90, 20, 33, 80)}) {
        QImage part(View.size(), QImage::Format_ARGB32);
        part.fill(0);
        View.render(&part, area.topLeft(), QRegion(area));  // the area lands where it lies
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    }
}

TEST_F(CanvasOverlayTest, PlaneLabelNamesTheTopPlaneUnlessTheToolDrawsOnAPlane)
{
    TGridSettings grids;
    grids.IsoEnabled = true;
    grids.Iso.TileWidth = 8;
    Doc.SetGrids(grids);
    View.SetViewport(4, {300, 300});  // the document out of sight: the label lies on the surround
    const auto label = [&] { return Shot().copy(0, 0, 200, 60); };
    View.SetTool(std::make_shared<TPencilTool>(Context));
    const QImage top = label();
    // The box sits 8 pixels in, filled with the panel colour.
    EXPECT_NE(top.pixel(10, 10), top.pixel(199, 50));
    Context.SetIsoPlane(TIsoPlane::Left);
    EXPECT_EQ(label(), top);  // the pencil draws on no plane: still the top plane
    View.SetTool(std::make_shared<TIsoLineTool>(Context));
    EXPECT_NE(label(), top);
    // With the rulers shown the label moves 18 pixels in.
    View.SetTool(std::make_shared<TPencilTool>(Context));
    View.SetShowRulers(true);
    const QImage moved = label();
    EXPECT_EQ(moved.copy(26, 26, 40, 10), top.copy(8, 8, 40, 10));
}

TEST_F(CanvasOverlayTest, OverlayLinesBelowZoomOneLieOnTheDevicePixelOfTheirEdge)
{
    // A 48 x 48 sheet of 24 x 24 cells, a seam mark and an occluder square, each with a left
    // edge whose line belongs on device column floor(edge / N) at 1/N.
    Doc.Resize(48, 48, TCanvasAnchor::TopLeft);
    for (int32_t y = 30; y < 42; ++y)
        for (int32_t x = 30; x < 42; ++x) Doc.Cel(0, 0).SetPixel(x, y, 1);
    Doc.NotifyPixelsChanged(0, 0, {30, 30, 42, 42});
    const struct {
        const char* Name;
        std::function<void(bool)> Show;
        int32_t Edge, Top, Bottom;  // the left edge and the rows it spans, in document pixels
    } overlays[] = {
        {"sheet cells", [&](bool AOn) { Doc.SetSheet(AOn ? TSheetLayout::Create(24, 24, 2, 2, 0, 0) : TSheetLayout::None()); },
         24, 0, 24},
        {"seam mark", [&](bool AOn) { View.SetSeamMarks(AOn ? std::vector<TRect>{{12, 12, 36, 36}} : std::vector<TRect>{}); },
         12, 12, 36},
        {"occluder", [&](bool AOn) { View.SetShowOccluders(AOn); }, 30, 30, 42},
    };
    for (const int32_t level : {2, 3})
        for (const auto& overlay : overlays) {
            SCOPED_TRACE(std::string(overlay.Name) + " at 1/" + std::to_string(level));
            View.SetViewport(-level, {0, 0});
            overlay.Show(false);
            const QImage without = Shot();
            overlay.Show(true);
            const QImage with = Shot();
            overlay.Show(false);
            const int x = overlay.Edge / level, y = (overlay.Top + overlay.Bottom) / 2 / level;
            EXPECT_NE(with.pixel(x, y), without.pixel(x, y));
        }
}
