// The sample pipeline: clean-up and region reading of typical and large samples,
// the seamless texture search cold and through its cache, and a whole generation.

#include <benchmark/benchmark.h>

#include <cmath>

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

// Art in bands with curved edges, drawn pixel by pixel and enlarged AScale times. As drawn
// (AScale 1) it holds no grid, so the pitch search runs through every pitch it tries.
TRgbaImage BandedArt(int32_t ASide, int32_t AScale)
{
    TRgbaImage picture(ASide, ASide);
    for (int32_t y = 0; y < ASide; ++y)
        for (int32_t x = 0; x < ASide; ++x) {
            const double ax = x / AScale, ay = y / AScale;
            const double v = std::sin(ax * 0.071) + std::cos(ay * 0.053) + std::sin((ax + 2 * ay) * 0.029);
            picture.Row(y)[x] = kPalette[static_cast<size_t>(std::floor((v + 3) * 1.3)) % kPalette.size()];
        }
    return picture;
}

// Arguments: the side and the enlargement.
void BM_DetectPixelPitch(benchmark::State& AState)
{
    const TRgbaImage picture = BandedArt(static_cast<int32_t>(AState.range(0)), static_cast<int32_t>(AState.range(1)));
    for (auto _ : AState) benchmark::DoNotOptimize(DetectPixelPitch(picture));
}
BENCHMARK(BM_DetectPixelPitch)->Args({1024, 1})->Args({2048, 1})->Args({2048, 2})->Unit(benchmark::kMillisecond);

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

#include "export/UTileMapRender.h"
#include "tilegen/USampleDialog.h"

namespace {

// The from-sample dialog's preview as its thread runs it: generation, the test map's picture
// and the checkered preview picture. Arg 0: default settings on a 128 x 128 sample enlarged 4
// times (the analysis kept from the first run, as between two edits); arg 1: the largest
// settings the dialog allows (tiles of 64, four variants, every edge effect at its maximum) with
// a second sample of the same size; arg 2: the same with both samples of the largest side.
void BM_SampleDialogPreview(benchmark::State& AState)
{
    const bool largest = AState.range(0) >= 1;
    const int32_t side = AState.range(0) == 2 ? kMaxSampleSide : 512;
    TSampleWorkbench bench(ScaledArt(side));
    if (largest) bench.SetSecond(ScaledArt(side));
    TSamplePreviewRequest request;
    request.Options = TSampleTilesetOptions::Default();
    if (largest) {
        request.Options.TileSize = kMaxSampleTileSize;
        request.Options.Variants = 4;
        TSampleEdgeParams& edge = request.Options.Edge;
        edge.Outline = 2;
        edge.Bevel = 2;
        edge.Shadow = 3;
        edge.Roughness = edge.Roundness = edge.Fringe = edge.Wear = 100;
        edge.Extent = 90;
    }
    const TSampleMapRenderer render = [](const TSpriteDocument& ADocument) { return RenderTileMap(ADocument); };
    if (bench.Preview(request, render, {}).Picture.Width == 0) AState.SkipWithError("no preview");
    uint32_t seed = 1;
    for (auto _ : AState) {
        request.Options.Seed = ++seed;  // an edit: the analysis stays, the textures are searched again
        benchmark::DoNotOptimize(bench.Preview(request, render, {}));
    }
}
BENCHMARK(BM_SampleDialogPreview)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The dialog's first preview: reading the sample, fitting the options to it and the preview,
// for a typical sample and for the largest side the dialog accepts.
void BM_SampleDialogFirstPreview(benchmark::State& AState)
{
    const TRgbaImage picture = ScaledArt(static_cast<int32_t>(AState.range(0)));
    const TSampleMapRenderer render = [](const TSpriteDocument& ADocument) { return RenderTileMap(ADocument); };
    for (auto _ : AState) {
        TSampleWorkbench bench(picture);
        TSamplePreviewRequest request;
        request.Suggest = true;
        benchmark::DoNotOptimize(bench.Preview(request, render, {}));
    }
}
BENCHMARK(BM_SampleDialogFirstPreview)->Arg(512)->Arg(kMaxSampleSide)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
