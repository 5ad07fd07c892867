#pragma once
// One background thread for a dialog's previews. Posting a job cancels the one running (its
// cancel test starts answering true) and replaces one still waiting, so only the newest request
// is ever finished. A job reports back to the window through a queued call of its own.
// Its destructor cancels; then it either joins (a job that uses its dialog's members) or leaves
// the cancelled job to end on its own thread, joined later by JoinRetiredPreviewWorkers or at exit
// (a job that owns or shares everything it reads, and reports through DeliverPreview).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include <QImage>

#include "algorithms/URgbaImage.h"

namespace qm {

// A preview picture as an image the dialogs draw.
QImage PreviewImage(const TRgbaImage& APicture);

// What the worker's destructor does with a job still running.
enum class TPreviewWorkerEnd { Join, Retire };

class TPreviewWorker {
public:
    // The job gets its generation and its cancel test: true once a newer job was posted or the worker is closing.
    using TJob = std::function<void(uint64_t AGeneration, const std::function<bool()>& ACancelled)>;

    explicit TPreviewWorker(TPreviewWorkerEnd AEnd = TPreviewWorkerEnd::Join);
    ~TPreviewWorker();
    TPreviewWorker(const TPreviewWorker&) = delete;
    TPreviewWorker& operator=(const TPreviewWorker&) = delete;

    // Returns the job's generation number.
    uint64_t Post(TJob AJob);
    // Cancels whatever runs or waits without posting anything new.
    void Cancel();
    uint64_t Generation() const;
    // Jobs that ran to their end (cancelled or not), for tests.
    uint64_t Finished() const;

    struct TState;

private:
    std::shared_ptr<TState> FState;
    std::thread FThread;
    TPreviewWorkerEnd FEnd;
};

// Queues ADeliver for the window's thread unless the job was cancelled first. The call goes
// through the application object, never through the dialog, which may close while the job runs:
// ADeliver checks its own guard on the window's thread.
void DeliverPreview(const std::function<bool()>& ACancelled, std::function<void()> ADeliver);

// Keeps a thread whose result nobody waits for any more (its work was cancelled, and it owns or
// shares everything it reads) until it ends; AEnded turns true once its work is over. Joined with
// the threads of destroyed workers.
void RetireWorkerThread(std::thread AThread, std::shared_ptr<const std::atomic<bool>> AEnded);

// Waits for the threads of destroyed workers and of retired work to end. For code that is about
// to change what their cancelled jobs may still read (the effect registry), and for the end of the
// program.
void JoinRetiredPreviewWorkers();

} // namespace qm
