#pragma once
// Holds the reading of one script's descriptor (before its top level runs) on the thread that
// reads it, for tests: a command given meanwhile, and the window around it, can be watched while
// the script folders are being read, however fast the machine. A read on the window's thread is
// never held (it would hold the window); it is noted instead, so that the test can fail on it.

#include "scripting/UScriptLibrary.h"
#include "support/ThreadHold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace qm::test {

class TScriptReadGate : public TThreadHold {
public:
    // Holds the first read of the script file named AFileName (no folder) until Release.
    explicit TScriptReadGate(std::string AFileName) : FFileName(std::move(AFileName))
    {
        SetScriptReadProbeForTesting([this](const std::string& APath) {
            if (QThread::currentThread() == QApplication::instance()->thread()) {
                FOnWindowThread = true;
                return;
            }
            if (std::filesystem::path(APath).filename().string() == FFileName) HoldFirst(std::chrono::seconds(60));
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
    // A descriptor was read on the window's thread while the gate was set.
    bool ReadOnWindowThread() const { return FOnWindowThread; }

private:
    std::string FFileName;
    std::atomic<bool> FOnWindowThread{false};
};

} // namespace qm::test
