// The magic wand over a 2048 x 2048 cel: one press fills, merges and commits the selection.

#include <benchmark/benchmark.h>

#include <memory>

#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UMagicWandTool.h"
#include "tools/UToolContext.h"

namespace {

using namespace qm;

constexpr int32_t kSide = 2048;

// A cel of index 1 crossed by index 2 walls with gaps, so the contiguous region around a
// press winds through most of the canvas, and sprinkled with index 3, which lies within 10 %
// of index 1's colour.
struct TWandScene {
    TWandScene() : Document(TDocumentKind::Static, kSide, kSide), History(int64_t(1) << 30), Context(&History)
    {
        Document.Palette().Add(0xFF204060, "");
        Document.Palette().Add(0xFFE0E0E0, "");
        Document.Palette().Add(0xFF244464, "");
        TPixelBuffer& cel = Document.Cel(0, 0);
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* row = cel.RowData(y);
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t index = 1;
                if (x % 64 == 32 && y % 256 > 8) index = 2;
                if ((x * 7 + y * 13) % 29 == 0) index = 3;
                row[x] = index;
            }
        }
        Context.SetDocument(&Document);
    }
    ~TWandScene() { Context.SetDocument(nullptr); }

    TSpriteDocument Document;
    THistory History;
    TToolContext Context;
};

// Args: contiguous (0/1), tolerance in percent.
void BM_MagicWand2048(benchmark::State& AState)
{
    TWandScene scene;
    TMagicWandTool wand(scene.Context);
    wand.GetOptions()[1]->SetAsBoolean(AState.range(0) != 0);
    wand.GetOptions()[2]->SetValue(static_cast<int32_t>(AState.range(1)));
    const std::unique_ptr<TSelection> empty = TSelection::Create(kSide, kSide);
    for (auto _ : AState) {
        AState.PauseTiming();
        scene.Document.SetSelection(*empty);
        scene.History.Clear();
        AState.ResumeTiming();
        wand.PointerDown(TToolPointer::Create(1, 1, TPointerButton::Primary, {}));
    }
    benchmark::DoNotOptimize(scene.Document.Selection().Count());
    AState.counters["Mpx/s"] =
        benchmark::Counter(double(kSide) * kSide * double(AState.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MagicWand2048)
    ->ArgNames({"contiguous", "tolerance"})
    ->Args({1, 0})
    ->Args({1, 10})
    ->Args({0, 0})
    ->Args({0, 10})
    ->Unit(benchmark::kMillisecond);

} // namespace
