// Undo data of the document model: a full-canvas cel patch and whole-structure snapshots; and the
// interface language a start-up loads.

#include <benchmark/benchmark.h>

#include "model/UCelPatchCommand.h"
#include "model/UDocumentSnapshot.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

using namespace qm;

namespace {

constexpr int32_t kSide = 4096;

// A 4096 x 4096 document and the patch that fills its whole cel.
struct TFullPatch {
    TSpriteDocument Document{TDocumentKind::Static, kSide, kSide};
    std::unique_ptr<ICommand> Command;

    TFullPatch()
    {
        auto after = Document.Cel(0, 0).Clone();
        after->Clear(7);
        Command = TCelPatchCommand::FromDiff(Document, 0, 0, Document.Cel(0, 0), *after, "bench");
    }
};

void BM_CelPatchExecuteUndo(benchmark::State& AState)
{
    TFullPatch patch;
    for (auto _ : AState) {
        patch.Command->Execute();
        patch.Command->Undo();
        benchmark::DoNotOptimize(patch.Document.Cel(0, 0).Data());
    }
    const int64_t pixels = int64_t(kSide) * kSide;
    AState.SetBytesProcessed(AState.iterations() * 2 * pixels);
    AState.counters["patch_bytes"] = double(patch.Command->MemorySize());
}
BENCHMARK(BM_CelPatchExecuteUndo)->Unit(benchmark::kMillisecond);

void BM_CelPatchFromDiff(benchmark::State& AState)
{
    TSpriteDocument document(TDocumentKind::Static, kSide, kSide);
    auto after = document.Cel(0, 0).Clone();
    after->Clear(7);
    for (auto _ : AState) {
        auto command = TCelPatchCommand::FromDiff(document, 0, 0, document.Cel(0, 0), *after, "bench");
        benchmark::DoNotOptimize(command.get());
    }
    AState.SetBytesProcessed(AState.iterations() * 2 * int64_t(kSide) * kSide);
}
BENCHMARK(BM_CelPatchFromDiff)->Unit(benchmark::kMillisecond);

// 64 frames x 8 layers of 256 x 256 with some content in every cel.
std::unique_ptr<TSpriteDocument> AnimatedDocument()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 256, 256);
    for (int32_t l = 1; l < 8; ++l) document->AddLayer("L", -1);
    for (int32_t f = 1; f < 64; ++f) document->AddFrame(-1, 100);
    for (int32_t f = 0; f < 64; ++f)
        for (int32_t l = 0; l < 8; ++l) document->Cel(l, f).FillRect({f, l, f + 100, l + 100}, uint8_t(1 + l));
    return document;
}

void BM_SnapshotCapture(benchmark::State& AState)
{
    auto document = AnimatedDocument();
    int64_t bytes = 0;
    for (auto _ : AState) {
        auto snapshot = document->CaptureStructure();
        bytes = snapshot->MemorySize();
        benchmark::DoNotOptimize(snapshot.get());
    }
    AState.SetBytesProcessed(AState.iterations() * bytes);
    AState.counters["snapshot_bytes"] = double(bytes);
}
BENCHMARK(BM_SnapshotCapture)->Unit(benchmark::kMillisecond);

void BM_SnapshotRestore(benchmark::State& AState)
{
    auto document = AnimatedDocument();
    const auto snapshot = document->CaptureStructure();
    for (auto _ : AState) {
        document->RestoreStructure(*snapshot);
        benchmark::DoNotOptimize(document->Cel(0, 0).Data());
    }
    AState.SetBytesProcessed(AState.iterations() * snapshot->MemorySize());
    AState.counters["snapshot_bytes"] = double(snapshot->MemorySize());
}
BENCHMARK(BM_SnapshotRestore)->Unit(benchmark::kMillisecond);

// Restore of a document of AFrames frames x 2 layers of 16 x 16: the cost of finding every
// frame and layer again by id, beside the copying of small cels.
void BM_SnapshotRestoreFrames(benchmark::State& AState)
{
    const int32_t frames = int32_t(AState.range(0));
    TSpriteDocument document(TDocumentKind::Animation, 16, 16);
    document.AddLayer("L", -1);
    for (int32_t f = 1; f < frames; ++f) document.AddFrame(-1, 100);
    const auto snapshot = document.CaptureStructure();
    for (auto _ : AState) {
        document.RestoreStructure(*snapshot);
        benchmark::DoNotOptimize(document.Cel(0, 0).Data());
    }
    AState.counters["per_frame_us"] = benchmark::Counter(
        double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SnapshotRestoreFrames)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

// Loading a language table, as every start-up in a language other than Italian does, and looking
// up the texts a window shows.
void BM_SetLanguage(benchmark::State& AState)
{
    for (auto _ : AState) {
        SetLanguage("en");
        benchmark::DoNotOptimize(Translate("Annulla"));
    }
    SetLanguage("it");
}
BENCHMARK(BM_SetLanguage)->Unit(benchmark::kMillisecond);

void BM_TranslateLookups(benchmark::State& AState)
{
    SetLanguage("en");
    for (auto _ : AState) {
        benchmark::DoNotOptimize(Translate("Dimensione non valida: %d x %d"));
        benchmark::DoNotOptimize(Translate("Testo che nessuna tabella contiene"));
    }
    SetLanguage("it");
}
BENCHMARK(BM_TranslateLookups);

} // namespace
