// The tile-map view, the map preview, the tile preview, the tile picker and the tile report
// window, driven offscreen with real mouse events.

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/ui/DialogTestUtils.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/UMapTools.h"
#include "tilemaps/ui/UFormTileReport.h"
#include "tilemaps/ui/UMapPreview.h"
#include "tilemaps/ui/UTileMapView.h"
#include "tilemaps/ui/UTilePicker.h"
#include "tilemaps/ui/UTilePreview.h"
#include "tools/TilesetTestDocs.h"
#include "tools/UToolContext.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolRegistry.h"

namespace qm {
namespace {

using test::TTilesetDocFixture;

// The regions of the paint events of the widget it filters.
struct TPaintSpy : QObject {
    std::vector<QRegion> Paints;
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint) Paints.push_back(static_cast<QPaintEvent*>(AEvent)->region());
        return false;
    }
};

// Posted events (updates among them) and what they set off, delivered.
void SettleEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// A tileset of 4 x 3 cells of 16 pixels, each cell filled with its own colour, a 10 x 8 map.
class MapViews : public test::TItalianUiTest {
protected:
    MapViews() : Context(&Docs.History), Map(Context)
    {
        for (int32_t i = 0; i < 12; ++i) Docs.Document.Palette().Add(0xFF000000u | static_cast<uint32_t>(0x101010 * (i + 1)), "");
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 4; ++c)
                Docs.Document.Cel(0, 0).FillRect(Docs.Document.Sheet().CellRect(c, r), static_cast<uint8_t>(1 + r * 4 + c));
        Docs.Prepare([](TTileset& ATileset) { ATileset.Map().Resize(10, 8); });
        Context.SetDocument(&Docs.Document);
        Registry = CreateMapToolRegistry(Context, Map);
    }
    ~MapViews() override { Context.SetDocument(nullptr); }

    TTilesetDocFixture Docs;
    TToolContext Context;
    TMapToolContext Map;
    std::unique_ptr<TToolRegistry> Registry;
};

TEST_F(MapViews, TheViewFitsPaintsWithTheBrushThroughTheMouseAndReportsTheCursor)
{
    TTileMapView view;
    view.resize(800, 600);
    view.SetContext(&Context);
    view.SetMapContext(&Map);
    view.SetDocument(&Docs.Document);
    view.SetTool(Registry->Find("map-brush"));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.FitToView();
    int32_t zoom = 0;
    TPointF origin;
    view.GetViewport(zoom, origin);
    EXPECT_EQ(zoom, 4);
    EXPECT_EQ(origin, (TPointF{80, 44}));

    std::vector<std::tuple<int32_t, int32_t, bool>> cursor;
    view.OnCursorMove = [&](TTileMapView&, int32_t X, int32_t Y, bool AInside) { cursor.emplace_back(X, Y, AInside); };
    Map.SetBrush(TMapPattern::Single(TMapCell::Create(2, 1, 0)));
    const QPoint from = view.CellCentre(1, 1).toPoint(), to = view.CellCentre(3, 1).toPoint();
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    QTest::mouseMove(&view, to);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    const TTileMap& map = Docs.Document.Tileset()->Map();
    for (int32_t x = 1; x <= 3; ++x) EXPECT_EQ(map.GetCell(x, 1), TMapCell::Create(2, 1, 0)) << x;
    EXPECT_EQ(test::UndoSteps(Docs.History), 1);
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(cursor.back(), std::make_tuple(3, 1, true));

    // The cell's picture is the tile's colour; an empty cell shows the checkerboard.
    const QImage picture = view.Render();
    const QPoint centre = view.CellCentre(2, 1).toPoint();
    EXPECT_EQ(picture.pixelColor(centre.x() + 3, centre.y() + 3).rgb(), QColor::fromRgba(0xFF000000u | 0x101010 * 7).rgb());

    // Leaving the control reports the last cell outside once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(cursor.back(), std::make_tuple(3, 1, false));

    // Middle-button panning moves the origin and paints nothing.
    QTest::mousePress(&view, Qt::MiddleButton, {}, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(420, 310));
    QTest::mouseRelease(&view, Qt::MiddleButton, {}, QPoint(420, 310));
    view.GetViewport(zoom, origin);
    EXPECT_EQ(origin, (TPointF{100, 54}));
    EXPECT_EQ(test::UndoSteps(Docs.History), 1);

    // A viewport of zoom 0 is ignored; 100 stays until the next wheel step, which clamps.
    view.SetViewport(0, TPointF{1, 1});
    EXPECT_EQ(view.GetZoom(), 4);
    view.SetViewport(100, TPointF{0, 0});
    EXPECT_EQ(view.GetZoom(), 100);
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_EQ(view.GetZoom(), 64);
}

