#pragma once
// Recovery snapshots written off the user-interface thread. The document is captured as it is at
// the autosave tick (CaptureDocument); a worker thread turns the capture into the project text and
// writes it to the recovery store. A session whose previous write is still running is not captured
// again.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qm {

class TDocumentCapture;
class TRecoveryStore;

// For tests only: called on each writing thread before it reads its capture, so a test can hold
// the write there. Set or cleared only while no write runs; empty unless set here.
void SetAutosaveWriteProbeForTesting(std::function<void()> AProbe);

class TAutosaveWriter {
public:
    // Called on the worker thread once the snapshot is written (AError empty) or failed; the
    // session is no longer busy by then.
    using TDone = std::function<void(int32_t AKey, const std::string& AError)>;

    explicit TAutosaveWriter(TRecoveryStore& AStore);
    // Waits for the writes still running.
    ~TAutosaveWriter();
    TAutosaveWriter(const TAutosaveWriter&) = delete;
    TAutosaveWriter& operator=(const TAutosaveWriter&) = delete;

    bool Busy(int32_t AKey) const;
    bool AnyBusy() const;
    // Writes the capture as the snapshot of session AKey on a thread of its own, with the files
    // the document was imported from (TRecoveryStore::Save).
    void Start(int32_t AKey, std::unique_ptr<TDocumentCapture> ACapture, const std::string& AOriginalName,
               const std::string& ATitle, int32_t AOrder, TDone ADone, std::vector<std::string> AImportedFiles = {});
    // Blocks until every write has ended.
    void WaitAll();

private:
    void Reap();

    TRecoveryStore& FStore;
    mutable std::mutex FLock;
    std::condition_variable FIdle;
    std::set<int32_t> FBusy;
    int32_t FRunning = 0;  // threads that have not yet reported, whose session may already be free
    std::vector<std::pair<uint64_t, std::thread>> FThreads;  // by job number
    std::vector<uint64_t> FFinished;
    uint64_t FLastJob = 0;
};

} // namespace qm
