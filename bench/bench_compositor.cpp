// The compositor on a 2048 x 2048 document with 10 visible layers: the whole frame, and the
// 64 x 64 area a stroke changes, each beside a plain copy of the same bytes (every layer's
// cel bytes of the area plus the area's RGBA bytes) in the same run. Two documents: "mixed"
// has translucent colours, a translucent layer and a Multiply layer (blends); "opaque" has
// only opaque colours on plain layers (stores).

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "algorithms/UCompositor.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"

using namespace qm;

namespace {

constexpr int32_t kSide = 2048;
constexpr int32_t kLayers = 10;
const TRect kStrokeArea = TRect::FromSize(1000, 1000, 64, 64);

// Sprite-like blocks with gaps on every layer above the bottom one. Mixed: one palette colour
// in sixteen is translucent, the ninth layer has opacity 180 and the tenth is in Multiply mode.
std::unique_ptr<TSpriteDocument> MakeDocument(bool AMixed, int32_t ASide = kSide)
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, ASide, ASide);
    for (int i = 1; i <= 64; ++i)
        doc->Palette().Add((AMixed && i % 16 == 0 ? 0x80000000u : 0xFF000000u) | (uint32_t(i) * 0x030507u), "");
    for (int i = 1; i < kLayers; ++i)
        doc->AddLayer("layer", -1);
    for (int l = 0; l < kLayers; ++l) {
        TPixelBuffer& cel = doc->Cel(l, 0);
        for (int32_t y = 0; y < ASide; ++y) {
            uint8_t* row = cel.RowData(y);
            for (int32_t x = 0; x < ASide; ++x) {
                const int32_t bx = (x + l * 37) / 24, by = (y + l * 53) / 24;
                const bool covered = l == 0 || (bx * 7 + by * 3 + l) % 4 == 0;
                row[x] = covered ? uint8_t(1 + (bx + by + l) % 64) : 0;
            }
        }
    }
    if (AMixed) {
        doc->GetLayer(kLayers - 2).SetOpacity(180);
        doc->GetLayer(kLayers - 1).SetBlendMode(TBlendMode::Multiply);
    }
    return doc;
}

const TSpriteDocument& Document(bool AMixed = true)
{
    static const std::unique_ptr<TSpriteDocument> mixed = MakeDocument(true);
    static const std::unique_ptr<TSpriteDocument> opaque = MakeDocument(false);
    return AMixed ? *mixed : *opaque;
}

void Composite(benchmark::State& AState, const TRect& AArea, bool AMixed = true)
{
    const TSpriteDocument& doc = Document(AMixed);
    TRgbaImage target(kSide, kSide);
    for (auto _ : AState) {
        CompositeFrameArea(doc, 0, AArea, target, -1, nullptr, false);
        benchmark::DoNotOptimize(target.Pixels.data());
    }
    AState.counters["Mpixel/s"] = benchmark::Counter(double(AArea.Width()) * AArea.Height() * AState.iterations(),
                                                     benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

void PlainCopy(benchmark::State& AState, const TRect& AArea)
{
    const TSpriteDocument& doc = Document();
    std::vector<uint8_t> indices(size_t(kSide) * kSide);
    TRgbaImage source(kSide, kSide), target(kSide, kSide);
    const size_t width = size_t(AArea.Width());
    for (auto _ : AState) {
        for (int l = 0; l < kLayers; ++l) {
            const TPixelBuffer& cel = doc.Cel(l, 0);
            for (int32_t y = AArea.Top; y < AArea.Bottom; ++y)
                std::memcpy(&indices[size_t(y) * kSide + AArea.Left], cel.RowData(y) + AArea.Left, width);
        }
        for (int32_t y = AArea.Top; y < AArea.Bottom; ++y)
            std::memcpy(target.Row(y) + AArea.Left, source.Row(y) + AArea.Left, width * 4);
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(target.Pixels.data());
    }
}

void BM_CompositeFullFrame(benchmark::State& AState) { Composite(AState, {0, 0, kSide, kSide}); }
void BM_PlainCopyFullFrame(benchmark::State& AState) { PlainCopy(AState, {0, 0, kSide, kSide}); }
void BM_CompositeStrokeArea64(benchmark::State& AState) { Composite(AState, kStrokeArea); }
void BM_CompositeFullFrameOpaque(benchmark::State& AState) { Composite(AState, {0, 0, kSide, kSide}, false); }
void BM_CompositeStrokeArea64Opaque(benchmark::State& AState) { Composite(AState, kStrokeArea, false); }
void BM_PlainCopyStrokeArea64(benchmark::State& AState) { PlainCopy(AState, kStrokeArea); }

void BM_RenderFrame(benchmark::State& AState)
{
    for (auto _ : AState)
        benchmark::DoNotOptimize(RenderFrame(Document(), 0));
}

// ---- Whole frames at 2048 and 4096 on one core and on all, beside one core's memcpy ----
// Arguments: side, mixed (1) or opaque (0), threads (0 = every core). The ratio to read is
// the composite's time over BM_MemcpyFrame's of the same side, taken in the same run.

const TSpriteDocument& SizedDocument(int32_t ASide, bool AMixed)
{
    static std::map<std::pair<int32_t, bool>, std::unique_ptr<TSpriteDocument>> documents;
    auto& slot = documents[{ASide, AMixed}];
    if (!slot) slot = MakeDocument(AMixed, ASide);
    return *slot;
}

void BM_CompositeFrame(benchmark::State& AState)
{
    const int32_t side = int32_t(AState.range(0));
    const TSpriteDocument& doc = SizedDocument(side, AState.range(1) != 0);
    const int threads = AState.range(2) > 0 ? int(AState.range(2)) : tbb::this_task_arena::max_concurrency();
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
    TRgbaImage target(side, side);
    for (auto _ : AState) {
        CompositeFrameArea(doc, 0, {0, 0, side, side}, target, -1, nullptr, false);
        benchmark::DoNotOptimize(target.Pixels.data());
    }
    AState.counters["threads"] = threads;
}

// The bytes a composite reads and writes (every layer's cel and the RGBA frame), one memcpy each.
void BM_MemcpyFrame(benchmark::State& AState)
{
    const int32_t side = int32_t(AState.range(0));
    const size_t pixels = size_t(side) * size_t(side);
    std::vector<uint8_t> cels(pixels * kLayers, 1), celCopy(pixels * kLayers);
    std::vector<uint32_t> rgba(pixels, 1), rgbaCopy(pixels);
    for (auto _ : AState) {
        std::memcpy(celCopy.data(), cels.data(), cels.size());
        std::memcpy(rgbaCopy.data(), rgba.data(), rgba.size() * 4);
        benchmark::DoNotOptimize(celCopy.data());
        benchmark::DoNotOptimize(rgbaCopy.data());
    }
}

// RenderFrame into a picture kept between calls, as a playing animation asks for frames.
void BM_RenderFrameInto(benchmark::State& AState)
{
    const TSpriteDocument& doc = Document();
    TRgbaImage image;
    for (auto _ : AState) {
        RenderFrame(doc, 0, image);
        benchmark::DoNotOptimize(image.Pixels.data());
    }
}

} // namespace

BENCHMARK(BM_MemcpyFrame)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeFrame)
    ->ArgsProduct({{2048, 4096}, {1, 0}, {1, 2, 0}})
    ->ArgNames({"side", "mixed", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderFrameInto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeStrokeArea64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCopyStrokeArea64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeFullFrameOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeStrokeArea64Opaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);