// The checkerboard under the map is filled in bands of rows: the empty cells show it anchored
// at the map's corner on every row, from the top edge of the map to its bottom edge.
TEST_F(MapViews, EmptyCellsShowTheCheckerboardOnEveryRowOfTheMap)
{
    TTileMapView view;
    view.resize(800, 600);
    view.SetContext(&Context);
    view.SetDocument(&Docs.Document);
    view.SetViewport(3, TPointF{80, 44});  // cells of 48 pixels: the bands end inside cells
    int32_t zoom = 0;
    TPointF origin;
    view.GetViewport(zoom, origin);
    ASSERT_EQ(zoom, 3);
    const int ox = static_cast<int>(origin.X), oy = static_cast<int>(origin.Y), cell = 16 * zoom;
    const TThemeTokens tokens = DefaultThemeTokens();
    const QImage picture = view.Render();
    for (int y = oy; y < oy + 8 * cell; ++y) {
        if ((y - oy) % cell < 2 || (y - oy) % cell >= cell - 2) continue;  // off the cell edges
        for (int x = ox + 2; x < ox + 10 * cell; x += cell / 4 + 1) {
            if ((x - ox) % cell < 2 || (x - ox) % cell >= cell - 2) continue;
            const TAlphaColor expected = ((x - ox) / 4 + (y - oy) / 4) % 2 == 0 ? tokens.Colors.CheckerA : tokens.Colors.CheckerB;
            ASSERT_EQ(picture.pixelColor(x, y).rgb(), QColor::fromRgba(expected).rgb()) << x << "," << y;
        }
    }
}

// Every grid line blends its colour once over what lies under it, as Qt blends a colour over
// a pixel: the left column and top row of each cell, the map's right and bottom edges, twice
// where two lines cross; over opaque tiles and over the checkerboard of an empty cell alike.
TEST_F(MapViews, GridLinesBlendOnceOverEveryCellOfTheMap)
{
    Docs.Prepare([](TTileset& ATileset) {
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x) ATileset.Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>((x + y) % 4), 1, 0));
        ATileset.Map().SetCell(3, 2, TMapCell::Empty());
    });
    const TThemeTokens tokens = DefaultThemeTokens();
    const auto blended = [&](QRgb APixel, int ATimes) {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(APixel);
        QPainter painter(&pixel);
        for (int i = 0; i < ATimes; ++i) painter.fillRect(QRect(0, 0, 1, 1), QColor::fromRgba(tokens.Colors.GridCell));
        painter.end();
        return pixel.pixel(0, 0);
    };
    TTileMapView view;
    view.resize(400, 300);
    view.SetContext(&Context);
    view.SetDocument(&Docs.Document);
    for (const auto& [zoom, origin] : {std::pair{1, TPointF{30, 20}}, std::pair{2, TPointF{-7, -3}}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        view.SetViewport(zoom, origin);
        const QImage picture = view.Render().convertToFormat(QImage::Format_RGB32);
        const int ox = static_cast<int>(origin.X), oy = static_cast<int>(origin.Y), cell = 16 * zoom;
        const QRect shown = picture.rect();
        for (int32_t r = 0; r < 8; ++r)
            for (int32_t c = 0; c < 10; ++c) {
                const int x = ox + c * cell, y = oy + r * cell;
                const auto under = [&](int AX, int AY) -> QRgb {
                    if (c == 3 && r == 2)
                        return QColor::fromRgba(((AX - ox) / 4 + (AY - oy) / 4) % 2 == 0 ? tokens.Colors.CheckerA : tokens.Colors.CheckerB).rgb();
                    return picture.pixel(x + 5, y + 5);
                };
                struct TPixel {
                    int X, Y, Lines;
                };
                std::vector<TPixel> pixels{{x, y + 5, 1}, {x + 5, y, 1}, {x, y, 2}};
                if (c == 9) pixels.insert(pixels.end(), {{x + cell - 1, y + 5, 1}, {x + cell - 1, y, 2}});
                if (r == 7) pixels.insert(pixels.end(), {{x + 5, y + cell - 1, 1}, {x, y + cell - 1, 2}});
                if (c == 9 && r == 7) pixels.push_back({x + cell - 1, y + cell - 1, 2});
                for (const TPixel& p : pixels) {
                    if (!shown.contains(p.X, p.Y)) continue;
                    EXPECT_EQ(picture.pixel(p.X, p.Y), blended(under(p.X, p.Y), p.Lines)) << "cell " << c << "," << r << " at " << p.X << "," << p.Y;
                }
            }
    }
}

