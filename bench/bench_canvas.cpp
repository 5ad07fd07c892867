// The canvas's composite on a 2048 x 2048 document of 10 layers (one at opacity 180, one in
// Multiply): recomposing and publishing the 9 x 9 area one pencil move changes, against the
// whole frame; the area's cost should follow its size, not the canvas's. The whole frame is
// also timed beside a plain memcpy of the layers' bytes in the same run, as a ratio. With the
// editor's widgets built, also the repaint of a whole 1920 x 1080 canvas at zoom 8 with the pixel
// grid, a selection outline, guides and the rulers, against the same repaint with the grid alone.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "views/core/UPixelCanvasComposition.h"

#ifdef QM_BENCH_CANVAS_WIDGET
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "model/UHistory.h"
#include "model/USelection.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"
#endif

using namespace qm;

// 2048 x 2048, 10 layers in 16-pixel blocks (the bottom one full), a palette with some
// translucent colours, layer 8 at opacity 180 and layer 9 in Multiply.
std::unique_ptr<TSpriteDocument> MakeCanvasBenchDocument()
{
    constexpr int32_t side = 2048;
    auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Static, side, side);
    for (uint32_t i = 1; i <= 32; ++i) d->Palette().Add((i % 8 == 0 ? 0x90000000u : 0xFF000000u) | i * 0x070301u, "");
    for (int layer = 1; layer < 10; ++layer) d->AddLayer("layer", -1);
    for (int layer = 0; layer < 10; ++layer) {
        TPixelBuffer& cel = d->Cel(layer, 0);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                if (layer == 0 || ((x / 16 + y / 16 + layer) % 3) == 0)
                    cel.SetPixel(x, y, static_cast<uint8_t>(1 + (x / 16 + layer) % 32));
    }
    d->GetLayer(8).SetOpacity(180);
    d->GetLayer(9).SetBlendMode(TBlendMode::Multiply);
    return d;
}

