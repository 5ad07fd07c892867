// Map mode of the real main window (offscreen) on a 256 x 256 map of 16-pixel tiles, with the
// map view, its overview, the tile picker and the other side panels shown: a brush click, a
// line, a bucket fill of a 64 x 64 region (the tools as the toolbox chooses them, the edits
// through the map view's mouse events), undo and redo (the window's commands). The time of an iteration is the interface thread's processor time from the
// first event until every repaint and deferred redraw the edit set off has run (a quarter of a
// second of event loop after it, idle time not counted), so the figure holds on a loaded
// machine; "idle_ms" is the same quarter second with no edit, the floor the window's own
// timers set. "undo_kb" is the undo memory of one edit. The idle rows: the window left alone in
// map mode while animated tiles play, one tile spread over the map or every tile of it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "../tests/support/WindowParts.h"
#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UTileMapPart.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/ui/UMapPreview.h"
#include "tilemaps/ui/UTileMapView.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"

using namespace qm;

QApplication& MapBenchApplication();
std::unique_ptr<TSpriteDocument> MapBenchDocument();

namespace {

double ClockMs(clockid_t AClock)
{
    timespec now{};
    clock_gettime(AClock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double ThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The window runs its event loop for a quarter of a second: repaints, single-shot timers.
void RunWindow()
{
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
}

// The benchmarks' map with a 64 x 64 block of one tile at 128, 128 for the bucket.
std::unique_ptr<TSpriteDocument> WindowMapDocument()
{
    auto document = MapBenchDocument();
    auto tileset = document->Tileset()->Clone();
    for (int32_t y = 128; y < 192; ++y)
        for (int32_t x = 128; x < 192; ++x) tileset->Map().SetCell(x, y, TMapCell::Create(7, 7, 0));
    document->SetTileset(tileset.get());
    return document;
}

enum class TMapEdit { Click, Line, Bucket, Undo, Redo };

struct TWindowBench {
    std::vector<std::string> Args;
    std::unique_ptr<TFormMain> Form;
    TTileMapView* View = nullptr;

    // AAnimated: the map's tiles that play 4 frames of 100 ms, tile (0, 0) alone (1 cell in 16
    // holds it) or every tile of the sheet (every cell of the map); or every tile at two paces,
    // the tiles of even sheet columns 4 frames of 100 ms and the others 3 of 150 ms (a
    // checkerboard on the map), so that most changes move a scattered half of the cells.
    enum class TAnimated { None, OneTile, EveryTile, TwoPaces };
    explicit TWindowBench(TAnimated AAnimated = TAnimated::None)
    {
        MapBenchApplication();
        Form = std::make_unique<TFormMain>(&Args);
        Form->resize(1600, 1000);
        Form->show();
        std::unique_ptr<TSpriteDocument> document = WindowMapDocument();
        if (AAnimated != TAnimated::None) {
            auto tileset = document->Tileset()->Clone();
            const int32_t side = AAnimated == TAnimated::OneTile ? 1 : 8;
            for (int32_t r = 0; r < side; ++r)
                for (int32_t c = 0; c < side; ++c) {
                    const bool slow = AAnimated == TAnimated::TwoPaces && c % 2 == 1;
                    TTileInfo& tile = tileset->EnsureTile(c, r);
                    tile.SetFrames(slow ? 3 : 4, 100);
                    if (slow) tile.Durations = {150, 150, 150};
                }
            document->SetTileset(tileset.get());
        }
        Form->OpenDocument(std::move(document), "");
        Form->SetMapMode(true);
        View = test::PartOf<TTileMapPart>(*Form).MapView();
        RunWindow();
    }
    ~TWindowBench() { Form.reset(); }

    void Mouse(QEvent::Type AType, int32_t AColumn, int32_t ARow)
    {
        const QPointF at = View->CellCentre(AColumn, ARow);
        const Qt::MouseButtons buttons = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(AType, at, View->mapToGlobal(at), AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, {});
        QApplication::sendEvent(View, &event);
    }
    // A stroke through the given cells; the view shows the map at zoom 1 so all of them are on it.
    void Stroke(const std::vector<std::pair<int32_t, int32_t>>& ACells)
    {
        Mouse(QEvent::MouseButtonPress, ACells.front().first, ACells.front().second);
        for (size_t i = 1; i < ACells.size(); ++i) Mouse(QEvent::MouseMove, ACells[i].first, ACells[i].second);
        Mouse(QEvent::MouseButtonRelease, ACells.back().first, ACells.back().second);
    }
};

void BM_MapWindowEdit(benchmark::State& AState)
{
    const auto edit = static_cast<TMapEdit>(AState.range(0));
    TWindowBench bench;
    TFormMain& form = *bench.Form;
    TMapToolContext& map = *form.MapContext();
    // Zoom 1 with cell 128, 128 in the middle, so every cell the edits touch is on screen.
    bench.View->SetViewport(1, {static_cast<float>(bench.View->width() / 2 - 2048), static_cast<float>(bench.View->height() / 2 - 2048)});
    // The tool as the toolbox chooses it.
    form.SelectTool(form.MapRegistry()->Find(edit == TMapEdit::Line     ? "map-line"
                                             : edit == TMapEdit::Bucket ? "map-bucket"
                                                                        : "map-brush"));
    RunWindow();
    // Each edit changes the map: the brush alternates between two tiles. Picking the brush
    // repaints the view, as a pick in the tile picker does; that is done before the clock runs.
    int16_t tile = 0;
    const auto pick = [&] {
        tile = static_cast<int16_t>(tile == 0 ? 1 : 0);
        if (edit == TMapEdit::Undo || edit == TMapEdit::Redo) return;
        map.SetBrush(TMapPattern::Single(TMapCell::Create(tile, edit == TMapEdit::Bucket ? 7 : 6, 0)));
        RunWindow();
    };
    const auto act = [&] {
        switch (edit) {
        case TMapEdit::Click: bench.Stroke({{100, 100}}); break;
        case TMapEdit::Line: bench.Stroke({{60, 40}, {100, 60}, {140, 70}}); break;
        case TMapEdit::Bucket: bench.Stroke({{150, 150}}); break;
        case TMapEdit::Undo: form.ActUndo(); break;
        case TMapEdit::Redo: form.ActRedo(); break;
        }
    };
    // Undo and redo walk one click back and forth.
    if (edit == TMapEdit::Undo || edit == TMapEdit::Redo) {
        map.SetBrush(TMapPattern::Single(TMapCell::Create(3, 6, 0)));
        bench.Stroke({{100, 100}});
        if (edit == TMapEdit::Redo) form.ActUndo();
        RunWindow();
    }
    const int64_t memoryBefore = form.History()->MemoryUsed();
    double worst = 0;
    for (auto _ : AState) {
        pick();
        const double start = ThreadMs();
        act();
        RunWindow();
        const double took = ThreadMs() - start;
        worst = std::max(worst, took);
        AState.SetIterationTime(took / 1e3);
        if (edit == TMapEdit::Undo || edit == TMapEdit::Redo) {
            AState.PauseTiming();
            if (edit == TMapEdit::Undo) form.ActRedo();
            else form.ActUndo();
            RunWindow();
            AState.ResumeTiming();
        }
    }
    const double idleStart = ThreadMs();
    RunWindow();
    AState.counters["idle_ms"] = ThreadMs() - idleStart;
    AState.counters["max_ms"] = worst;
    if (edit != TMapEdit::Undo && edit != TMapEdit::Redo)
        AState.counters["undo_kb"] = (form.History()->MemoryUsed() - memoryBefore) / 1024.0 / static_cast<double>(AState.iterations());
}

// One pencil click on the sheet in pixel mode, the map's overview hidden: the edit, the
// canvas repaint and whatever the hidden overview does about it. "overview_renders" counts the
// whole-map pictures the overview drew meanwhile.
void BM_MapWindowPixelEdit(benchmark::State& AState)
{
    TWindowBench bench;
    TFormMain& form = *bench.Form;
    form.SetMapMode(false);
    form.SelectTool(form.Registry()->Find("pencil"));
    TPixelCanvasView& canvas = *form.CanvasView();
    const TMapPreview* overview = form.findChild<TMapPreview*>();
    RunWindow();
    const int32_t rendersBefore = overview ? overview->RenderCount() : 0;
    uint8_t colour = 1;
    double worst = 0;
    for (auto _ : AState) {
        form.Context()->SetPrimaryIndex(colour);
        colour = static_cast<uint8_t>(colour % 60 + 1);
        RunWindow();
        const TPointF at = canvas.DocToLocal(20.5, 20.5);
        const double start = ThreadMs();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at.X, at.Y), canvas.mapToGlobal(QPointF(at.X, at.Y)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            QApplication::sendEvent(&canvas, &event);
        }
        RunWindow();
        const double took = ThreadMs() - start;
        worst = std::max(worst, took);
        AState.SetIterationTime(took / 1e3);
    }
    AState.counters["max_ms"] = worst;
    AState.counters["overview_renders"] = (overview ? overview->RenderCount() : 0) - rendersBefore;
}

enum class TMapDrag { Line, Rectangle, Terrain };

// Pointer moves during an open stroke of the line, rectangle and terrain map tools: each
// iteration is one move (the shape grows and shrinks between two ends a few cells apart), with
// the repaints it sets off.
void BM_MapWindowStrokeMove(benchmark::State& AState)
{
    const auto drag = static_cast<TMapDrag>(AState.range(0));
    TWindowBench bench;
    TFormMain& form = *bench.Form;
    bench.View->SetViewport(1, {static_cast<float>(bench.View->width() / 2 - 2048), static_cast<float>(bench.View->height() / 2 - 2048)});
    if (drag == TMapDrag::Terrain) {
        // One terrain set with one terrain, so the brush has something to paint.
        auto tileset = form.Document()->Tileset()->Clone();
        auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
        set->Terrains().push_back(TTerrain::Create("Erba", 0));
        tileset->TerrainSets().push_back(std::move(set));
        form.Document()->SetTileset(tileset.get());
        form.Context()->SetTerrainSet(0);
        form.Context()->SetTerrain(0);
    }
    form.SelectTool(form.MapRegistry()->Find(drag == TMapDrag::Line        ? "map-line"
                                             : drag == TMapDrag::Rectangle ? "map-rect"
                                                                           : "map-terrain"));
    form.MapContext()->SetBrush(TMapPattern::Single(TMapCell::Create(2, 3, 0)));
    RunWindow();
    bench.Mouse(QEvent::MouseButtonPress, 100, 100);
    RunWindow();
    int32_t step = 0;
    double worst = 0;
    for (auto _ : AState) {
        const int32_t far = drag == TMapDrag::Terrain ? 100 + ++step : 100 + 4 + (++step % 2) * 4;
        const double start = ThreadMs();
        bench.Mouse(QEvent::MouseMove, far, 100 + (drag == TMapDrag::Terrain ? 0 : far - 100));
        RunWindow();
        const double took = ThreadMs() - start;
        worst = std::max(worst, took);
        AState.SetIterationTime(took / 1e3);
    }
    bench.Mouse(QEvent::MouseButtonRelease, 100, 100);
    RunWindow();
    AState.counters["max_ms"] = worst;
}

// The window idle in map mode for two seconds of event loop: no animated tile (the floor), one tile
// spread over the map playing (1 cell in 16: even columns, a row in 8), every tile (every cell
// in view), every tile at two paces. "cpu_pct" is the process's processor time (every thread)
// over the wall time, in percent of one core; "ui_thread_pct" the interface thread's alone;
// "paints" the map view's paint events and "rects" the rectangles of their regions, per paint.
void BM_MapWindowIdleAnimated(benchmark::State& AState)
{
    TWindowBench bench(static_cast<TWindowBench::TAnimated>(AState.range(0)));
    RunWindow();
    struct TPaintCount : QObject {
        int64_t Paints = 0, Rects = 0;
        bool eventFilter(QObject*, QEvent* AEvent) override
        {
            if (AEvent->type() != QEvent::Paint) return false;
            ++Paints;
            Rects += static_cast<QPaintEvent*>(AEvent)->region().rectCount();
            return false;
        }
    } count;
    bench.View->installEventFilter(&count);
    double cpu = 0, wall = 0, ui = 0;
    for (auto _ : AState) {
        const double cpuStart = ClockMs(CLOCK_PROCESS_CPUTIME_ID), wallStart = ClockMs(CLOCK_MONOTONIC);
        const double uiStart = ThreadMs();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        ui += ThreadMs() - uiStart;
        cpu += ClockMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const double took = ClockMs(CLOCK_MONOTONIC) - wallStart;
        wall += took;
        AState.SetIterationTime(took / 1e3);
    }
    AState.counters["cpu_pct"] = wall > 0 ? 100 * cpu / wall : 0;
    AState.counters["ui_thread_pct"] = wall > 0 ? 100 * ui / wall : 0;
    AState.counters["animating"] = bench.View->Animating() ? 1 : 0;
    bench.View->removeEventFilter(&count);
    AState.counters["paints"] = static_cast<double>(count.Paints);
    AState.counters["rects"] = count.Paints > 0 ? static_cast<double>(count.Rects) / static_cast<double>(count.Paints) : 0;
}

} // namespace

BENCHMARK(BM_MapWindowIdleAnimated)->DenseRange(0, 3)->ArgName("none_one_every_twopaces")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWindowPixelEdit)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWindowStrokeMove)
    ->DenseRange(0, 2)
    ->ArgName("line_rect_terrain")
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MapWindowEdit)
    ->DenseRange(0, 4)
    ->ArgName("click_line_bucket_undo_redo")
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
