// Whole-document operations: resizing an animation with every method that doubles it,
// generating rotations of a frame, and drawing an outline on a large canvas. Each reports the
// bytes its undo step keeps.

#include <benchmark/benchmark.h>

#include <memory>

#include "model/UHistory.h"
#include "model/UStructureCommand.h"
#include "model/USpriteDocument.h"
#include "operations/UOutline.h"
#include "operations/UResize.h"
#include "operations/URotations.h"

using namespace qm;

namespace {

// 2^40 bytes (1,099,511,627,776) is the budget every THistory here is built with. It is far above
// the 33,554,432 index bytes of a 64-frame, 8-layer, 256 x 256 animation.
constexpr int64_t kBudget = int64_t(1) << 40;

// Pixel art with shapes and outlines: blocks of colour with darker rims, varied per cel.
void PaintCel(TPixelBuffer& ACel, int32_t ASeed)
{
    const int32_t w = ACel.Width(), h = ACel.Height();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = ACel.RowData(y);
        for (int32_t x = 0; x < w; ++x) {
            // Each cel repeats a 32 x 24 tile, shifted by the seed. For example, seed 1 maps x 0
            // to cx 7 and y 0 to cy 3, and cy 3 lies outside the block.
            const int32_t cx = (x + ASeed * 7) % 32, cy = (y + ASeed * 3) % 24;
            // The block covers cx 5..26 and cy 4..19, so it is 22 x 16 pixels inside every 32 x 24
            // tile.
            const bool inside = cx > 4 && cx < 27 && cy > 3 && cy < 20;
            const bool rim = inside && (cx == 5 || cx == 26 || cy == 4 || cy == 19);
            // Gaps get 0, rims get 1 and interiors get 2..7, so every value stays within the eight
            // palette colours that Animation adds.
            row[x] = !inside ? 0 : rim ? 1 : static_cast<uint8_t>(2 + (x / 32 + y / 24 + ASeed) % 6);
        }
    }
}

// The seed f * ALayers + l differs for each cel. For 64 frames of 8 layers it runs from 0 to 511.
std::unique_ptr<TSpriteDocument> Animation(int32_t AFrames, int32_t ALayers, int32_t ASide)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, ASide, ASide);
    for (uint32_t c = 0; c < 8; ++c) document->Palette().Add(0xFF000000u | (c * 0x1F2B3Du), "c");
    // Both loops start at 1 because the new document already has its first layer and frame. Cel(l,
    // f) below needs all ALayers x AFrames cels to exist.
    for (int32_t l = 1; l < ALayers; ++l) document->AddLayer("L", -1);
    for (int32_t f = 1; f < AFrames; ++f) document->AddFrame(-1, 100);
    for (int32_t f = 0; f < AFrames; ++f)
        for (int32_t l = 0; l < ALayers; ++l) PaintCel(document->Cel(l, f), f * ALayers + l);
    return document;
}

void BM_ResizeAnimationTwice(benchmark::State& AState)
{
    const auto method = static_cast<TScaleMethod>(AState.range(0));
    int64_t undoBytes = 0;
    for (auto _ : AState) {
        // Building the document and history is paused, so only RunResizeDocument is timed.
        // undo_bytes keeps the last iteration's reading.
        AState.PauseTiming();
        auto document = Animation(64, 8, 256);
        THistory history(kBudget);
        TResizeOptions options = TResizeOptions::Default(*document);
        options.Method = method;
        AState.ResumeTiming();
        RunResizeDocument(*document, history, options);
        AState.PauseTiming();
        undoBytes = history.MemoryUsed();
        // Freeing the resized animation also falls inside the pause.
        document.reset();
        AState.ResumeTiming();
    }
    AState.SetLabel(ScaleMethodName(method));
    AState.counters["undo_bytes"] = double(undoBytes);
}
BENCHMARK(BM_ResizeAnimationTwice)
    ->Arg(int(TScaleMethod::Auto))
    ->Arg(int(TScaleMethod::Nearest))
    ->Arg(int(TScaleMethod::Mmpx))
    ->Arg(int(TScaleMethod::Scale2x))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The resize alone, without the snapshots of its undo step.
