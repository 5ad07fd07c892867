#include "effects/ui/UPreviewWorker.h"

#include <algorithm>
#include <exception>

namespace qm {

QImage PreviewImage(const TRgbaImage& APicture)
{
    QImage image(APicture.Width, APicture.Height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < APicture.Height; ++y)
        std::copy_n(APicture.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(APicture.Width),
                    APicture.Width, reinterpret_cast<TAlphaColor*>(image.scanLine(y)));
    return image;
}

TPreviewWorker::TPreviewWorker() : FThread([this] { Loop(); }) {}

TPreviewWorker::~TPreviewWorker()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
        FPending = nullptr;
        ++FGeneration;
    }
    FWake.notify_all();
    FThread.join();
}

uint64_t TPreviewWorker::Post(TJob AJob)
{
    uint64_t generation = 0;
    {
        std::lock_guard lock(FMutex);
        generation = ++FGeneration;
        FPending = std::move(AJob);
        FPendingGeneration = generation;
    }
    FWake.notify_all();
    return generation;
}

void TPreviewWorker::Cancel()
{
    std::lock_guard lock(FMutex);
    ++FGeneration;
    FPending = nullptr;
}

void TPreviewWorker::Loop()
{
    for (;;) {
        TJob job;
        uint64_t generation = 0;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FStop || FPending; });
            if (FStop) return;
            job = std::move(FPending);
            FPending = nullptr;
            generation = FPendingGeneration;
        }
        const auto cancelled = [this, generation] { return FGeneration.load() != generation; };
        try {
            job(generation, cancelled);
        } catch (...) {
            // A job reports its own failures; nothing may escape the thread.
        }
        ++FFinished;
    }
}

} // namespace qm
