#include "effects/ui/UPreviewWorker.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace qm {

QImage PreviewImage(const TRgbaImage& APicture)
{
    QImage image(APicture.Width, APicture.Height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < APicture.Height; ++y)
        std::copy_n(APicture.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(APicture.Width),
                    APicture.Width, reinterpret_cast<TAlphaColor*>(image.scanLine(y)));
    return image;
}

// Shared by the worker and its thread, so the thread may outlive the worker.
struct TPreviewWorker::TState {
    std::mutex Mutex;
    std::condition_variable Wake;
    TPreviewWorker::TJob Pending;
    uint64_t PendingGeneration = 0;
    std::atomic<uint64_t> Generation{0};
    std::atomic<uint64_t> Finished{0};
    bool Stop = false;
    std::atomic<bool> Ended{false};

    void Loop()
    {
        struct TMarkEnded {
            std::atomic<bool>& Flag;
            ~TMarkEnded() { Flag = true; }
        } markEnded{Ended};
        for (;;) {
            TPreviewWorker::TJob job;
            uint64_t generation = 0;
            {
                std::unique_lock lock(Mutex);
                Wake.wait(lock, [this] { return Stop || Pending; });
                if (Stop) return;
                job = std::move(Pending);
                Pending = nullptr;
                generation = PendingGeneration;
            }
            const auto cancelled = [this, generation] { return Generation.load() != generation; };
            try {
                job(generation, cancelled);
            } catch (...) {
                // A job reports its own failures; nothing may escape the thread.
            }
            ++Finished;
        }
    }
};

namespace {

// The threads of destroyed workers and of abandoned work, joined when asked and at the latest when
// the program ends.
class TRetiredThreads {
public:
    ~TRetiredThreads() { JoinAll(); }
    void Add(std::shared_ptr<const std::atomic<bool>> AEnded, std::thread AThread)
    {
        std::vector<std::thread> ended;
        {
            const std::lock_guard lock(FMutex);
            // Threads whose loop has returned are joined now, so the list stays short.
            for (auto it = FThreads.begin(); it != FThreads.end();) {
                if (it->first->load()) {
                    ended.push_back(std::move(it->second));
                    it = FThreads.erase(it);
                } else {
                    ++it;
                }
            }
            FThreads.emplace_back(std::move(AEnded), std::move(AThread));
        }
        for (std::thread& thread : ended) thread.join();
    }
    void JoinAll()
    {
        std::vector<std::pair<std::shared_ptr<const std::atomic<bool>>, std::thread>> threads;
        {
            const std::lock_guard lock(FMutex);
            threads.swap(FThreads);
        }
        for (auto& entry : threads) entry.second.join();
    }

private:
    std::mutex FMutex;
    std::vector<std::pair<std::shared_ptr<const std::atomic<bool>>, std::thread>> FThreads;
};

TRetiredThreads& Retired()
{
    static TRetiredThreads threads;
    return threads;
}

} // namespace

TPreviewWorker::TPreviewWorker(TPreviewWorkerEnd AEnd) : FState(std::make_shared<TState>()), FEnd(AEnd)
{
    // Made before the thread starts, so the list outlives (and joins at exit) every thread it takes.
    Retired();
    FThread = std::thread([state = FState] { state->Loop(); });
}

TPreviewWorker::~TPreviewWorker()
{
    {
        std::lock_guard lock(FState->Mutex);
        FState->Stop = true;
        FState->Pending = nullptr;
        ++FState->Generation;
    }
    FState->Wake.notify_all();
    // The job still running sees its cancel test answer true and ends soon.
    if (FEnd == TPreviewWorkerEnd::Join) FThread.join();
    else Retired().Add(std::shared_ptr<const std::atomic<bool>>(FState, &FState->Ended), std::move(FThread));
}

uint64_t TPreviewWorker::Post(TJob AJob)
{
    uint64_t generation = 0;
    {
        std::lock_guard lock(FState->Mutex);
        generation = ++FState->Generation;
        FState->Pending = std::move(AJob);
        FState->PendingGeneration = generation;
    }
    FState->Wake.notify_all();
    return generation;
}

void TPreviewWorker::Cancel()
{
    std::lock_guard lock(FState->Mutex);
    ++FState->Generation;
    FState->Pending = nullptr;
}

uint64_t TPreviewWorker::Generation() const { return FState->Generation.load(); }

uint64_t TPreviewWorker::Finished() const { return FState->Finished.load(); }

void DeliverPreview(const std::function<bool()>& ACancelled, std::function<void()> ADeliver)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || (ACancelled && ACancelled())) return;
    QMetaObject::invokeMethod(application, std::move(ADeliver), Qt::QueuedConnection);
}

void RetireWorkerThread(std::thread AThread, std::shared_ptr<const std::atomic<bool>> AEnded)
{
    Retired().Add(std::move(AEnded), std::move(AThread));
}

void JoinRetiredPreviewWorkers() { Retired().JoinAll(); }

} // namespace qm