TEST_F(MapViews, OutOfSheetCellsAreCrossedAndAnimatedTilesRunTheTimer)
{
    Docs.Prepare([](TTileset& ATileset) {
        ATileset.Map().SetCell(0, 0, TMapCell::Create(4, 0, 0));  // column = sheet columns
        ATileset.Map().SetCell(1, 0, TMapCell::Create(3, 0, 0));
        ATileset.EnsureTile(3, 0).SetFrames(3, 100);  // last column: the frames clamp to it
    });
    TTileMapView view;
    view.resize(800, 600);
    view.SetContext(&Context);
    view.SetDocument(&Docs.Document);
    view.SetShowMissing(false);
    const QImage picture = view.Render();
    EXPECT_TRUE(view.Animating());
    // The diagonal of cell (0, 0) is drawn, its centre region is not a tile picture.
    const QPoint corner = view.CellCentre(0, 0).toPoint() - QPoint(20, 20);
    EXPECT_EQ(picture.pixelColor(corner.x(), corner.y()).rgb(), QColor::fromRgba(DefaultThemeTokens().Overlay.Warning).rgb());
    const QPoint animated = view.CellCentre(1, 0).toPoint() + QPoint(3, 3);
    EXPECT_EQ(picture.pixelColor(animated).rgb(), QColor::fromRgba(0xFF000000u | 0x101010 * 4).rgb());
    view.SetPlayAnimations(false);
    view.Render();
    EXPECT_FALSE(view.Animating());
}

