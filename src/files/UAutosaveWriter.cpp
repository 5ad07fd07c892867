#include "files/UAutosaveWriter.h"

#include "files/URecoveryStore.h"
#include "model/UDocumentSnapshot.h"
#include "model/USpriteDocument.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

#include <oneapi/tbb/task_arena.h>

namespace qm {

namespace {

// The niceness of a writing thread: the window's thread wins the processor whenever it wants it.
constexpr int kWriterNice = 10;

} // namespace

TAutosaveCapture::TAutosaveCapture() = default;
TAutosaveCapture::~TAutosaveCapture() = default;

std::unique_ptr<TSpriteDocument> TAutosaveCapture::Finish()
{
    Document->RestoreStructure(*Structure);
    for (int32_t i = 0; i < Document->FrameCount() && i < static_cast<int32_t>(Mirrored.size()); ++i)
        Document->GetFrame(i).SetMirrored(Mirrored[static_cast<size_t>(i)]);
    Structure.reset();
    return std::move(Document);
}

std::unique_ptr<TAutosaveCapture> CaptureForAutosave(const TSpriteDocument& ADocument)
{
    auto capture = std::make_unique<TAutosaveCapture>();
    // The cels share their pixels with the document: no pixel is copied on the calling thread,
    // and an edit after the tick copies only the cels it writes.
    capture->Structure = ADocument.CaptureStructure(true);
    // A one-pixel start: RestoreStructure gives it the captured size, layers and frames.
    capture->Document = std::make_unique<TSpriteDocument>(ADocument.Kind(), 1, 1);
    TSpriteDocument& copy = *capture->Document;
    copy.Palette().Assign(ADocument.Palette());
    copy.SetGrids(ADocument.Grids());
    copy.SetExportTargets(ADocument.ExportTargets());
    copy.SetLoadedFormatVersion(ADocument.LoadedFormatVersion());
    capture->Mirrored.reserve(static_cast<size_t>(ADocument.FrameCount()));
    for (int32_t i = 0; i < ADocument.FrameCount(); ++i) capture->Mirrored.push_back(ADocument.GetFrame(i).Mirrored());
    return capture;
}

TAutosaveWriter::TAutosaveWriter(TRecoveryStore& AStore) : FStore(AStore) {}

TAutosaveWriter::~TAutosaveWriter() { WaitAll(); }

bool TAutosaveWriter::Busy(int32_t AKey) const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FBusy.contains(AKey);
}

bool TAutosaveWriter::AnyBusy() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return !FBusy.empty();
}

void TAutosaveWriter::Reap()
{
    std::vector<std::thread> done;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        // A job that ended before its thread was listed waits for the next call.
        std::vector<uint64_t> waiting;
        for (const uint64_t job : FFinished) {
            const auto found = std::find_if(FThreads.begin(), FThreads.end(), [job](const auto& A) { return A.first == job; });
            if (found == FThreads.end()) {
                waiting.push_back(job);
                continue;
            }
            done.push_back(std::move(found->second));
            FThreads.erase(found);
        }
        FFinished = std::move(waiting);
    }
    for (std::thread& thread : done) thread.join();
}

void TAutosaveWriter::Start(int32_t AKey, std::unique_ptr<TAutosaveCapture> ACapture, const std::string& AOriginalName,
                            const std::string& ATitle, int32_t AOrder, TDone ADone)
{
    Reap();
    uint64_t job = 0;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FBusy.insert(AKey);
        ++FRunning;
        job = ++FLastJob;
    }
    std::thread worker([this, job, AKey, capture = std::shared_ptr<TAutosaveCapture>(std::move(ACapture)),
                        original = AOriginalName, title = ATitle, AOrder, done = std::move(ADone)] {
        std::string error;
        try {
            // The write gives way to the window: this thread runs at a lower priority, and the
            // project writer's parallel loops stay on it instead of taking every core.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWriterNice);
            tbb::task_arena arena(1);
            arena.execute([&] {
                const std::unique_ptr<TSpriteDocument> document = capture->Finish();
                FStore.Save(*document, original, AKey, title, AOrder);
            });
        } catch (const std::exception& e) {
            error = e.what();
            if (error.empty()) error = "?";
        } catch (...) {
            error = "?";
        }
        // The session is free before it is reported: whoever hears of the end sees no write running.
        {
            const std::lock_guard<std::mutex> lock(FLock);
            FBusy.erase(AKey);
        }
        if (done) done(AKey, error);
        const std::lock_guard<std::mutex> lock(FLock);
        FFinished.push_back(job);
        --FRunning;
        FIdle.notify_all();
    });
    const std::lock_guard<std::mutex> lock(FLock);
    FThreads.emplace_back(job, std::move(worker));
}

void TAutosaveWriter::WaitAll()
{
    {
        std::unique_lock<std::mutex> lock(FLock);
        FIdle.wait(lock, [this] { return FRunning == 0; });
    }
    Reap();
    // Every job has ended and is listed now.
    Reap();
}

} // namespace qm
