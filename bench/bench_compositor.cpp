// The compositor on a 2048 x 2048 document with 10 visible layers: the whole frame, and the
// 64 x 64 area a stroke changes, each beside a plain copy of the same bytes (every layer's
// cel bytes of the area plus the area's RGBA bytes) in the same run. Two documents: "mixed"
// has translucent colours, a translucent layer and a Multiply layer (blends); "opaque" has
// only opaque colours on plain layers (stores).

#include <benchmark/benchmark.h>

#include <cstring>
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
std::unique_ptr<TSpriteDocument> MakeDocument(bool AMixed)
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, kSide, kSide);
    for (int i = 1; i <= 64; ++i)
        doc->Palette().Add((AMixed && i % 16 == 0 ? 0x80000000u : 0xFF000000u) | (uint32_t(i) * 0x030507u), "");
    for (int i = 1; i < kLayers; ++i)
        doc->AddLayer("layer", -1);
    for (int l = 0; l < kLayers; ++l) {
        TPixelBuffer& cel = doc->Cel(l, 0);
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* row = cel.RowData(y);
            for (int32_t x = 0; x < kSide; ++x) {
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

} // namespace

BENCHMARK(BM_CompositeFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeStrokeArea64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCopyStrokeArea64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeFullFrameOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeStrokeArea64Opaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);