void BM_ResizeAnimationTwiceNoUndo(benchmark::State& AState)
{
    const auto method = static_cast<TScaleMethod>(AState.range(0));
    for (auto _ : AState) {
        AState.PauseTiming();
        auto document = Animation(64, 8, 256);
        TResizeOptions options = TResizeOptions::Default(*document);
        options.Method = method;
        AState.ResumeTiming();
        // This is the same resize as BM_ResizeAnimationTwice, called without a history. The
        // difference in time between the two is the cost of the undo snapshots.
        ResizeDocument(*document, options);
        AState.PauseTiming();
        document.reset();
        AState.ResumeTiming();
    }
    AState.SetLabel(ScaleMethodName(method));
}
BENCHMARK(BM_ResizeAnimationTwiceNoUndo)
    ->Arg(int(TScaleMethod::Nearest))
    ->Arg(int(TScaleMethod::Mmpx))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_GenerateRotations16(benchmark::State& AState)
{
    const auto method = static_cast<TRotateMethod>(AState.range(0));
    int64_t undoBytes = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        auto document = Animation(1, 1, 128);
        THistory history(kBudget);
        TRotationOptions options = TRotationOptions::Default();
        // Sixteen rotations of the one 128 x 128 cel are generated.
        options.Count = 16;
        options.Method = method;
        AState.ResumeTiming();
        RunGenerateRotations(*document, history, options);
        AState.PauseTiming();
        undoBytes = history.MemoryUsed();
        document.reset();
        AState.ResumeTiming();
    }
    // Only these two methods are registered below, so the label needs no other names.
    AState.SetLabel(method == TRotateMethod::RotSprite ? "RotSprite" : "Nearest");
    AState.counters["undo_bytes"] = double(undoBytes);
}
BENCHMARK(BM_GenerateRotations16)
    ->Arg(int(TRotateMethod::RotSprite))
    ->Arg(int(TRotateMethod::Nearest))
    ->Unit(benchmark::kMillisecond);

void BM_ApplyOutline2048(benchmark::State& AState)
{
    int64_t undoBytes = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        auto document = Animation(1, 1, 2048);
        THistory history(kBudget);
        TOutlineOptions options = TOutlineOptions::Default();
        // Argument 0 gives 4 neighbours and argument 1 gives 8, matching the label at the end.
        options.Diagonals = AState.range(0) != 0;
        TSpriteDocument& doc = *document;
        AState.ResumeTiming();
        // The command's lambda takes options by value and the document by reference.
        history.Execute(std::make_unique<TStructureCommand>(
            doc, "Contorno", [&doc, options]() { ApplyOutline(doc, 0, {0}, options, nullptr); }));
        AState.PauseTiming();
        undoBytes = history.MemoryUsed();
        document.reset();
        AState.ResumeTiming();
    }
    AState.SetLabel(AState.range(0) != 0 ? "8 neighbours" : "4 neighbours");
    AState.counters["undo_bytes"] = double(undoBytes);
}
BENCHMARK(BM_ApplyOutline2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OutlineMask2048(benchmark::State& AState)
{
    // OutlineMask only reads the cel, so one document serves every iteration. Only the mask is
    // made anew each time.
    auto document = Animation(1, 1, 2048);
    for (auto _ : AState) {
        auto mask = OutlineMask(document->Cel(0, 0), TOutlinePlacement::Outside, true);
        benchmark::DoNotOptimize(mask->Data());
    }
    // Each iteration counts 2048 x 2048 = 4,194,304 bytes, one index byte per pixel of the cel.
    AState.SetBytesProcessed(AState.iterations() * int64_t(2048) * 2048);
}
BENCHMARK(BM_OutlineMask2048)->Unit(benchmark::kMillisecond);

} // namespace
