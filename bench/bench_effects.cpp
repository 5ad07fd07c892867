// Every registered effect applied as one undoable step to a 128 x 128 drawing over its default
// frame count: time per run, time per written frame and the bytes of the undo step.

#include <algorithm>

#include <benchmark/benchmark.h>

#include "effects/UEffectDialogRules.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"

using namespace qm;

namespace {

constexpr int32_t kSide = 128;

// A disc of radius 40 with a dark outline and a lighter upper half, coloured from a five-colour
// palette ramp that is also a group.
std::unique_ptr<TSpriteDocument> MakeDrawing()
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, kSide, kSide);
    TPalette& palette = doc->Palette();
    for (TAlphaColor c : {0xFF1A1C2Cu, 0xFF3C5A78u, 0xFF5A8CB4u, 0xFFA0C8E6u, 0xFFF0F4F8u}) palette.Add(c, "");
    palette.AddGroup("ramp", {1, 2, 3, 4, 5});
    const auto inside = [](int32_t x, int32_t y) {
        const int32_t dx = x - kSide / 2;
        const int32_t dy = y - kSide / 2;
        return dx * dx + dy * dy <= 40 * 40;
    };
    TPixelBuffer& cel = doc->Cel(0, 0);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            if (!inside(x, y)) continue;
            const bool edge = !inside(x + 1, y) || !inside(x - 1, y) || !inside(x, y + 1) || !inside(x, y - 1);
            cel.SetPixel(x, y, edge ? 1 : y < kSide / 2 ? 4 : 3);
        }
    return doc;
}

void BM_Effect(benchmark::State& AState, std::string AId)
{
    const TEffect* effect = FindEffect(AId);
    if (!effect) {
        AState.SkipWithError("effect not registered");
        return;
    }
    int64_t undoBytes = 0;
    int32_t frames = 1;
    for (auto _ : AState) {
        AState.PauseTiming();
        auto doc = MakeDrawing();
        THistory history(int64_t(1) << 34);
        const TEffectSettings settings = DefaultEffectSettings(*effect, *doc);
        frames = effect->Animated() ? effect->Normalized(settings).Frames : 1;
        AState.ResumeTiming();
        benchmark::DoNotOptimize(RunEffect(*doc, history, *effect, settings, 0, 0));
        AState.PauseTiming();
        undoBytes = history.MemoryUsed();
        doc.reset();
        AState.ResumeTiming();
    }
    AState.counters["frames"] = frames;
    AState.counters["undo_bytes"] = double(undoBytes);
    AState.counters["frame_ms"] =
        benchmark::Counter(double(frames) / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// The effect dialog's preview of every effect of one family with its default settings, as the
// worker renders it: frame_ms is the time per preview picture over the family.
void BM_PreviewFamily(benchmark::State& AState, TEffectFamily AFamily)
{
    const auto doc = MakeDrawing();
    std::vector<const TEffect*> effects;
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (EffectAt(i).Family() == AFamily) effects.push_back(&EffectAt(i));
    int64_t pictures = 0;
    for (auto _ : AState)
        for (const TEffect* effect : effects) {
            const TEffectPreview preview = RenderEffectPreview(*doc, *effect, DefaultEffectSettings(*effect, *doc), 0,
                                                               0, 0xFF303030u, 0xFF404040u);
            pictures += static_cast<int64_t>(preview.Pictures.size());
            benchmark::DoNotOptimize(preview.Pictures.data());
        }
    AState.counters["effects"] = double(effects.size());
    AState.counters["frame_ms"] =
        benchmark::Counter(double(pictures) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Google Benchmark registers its cases before main; the effects register here, explicitly and
// in their fixed order, so that every family that lands is measured without further edits.
const bool kRegistered = [] {
    RegisterBuiltinEffects();
    for (int32_t i = 0; i < EffectCount(); ++i) {
        const std::string id = EffectAt(i).Id();
        benchmark::RegisterBenchmark(("BM_Effect/" + id).c_str(), BM_Effect, id)->Unit(benchmark::kMillisecond);
    }
    for (const TEffectFamily family :
         {TEffectFamily::Light, TEffectFamily::Particles, TEffectFamily::Transform, TEffectFamily::Holes,
          TEffectFamily::Water, TEffectFamily::Surface, TEffectFamily::Backdrop, TEffectFamily::Motion,
          TEffectFamily::Ui, TEffectFamily::Action})
        benchmark::RegisterBenchmark(("BM_PreviewFamily/" + EffectFamilyName(family)).c_str(), BM_PreviewFamily, family)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
