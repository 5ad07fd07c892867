// The sample pipeline: clean-up and region reading of typical and large samples,
// the seamless texture search cold and through its cache, and a whole generation.

#include <benchmark/benchmark.h>

#include "model/USpriteDocument.h"
#include "tilegen/USampleClean.h"
#include "tilegen/USampleRegions.h"
#include "tilegen/USampleTileset.h"
#include "tilegen/USeamlessTexture.h"

namespace {

using namespace qm;

const std::vector<TAlphaColor> kPalette{0xFF2E5E2A, 0xFF4F8F3A, 0xFF8FBF5A, 0xFF6A4A2A, 0xFFB08850, 0xFF3A6AAA,
                                        0xFF202020, 0xFFE0D0C0};

// Pixel art of blobs enlarged 4 times: what a user typically picks as a sample.
TRgbaImage ScaledArt(int32_t ASide)
{
    const int32_t art = ASide / 4;
    TRgbaImage picture(ASide, ASide);
    for (int32_t y = 0; y < ASide; ++y)
        for (int32_t x = 0; x < ASide; ++x) {
            const int32_t ax = x / 4, ay = y / 4;
            const bool island = (ax - art / 2) * (ax - art / 2) + (ay - art / 2) * (ay - art / 2) < art * art / 9;
            const uint32_t h = SpatialHash(island ? 3 : 5, static_cast<uint32_t>(ax / 2), static_cast<uint32_t>(ay / 2));
            picture.Row(y)[x] = kPalette[(island ? 3 : 0) + h % 3];
        }
    return picture;
}

std::unique_ptr<TPixelBuffer> Indices(int32_t ASide)
{
    const TRgbaImage art = ScaledArt(ASide);
    auto buffer = TPixelBuffer::Create(ASide, ASide);
    for (int32_t i = 0; i < ASide * ASide; ++i)
        for (size_t k = 0; k < kPalette.size(); ++k)
            if (art.Pixels[static_cast<size_t>(i)] == kPalette[k]) buffer->Data()[i] = static_cast<uint8_t>(k + 1);
    return buffer;
}

void BM_CleanSample(benchmark::State& AState)
{
    const TRgbaImage picture = ScaledArt(static_cast<int32_t>(AState.range(0)));
    for (auto _ : AState) benchmark::DoNotOptimize(CleanSample(picture, TSampleCleanOptions::Default()));
}
BENCHMARK(BM_CleanSample)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ReadSample(benchmark::State& AState)
{
    const auto indices = Indices(static_cast<int32_t>(AState.range(0)));
    for (auto _ : AState) benchmark::DoNotOptimize(ReadSample(*indices, static_cast<int32_t>(kPalette.size())));
}
BENCHMARK(BM_ReadSample)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_FindSeamlessTilesCold(benchmark::State& AState)
{
    const auto indices = Indices(64);
    for (auto _ : AState) benchmark::DoNotOptimize(FindSeamlessTiles(*indices, nullptr, kPalette, 16, 3, 1, nullptr));
}
BENCHMARK(BM_FindSeamlessTilesCold)->Unit(benchmark::kMillisecond);

void BM_FindSeamlessTilesCached(benchmark::State& AState)
{
    const auto indices = Indices(64);
    TSeamlessCache cache;
    FindSeamlessTiles(*indices, nullptr, kPalette, 16, 3, 1, &cache);
    for (auto _ : AState) benchmark::DoNotOptimize(FindSeamlessTiles(*indices, nullptr, kPalette, 16, 3, 1, &cache));
}
BENCHMARK(BM_FindSeamlessTilesCached)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// End to end: reading a 128 x 128 sample enlarged 4 times and generating its Blob 47 tileset
// (what the dialog's preview and its OK button run).
void BM_GenerateSampleTileset(benchmark::State& AState)
{
    const auto analysis = TSampleAnalysis::Create(ScaledArt(128), TSampleCleanOptions{});
    TSampleTilesetOptions options = SuggestSampleOptions(*analysis, TSampleTilesetOptions::Default());
    std::string error;
    for (auto _ : AState) {
        auto document = GenerateSampleTileset(*analysis, nullptr, options, error);
        if (!document) AState.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_GenerateSampleTileset)->Unit(benchmark::kMillisecond);

} // namespace
