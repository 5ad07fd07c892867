// Timings of the painting tools driven as the canvas drives them, on a 2048 x 2048 layer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tools/UBucketTool.h"
#include "tools/UPencilTool.h"
#include "tools/UToolContext.h"

using namespace qm;

namespace {

constexpr int32_t kSide = 2048;
constexpr int32_t kStrokePoints = 200;

// A document with a small palette, its history and a context bound to both.
struct TBench {
    TBench()
    {
        for (uint32_t i = 1; i <= 8; ++i) Document.Palette().Add(0xFF000000u | (i * 0x1F1F1Fu), "");
        Context.SetDocument(&Document);
        Context.SetPrimaryIndex(3);
    }
    ~TBench() { Context.SetDocument(nullptr); }

    // A fresh history, so that every iteration commits into an empty one.
    void ResetHistory()
    {
        History = std::make_unique<THistory>(int64_t(1) << 32);
        Context.SetHistory(History.get());
    }

    TSpriteDocument Document{TDocumentKind::Animation, kSide, kSide};
    std::unique_ptr<THistory> History = std::make_unique<THistory>(int64_t(1) << 32);
    TToolContext Context{History.get()};
};

TToolPointer PointerAt(const TPoint& APoint) { return TToolPointer::Create(APoint.X, APoint.Y, TPointerButton::Primary, {}); }

// The pencil with a 9-pixel round brush.
void SetRoundBrush9(TPencilTool& APencil)
{
    APencil.GetOptions()[0]->SetValue(9);
    APencil.GetOptions()[1]->SetValue(1);
}

// A wavy stroke across the middle of the canvas, about 5 pixels between pointer events.
std::vector<TPoint> StrokePoints()
{
    std::vector<TPoint> points;
    for (int32_t i = 0; i < kStrokePoints; ++i) {
        const double t = static_cast<double>(i) / (kStrokePoints - 1);
        points.push_back({200 + static_cast<int32_t>(t * 900), 1000 + static_cast<int32_t>(std::sin(t * 12) * 60)});
    }
    return points;
}

// Time per pointer move of a pencil stroke with a 9-pixel round brush; the press and the
// commit are outside the timing. The counters give the committed patch: its rectangle and
// the history's size of the step (both copies of the rectangle).
void BM_PencilStrokeMove(benchmark::State& AState)
{
    TBench bench;
    TPencilTool pencil(bench.Context);
    SetRoundBrush9(pencil);
    const auto points = StrokePoints();
    TRect changed;
    bench.Context.Subscribe(&changed, [&changed](TToolContext&, const TToolContextEvent& AEvent) {
        if (AEvent.Kind == TToolContextEventKind::EditEnded) changed = AEvent.Area;
    });
    int64_t patchBytes = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        bench.ResetHistory();
        pencil.PointerDown(PointerAt(points[0]));
        AState.ResumeTiming();
        for (int32_t i = 1; i < kStrokePoints; ++i)
            pencil.PointerMove(PointerAt(points[i]));
        AState.PauseTiming();
        pencil.PointerUp(PointerAt(points.back()));
        patchBytes = bench.History->MemoryUsed();
        bench.History->Undo();
        AState.ResumeTiming();
    }
    bench.Context.Unsubscribe(&changed);
    AState.counters["moves"] = kStrokePoints - 1;
    AState.counters["time_per_move"] = benchmark::Counter(
        kStrokePoints - 1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    AState.counters["patch_w"] = changed.Width();
    AState.counters["patch_h"] = changed.Height();
    AState.counters["patch_bytes"] = static_cast<double>(patchBytes);
    AState.counters["cel_bytes"] = static_cast<double>(kSide) * kSide;
}
BENCHMARK(BM_PencilStrokeMove)->Unit(benchmark::kMillisecond);

// The commit of the same stroke: the exact changed rectangle, the patch and the history.
void BM_PencilStrokeCommit(benchmark::State& AState)
{
    TBench bench;
    TPencilTool pencil(bench.Context);
    SetRoundBrush9(pencil);
    const auto points = StrokePoints();
    for (auto _ : AState) {
        AState.PauseTiming();
        bench.ResetHistory();
        pencil.PointerDown(PointerAt(points[0]));
        for (int32_t i = 1; i < kStrokePoints; ++i)
            pencil.PointerMove(PointerAt(points[i]));
        AState.ResumeTiming();
        pencil.PointerUp(PointerAt(points.back()));
        AState.PauseTiming();
        bench.History->Undo();
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_PencilStrokeCommit)->Unit(benchmark::kMillisecond);

// One bucket click filling the whole blank 2048 x 2048 layer: edit, fill, commit. Argument:
// 1 contiguous, 0 every matching pixel.
void BM_BucketFillCanvas(benchmark::State& AState)
{
    TBench bench;
    TBucketTool bucket(bench.Context);
    bucket.GetOptions()[0]->SetValue(static_cast<int32_t>(AState.range(0)));
    for (auto _ : AState) {
        bucket.PointerDown(PointerAt({kSide / 2, kSide / 2}));
        AState.PauseTiming();
        bench.History->Undo();
        AState.ResumeTiming();
    }
    AState.SetItemsProcessed(AState.iterations() * kSide * kSide);
}
BENCHMARK(BM_BucketFillCanvas)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// ---- Edits that cost their own size: the same small edit on canvases of 256, 1024, 4096 ----

// A document of ASide x ASide with an 18 x 18 outline of index 1 whose inside (16 x 16) is blank.
struct TSizedBench {
    explicit TSizedBench(int32_t ASide) : Document(TDocumentKind::Animation, ASide, ASide)
    {
        for (uint32_t i = 1; i <= 8; ++i) Document.Palette().Add(0xFF000000u | (i * 0x1F1F1Fu), "");
        TPixelBuffer& cel = Document.Cel(0, 0);
        cel.FillRect(TRect::FromSize(100, 100, 18, 18), 1);
        cel.FillRect(TRect::FromSize(101, 101, 16, 16), 0);
        Context.SetDocument(&Document);
        Context.SetPrimaryIndex(3);
    }
    ~TSizedBench() { Context.SetDocument(nullptr); }

    TSpriteDocument Document;
    THistory History{int64_t(1) << 32};
    TToolContext Context{&History};
};

// One click of the pencil (9-pixel round brush): press, dab, release and commit. The undo
// between clicks is outside the timing.
void BM_PencilDab(benchmark::State& AState)
{
    TSizedBench bench(int32_t(AState.range(0)));
    TPencilTool pencil(bench.Context);
    SetRoundBrush9(pencil);
    for (auto _ : AState) {
        pencil.PointerDown(PointerAt({50, 50}));
        pencil.PointerUp(PointerAt({50, 50}));
        AState.PauseTiming();
        bench.History.Undo();
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_PencilDab)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// One bucket click filling the 16 x 16 inside of the outline.
void BM_BucketFill16(benchmark::State& AState)
{
    TSizedBench bench(int32_t(AState.range(0)));
    TBucketTool bucket(bench.Context);
    for (auto _ : AState) {
        bucket.PointerDown(PointerAt({108, 108}));
        AState.PauseTiming();
        bench.History.Undo();
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_BucketFill16)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

} // namespace
