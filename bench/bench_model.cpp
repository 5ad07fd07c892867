// Undo data of the document model: a full-canvas cel patch and whole-structure snapshots; the
// interface language a start-up loads; and a file's atomic write beside the records that killed
// writes into other folders left.

#include <benchmark/benchmark.h>

#include "BenchFolder.h"
#include "model/UAtomicFile.h"
#include "model/UCelPatchCommand.h"
#include "model/UDocumentSnapshot.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UWriteRecords.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

// Writes killed part way into AFolders other folders (one each, its temporary file left with its
// record), as nobody writes into those folders again: made by child processes that record the
// writes and end without finishing them.
void LeaveKilledWrites(int AFolders)
{
    static int made = 0;
    const std::filesystem::path others = std::filesystem::path(bench::BenchFolder()) / "others";
    constexpr int kPerChild = 1000;
    for (; made < AFolders; made = std::min(made + kPerChild, AFolders)) {
        const pid_t child = ::fork();
        if (child == 0) {
            rlimit files {};
            ::getrlimit(RLIMIT_NOFILE, &files);
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
            for (int i = made; i < made + kPerChild && i < AFolders; ++i) {
                const std::filesystem::path folder = others / std::to_string(i);
                std::filesystem::create_directories(folder);
                const int handle = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                auto* record = new TWriteRecord(handle, TRecordedKind::File);
                record->SetNames({".level.quillmere.leftover.tmp"});
                const int file = ::openat(handle, ".level.quillmere.leftover.tmp", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                struct stat info {};
                if (file < 0 || ::fstat(file, &info) != 0) ::_exit(1);
                record->SetEntry(info);
                ::close(file);
                ::close(handle);
            }
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
    }
}

size_t RecordCount()
{
    size_t count = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(WriteRecordsFolder(), error), end; !error && it != end;
         it.increment(error))
        count += it->path().extension() == ".record";
    return count;
}

// A 1 MB file replaced by WriteFileAtomic (flushed to disk) while killed writes into Arg other
// folders have left their records; the records still there at the end are counted.
void BM_WriteFileAtomicBesideOtherFoldersRecords(benchmark::State& AState)
{
    const int folders = static_cast<int>(AState.range(0));
    LeaveKilledWrites(folders);
    if (RecordCount() < static_cast<size_t>(folders)) {
        AState.SkipWithError("the killed writes were not recorded");
        return;
    }
    const std::filesystem::path target = std::filesystem::path(bench::BenchFolder()) / "work" / "level.quillmere";
    std::filesystem::create_directories(target.parent_path());
    const std::string data(size_t{1} << 20, 'q');
    for (auto _ : AState) WriteFileAtomic(target, data);
    AState.counters["records"] = static_cast<double>(RecordCount());
}
BENCHMARK(BM_WriteFileAtomicBesideOtherFoldersRecords)->Arg(0)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
