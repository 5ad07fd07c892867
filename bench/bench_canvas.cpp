// The canvas's composite on a 2048 x 2048 document of 10 layers (one at opacity 180, one in
// Multiply): recomposing and publishing the 9 x 9 area one pencil move changes, against the
// whole frame; the area's cost should follow its size, not the canvas's.

#include <benchmark/benchmark.h>

#include <memory>

#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "views/core/UPixelCanvasComposition.h"

using namespace qm;

namespace {

constexpr int32_t kCanvasSide = 2048;

const TSpriteDocument& CanvasDocument()
{
    static const std::unique_ptr<TSpriteDocument> doc = [] {
        auto d = std::make_unique<TSpriteDocument>(TDocumentKind::Static, kCanvasSide, kCanvasSide);
        for (uint32_t i = 1; i <= 32; ++i) d->Palette().Add((i % 8 == 0 ? 0x90000000u : 0xFF000000u) | i * 0x070301u, "");
        for (int layer = 1; layer < 10; ++layer) d->AddLayer("layer", -1);
        for (int layer = 0; layer < 10; ++layer) {
            TPixelBuffer& cel = d->Cel(layer, 0);
            for (int32_t y = 0; y < kCanvasSide; ++y)
                for (int32_t x = 0; x < kCanvasSide; ++x)
                    if (layer == 0 || ((x / 16 + y / 16 + layer) % 3) == 0)
                        cel.SetPixel(x, y, static_cast<uint8_t>(1 + (x / 16 + layer) % 32));
        }
        d->GetLayer(8).SetOpacity(180);
        d->GetLayer(9).SetBlendMode(TBlendMode::Multiply);
        return d;
    }();
    return *doc;
}

void ComposeAndPublish(benchmark::State& AState, const TRect& AArea)
{
    const TSpriteDocument& doc = CanvasDocument();
    TCanvasComposition composition;
    composition.Rebuild(&doc);
    const TCanvasComposeOptions options;
    for (auto _ : AState) {
        const TRect done = composition.ComposeArea(doc, AArea, options);
        composition.PublishArea(done);
        benchmark::DoNotOptimize(composition.ScreenData());
    }
    AState.SetItemsProcessed(AState.iterations() * int64_t(AArea.Width()) * AArea.Height());
}

void BM_CanvasPencilMoveArea(benchmark::State& AState) { ComposeAndPublish(AState, TRect::FromSize(1020, 1020, 9, 9)); }
void BM_CanvasWholeFrame(benchmark::State& AState) { ComposeAndPublish(AState, {0, 0, kCanvasSide, kCanvasSide}); }

} // namespace

BENCHMARK(BM_CanvasPencilMoveArea);
BENCHMARK(BM_CanvasWholeFrame)->Unit(benchmark::kMillisecond);