// An idle map costs nothing: the view's timer waits for the next frame change of a visible
// animated tile, a tick that changes no frame paints nothing, and one that does repaints the
// cells of the tiles that changed and no other cell.
TEST_F(MapViews, AnimatedTilesRepaintTheirOwnCellsOnlyWhenTheirFrameChanges)
{
    // Tile (0, 0) shows sheet columns 0 and 1 for 30 s each, tile (2, 2) columns 2 and 3 for 45 s.
    Docs.Prepare([](TTileset& ATileset) {
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x) ATileset.Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>(x % 2), 1, 0));
        for (const auto& [x, y] : {std::pair{2, 3}, {3, 3}, {7, 5}}) ATileset.Map().SetCell(x, y, TMapCell::Create(0, 0, 0));
        ATileset.Map().SetCell(5, 1, TMapCell::Create(2, 2, 0));
        ATileset.EnsureTile(0, 0).SetFrames(2, 30000);
        ATileset.EnsureTile(0, 0).Durations = {30000, 30000};
        ATileset.EnsureTile(2, 2).SetFrames(2, 45000);
        ATileset.EnsureTile(2, 2).Durations = {45000, 45000};
    });
    TTileMapView view;
    view.resize(800, 600);
    view.SetContext(&Context);
    view.SetMapContext(&Map);
    view.SetDocument(&Docs.Document);
    view.SetShowMissing(false);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.FitToView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.Animating(); }));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ASSERT_EQ(view.GetZoom(), 4);
    const int64_t start = view.AnimationTime();
    ASSERT_LT(start, 29000) << "the view was shown at the start of the first frame";
    // Armed once for the first change, 30 s from the start: no ticks between.
    auto* timer = view.findChild<QTimer*>();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_GT(timer->remainingTime(), 1000);

    TPaintSpy spy;
    view.installEventFilter(&spy);
    const auto settle = SettleEvents;
    const auto cells = [&](std::initializer_list<std::pair<int32_t, int32_t>> ACells) {
        QRegion region;
        for (const auto& [x, y] : ACells) region += QRect(view.CellCentre(x, y).toPoint() - QPoint(32, 32), QSize(64, 64));
        return region;
    };
    view.AnimationTick(start + 1);
    view.AnimationTick(29999);
    settle();
    EXPECT_TRUE(spy.Paints.empty()) << "ticks that change no frame paint nothing";

    view.AnimationTick(30000);
    settle();
    ASSERT_EQ(spy.Paints.size(), 1u);
    EXPECT_EQ(spy.Paints[0], cells({{2, 3}, {3, 3}, {7, 5}}));
    const QPoint animated = view.CellCentre(3, 3).toPoint() + QPoint(3, 3);
    EXPECT_EQ(view.Render().pixelColor(animated).rgb(), QColor::fromRgba(0xFF000000u | 0x101010 * 2).rgb());

    spy.Paints.clear();
    view.AnimationTick(45000);
    settle();
    ASSERT_EQ(spy.Paints.size(), 1u);
    EXPECT_EQ(spy.Paints[0], cells({{5, 1}}));
    view.removeEventFilter(&spy);
}

