#include "files/UAutosaveWriter.h"

#include "files/URecoveryStore.h"
#include "model/UDocumentCapture.h"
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

std::function<void()>& WriteProbe()
{
    static std::function<void()> probe;
    return probe;
}

} // namespace

void SetAutosaveWriteProbeForTesting(std::function<void()> AProbe) { WriteProbe() = std::move(AProbe); }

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

void TAutosaveWriter::Start(int32_t AKey, std::unique_ptr<TDocumentCapture> ACapture, const std::string& AOriginalName,
                            const std::string& ATitle, int32_t AOrder, TDone ADone, std::vector<std::string> AImportedFiles)
{
    Reap();
    uint64_t job = 0;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FBusy.insert(AKey);
        ++FRunning;
        job = ++FLastJob;
    }
    std::thread worker([this, job, AKey, capture = std::shared_ptr<TDocumentCapture>(std::move(ACapture)),
                        original = AOriginalName, title = ATitle, AOrder, done = std::move(ADone),
                        imported = std::move(AImportedFiles)] {
        std::string error;
        try {
            if (const std::function<void()>& probe = WriteProbe()) probe();
            // The write gives way to the window: this thread runs at a lower priority, and the
            // project writer's parallel loops stay on it instead of taking every core.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWriterNice);
            tbb::task_arena arena(1);
            arena.execute([&] {
                const std::unique_ptr<TSpriteDocument> document = capture->Finish();
                FStore.Save(*document, original, AKey, title, AOrder, imported);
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
