// Median-cut quantisation of true-colour pictures at 512, 1024 and 2048 on a side: noise (as
// many distinct colours as pixels, nearly) and pixel art (a few hundred colours). The counter
// peak_x is the most heap the quantiser held at once, over the picture's bytes; the growth
// from one side to the next should stay near 4x (linear in the pixels).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "CountingAllocator.h"
#include "algorithms/UColorQuantize.h"

using namespace qm;

namespace {

TRgbaImage Picture(int32_t ASide, bool ANoise)
{
    TRgbaImage image(ASide, ASide);
    uint32_t state = 11;
    for (int32_t y = 0; y < ASide; ++y)
        for (int32_t x = 0; x < ASide; ++x) {
            state = state * 1664525u + 1013904223u;
            const uint32_t art = 0xFF000000u | (uint32_t((x / 8 + y / 8 * 3) % 300) * 0x010305u);
            image.Pixels[size_t(y) * size_t(ASide) + size_t(x)] = ANoise ? (0xFF000000u | (state >> 8)) : art;
        }
    return image;
}

void BM_Quantize(benchmark::State& AState)
{
    const TRgbaImage picture = Picture(int32_t(AState.range(0)), AState.range(1) != 0);
    for (auto _ : AState)
        benchmark::DoNotOptimize(QuantizeImageColors(picture, 255, 128));
    const int64_t peak = bench::PeakHeapOf([&] { benchmark::DoNotOptimize(QuantizeImageColors(picture, 255, 128)); });
    AState.counters["peak_x"] = double(peak) / (4.0 * double(picture.Width) * double(picture.Height));
}

} // namespace

BENCHMARK(BM_Quantize)
    ->ArgsProduct({{512, 1024, 2048}, {1, 0}})
    ->ArgNames({"side", "noise"})
    ->Unit(benchmark::kMillisecond);
