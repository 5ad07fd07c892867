#pragma once
// Holds the worker behind an export's progress dialog at one stage, for tests.

#include "effects/ui/UPreviewWorker.h"
#include "mainwindow/parts/UTilesetExportPart.h"

#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qm::test {

// Holds the worker behind an export's progress dialog at the first probe of one stage until
// Release, however fast the machine; later probes pass. Ends with no worker left running.
class TProgressHold {
public:
    explicit TProgressHold(TProgressStage AStage)
    {
        SetProgressProbeForTesting([this, AStage](TProgressStage AAt) {
            if (AAt != AStage) return;
            std::unique_lock<std::mutex> lock(FMutex);
            if (FReached) return;
            FReached = true;
            FWake.wait_for(lock, std::chrono::seconds(30), [this] { return FReleased; });
            FLeft = true;
        });
    }
    ~TProgressHold()
    {
        Release();
        JoinRetiredPreviewWorkers();
        SetProgressProbeForTesting(nullptr);
    }
    bool Reached()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FReached;
    }
    // Reached and not yet let go.
    bool Holding()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FReached && !FLeft;
    }
    bool WaitReached()
    {
        return QTest::qWaitFor([this] { return Reached(); }, 30000);
    }
    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FReleased = true;
        }
        FWake.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FReached = false, FReleased = false, FLeft = false;
};

} // namespace qm::test
