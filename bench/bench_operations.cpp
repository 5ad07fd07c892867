// Document operations: merging 16 layers of 2048 x 2048, with the memory its undo step keeps.

#include <benchmark/benchmark.h>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "operations/ULayerOps.h"

using namespace qm;

namespace {

constexpr int32_t kSide = 2048;
constexpr int32_t kLayers = 16;

// Every layer holds a band of its own colour, half transparent, so merging has to skip and
// copy pixels alike.
std::unique_ptr<TSpriteDocument> LayeredDocument()
{
    // The document starts with one layer, and the loop adds 15 more to reach the 16 layers.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, kSide, kSide);
    for (int32_t l = 1; l < kLayers; ++l) document->AddLayer("L", -1);
    for (int32_t l = 0; l < kLayers; ++l) {
        TPixelBuffer& cel = document->Cel(l, 0);
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* row = cel.RowData(y);
            for (int32_t x = 0; x < kSide; ++x)
                if (((x + y + l * 37) / 64) % 2 == 0) row[x] = static_cast<uint8_t>(1 + l);
        }
    }
    return document;
}

template <typename TMerge>
void RunMerge(benchmark::State& AState, TMerge AMerge)
{
    int64_t undoBytes = 0;
    for (auto _ : AState) {
        // A merge changes the document, so each iteration builds a fresh one outside the timing.
        AState.PauseTiming();
        auto document = LayeredDocument();
        // The history limit of 2^40 bytes lies far above the 64 MiB of pixels the 16 layers hold.
        THistory history(int64_t{1} << 40);
        TLayerOps ops(*document, history);
        AState.ResumeTiming();
        AMerge(ops);
        AState.PauseTiming();
        // This is read before the document is freed; the freeing itself stays outside the timing.
        undoBytes = history.MemoryUsed();
        document.reset();
        AState.ResumeTiming();
    }
    // Each iteration counts 16 x 2048 x 2048 bytes, which is 64 MiB.
    AState.SetBytesProcessed(AState.iterations() * int64_t{kLayers} * kSide * kSide);
    AState.counters["undo_bytes"] = static_cast<double>(undoBytes);
}

void BM_MergeVisible16(benchmark::State& AState)
{
    // MergeVisible's result goes to DoNotOptimize, while Flatten's result is not used.
    RunMerge(AState, [](TLayerOps& AOps) { benchmark::DoNotOptimize(AOps.MergeVisible()); });
}
BENCHMARK(BM_MergeVisible16)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Flatten16(benchmark::State& AState)
{
    RunMerge(AState, [](TLayerOps& AOps) { AOps.Flatten(); });
}
BENCHMARK(BM_Flatten16)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
