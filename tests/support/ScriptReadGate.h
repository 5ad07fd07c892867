#pragma once
// Holds the reading of one script's descriptor (before its top level runs) on the thread that
// reads it, for tests: a command given meanwhile, and the window around it, can be watched while
// the script folders are being read, however fast the machine. A read on the window's thread is
// never held (it would hold the window); it is noted instead, so that the test can fail on it.

#include "scripting/UScriptLibrary.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

namespace qm::test {

class TScriptReadGate {
public:
    // Holds the first read of the script file named AFileName (no folder) until Release.
    explicit TScriptReadGate(std::string AFileName) : FFileName(std::move(AFileName))
    {
        SetScriptReadProbeForTesting([this](const std::string& APath) {
            if (QThread::currentThread() == QApplication::instance()->thread()) {
                FOnWindowThread = true;
                return;
            }
            if (std::filesystem::path(APath).filename().string() != FFileName) return;
            std::unique_lock<std::mutex> lock(FMutex);
            if (FReached) return;
            FReached = true;
            FWake.wait_for(lock, std::chrono::seconds(60), [this] { return FReleased; });
        });
    }
    ~TScriptReadGate()
    {
        Release();
        // The probe goes only once no read runs.
        EXPECT_TRUE(QTest::qWaitFor([] { return !ScriptLibrary().Refreshing(); }, 60000)) << "a read never ended";
        ScriptLibrary().StopRefresh();
        SetScriptReadProbeForTesting(nullptr);
    }
    TScriptReadGate(const TScriptReadGate&) = delete;
    TScriptReadGate& operator=(const TScriptReadGate&) = delete;

    bool Reached()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FReached;
    }
    // Held now: reached and not yet let go.
    bool Holding()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FReached && !FReleased;
    }
    // Waits, turning the window's event loop, until the read is held (false after 60 s).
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
    // A descriptor was read on the window's thread while the gate was set.
    bool ReadOnWindowThread() const { return FOnWindowThread; }

private:
    std::string FFileName;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FReached = false;
    bool FReleased = false;
    std::atomic<bool> FOnWindowThread{false};
};

} // namespace qm::test
