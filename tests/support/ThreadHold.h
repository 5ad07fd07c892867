#pragma once
// Holds the first thread that reaches a point of the program until the test lets it go, however
// fast the machine, so that what the rest of the program does meanwhile can be watched.

#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qm::test {

class TThreadHold {
public:
    TThreadHold() = default;
    TThreadHold(const TThreadHold&) = delete;
    TThreadHold& operator=(const TThreadHold&) = delete;

    // On the thread to hold: the first call waits until Release (or ALimit), later calls pass.
    void HoldFirst(std::chrono::seconds ALimit)
    {
        std::unique_lock<std::mutex> lock(FMutex);
        if (FReached) return;
        FReached = true;
        FWake.wait_for(lock, ALimit, [this] { return FReleased; });
        FLeft = true;
    }
    bool Reached()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FReached;
    }
    // Held now: reached and not yet gone on.
    bool Holding()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FReached && !FLeft;
    }
    // Waits, turning the window's event loop, until a thread is held (false after 60 s).
    bool WaitReached()
    {
        return QTest::qWaitFor([this] { return Reached(); }, 60000);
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
