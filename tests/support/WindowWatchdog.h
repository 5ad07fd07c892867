#pragma once
// Fails a test in bounded time when the window's thread stops turning its event loop. A timer on
// the window's thread marks each turn; a thread of the watchdog's own ends the test program with
// a message once no mark came for the limit. A window that hangs then fails its one test (ctest
// runs each test in a program of its own) rather than holding the whole run for ever.

#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace qm::test {

class TWindowWatchdog {
public:
    // AWhat names what the window was doing, for the message. The limit is far above any pause
    // of a loaded machine: a hang is for ever.
    explicit TWindowWatchdog(std::string AWhat, std::chrono::seconds ALimit = std::chrono::seconds(30))
        : FWhat(std::move(AWhat)), FLimit(ALimit), FLast(Now())
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FLast = Now();
            ++FTurns;
        });
        FTimer.start();
        FWatch = std::thread([this] { Watch(); });
    }
    ~TWindowWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        FWatch.join();
    }
    TWindowWatchdog(const TWindowWatchdog&) = delete;
    TWindowWatchdog& operator=(const TWindowWatchdog&) = delete;

    // On the window's thread: waits, turning the event loop, until the timer has marked ACount
    // more turns. A window that no longer turns never comes back here: the watchdog ends it.
    bool SeesTurns(int ACount)
    {
        const int64_t goal = FTurns + ACount;
        return QTest::qWaitFor([&] { return FTurns >= goal; }, 60000);
    }

private:
    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void Watch()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        while (!FWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return FStop; })) {
            const int64_t still = Now() - FLast;
            if (still < std::chrono::duration_cast<std::chrono::milliseconds>(FLimit).count()) continue;
            std::fprintf(stderr, "\nFAILED: the window stopped answering for %lld s while %s\n",
                         static_cast<long long>(still / 1000), FWhat.c_str());
            std::fflush(stderr);
            ::_exit(1);
        }
    }

    std::string FWhat;
    std::chrono::seconds FLimit;
    std::atomic<int64_t> FLast;
    int64_t FTurns = 0;  // the window's thread's alone
    QTimer FTimer;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FWatch;
};

} // namespace qm::test
