#pragma once
// What the window does with a script run that cannot be ended (scripting/URunBackstop.h): the
// user must never be left with a window that cannot be closed, so the program ends, the crash
// road's way: recovery copies of the open documents, which the next start offers, and a crash
// log.
//
// A run on the window's thread that hears nothing keeps that thread for ever, so the copies are
// written by the watchdog's thread, from captures the window's thread took as the run began:
// a capture shares no state that the window's later edits (the script's among them) can reach,
// and the document a command changes is written as it was before the command, which is what
// a stopped command leaves. A run stuck on another thread (a background read, a batch, a
// preview) leaves the window's thread free: it takes the road itself, from the documents as
// they stand, and shows the crash dialog before the program ends.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>
#include <time.h>

namespace qm {

class IWindowHost;
class TDocumentCapture;
class TStuckRun;
class TWindowAutosave;

class TWindowBackstop : public QObject {
public:
    // Shows the crash dialog (message, recovery copies written, log file).
    using TShowCrash = std::function<void(const std::string& AMessage, int32_t ACopies, const std::string& ALogFile)>;

    // Call on the window's thread, once the recovery store and its writer exist; installs the
    // process's backstop and watches the window's thread.
    TWindowBackstop(IWindowHost& AHost, TWindowAutosave& AAutosave, std::function<std::string()> ALastAction,
                    TShowCrash AShowCrash);
    ~TWindowBackstop() override;
    TWindowBackstop(const TWindowBackstop&) = delete;
    TWindowBackstop& operator=(const TWindowBackstop&) = delete;

private:
    // One open document as a recovery copy will hold it.
    struct TCopy {
        std::unique_ptr<TDocumentCapture> Capture;
        std::string FileName;
        int32_t Key = 0;
        std::string Title;
        int32_t Order = 0;
        std::vector<std::string> ImportedFiles;
    };

    // The window's thread: every open document with something to keep (a file, or changes).
    std::vector<TCopy> CaptureDocuments() const;
    // As a run on the window's thread begins and after it ends.
    void RunBegins();
    void RunEnds();
    // The watchdog's thread.
    void Handle(TStuckRun& ARun);
    // The processor time the window's thread has used, in nanoseconds; -1 when it cannot be read.
    int64_t WindowThreadTime() const;
    // The window's thread, for a run stuck on another.
    void EndFromWindowThread(const std::string& AMessage);
    // Any thread; answers how many copies were written.
    int32_t WriteCopies(std::vector<TCopy>& ACopies);
    std::string WriteLog(const std::string& AMessage, const std::string& ALastAction) const;

    IWindowHost& FHost;
    TWindowAutosave& FAutosave;
    std::function<std::string()> FLastAction;
    TShowCrash FShowCrash;
    pthread_t FThread;
    // The window's thread's processor time, read by the watchdog's thread: a thread that is busy
    // comes to the road it was handed, however long its work takes; one that has not moved since
    // waits (for the stuck thread, as far as anything tells) and never will.
    clockid_t FThreadClock{};
    bool FHasThreadClock = false;
    int64_t FThreadTimeAtHandOver = -1;
    static constexpr uint32_t kBusyCallsAtMost = 12;
    // Taken as the window's run began, for the watchdog; FRunning while that run goes on.
    std::mutex FMutex;
    std::vector<TCopy> FCopies;
    std::string FRunLastAction;
    bool FRunning = false;
    // Whoever sets it first (the window's thread or the watchdog's) ends the program.
    std::atomic<bool> FEnding{false};
};

} // namespace qm
