// Timings of the raster primitives and the pixel-art resamplers on 512 x 512 sprites.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

#include "algorithms/UPixelScale.h"
#include "algorithms/URaster.h"
#include "algorithms/URotSprite.h"
#include "model/UPixelBuffer.h"

using namespace qm;

namespace {

// Side of every sprite here, so each holds 262,144 pixels.
constexpr int32_t kSide = 512;

// Thin diagonal walls every 16 pixels leave a maze-like region that the fill must wind through.
std::unique_ptr<TPixelBuffer> MakeFillSprite()
{
    // Walls of index 3 sit on diagonals where (x + y) % 16 == 0, only in even 16-row bands (y
    // 0..15, 32..47, ...); odd bands have no walls, so the open region links up through them.
    auto buffer = TPixelBuffer::Create(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        uint8_t* row = buffer->RowData(y);
        for (int32_t x = 0; x < kSide; ++x)
            if ((x + y) % 16 == 0 && (y / 16) % 2 == 0) row[x] = 3;
    }
    return buffer;
}

// Counts filled pixels from the span callback, whose ends are inclusive, so a span from 3 to 7
// adds 5.
void BM_FloodFillSpans(benchmark::State& AState)
{
    const auto buffer = MakeFillSprite();
    // Match table indexed by pixel value; only 0, the background, is fillable, so walls of 3 stop
    // the fill.
    std::array<bool, 256> match{};
    match[0] = true;
    int64_t pixels = 0;
    for (auto _ : AState) {
        pixels = 0;
        // Starts at (1, 0), a background pixel, since (1 + 0) % 16 is not 0.
        FloodFillSpans(*buffer, 1, 0, true, match, [&](int32_t, int32_t AX0, int32_t AX1) { pixels += AX1 - AX0 + 1; });
        benchmark::DoNotOptimize(pixels);
    }
    AState.counters["filled"] = static_cast<double>(pixels);
    // Items processed are pixels filled, so throughput is pixels per second.
    AState.SetItemsProcessed(AState.iterations() * pixels);
}
BENCHMARK(BM_FloodFillSpans)->Unit(benchmark::kMillisecond);

void BM_FloodFillPixels(benchmark::State& AState)
{
    const auto buffer = MakeFillSprite();
    auto target = TPixelBuffer::Create(kSide, kSide);
    for (auto _ : AState) {
        // Same start and rule as the span version, but with a per-pixel predicate and per-pixel
        // callback, writing 5 into a separate buffer so the source stays unchanged between
        // iterations.
        FloodFill(*buffer, 1, 0, true, [](uint8_t AIndex) { return AIndex == 0; },
                  [&](int32_t X, int32_t Y) { target->RowData(Y)[X] = 5; });
        // Keeps the writes to target from being dropped as unused.
        benchmark::ClobberMemory();
    }
    AState.SetItemsProcessed(AState.iterations() * kSide * kSide);
}
BENCHMARK(BM_FloodFillPixels)->Unit(benchmark::kMillisecond);

// A bucket click into a 16 x 16 box drawn on canvases of growing size: a small fill should cost
// the same on every canvas.
void BM_SmallBoxFill(benchmark::State& AState)
{
    const int32_t side = static_cast<int32_t>(AState.range(0));
    auto buffer = TPixelBuffer::Create(side, side);
    // The box sits at the canvas centre; e.g. side 256 gives c = 128, walls on rows and columns
    // 127 and 144, enclosing 128..143.
    const int32_t c = side / 2;
    // Indices -1 to 16 draw the four walls including the corners, so the 16 x 16 interior is fully
    // closed.
    for (int32_t i = -1; i <= 16; ++i) {
        buffer->RowData(c - 1)[c + i] = 3;
        buffer->RowData(c + 16)[c + i] = 3;
        buffer->RowData(c + i)[c - 1] = 3;
        buffer->RowData(c + i)[c + 16] = 3;
    }
    std::array<bool, 256> match{};
    match[0] = true;
    int64_t pixels = 0;
    for (auto _ : AState) {
        pixels = 0;
        // Starts inside the box, so the expected count is 256 at every canvas size.
        FloodFillSpans(*buffer, c + 3, c + 3, true, match, [&](int32_t, int32_t AX0, int32_t AX1) { pixels += AX1 - AX0 + 1; });
        benchmark::DoNotOptimize(pixels);
    }
    AState.counters["filled"] = static_cast<double>(pixels);
}
BENCHMARK(BM_SmallBoxFill)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Shapes with dark outlines and diagonals, like a sheet of sprites: the magnifiers find edges.
std::unique_ptr<TPixelBuffer> MakeArtSprite()
{
    auto buffer = TPixelBuffer::Create(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        uint8_t* row = buffer->RowData(y);
        for (int32_t x = 0; x < kSide; ++x) {
            // Each 32 x 32 cell holds a disc: radius under 12 gets a colour from 2 to 6, a ring
            // out to radius 14 gets outline 1, the rest stays 0.
            const int32_t cx = x % 32 - 16, cy = y % 32 - 16;
            const int32_t r2 = cx * cx + cy * cy;
            row[x] = r2 < 144 ? static_cast<uint8_t>(2 + (x / 32 + y / 32) % 5) : r2 < 196 ? 1 : 0;
            // Diagonal lines of index 1 cross the discs, giving the resamplers slanted edges.
            if ((x + 2 * y) % 29 == 0) row[x] = 1;
        }
    }
    return buffer;
}

TLightnessTable BenchLightness()
{
    TLightnessTable table;
    // Entry 0 is set apart from the ramp that the other entries follow.
    table[0] = 2;
    for (size_t i = 1; i < table.size(); ++i) table[i] = static_cast<double>(i) / 256;
    return table;
}

void BM_ScalePixelArt(benchmark::State& AState)
{
    const auto source = MakeArtSprite();
    const TLightnessTable lightness = BenchLightness();
    const auto side = static_cast<int32_t>(AState.range(0));
    for (auto _ : AState) {
        auto result = ScalePixelArt(*source, side, side, TScaleMethod::Auto, lightness, false);
        benchmark::DoNotOptimize(result->Data());
    }
    // Items are output pixels, so larger targets are compared per pixel written.
    AState.SetItemsProcessed(AState.iterations() * int64_t{side} * side);
}
// x2 MMPX, x3 Scale3x, x4 MMPX twice, 1/2 blocks, 3/2 Scale3x then a x2 block reduction.
BENCHMARK(BM_ScalePixelArt)->Arg(1024)->Arg(1536)->Arg(2048)->Arg(256)->Arg(768)->Unit(benchmark::kMillisecond);

void BM_RotateBuffer(benchmark::State& AState)
{
    const auto source = MakeArtSprite();
    // Argument 1 picks RotSprite when non-zero, nearest neighbour otherwise; argument 0 is the
    // angle in degrees.
    const auto method = AState.range(1) != 0 ? TRotateMethod::RotSprite : TRotateMethod::Nearest;
    const auto angle = static_cast<double>(AState.range(0));
    for (auto _ : AState) {
        auto result = RotateBuffer(*source, angle, method);
        benchmark::DoNotOptimize(result->Data());
    }
    AState.SetItemsProcessed(AState.iterations() * kSide * kSide);
}
BENCHMARK(BM_RotateBuffer)->ArgNames({"angle", "rotsprite"})->Args({30, 1})->Args({45, 1})->Args({30, 0})
    ->Unit(benchmark::kMillisecond);

// A source whose up-scale (8192 x 8192) exceeds a pixel buffer: rebuilt band by band.
void BM_RotSpriteLargeSource(benchmark::State& AState)
{
    auto source = TPixelBuffer::Create(2 * kSide, 2 * kSide);
    const auto tile = MakeArtSprite();
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) source->Paste(*tile, x * kSide, y * kSide, false);
    for (auto _ : AState) {
        auto result = RotateBuffer(*source, 30, TRotateMethod::RotSprite);
        benchmark::DoNotOptimize(result->Data());
    }
    AState.SetItemsProcessed(AState.iterations() * 4 * kSide * kSide);
}
BENCHMARK(BM_RotSpriteLargeSource)->Unit(benchmark::kMillisecond);

// Many frames of one cel share the up-scale; this is the cost per frame once it is made.
void BM_RotSpriteSharedUpscale(benchmark::State& AState)
{
    const auto source = MakeArtSprite();
    // Built once outside the loop and passed in, so only the per-frame rotation is timed.
    const auto upscale = Upscale8x(*source);
    for (auto _ : AState) {
        auto result = RotSpriteRotate(*source, 30, kSide, kSide, 724, 724, 724, 724, TRotateMethod::RotSprite,
                                      upscale.get());
        benchmark::DoNotOptimize(result->Data());
    }
}
BENCHMARK(BM_RotSpriteSharedUpscale)->Unit(benchmark::kMillisecond);

void BM_Upscale8x(benchmark::State& AState)
{
    const auto source = MakeArtSprite();
    // Times the 8x up-scale alone, the step the shared-upscale benchmark leaves out.
    for (auto _ : AState) benchmark::DoNotOptimize(Upscale8x(*source)->Whole());
}
BENCHMARK(BM_Upscale8x)->Unit(benchmark::kMillisecond);

} // namespace