// What the animation steps leave on the screen is what a whole repaint paints at the same
// time, pixel for pixel: at zoom 1 (tiles copied a row at a time) and zoomed in, scrolled so
// that cells at the edges show in part, with tiles that have alpha, empty cells, a crossed
// cell and cells that do not move. A dense step over many scattered cells repaints in a few
// rectangles; a step of a few cells repaints those cells alone.
TEST_F(MapViews, AnimationStepsLeaveWhatAWholeRepaintPaints)
{
    // Tile (0, 0): 2 frames of 100 ms (columns 0, 1); tile (0, 1): 3 frames of 150 ms (columns
    // 0 to 2 of row 1, column 1 half transparent). Both fill the map in a checkerboard, with an
    // empty cell, a crossed cell and a still tile (3, 2) among them.
    Docs.Document.Cel(0, 0).FillRect(TRect{16, 16, 24, 32}, 0);
    Docs.Prepare([](TTileset& ATileset) {
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x)
                ATileset.Map().SetCell(x, y, TMapCell::Create(0, static_cast<int16_t>((x + y) % 2), static_cast<uint8_t>((x * 3 + y) % 8)));
        ATileset.Map().SetCell(4, 4, TMapCell::Empty());
        ATileset.Map().SetCell(5, 4, TMapCell::Create(4, 0, 0));
        ATileset.Map().SetCell(6, 4, TMapCell::Create(3, 2, 0));
        ATileset.EnsureTile(0, 0).SetFrames(2, 100);
        ATileset.EnsureTile(0, 1).SetFrames(3, 150);
        ATileset.EnsureTile(0, 1).Durations = {150, 150, 150};
    });
    TTileMapView view;
    view.resize(400, 300);
    view.SetContext(&Context);
    view.SetMapContext(&Map);
    view.SetDocument(&Docs.Document);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* timer = view.findChild<QTimer*>();
    ASSERT_TRUE(timer);
    TPaintSpy spy;
    view.installEventFilter(&spy);
    const auto settle = SettleEvents;
    const auto screen = [&] {
        return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    struct TCase {
        int32_t Zoom;
        float OriginX, OriginY;
    };
    for (const TCase& c : {TCase{1, 30, 20}, TCase{1, -5, -9}, TCase{3, -37, -23}, TCase{4, 11, -50}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.Zoom << " at " << c.OriginX << ", " << c.OriginY);
        view.SetViewport(c.Zoom, {c.OriginX, c.OriginY});
        view.repaint();
        settle();
        timer->stop();
        // Steps of 50 ms from a multiple of 1800 ms, where both tiles show their first frame:
        // 100, 150, 200 and 300 ms in one tile or both change their frames, at 50 and 250 ms
        // neither does.
        int64_t now = (view.AnimationTime() / 1800 + 1) * 1800;
        int32_t painted = 0;
        for (int step = 0; step < 7; ++step, now += 50) {
            spy.Paints.clear();
            view.AnimationTick(now);
            timer->stop();
            settle();
            ASSERT_LE(spy.Paints.size(), 1u) << "step " << step;
            if (step == 1 || step == 5) {
                EXPECT_TRUE(spy.Paints.empty()) << "step " << step;
            }
            if (!spy.Paints.empty()) {
                ++painted;
                EXPECT_LE(spy.Paints[0].rectCount(), 16) << "step " << step;
            }
            const QImage shown = screen();
            const QImage whole = view.Render().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), whole.size());
            EXPECT_TRUE(shown == whole) << "step " << step;
        }
        EXPECT_GE(painted, 4);
    }
    // Two cells that change: their own two rectangles, and the same pixels as a whole repaint.
    Docs.Prepare([](TTileset& ATileset) {
        ATileset.EnsureTile(0, 1).SetFrames(1, 100);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x) ATileset.Map().SetCell(x, y, TMapCell::Create(3, 2, 0));
        ATileset.Map().SetCell(2, 3, TMapCell::Create(0, 0, 0));
        ATileset.Map().SetCell(7, 5, TMapCell::Create(0, 0, 0));
    });
    view.SetViewport(1, {30, 20});
    view.repaint();
    settle();
    timer->stop();
    // Two frames of 100 ms: the next multiple of 100 ms changes the frame.
    const int64_t now = (view.AnimationTime() / 100 + 1) * 100;
    spy.Paints.clear();
    view.AnimationTick(now);
    timer->stop();
    settle();
    ASSERT_EQ(spy.Paints.size(), 1u);
    QRegion cells;
    for (const auto& [x, y] : {std::pair{2, 3}, {7, 5}}) cells += QRect(view.CellCentre(x, y).toPoint() - QPoint(8, 8), QSize(16, 16));
    EXPECT_EQ(spy.Paints[0], cells);
    EXPECT_TRUE(screen() == view.Render().convertToFormat(QImage::Format_RGB32));
    view.removeEventFilter(&spy);
}

TEST_F(MapViews, TheMapPreviewShowsTheWholeMapAndRebuildsOnlyOnChangesThatMatter)
{
    Docs.Prepare([](TTileset& ATileset) { ATileset.Map().Resize(32, 24); });
    TMapPreview preview;
    preview.SetDocument(&Docs.Document);
    preview.resize(200, 150);
    // Shrunk to 200 x 150: each cell drawn 7 x 7, the least that still shrinks to fit.
    EXPECT_EQ(preview.PictureSize(), QSize(224, 168));
    EXPECT_EQ(preview.PictureRect(), QRectF(0, 0, 200, 150));
    preview.resize(1100, 800);
    EXPECT_EQ(preview.PictureRect(), QRectF(38, 16, 1024, 768));
    const int32_t renders = preview.RenderCount();
    Docs.Document.Changed(TDocumentChange::Create(TDocumentChangeKind::Selection, -1, -1));
    Docs.Document.Changed(TDocumentChange::Create(TDocumentChangeKind::Tags, -1, -1));
    preview.PictureSize();
    EXPECT_EQ(preview.RenderCount(), renders);
    Docs.Document.NotifyPixelsChanged(0, 0, TRect{0, 0, 1, 1});
    preview.PictureSize();
    EXPECT_EQ(preview.RenderCount(), renders + 1);

    TSpriteDocument plain(TDocumentKind::Static, 8, 8);
    preview.SetDocument(&plain);
    EXPECT_FALSE(preview.HasPicture());
    preview.SetDocument(nullptr);  // the view outlives the document declared after it
}

