// The tile-map view on a 256 x 256 map of 16-pixel tiles, 1920 x 1080 device pixels on the
// offscreen platform, at zoom 1 and 4: the whole widget repainted, and one-cell stroke of the
// map brush through the view's mouse events (press and release on one cell, alternating two
// tiles so every stroke changes the map and ends in an undo step) followed by the repaint; and
// one change of animation frame with every tile of the map animated, at one pace (every cell
// changes) or at two (a scattered half of the cells changes), with the repaint it sets off.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchApplication.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/UMapTools.h"
#include "tilemaps/ui/UTileMapView.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"

using namespace qm;

// Shared with the window's benchmarks (TileMapWindow.cpp); settings go to a folder of their own.
QApplication& MapBenchApplication()
{
    return bench::BenchApplication("bench_tilemaps");
}

// An 8 x 8 sheet of 16-pixel tiles, each its own colour, and a 256 x 256 map filled with them,
// turned every way. Shared with the window's benchmarks.
std::unique_ptr<TSpriteDocument> MapBenchDocument()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 128, 128);
    for (int32_t i = 0; i < 64; ++i) document->Palette().Add(0xFF000000u | static_cast<uint32_t>(i * 0x030507 + 0x202020), "");
    document->SetSheet(TSheetLayout::Create(16, 16, 8, 8, 0, 0));
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
            document->Cel(0, 0).FillRect(document->Sheet().CellRect(c, r), static_cast<uint8_t>(1 + r * 8 + c));
    auto tileset = TTileset::Create();
    tileset->Map().Resize(256, 256);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x)
            tileset->Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>((x * 7 + y) % 8),
                                                          static_cast<int16_t>((y * 3 + x) % 8), static_cast<uint8_t>((x + y) % 8)));
    document->SetTileset(tileset.get());
    return document;
}

namespace {

struct TMapBench {
    std::unique_ptr<TSpriteDocument> Document = MapBenchDocument();
    THistory History{int64_t{256} << 20};
    TToolContext Context{&History};
    TMapToolContext Map{Context};
    std::unique_ptr<TToolRegistry> Registry;
    std::unique_ptr<TTileMapView> View;

    // APaces: 0 no animated tile; 1 every tile 4 frames of 100 ms; 2 half of them 3 frames of
    // 150 ms instead, those of odd sheet columns (a checkerboard on the map).
    explicit TMapBench(int32_t AZoom, int32_t APaces = 0)
    {
        MapBenchApplication();
        if (APaces > 0) {
            auto tileset = Document->Tileset()->Clone();
            for (int32_t r = 0; r < 8; ++r)
                for (int32_t c = 0; c < 8; ++c) {
                    const bool slow = APaces == 2 && c % 2 == 1;
                    TTileInfo& tile = tileset->EnsureTile(c, r);
                    tile.SetFrames(slow ? 3 : 4, 100);
                    if (slow) tile.Durations = {150, 150, 150};
                }
            Document->SetTileset(tileset.get());
        }
        Context.SetDocument(Document.get());
        Registry = CreateMapToolRegistry(Context, Map);
        View = std::make_unique<TTileMapView>();
        View->resize(1920, 1080);
        View->SetContext(&Context);
        View->SetMapContext(&Map);
        View->SetDocument(Document.get());
        View->SetTool(Registry->Find("map-brush"));
        View->show();
        // The map's centre in the control's centre.
        View->SetViewport(AZoom, {static_cast<float>(960 - 2048 * AZoom), static_cast<float>(540 - 2048 * AZoom)});
        QApplication::processEvents();
    }
    ~TMapBench()
    {
        View.reset();
        Context.SetDocument(nullptr);
    }
};

void BM_TileMapViewWholeRepaint(benchmark::State& AState)
{
    TMapBench bench(static_cast<int32_t>(AState.range(0)));
    bench.View->repaint();  // fills the tile cache
    for (auto _ : AState) bench.View->repaint();
}

void BM_TileMapViewOneCellStroke(benchmark::State& AState)
{
    TMapBench bench(static_cast<int32_t>(AState.range(0)));
    const QPointF at = bench.View->CellCentre(128, 128);
    bench.View->repaint();
    int16_t tile = 0;
    for (auto _ : AState) {
        tile = static_cast<int16_t>(tile == 0 ? 1 : 0);
        bench.Map.SetBrush(TMapPattern::Single(TMapCell::Create(tile, 7, 0)));
        QMouseEvent press(QEvent::MouseButtonPress, at, bench.View->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(bench.View.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, bench.View->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(bench.View.get(), &release);
        bench.View->repaint();
    }
}

// The view's own timer is stopped after each step, so the clock is the benchmark's: each
// iteration moves to the next multiple of 50 ms, where at one pace every second step and at two
// paces every step changes frames.
void BM_TileMapViewAnimationStep(benchmark::State& AState)
{
    TMapBench bench(static_cast<int32_t>(AState.range(0)), static_cast<int32_t>(AState.range(1)));
    QTimer* timer = bench.View->findChild<QTimer*>();
    bench.View->repaint();
    int64_t now = (bench.View->AnimationTime() / 300 + 1) * 300;
    for (auto _ : AState) {
        bench.View->AnimationTick(now);
        if (timer) timer->stop();
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        now += 50;
    }
}

} // namespace

BENCHMARK(BM_TileMapViewAnimationStep)
    ->ArgsProduct({{1, 4}, {1, 2}})
    ->ArgNames({"zoom", "paces"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileMapViewWholeRepaint)->Arg(1)->Arg(4)->ArgName("zoom")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileMapViewOneCellStroke)->Arg(1)->Arg(4)->ArgName("zoom")->Unit(benchmark::kMillisecond);
