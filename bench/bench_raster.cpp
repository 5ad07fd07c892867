// Timings of the raster primitives and the pixel-art resamplers on 512 x 512 sprites.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

#include "algorithms/URaster.h"
#include "model/UPixelBuffer.h"

using namespace qm;

namespace {

constexpr int32_t kSide = 512;

// Thin diagonal walls every 16 pixels leave a maze-like region that the fill must wind through.
std::unique_ptr<TPixelBuffer> MakeFillSprite()
{
    auto buffer = TPixelBuffer::Create(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        uint8_t* row = buffer->RowData(y);
        for (int32_t x = 0; x < kSide; ++x)
            if ((x + y) % 16 == 0 && (y / 16) % 2 == 0) row[x] = 3;
    }
    return buffer;
}

void BM_FloodFillSpans(benchmark::State& AState)
{
    const auto buffer = MakeFillSprite();
    std::array<bool, 256> match{};
    match[0] = true;
    int64_t pixels = 0;
    for (auto _ : AState) {
        pixels = 0;
        FloodFillSpans(*buffer, 1, 0, true, match, [&](int32_t, int32_t AX0, int32_t AX1) { pixels += AX1 - AX0 + 1; });
        benchmark::DoNotOptimize(pixels);
    }
    AState.counters["filled"] = static_cast<double>(pixels);
    AState.SetItemsProcessed(AState.iterations() * pixels);
}
BENCHMARK(BM_FloodFillSpans)->Unit(benchmark::kMillisecond);

void BM_FloodFillPixels(benchmark::State& AState)
{
    const auto buffer = MakeFillSprite();
    auto target = TPixelBuffer::Create(kSide, kSide);
    for (auto _ : AState) {
        FloodFill(*buffer, 1, 0, true, [](uint8_t AIndex) { return AIndex == 0; },
                  [&](int32_t X, int32_t Y) { target->RowData(Y)[X] = 5; });
        benchmark::ClobberMemory();
    }
    AState.SetItemsProcessed(AState.iterations() * kSide * kSide);
}
BENCHMARK(BM_FloodFillPixels)->Unit(benchmark::kMillisecond);

} // namespace