TEST_F(MapViews, ALargeMapsPreviewIsDrawnAtItsShownSizeAndABurstOfMapEditsRedrawsTheirCellsOnce)
{
    Docs.Prepare([](TTileset& ATileset) {
        ATileset.Map().Resize(256, 256);
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) ATileset.Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>(x % 2), 0, 0));
    });
    TMapPreview preview;
    preview.SetDocument(&Docs.Document);
    preview.resize(232, 128);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // Shown 128 x 128: one picture pixel per cell, never the map's 4096 x 4096.
    EXPECT_EQ(preview.PictureSize(), QSize(256, 256));
    const int32_t renders = preview.RenderCount();

    // Four edits, a row of a 4 x 4 block each, wait for one redraw of the block's 16 cells.
    TTilesetOps ops(Docs.Document, Docs.History);
    for (int32_t y = 20; y < 24; ++y)
        ops.Edit("cella", [y](TTileset& ATileset) {
            for (int32_t x = 12; x < 16; ++x) ATileset.Map().SetCell(x, y, TMapCell::Create(2, 2, 0));
        });
    EXPECT_TRUE(preview.RedrawPending());
    EXPECT_EQ(preview.CellsRedrawn(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.RedrawPending(); }));
    EXPECT_EQ(preview.CellsRedrawn(), 16);
    EXPECT_EQ(preview.RenderCount(), renders);
    // The block shows in its tile's colour.
    const QImage shown = preview.grab().toImage();
    const QPointF corner = preview.PictureRect().topLeft();
    EXPECT_EQ(shown.pixelColor(static_cast<int>(corner.x()) + 7, static_cast<int>(corner.y()) + 11).rgb(),
              QColor::fromRgba(0xFF000000u | 0x101010 * 11).rgb());
}

TEST_F(MapViews, AMapEditRepaintsTheViewAroundItsCellsOnly)
{
    TTileMapView view;
    view.resize(800, 600);
    view.SetContext(&Context);
    view.SetMapContext(&Map);
    view.SetDocument(&Docs.Document);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.FitToView();
    QApplication::processEvents();
    struct TPaintSpy : QObject {
        QRegion Painted;
        bool eventFilter(QObject*, QEvent* AEvent) override
        {
            if (AEvent->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(AEvent)->region();
            return false;
        }
    } spy;
    view.installEventFilter(&spy);
    TTilesetOps(Docs.Document, Docs.History).Edit("cella", [](TTileset& ATileset) {
        ATileset.Map().SetCell(2, 3, TMapCell::Create(1, 1, 0));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.Painted.isEmpty(); }));
    const QRect painted = spy.Painted.boundingRect();
    EXPECT_TRUE(painted.contains(view.CellCentre(2, 3).toPoint()));
    EXPECT_FALSE(painted.contains(view.CellCentre(5, 3).toPoint()));
    EXPECT_LT(painted.width(), view.width() / 2);
    const QPoint centre = view.CellCentre(2, 3).toPoint();
    EXPECT_EQ(view.Render().pixelColor(centre.x() + 3, centre.y() + 3).rgb(), QColor::fromRgba(0xFF000000u | 0x101010 * 6).rgb());
}

