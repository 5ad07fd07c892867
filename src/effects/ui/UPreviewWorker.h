#pragma once
// One background thread for a dialog's previews. Posting a job cancels the one running (its
// cancel test starts answering true) and replaces one still waiting, so only the newest request
// is ever finished. A job reports back to the window through a queued call of its own; the
// worker's destructor cancels and joins, so no job outlives the dialog that posted it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include <QImage>

#include "algorithms/URgbaImage.h"

namespace qm {

// A preview picture as an image the dialogs draw.
QImage PreviewImage(const TRgbaImage& APicture);

class TPreviewWorker {
public:
    // The job gets its generation and its cancel test: true once a newer job was posted or the worker is closing.
    using TJob = std::function<void(uint64_t AGeneration, const std::function<bool()>& ACancelled)>;

    TPreviewWorker();
    ~TPreviewWorker();
    TPreviewWorker(const TPreviewWorker&) = delete;
    TPreviewWorker& operator=(const TPreviewWorker&) = delete;

    // Returns the job's generation number.
    uint64_t Post(TJob AJob);
    // Cancels whatever runs or waits without posting anything new.
    void Cancel();
    uint64_t Generation() const { return FGeneration.load(); }
    // Jobs that ran to their end (cancelled or not), for tests.
    uint64_t Finished() const { return FFinished.load(); }

private:
    void Loop();

    std::mutex FMutex;
    std::condition_variable FWake;
    TJob FPending;
    uint64_t FPendingGeneration = 0;
    std::atomic<uint64_t> FGeneration{0};
    std::atomic<uint64_t> FFinished{0};
    bool FStop = false;
    std::thread FThread;
};

} // namespace qm