namespace {

constexpr int32_t kCanvasSide = 2048;

const TSpriteDocument& CanvasDocument()
{
    static const std::unique_ptr<TSpriteDocument> doc = MakeCanvasBenchDocument();
    return *doc;
}

void ComposeAndPublish(benchmark::State& AState, const TRect& AArea)
{
    const TSpriteDocument& doc = CanvasDocument();
    TCanvasComposition composition;
    composition.Rebuild(&doc);
    const TCanvasComposeOptions options;
    for (auto _ : AState) {
        composition.ComposeArea(doc, AArea, options);
        benchmark::DoNotOptimize(composition.ScreenData());
    }
    AState.SetItemsProcessed(AState.iterations() * int64_t(AArea.Width()) * AArea.Height());
}

void BM_CanvasPencilMoveArea(benchmark::State& AState) { ComposeAndPublish(AState, TRect::FromSize(1020, 1020, 9, 9)); }
void BM_CanvasWholeFrame(benchmark::State& AState) { ComposeAndPublish(AState, {0, 0, kCanvasSide, kCanvasSide}); }

// Per iteration: one memcpy of every layer's cel bytes into a buffer of their size, then one
// whole recomposition and publication of the frame; the counters give both times and their
// ratio (composition, publication included, over memcpy), measured side by side so machine
// load weighs on both. The argument is the number of threads the composition may use (0: all
// cores); on one thread the ratio tells the work per pixel whatever else runs on the machine.
void BM_CanvasWholeFrameVsMemcpy(benchmark::State& AState)
{
    const int threads = static_cast<int>(AState.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    const TSpriteDocument& doc = CanvasDocument();
    TCanvasComposition composition;
    composition.Rebuild(&doc);
    const TCanvasComposeOptions options;
    const size_t celBytes = size_t(kCanvasSide) * kCanvasSide;
    std::vector<uint8_t> copy(celBytes * size_t(doc.LayerCount()));
    using TClock = std::chrono::steady_clock;
    double composeSeconds = 0, copySeconds = 0;
    for (auto _ : AState) {
        const auto t0 = TClock::now();
        for (int32_t layer = 0; layer < doc.LayerCount(); ++layer)
            std::memcpy(copy.data() + celBytes * size_t(layer), doc.Cel(layer, 0).Data(), celBytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto t1 = TClock::now();
        arena.execute([&] { composition.ComposeArea(doc, {0, 0, kCanvasSide, kCanvasSide}, options); });
        benchmark::DoNotOptimize(composition.ScreenData());
        benchmark::ClobberMemory();
        const auto t2 = TClock::now();
        copySeconds += std::chrono::duration<double>(t1 - t0).count();
        composeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(AState.iterations());
    AState.counters["memcpy_ms"] = copySeconds / n * 1e3;
    AState.counters["compose_ms"] = composeSeconds / n * 1e3;
    AState.counters["ratio"] = copySeconds > 0 ? composeSeconds / copySeconds : 0;
}

#ifdef QM_BENCH_CANVAS_WIDGET

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_canvas";
    static char* argv[] = {name, nullptr};
    // One application for the whole program: the pencil-move benchmark may have made it.
    if (QApplication::instance()) return;
    static std::unique_ptr<QApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QApplication>(argc, argv);
    }();
}

// A 1920 x 1080 canvas at zoom 8 over a 512 x 512 document; with AOverlays an elliptical
// selection (its outline crosses the whole view), three guides and the rulers.
void RepaintWholeCanvas(benchmark::State& AState, bool AOverlays)
{
    EnsureApplication();
    TSpriteDocument doc(TDocumentKind::Static, 512, 512);
    for (uint32_t i = 1; i <= 16; ++i) doc.Palette().Add(0xFF000000u | i * 0x0B0705u, "");
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 512; ++x) doc.Cel(0, 0).SetPixel(x, y, static_cast<uint8_t>(1 + (x / 8 + y / 5) % 16));
    THistory history(1 << 20);
    TToolContext context(&history);
    context.SetDocument(&doc);
    if (AOverlays) {
        TSelection selection(512, 512);
        for (int32_t y = 0; y < 512; ++y)
            for (int32_t x = 0; x < 512; ++x) {
                const double dx = (x - 150) / 120.0, dy = (y - 70) / 60.0;
                selection.SetPixel(x, y, dx * dx + dy * dy <= 1 || ((x / 3 + y / 7) % 9 == 0 && x < 240));
            }
        doc.SetSelection(selection);
        TGridSettings grids = doc.Grids();
        grids.Guides = {TGuide::Create(true, 40), TGuide::Create(true, 200), TGuide::Create(false, 90)};
        doc.SetGrids(grids);
    }
    TPixelCanvasView view;
    view.resize(1920, 1080);
    view.SetContext(&context);
    view.SetDocument(&doc);
    view.SetViewport(8, {0, 0});
    view.SetShowPixelGrid(true);
    view.SetShowRulers(AOverlays);
    view.SetShowGuides(AOverlays);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&target);  // the selection outline is traced on the first paint
    for (auto _ : AState) {
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    view.SetDocument(nullptr);
    view.SetContext(nullptr);
    context.SetDocument(nullptr);
}

void BM_CanvasRepaintZoom8GridSelectionRulers(benchmark::State& AState) { RepaintWholeCanvas(AState, true); }
void BM_CanvasRepaintZoom8GridOnly(benchmark::State& AState) { RepaintWholeCanvas(AState, false); }

BENCHMARK(BM_CanvasRepaintZoom8GridSelectionRulers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasRepaintZoom8GridOnly)->Unit(benchmark::kMillisecond);

#endif

} // namespace

BENCHMARK(BM_CanvasWholeFrameVsMemcpy)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPencilMoveArea);
BENCHMARK(BM_CanvasWholeFrame)->Unit(benchmark::kMillisecond);