TEST_F(MapViews, TheTilePreviewForgetsItsTileOnASheetChangeAndFollowsAStroke)
{
    TTilePreview preview;
    preview.SetContext(&Context);
    preview.SetDocument(&Docs.Document);
    EXPECT_FALSE(preview.HasTile());
    preview.SetTile({2, 1});
    EXPECT_TRUE(preview.HasTile());
    preview.SetTile({4, 0});
    EXPECT_FALSE(preview.HasTile());
    preview.SetTile({1, 0});
    EXPECT_EQ(preview.Cells()[0], (TPoint{1, 0}));
    Docs.Document.SetSheet(TSheetLayout::Create(16, 16, 4, 3, 0, 0));
    Docs.Document.Changed(TDocumentChange::Create(TDocumentChangeKind::Sheet, -1, -1));
    EXPECT_FALSE(preview.HasTile());

    // A pencil stroke in progress shows before it is committed.
    preview.SetTile({0, 0});
    preview.resize(160, 160);
    QImage before(160, 160, QImage::Format_ARGB32_Premultiplied);
    preview.render(&before);
    Context.BeginEdit();
    Context.Working()->SetPixel(8, 8, 12);
    Context.Notify(TToolContextEventKind::Preview, TRect{8, 8, 9, 9});
    QImage during(160, 160, QImage::Format_ARGB32_Premultiplied);
    preview.render(&during);
    EXPECT_NE(before, during);
    Context.CancelEdit();
}

TEST_F(MapViews, ThePickerHidesAnimationFramesPacksRowsAndReportsRectangles)
{
    Docs.Document.SetSheet(TSheetLayout::Create(16, 16, 4, 3, 0, 0));
    Docs.Prepare([](TTileset& ATileset) { ATileset.EnsureTile(1, 0).SetFrames(2, 100); });  // hides (2, 0)
    TTilePicker picker;
    picker.resize(64, 64);
    picker.SetDocument(&Docs.Document);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_EQ(picker.ShownColumns(), 4);
    EXPECT_EQ(picker.AtlasCell(2, 0), (TPoint{3, 0}));
    EXPECT_EQ(picker.AtlasCell(3, 0), (TPoint{-1, -1}));
    EXPECT_EQ(picker.height(), 50);  // 48 pixels at zoom 1, plus 2

    std::vector<TPoint> picked;
    int32_t width = 0, height = 0;
    picker.OnPick = [&](TTilePicker&, const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight) {
        picked = ATiles;
        width = AWidth;
        height = AHeight;
    };
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(40, 8));
    QTest::mouseMove(&picker, QPoint(300, 20));  // outside: clamped to the last column
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(picked, (std::vector<TPoint>{{3, 0}, {-1, -1}, {2, 1}, {3, 1}}));
    picked.clear();
    QTest::mouseClick(&picker, Qt::RightButton, {}, QPoint(8, 8));
    EXPECT_TRUE(picked.empty());

    TSpriteDocument plain(TDocumentKind::Static, 8, 8);
    picker.SetDocument(&plain);
    EXPECT_EQ(picker.height(), 32);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(picked.empty());
    picker.SetDocument(nullptr);  // the view outlives the document declared after it
}

TEST_F(MapViews, TheReportWindowSizesItselfAndTurnsADoneActionIntoFatto)
{
    std::vector<TTileReportRow> rows;
    for (int32_t i = 0; i < 12; ++i) {
        TTileReportRow row = TTileReportRow::Create("riga", i);
        if (i == 0) {
            row.HasSketch = true;
            row.Center = 5;  // beyond the colours: drawn in the text colour
        }
        if (i < 2) row.ActionCaption = "Crea";
        rows.push_back(row);
    }
    std::vector<int32_t> asked;
    TFormTileReport report(nullptr, test::Theme(), "Titolo", "Sommario", rows, {}, [&](int32_t ATag) {
        asked.push_back(ATag);
        return ATag == 0;
    });
    EXPECT_EQ(report.height(), 520);
    ASSERT_EQ(report.ActionButtons().size(), 12u);
    QPushButton* first = report.ActionButtons()[0];
    QPushButton* second = report.ActionButtons()[1];
    EXPECT_EQ(report.ActionButtons()[2], nullptr);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->isEnabled());
    EXPECT_EQ(second->text(), "Crea");
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(first->text(), "Fatto");
    EXPECT_EQ(asked, (std::vector<int32_t>{1, 0}));

    TFormTileReport empty(nullptr, test::Theme(), "Titolo", "Sommario", {}, {}, nullptr);
    EXPECT_EQ(empty.height(), 160);
}

} // namespace
} // namespace qm
